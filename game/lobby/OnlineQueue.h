#pragma once
// The quick-match queue: from the player's search criteria it finds a room other queued players
// made (widening a ranked search by skill and player amount) or makes one, waits until the room is
// full and everyone is ready, and then the host starts one match on every machine, which goes to the
// match-start listener. Updated once a frame after the online system; main thread only.

#include "Core/ByteReader.h"
#include "Core/OwnedPtr.h"
#include "Core/SharedPtr.h"
#include "Core/ShuffleBag.h"
#include "Core/Signal.h"
#include "Core/Vector.h"
#include "Core/WideString.h"
#include "online/GameSetup.h"
#include "online/RoomMember.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class OnlineSystem;

// A match the queue started, waiting for the game to build it.
class PendingMatchStart
{
public:
    PendingMatchStart() = default;
    // Takes the game setup.
    PendingMatchStart(uint64_t matchId, GameSetup* setup, const Vector<uint32_t>& slotOrder, uint32_t localSlot,
                      bool localHost);
    ~PendingMatchStart();
    PendingMatchStart(const PendingMatchStart&) = delete;
    PendingMatchStart& operator=(const PendingMatchStart&) = delete;

    // Its low 32 bits seed the runtime library's generator before the match is built.
    uint64_t GetMatchId() const { return m_matchId; }
    GameSetup* GetGameSetup() const { return m_setup; }
    // Hands the game setup to the caller and keeps none.
    GameSetup* TakeGameSetup()
    {
        GameSetup* setup = m_setup;
        m_setup = nullptr;
        return setup;
    }
    const Vector<uint32_t>& GetSlotOrder() const { return m_slotOrder; }
    uint32_t GetLocalSlot() const { return m_localSlot; }
    bool IsLocalHost() const { return m_localHost; }

private:
    uint64_t m_matchId = 0;
    GameSetup* m_setup = nullptr;
    Vector<uint32_t> m_slotOrder;
    uint32_t m_localSlot = 0;
    bool m_localHost = false;
};

class MatchStartListener
{
public:
    virtual ~MatchStartListener() = default;
    // The listener takes the match and clears the caller's pointer.
    virtual void OnMatchStartReceived(PendingMatchStart*& start) = 0;
    // The rank title the local player shows in a room it makes or joins; 26 is none.
    virtual int32_t GetSelectedTitle() const { return 26; }
};

enum class QueueState : int32_t
{
    Idle = 0,
    StartSearch = 1,
    Searching = 2,
    Joining = 3,
    Creating = 4,
    InRoom = 5,
    StartingMatch = 6,
};

// 0 no skill condition, 1 within 100 points, 2 weaker players, 3 stronger ones.
enum class SearchPhase : int32_t
{
    AnySkill = 0,
    Near = 1,
    Below = 2,
    Above = 3,
};

// The queue's progress lines, each with the local time in front, and their colour.
using QueueLogSink = std::function<void(const char* line, float red, float green, float blue)>;

// The text of an error code for the queue's log; empty outside 0 to 11.
const char* GetQueueErrorText(int32_t code);

class OnlineQueue
{
public:
    // Replaces an instance made before.
    static void CreateInstance(OnlineSystem& onlineSystem, MatchStartListener& listener);
    // Null outside CreateInstance ... DestroyInstance.
    static OnlineQueue* Instance();
    static void DestroyInstance();

    OnlineQueue(OnlineSystem& onlineSystem, MatchStartListener& listener);
    ~OnlineQueue();
    OnlineQueue(const OnlineQueue&) = delete;
    OnlineQueue& operator=(const OnlineQueue&) = delete;

    // Leaves first when busy; the search starts in the next update.
    void SetSearchCriteria(const GameRoomFilter& criteria);
    void SetSearchCriteriaFromSetup(const GameSetup& setup, uint32_t seatIndex);
    // Takes over a room the player is already in; takes the set-up.
    void JoinFromGameRoom(GameSetup* setup, bool isHost, int32_t localSeatIndex);
    // At once in a room; otherwise at the next event or join take-up.
    void Leave();
    void Update(float dt);
    // The host readies its own and the computer seats, a member its own seat; then tells the room.
    void SetReady(bool ready);

    // The pauses before a search after an error: the first, doubled by each error in a row up to the
    // longest, and back to the first once a room is entered or a new queue joined.
    static constexpr float kFirstRetrySeconds = 1.0f;
    static constexpr float kLongestRetrySeconds = 30.0f;

    bool IsActive() const { return m_state != QueueState::Idle; }
    // The last attempt failed and the online service is not signed in: searching waits for it.
    bool IsServiceUnreachable() const;
    // Seconds before the next search after an error; 0 when none waits.
    float GetRetrySecondsLeft() const { return m_retryWait; }
    bool IsInGameRoom() const { return m_state == QueueState::InRoom; }
    QueueState GetState() const { return m_state; }
    bool IsHost() const { return m_isHost; }
    int32_t GetLocalSeatIndex() const { return m_localSeatIndex; }
    const GameSetup* GetRoomSetup() const { return m_roomSetup.Get(); }
    const GameRoomFilter& GetCriteria() const { return m_criteria; }
    SearchPhase GetSearchPhase() const { return m_searchPhase; }
    int32_t GetSearchedPlayerCount() const { return m_searchedPlayerCount; }
    int32_t GetReadySecondsLeft() const;
    // Seats not closed, and seats holding a player.
    uint32_t CountOpenSlots() const;
    uint32_t CountOccupiedSlots() const;
    bool IsRoomFull() const { return CountOpenSlots() == CountOccupiedSlots(); }
    int32_t GetMap() const;
    bool IsSlotReady(uint32_t index) const;
    bool AreAllPlayersReady() const;

    void ConnectQueueJoined(const SignalListener<>& listener) { m_queueJoined.Connect(listener); }
    void ConnectRoomEntered(const SignalListener<>& listener) { m_roomEntered.Connect(listener); }
    void ConnectRoomLeft(const SignalListener<>& listener) { m_roomLeft.Connect(listener); }
    void ConnectQueueLeft(const SignalListener<>& listener) { m_queueLeft.Connect(listener); }
    void ConnectMembersChanged(const SignalListener<>& listener) { m_membersChanged.Connect(listener); }
    void ConnectSlotChanged(const SignalListener<int32_t>& listener) { m_slotChanged.Connect(listener); }
    // Nothing raises it yet; the overlay listens all the same.
    void ConnectSlotEvent(const SignalListener<>& listener) { m_slotEvent.Connect(listener); }

    void SetLogSink(QueueLogSink sink) { m_logSink = std::move(sink); }
    // Where the match seed comes from; the clock's low 32 bits unless replaced.
    void SetSeedSource(std::function<uint32_t()> source) { m_seedSource = std::move(source); }

    OnlineSystem& GetOnlineSystem() const { return m_onlineSystem; }
    MatchStartListener& GetListener() const { return m_listener; }

private:
    void TakeUpJoin();
    void StartSearch();
    void ChooseRoom();
    void CreateRoom();
    GameSetup* BuildRoomSetupFromFilter();
    int32_t RandomMapForCount(int32_t count);
    void StartMatch();
    void HandOverMatch(const Vector<int32_t>& turnOrder, uint64_t seed);
    void LeaveNow();
    void Connect();
    void Disconnect();
    void UpdateCountdown(float dt);
    void ResetRetry();

    void OnError(int32_t code);
    void OnRoomListUpdated();
    void OnRoomCreated(uint64_t localId);
    void OnRoomJoined(ByteReader& roomData, uint64_t localId, const Vector<SharedPtr<RoomMember>>& members);
    void OnMemberJoined(uint64_t id, const WideString& name, ByteReader& data, bool& accept);
    void OnMemberLeft(uint64_t id);
    void OnMemberData(uint64_t id, ByteReader& data, bool& accept);
    void OnMatchStarted(ByteReader& data);

    void Log(float red, float green, float blue, const char* format, ...) __attribute__((format(printf, 5, 6)));
    void LogCriteria();
    void LogSetup();
    void LogOccupancy();

    OnlineSystem& m_onlineSystem;
    MatchStartListener& m_listener;
    QueueState m_state = QueueState::Idle;
    SignalListener<int32_t> m_errorBinding;
    SignalListener<uint64_t> m_roomCreatedBinding;
    SignalListener<ByteReader&, uint64_t, const Vector<SharedPtr<RoomMember>>&> m_roomJoinedBinding;
    SignalListener<> m_roomListBinding;
    SignalListener<uint64_t, const WideString&, ByteReader&, bool&> m_memberJoinedBinding;
    SignalListener<uint64_t> m_memberLeftBinding;
    SignalListener<uint64_t, ByteReader&, bool&> m_memberDataBinding;
    SignalListener<ByteReader&> m_matchStartedBinding;
    bool m_connected = false;
    bool m_isHost = false;
    int32_t m_localSeatIndex = -1;
    GameSetupHolder m_roomSetup;
    GameRoomFilter m_criteria;
    float m_readyTime = 0.0f;
    Signal<> m_queueJoined;
    Signal<> m_roomEntered;
    Signal<> m_roomLeft;
    Signal<> m_queueLeft;
    Signal<> m_membersChanged;
    Signal<int32_t> m_slotChanged;
    Signal<> m_slotEvent;
    SearchPhase m_searchPhase = SearchPhase::AnySkill;
    int32_t m_searchedPlayerCount = 2;
    // Each search of the round: its band and the room list's length once its rooms were added.
    std::vector<std::pair<SearchPhase, uint32_t>> m_searchEnds;
    bool m_joinRequested = false;
    // The host sent a ranked start and waits for it to come back with the lobby's draw.
    bool m_awaitingStart = false;
    bool m_leaveRequested = false;
    uint64_t m_lastRoomId = 0;
    bool m_avoidLastRoom = false;
    float m_retryWait = 0.0f;
    float m_retryPause = kFirstRetrySeconds;
    bool m_retryFailed = false;
    // The seat the host gave us while joining, kept over the room's rebuild.
    Vector<uint8_t> m_givenSeat;
    // One per player count 2, 3 and 4.
    std::vector<ShuffleBag> m_mapBags;
    ShuffleBag m_factionBag;
    QueueLogSink m_logSink;
    std::function<uint32_t()> m_seedSource;
};
