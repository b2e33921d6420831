#pragma once
// The tutorial task of each lesson (0 to 11 in this order), listening to its match. The lessons'
// steps are not built yet: each answers its checks with 0, so it raises no warning.

#include "progress/TutorialTask.h"

class MatchView;

// What every lesson answers until its steps are built.
class UnbuiltLessonTask : public TutorialTask
{
public:
    UnbuiltLessonTask(MatchView* match, TutorialHost& host) : TutorialTask(match, host) {}

    void ShowLessonInfo() override {}
    int32_t BarrackBuilt(int32_t) override { return 0; }
    int32_t AutoHarvestDone(int32_t) override { return 0; }
    int32_t PowerHarvest(int32_t) override { return 0; }
    int32_t ShellImpact(int32_t, int32_t) override { return 0; }
    int32_t UnitsMoved(int32_t, int32_t, bool) override { return 0; }
    int32_t CannonBuilt(int32_t) override { return 0; }
};

class WalkInTheParkTask : public UnbuiltLessonTask
{
public:
    WalkInTheParkTask(MatchView* match, TutorialHost& host) : UnbuiltLessonTask(match, host) {}
};

class TimeForActionTask : public UnbuiltLessonTask
{
public:
    TimeForActionTask(MatchView* match, TutorialHost& host) : UnbuiltLessonTask(match, host) {}
};

class ALeapOfFaithTask : public UnbuiltLessonTask
{
public:
    ALeapOfFaithTask(MatchView* match, TutorialHost& host) : UnbuiltLessonTask(match, host) {}
};

class MoneyVersusLandTask : public UnbuiltLessonTask
{
public:
    MoneyVersusLandTask(MatchView* match, TutorialHost& host) : UnbuiltLessonTask(match, host) {}
};

class UndermineTheEnemyTask : public UnbuiltLessonTask
{
public:
    UndermineTheEnemyTask(MatchView* match, TutorialHost& host) : UnbuiltLessonTask(match, host) {}
};

class TacticalSacrificeTask : public UnbuiltLessonTask
{
public:
    TacticalSacrificeTask(MatchView* match, TutorialHost& host) : UnbuiltLessonTask(match, host) {}
};

class MoreIsMoreTask : public UnbuiltLessonTask
{
public:
    MoreIsMoreTask(MatchView* match, TutorialHost& host) : UnbuiltLessonTask(match, host) {}
};

class ReinforcementsTask : public UnbuiltLessonTask
{
public:
    ReinforcementsTask(MatchView* match, TutorialHost& host) : UnbuiltLessonTask(match, host) {}
};

class FireCannonTask : public UnbuiltLessonTask
{
public:
    FireCannonTask(MatchView* match, TutorialHost& host) : UnbuiltLessonTask(match, host) {}
};

class BuildCannonTask : public UnbuiltLessonTask
{
public:
    BuildCannonTask(MatchView* match, TutorialHost& host) : UnbuiltLessonTask(match, host) {}
};

class BuildAmmoTask : public UnbuiltLessonTask
{
public:
    BuildAmmoTask(MatchView* match, TutorialHost& host) : UnbuiltLessonTask(match, host) {}
};

class BuildCarrierTask : public UnbuiltLessonTask
{
public:
    BuildCarrierTask(MatchView* match, TutorialHost& host) : UnbuiltLessonTask(match, host) {}
};
