#include "events/ActionContext.h"

#include "Audio/SoundContainer.h"
#include "Core/Timer.h"
#include "events/GameAction.h"
#include "events/MatchContext.h"
#include "events/MatchServices.h"
#include "Input/GameInput.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "world/LevelScene.h"

namespace
{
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

GameEventListenerGroup* ListenersOf(const GameAction& action)
{
    return action.GetContext()->GetListenerGroup();
}

InteractionStateControl* InteractionOf(const GameAction& action)
{
    return action.GetContext()->GetInteractionStates();
}

const ResourceScope* ResourceScopeOf(const GameAction& action)
{
    return action.GetContext()->GetResourceScope();
}

Tile* TileOf(const GameAction& action, int32_t tileIndex)
{
    const MatchSession& session = SessionOf(action);
    const Board* board = session.HasBoard() ? session.GetBoard() : nullptr;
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
    return action.GetContext();
}

LevelScene* SceneOf(const GameAction& action)
{
    return action.GetContext()->GetLevelScene();
}

TileNode* TileNodeOf(const GameAction& action, const Tile* tile)
{
    LevelScene* scene = SceneOf(action);
    return scene != nullptr && tile != nullptr ? scene->GetTileNodeSlot(tile->GetIndex()) : nullptr;
}

UiSystem* UiOf(const GameAction& action)
{
    return action.GetContext()->GetServices().GetUiSystem();
}

GameInput* InputOf(const GameAction& action)
{
    return action.GetContext()->GetServices().GetGameInput();
}

ScreenManager* ScreensOf(const GameAction& action)
{
    return action.GetContext()->GetServices().GetScreenManager();
}

bool IsCurrentPlayerLocalHuman(const GameAction& action)
{
    const MatchSession& session = SessionOf(action);
    return session.GetPlayer(session.GetCurrentPlayer())->IsLocalHuman();
}

void PlayInterfaceSound(const char* name)
{
    PlaySound(SharedPtr<SoundContainer>(new SoundContainer1D(FindSound1D(HashedName(name)), false, 0)), false,
              1.0f, 0.0f);
}

void PlayVibration(const GameAction& action, const char* effect)
{
    if (GameInput* input = InputOf(action))
    {
        input->PlayVibration(effect);
    }
}

PausableTimer* CreateActionTimer(const MatchClock* clock)
{
    return new PausableTimer(new MatchClockTimer(clock));
}
