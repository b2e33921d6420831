/*
 * Manages the structures a tile owns and the steps that empty it, with Collapse building on Clear
 * and the destructor sharing RemoveStructures.
 */
#include "model/Tile.h"

Tile::Tile(uint32_t index, TilePosition position) : m_index(index), m_position(position), m_name("n/a") {}

Tile::~Tile()
{
    RemoveStructures();
}

void Tile::RemoveStructures()
{
    RemoveBarrack();
    RemoveHarvester();
    RemoveCannon();
}

// State, layers, name, flags and the count of soldiers built this turn are left as they were.
void Tile::Clear()
{
    RemoveStructures();
    m_totalSoldiers = 0;
    m_activeSoldiers = 0;
    m_owner = 0;
    m_owned = 0;
}

void Tile::Collapse()
{
    Clear();
    m_layers = 0;
    m_state = kTileCollapsed;
}

void Tile::SetOwner(int32_t player)
{
    m_owner = player;
    m_owned = 1;
}

void Tile::AddBarrack()
{
    // Allocated before the old one is deleted, so a throwing allocation leaves the tile unchanged.
    BarrackState* fresh = new BarrackState();
    delete m_barrack;
    m_barrack = fresh;
}

void Tile::AddHarvester()
{
    HarvesterState* fresh = new HarvesterState();
    delete m_harvester;
    m_harvester = fresh;
}

void Tile::AddCannon()
{
    CannonState* fresh = new CannonState();
    delete m_cannon;
    m_cannon = fresh;
}

void Tile::RemoveBarrack()
{
    delete m_barrack;
    m_barrack = nullptr;
}

void Tile::RemoveHarvester()
{
    delete m_harvester;
    m_harvester = nullptr;
}

void Tile::RemoveCannon()
{
    delete m_cannon;
    m_cannon = nullptr;
}
