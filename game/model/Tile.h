/*
 * Stores what stands on a board cell and who owns it, while the rules themselves are applied
 * elsewhere. A structure exists exactly when its pointer is set, and the tile forwards structure
 * queries through that pointer. Callers therefore ask the Has method before using a forwarding
 * one. The setters store what they are given without checking limits or keeping related counts in
 * step.
 */
#pragma once
// One cell of the board with its whole rule state: land, owner, soldiers and structures.

#include "Core/String.h"

#include <cstdint>

enum TileState : int32_t
{
    kTileStanding = 0,
    kTileCollapsed = 1,
    kTileCollapsing = 2,
};

struct TilePosition
{
    uint32_t column;
    uint32_t row;
};

class BarrackState
{
public:
    bool IsActive() const { return m_active != 0; }
    void SetActive(bool active) { m_active = active ? 1 : 0; }

private:
    uint8_t m_active = 0;
};

class HarvesterState
{
public:
    bool IsActive() const { return m_active != 0; }
    void SetActive(bool active) { m_active = active ? 1 : 0; }

private:
    uint8_t m_active = 0;
};

// Active and total shells are separate numbers, and nothing here keeps the active count within the
// total.
class CannonState
{
public:
    bool IsActive() const { return m_active != 0; }
    void SetActive(bool active) { m_active = active ? 1 : 0; }
    uint32_t GetTotalShells() const { return m_totalShells; }
    void SetTotalShells(uint32_t n) { m_totalShells = n; }
    uint32_t GetActiveShells() const { return m_activeShells; }
    void SetActiveShells(uint32_t n) { m_activeShells = n; }
    uint32_t GetShellsBuiltThisTurn() const { return m_shellsBuiltThisTurn; }
    void SetShellsBuiltThisTurn(uint32_t n) { m_shellsBuiltThisTurn = n; }

private:
    uint8_t m_active = 0;
    uint32_t m_totalShells = 0;
    uint32_t m_activeShells = 0;
    uint32_t m_shellsBuiltThisTurn = 0;
};

class Tile
{
public:
    Tile(uint32_t index, TilePosition position);
    ~Tile();
    // The tile deletes its structures through raw pointers, so a copy would lead to deleting them
    // twice.
    Tile(const Tile&) = delete;
    Tile& operator=(const Tile&) = delete;

    uint32_t GetIndex() const { return m_index; }
    const TilePosition& GetPosition() const { return m_position; }
    String GetName() const { return m_name; }
    void SetName(const String& name) { m_name = name; }

    TileState GetState() const { return m_state; }
    void SetState(TileState state) { m_state = state; }
    // Changes the state only; owner, soldiers and structures stay until Collapse removes them.
    void SetCollapsing() { m_state = kTileCollapsing; }
    void Collapse();
    void Clear();

    uint32_t GetNumLayers() const { return m_layers; }
    void SetNumLayers(uint32_t layers) { m_layers = layers; }

    bool HasOwner() const { return m_owned != 0; }
    // Meaningful only while HasOwner is true, because an unowned tile also reports 0.
    int32_t GetOwner() const { return m_owner; }
    void SetOwner(int32_t player);

    uint32_t GetNumTotalSoldiers() const { return m_totalSoldiers; }
    void SetNumTotalSoldiers(uint32_t n) { m_totalSoldiers = n; }
    uint32_t GetNumActiveSoldiers() const { return m_activeSoldiers; }
    void SetNumActiveSoldiers(uint32_t n) { m_activeSoldiers = n; }
    uint32_t GetSoldiersBuiltThisTurn() const { return m_soldiersBuiltThisTurn; }
    void SetSoldiersBuiltThisTurn(uint32_t n) { m_soldiersBuiltThisTurn = n; }

    bool IsDestructible() const { return m_destructible != 0; }
    void SetDestructible(bool destructible) { m_destructible = destructible ? 1 : 0; }
    bool IsMarkedForDrop() const { return m_markedForDrop != 0; }
    void SetMarkedForDrop(bool marked) { m_markedForDrop = marked ? 1 : 0; }
    bool IsPowerHarvesting() const { return m_powerHarvesting != 0; }
    // Works one way: no method of the tile resets this flag, Clear included.
    void SetPowerHarvesting() { m_powerHarvesting = 1; }

    bool HasBarrack() const { return m_barrack != nullptr; }
    bool HasHarvester() const { return m_harvester != nullptr; }
    bool HasCannon() const { return m_cannon != nullptr; }
    // Adding a structure that is already there replaces it with a new, inactive and empty one.
    void AddBarrack();
    // The new harvester starts inactive, so it has to be switched on with SetHarvesterActive
    // before CanPerformAction offers self-destruction.
    void AddHarvester();
    void AddCannon();
    void RemoveBarrack();
    void RemoveHarvester();
    void RemoveCannon();

    // These require the structure to exist.
    bool IsBarrackActive() const { return m_barrack->IsActive(); }
    void SetBarrackActive(bool active) { m_barrack->SetActive(active); }
    bool IsHarvesterActive() const { return m_harvester->IsActive(); }
    void SetHarvesterActive(bool active) { m_harvester->SetActive(active); }
    bool IsCannonActive() const { return m_cannon->IsActive(); }
    void SetCannonActive(bool active) { m_cannon->SetActive(active); }
    uint32_t GetNumTotalShells() const { return m_cannon->GetTotalShells(); }
    void SetNumTotalShells(uint32_t n) { m_cannon->SetTotalShells(n); }
    uint32_t GetNumActiveShells() const { return m_cannon->GetActiveShells(); }
    void SetNumActiveShells(uint32_t n) { m_cannon->SetActiveShells(n); }
    uint32_t GetShellsBuiltThisTurn() const { return m_cannon->GetShellsBuiltThisTurn(); }
    void SetShellsBuiltThisTurn(uint32_t n) { m_cannon->SetShellsBuiltThisTurn(n); }

private:
    void RemoveStructures();

    // A new tile starts as collapsed, without layers or owner, and must be set to standing before
    // the rules accept it for building or as a destination.
    TileState m_state = kTileCollapsed;
    uint32_t m_layers = 0;
    int32_t m_owner = 0;
    // Separate from m_owner because 0 is a valid player index and cannot also stand for nobody.
    uint8_t m_owned = 0;
    uint32_t m_index;
    TilePosition m_position;
    uint32_t m_totalSoldiers = 0;
    // The soldiers able to move, as opposed to all those present. Callers must update both counts.
    uint32_t m_activeSoldiers = 0;
    // Belongs to the tile, not the barrack, so replacing the barrack does not restart the turn's
    // quota. The shell counter lives in the cannon and starts at 0 with a new one.
    uint32_t m_soldiersBuiltThisTurn = 0;
    uint8_t m_destructible = 1;
    uint8_t m_markedForDrop = 0;
    uint8_t m_powerHarvesting = 0;
    String m_name;
    // These three are owned by the tile; null means that the structure is absent.
    BarrackState* m_barrack = nullptr;
    HarvesterState* m_harvester = nullptr;
    CannonState* m_cannon = nullptr;
};
