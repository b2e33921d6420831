/*
 * Lets a tutorial lesson act on the running match, mostly by passing calls to the controller or
 * its HUD. The HUD, event queue and interaction machine may be absent, and requests to them are
 * then dropped or answered with a neutral value. Scripted opponent turns take a longer path:
 * NumberScriptedTurn translates board tiles into the computer map's numbers, and PostScriptedTurn
 * queues the result as a single event. Saving and player progress bypass the match and use the
 * global SaveManager.
 */
#include "match/MatchTutorialHost.h"

#include "Audio/SoundContainer.h"
#include "Audio/SoundCues.h"
#include "Audio/SoundSystem.h"
#include "Core/DelayedCallQueue.h"
#include "ai/AiTurnEvents.h"
#include "ai/TileConnectivityMap.h"
#include "events/EventQueue.h"
#include "events/TurnEvents.h"
#include "match/InteractionStateMachine.h"
#include "match/MatchController.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Tile.h"
#include "progress/GameEventListener.h"
#include "progress/SaveManager.h"
#include "ui/UiSystem.h"

#include <cstdio>

namespace
{
// The types whose to names a tile; the others leave it 0.
bool HasTargetTile(int32_t type)
{
    return type == kScriptedMoveSoldiers || type == kScriptedUseShells;
}

// Goes from board index to tile name to map number, because the name is what links the board and
// the map. The output is written only on success, so a failed lookup leaves it unchanged.
bool NumberTile(const Board& board, const TileConnectivityMap& map, int32_t tile, uint8_t& number)
{
    if (tile < 0 || static_cast<uint32_t>(tile) >= board.GetNumTiles())
    {
        return false;
    }
    const uint32_t found = map.FindIndex(board.GetTile(static_cast<uint32_t>(tile))->GetName());
    // Values from kAiNoTile upwards are not tile numbers. The narrowing below keeps a number whole
    // only as long as kAiNoTile is at most 256.
    if (found >= kAiNoTile)
    {
        return false;
    }
    number = static_cast<uint8_t>(found);
    return true;
}
} // namespace

Vector<AiAction> NumberScriptedTurn(const MatchSession& session, const TileConnectivityMap* map,
                                    const Vector<ScriptedAction>& actions)
{
    // The result is never empty. Three actions whose second has a count of 300 give three records:
    // the first, the third and the closing end of turn. A null board or map leaves the closing
    // record alone.
    Vector<AiAction> numbered;
    const Board* board = session.GetBoard();
    for (const ScriptedAction& action : actions)
    {
        // The casts come before the range check: a count of 300 becomes 44 here, but the test
        // below reads the original action and drops the record.
        AiAction record{static_cast<uint8_t>(action.type), static_cast<uint8_t>(action.count), 0, 0};
        // The null tests must come first, as NumberTile takes references. For types without a
        // target, the second lookup is skipped and the target stays 0; otherwise a good record
        // could be lost over a tile it does not use.
        const bool known = board != nullptr && map != nullptr && NumberTile(*board, *map, action.from, record.from) &&
                           (!HasTargetTile(action.type) || NumberTile(*board, *map, action.to, record.to));
        if (!known || action.count < 0 || action.count > 255)
        {
            std::fprintf(stderr, "Scripted record dropped: type %d from tile %d to tile %d has no computer number\n",
                         action.type, action.from, action.to);
            continue;
        }
        numbered.PushBack(record);
    }
    numbered.PushBack(AiAction{static_cast<uint8_t>(kScriptedEndTurn), 0, 0, 0});
    return numbered;
}

MatchSession* MatchTutorialHost::GetTutorialSession() const
{
    return m_match.GetMatchSession();
}

int32_t MatchTutorialHost::GetLessonIndex() const
{
    return m_match.GetMapIndex();
}

GameEventListener& MatchTutorialHost::GetListeners()
{
    // Falls back to the null listener, so a lesson can raise events without checking for a group.
    GameEventListener* group = m_match.GetListenerGroup();
    return group != nullptr ? *group : NullGameEventListener::Instance();
}

DelayedCallQueue& MatchTutorialHost::GetDelayedCalls()
{
    // There is no fallback here: the match must have its delayed-call queue before a lesson asks
    // for it.
    return *m_match.GetDelayedCalls();
}

void MatchTutorialHost::SetTutorialPanelTexts(const String& task, const String& howToTitle, const String& howToSteps)
{
    // The HUD is fetched on every call here and in the methods below, so no pointer goes stale.
    // Without one the request is lost and not replayed later.
    if (UiSystem* ui = m_match.GetUiSystem())
    {
        ui->SetTutorialPanelTexts(task, howToTitle, howToSteps);
    }
}

void MatchTutorialHost::SetTutorialPanelVisible(bool visible)
{
    if (UiSystem* ui = m_match.GetUiSystem())
    {
        ui->SetTutorialPanelVisible(visible);
    }
}

void MatchTutorialHost::PlayTutorialPanel()
{
    if (UiSystem* ui = m_match.GetUiSystem())
    {
        ui->PlayTutorialPanel();
    }
}

void MatchTutorialHost::SetTutorialCompletedVisible(bool visible)
{
    if (UiSystem* ui = m_match.GetUiSystem())
    {
        ui->SetTutorialCompletedVisible(visible);
    }
}

void MatchTutorialHost::PlayTutorialCompleted(const String& label)
{
    if (UiSystem* ui = m_match.GetUiSystem())
    {
        ui->PlayTutorialCompleted(label);
    }
}

void MatchTutorialHost::SetTaskResultText(const String& label, int32_t count, int32_t maximum)
{
    if (UiSystem* ui = m_match.GetUiSystem())
    {
        ui->SetTaskResultText(label, count, maximum);
    }
}

void MatchTutorialHost::SetTaskResultVisible(bool visible)
{
    if (UiSystem* ui = m_match.GetUiSystem())
    {
        ui->SetTaskResultVisible(visible);
    }
}

void MatchTutorialHost::PlayTaskResult()
{
    if (UiSystem* ui = m_match.GetUiSystem())
    {
        ui->PlayTaskResult();
    }
}

void MatchTutorialHost::RepeatTaskResult()
{
    if (UiSystem* ui = m_match.GetUiSystem())
    {
        ui->RepeatTaskResult();
    }
}

void MatchTutorialHost::ShowTutorialErrorPopup(bool fail)
{
    if (UiSystem* ui = m_match.GetUiSystem())
    {
        ui->ShowTutorialErrorPopup(fail);
    }
}

void MatchTutorialHost::HideTutorialErrorPopup()
{
    if (UiSystem* ui = m_match.GetUiSystem())
    {
        ui->HideTutorialErrorPopup();
    }
}

void MatchTutorialHost::SetTutorialFailText(const String& text)
{
    if (UiSystem* ui = m_match.GetUiSystem())
    {
        ui->SetTutorialFailText(text);
    }
}

TutorialHost::ButtonSignal& MatchTutorialHost::GetHudReleased()
{
    UiSystem* ui = m_match.GetUiSystem();
    // A handler connected to m_noHud stays there and hears nothing from a HUD made afterwards; the
    // signal has to be fetched again then.
    return ui != nullptr ? static_cast<ButtonSignal&>(ui->GetReleasedSignal()) : m_noHud;
}

void MatchTutorialHost::OpenTutorialInfoScreen()
{
    m_match.OpenTutorialInfoScreen();
}

void MatchTutorialHost::OpenTutorialFailScreen()
{
    m_match.OpenTutorialFailScreen();
}

void MatchTutorialHost::OpenCheckingTrophiesScreen()
{
    m_match.OpenCheckingTrophiesScreen();
}

void MatchTutorialHost::SetEndTurnEnabled(bool enabled)
{
    m_match.SetEndTurnEnabled(enabled);
}

int32_t MatchTutorialHost::GetInteractionState() const
{
    const InteractionStateMachine* machine = m_match.GetInteractionStateMachine();
    // Callers must be ready for -1, which means there is no machine.
    return machine != nullptr ? machine->GetCurrentIndex() : -1;
}

void MatchTutorialHost::RequestInteractionState(int32_t state)
{
    if (InteractionStateMachine* machine = m_match.GetInteractionStateMachine())
    {
        machine->RequestState(state);
    }
}

void MatchTutorialHost::SetMatchState(MatchState state)
{
    m_match.SetState(state);
}

// Takes the same route as the time-out in MatchTurns::Update, but passes false where that passes
// true.
void MatchTutorialHost::EndCurrentTurn()
{
    ::EndCurrentTurn(m_match, false);
}

void MatchTutorialHost::ReplayMap()
{
    m_match.ReplayMap();
}

void MatchTutorialHost::PlayNextMap()
{
    m_match.PlayNextMap();
}

void MatchTutorialHost::PlayInterfaceSound(const char* name)
{
    // A new container is built for each call, unlike the timer sounds, which MatchTurns keeps for
    // its whole life.
    SharedPtr<SoundContainer> sound(new SoundContainer1D(FindSound1D(HashedName(name)), true, kSoundGroupGameWorld));
    PlaySound(sound, false, 1.0f, 0.0f);
}

void MatchTutorialHost::PlayMenuSound(int32_t sound)
{
    ::PlayMenuSound(sound);
}

void MatchTutorialHost::PostScriptedTurn(uint32_t player, const Vector<ScriptedAction>& actions)
{
    EventQueue* queue = m_match.GetEventQueue();
    // Checked before the translation, so without a queue no record is numbered and no dropped one
    // is logged.
    if (queue == nullptr)
    {
        return;
    }
    // The session must exist here, while a missing map only reduces the turn to its closing
    // record. The event receives its own list, so the caller may change or free the actions after
    // this call.
    SharedPtr<Vector<AiAction>> moves(
        new Vector<AiAction>(NumberScriptedTurn(*m_match.GetMatchSession(), m_match.GetConnectivityMap().Get(), actions)));
    queue->PostEvent(player, SharedPtr<GameEvent>(new ScriptedTurnEvent(moves)), false);
}

bool MatchTutorialHost::SaveProgressThen(const SharedPtr<Delegate<void(uint8_t)>>& onWritten)
{
    SaveManager* saves = SaveManager::Instance();
    // When there is no manager the result is false and onWritten goes nowhere, so the caller must
    // carry on by itself.
    return saves != nullptr && saves->SavePlayerProgressThen(onWritten);
}

PlayerProgress* MatchTutorialHost::GetPlayerProgress() const
{
    SaveManager* saves = SaveManager::Instance();
    // Null without a manager, so the result needs a check before use.
    return saves != nullptr ? saves->GetPlayerProgress() : nullptr;
}
