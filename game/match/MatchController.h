#pragma once
// The object that runs one match: owns its session and everything the running match needs from
// the other subsystems, answers how the match was started, and carries out the pause screens and
// the routes out of the match.

#include "Core/SharedPtr.h"
#include "Core/Signal.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "events/EventPacket.h"
#include "events/MatchContext.h"
#include "match/MatchProgressServices.h"
#include "model/MatchTypes.h"

#include <cstddef>
#include <cstdint>
#include <deque>

class BuildMenuFocus;
class ByteReader;
class DelayedCallQueue;
class EventQueue;
class MatchServices;
class GameEvent;
class GameEventListener;
class GameEventListenerGroup;
class GameSetup;
class GameSetupSlot;
class InteractionStateControl;
class InteractionStateMachine;
class LevelMapDescription;
class LevelScene;
class MatchHost;
class MatchSession;
class MatchTurns;
class MatchTutorialHost;
class MusicPlayer;
class PausableTimer;
class PendingRankingFile;
class RenderTarget;
class ResourceScope;
class TileConnectivityMap;
class UiSystem;

enum ExitRoute : int32_t
{
    kExitToMainMenu = 0,
    kExitToPostGame = 1,
    kExitToCampaign = 2,
    kExitToCredits = 3,
    kExitReplayMap = 4,
    kExitPlayNextMap = 5,
    kExitToTutorial = 6,
};

// The start data of a match.
struct MatchSetupRecord
{
    GameMode gameMode;
    int32_t visualTheme;
    float dayNightCycleOffset;
};

// What every machine of an online match draws alike from its id: the shared generator is seeded with
// it, then the theme and the start time are drawn, in that order.
MatchSetupRecord DrawOnlineMatchStart(uint64_t matchId);

class MatchController : public MatchContext
{
public:
    explicit MatchController(const MatchSetupRecord& record, int32_t storyPhase = 0, int32_t mapIndex = 0);
    ~MatchController() override;
    MatchController(const MatchController&) = delete;
    MatchController& operator=(const MatchController&) = delete;

    // The set-up of every match the system starts; takes the game setup over. False (and no match
    // is built) when the setup does not describe a playable match.
    virtual bool SetUpFromGameSetup(MatchHost* game, GameSetup* setup, const Vector<int32_t>& slotOrder,
                                    int32_t localSlot, bool localHost, uint64_t matchIdentifier,
                                    int32_t hostSlot, int32_t campaignMapIndex);
    // Four default players on the level alone.
    virtual bool SetUpFromLevel(MatchHost* game, const LevelMapDescription& level);
    MatchState GetState() const override { return m_state; }
    void SetState(MatchState state) override { m_state = state; }
    virtual void CheckPauseRequest();
    virtual bool IsInPostGame() const
    {
        return m_state == kMatchStateFinished || m_state == kMatchStateWatching;
    }
    virtual void Update();
    virtual InteractionStateMachine* GetInteractionStateMachine() const { return m_interaction; }
    // The machine as the rules and the actions reach it; null before the match is built.
    InteractionStateControl* GetInteractionStates() const override;
    LevelScene* GetLevelScene() const override { return m_levelScene.Get(); }
    EventQueue* GetEventQueue() const override { return m_eventQueue; }
    MatchSession* GetMatchSession() const override { return m_session; }
    virtual RenderTarget* GetSceneRenderTarget() const { return m_sceneRenderTarget; }
    virtual float GetMatchTime() const;
    // The frame timer's last step: at most 1 s, 0 while stopped.
    float GetFrameSeconds() const override;
    // The program around the match; null in a bare match.
    virtual MatchHost* GetGame() const { return m_game; }
    // The game as the actions see it; the null services without a game.
    MatchServices& GetServices() const override;
    // The game's user-interface system (null without a game or without one).
    UiSystem* GetUiSystem() const;
    // A finished command for the external observer tool; nothing is reported while remote logging is off.
    void ReportCommandToObserver(const GameEvent& command) override;
    // Through the online system of the services; nothing without one.
    void SendToPeers(const void* bytes, size_t size) override;
    GameMode GetGameMode() const override { return m_setupRecord.gameMode; }
    GameEventListenerGroup* GetListenerGroup() const override { return m_listenerGroup; }
    MusicPlayer* GetMusicPlayer() const override { return m_musicPlayer; }
    void UpdateActionFrame() override;
    virtual void QuitForPendingRequest();
    virtual void SetGameType(int32_t type) { m_gameType = type; }
    int32_t GetGameType() const override { return m_gameType; }
    virtual bool IsPausedByScreen() const { return m_pausedByScreen != 0; }
    virtual void OpenPauseScreen();
    virtual void OpenTutorialInfoScreen();
    virtual void OpenTutorialFailScreen();
    virtual void OpenCampaignStoryScreen();
    virtual void OpenCheckingTrophiesScreen();
    // A computer plays the local person's turns (the game's --ai): they pass in the observing
    // state a computer's turn uses, so the person's clicks and keys post nothing into its plan.
    void SetLocalTurnsPlayedByComputer(bool played) { m_localTurnsPlayedByComputer = played; }
    bool AreLocalTurnsPlayedByComputer() const { return m_localTurnsPlayedByComputer; }
    // A lesson may hold the turn back; the HUD's button shows it.
    void SetEndTurnEnabled(bool enabled);
    bool IsEndTurnEnabled() const { return m_endTurnEnabled != 0; }
    virtual void CloseScreenOverMatch();
    virtual void TickFrameTimer();
    virtual void ExitToPostGame() { Exit(kExitToPostGame); }
    virtual bool WasLocalHost() const { return m_localHost != 0; }
    virtual int32_t GetPostGameValue() const { return m_localSlot; }
    virtual void SetPostGameValue(int32_t slot) { m_localSlot = slot; }
    virtual void ClearSetupSlotOfPlayer(uint32_t player);
    virtual void RewriteRankingFile();
    bool IsPlaying() const override { return m_state == kMatchStatePlaying; }
    virtual const MatchSetupRecord& GetStartData() const { return m_setupRecord; }
    virtual void ResumeIntoIntro();
    virtual void SetStoryPhase(int32_t phase) { m_storyPhase = phase; }
    virtual int32_t GetStoryPhase() const { return m_storyPhase; }
    int32_t GetMapIndex() const override { return m_mapIndex; }
    virtual void ExitToCampaign() { Exit(kExitToCampaign); }
    virtual void ExitToCredits() { Exit(kExitToCredits); }
    virtual void ReplayMap() { Exit(kExitReplayMap); }
    virtual void PlayNextMap() { Exit(kExitPlayNextMap); }
    virtual void ExitToTutorial() { Exit(kExitToTutorial); }
    virtual void ResetPair();
    bool AreAiPausesEnabled() const override { return m_aiPausesEnabled != 0; }
    void SetAiPausesEnabled(bool on) override { m_aiPausesEnabled = on ? 1 : 0; }
    void StartTurn() override;
    void EndTurn() override;
    // The turn driving of the session; null without a session.
    MatchTurns* GetTurns() const { return m_turns; }
    // The HUD's focus on the build menu's buttons; null without a session.
    BuildMenuFocus* GetBuildMenuFocus() const { return m_menuFocus; }
    // The computer opponent's map of the board the set-up made; none for a board it cannot map
    // and for a session handed over without the set-up.
    const SharedPtr<TileConnectivityMap>& GetConnectivityMap() const { return m_connectivityMap; }
    virtual DelayedCallQueue* GetDelayedCalls() const { return m_delayedCalls; }
    // Hands the owned game setup to the caller and keeps none.
    virtual GameSetup* TakeGameSetup();
    virtual void SetLeaveRoomOnExit(bool leave) { m_leaveRoomOnExit = leave ? 1 : 0; }
    virtual bool IsQueuedMatch() const { return m_queuedMatch != 0; }
    TimeLimit GetTimeLimit() const override { return m_timeLimit; }
    virtual void NotifyNewMapsMatchWon(int32_t winner);
    virtual void NotifyTitlesMatchWon(int32_t winner);
    virtual void NotifyAchievementsMatchWon(int32_t winner);
    virtual bool IsRoomClosed() const { return m_roomClosed != 0; }
    // The package in which the match's clip animations are found; null before the level is loaded.
    const ResourceScope* GetResourceScope() const override { return m_resourceScope; }
    void SetResourceScope(const ResourceScope* scope) { m_resourceScope = scope; }

    // Leaves the match by the route (saves the progress except for the two tutorial replays).
    void Exit(ExitRoute route);

    // Takes the session built by the match set-up, deleting the one built before.
    void SetMatchSession(MatchSession* session);
    void SetGame(MatchHost* game) { m_game = game; }
    // One scheduler per player of the session, replacing an earlier queue.
    void CreateEventQueue();
    bool IsConstructed() const { return m_constructed != 0; }
    const GameSetup* GetGameSetup() const { return m_gameSetup; }
    PendingRankingFile* GetPendingRankingFile() const { return m_pendingRankingFile; }
    int32_t GetLastNoticeCode() const { return m_lastNoticeCode; }

    // Online hub events: 0 error code, 5 member left, 9 sequenced message, 13 new host, 8 member data.
    void OnOnlineNotice(int32_t code);
    void OnMemberLeft(uint64_t member);
    void OnGameMessage(uint32_t value, ByteReader& reader, uint64_t sender);
    void OnOwnerChanged(uint64_t owner);
    // The hub's sequenced message: its channel is the game message's value.
    void OnSequencedEvent(uint64_t sender, uint32_t channel, ByteReader& reader);
    // Nothing yet: the seat exchange will read it.
    void OnMemberData(uint64_t member, ByteReader& reader, bool& accept);
    void OnMenuButtonReleased(const String& clip);

    // A sequenced game message from the member sender: channel 0 carries an event packet, posted in the
    // sender's slot only when it passes every check of the packet decoder.
    void OnSequencedMessage(uint32_t channel, ByteReader& reader, uint64_t sender);
    // An event packet from the member sender, in the order the room's host took it. The decoder's
    // verdict, or OutOfTurn when refused; an accepted command is posted in its slot once the match
    // waits on a person, if that person is its sender (held till then, after any held before it).
    EventPacketVerdict PostReceivedEvent(ByteReader& reader, uint64_t sender);
    // The match waits on a person's next command: where a received command is decided, the same
    // place on every peer and in a replay.
    bool WaitsOnPerson() const;
    // Received commands refused as outside their sender's turn, each logged once.
    uint32_t GetRefusedCommandCount() const { return m_refusedCommands; }
    size_t GetHeldCommandCount() const { return m_heldCommands.size(); }
    // Decides the held commands, oldest first, while the match waits on a person: each frame before
    // input (a test without a built match calls it itself).
    void ReleaseHeldCommands();

private:
    struct HeldCommand
    {
        uint32_t slot;
        SharedPtr<GameEvent> event;
        uint64_t sender;
    };
    // Every held command came before a local command about to be sent: inside the local turn.
    void RefuseHeldCommands();
    void RefuseOutOfTurn(const HeldCommand& command);

    void Construct();
    void WriteRankingFile();
    void OpenScreenOverMatch(int32_t screen);
    void ConnectBindings();
    void DisconnectBindings();
    // The HUD's button focus signals reach the build menu's focus.
    void ConnectBuildMenu(bool connect);

    InteractionStateMachine* m_interaction = nullptr;
    bool m_localTurnsPlayedByComputer = false;
    SharedPtr<LevelScene> m_levelScene;
    EventQueue* m_eventQueue = nullptr;
    MatchSession* m_session = nullptr;
    MatchTurns* m_turns = nullptr;
    BuildMenuFocus* m_menuFocus = nullptr;
    SharedPtr<TileConnectivityMap> m_connectivityMap;
    uint8_t m_constructed = 0;
    RenderTarget* m_sceneRenderTarget = nullptr;
    PausableTimer* m_frameTimer = nullptr;
    MatchHost* m_game = nullptr;
    MatchProgressServices m_progressServices{this};
    SharedPtr<GameEventListener> m_newMapsListener;
    GameEventListenerGroup* m_listenerGroup = nullptr;
    MatchTutorialHost* m_tutorialHost = nullptr;
    SharedPtr<GameEventListener> m_titleListeners;
    SharedPtr<GameEventListener> m_achievementListeners;
    MusicPlayer* m_musicPlayer = nullptr;
    int32_t m_gameType = 0;
    uint8_t m_pausedByScreen = 0;
    uint8_t m_interactionWasEnabled = 0;
    uint8_t m_endTurnEnabled = 1;
    GameSetup* m_gameSetup = nullptr;
    uint8_t m_queuedMatch = 0;
    std::deque<HeldCommand> m_heldCommands;
    uint32_t m_refusedCommands = 0;
    TimeLimit m_timeLimit = kTimeLimit60;
    uint8_t m_localHost = 0;
    int32_t m_localSlot = 0;
    MatchState m_state = kMatchStateIntro;
    PendingRankingFile* m_pendingRankingFile = nullptr;
    int32_t m_lastNoticeCode = 0;
    uint8_t m_noticePending = 1;
    MatchSetupRecord m_setupRecord;
    uint8_t m_storyShown = 0;
    int32_t m_storyPhase;
    int32_t m_mapIndex;
    int32_t m_unreadPair[2] = {0, 0};
    uint8_t m_aiPausesEnabled = 1;
    DelayedCallQueue* m_delayedCalls = nullptr;
    SignalListener<int32_t> m_noticeBinding;
    SignalListener<uint64_t> m_memberLeftBinding;
    SignalListener<uint64_t, uint32_t, ByteReader&> m_sequencedBinding;
    SignalListener<uint64_t> m_ownerChangedBinding;
    SignalListener<uint64_t, ByteReader&, bool&> m_memberDataBinding;
    uint8_t m_leaveRoomOnExit = 1;
    uint8_t m_roomClosed = 0;
    SignalListener<const String&> m_buttonBinding;
    // Whether the bindings are connected to the hub and the menus (set-up connects, Exit disconnects).
    uint8_t m_bindingsConnected = 0;
    const ResourceScope* m_resourceScope = nullptr;
};
