#pragma once
// The interface through which game code reads one level: its grid, player count, tiles and the
// starting values of its players.

#include <cstdint>

#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "model/LevelTileDescription.h"

// Starting values of one player of a level. Nothing stores them: the level creates them all 0.
struct LevelPlayerStart
{
    int32_t credits = 0;
    uint8_t firstToMove = 0;
    int32_t faction = 0; // a Faction value
    uint32_t taxis = 0;
    uint32_t usableTaxis = 0;
    uint32_t taxisBoughtThisTurn = 0;
};

class LevelMapDescription
{
public:
    virtual ~LevelMapDescription() = default;

    // Position in the "levels" list: the map index of game setups and saved unlock flags.
    virtual int32_t GetIndex() const = 0;
    virtual void SetIndex(int32_t index) = 0;
    virtual String GetName() const = 0;
    virtual void SetName(const String& name) = 0;
    virtual int32_t GetNumColumns() const = 0;
    virtual void SetNumColumns(int32_t columns) = 0;
    virtual int32_t GetNumRows() const = 0;
    virtual void SetNumRows(int32_t rows) = 0;
    virtual int32_t GetNumPlayers() const = 0;
    virtual void SetNumPlayers(int32_t players) = 0;
    virtual Vector<LevelTileDescription*>& GetTiles() = 0;
    virtual const Vector<LevelTileDescription*>& GetTiles() const = 0;
    virtual Vector<SharedPtr<LevelPlayerStart>>& GetPlayerStarts() = 0;
    virtual const Vector<SharedPtr<LevelPlayerStart>>& GetPlayerStarts() const = 0;
};
