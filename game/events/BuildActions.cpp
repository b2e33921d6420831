#include "events/BuildActions.h"

#include "events/ActionFrameTimer.h"
#include "events/BoardAccess.h"
#include "events/BuildCommands.h"
#include "model/BarrackProperties.h"
#include "model/CannonProperties.h"
#include "model/HarvesterProperties.h"
#include "model/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/SoldierProperties.h"
#include "model/TaxiProperties.h"
#include "model/Tile.h"

namespace
{
uint32_t Price(int32_t configured)
{
    return configured > 0 ? static_cast<uint32_t>(configured) : 0;
}

// The buyer of a command that names one: it must be the player whose turn it is, as every rule of
// buying assumes.
Player* FindCurrentBuyer(const MatchSession& session, int32_t playerId)
{
    Player* player = FindSessionPlayer(session, playerId);
    if (player == nullptr || static_cast<uint32_t>(playerId) != session.GetCurrentPlayer())
    {
        return nullptr;
    }
    return player;
}

// A structure purchase the rules allow for the buyer on the tile, or null.
Tile* FindStructureTile(const MatchSession& session, int32_t playerId, int32_t tileId, uint32_t kind)
{
    Tile* tile = FindBoardTile(session, tileId);
    if (FindCurrentBuyer(session, playerId) == nullptr || tile == nullptr ||
        !CanPerformAction(session, *tile, kind))
    {
        return nullptr;
    }
    return tile;
}
} // namespace

BuildAction::BuildAction() : GameAction(true) {}

BuildAction::~BuildAction() = default;

void BuildAction::Begin()
{
    m_buildTimer = OwnedPtr<PausableTimer>(CreateActionTimer(*this));
    m_buildTimer.Get()->SetRunning(true);
    MarkBegun();
}

void BuildAction::Update()
{
    m_buildTimer.Get()->Tick();
    if (m_buildTimer.Get()->GetTime() < GetBuildTime())
    {
        return;
    }
    if (!HasParent() && !AcquireLock())
    {
        return;
    }
    MatchSession* session = GetOwner()->GetMatchSession();
    if (session != nullptr && session->HasBoard())
    {
        m_applied = Apply(*session);
    }
    Finish();
}

float BuildBarrackAction::GetBuildTime() const
{
    return GetBarrackTimeForBuild();
}

bool BuildBarrackAction::Apply(MatchSession& session)
{
    Tile* tile = FindStructureTile(session, m_event.GetPlayerId(), m_event.GetTileId(), kActionBarracks);
    if (tile == nullptr)
    {
        return false;
    }
    tile->AddBarrack();
    SpendCredits(*session.GetPlayer(session.GetCurrentPlayer()), Price(GetBarrackPrice()));
    return true;
}

float BuildCannonAction::GetBuildTime() const
{
    return GetCannonTimeForBuild();
}

bool BuildCannonAction::Apply(MatchSession& session)
{
    Tile* tile = FindStructureTile(session, m_event.GetPlayerId(), m_event.GetTileId(), kActionCannon);
    if (tile == nullptr)
    {
        return false;
    }
    tile->AddCannon();
    SpendCredits(*session.GetPlayer(session.GetCurrentPlayer()), Price(GetCannonPrice()));
    return true;
}

float BuildHarvesterAction::GetBuildTime() const
{
    return GetHarvesterTimeForBuild();
}

bool BuildHarvesterAction::Apply(MatchSession& session)
{
    Tile* tile = FindStructureTile(session, m_event.GetPlayerId(), m_event.GetTileId(), kActionHarvester);
    if (tile == nullptr)
    {
        return false;
    }
    tile->AddHarvester();
    SpendCredits(*session.GetPlayer(session.GetCurrentPlayer()), Price(GetHarvesterPrice()));
    return true;
}

float BuildShellsAction::GetBuildTime() const
{
    return GetCannonTimeForBuildShell();
}

bool BuildShellsAction::Apply(MatchSession& session)
{
    // The command names no player: the cannon tile's owner buys, and it must be the current player.
    Tile* tile = FindBoardTile(session, m_event.GetTileId());
    if (tile == nullptr || !tile->HasOwner())
    {
        return false;
    }
    Player* buyer = FindCurrentBuyer(session, tile->GetOwner());
    const int32_t number = m_event.GetNumber();
    if (buyer == nullptr || number <= 0 || static_cast<uint32_t>(number) > GetBuyableShells(*buyer, *tile))
    {
        return false;
    }
    const uint32_t count = static_cast<uint32_t>(number);
    SpendCredits(*buyer, count * Price(GetCannonShellPrice()));
    tile->SetNumTotalShells(tile->GetNumTotalShells() + count);
    tile->SetShellsBuiltThisTurn(tile->GetShellsBuiltThisTurn() + count);
    buyer->SetNumShellsToBuild(0);
    buyer->SetChosenShellsToBuild(1);
    return true;
}

float BuildSoldiersAction::GetBuildTime() const
{
    return GetSoldierTimeForBuild();
}

bool BuildSoldiersAction::Apply(MatchSession& session)
{
    Tile* tile = FindBoardTile(session, m_event.GetTileId());
    Player* buyer = FindCurrentBuyer(session, m_event.GetPlayerId());
    const int32_t number = m_event.GetNumber();
    if (tile == nullptr || buyer == nullptr || number <= 0 ||
        static_cast<uint32_t>(number) > GetBuyableSoldiers(*buyer, *tile))
    {
        return false;
    }
    const uint32_t count = static_cast<uint32_t>(number);
    tile->SetNumTotalSoldiers(tile->GetNumTotalSoldiers() + count);
    tile->SetSoldiersBuiltThisTurn(tile->GetSoldiersBuiltThisTurn() + count);
    SpendCredits(*buyer, count * Price(GetSoldierPrice()));
    buyer->SetNumSoldiersToBuild(0);
    buyer->SetChosenSoldiersToBuild(1);
    return true;
}

float BuildTaxiAction::GetBuildTime() const
{
    return GetTaxiTimeForBuild();
}

bool BuildTaxiAction::Apply(MatchSession& session)
{
    Player* buyer = FindCurrentBuyer(session, m_event.GetPlayerId());
    if (buyer == nullptr || !CanBuildTaxi(*buyer))
    {
        return false;
    }
    buyer->SetNumTaxis(buyer->GetNumTaxis() + 1);
    buyer->SetTaxisBuiltThisTurn(buyer->GetTaxisBuiltThisTurn() + 1);
    SpendCredits(*buyer, Price(GetTaxiPrice()));
    return true;
}
