#pragma once
// The events that start a computer player's turn and the tutorial's scripted turn.

#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "ai/AiAction.h"
#include "events/GameEvent.h"

class TileConnectivityMap;

class AiTurnEvent : public GameEvent
{
public:
    // The map of the board the turn plans on; none for a board the computer cannot map.
    explicit AiTurnEvent(const SharedPtr<TileConnectivityMap>& map);
    ~AiTurnEvent() override;
    GameAction* CreateAction() override;

    const SharedPtr<TileConnectivityMap>& GetMap() const { return m_map; }

private:
    SharedPtr<TileConnectivityMap> m_map;
};

class ScriptedTurnEvent : public GameEvent
{
public:
    explicit ScriptedTurnEvent(const SharedPtr<Vector<AiAction>>& moves);
    GameAction* CreateAction() override;

    const SharedPtr<Vector<AiAction>>& GetMoves() const { return m_moves; }

private:
    SharedPtr<Vector<AiAction>> m_moves;
};
