#pragma once
// The tutorial task of each lesson (0 to 11 in this order), listening to its match. The lessons'
// steps are not built yet.

#include "progress/GameEventListener.h"

class MatchView;

class TutorialTask : public GameEventListener
{
public:
    explicit TutorialTask(MatchView* match) : m_match(match) {}
    MatchView* GetMatch() const { return m_match; }

private:
    MatchView* m_match;
};

class WalkInTheParkTask : public TutorialTask
{
public:
    explicit WalkInTheParkTask(MatchView* match) : TutorialTask(match) {}
};

class TimeForActionTask : public TutorialTask
{
public:
    explicit TimeForActionTask(MatchView* match) : TutorialTask(match) {}
};

class ALeapOfFaithTask : public TutorialTask
{
public:
    explicit ALeapOfFaithTask(MatchView* match) : TutorialTask(match) {}
};

class MoneyVersusLandTask : public TutorialTask
{
public:
    explicit MoneyVersusLandTask(MatchView* match) : TutorialTask(match) {}
};

class UndermineTheEnemyTask : public TutorialTask
{
public:
    explicit UndermineTheEnemyTask(MatchView* match) : TutorialTask(match) {}
};

class TacticalSacrificeTask : public TutorialTask
{
public:
    explicit TacticalSacrificeTask(MatchView* match) : TutorialTask(match) {}
};

class MoreIsMoreTask : public TutorialTask
{
public:
    explicit MoreIsMoreTask(MatchView* match) : TutorialTask(match) {}
};

class ReinforcementsTask : public TutorialTask
{
public:
    explicit ReinforcementsTask(MatchView* match) : TutorialTask(match) {}
};

class FireCannonTask : public TutorialTask
{
public:
    explicit FireCannonTask(MatchView* match) : TutorialTask(match) {}
};

class BuildCannonTask : public TutorialTask
{
public:
    explicit BuildCannonTask(MatchView* match) : TutorialTask(match) {}
};

class BuildAmmoTask : public TutorialTask
{
public:
    explicit BuildAmmoTask(MatchView* match) : TutorialTask(match) {}
};

class BuildCarrierTask : public TutorialTask
{
public:
    explicit BuildCarrierTask(MatchView* match) : TutorialTask(match) {}
};
