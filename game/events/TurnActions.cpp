/*
 * Carries a match from turn to turn and to its end. An end-turn request refreshes the ending
 * player's tiles and passes the turn; EndTurnAction opens the next one with a harvest, the turn
 * start and a check for eliminations. An elimination shows its popup, settles placing, tiles and
 * bonus, and then either starts a victory or, if the eliminated player was current, requests the
 * turn's end. The longer actions start a child event or a timer in Begin and poll it in Update, so
 * child ids and timers are kept as members between the two.
 */
#include "events/TurnActions.h"

#include "Audio/SoundContainer.h"
#include "events/ActionContext.h"
#include "ui/CameraControl.h"
#include "events/ActionScheduler.h"
#include "events/BoardEvents.h"
#include "events/CameraFocus.h"
#include "events/Eliminations.h"
#include "events/MatchServices.h"
#include "events/TurnEvents.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Rules.h"
#include "model/SessionProperties.h"
#include "model/Tile.h"
#include "progress/GameEventListener.h"
#include "events/InteractionStates.h"
#include "events/MatchContext.h"
#include "ui/DebugMenu.h"
#include "ui/HudControl.h"
#include "ui/ScreenManager.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"

namespace
{
// This count decides how an elimination goes on: with two or more players left the popup shows and
// the match continues, with one or none the victory is started.
uint32_t CountNotEliminated(const MatchSession& session)
{
    uint32_t count = 0;
    for (const SharedPtr<Player>* it = session.PlayersBegin(); it != session.PlayersEnd(); ++it)
    {
        count += (*it)->IsEliminated() ? 0u : 1u;
    }
    return count;
}

bool AnyLocalHumanInPlay(const MatchSession& session)
{
    for (const SharedPtr<Player>* it = session.PlayersBegin(); it != session.PlayersEnd(); ++it)
    {
        if ((*it)->IsLocalHuman() && !(*it)->IsEliminated())
        {
            return true;
        }
    }
    return false;
}

// Touches only standing tiles, and passes over those that have no node in the scene.
void HideStandingHighlights(const GameAction& action)
{
    const MatchSession& session = SessionOf(action);
    const Board& board = *session.GetBoard();
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile* tile = board.GetTile(i);
        if (tile->GetState() == kTileStanding)
        {
            if (TileNode* node = TileNodeOf(action, tile))
            {
                node->HideAllHighlights();
            }
        }
    }
}

} // namespace

void EndTurnRequestAction::Begin()
{
    MatchSession& session = SessionOf(*this);
    const uint32_t ending = session.GetCurrentPlayer();
    // Only the current player's slot may end the turn; a request that arrives in another slot is
    // dropped alike on every peer.
    if (static_cast<uint32_t>(GetScheduler()->GetPlayerSlot()) != ending)
    {
        Finish();
        return;
    }
    session.RefreshTilesForTurn(ending);
    const uint32_t next = session.GetNextPlayer();
    if (session.GetCameraView() == 0)
    {
        m_cameraChild = PostChild(CreateCameraFocusOnTile(SceneOf(*this), static_cast<int32_t>(next)));
    }
    if (session.GetPlayer(ending)->IsRemoteHuman())
    {
        // Right behind this request: that player's commands for its next turn may already be here,
        // and they must wait for that turn.
        GetScheduler()->StartEventAfterCause(SharedPtr<GameEvent>(new WaitForTurnEvent(static_cast<int32_t>(ending))),
                                             *this);
    }
    // An id of 0 means that there is no camera move to wait for, so the turn passes within Begin.
    // Otherwise Update passes it once the child has finished.
    if (m_cameraChild != 0)
    {
        MarkBegun();
        return;
    }
    PassTurn();
}

void EndTurnRequestAction::Update()
{
    if (GetScheduler()->IsActionFinished(m_cameraChild))
    {
        PassTurn();
    }
}

// Begin and Update both end the turn through here. The visuals are refreshed after EndTurn, so
// that they show the state it leaves behind.
void EndTurnRequestAction::PassTurn()
{
    GetContext()->EndTurn();
    BoardVisualsOf(*this).RefreshPlayerVisuals();
    HideStandingHighlights(*this);
    Finish();
}

void EndTurnAction::Begin()
{
    MatchSession& session = SessionOf(*this);
    const Player& current = *session.GetPlayer(session.GetCurrentPlayer());
    if (!current.IsComputer())
    {
        GetContext()->SetAiPausesEnabled(true);
    }
    // The harvest runs as a child event, and its id lets Update hold the turn start back until the
    // harvest is done.
    m_harvestChild = PostChild(SharedPtr<GameEvent>(new AutoHarvestEvent()));
    session.ControlTurnTimer(kTurnTimerRefill, GetContext()->GetTimeLimit());
    if (session.GetStartTurnVibration())
    {
        PlayVibration(*this, "vibration_effect_start_turn");
    }
    MarkBegun();
}

// Works in two steps. Once the harvest child has finished, the turn is started, and the effect
// flag keeps that from happening twice. The action itself finishes only when the child is gone
// from the scheduler, which may be in the same call or a later one.
void EndTurnAction::Update()
{
    ActionScheduler& scheduler = *GetScheduler();
    if (!IsEffectFinished() && scheduler.IsActionFinished(m_harvestChild))
    {
        MatchSession& session = SessionOf(*this);
        // Read before StartTurn and CheckEliminations, so that the watch below is for the player
        // whose turn is being opened, whatever those calls change.
        const uint32_t current = session.GetCurrentPlayer();
        GetContext()->StartTurn();
        BoardVisualsOf(*this).RefreshActionMenu();
        CheckEliminations(SessionOf(*this), EventQueueOf(*this), this);
        const Player& player = *session.GetPlayer(current);
        if (player.IsRemoteHuman() && !player.IsKilled())
        {
            // Ahead of the commands already here for this turn and later ones: behind the next
            // turn's wait it would watch that turn too, and a departure would be counted twice.
            scheduler.StartTurnEvent(SharedPtr<GameEvent>(new CheckEliminationEvent(static_cast<int32_t>(current))));
        }
        // Later entries are released only now, after the turn has started and any watch has been
        // queued.
        LetLaterEntriesRun();
        MarkEffectFinished();
    }
    if (IsEffectFinished() && scheduler.IsActionGone(m_harvestChild))
    {
        Finish();
    }
}

// Finishes at once if the awaited player is current. Otherwise it returns without MarkBegun or
// Finish, and as Update is empty, the test is made nowhere but in Begin. A negative index matches
// no player and so never finishes the wait.
void WaitForTurnAction::Begin()
{
    const MatchSession& session = SessionOf(*this);
    if (m_event.GetPlayerIndex() >= 0 &&
        session.GetCurrentPlayer() == static_cast<uint32_t>(m_event.GetPlayerIndex()))
    {
        Finish();
    }
}

WaitAction::WaitAction(WaitCommand& event) : GameAction(false), m_event(event) {}

void WaitAction::Begin()
{
    if (!StartWhenLockFree())
    {
        return;
    }
    m_timer = OwnedPtr<PausableTimer>(CreateActionTimer(ClockOf(*this)));
    m_timer->SetRunning(true);
}

void WaitAction::Update()
{
    ScrollCameraDuring(*this, kCameraScroll | kCameraViewSwitch);
    m_timer->Tick();
    // The timer advances before the test, so a wait of 2 s ends on the first tick that reaches or
    // passes 2.
    if (m_timer->GetTime() >= m_event.GetSeconds())
    {
        Finish();
    }
}

EliminationAction::EliminationAction(EliminationEvent& event) : GameAction(true), m_event(event) {}

void EliminationAction::Begin()
{
    // Only a top-level elimination stops here without the lock; a child goes on under its parent.
    if (!AcquireLock() && !HasParent())
    {
        return;
    }
    MatchSession& session = SessionOf(*this);
    Player* eliminated = PlayerOf(*this, m_event.GetEliminatedPlayerIndex());
    // Both indexes must lead to a player, because the rest of Begin, and Update after it, use them
    // without another null test.
    if (eliminated == nullptr || PlayerOf(*this, m_event.GetCurrentPlayerIndex()) == nullptr)
    {
        Finish();
        return;
    }
    ListenersOf(*this).OnPlayerEliminated(m_event.GetCurrentPlayerIndex(),
                                          m_event.GetEliminatedPlayerIndex());
    eliminated->SetEliminationReason(m_event.IsLeftTheMatch() ? kEliminationDeserted : kEliminationEliminated);
    // Taken before SetEliminated, so it is true only if this event puts the player out. A repeated
    // event for the same player then leaves the placing as it was.
    m_newlyEliminated = !eliminated->IsEliminated();
    eliminated->SetEliminated();
    // The player is already marked when this counts. With three in play, one elimination leaves
    // two and the popup shows; with two in play it leaves one, and the ending is left to
    // VictoryAction.
    if (CountNotEliminated(session) >= 2)
    {
        PlayInterfaceSound("lose");
        HudOf(*this).ShowEliminationPopup(static_cast<uint32_t>(eliminated->GetIndex()),
                                          eliminated->GetEliminationReason());
        m_popupShown = true;
    }
    m_timer = OwnedPtr<PausableTimer>(CreateActionTimer(ClockOf(*this)));
    m_timer->SetRunning(true);
    MarkBegun();
    if (session.GetPlayer(static_cast<uint32_t>(m_event.GetCurrentPlayerIndex()))->IsLocalHuman())
    {
        PlayVibration(*this, "vibration_effect_elimination");
    }
}

void EliminationAction::Update()
{
    MatchSession& session = SessionOf(*this);
    MatchTurnControl& turn = *GetContext();
    const int32_t current = m_event.GetCurrentPlayerIndex();
    const int32_t eliminatedIndex = m_event.GetEliminatedPlayerIndex();
    Player& eliminated = *session.GetPlayer(static_cast<uint32_t>(eliminatedIndex));
    // True when this elimination took the last local human out while at least two others play on.
    // The match then continues, but the screen changes to the post-game one for a match in
    // progress.
    const bool lastLocalHuman =
        !AnyLocalHumanInPlay(session) && eliminated.IsLocalHuman() && CountNotEliminated(session) >= 2;

    ScrollCameraDuring(*this, kCameraScroll | kCameraViewSwitch);
    m_timer->Tick();
    // The popup stays until the timer is past 5 s. Without a popup the timer holds nothing back.
    if (m_popupShown && m_timer->GetTime() <= kPopupSeconds)
    {
        return;
    }
    // The popup is hidden further down, so it also stays up while the match is not in play.
    if (!turn.IsPlaying())
    {
        return;
    }
    HudControl& hud = HudOf(*this);
    if (m_popupShown)
    {
        hud.HideEliminationPopup();
    }
    if (m_newlyEliminated)
    {
        const uint32_t numEliminated = session.GetNumPlayers() - CountNotEliminated(session);
        // The placing equals the number of players still in play. With four players, the first one
        // out gets 4 - 1 = 3 and the third gets 4 - 3 = 1; VictoryAction looks for that 1 to find
        // the player beaten last.
        eliminated.SetPlacing(static_cast<int32_t>(session.GetNumPlayers() - numEliminated));
    }
    bool eliminatedWasCurrent = false;
    if (CountNotEliminated(session) <= 1)
    {
        GetScheduler()->StartEvent(SharedPtr<GameEvent>(new VictoryEvent()), 0);
    }
    else
    {
        if (!m_event.IsLeftTheMatch())
        {
            // A player eliminated as the event's current player leaves nobody to reward, so the
            // tiles are cleared. Otherwise the current player receives the bonus, unless the match
            // is over.
            if (current == eliminatedIndex)
            {
                ClearTilesOf(eliminatedIndex);
            }
            else if (!IsMatchOver(session))
            {
                ApplyBonus(current, eliminatedIndex);
            }
        }
        eliminatedWasCurrent = session.GetCurrentPlayer() == static_cast<uint32_t>(eliminatedIndex);
        if (lastLocalHuman)
        {
            MatchScreens& screens = ScreensOf(*this);
            screens.SwitchScreen(kScreenPostGameInProgress);
            screens.Activate();
        }
    }
    if (!m_event.IsLeftTheMatch())
    {
        hud.RemovePlayerPanel(static_cast<uint32_t>(eliminatedIndex));
    }
    Finish();
    // The turn's end is requested last, after Finish. The flag stays false when a victory was
    // started, so no further turn is asked for then.
    if (eliminatedWasCurrent)
    {
        EndCurrentTurn(*GetContext(), false);
    }
}

void EliminationAction::ClearTilesOf(int32_t player)
{
    const Board& board = *SessionOf(*this).GetBoard();
    HudControl& hud = HudOf(*this);
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        Tile& tile = *board.GetTile(i);
        if (!tile.HasOwner() || tile.GetOwner() != player)
        {
            continue;
        }
        tile.Clear();
        hud.SetTileActiveSoldiers(i, 0);
        hud.SetTileTotalSoldiers(i, 0);
        // The node is rebuilt after the tile has been cleared, so that it takes up the cleared
        // state.
        if (TileNode* node = TileNodeOf(*this, &tile))
        {
            node->RebuildTile();
        }
    }
}

// Hands the loser's tiles, taxis and credits to the receiver, each only if its session property is
// enabled. The listeners are told before anything moves, so they can still read what the loser
// held.
void EliminationAction::ApplyBonus(int32_t current, int32_t eliminated)
{
    MatchSession& session = SessionOf(*this);
    ListenersOf(*this).OnEliminationBonus(current, eliminated);
    Player& receiver = *session.GetPlayer(static_cast<uint32_t>(current));
    Player& loser = *session.GetPlayer(static_cast<uint32_t>(eliminated));
    uint32_t tilesGained = 0;
    uint32_t creditsGained = 0;
    uint32_t carriersGained = 0;
    if (GetSessionEnableTilesEliminationBonus())
    {
        const Board& board = *session.GetBoard();
        for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
        {
            Tile& tile = *board.GetTile(i);
            if (tile.HasOwner() && tile.GetOwner() == eliminated)
            {
                tile.SetOwner(current);
                ++tilesGained;
                if (TileNode* node = TileNodeOf(*this, &tile))
                {
                    node->RebuildTile();
                }
            }
        }
    }
    if (GetSessionEnableTaxiesEliminationBonus())
    {
        const uint32_t before = receiver.GetNumTaxis();
        receiver.SetNumTaxis(before + loser.GetNumTaxis());
        // The gain is measured from the receiver, not taken from the loser, so it stays right even
        // if the setter limits the number. With a limit of 5, for example, 3 taxis plus 4 would
        // count as 2 gained. The credits below are measured in the same way.
        carriersGained = receiver.GetNumTaxis() - before;
        // The active number goes to 0 before the total, so it never exceeds the total in between.
        loser.SetNumActiveTaxis(0);
        loser.SetNumTaxis(0);
    }
    if (GetSessionEnableCreditsEliminationBonus())
    {
        const uint32_t before = receiver.GetCredits();
        receiver.SetCredits(before + loser.GetCredits());
        creditsGained = receiver.GetCredits() - before;
        loser.SetCredits(0);
    }
    HudOf(*this).SetEliminationBonus(tilesGained, creditsGained, carriersGained);
}

VictoryAction::VictoryAction(VictoryEvent& event) : GameAction(true), m_event(event) {}

// Stops the turn timer and shows at most one popup: the victory popup for a local human winner, or
// else the elimination popup for a local human beaten last. The popup timer runs only if one of
// them is shown. A tutorial shows neither and finishes here, while other modes go on to Update.
void VictoryAction::Begin()
{
    if (!AcquireLock())
    {
        return;
    }
    MatchSession& session = SessionOf(*this);
    MatchTurnControl& turn = *GetContext();
    session.ControlTurnTimer(kTurnTimerStop, GetContext()->GetTimeLimit());
    const int32_t winner = GetLastPlayerLeft(session);
    HudControl& hud = HudOf(*this);
    m_timer = OwnedPtr<PausableTimer>(CreateActionTimer(ClockOf(*this)));
    if (GameModeOf(*this) != kGameModeTutorial)
    {
        const Player& winning = *session.GetPlayer(static_cast<uint32_t>(winner));
        m_winnerIsLocalHuman = winning.IsLocalHuman();
        if (m_winnerIsLocalHuman)
        {
            PlayInterfaceSound("win");
            PlayVibration(*this, "vibration_effect_victory");
            hud.ShowVictoryPopup(static_cast<uint32_t>(winner));
            m_timer->SetRunning(true);
        }
        else
        {
            for (const SharedPtr<Player>* it = session.PlayersBegin(); it != session.PlayersEnd(); ++it)
            {
                const Player& player = **it;
                // Placing 1 was set by EliminationAction when just one player was left in play.
                if (player.IsEliminated() && player.GetPlacing() == 1 && player.IsLocalHuman())
                {
                    PlayInterfaceSound("lose");
                    hud.ShowEliminationPopup(static_cast<uint32_t>(player.GetIndex()),
                                             player.GetEliminationReason());
                    m_timer->SetRunning(true);
                    break;
                }
            }
        }
    }
    hud.SetTileHeightIndicatorVisible(false);
    if (GameModeOf(*this) == kGameModeTutorial)
    {
        InteractionStateControl& machine = InteractionOf(*this);
        // The observe state is requested only if the machine is not already in it.
        if (machine.GetCurrentIndex() != kInteractionObserve)
        {
            machine.RequestState(kInteractionObserve);
        }
        turn.SetState(kMatchStateWatching);
        ListenersOf(*this).OnGameOver(winner);
        Finish();
        return;
    }
    MarkBegun();
}

void VictoryAction::Update()
{
    ScrollCameraDuring(*this, kCameraScroll | kCameraViewSwitch);
    MatchTurnControl& turn = *GetContext();
    m_timer->Tick();
    // A timer that was never started counts as done, so a win without a popup on this side does
    // not wait the 5 s.
    const bool timerDone = !m_timer->IsRunning() || m_timer->GetTime() >= EliminationAction::kPopupSeconds;
    const LevelScene* scene = SceneOf(*this);
    const bool notification = scene != nullptr && scene->IsNotificationActive();
    // The post-game screen waits for all three: the popup time, the end of any notification and a
    // match that is in play. Without a scene there is no notification to wait for.
    if (!timerDone || notification || !turn.IsPlaying())
    {
        return;
    }
    HudControl& hud = HudOf(*this);
    // Begin may have shown either popup, so both are hidden.
    hud.HideVictoryPopup();
    hud.HideEliminationPopup();
    InteractionOf(*this).RequestState(kInteractionIdle);
    MatchScreens& screens = ScreensOf(*this);
    screens.SwitchScreen(kScreenPostGameFinished);
    screens.Activate();
    turn.SetState(kMatchStateFinished);
    Finish();
}

// Finishes whether or not a menu is open, so that a step with nothing to move does not hold its
// slot.
void DebugMenuNextAction::Update()
{
    MatchSession* session = FindSessionOf(*this);
    if (session != nullptr && session->HasDebugMenu())
    {
        session->GetDebugMenu()->SelectNext();
    }
    Finish();
}

// Mirrors DebugMenuNextAction, and likewise finishes without a session or an open menu.
void DebugMenuPreviousAction::Update()
{
    MatchSession* session = FindSessionOf(*this);
    if (session != nullptr && session->HasDebugMenu())
    {
        session->GetDebugMenu()->SelectPrevious();
    }
    Finish();
}
