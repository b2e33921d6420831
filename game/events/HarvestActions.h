#pragma once
// Harvest actions: one harvester tile, the turn's automatic harvest and the power harvest. A harvest
// takes a layer off the harvester's tile and its listed neighbours and pays for each of them once the
// drops have finished; a power harvest pumps its own tile down, collapses it and damages its neighbours.

#include "Core/OwnedPtr.h"
#include "Core/PausableTimer.h"
#include "Core/Vector.h"
#include "events/GameAction.h"
#include "events/HarvestSounds.h"

#include <cstdint>

class AutoHarvestEvent;
class HarvestTileEvent;
class ManualHarvestCommand;
class MatchSession;
class Tile;

class HarvestTileAction : public GameAction
{
public:
    explicit HarvestTileAction(HarvestTileEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override;
    void Update() override;

    HarvestTileEvent& GetEvent() const { return m_event; }
    // The harvester tile first, then the neighbours that lose a layer to this harvest.
    const Vector<uint32_t>& GetHarvestList() const { return m_harvestList; }

    // Builds the list for harvester tile h of player c and marks its tiles for drop.
    static void CollectHarvestTiles(MatchSession& session, Tile& harvester, int32_t player, Vector<uint32_t>& list);

private:
    void PostNeighbourDrops(MatchSession& session);
    bool AreDropsFinished() const;
    bool AreDropsGone() const;

    HarvestTileEvent& m_event;
    uint8_t m_neighbourDropsPosted = 0;
    Vector<uint32_t> m_dropIds;
    Vector<uint32_t> m_harvestList;
    uint32_t m_ownDropId = 0;
    uint8_t m_collapsePending = 0;
    HarvestSounds* m_sounds = nullptr;
    int32_t m_faction = 0;
};

class AutoHarvestAction : public GameAction
{
public:
    explicit AutoHarvestAction(AutoHarvestEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override;
    void Update() override;

    AutoHarvestEvent& GetEvent() const { return m_event; }
    // Lent to the collapses and drops this action causes.
    HarvestSounds& GetHarvestSounds() { return m_sounds; }
    const Vector<uint32_t>& GetChildIds() const { return m_childIds; }

private:
    AutoHarvestEvent& m_event;
    Vector<uint32_t> m_childIds;
    HarvestSounds m_sounds;
};

class ManualHarvestAction : public GameAction
{
public:
    explicit ManualHarvestAction(ManualHarvestCommand& event);
    ~ManualHarvestAction() override;
    void Begin() override;
    void Update() override;

    ManualHarvestCommand& GetEvent() const { return m_event; }
    // Lent to the collapses and drops this action causes.
    HarvestSounds& GetHarvestSounds() { return m_sounds; }
    int32_t GetStage() const { return m_stage; }
    // False when the rules refused the power harvest at its start.
    bool WasAllowed() const { return m_allowed; }
    const Vector<uint32_t>& GetProtectedNeighbours() const { return m_protectedNeighbours; }

private:
    void Pump(MatchSession& session, Tile& tile);
    void ProtectNeighbours(MatchSession& session, const Tile& tile);
    void RestoreNeighbours(MatchSession& session);
    void DamageNeighbours(MatchSession& session, const Tile& tile, bool onlyOneLayer, bool skipOneLayer);
    bool AreDamageChildrenFinished() const;
    bool AreDamageChildrenGone() const;

    uint32_t m_lastPumpId = 0;
    uint8_t m_firstPump = 1;
    ManualHarvestCommand& m_event;
    Vector<uint32_t> m_damageIds;
    HarvestSounds m_sounds;
    int32_t m_stage = 0;
    OwnedPtr<PausableTimer> m_stageTimer;
    int32_t m_harvestingPlayer = 0;
    int32_t m_faction = 0;
    Vector<uint32_t> m_protectedNeighbours;
    bool m_allowed = false;
};
