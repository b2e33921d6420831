/*
 * Runs the tutorial's lessons as small state machines over one shared base. The match calls the
 * hooks, a lesson compares its state with its active one, and many hooks answer with an int32_t
 * check. For an opponent's turn the base asks the virtual ScriptTurn for records and posts them.
 * The state is private to the base, so a lesson moves it through SetState, Succeed or Fail and
 * keeps only its own counts, tiles and delayed calls beside it.
 */
#pragma once
// The tutorial task of each lesson (0 to 11 in this order), listening to its match. Each teaches
// one thing, plays the opponent's turns from its script and moves on to the next lesson once the
// learner has done what it asks.

#include "Core/Delegate.h"
#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "model/ActionTargetSet.h"
#include "progress/TutorialBoard.h"
#include "progress/TutorialTask.h"

#include <cstdint>
#include <memory>

// Used here by pointer or reference only, so a forward declaration is enough and the header stays
// free of the model's full definitions.
class Board;
class MatchView;
class Tile;

// What every lesson shares: its key and labels, the allowed actions, the active state, success
// after the after-task delay, failure through the HUD's error popup, and the scripted turns.
class TutorialLesson : public TutorialTask
{
public:
    // A mask that leaves the build menu's allowed actions as they are.
    static constexpr uint32_t kKeepActions = 0xFFFFFFFFu;

    // Holds bare pointers, so copying it copies no text: the strings must outlive the lesson, as
    // literals do.
    struct Labels
    {
        const char* task;
        const char* howToTitle;
        const char* howToSteps;
    };

    // The state begins at 0 whatever activeState is. With an activeState of 2, IsActive() stays
    // false until something calls SetState(2); with 0 the lesson would be active from
    // construction.
    TutorialLesson(MatchView* match, TutorialHost& host, const char* key, uint32_t actions, Labels labels,
                   int32_t activeState);

    int32_t GetState() const { return m_state; }
    const char* GetKey() const { return m_key; }
    // An exact match, not a threshold: states before the active one and states after it both read
    // as inactive.
    bool IsActive() const { return m_state == m_activeState; }

    void MatchStarted() override;
    void InfoClosed() override;
    void ShowLessonInfo() override;
    void EndTurnRequested() override;
    void PopupClosed() override;
    void TurnStarted(int32_t player) override;
    int32_t BarrackBuilt(int32_t tile) override;
    int32_t AutoHarvestDone(int32_t player) override;
    int32_t PowerHarvest(int32_t player) override;
    int32_t ShellImpact(int32_t cannon, int32_t target) override;
    int32_t UnitsMoved(int32_t source, int32_t target, bool byCarrier) override;
    int32_t CannonBuilt(int32_t tile) override;

protected:
    // The records of an opponent's turn, checked one by one against a table of the turn's plan.
    class Script
    {
    public:
        // The session is kept by reference, so a script must not outlive it; building one inside
        // ScriptTurn meets that.
        explicit Script(const MatchSession& session);
        // Appends the record when it passes its check.
        bool Add(int32_t type, int32_t count, int32_t from, int32_t to);
        // Appends the record without a check.
        void Append(int32_t type, int32_t count, int32_t from, int32_t to);
        // Hands out the list itself, not a copy. It dies with the script, so a ScriptTurn has to
        // return the records by value.
        Vector<ScriptedAction>& Records() { return m_records; }

    private:
        const MatchSession& m_session;
        SoldierTable m_table;
        Vector<ScriptedAction> m_records;
    };

    // The opponent's records for this turn; the base posts them closed by "EndTurn".
    virtual Vector<ScriptedAction> ScriptTurn(int32_t player);

    // Turns the state into the form in which the hooks answer: 1 in the active state, 0 in any
    // other.
    int32_t ActiveCheck() const { return IsActive() ? 1 : 0; }
    // Stores the number and does nothing more: no delayed success and no error popup follow from
    // it. Use Succeed or Fail when those are wanted.
    void SetState(int32_t state) { m_state = state; }
    void ShowLessonTask();
    // Success: the state, then the success routine after the after-task delay.
    void Succeed(int32_t state);
    void Fail(const char* label, int32_t state);
    // No opponent left: success; learner defeated: failure; both answer 0. Otherwise 1.
    int32_t ApplyStandingRule();
    void ApplyGameOverRule(int32_t winner);

    const Board& GetBoard() const;
    // Null for an index off the board.
    const Tile* FindTile(int32_t tile) const;
    // Takes a reference, so a result of FindTile must be tested for null before it is passed here
    // or to IsOpponentTile.
    bool IsLearnerTile(const Tile& tile) const;
    bool IsOpponentTile(const Tile& tile) const;
    int32_t LiveActiveSoldiers(int32_t tile) const;
    int32_t LiveTotalSoldiers(int32_t tile) const;
    bool TileHasHarvester(int32_t tile) const;

private:
    // The delayed half of Succeed. The state has already changed by the time it runs, so hooks
    // arriving during the delay see the new state.
    void RunSuccess();

    // Not owned; the text must live as long as the lesson.
    const char* m_key;
    // May hold kKeepActions, which has all 32 bits set. It has to be recognised before the value
    // is used as a mask, or it would read as every action allowed.
    uint32_t m_actions;
    Labels m_labels;
    int32_t m_activeState;
    int32_t m_state = 0;
    // A member rather than a local, so the lesson still holds the delegate after Succeed has
    // returned and the delay is running.
    SharedPtr<Delegate<void()>> m_succeedCall;
};

// Progress is the shrinking of m_unchecked against the fixed size in m_total: with 9 tiles in
// total and 4 still unchecked, 5 are done. It replaces nearly all of the base's hooks, so a change
// to a default there seldom reaches this lesson.
class WalkInTheParkTask : public TutorialLesson
{
public:
    WalkInTheParkTask(MatchView* match, TutorialHost& host);

    void MatchStarted() override;
    void InfoClosed() override;
    void ShowLessonInfo() override;
    void EndTurnRequested() override;
    // The empty body drops the base's reaction, so closing a popup changes nothing in this lesson.
    void PopupClosed() override {}
    void TurnStarted(int32_t player) override;
    int32_t TilePointed(int32_t tile) override;
    int32_t BarrackBuilt(int32_t tile) override;
    int32_t AutoHarvestDone(int32_t player) override;
    int32_t PowerHarvest(int32_t player) override;
    int32_t ShellImpact(int32_t cannon, int32_t target) override;
    int32_t UnitsMoved(int32_t source, int32_t target, bool byCarrier) override;
    int32_t CannonBuilt(int32_t tile) override;

    int32_t GetRemaining() const { return static_cast<int32_t>(m_unchecked.Size()); }
    int32_t GetTotal() const { return m_total; }

private:
    int32_t Checking() const;
    void AfterHeightsChecked();

    Vector<int32_t> m_unchecked;
    // A handle of its own beside the base's m_succeedCall, so that setting up one delayed call
    // does not replace the other.
    SharedPtr<Delegate<void()>> m_afterCheckCall;
    int32_t m_total = 0;
};

class TimeForActionTask : public TutorialLesson
{
public:
    TimeForActionTask(MatchView* match, TutorialHost& host);
    void InfoClosed() override;
    // Empty on purpose of the override: the base's handling of a closed popup does not run here.
    void PopupClosed() override {}
    int32_t UnitsMoved(int32_t source, int32_t target, bool byCarrier) override;
    void GameOver(int32_t winner) override;

protected:
    Vector<ScriptedAction> ScriptTurn(int32_t player) override;
};

// Hooks a move at both ends, UnitsMoving as well as UnitsMoved, and keeps separate counts for the
// learner's side and the enemy's.
class ALeapOfFaithTask : public TutorialLesson
{
public:
    ALeapOfFaithTask(MatchView* match, TutorialHost& host);
    void MatchStarted() override;
    int32_t UnitsMoving(int32_t source, int32_t target, bool byCarrier) override;
    int32_t UnitsMoved(int32_t source, int32_t target, bool byCarrier) override;
    void GameOver(int32_t winner) override;

    int32_t GetOwnAway() const { return m_ownAway; }
    int32_t GetEnemyAway() const { return m_enemyAway; }
    // A reference into the lesson: it is valid only while the lesson lives and shows later changes
    // to the list.
    const Vector<int32_t>& GetIslands() const { return m_islands; }

protected:
    Vector<ScriptedAction> ScriptTurn(int32_t player) override;

private:
    bool IsIsland(int32_t tile) const;

    Vector<int32_t> m_islands;
    int32_t m_ownAway = 0;
    int32_t m_enemyAway = 0;
};

// Listens to both ends of the automatic harvest, because a gain shows only when the credits before
// and after are compared. Credits going from 100 to 130 would be 30 earned.
class MoneyVersusLandTask : public TutorialLesson
{
public:
    MoneyVersusLandTask(MatchView* match, TutorialHost& host);
    void InfoClosed() override;
    void AutoHarvestStarting(int32_t player) override;
    int32_t AutoHarvestDone(int32_t player) override;

    int32_t GetEarned() const { return m_earned; }

protected:
    Vector<ScriptedAction> ScriptTurn(int32_t player) override;

private:
    // Carries the figure from AutoHarvestStarting to AutoHarvestDone, so it means something only
    // between those two hooks.
    int32_t m_creditsBefore = 0;
    int32_t m_earned = 0;
    int32_t m_turnCount = 0;
};

// Lessons 4 and 5: harvesting while every enemy tile that holds anything stays within reach.
class ReachLesson : public TutorialLesson
{
public:
    using TutorialLesson::TutorialLesson;
    int32_t PowerHarvest(int32_t player) override;
    int32_t AutoHarvestDone(int32_t player) override;

protected:
    // Pure virtual, so ReachLesson cannot be created itself. The harvest hooks above are shared,
    // and a lesson supplies only its own meaning of reach; being const, the test cannot move the
    // lesson's state.
    virtual bool EnemyStillReachable() const = 0;
};

// Adds only the reach test and the opponent's script; its harvest hooks are the ones in
// ReachLesson, so a change there affects this lesson and TacticalSacrificeTask together.
class UndermineTheEnemyTask : public ReachLesson
{
public:
    UndermineTheEnemyTask(MatchView* match, TutorialHost& host);

protected:
    bool EnemyStillReachable() const override;
    Vector<ScriptedAction> ScriptTurn(int32_t player) override;
};

class TacticalSacrificeTask : public ReachLesson
{
public:
    TacticalSacrificeTask(MatchView* match, TutorialHost& host);
    void GameOver(int32_t winner) override;

protected:
    bool EnemyStillReachable() const override;
    Vector<ScriptedAction> ScriptTurn(int32_t player) override;

private:
    int32_t m_turnCount = 0;
};

// Harvests, shells and moves can all change which tiles are left to build on, so this lesson
// overrides those hooks as well as BarrackBuilt.
class MoreIsMoreTask : public TutorialLesson
{
public:
    MoreIsMoreTask(MatchView* match, TutorialHost& host);
    void InfoClosed() override;
    int32_t BarrackBuilt(int32_t tile) override;
    void GameOver(int32_t winner) override;
    int32_t PowerHarvest(int32_t player) override;
    int32_t AutoHarvestDone(int32_t player) override;
    int32_t ShellImpact(int32_t cannon, int32_t target) override;
    int32_t UnitsMoved(int32_t source, int32_t target, bool byCarrier) override;

    int32_t GetArmories() const { return m_armories; }
    bool CanStillBuildEnough() const;
    int32_t CountCapturableTiles() const;

protected:
    Vector<ScriptedAction> ScriptTurn(int32_t player) override;

private:
    // Not const, unlike CanStillBuildEnough(), so it may also change the lesson's state.
    int32_t CheckRoomForBarracks();

    int32_t m_armories = 0;
    int32_t m_turnCount = 0;
};

class ReinforcementsTask : public TutorialLesson
{
public:
    ReinforcementsTask(MatchView* match, TutorialHost& host);
    void GameOver(int32_t winner) override;
    int32_t PowerHarvest(int32_t player) override;
    int32_t AutoHarvestDone(int32_t player) override;

protected:
    Vector<ScriptedAction> ScriptTurn(int32_t player) override;

private:
    int32_t m_turnCount = 0;
};

class FireCannonTask : public TutorialLesson
{
public:
    FireCannonTask(MatchView* match, TutorialHost& host);
    int32_t ShellImpact(int32_t cannon, int32_t target) override;
    void GameOver(int32_t winner) override;
    int32_t PowerHarvest(int32_t player) override;
    int32_t AutoHarvestDone(int32_t player) override;

protected:
    Vector<ScriptedAction> ScriptTurn(int32_t player) override;

private:
    int32_t m_turnCount = 0;
};

class BuildCannonTask : public TutorialLesson
{
public:
    BuildCannonTask(MatchView* match, TutorialHost& host);
    void MatchStarted() override;
    int32_t CannonBuilt(int32_t tile) override;
    void GameOver(int32_t winner) override;
    int32_t PowerHarvest(int32_t player) override;
    int32_t AutoHarvestDone(int32_t player) override;
    int32_t ShellImpact(int32_t cannon, int32_t target) override;

    // -1 while no isolated enemy tile was found.
    int32_t GetEnemyIsland() const { return m_enemyIsland; }

protected:
    Vector<ScriptedAction> ScriptTurn(int32_t player) override;

private:
    bool IsIslandTarget(int32_t tile) const;
    int32_t CheckRangeStillHeld();

    // -1 is off the board, so FindTile answers null for it rather than giving some tile.
    int32_t m_enemyIsland = -1;
    // Null from construction until a set is made, so it must be tested before use. Owned here
    // alone, which also makes the lesson impossible to copy.
    std::unique_ptr<ActionTargetSet> m_islandTargets;
};

class BuildAmmoTask : public TutorialLesson
{
public:
    BuildAmmoTask(MatchView* match, TutorialHost& host);
    void GameOver(int32_t winner) override;
    int32_t PowerHarvest(int32_t player) override;
    int32_t AutoHarvestDone(int32_t player) override;
    int32_t ShellImpact(int32_t cannon, int32_t target) override;

protected:
    Vector<ScriptedAction> ScriptTurn(int32_t player) override;

private:
    int32_t m_turnCount = 0;
};

// The last lesson: a whole match with the carrier, ending in the trophies check rather than a
// next lesson.
class BuildCarrierTask : public TutorialLesson
{
public:
    BuildCarrierTask(MatchView* match, TutorialHost& host);
    void InfoClosed() override;
    void GameOver(int32_t winner) override;
    int32_t PowerHarvest(int32_t player) override;
    int32_t AutoHarvestDone(int32_t player) override;
    int32_t ShellImpact(int32_t cannon, int32_t target) override;

protected:
    Vector<ScriptedAction> ScriptTurn(int32_t player) override;

private:
    // Answers in the int32_t form of the hooks, so harvests and shells can share one test of how
    // the match stands.
    int32_t CheckOutcome();
    void ShowTrophies();

    // Separate from the base's m_succeedCall, since this lesson ends in its own call.
    SharedPtr<Delegate<void()>> m_trophiesCall;
    int32_t m_turnCount = 0;
};
