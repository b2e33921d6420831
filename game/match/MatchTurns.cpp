/*
 * Drives a match through its turns. StartTurn pays the current player and hands control to a
 * person or the computer, Update runs the clock down each frame and asks for the end of the turn
 * at zero, and EndTurn passes the session to the next player and queues an event for them. The
 * session's end-pending flag ties these together: Update and EndTurn set it, StartTurn clears it,
 * and while it is set no time-out is raised. The object is also the session's display from its
 * constructor to its destructor.
 */
#include "match/MatchTurns.h"

#include "Audio/SoundContainer.h"
#include "Audio/SoundSystem.h"
#include "ai/AiTurnEvents.h"
#include "events/ActionScheduler.h"
#include "events/EventQueue.h"
#include "events/InteractionStates.h"
#include "events/TurnEvents.h"
#include "match/MatchController.h"
#include "model/BuildMenu.h"
#include "model/Rules.h"
#include "progress/GameEventListener.h"
#include "ui/UiSystem.h"

namespace
{
// The one flag goes to the container and also picks the sound group; a sound outside the game
// world gets group 0.
SharedPtr<SoundContainer> MakeTimerSound(const char* name, bool gameWorld)
{
    return SharedPtr<SoundContainer>(
        new SoundContainer1D(FindSound1D(HashedName(name)), gameWorld, gameWorld ? kSoundGroupGameWorld : 0));
}
} // namespace

CountdownSound ChooseCountdownSound(float oldTime, float newTime)
{
    // Seconds 1 to 10 are tried before 20, so a long frame from 20.5 to 9.5 gives a tick and not
    // the clock sound. Zero has no sound: 0.5 to -0.1 crosses none of the seconds tested.
    for (int32_t i = 1; i <= 10; ++i)
    {
        const float second = static_cast<float>(i);
        if (oldTime >= second && newTime <= second)
        {
            return kCountdownTick;
        }
    }
    if (oldTime >= 20.0f && newTime <= 20.0f)
    {
        return kCountdownClock20;
    }
    return kCountdownNone;
}

MatchTurns::MatchTurns(MatchController& controller, MatchSession& session)
    : m_controller(controller), m_session(session),
      m_clock20Sound(MakeTimerSound("interface_timer_reached_clock20", true)),
      m_countdownSound(MakeTimerSound("interface_timer_clock10to0", true)),
      m_cashSound(MakeTimerSound("interface_timer_cashtobank", false))
{
    // Done last, when the sounds are built, because from here on the session can call back into
    // this object.
    m_session.SetDisplay(*this);
}

MatchTurns::~MatchTurns()
{
    // This call needs a live session, so the session must outlive this object.
    m_session.ClearDisplay();
}

// Expects the session to name the starting player as current already; EndTurn sees to that through
// PassTurnTo.
void MatchTurns::StartTurn()
{
    MatchSession& session = m_session;
    const uint32_t current = session.GetCurrentPlayer();
    Player& player = *session.GetPlayer(current);
    const int32_t index = static_cast<int32_t>(current);

    BuildMenu& menu = session.GetBuildMenu();
    menu.SetSelectedAction(kActionMove);
    for (uint32_t kind = 0; kind < BuildMenu::kNumActions; ++kind)
    {
        menu.SetActionEnabled(kind, true);
    }
    GameEventListenerGroup* listeners = m_controller.GetListenerGroup();
    // This notice goes out before the turn is counted, the income paid and the timer started;
    // OnTurnStarted below comes after all three.
    if (session.GetRoundNumber() == 0 && listeners != nullptr)
    {
        listeners->OnFirstTurnStarted(index);
    }
    session.CountTurn();
    PayTurnIncome(player);
    session.ControlTurnTimer(kTurnTimerRun, m_controller.GetTimeLimit());
    // Clears the flag left by the previous turn's end. If it stayed set, Update would return early
    // and this turn could not time out.
    session.SetEndPending(false);
    if (listeners != nullptr)
    {
        listeners->OnTurnStarted(index);
    }
    const bool localHuman = player.IsLocalHuman();
    SetSoundGroupMute(kSoundGroupInterface, !localHuman);
    InteractionStateControl* machine = m_controller.GetInteractionStates();
    // A local human's turn may be played by the computer. The interaction state is then idle, yet
    // the interface sounds stay on, since the mute looks at localHuman alone.
    const bool personPlays = localHuman && !m_controller.AreLocalTurnsPlayedByComputer();
    if (machine != nullptr)
    {
        // A state is requested only when it differs from the current one, so a machine already in
        // the right state is left alone.
        if (personPlays && machine->GetCurrentIndex() != kInteractionMoveUnits)
        {
            machine->RequestState(kInteractionMoveUnits);
        }
        else if (!personPlays && machine->GetCurrentIndex() != kInteractionIdle)
        {
            machine->RequestState(kInteractionIdle);
        }
    }
    // The tutorial is left out because its opponent's moves are posted as scripted turns by
    // MatchTutorialHost. A defeated computer player gets no turn event either.
    if (!localHuman && m_controller.GetGameMode() != kGameModeTutorial && player.IsComputer() &&
        !IsPlayerDefeated(session, index))
    {
        if (EventQueue* queue = m_controller.GetEventQueue())
        {
            queue->PostEvent(current, SharedPtr<GameEvent>(new AiTurnEvent(m_controller.GetConnectivityMap())), false);
        }
    }
    if (machine != nullptr)
    {
        machine->SetEnabled(true);
    }
}

void MatchTurns::PayTurnIncome(Player& player)
{
    // Must precede GetLastIncome, so that the payment uses this turn's figure. A negative income
    // would still subtract through unsigned wrap-around: 500 credits with -200 give 300.
    m_session.RefreshTurnIncome();
    // Credits and income add as unsigned values; the setter caps the purse.
    player.SetCredits(player.GetCredits() + static_cast<uint32_t>(m_session.GetLastIncome()));
    PlaySound(m_cashSound, false, 1.0f, 0.0f);
}

void MatchTurns::PlayCountdownSounds(float oldTime, float newTime)
{
    switch (ChooseCountdownSound(oldTime, newTime))
    {
    case kCountdownTick:
        PlaySound(m_countdownSound, false, 1.0f, 0.0f);
        break;
    case kCountdownClock20:
        PlaySound(m_clock20Sound, false, 1.0f, 0.0f);
        break;
    default:
        break;
    }
}

void MatchTurns::Update()
{
    MatchSession& session = m_session;
    MatchController& controller = m_controller;
    const uint32_t current = session.GetCurrentPlayer();
    const Player& player = *session.GetPlayer(current);
    // A stopped timer skips only the countdown; the time-out check below still runs on the stored
    // time.
    if (!session.IsTurnTimerStopped())
    {
        const float oldTime = session.GetTurnTimeLeft();
        float timeLeft = oldTime;
        if (controller.GetGameMode() != kGameModeTutorial)
        {
            timeLeft = static_cast<float>(static_cast<double>(timeLeft) -
                                          static_cast<double>(controller.GetFrameSeconds()));
        }
        session.SetTurnTimeLeft(timeLeft);
        if (player.IsLocalHuman())
        {
            PlayCountdownSounds(oldTime, timeLeft);
        }
        // Clamped only after the sounds have compared the old time with the raw new one. Later
        // frames start from 0, below the lowest second, and so stay silent.
        if (timeLeft < 0.0f)
        {
            session.SetTurnTimeLeft(0.0f);
        }
    }
    if (controller.GetTimeLimit() == kTimeLimitUnlimited || session.GetTurnTimeLeft() > 0.0f ||
        session.IsEndPending())
    {
        return;
    }
    // A remote human's turn ends only by that peer's own request.
    if (!player.IsLocalHuman() && !player.IsComputer())
    {
        return;
    }
    EventQueue* queue = controller.GetEventQueue();
    // While the player's events are still running the time-out waits. The time stays at zero, so
    // the check repeats each frame until the queue is idle.
    if (queue == nullptr || !queue->IsCurrentPlayerIdle())
    {
        return;
    }
    if (GameEventListenerGroup* listeners = controller.GetListenerGroup())
    {
        listeners->OnTurnTimeExpired(static_cast<int32_t>(current));
    }
    // Set before the end is requested, so that following frames stop at the pending check above
    // and do not request it twice.
    session.SetEndPending(true);
    EndCurrentTurn(controller, true);
    session.ControlTurnTimer(kTurnTimerStop, controller.GetTimeLimit());
}

void MatchTurns::EndTurn()
{
    MatchSession& session = m_session;
    // Set even when the match turns out to be over. In that case no turn follows to clear it, and
    // Update raises no more time-outs.
    session.SetEndPending(true);
    session.CloseDebugMenu();
    if (IsMatchOver(session))
    {
        return;
    }
    // Read before PassTurnTo, which changes whose turn it is; everything below works on this new
    // player.
    const uint32_t next = session.GetNextPlayer();
    session.PassTurnTo(next);
    if (UiSystem* ui = m_controller.GetUiSystem())
    {
        ui->SetCurrentPlayer(next);
    }
    Player& player = *session.GetPlayer(next);
    player.SetFocussedTile(nullptr, Player::kNoFocus);
    session.SetStartTurnVibration(player.IsLocalHuman() && session.GetStartTurnVibrationEnabled());
    // The turn start goes ahead of that player's commands which arrived early from the network.
    EventQueue* queue = m_controller.GetEventQueue();
    if (ActionScheduler* scheduler = queue != nullptr ? queue->GetScheduler(next) : nullptr)
    {
        scheduler->StartTurnEvent(SharedPtr<GameEvent>(new EndTurnEvent()));
    }
}

const SoundContainer& MatchTurns::GetTimerSound(CountdownSound sound) const
{
    switch (sound)
    {
    case kCountdownTick:
        return *m_countdownSound;
    case kCountdownClock20:
        return *m_clock20Sound;
    default:
        return *m_cashSound;
    }
}

// Called by the session through SessionDisplay, like the two methods below. Without a HUD the
// value is dropped, not kept for later.
void MatchTurns::ShowTurnIncome(int32_t income)
{
    if (UiSystem* ui = m_controller.GetUiSystem())
    {
        ui->SetTurnIncome(income);
    }
}

void MatchTurns::ShowTileActiveSoldiers(uint32_t tile, uint32_t count)
{
    if (UiSystem* ui = m_controller.GetUiSystem())
    {
        ui->SetTileActiveSoldiers(tile, count);
    }
}

void MatchTurns::ShowTileActiveShells(uint32_t tile, uint32_t count)
{
    if (UiSystem* ui = m_controller.GetUiSystem())
    {
        ui->SetTileActiveShells(tile, count);
    }
}
