#pragma once
// The interface through which game code reads (and the loader writes) one tile of a level.

#include <cstdint>

#include "Core/String.h"

class LevelTileDescription
{
public:
    virtual ~LevelTileDescription() = default;

    virtual String GetName() const = 0;
    virtual void SetName(const String& name) = 0;
    virtual int32_t GetColumn() const = 0;
    virtual void SetColumn(int32_t column) = 0;
    virtual int32_t GetRow() const = 0;
    virtual void SetRow(int32_t row) = 0;
    virtual int32_t GetNumLayers() const = 0;
    virtual void SetNumLayers(int32_t layers) = 0;
    virtual int32_t GetNumTotalSoldiers() const = 0;
    virtual void SetNumTotalSoldiers(int32_t soldiers) = 0;
    virtual int32_t GetNumActiveSoldiers() const = 0;
    virtual void SetNumActiveSoldiers(int32_t soldiers) = 0;
    virtual int32_t HasHarvester() const = 0;
    virtual void SetHasHarvester(int32_t has) = 0;
    virtual int32_t IsHarvesterActive() const = 0;
    virtual void SetHarvesterActive(int32_t active) = 0;
    virtual int32_t HasBarrack() const = 0;
    virtual void SetHasBarrack(int32_t has) = 0;
    virtual int32_t IsBarrackActive() const = 0;
    virtual void SetBarrackActive(int32_t active) = 0;
    virtual int32_t HasCannon() const = 0;
    virtual void SetHasCannon(int32_t has) = 0;
    virtual int32_t IsCannonActive() const = 0;
    virtual void SetCannonActive(int32_t active) = 0;
    virtual int32_t GetNumTotalShells() const = 0;
    virtual void SetNumTotalShells(int32_t shells) = 0;
    virtual int32_t GetNumActiveShells() const = 0;
    virtual void SetNumActiveShells(int32_t shells) = 0;
    // 0 for an unowned tile; n >= 1 gives the tile to the player in slot n - 1 of the match.
    virtual int32_t GetFaction() const = 0;
    virtual void SetFaction(int32_t faction) = 0;
};
