#pragma once
// The tutorial task of each lesson, listening to its match. The lessons' steps are not built yet.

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

#define VELLMOOR_TUTORIAL_TASK(Name)                                                                                   \
    class Name : public TutorialTask                                                                                   \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit Name(MatchController* controller) : TutorialTask(controller) {}                                       \
    }

VELLMOOR_TUTORIAL_TASK(WalkInTheParkTask);
VELLMOOR_TUTORIAL_TASK(TimeForActionTask);
VELLMOOR_TUTORIAL_TASK(ALeapOfFaithTask);
VELLMOOR_TUTORIAL_TASK(MoneyVersusLandTask);
VELLMOOR_TUTORIAL_TASK(UndermineTheEnemyTask);
VELLMOOR_TUTORIAL_TASK(TacticalSacrificeTask);
VELLMOOR_TUTORIAL_TASK(MoreIsMoreTask);
VELLMOOR_TUTORIAL_TASK(ReinforcementsTask);
VELLMOOR_TUTORIAL_TASK(FireCannonTask);
VELLMOOR_TUTORIAL_TASK(BuildCannonTask);
VELLMOOR_TUTORIAL_TASK(BuildAmmoTask);
VELLMOOR_TUTORIAL_TASK(BuildCarrierTask);

#undef VELLMOOR_TUTORIAL_TASK
