/*
 * Carries the behaviour tutorial lessons have in common, as a listener that passes match events on
 * to virtual operations a lesson overrides. Losses are foreseen in hooks that run before the event
 * takes effect: they store a single pending warning, and the matching later hook shows it if the
 * lesson's check answers 1. Steps and popups can be put on the host's delayed call queue, with
 * their text held in members until the call runs. Finishing a lesson raises the stored progress,
 * asks for a save and then schedules the next map.
 */
#include "progress/TutorialTask.h"

#include "Core/DelayedCallQueue.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/MatchSetup.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/SessionProperties.h"
#include "model/Tile.h"
#include "progress/PlayerProgress.h"
#include "progress/TutorialBoard.h"
#include "progress/TutorialHost.h"

namespace
{
// The interaction state that stops the learner's input once a lesson is done.
constexpr int32_t kLessonDoneInteraction = 10;
constexpr int32_t kButtonMenuSound = 1;

// Indexed by warning number minus one, so the order must follow TutorialWarning.
const char* const kWarningLabels[] = {
    "Label_WarningPopupLoseTileToTheEnemyText",
    "Label_WarningPopupLoseWalkersDueToEnemyCannonText",
    "Label_WarningPopupLoseWalkerDueToHarvestingText",
    "Label_WarningPopupBuildArmoryOnCollapsableTileText",
    "Label_WarningPopupBuildCannonOnCollapsableTileText",
    "Label_WarningPopupCarrierMoveWithInsufficientWalkersText",
};

// Indexed directly by TutorialCue, so the order must follow that enum.
const char* const kCueSounds[] = {
    "interface_tutorial_sub_task",
    "interface_tutorial_main_task",
    "interface_tutorial_fail_alert",
};

// An unowned tile matches no player, whatever GetOwner answers for it.
bool OwnedBy(const Tile& tile, int32_t player)
{
    return tile.HasOwner() && tile.GetOwner() == player;
}
} // namespace

const char* GetTutorialWarningLabel(int32_t warning)
{
    // Warning 6 reads entry 5; 0 (no warning) and 7 fall outside the table and give the empty
    // label.
    return warning >= 1 && warning <= 6 ? kWarningLabels[warning - 1] : "";
}

CentreButtonWaiter::CentreButtonWaiter(TutorialHost& host)
    : m_host(host), m_listener(MakeDelegate(this, &CentreButtonWaiter::OnButton))
{
    m_signal = &m_host.GetHudReleased();
    m_signal->Connect(m_listener);
}

CentreButtonWaiter::~CentreButtonWaiter()
{
    Stop();
}

void CentreButtonWaiter::Show(const String& label)
{
    m_host.ShowTutorialErrorPopup(true);
    m_host.SetTutorialFailText(label);
    // Arms OnButton. The flag starts out true, so a centre press before the first Show is ignored.
    m_done = false;
}

// Clearing the pointer makes a repeated call harmless, which matters because the task's destructor
// calls Stop and deleting the waiter calls it again.
void CentreButtonWaiter::Stop()
{
    if (m_signal != nullptr)
    {
        m_signal->Disconnect(m_listener);
        m_signal = nullptr;
    }
}

void CentreButtonWaiter::OnButton(const String& button)
{
    if (m_done || !(button == "btnCenter"))
    {
        return;
    }
    m_host.HideTutorialErrorPopup();
    // Set before the listeners are told, so a listener that answers by calling Show leaves the new
    // popup armed. The 2 sent next is the value OnTutorialPopupClosed routes to PopupClosed.
    m_done = true;
    m_host.GetListeners().OnTutorialPopupClosed(2);
}

TutorialTask::TutorialTask(MatchView* match, TutorialHost& host)
    : m_match(match), m_host(host), m_showStepCall(MakeDelegate(this, &TutorialTask::ShowStep)),
      m_showPopupCall(MakeDelegate(this, &TutorialTask::ShowPopup)),
      m_nextLessonCall(MakeDelegate(this, &TutorialTask::StartNextLesson)),
      m_progressSaved(MakeDelegate(this, &TutorialTask::OnProgressSaved)), m_waiter(new CentreButtonWaiter(host))
{
    const MatchSession* session = host.GetTutorialSession();
    // Without a session the learner is -1, which no player index in GetStanding's loop equals.
    m_localPlayer = session != nullptr ? FindLocalUserPlayer(*session) : -1;
}

TutorialTask::~TutorialTask()
{
    m_waiter->Stop();
    delete m_waiter;
}

// Needs the host to have a session: unlike the constructor, this dereferences the answer without a
// check.
MatchSession& TutorialTask::GetSession() const
{
    return *m_host.GetTutorialSession();
}

void TutorialTask::OnUnitsMoving(int32_t source, int32_t target, bool byCarrier)
{
    // The lesson hears of the move first, and its answer is not used here; the warning waits for
    // the check in OnUnitsMoved.
    UnitsMoving(source, target, byCarrier);
    const MatchSession& session = GetSession();
    const Board& board = *session.GetBoard();
    const Tile& from = *board.GetTile(static_cast<uint32_t>(source));
    const Tile& to = *board.GetTile(static_cast<uint32_t>(target));
    if (!from.HasOwner())
    {
        return;
    }
    const int32_t mover = from.GetOwner();
    const uint32_t attackers = session.GetPlayer(static_cast<uint32_t>(mover))->GetNumSoldiersToMove();
    // Works out the battle ahead of time from the soldiers the mover has set to move and all
    // soldiers on the target. Any outcome other than the defender holding counts as a lost tile
    // when the learner is attacked; for the learner's own carrier attack, the defender holding is
    // the case to warn about.
    const uint32_t outcome = ResolveBattle(attackers, to.GetNumTotalSoldiers()).outcome;
    if (mover != m_localPlayer && OwnedBy(to, m_localPlayer) && outcome != kBattleDefenderHolds)
    {
        m_pendingWarning = kWarningLoseTile;
    }
    else if (byCarrier && mover == m_localPlayer && to.HasOwner() && to.GetOwner() != m_localPlayer &&
             outcome == kBattleDefenderHolds)
    {
        m_pendingWarning = kWarningCarrierAttackFails;
    }
}

void TutorialTask::OnShellFired(int32_t cannon, int32_t target)
{
    ShellFired(cannon, target);
    const Board& board = *GetSession().GetBoard();
    const Tile& from = *board.GetTile(static_cast<uint32_t>(cannon));
    const Tile& to = *board.GetTile(static_cast<uint32_t>(target));
    // A shell on an empty tile costs no walkers, so it sets no warning. A cannon tile without an
    // owner counts as not the learner's.
    if (!OwnedBy(from, m_localPlayer) && OwnedBy(to, m_localPlayer) && to.GetNumTotalSoldiers() > 0)
    {
        m_pendingWarning = kWarningEnemyCannon;
    }
}

void TutorialTask::OnCollapseCaused(int32_t collapsed, int32_t cause, uint32_t causeKind, int32_t currentPlayer)
{
    CollapseCaused(collapsed, cause, causeKind, currentPlayer);
    const Tile& tile = *GetSession().GetBoard()->GetTile(static_cast<uint32_t>(collapsed));
    // Only a collapse that takes the learner's soldiers matters; the cause and its kind go to the
    // lesson but do not affect the warning.
    if (OwnedBy(tile, m_localPlayer) && tile.GetNumTotalSoldiers() > 0)
    {
        m_pendingWarning = kWarningHarvestLoss;
    }
}

void TutorialTask::OnTurnStarted(int32_t player)
{
    // Cleared for every player's turn, and before TurnStarted, so a lesson that confirms the end
    // of turn from inside TurnStarted keeps its flag.
    m_endTurnConfirmed = false;
    TurnStarted(player);
}

void TutorialTask::OnCannonBuilt(int32_t tile)
{
    const Board& board = *GetSession().GetBoard();
    // CannonBuilt stands first so the lesson hears of every cannon, even on a tile that cannot
    // collapse. The tile is already known here, so the warning is shown at once without going
    // through the pending slot.
    if (CannonBuilt(tile) == 1 && IsTileCollapsible(board, *board.GetTile(static_cast<uint32_t>(tile))))
    {
        ShowWarning(kWarningCannonOnCollapsible);
    }
}

void TutorialTask::OnGameOver(int32_t winner)
{
    GameOver(winner);
}

void TutorialTask::ResolvePending(int32_t kindA, int32_t kindB, int32_t checkResult)
{
    // A warning of another kind stays pending for its own hook. With kWarningEnemyCannon stored,
    // for example, OnUnitsMoved passes 6 and 1, so the warning is kept for OnShellImpact.
    if (m_pendingWarning != kindA && m_pendingWarning != kindB)
    {
        return;
    }
    const int32_t warning = m_pendingWarning;
    // Emptied even when the check did not answer 1, so an old warning cannot surface at a later,
    // unrelated event.
    m_pendingWarning = kWarningNone;
    if (checkResult == 1)
    {
        ShowWarning(warning);
    }
}

void TutorialTask::OnUnitsMoved(int32_t source, int32_t target, bool byCarrier)
{
    // The check runs while the arguments are evaluated, so the lesson hears of every move, with or
    // without a pending warning.
    ResolvePending(kWarningCarrierAttackFails, kWarningLoseTile, UnitsMoved(source, target, byCarrier));
}

void TutorialTask::OnShellImpact(int32_t cannon, int32_t target)
{
    ResolvePending(kWarningEnemyCannon, kWarningEnemyCannon, ShellImpact(cannon, target));
}

void TutorialTask::OnPowerHarvest(int32_t currentPlayer)
{
    ResolvePending(kWarningHarvestLoss, kWarningHarvestLoss, PowerHarvest(currentPlayer));
}

void TutorialTask::OnAutoHarvestDone(int32_t currentPlayer)
{
    // Shares its warning kind with OnPowerHarvest; whichever hook comes first uses up the warning
    // a collapse left.
    ResolvePending(kWarningHarvestLoss, kWarningHarvestLoss, AutoHarvestDone(currentPlayer));
}

void TutorialTask::OnBarrackBuilt(int32_t tile)
{
    const Board& board = *GetSession().GetBoard();
    if (BarrackBuilt(tile) == 1 && IsTileCollapsible(board, *board.GetTile(static_cast<uint32_t>(tile))))
    {
        ShowWarning(kWarningBarrackOnCollapsible);
    }
}

void TutorialTask::OnMatchStarted()
{
    MatchStarted();
}

void TutorialTask::OnTutorialPopupClosed(int32_t which)
{
    // 0 is the info screen and 2 the error popup; other values are ignored.
    if (which == 0)
    {
        InfoClosed();
    }
    else if (which == 2)
    {
        PopupClosed();
    }
}

void TutorialTask::OnTilePointed(int32_t tile)
{
    TilePointed(tile);
}

void TutorialTask::OnEndTurnRequested()
{
    EndTurnRequested();
}

void TutorialTask::OnHudButtonReleased(const String& button)
{
    OnButton(button);
}

void TutorialTask::OnAutoHarvestStarting(int32_t player)
{
    AutoHarvestStarting(player);
}

int32_t TutorialTask::UnitsMoving(int32_t source, int32_t target, bool byCarrier)
{
    (void)source;
    (void)target;
    (void)byCarrier;
    return 1;
}

int32_t TutorialTask::TilePointed(int32_t tile)
{
    (void)tile;
    return 1;
}

void TutorialTask::ShellFired(int32_t cannon, int32_t target)
{
    (void)cannon;
    (void)target;
}

void TutorialTask::CollapseCaused(int32_t collapsed, int32_t cause, uint32_t causeKind, int32_t currentPlayer)
{
    (void)collapsed;
    (void)cause;
    (void)causeKind;
    (void)currentPlayer;
}

void TutorialTask::ShowTask(const String& task, const String& howToTitle, const String& howToSteps)
{
    m_host.SetTutorialPanelTexts(task, howToTitle, howToSteps);
    m_host.SetTutorialPanelVisible(true);
    m_host.PlayTutorialPanel();
}

void TutorialTask::CompleteTask()
{
    ShowCompleted("Label_LessonComplete");
}

void TutorialTask::CompleteStep()
{
    ShowCompleted("Label_TaskComplete");
}

void TutorialTask::ShowCompleted(const char* label)
{
    m_host.SetTutorialCompletedVisible(true);
    m_host.PlayTutorialCompleted(String(label));
    // Set for a completed step as well as a whole lesson, and makes OnButton ignore reset and
    // info. ShowStep clears it again when the next step begins.
    m_finished = true;
}

void TutorialTask::ShowTaskResult(const String& label, int32_t count, int32_t maximum)
{
    m_host.SetTaskResultText(label, count, maximum);
    m_host.SetTaskResultVisible(true);
    // The first result plays the opening animation and later ones repeat it. The flag is not reset
    // when ShowStep hides the result.
    if (m_taskResultShown == 0)
    {
        m_host.PlayTaskResult();
        m_taskResultShown = 1;
    }
    else
    {
        m_host.RepeatTaskResult();
    }
}

void TutorialTask::ScheduleStep(float seconds, const String& key)
{
    // The delayed call takes no argument, so ShowStep reads the key from here. Scheduling again
    // before it runs replaces the key.
    m_stepKey = key;
    m_host.GetDelayedCalls().Schedule(seconds, m_showStepCall);
}

void TutorialTask::ShowStep()
{
    m_host.SetTaskResultVisible(false);
    m_host.SetTutorialPanelVisible(false);
    m_host.SetTutorialCompletedVisible(false);
    GetSession().SetTutorialInfoText(m_stepKey);
    m_host.OpenTutorialInfoScreen();
    m_finished = false;
}

void TutorialTask::SchedulePopup(float seconds, const String& label)
{
    m_popupText = label;
    // Zero, negative and NaN delays all show the popup immediately; the text must already be
    // stored, since ShowPopup reads it.
    if (!(seconds > 0.0f))
    {
        ShowPopup();
        return;
    }
    m_host.GetDelayedCalls().Schedule(seconds, m_showPopupCall);
}

void TutorialTask::ShowPopup()
{
    m_waiter->Show(m_popupText);
    PlayCue(kCueFailAlert);
}

void TutorialTask::ShowWarning(int32_t warning)
{
    GetSession().SetWarningText(String(GetTutorialWarningLabel(warning)));
    m_host.OpenTutorialFailScreen();
}

void TutorialTask::ConfirmEndTurn()
{
    // Further calls in the same turn do nothing, until OnTurnStarted clears the flag.
    if (m_endTurnConfirmed)
    {
        return;
    }
    m_host.PlayInterfaceSound("interface_timer_confirm_endturn");
    m_host.EndCurrentTurn();
    m_endTurnConfirmed = true;
}

void TutorialTask::PlayCue(int32_t cue)
{
    if (cue >= kCueSubTask && cue <= kCueFailAlert)
    {
        m_host.PlayInterfaceSound(kCueSounds[cue]);
    }
}

void TutorialTask::CompleteLesson()
{
    const int32_t level = m_host.GetLessonIndex();
    PlayerProgress* progress = m_host.GetPlayerProgress();
    // Progress only goes up: finishing lesson index 2 raises a stored 2 to 3, but replaying it
    // with 5 stored changes nothing.
    if (progress != nullptr && level + 1 > progress->GetTutorialProgress())
    {
        progress->SetTutorialProgress(level + 1);
    }
    if (m_host.GetInteractionState() != kLessonDoneInteraction)
    {
        m_host.RequestInteractionState(kLessonDoneInteraction);
    }
    m_host.SetMatchState(kMatchStateWatching);
    if (!m_host.SaveProgressThen(m_progressSaved))
    {
        // A refused save (saving off or another under way) must not strand the learner on a
        // finished lesson: move on as a written one would.
        OnProgressSaved(0);
    }
}

void TutorialTask::OnProgressSaved(uint8_t result)
{
    (void)result;
    // The result is ignored, so the next lesson follows whether or not the save succeeded.
    m_host.GetDelayedCalls().Schedule(GetSessionTutorialTimeAfterCompletion(), m_nextLessonCall);
}

void TutorialTask::StartNextLesson()
{
    m_host.PlayNextMap();
}

void TutorialTask::OnButton(const String& button)
{
    if (m_finished)
    {
        return;
    }
    if (button == "btnReset")
    {
        m_host.PlayMenuSound(kButtonMenuSound);
        m_host.ReplayMap();
    }
    else if (button == "btnInfo")
    {
        m_host.PlayMenuSound(kButtonMenuSound);
        ShowLessonInfo();
    }
}

void TutorialTask::PostScriptedTurn(int32_t player, const Vector<ScriptedAction>& actions)
{
    // The sign is checked before the cast, as -1 would otherwise become a huge unsigned index.
    if (player != m_localPlayer && player >= 0)
    {
        m_host.PostScriptedTurn(static_cast<uint32_t>(player), actions);
    }
}

// One undefeated player besides the learner is enough for opponentLeft: with the learner as 0,
// player 1 defeated and player 2 still in play, it is true.
TutorialTask::Standing TutorialTask::GetStanding() const
{
    const MatchSession& session = GetSession();
    Standing standing{IsPlayerDefeated(session, m_localPlayer), false};
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        if (static_cast<int32_t>(i) != m_localPlayer && !IsPlayerDefeated(session, static_cast<int32_t>(i)))
        {
            standing.opponentLeft = true;
        }
    }
    return standing;
}
