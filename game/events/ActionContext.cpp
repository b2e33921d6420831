/*
 * Gives a timed action its way into the running match: the helpers that take an action start from
 * its context. All of those but ClockOf follow the context pointer untested, so the context must
 * be set first, as ActionScheduler::StartEvent does. SessionOf also needs a session to exist. The
 * other helpers returning references fall back to a null object, while those returning pointers
 * may answer null and leave the test to the caller.
 */
#include "events/ActionContext.h"

#include "Audio/SoundContainer.h"
#include "Core/Timer.h"
#include "events/GameAction.h"
#include "events/MatchContext.h"
#include "events/InteractionStates.h"
#include "events/MatchServices.h"
#include "Input/GameInput.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "progress/GameEventListener.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"
#include "world/LevelScene.h"

namespace
{
// Each Advance call adds one whole frame: at 1.50 with a frame of 0.02 the result is 1.52, and a
// second call in the same frame would add 0.02 again. There is no stored start time, so
// RestartBaseline has nothing to reset.
class MatchClockTimer : public Timer
{
public:
    explicit MatchClockTimer(const MatchClock* clock) : m_clock(clock) {}

protected:
    void RestartBaseline() override {}
    float Advance(float t) override
    {
        return t + (m_clock != nullptr ? m_clock->GetFrameSeconds() : 0.0f);
    }

private:
    // Not owned; the clock must outlive the timer.
    const MatchClock* m_clock;
};
} // namespace

MatchSession& SessionOf(const GameAction& action)
{
    return *action.GetContext()->GetMatchSession();
}

MatchSession* FindSessionOf(const GameAction& action)
{
    return action.GetContext()->GetMatchSession();
}

GameMode GameModeOf(const GameAction& action)
{
    return action.GetContext()->GetGameMode();
}

EventQueue* EventQueueOf(const GameAction& action)
{
    return action.GetContext()->GetEventQueue();
}

GameEventListener& ListenersOf(const GameAction& action)
{
    GameEventListenerGroup* group = action.GetContext()->GetListenerGroup();
    // The cast gives both arms of the conditional one reference type; the group and the null
    // listener are different classes and would not combine without it.
    return group != nullptr ? static_cast<GameEventListener&>(*group) : NullGameEventListener::Instance();
}

InteractionStateControl& InteractionOf(const GameAction& action)
{
    return InteractionOf(*action.GetContext());
}

InteractionStateControl& InteractionOf(const MatchContext& context)
{
    InteractionStateControl* machine = context.GetInteractionStates();
    return machine != nullptr ? *machine : NullInteractionStates::Instance();
}

const ResourceScope* ResourceScopeOf(const GameAction& action)
{
    return action.GetContext()->GetResourceScope();
}

Tile* TileOf(const GameAction& action, int32_t tileIndex)
{
    const MatchSession& session = SessionOf(action);
    const Board* board = session.HasBoard() ? session.GetBoard() : nullptr;
    // The sign is tested before the cast because -1 would turn into 4294967295. On a board of 96
    // tiles, index 95 gives a tile and 96 gives null.
    if (board == nullptr || tileIndex < 0 || static_cast<uint32_t>(tileIndex) >= board->GetNumTiles())
    {
        return nullptr;
    }
    return board->GetTile(static_cast<uint32_t>(tileIndex));
}

Player* PlayerOf(const GameAction& action, int32_t playerIndex)
{
    const MatchSession& session = SessionOf(action);
    if (playerIndex < 0 || !session.IsValidPlayerIndex(static_cast<uint32_t>(playerIndex)))
    {
        return nullptr;
    }
    return session.GetPlayer(static_cast<uint32_t>(playerIndex));
}

const MatchClock* ClockOf(const GameAction& action)
{
    // The context is itself the clock, so a null context passes through the base conversion as a
    // null clock.
    return action.GetContext();
}

LevelScene* SceneOf(const GameAction& action)
{
    return action.GetContext()->GetLevelScene();
}

void ScrollCameraDuring(const GameAction& action, uint32_t mask)
{
    action.GetContext()->GetServices().ScrollCamera(mask);
}

CameraShake& CameraShakeOf(const GameAction& action)
{
    LevelScene* scene = SceneOf(action);
    return scene != nullptr ? static_cast<CameraShake&>(*scene) : NullCameraShake::Instance();
}

BoardVisuals& BoardVisualsOf(const GameAction& action)
{
    LevelScene* scene = SceneOf(action);
    return scene != nullptr ? static_cast<BoardVisuals&>(*scene) : NullBoardVisuals::Instance();
}

SelectionMarker& SelectionOf(const GameAction& action, int32_t player)
{
    // The index is cast without a range test, so callers pass one taken from a real player.
    return BoardVisualsOf(action).GetSelectionMarker(static_cast<uint32_t>(player));
}

TileNode* TileNodeOf(const GameAction& action, const Tile* tile)
{
    LevelScene* scene = SceneOf(action);
    // A null tile is accepted, which lets callers pass on an unset focus or target directly.
    return scene != nullptr && tile != nullptr ? scene->GetTileNodeSlot(tile->GetIndex()) : nullptr;
}

HudControl& HudOf(const GameAction& action)
{
    UiSystem* ui = action.GetContext()->GetServices().GetUiSystem();
    return ui != nullptr ? static_cast<HudControl&>(*ui) : NullHudControl::Instance();
}

VibrationOutput& VibrationOf(const GameAction& action)
{
    GameInput* input = action.GetContext()->GetServices().GetGameInput();
    return input != nullptr ? static_cast<VibrationOutput&>(*input) : NullVibrationOutput::Instance();
}

MatchScreens& ScreensOf(const GameAction& action)
{
    ScreenManager* screens = action.GetContext()->GetServices().GetScreenManager();
    return screens != nullptr ? static_cast<MatchScreens&>(*screens) : NullMatchScreens::Instance();
}

bool IsCurrentPlayerLocalHuman(const GameAction& action)
{
    const MatchSession& session = SessionOf(action);
    // The current player is dereferenced untested, so the session must already have one.
    return session.GetPlayer(session.GetCurrentPlayer())->IsLocalHuman();
}

void PlayInterfaceSound(const char* name)
{
    PlaySound(SharedPtr<SoundContainer>(new SoundContainer1D(FindSound1D(HashedName(name)), false, 0)), false,
              1.0f, 0.0f);
}

void PlayVibration(const GameAction& action, const char* effect)
{
    VibrationOf(action).PlayVibration(effect);
}

// The caller owns the returned timer. It keeps only the pointer to the clock and reads the frame
// time anew at each advance.
PausableTimer* CreateActionTimer(const MatchClock* clock)
{
    return new PausableTimer(new MatchClockTimer(clock));
}
