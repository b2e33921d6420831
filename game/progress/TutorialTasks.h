#pragma once
// The tutorial task of each lesson (0 to 11 in this order), listening to its match. The lessons'
// steps are not built yet.

#include "progress/GameEventListener.h"

class MatchController;

class TutorialTask : public GameEventListener
{
public:
    explicit TutorialTask(MatchController* controller) : m_controller(controller) {}
    MatchController* GetController() const { return m_controller; }

private:
    MatchController* m_controller;
};

class WalkInTheParkTask : public TutorialTask
{
public:
    explicit WalkInTheParkTask(MatchController* controller) : TutorialTask(controller) {}
};

class TimeForActionTask : public TutorialTask
{
public:
    explicit TimeForActionTask(MatchController* controller) : TutorialTask(controller) {}
};

class ALeapOfFaithTask : public TutorialTask
{
public:
    explicit ALeapOfFaithTask(MatchController* controller) : TutorialTask(controller) {}
};

class MoneyVersusLandTask : public TutorialTask
{
public:
    explicit MoneyVersusLandTask(MatchController* controller) : TutorialTask(controller) {}
};

class UndermineTheEnemyTask : public TutorialTask
{
public:
    explicit UndermineTheEnemyTask(MatchController* controller) : TutorialTask(controller) {}
};

class TacticalSacrificeTask : public TutorialTask
{
public:
    explicit TacticalSacrificeTask(MatchController* controller) : TutorialTask(controller) {}
};

class MoreIsMoreTask : public TutorialTask
{
public:
    explicit MoreIsMoreTask(MatchController* controller) : TutorialTask(controller) {}
};

class ReinforcementsTask : public TutorialTask
{
public:
    explicit ReinforcementsTask(MatchController* controller) : TutorialTask(controller) {}
};

class FireCannonTask : public TutorialTask
{
public:
    explicit FireCannonTask(MatchController* controller) : TutorialTask(controller) {}
};

class BuildCannonTask : public TutorialTask
{
public:
    explicit BuildCannonTask(MatchController* controller) : TutorialTask(controller) {}
};

class BuildAmmoTask : public TutorialTask
{
public:
    explicit BuildAmmoTask(MatchController* controller) : TutorialTask(controller) {}
};

class BuildCarrierTask : public TutorialTask
{
public:
    explicit BuildCarrierTask(MatchController* controller) : TutorialTask(controller) {}
};
