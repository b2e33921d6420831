#pragma once
// The game room: where the players of a match gather, fill the seats, choose characters, map and
// time limit, and start. The host's layout changes the room; a member's shows it and changes only
// its own seat. A room without online seats is played at this machine alone.

#include "Core/ByteReader.h"
#include "Core/OwnedPtr.h"
#include "Core/SharedPtr.h"
#include "Core/Signal.h"
#include "Core/String.h"
#include "Core/Timer.h"
#include "Core/Vector.h"
#include "Core/WideString.h"
#include "menus/MenuScreens.h"
#include "online/RoomMember.h"
#include "ui/ButtonEventHandler.h"

#include <cstdint>

class GameSetup;
class MatchController;
class OnlineEventHub;
class ShuffleBag;

// Dialog states of the room: one question, notice or wait at a time.
enum GameRoomDialog : int32_t
{
    kRoomDialogNone = 0,
    kRoomDialogGoingOnline = 1,
    kRoomDialogInitNetwork = 2,
    kRoomDialogCreateGameRoom = 3,
    kRoomDialogCreatingRoom = 4,
    kRoomDialogCancelQueueQuestion = 5,
    kRoomDialogRankingUnavailable = 8,
    kRoomDialogLeaveQuestion = 9,
    kRoomDialogOnlineError = 11,
    kRoomDialogSavingWait = 13,
    kRoomDialogRestrictedNotice = 14,
    kRoomDialogJoinQueueNotice = 15,
};

// The notice shown for an online error in a room: a label, and whether Continue leaves for the
// main menu rather than giving the local room back.
struct RoomErrorNotice
{
    const char* label;
    bool toMainMenu;
};
RoomErrorNotice GetRoomErrorNotice(int32_t code);

enum GameRoomPopup : int32_t
{
    kRoomPopupNone = 0,
    kRoomPopupCharacter = 1,
    kRoomPopupPlayerType = 2,
    kRoomPopupComputerLevel = 3,
    kRoomPopupOnlineKind = 4,
};

// The host's first character comes from here: each of 1..4 once before any repeats.
ShuffleBag& GetCharacterShuffleBag();

class GameRoomScreen final : public MenuScreen
{
public:
    static constexpr int32_t kNumSeats = 4;
    static constexpr int32_t kNumMapCells = 12;

    explicit GameRoomScreen(Game& game);
    ~GameRoomScreen() override;
    GameRoomScreen(const GameRoomScreen&) = delete;
    GameRoomScreen& operator=(const GameRoomScreen&) = delete;

    // Takes the setup over (one held before is deleted).
    void Init(Game& game, GameSetup* setup, bool host, int32_t localSeat, bool firstNotice, bool skipRestrictedNotice);
    void Enter() override;
    void Leave() override;
    void Update() override;

    const GameSetup* GetSetup() const { return m_setup.Get(); }
    int32_t GetDialogState() const { return m_dialogState; }
    int32_t GetErrorCode() const { return m_errorCode; }
    bool IsHost() const { return m_host; }
    int32_t GetLocalSeat() const { return m_localSeat; }
    bool IsWaitingForCharacter() const { return m_waitingForCharacter; }
    int32_t GetPopup() const { return m_popup; }
    bool IsOnline() const { return m_online; }
    bool IsActive() const { return m_active; }
    const Vector<int32_t>& GetUnlockedMaps() const { return m_unlockedMaps; }
    const MapButton& GetMapButton(int32_t cell) const { return m_mapButtons[static_cast<uint32_t>(cell)]; }
    const MenuButton& GetTimeLimitButton(int32_t index) const { return m_timeButtons[index]; }
    const MenuButton& GetCharacterButton(int32_t seat, int32_t character) const
    {
        return m_characterButtons[seat][static_cast<uint32_t>(character - 1)];
    }
    const MenuButton& GetPlayerTypeButton(int32_t seat, int32_t type) const
    {
        return m_playerTypeButtons[seat][static_cast<uint32_t>(type)];
    }

    // Clip names to their numbers: seats 1..4, game types 5, 6, map cells 7..18, time limits 19..21; 0 else.
    static int32_t GetButtonNumber(const String& clip);
    static int32_t GetCharacterChoice(const String& clip);
    static int32_t GetPlayerTypeChoice(const String& clip);
    static int32_t GetComputerLevelChoice(const String& clip);
    static int32_t GetOnlineKindChoice(const String& clip);

    // The info text of a character: "Desc_Play", "Against" for a computer seat, the faction word.
    WideString DescribeCharacter(int32_t character) const;

    bool IsStartConditionMet() const;
    void StartMatchAsHost();
    void StartLocalMatch(const Vector<int32_t>& turnOrder, uint32_t seed, uint32_t second);

    // A local room becomes an online one: its lobby is created once the queue is idle.
    void GoOnline(bool ratingsLoaded);
    bool IsRankedAvailable() const { return m_rankedAvailable; }
    // Takes the timer over (tests run the countdown on their own clock).
    void SetCountdownTimer(Timer* timer);
    const Timer& GetCountdownTimer() const { return *m_countdown; }

private:
    void HostLayout();
    void MemberLayout();
    void HostUpdate();
    void MemberUpdate();
    void HostRoomInput();
    void MemberRoomInput();
    void MemberCharacterPopupInput();
    void UpdateStartButton();
    void UpdateInviteButton();
    // The room's invitation code with its copy button, on an online host's screen only.
    void ShowInvitation(bool shown);
    void CopyInvitation();
    void UpdateCountdownText();
    bool MayAct() const;
    bool IsLocalPlayerReady() const;
    int32_t LocalCharacter() const;

    void OnButtonReleased(const String& clip);
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);
    void OnRoomButton(const String& clip);
    void OnPlayerTypeChoice(int32_t type);

    void OpenPlayerTypePopup();
    void OpenComputerLevelPopup();
    void OpenHostCharacterPopup();
    void OpenMemberCharacterPopup();
    void FillCharacterPopup(int32_t seat);
    void DescribeCharacterChoice(int32_t seat, int32_t character);
    void ClosePopup(int32_t seat);
    void ApplyCharacterChoice();
    void ClearSeat(int32_t seat);
    void ToggleReady();
    void SetReadyState(bool ready);
    void SendSeatChange();
    void SendRoomData();
    void RefreshSeat(int32_t seat);

    void BuildMapGrid();
    bool SelectMapCell(int32_t cell);
    void ShowRoomOptions();
    void UpdateTimeLimitButtons();
    // The setup's map and time limit made showable; a report on the first bad value.
    void CheckRoomOptions();

    void ShowLeaveQuestion();
    void ShowRankingUnavailable();
    void ShowRestrictedNotice();
    void OnDialogButton(const String& clip);
    void HostDialogStep();
    void FinishSavingWait();
    void BeginRoomCreation(const WideString& name, bool skipRestrictedNotice);
    void NameLocalSeats(const WideString& name);
    void CreateRoom();
    void JoinQueue();
    void BackToLocalRoom();
    void MakeOnlineSeat(int32_t seat, int32_t onlineKind);
    void RemoveOnlineSeats();
    bool IsQueueActive() const;
    void RefreshCharacterAvailability();
    void RefreshOtherSeats();
    void LeaveWithNotice(int32_t code);

    // The nine listeners of the online room.
    void ConnectOnlineEvents();
    void DisconnectOnlineEvents();
    void OnOnlineError(int32_t code);
    void OnNetworkInitialised(bool ratingsLoaded);
    void OnRoomCreated(uint64_t localId);
    void OnMemberJoined(uint64_t id, const WideString& name, ByteReader& data, bool& accept);
    void OnMemberData(uint64_t id, ByteReader& data, bool& accept);
    void OnRoomData(ByteReader& data);
    void OnMatchStarted(ByteReader& data);
    void OnMemberLeft(uint64_t id);
    void OnCharacterAccepted();
    void OnCharacterRefused();

    void ShowInfo(const char* label);
    void RefreshButton(const MenuButton& button);
    int32_t FocusedSeat() const { return m_focusedSeatButton - 1; }
    int32_t PlayerAmount() const;
    bool IsPublicSeatFree() const;

    OwnedPtr<GameSetup> m_setup;
    int32_t m_dialogState = kRoomDialogNone;
    bool m_host = false;
    int32_t m_errorCode = 0;
    Vector<int32_t> m_unlockedMaps;
    int32_t m_localSeat = 0;
    int32_t m_popup = kRoomPopupNone;
    std::string m_invitationCode;
    int32_t m_focusedSeatButton = 1;
    bool m_waitingForCharacter = false;
    int32_t m_previousCharacter = 0;
    Vector<MenuButton> m_playerTypeButtons[kNumSeats];
    Vector<MenuButton> m_computerLevelButtons[kNumSeats];
    Vector<MenuButton> m_onlineKindButtons[kNumSeats];
    Vector<MenuButton> m_characterButtons[kNumSeats];
    Vector<MapButton> m_mapButtons;
    int32_t m_chosenCharacter = 0;
    int32_t m_chosenPlayerType = 4;
    int32_t m_chosenComputerLevel = 3;
    int32_t m_markedPlayerType = 4;
    int32_t m_markedComputerLevel = 3;
    bool m_rankedAvailable = false;
    MenuButton m_friendlyButton;
    MenuButton m_rankedButton;
    OwnedPtr<Timer> m_countdown;
    OwnedPtr<MatchController> m_match;
    bool m_firstNotice = false;
    bool m_skipRestrictedNotice = false;
    bool m_online = false;
    // The host sent a ranked start and waits for it to come back with the lobby's draw.
    bool m_awaitingStart = false;
    bool m_active = false;
    bool m_badSetupReported = false;
    bool m_ratingsLoaded = false;
    MenuButton m_timeButtons[3];

    OnlineEventHub* m_hub = nullptr;
    SignalListener<int32_t> m_errorListener;
    SignalListener<bool> m_networkListener;
    SignalListener<uint64_t> m_roomCreatedListener;
    SignalListener<uint64_t, const WideString&, ByteReader&, bool&> m_memberJoinedListener;
    SignalListener<uint64_t, ByteReader&, bool&> m_memberDataListener;
    SignalListener<ByteReader&> m_roomDataListener;
    SignalListener<ByteReader&> m_matchStartedListener;
    SignalListener<uint64_t> m_memberLeftListener;
    SignalListener<> m_characterAcceptedListener;
};
