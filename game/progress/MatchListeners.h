#pragma once
// The listeners every match adds to its group: map unlocks, titles and achievements. Their rules
// are not built yet; each is created with the match controller and hears hook 1 (match won).

#include "progress/GameEventListener.h"

class MatchController;

class NewMapsUnlockedListener : public GameEventListener
{
public:
    explicit NewMapsUnlockedListener(MatchController* controller) : m_controller(controller) {}
    MatchController* GetController() const { return m_controller; }

private:
    MatchController* m_controller;
};

class AchievementListenerSet : public GameEventListener
{
public:
    explicit AchievementListenerSet(MatchController* controller) : m_controller(controller) {}
    MatchController* GetController() const { return m_controller; }

private:
    MatchController* m_controller;
};

class TitleListenerSet : public GameEventListener
{
public:
    explicit TitleListenerSet(MatchController* controller) : m_controller(controller) {}
    MatchController* GetController() const { return m_controller; }

private:
    MatchController* m_controller;
};
