#pragma once
// The one place that talks to the platform about the twelve achievements: it asks for the user's
// statistics once, keeps which achievements are achieved, turns unlocks into a set and a store, and
// runs these platform operations one at a time, each given up after 10 s without an answer.
// Unlocks before the statistics arrived are dropped, as are unlocks while they are being asked for.
// Main thread only: the answers arrive inside the platform's RunCallbacks, the time-outs in Update.

#include "Core/Delegate.h"
#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "Platform/PlatformServices.h"
#include "net/CallbackList.h"

#include <cstdint>
#include <memory>

class AchievementManager
{
public:
    // Its answer: 0 received, 1 not logged on, 2 failed (refused, answered with an error or timed out).
    using StatsListener = SharedPtr<Delegate<void(int32_t)>>;
    static constexpr int32_t kStatsReceived = 0;
    static constexpr int32_t kStatsNotLoggedOn = 1;
    static constexpr int32_t kStatsFailed = 2;

    static constexpr int32_t kAchievementCount = 12;
    static constexpr float kTimeoutSeconds = 10.0f;

    enum State : int32_t
    {
        kIdle = 0,
        kRequesting = 1,
        kStoring = 2
    };

    AchievementManager(PlatformServices& services, StopwatchSource& stopwatches);
    ~AchievementManager();
    AchievementManager(const AchievementManager&) = delete;
    AchievementManager& operator=(const AchievementManager&) = delete;

    // The process's manager, on the platform services installed when it is first used (made anew
    // when other services were installed since).
    static AchievementManager& Instance();
    static void DestroyInstance();

    // The API name of achievement 0 … 11; null for any other id.
    static const char* GetApiName(int32_t id);

    void RequestStats(const StatsListener& onStats);
    void Unlock(int32_t id);
    // False for any other id.
    bool IsUnlocked(int32_t id) const;
    // An unlock is on its way: operations wait, or a store is not confirmed yet. Not while only
    // the statistics are being asked for.
    bool IsBusy() const;
    // Runs the time-outs while a platform operation is pending.
    void Update();

    int32_t GetState() const { return m_state; }
    bool HasStats() const { return m_statsReceived; }

private:
    enum Operation : int32_t
    {
        kOperationRequest = 1,
        kOperationStore = 2
    };

    void OnStatsReceived(const PlatformEvent& event);
    void OnStatsStored(const PlatformEvent& event);
    void OnTimeout();
    void StoreUnlocks();
    void RunNextOperation();
    void ReadAchieved();
    void Answer(int32_t result);
    bool IsOurs(const PlatformEvent& event) const;

    PlatformServices* m_services;
    bool m_statsReceived = false;
    // Asked while the services still log on.
    bool m_requestAfterLogOn = false;
    uint32_t m_appId = 0;
    bool m_achieved[kAchievementCount] = {};
    int32_t m_state = kIdle;
    Vector<int32_t> m_pendingOps;
    uint32_t m_receivedRegistration = 0;
    uint32_t m_storedRegistration = 0;
    StatsListener m_onStats;
    Vector<int32_t> m_unlockQueue;
    Vector<int32_t> m_pendingStored;
    CallbackList m_timeouts;
    CallbackList::Callback m_timeoutHandler;
    // Cleared when the manager goes, so a handler left on services that outlive it does nothing.
    std::shared_ptr<AchievementManager*> m_self;
};

// The process manager's operations.
void RequestUserStats(const AchievementManager::StatsListener& onStats);
