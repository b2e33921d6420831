/*
 * Checks how a GameEventListenerGroup passes the hooks it receives on to its children, by giving
 * it children that write down what they hear. HookLog turns a hook call into one line of text and
 * appends it to a vector owned by the test and shared by its children, so the order of the lines
 * is the order in which the children were reached. The first test fires a table of hooks, each at
 * an empty group and then at a filled one, and compares the whole log. The second pins the
 * exception, OnMatchWon, which the group keeps from its children.
 */
#include "progress/GameEventListener.h"

#include "Core/String.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Every hook as a line: its name, the child's mark and the arguments.
class HookLog final : public GameEventListener
{
public:
    // The log is held by reference and the mark as a bare pointer, so both must outlive the
    // listener. The tests use string literals as marks and declare the vector before the group, so
    // the children are gone before the vector is destroyed.
    HookLog(std::vector<std::string>& log, const char* mark) : m_log(log), m_mark(mark) {}

    // Recorded although the group does not pass it on: without this override the log would stay
    // empty in the OnMatchWon test whatever the group did, and that test would prove nothing.
    void OnMatchWon(int32_t winner) override { Add("OnMatchWon", " " + Text(winner)); }
    void OnUnitsMoving(int32_t source, int32_t target, bool byCarrier) override
    {
        Add("OnUnitsMoving", " " + Text(source) + " " + Text(target) + " " + Text(byCarrier));
    }
    void OnShellFired(int32_t cannon, int32_t target) override
    {
        Add("OnShellFired", " " + Text(cannon) + " " + Text(target));
    }
    void OnCollapseCaused(int32_t collapsed, int32_t cause, uint32_t causeKind,
                          int32_t currentPlayer) override
    {
        Add("OnCollapseCaused",
            " " + Text(collapsed) + " " + Text(cause) + " " + Text(causeKind) + " " + Text(currentPlayer));
    }
    void OnEliminationBonus(int32_t eliminating, int32_t eliminated) override
    {
        Add("OnEliminationBonus", " " + Text(eliminating) + " " + Text(eliminated));
    }
    void OnFirstTurnStarted(int32_t player) override { Add("OnFirstTurnStarted", " " + Text(player)); }
    void OnTurnTimeExpired(int32_t player) override { Add("OnTurnTimeExpired", " " + Text(player)); }
    void OnTurnStarted(int32_t player) override { Add("OnTurnStarted", " " + Text(player)); }
    void OnHarvesterBuilt(int32_t tile) override { Add("OnHarvesterBuilt", " " + Text(tile)); }
    void OnCombinedRankUpdated(int32_t rank, int32_t gamesPlayed) override
    {
        Add("OnCombinedRankUpdated", " " + Text(rank) + " " + Text(gamesPlayed));
    }
    void OnBoardRankUpdated(int32_t playerCount, int32_t rank, int32_t gamesPlayed) override
    {
        Add("OnBoardRankUpdated", " " + Text(playerCount) + " " + Text(rank) + " " + Text(gamesPlayed));
    }
    void OnPlayerEliminated(int32_t eliminating, int32_t eliminated) override
    {
        Add("OnPlayerEliminated", " " + Text(eliminating) + " " + Text(eliminated));
    }
    void OnShellsBuilt(int32_t cannon) override { Add("OnShellsBuilt", " " + Text(cannon)); }
    void OnCannonBuilt(int32_t tile) override { Add("OnCannonBuilt", " " + Text(tile)); }
    void OnResultsShown() override { Add("OnResultsShown"); }
    void OnGameOver(int32_t winner) override { Add("OnGameOver", " " + Text(winner)); }
    void OnUnitsMoved(int32_t source, int32_t target, bool byCarrier) override
    {
        Add("OnUnitsMoved", " " + Text(source) + " " + Text(target) + " " + Text(byCarrier));
    }
    void OnShellImpact(int32_t cannon, int32_t target) override
    {
        Add("OnShellImpact", " " + Text(cannon) + " " + Text(target));
    }
    void OnPowerHarvest(int32_t currentPlayer) override { Add("OnPowerHarvest", " " + Text(currentPlayer)); }
    void OnBarrackBuilt(int32_t tile) override { Add("OnBarrackBuilt", " " + Text(tile)); }
    void OnMatchStarted() override { Add("OnMatchStarted"); }
    void OnTutorialPopupClosed(int32_t which) override { Add("OnTutorialPopupClosed", " " + Text(which)); }
    void OnTilePointed(int32_t tile) override { Add("OnTilePointed", " " + Text(tile)); }
    void OnEndTurnRequested() override { Add("OnEndTurnRequested"); }
    void OnHudButtonReleased(const String& button) override
    {
        Add("OnHudButtonReleased", " " + Text(button));
    }
    void OnAutoHarvestStarting(int32_t player) override { Add("OnAutoHarvestStarting", " " + Text(player)); }
    void OnAutoHarvestDone(int32_t currentPlayer) override
    {
        Add("OnAutoHarvestDone", " " + Text(currentPlayer));
    }

private:
    static std::string Text(int32_t value) { return std::to_string(value); }
    // Needed for causeKind: without it an unsigned argument would convert equally well to int32_t
    // and to bool, and the call would be ambiguous.
    static std::string Text(uint32_t value) { return std::to_string(value); }
    // The exact match for a flag, so it reads true or false; through the int32_t overload it would
    // read 1 or 0 and could pass for a tile or player number.
    static std::string Text(bool value) { return value ? "true" : "false"; }
    // Only a real String lands here. A plain const char* would pick the bool overload, as a
    // pointer converts to bool before a class conversion is tried, and would be logged as true.
    static std::string Text(const String& value) { return value.Text(); }
    // The caller puts a space before each argument, so a hook without arguments leaves no trailing
    // one: mark a, OnShellFired and " 3 4" give "a OnShellFired 3 4", while OnMatchStarted gives
    // "a OnMatchStarted".
    void Add(const char* hook, const std::string& arguments = std::string())
    {
        m_log.push_back(std::string(m_mark) + " " + hook + arguments);
    }
    std::vector<std::string>& m_log;
    const char* m_mark;
};

TEST(GameEventListenerGroup, ForwardsHooksTwoToTwentySevenToEachChildInOrderWithTheirArguments)
{
    struct Case
    {
        std::function<void(GameEventListener&)> fire;
        // The line without its mark; the test puts each child's mark in front.
        const char* heard;
    };
    // The numbers run from 1 to 34 without a repeat, so swapped arguments or a call forwarded to
    // another hook of the same signature change the line.
    const Case cases[] = {
        {[](GameEventListener& l) { l.OnUnitsMoving(1, 2, true); }, "OnUnitsMoving 1 2 true"},
        {[](GameEventListener& l) { l.OnShellFired(3, 4); }, "OnShellFired 3 4"},
        {[](GameEventListener& l) { l.OnCollapseCaused(5, 6, 7u, 8); }, "OnCollapseCaused 5 6 7 8"},
        {[](GameEventListener& l) { l.OnEliminationBonus(9, 10); }, "OnEliminationBonus 9 10"},
        {[](GameEventListener& l) { l.OnFirstTurnStarted(11); }, "OnFirstTurnStarted 11"},
        {[](GameEventListener& l) { l.OnTurnTimeExpired(12); }, "OnTurnTimeExpired 12"},
        {[](GameEventListener& l) { l.OnTurnStarted(13); }, "OnTurnStarted 13"},
        {[](GameEventListener& l) { l.OnHarvesterBuilt(14); }, "OnHarvesterBuilt 14"},
        {[](GameEventListener& l) { l.OnCombinedRankUpdated(15, 16); }, "OnCombinedRankUpdated 15 16"},
        {[](GameEventListener& l) { l.OnBoardRankUpdated(17, 18, 19); }, "OnBoardRankUpdated 17 18 19"},
        {[](GameEventListener& l) { l.OnPlayerEliminated(20, 21); }, "OnPlayerEliminated 20 21"},
        {[](GameEventListener& l) { l.OnShellsBuilt(22); }, "OnShellsBuilt 22"},
        {[](GameEventListener& l) { l.OnCannonBuilt(23); }, "OnCannonBuilt 23"},
        {[](GameEventListener& l) { l.OnResultsShown(); }, "OnResultsShown"},
        {[](GameEventListener& l) { l.OnGameOver(24); }, "OnGameOver 24"},
        {[](GameEventListener& l) { l.OnUnitsMoved(25, 26, true); }, "OnUnitsMoved 25 26 true"},
        {[](GameEventListener& l) { l.OnShellImpact(27, 28); }, "OnShellImpact 27 28"},
        {[](GameEventListener& l) { l.OnPowerHarvest(29); }, "OnPowerHarvest 29"},
        {[](GameEventListener& l) { l.OnBarrackBuilt(30); }, "OnBarrackBuilt 30"},
        {[](GameEventListener& l) { l.OnMatchStarted(); }, "OnMatchStarted"},
        {[](GameEventListener& l) { l.OnTutorialPopupClosed(31); }, "OnTutorialPopupClosed 31"},
        {[](GameEventListener& l) { l.OnTilePointed(32); }, "OnTilePointed 32"},
        {[](GameEventListener& l) { l.OnEndTurnRequested(); }, "OnEndTurnRequested"},
        {[](GameEventListener& l) { l.OnHudButtonReleased(String("btnEndTurn")); },
         "OnHudButtonReleased btnEndTurn"},
        {[](GameEventListener& l) { l.OnAutoHarvestStarting(33); }, "OnAutoHarvestStarting 33"},
        {[](GameEventListener& l) { l.OnAutoHarvestDone(34); }, "OnAutoHarvestDone 34"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> log;
        GameEventListenerGroup group;
        c.fire(group); // no children: nothing to reach
        group.Add(SharedPtr<GameEventListener>(new HookLog(log, "a")));
        // Kept in a named pointer because the same object must go in twice; a second HookLog
        // marked b would write the same lines without testing a duplicate.
        const SharedPtr<GameEventListener> b(new HookLog(log, "b"));
        group.Add(b);
        group.Add(SharedPtr<GameEventListener>(new HookLog(log, "c")));
        group.Add(b); // added twice, heard twice
        c.fire(group);
        const std::string heard(c.heard);
        // Comparing the whole vector checks count, order and arguments at once. OnShellFired must
        // give its line for a, b, c and b again: dropping the duplicate would leave three lines,
        // and calling both entries of b together would change the order.
        EXPECT_EQ(log, (std::vector<std::string>{"a " + heard, "b " + heard, "c " + heard, "b " + heard}));
    }
}

TEST(GameEventListenerGroup, TheMatchWonHookReachesNobody)
{
    std::vector<std::string> log;
    GameEventListenerGroup group;
    group.Add(SharedPtr<GameEventListener>(new HookLog(log, "a")));
    group.OnMatchWon(2);
    EXPECT_TRUE(log.empty());
}

} // namespace
