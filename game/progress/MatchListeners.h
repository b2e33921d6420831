#pragma once
// The listeners every match adds to its group: map unlocks, titles and achievements. Their rules
// are not built yet; each is created with the match and hears hook 1 (match won).

#include "progress/GameEventListener.h"

class MatchView;

class NewMapsUnlockedListener : public GameEventListener
{
public:
    explicit NewMapsUnlockedListener(MatchView* match) : m_match(match) {}
    MatchView* GetMatch() const { return m_match; }

private:
    MatchView* m_match;
};

class AchievementListenerSet : public GameEventListener
{
public:
    explicit AchievementListenerSet(MatchView* match) : m_match(match) {}
    MatchView* GetMatch() const { return m_match; }

private:
    MatchView* m_match;
};

class TitleListenerSet : public GameEventListener
{
public:
    explicit TitleListenerSet(MatchView* match) : m_match(match) {}
    MatchView* GetMatch() const { return m_match; }

private:
    MatchView* m_match;
};
