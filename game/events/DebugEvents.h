/*
 * Holds the requests of the debug menu as small value carriers, from the turn timer to tiles,
 * players and unit counts. Values are fixed at construction and have getters but no setters, so an
 * action that starts later reads what was posted. CreateAction is the one step from request to
 * effect. Debug type ids are also turned away by DecodeEventPacket, which keeps these requests
 * from being accepted out of a peer's packet.
 */
#pragma once
// Events of the in-match debug menu; they play only on the machine that posts them.

#include "events/GameEvent.h"

#include <cstdint>

class DebugTurnTimerEvent : public GameEvent
{
public:
    explicit DebugTurnTimerEvent(int32_t mode);
    GameAction* CreateAction() override;

    // The mode is passed on as a bare number; nothing in this class interprets it or limits its
    // range.
    int32_t GetMode() const { return m_mode; }

private:
    int32_t m_mode;
};

// Has the same shape as the other single-tile events below, but stays a separate class because the
// class and its type id tell the shared action what to do with the tile.
class DebugBuildBarrackEvent : public GameEvent
{
public:
    explicit DebugBuildBarrackEvent(int32_t tileIndex);
    GameAction* CreateAction() override;

    // Not virtual and declared anew in each tile event, so code holding only a GameEvent& must
    // settle on the concrete class before it can ask for the tile.
    int32_t GetTileIndex() const { return m_tileIndex; }

private:
    int32_t m_tileIndex;
};

class DebugBuildCannonEvent : public GameEvent
{
public:
    explicit DebugBuildCannonEvent(int32_t tileIndex);
    GameAction* CreateAction() override;

    int32_t GetTileIndex() const { return m_tileIndex; }

private:
    int32_t m_tileIndex;
};

class DebugBuildHarvesterEvent : public GameEvent
{
public:
    explicit DebugBuildHarvesterEvent(int32_t tileIndex);
    GameAction* CreateAction() override;

    int32_t GetTileIndex() const { return m_tileIndex; }

private:
    int32_t m_tileIndex;
};

class DebugRaiseTileEvent : public GameEvent
{
public:
    explicit DebugRaiseTileEvent(int32_t tileIndex);
    GameAction* CreateAction() override;

    int32_t GetTileIndex() const { return m_tileIndex; }

private:
    int32_t m_tileIndex;
};

class DebugRemoveBarrackEvent : public GameEvent
{
public:
    explicit DebugRemoveBarrackEvent(int32_t tileIndex);
    GameAction* CreateAction() override;

    int32_t GetTileIndex() const { return m_tileIndex; }

private:
    int32_t m_tileIndex;
};

class DebugRemoveCannonEvent : public GameEvent
{
public:
    explicit DebugRemoveCannonEvent(int32_t tileIndex);
    GameAction* CreateAction() override;

    int32_t GetTileIndex() const { return m_tileIndex; }

private:
    int32_t m_tileIndex;
};

class DebugRemoveHarvesterEvent : public GameEvent
{
public:
    explicit DebugRemoveHarvesterEvent(int32_t tileIndex);
    GameAction* CreateAction() override;

    int32_t GetTileIndex() const { return m_tileIndex; }

private:
    int32_t m_tileIndex;
};

// The tile comes first and the player second. Both are int32_t, so swapped arguments compile
// without complaint.
class DebugSetTileOwnerEvent : public GameEvent
{
public:
    DebugSetTileOwnerEvent(int32_t tileIndex, int32_t playerIndex);
    GameAction* CreateAction() override;

    int32_t GetTileIndex() const { return m_tileIndex; }
    int32_t GetPlayerIndex() const { return m_playerIndex; }

private:
    int32_t m_tileIndex;
    // The player who is given the tile.
    int32_t m_playerIndex;
};

// Names a player only, which makes it the one event of the shared tile-state action without a tile
// index.
class DebugKillPlayerEvent : public GameEvent
{
public:
    explicit DebugKillPlayerEvent(int32_t playerIndex);
    GameAction* CreateAction() override;

    int32_t GetPlayerIndex() const { return m_playerIndex; }

private:
    int32_t m_playerIndex;
};

class DebugCreditsEvent : public GameEvent
{
public:
    DebugCreditsEvent(int32_t playerIndex, int32_t credits);
    GameAction* CreateAction() override;

    int32_t GetPlayerIndex() const { return m_playerIndex; }
    int32_t GetCredits() const { return m_credits; }

private:
    int32_t m_playerIndex;
    int32_t m_credits;
};

// Carries two counts for one tile, active before total. The constructor stores them independently
// and does not compare them.
class DebugShellsEvent : public GameEvent
{
public:
    DebugShellsEvent(int32_t tileIndex, int32_t activeShells, int32_t totalShells);
    GameAction* CreateAction() override;

    int32_t GetTileIndex() const { return m_tileIndex; }
    int32_t GetActiveShells() const { return m_activeShells; }
    int32_t GetTotalShells() const { return m_totalShells; }

private:
    int32_t m_tileIndex;
    int32_t m_activeShells;
    int32_t m_totalShells;
};

// Mirrors the shells event field for field, yet leads to DebugSoldiersAction, so the two classes
// are not interchangeable.
class DebugSoldiersEvent : public GameEvent
{
public:
    DebugSoldiersEvent(int32_t tileIndex, int32_t activeSoldiers, int32_t totalSoldiers);
    GameAction* CreateAction() override;

    int32_t GetTileIndex() const { return m_tileIndex; }
    int32_t GetActiveSoldiers() const { return m_activeSoldiers; }
    int32_t GetTotalSoldiers() const { return m_totalSoldiers; }

private:
    int32_t m_tileIndex;
    int32_t m_activeSoldiers;
    int32_t m_totalSoldiers;
};

class DebugTileDestructibleEvent : public GameEvent
{
public:
    DebugTileDestructibleEvent(int32_t tileIndex, bool destructible);
    GameAction* CreateAction() override;

    int32_t GetTileIndex() const { return m_tileIndex; }
    bool IsDestructible() const { return m_destructible; }

private:
    int32_t m_tileIndex;
    // The state the tile is to have, not a toggle: posting the same value twice asks for the same
    // result.
    bool m_destructible;
};
