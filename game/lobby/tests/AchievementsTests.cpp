/*
 * Drives the achievement manager through statistics requests, unlocks and stores, with a clock
 * moved by hand so that the ten-second limits pass at once. ManagerRig joins a scriptable
 * platform, the clock, a slot for the statistics answer and the manager. Its Pass moves the clock,
 * delivers the platform's events and then updates the manager, so a request sent by that update
 * can be answered in the next pass at the earliest. The last test uses the process-wide functions
 * instead, and therefore has to uninstall its services at the end.
 */
#include "lobby/AchievementManager.h"
#include "lobby/Achievements.h"

#include "Platform/Linux/LocalPlatformServices.h"
#include "net/tests/NetTestRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace
{

// The offline platform, counting stores; statistics requests may go unanswered.
class StatsDouble final : public LocalPlatformServices
{
public:
    StatsDouble() : LocalPlatformServices(nullptr, 7, "me") {}
    // While loggingOn is set the user counts as not logged on, whatever the base says. IsLoggingOn
    // is then what tells a log-on still under way from a refusal.
    bool BLoggedOn() const override { return !loggingOn && LocalPlatformServices::BLoggedOn(); }
    bool IsLoggingOn() const override { return loggingOn; }
    // Silent reports the request as taken but never passes it to the base, so no answer follows
    // and the manager's time limit has to end the wait.
    bool RequestCurrentStats() override { return silent || LocalPlatformServices::RequestCurrentStats(); }
    bool StoreStats() override
    {
        // Counted before the silent check, so stores that are never confirmed count as well.
        ++stores;
        return silent || LocalPlatformServices::StoreStats();
    }
    bool silent = false;
    // A lobby service's log-on under way: requests are taken and wait for it.
    bool loggingOn = false;
    int stores = 0;
};

struct StatsAnswer
{
    void On(int32_t value) { result = value; }
    // Empty until an answer comes, which keeps "not answered yet" apart from every status value.
    std::optional<int32_t> result;
};

struct ManagerRig
{
    ManagerRig() : manager(services, clock) {}
    void Pass(double seconds = 0.0)
    {
        clock.Advance(seconds);
        services.RunCallbacks();
        manager.Update();
    }
    void RequestStats()
    {
        manager.RequestStats(MakeDelegate(&answer, &StatsAnswer::On));
        // One pass without moving the clock, so a willing platform has already answered when this
        // returns.
        Pass();
    }

    StatsDouble services;
    NetTest::ManualClock clock;
    StatsAnswer answer;
    // Declared last, so the services and clock handed to it exist before it and outlast it.
    AchievementManager manager;
};

TEST(AchievementManager, UnlocksWaitForTheStatisticsAndAreStoredOneAfterAnother)
{
    ManagerRig rig;
    rig.manager.Unlock(3);
    EXPECT_FALSE(rig.manager.IsBusy());
    rig.RequestStats();
    EXPECT_EQ(rig.answer.result, std::optional<int32_t>(AchievementManager::kStatsReceived));
    EXPECT_FALSE(rig.manager.IsUnlocked(3)) << "dropped before the statistics";
    EXPECT_EQ(rig.services.stores, 0);

    // Two in one frame: the second waits for the first store's confirmation.
    rig.manager.Unlock(3);
    rig.manager.Unlock(11);
    // No pass has run since the two calls: the first unlock is set and stored at once, while 11 is
    // not even set on the platform yet.
    EXPECT_EQ(rig.manager.GetState(), AchievementManager::kStoring);
    EXPECT_TRUE(rig.manager.IsBusy());
    EXPECT_EQ(rig.services.stores, 1);
    bool set = false;
    EXPECT_TRUE(rig.services.GetAchievement("Achievement_UseItWisely", set) && set);
    EXPECT_TRUE(rig.services.GetAchievement("Achievement_GotItCovered", set) && !set);
    // This pass confirms the store of 3 and starts the one for 11, so the count reaches two while
    // the manager is still busy. The next pass confirms 11.
    rig.Pass();
    EXPECT_EQ(rig.services.stores, 2);
    EXPECT_TRUE(rig.manager.IsUnlocked(3));
    EXPECT_TRUE(rig.manager.IsBusy());
    rig.Pass();
    EXPECT_TRUE(rig.manager.IsUnlocked(11));
    EXPECT_FALSE(rig.manager.IsBusy());
    EXPECT_FALSE(rig.manager.IsUnlocked(12));
    EXPECT_FALSE(rig.manager.IsUnlocked(-1));
}

TEST(AchievementManager, AStoreIsConfirmedOnlyForThisGameOrGivenUpAfterTenSeconds)
{
    ManagerRig rig;
    rig.RequestStats();
    // Set after the statistics have arrived, so only the stores go unanswered.
    rig.services.silent = true;
    rig.manager.Unlock(0);
    PlatformEvent other;
    other.id = PlatformEventId::kUserStatsStored;
    other.result = kPlatformResultOk;
    // The event reports success and differs from a real confirmation in its game id, so that alone
    // must make the manager ignore it.
    other.gameId = LocalPlatformServices::kAppId + 1;
    rig.services.Raise(other);
    rig.Pass();
    EXPECT_EQ(rig.manager.GetState(), AchievementManager::kStoring) << "another game's store";
    EXPECT_TRUE(rig.manager.IsBusy());

    rig.manager.Unlock(1);
    // 9.9 seconds are within the limit; 0.2 more make 10.1 and pass it. The second store then gets
    // ten seconds of its own, which is why another 10.1 are needed before the manager is idle.
    rig.Pass(9.9);
    EXPECT_TRUE(rig.manager.IsBusy());
    rig.Pass(0.2);
    // Given up: the waiting unlock is set and stored in its turn.
    EXPECT_EQ(rig.services.stores, 2);
    EXPECT_EQ(rig.manager.GetState(), AchievementManager::kStoring);
    rig.Pass(10.1);
    EXPECT_FALSE(rig.manager.IsBusy());
}

TEST(AchievementManager, StatisticsAnswers)
{
    {
        ManagerRig rig;
        rig.services.silent = true;
        rig.manager.RequestStats(MakeDelegate(&rig.answer, &StatsAnswer::On));
        EXPECT_FALSE(rig.manager.IsBusy()) << "only the statistics pending";
        rig.manager.Unlock(2);
        rig.Pass(9.9);
        EXPECT_FALSE(rig.answer.result.has_value());
        rig.Pass(0.2);
        EXPECT_EQ(rig.answer.result, std::optional<int32_t>(AchievementManager::kStatsFailed));
        EXPECT_FALSE(rig.manager.HasStats());
    }
    {
        ManagerRig rig;
        rig.services.SetRefused(true);
        rig.manager.RequestStats(MakeDelegate(&rig.answer, &StatsAnswer::On));
        // No pass runs before this check, so the refusal must arrive inside RequestStats itself.
        EXPECT_EQ(rig.answer.result, std::optional<int32_t>(AchievementManager::kStatsNotLoggedOn)) << "at once";
    }
    for (const bool refused : {false, true})
    {
        // The game asks at its start, before the service has welcomed the user: no refusal, and
        // the request is sent once the log-on is done within the answer's time limit.
        SCOPED_TRACE(refused);
        ManagerRig rig;
        rig.services.loggingOn = true;
        rig.RequestStats();
        rig.Pass(9.9);
        EXPECT_FALSE(rig.answer.result.has_value());
        rig.services.loggingOn = false;
        rig.services.SetRefused(refused);
        // Neither pass moves the clock, so the time stays at 9.9 seconds. The first lets the
        // manager see that the log-on has ended, and the second delivers the answer to a request
        // sent then.
        rig.Pass();
        rig.Pass();
        EXPECT_EQ(rig.answer.result, std::optional<int32_t>(refused ? AchievementManager::kStatsNotLoggedOn
                                                                     : AchievementManager::kStatsReceived));
        EXPECT_EQ(rig.manager.HasStats(), !refused);
    }
    {
        // A log-on that never ends: the boot waits for this answer, so the hold has the same limit.
        ManagerRig rig;
        rig.services.loggingOn = true;
        rig.RequestStats();
        rig.Pass(9.9);
        EXPECT_FALSE(rig.answer.result.has_value());
        rig.Pass(0.2);
        EXPECT_EQ(rig.answer.result, std::optional<int32_t>(AchievementManager::kStatsFailed));
        EXPECT_FALSE(rig.manager.IsBusy());
    }
}

TEST(AchievementManager, TheProcessManagerFollowsTheInstalledServices)
{
    StatsDouble offline;
    SetPlatformServices(&offline);
    StatsAnswer answer;
    RequestUserStats(MakeDelegate(&answer, &StatsAnswer::On));
    // Only the platform's callbacks run here, with no update of the manager, so the events alone
    // must bring the answer and confirm the store.
    offline.RunCallbacks();
    EXPECT_EQ(answer.result, std::optional<int32_t>(AchievementManager::kStatsReceived));
    UnlockAchievement(5);
    offline.RunCallbacks();
    EXPECT_TRUE(IsAchievementUnlocked(5));

    // Other services: a manager of their own, with nothing achieved yet.
    StatsDouble refused;
    refused.SetRefused(true);
    SetPlatformServices(&refused);
    StatsAnswer second;
    RequestUserStats(MakeDelegate(&second, &StatsAnswer::On));
    EXPECT_EQ(second.result, std::optional<int32_t>(AchievementManager::kStatsNotLoggedOn));
    // The same achievement was unlocked under the first services, so a manager carried over from
    // them would answer true here.
    EXPECT_FALSE(IsAchievementUnlocked(5));
    // Both doubles are locals of this test, so the manager and the installed pointer are dropped
    // before they go out of scope.
    AchievementManager::DestroyInstance();
    SetPlatformServices(nullptr);
}

} // namespace
