/*
 * Turns calls from the game into platform requests and waits for the platform's events before
 * moving on. RequestStats and Unlock start work when the state is idle; work that meets a running
 * store goes into m_pendingOps, and RunNextOperation takes the next entry once the current one
 * ends. Unlocked ids pass from m_unlockQueue to m_pendingStored when they are set, and leave it
 * when the platform reports them achieved or the wait is given up. Update must be called
 * regularly, since it drives both the time limits and a request held back during log-on.
 */
#include "lobby/AchievementManager.h"

#include <algorithm>

namespace
{
// Indexed by achievement id, so the order is part of the contract: moving an entry makes its id
// unlock another achievement.
constexpr const char* kApiNames[AchievementManager::kAchievementCount] = {
    "Achievement_ManualOverride",
    "Achievement_OneAtATime",
    "Achievement_FinanciallyIndependent",
    "Achievement_UseItWisely",
    "Achievement_MovingThroughTheRanks",
    "Achievement_FearOfFlying",
    "Achievement_WithCannonYouCan",
    "Achievement_IslandOfDoom",
    "Achievement_LostInTheWave",
    "Achievement_GlobalWarfare",
    "Achievement_DaylightSaving",
    "Achievement_GotItCovered",
};

AchievementManager* g_instance = nullptr;
// Kept only to compare addresses with the current services; it changes together with g_instance.
PlatformServices* g_instanceServices = nullptr;
} // namespace

const char* AchievementManager::GetApiName(int32_t id)
{
    // Id 11 gives the last name, while -1 and 12 give null. Unlock and IsUnlocked use that null as
    // their range check before indexing.
    return id >= 0 && id < kAchievementCount ? kApiNames[id] : nullptr;
}

AchievementManager::AchievementManager(PlatformServices& services, StopwatchSource& stopwatches)
    : m_services(&services), m_appId(services.GetAppID()), m_timeouts(stopwatches),
      m_self(std::make_shared<AchievementManager*>(this))
{
    // Kept as a member because Remove must be given the same handler that Add received.
    m_timeoutHandler = MakeDelegate(this, &AchievementManager::OnTimeout);
    // The handlers hold a weak pointer, so a registration neither keeps the manager's token alive
    // nor reaches a destroyed manager.
    const std::weak_ptr<AchievementManager*> self = m_self;
    m_receivedRegistration = services.RegisterCallback(PlatformEventId::kUserStatsReceived,
                                                       [self](const PlatformEvent& event)
                                                       {
                                                           if (const auto alive = self.lock(); alive && *alive)
                                                           {
                                                               (*alive)->OnStatsReceived(event);
                                                           }
                                                       });
    m_storedRegistration = services.RegisterCallback(PlatformEventId::kUserStatsStored,
                                                     [self](const PlatformEvent& event)
                                                     {
                                                         if (const auto alive = self.lock(); alive && *alive)
                                                         {
                                                             (*alive)->OnStatsStored(event);
                                                         }
                                                     });
}

AchievementManager::~AchievementManager()
{
    // A handler left behind (DestroyInstance's, on services replaced since) does nothing now.
    *m_self = nullptr;
    // Zero means there is nothing to unregister; DestroyInstance relies on this to keep m_services
    // untouched.
    if (m_receivedRegistration != 0)
    {
        m_services->UnregisterCallback(m_receivedRegistration);
    }
    if (m_storedRegistration != 0)
    {
        m_services->UnregisterCallback(m_storedRegistration);
    }
}

AchievementManager& AchievementManager::Instance()
{
    PlatformServices& services = GetPlatformServices();
    if (g_instance != nullptr && g_instanceServices != &services)
    {
        DestroyInstance();
    }
    if (g_instance == nullptr)
    {
        g_instance = new AchievementManager(services, GetRealStopwatches());
        g_instanceServices = &services;
    }
    return *g_instance;
}

void AchievementManager::DestroyInstance()
{
    AchievementManager* instance = g_instance;
    if (instance != nullptr && g_instanceServices != &GetPlatformServices())
    {
        // Its services may be gone: leave its registrations unanswered.
        instance->m_receivedRegistration = 0;
        instance->m_storedRegistration = 0;
    }
    delete instance;
    g_instance = nullptr;
    g_instanceServices = nullptr;
}

bool AchievementManager::IsOurs(const PlatformEvent& event) const
{
    return event.gameId == m_appId;
}

void AchievementManager::Answer(int32_t result)
{
    if (m_onStats.Get() != nullptr)
    {
        m_onStats->Invoke(result);
    }
}

void AchievementManager::RequestStats(const StatsListener& onStats)
{
    // The newest listener replaces the previous one, even while a request is running, so the one
    // answer goes to the last caller.
    m_onStats = onStats;
    if (m_state == kRequesting)
    {
        return;
    }
    if (m_state == kStoring)
    {
        m_pendingOps.PushBack(kOperationRequest);
        return;
    }
    // A log-on under way is no refusal: the request is sent once it is done (the game asks at its
    // start). The hold has the answer's time limit too: the boot waits for the answer, and a
    // service that never finishes the log-on must not hold it for ever.
    const bool wasHeld = m_requestAfterLogOn;
    m_requestAfterLogOn = !m_services->BLoggedOn() && m_services->IsLoggingOn();
    if (m_requestAfterLogOn)
    {
        // Only the first held call starts the clock; asking again during the same log-on doesn't
        // extend the limit.
        if (!wasHeld)
        {
            m_timeouts.Add(kTimeoutSeconds, m_timeoutHandler);
        }
        return;
    }
    // The hold ends here, so its time limit goes; a request sent below gets a full limit of its
    // own.
    if (wasHeld)
    {
        m_timeouts.Remove(m_timeoutHandler);
    }
    if (!m_services->BLoggedOn())
    {
        Answer(kStatsNotLoggedOn);
        return;
    }
    if (!m_services->RequestCurrentStats())
    {
        Answer(kStatsFailed);
        return;
    }
    m_state = kRequesting;
    m_timeouts.Add(kTimeoutSeconds, m_timeoutHandler);
}

void AchievementManager::ReadAchieved()
{
    for (int32_t id = 0; id < kAchievementCount; ++id)
    {
        // Starts as false so that a name the platform gives no value for counts as not achieved.
        bool achieved = false;
        m_services->GetAchievement(kApiNames[id], achieved);
        m_achieved[id] = achieved;
    }
}

void AchievementManager::OnStatsReceived(const PlatformEvent& event)
{
    // An answer that comes after the time-out finds another state and is ignored.
    if (!IsOurs(event) || m_state != kRequesting)
    {
        return;
    }
    m_timeouts.Remove(m_timeoutHandler);
    if (event.result != kPlatformResultOk)
    {
        m_state = kIdle;
        m_pendingOps = Vector<int32_t>();
        m_unlockQueue = Vector<int32_t>();
        m_pendingStored = Vector<int32_t>();
        Answer(kStatsFailed);
        return;
    }
    ReadAchieved();
    // Set, along with the idle state, before the listener is called, so the listener can already
    // call Unlock. If it does, the next queued operation finds a store running and is queued
    // again.
    m_statsReceived = true;
    m_state = kIdle;
    Answer(kStatsReceived);
    RunNextOperation();
}

void AchievementManager::Unlock(int32_t id)
{
    // A running store is no obstacle: the id is accepted and waits its turn.
    if (GetApiName(id) == nullptr || m_state == kRequesting || !m_statsReceived || !m_services->BLoggedOn())
    {
        return;
    }
    m_unlockQueue.PushBack(id);
    StoreUnlocks();
}

void AchievementManager::StoreUnlocks()
{
    if (!m_statsReceived)
    {
        return;
    }
    if (m_state != kIdle)
    {
        // The ids stay in m_unlockQueue. If 4 and 5 are unlocked while 3 is being stored, two
        // stores are queued; the first sets both ids and the second finds the queue empty.
        m_pendingOps.PushBack(kOperationStore);
        return;
    }
    for (const int32_t id : m_unlockQueue)
    {
        m_services->SetAchievement(kApiNames[id]);
        m_pendingStored.PushBack(id);
    }
    m_unlockQueue = Vector<int32_t>();
    if (m_services->StoreStats())
    {
        m_state = kStoring;
        m_timeouts.Add(kTimeoutSeconds, m_timeoutHandler);
    }
}

void AchievementManager::OnStatsStored(const PlatformEvent& event)
{
    if (!IsOurs(event) || event.result != kPlatformResultOk)
    {
        // A failed store changes no state here; the wait then ends through the time-out.
        return;
    }
    // Read before the state check, so a confirmation arriving after the time-out still updates
    // m_achieved.
    ReadAchieved();
    if (m_state != kStoring)
    {
        return;
    }
    for (const int32_t id : m_pendingStored)
    {
        // One id not yet achieved keeps the store pending, until a later event confirms them all
        // or the time runs out.
        if (!m_achieved[id])
        {
            return;
        }
    }
    m_timeouts.Remove(m_timeoutHandler);
    m_pendingStored = Vector<int32_t>();
    m_state = kIdle;
    RunNextOperation();
}

void AchievementManager::OnTimeout()
{
    // All three waits share this handler, so the flag and the state tell which one ran out.
    if (m_requestAfterLogOn)
    {
        m_requestAfterLogOn = false;
        Answer(kStatsFailed);
    }
    else if (m_state == kRequesting)
    {
        m_state = kIdle;
        m_pendingOps = Vector<int32_t>();
        m_unlockQueue = Vector<int32_t>();
        m_pendingStored = Vector<int32_t>();
        Answer(kStatsFailed);
    }
    else if (m_state == kStoring)
    {
        // Unlike a failed request, a store that timed out leaves the queued operations in place
        // and continues with them.
        m_state = kIdle;
        m_pendingStored = Vector<int32_t>();
        RunNextOperation();
    }
}

void AchievementManager::RunNextOperation()
{
    if (m_pendingOps.IsEmpty())
    {
        return;
    }
    const int32_t operation = m_pendingOps[0];
    // Removed before it runs, because the operation may append to the same list.
    m_pendingOps.Erase(m_pendingOps.Begin());
    if (operation == kOperationRequest)
    {
        RequestStats(m_onStats);
    }
    else
    {
        StoreUnlocks();
    }
}

bool AchievementManager::IsUnlocked(int32_t id) const
{
    // Reflects the last read from the platform, so an id just passed to Unlock stays false until a
    // stored event brings it in.
    return GetApiName(id) != nullptr && m_achieved[id];
}

bool AchievementManager::IsBusy() const
{
    // With a request and then a store queued, this turns false while the request runs and true
    // again during the store.
    return m_state == kStoring || (m_state == kIdle && !m_pendingOps.IsEmpty());
}

void AchievementManager::Update()
{
    // Log-on has ended either way: RequestStats now sends the request or answers that the user
    // isn't logged on.
    if (m_requestAfterLogOn && !m_services->IsLoggingOn())
    {
        RequestStats(m_onStats);
    }
    if (m_requestAfterLogOn || m_state == kRequesting || m_state == kStoring)
    {
        m_timeouts.Update();
    }
}
