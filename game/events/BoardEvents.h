/*
 * Describes what happens on the board as small read-only records: the constructor sets every value
 * and there are only getters. None of the classes here declares a descriptor or registers
 * properties, in contrast to the commands, whose values can be set by name. Tiles are named by
 * index instead of by pointer, so an event doesn't hold on to a Tile.
 */
#pragma once
// Board events every machine derives by itself: harvests, layer drops, collapses and camera moves.

#include "Core/Vector3.h"
#include "events/GameEvent.h"

#include <cstdint>

class CameraMoveEvent : public GameEvent
{
public:
    // Both positions are copied into the members, so temporaries may be passed.
    CameraMoveEvent(const Vector3& startPosition, const Vector3& endPosition);
    GameAction* CreateAction() override;

    const Vector3& GetStartPosition() const { return m_startPosition; }
    const Vector3& GetEndPosition() const { return m_endPosition; }

private:
    Vector3 m_startPosition;
    Vector3 m_endPosition;
};

class HarvestTileEvent : public GameEvent
{
public:
    // The explicit keyword keeps a bare tile number from turning into an event unnoticed.
    explicit HarvestTileEvent(int32_t tileIndex);
    GameAction* CreateAction() override;

    int32_t GetTileIndex() const { return m_tileIndex; }

private:
    int32_t m_tileIndex;
};

class AutoHarvestEvent : public GameEvent
{
public:
    AutoHarvestEvent();
    GameAction* CreateAction() override;
};

class TileCollapseEvent : public GameEvent
{
public:
    TileCollapseEvent(int32_t tileIndex, int32_t faction, bool chain);
    GameAction* CreateAction() override;

    // Signed and unchecked: a user has to look it up through a checked function such as
    // FindBoardTile, which gives null for an index off the board.
    int32_t GetTileIndex() const { return m_tileIndex; }
    int32_t GetFaction() const { return m_faction; }
    bool IsChain() const { return m_chain; }

private:
    int32_t m_tileIndex;
    int32_t m_faction;
    bool m_chain;
};

class TileLayerDropEvent : public GameEvent
{
public:
    TileLayerDropEvent(int32_t tileIndex, int32_t faction, bool chain, bool delayed);
    GameAction* CreateAction() override;

    int32_t GetTileIndex() const { return m_tileIndex; }
    int32_t GetFaction() const { return m_faction; }
    bool IsChain() const { return m_chain; }
    bool IsDelayed() const { return m_delayed; }

private:
    int32_t m_tileIndex;
    int32_t m_faction;
    bool m_chain;
    bool m_delayed;
};

class SequencedCollapseEvent : public GameEvent
{
public:
    SequencedCollapseEvent(int32_t tileIndex, bool chained, float delay);
    GameAction* CreateAction() override;

    int32_t GetTileIndex() const { return m_tileIndex; }
    bool IsChained() const { return m_chained; }
    // Returned as stored; zero and negative values aren't filtered here.
    float GetDelay() const { return m_delay; }

private:
    int32_t m_tileIndex;
    bool m_chained;
    float m_delay;
};

class TileDamageEvent : public GameEvent
{
public:
    TileDamageEvent(int32_t tileIndex, bool chained, float delay, int32_t clipKind);
    GameAction* CreateAction() override;

    int32_t GetTileIndex() const { return m_tileIndex; }
    bool IsChained() const { return m_chained; }
    float GetDelay() const { return m_delay; }
    // Travels as a plain int32_t, so this header needs no include for the clips.
    int32_t GetClipKind() const { return m_clipKind; }

private:
    int32_t m_tileIndex;
    bool m_chained;
    float m_delay;
    int32_t m_clipKind;
};

// Has the same fields as ChainCollapseEvent below, but a type constant and an action of its own,
// so the two can't be swapped.
class ChainTileCollapseEvent : public GameEvent
{
public:
    ChainTileCollapseEvent(int32_t tileIndex, int32_t faction, bool final);
    GameAction* CreateAction() override;

    int32_t GetTileIndex() const { return m_tileIndex; }
    int32_t GetFaction() const { return m_faction; }
    bool IsFinal() const { return m_final; }

private:
    int32_t m_tileIndex;
    int32_t m_faction;
    bool m_final;
};

class ChainCollapseEvent : public GameEvent
{
public:
    ChainCollapseEvent(int32_t tileIndex, int32_t faction, bool final);
    GameAction* CreateAction() override;

    int32_t GetTileIndex() const { return m_tileIndex; }
    int32_t GetFaction() const { return m_faction; }
    bool IsFinal() const { return m_final; }

private:
    int32_t m_tileIndex;
    int32_t m_faction;
    bool m_final;
};
