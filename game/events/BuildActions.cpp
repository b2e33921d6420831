/*
 * Carries out purchases in two stages. BuildAction waits for the build time, takes the scheduler
 * lock if it has no parent, calls Apply once and finishes. Each Apply looks up what it needs
 * afresh from the command's ids and returns false before its first change if the rules refuse.
 * Otherwise it updates the tile or player, charges the price and plays the effects, so a change of
 * state during the wait is taken into account.
 */
#include "events/BuildActions.h"

#include "Audio/SoundContainer.h"
#include "Audio/SoundCues.h"
#include "Core/HashedName.h"
#include "events/ActionContext.h"
#include "events/BuildCommands.h"
#include "model/BarrackProperties.h"
#include "model/CannonProperties.h"
#include "model/FactionNames.h"
#include "model/HarvesterProperties.h"
#include "model/MatchSession.h"
#include "model/MatchSetup.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/SoldierProperties.h"
#include "model/TaxiProperties.h"
#include "model/Tile.h"
#include "progress/GameEventListener.h"
#include "ui/HudControl.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"

namespace
{
enum BuildSoundKind : int32_t
{
    kBuildSoundStructure = 0,
    kBuildSoundHarvester = 1,
    kBuildSoundSoldiers = 2,
};

// The buyer's faction sound of a purchase at the tile: "_structure_build" at the building, at the
// harvester, or "_unit_build" ("_unit_build_more" when the tile already has soldiers).
void PlayFactionBuildSound(const GameAction& action, const Tile& tile, int32_t faction, int32_t kind)
{
    // The node is asked first, then the scene; with neither, the default Vector3 is used. The ::
    // in the final call is needed, since the plain name would find this function and not the
    // shared one.
    Vector3 position;
    if (const TileNode* node = TileNodeOf(action, &tile))
    {
        position = node->GetWorldPosition();
    }
    else if (const LevelScene* scene = SceneOf(action))
    {
        position = scene->GetTileWorldPosition(tile);
    }
    ::PlayFactionBuildSound(GetFactionName(faction).Text(), kind, tile.GetNumTotalSoldiers() != 0, position);
}

uint32_t Price(int32_t configured)
{
    // A price of -5 becomes 0; cast directly it would turn into 4294967291.
    return configured > 0 ? static_cast<uint32_t>(configured) : 0;
}

// The buyer a command names: it must be the player whose turn it is, as every rule of buying assumes.
Player* FindCurrentBuyer(const GameAction& action, int32_t playerId)
{
    // With player 1 on turn, id 2 gives null even if that player exists. The null test comes
    // before the cast.
    Player* player = PlayerOf(action, playerId);
    if (player == nullptr || static_cast<uint32_t>(playerId) != SessionOf(action).GetCurrentPlayer())
    {
        return nullptr;
    }
    return player;
}

// The tile of a structure purchase the rules allow the buyer, or null.
Tile* FindStructureTile(const GameAction& action, int32_t playerId, int32_t tileId, uint32_t kind)
{
    // The buyer is only checked here, not returned. After a non-null answer the callers may take
    // the session's current player as the buyer.
    Tile* tile = TileOf(action, tileId);
    if (FindCurrentBuyer(action, playerId) == nullptr || tile == nullptr ||
        !CanPerformAction(SessionOf(action), *tile, kind))
    {
        return nullptr;
    }
    return tile;
}

int32_t BuyerFaction(const Player& buyer)
{
    // The clamp keeps an odd faction value from reaching the build effects as an index out of
    // range.
    return ClampFactionIndex(buyer.GetFaction());
}

void VibrateForLocalHuman(const GameAction& action)
{
    if (IsCurrentPlayerLocalHuman(action))
    {
        PlayVibration(action, "vibration_effect_building_placement");
    }
}
} // namespace

BuildAction::BuildAction() : GameAction(true) {}

BuildAction::~BuildAction() = default;

void BuildAction::Begin()
{
    // Made here and not in the constructor; Update uses the timer without a null test, so Begin
    // has to run first.
    m_buildTimer = OwnedPtr<PausableTimer>(CreateActionTimer(ClockOf(*this)));
    m_buildTimer.Get()->SetRunning(true);
    MarkBegun();
}

void BuildAction::Update()
{
    m_buildTimer.Get()->Tick();
    // With a build time of 2, a timer at 1.9 waits and one at 2.0 goes on; a time of 0 passes on
    // the first update.
    if (m_buildTimer.Get()->GetTime() < GetBuildTime())
    {
        return;
    }
    // A top-level action that can't get the lock tries again on the next update without restarting
    // the timer. A child skips this step and doesn't wait for a lock here.
    if (!HasParent() && !AcquireLock())
    {
        return;
    }
    MatchSession* session = FindSessionOf(*this);
    if (session != nullptr && session->HasBoard())
    {
        m_applied = Apply(*session);
    }
    // Reached even with no board or a refused purchase, so the action still ends; WasApplied tells
    // the outcomes apart.
    Finish();
}

float BuildBarrackAction::GetBuildTime() const
{
    return GetBarrackTimeForBuild();
}

bool BuildBarrackAction::Apply(MatchSession& session)
{
    Tile* tile = FindStructureTile(*this, m_event.GetPlayerId(), m_event.GetTileId(), kActionBarracks);
    if (tile == nullptr)
    {
        return false;
    }
    Player& buyer = *session.GetPlayer(session.GetCurrentPlayer());
    PlayFactionBuildSound(*this, *tile, buyer.GetFaction(), kBuildSoundStructure);
    // Listeners are told before AddBarrack runs, so one that inspects the tile during the call
    // sees it without the new barrack.
    ListenersOf(*this).OnBarrackBuilt(m_event.GetTileId());
    tile->AddBarrack();
    // Only the visual part depends on a node being there; the barrack and the price don't.
    if (TileNode* node = TileNodeOf(*this, tile))
    {
        node->AddBarrackModel();
        node->SpawnBuildBarrackEffect(BuyerFaction(buyer));
    }
    SpendCredits(buyer, Price(GetBarrackPrice()));
    VibrateForLocalHuman(*this);
    return true;
}

float BuildCannonAction::GetBuildTime() const
{
    return GetCannonTimeForBuild();
}

bool BuildCannonAction::Apply(MatchSession& session)
{
    Tile* tile = FindStructureTile(*this, m_event.GetPlayerId(), m_event.GetTileId(), kActionCannon);
    if (tile == nullptr)
    {
        return false;
    }
    Player& buyer = *session.GetPlayer(session.GetCurrentPlayer());
    PlayFactionBuildSound(*this, *tile, buyer.GetFaction(), kBuildSoundStructure);
    ListenersOf(*this).OnCannonBuilt(m_event.GetTileId());
    tile->AddCannon();
    if (TileNode* node = TileNodeOf(*this, tile))
    {
        node->AddCannonModel();
        node->SpawnBuildCannonEffect(BuyerFaction(buyer));
    }
    SpendCredits(buyer, Price(GetCannonPrice()));
    VibrateForLocalHuman(*this);
    return true;
}

float BuildHarvesterAction::GetBuildTime() const
{
    return GetHarvesterTimeForBuild();
}

bool BuildHarvesterAction::Apply(MatchSession& session)
{
    Tile* tile = FindStructureTile(*this, m_event.GetPlayerId(), m_event.GetTileId(), kActionHarvester);
    if (tile == nullptr)
    {
        return false;
    }
    Player& buyer = *session.GetPlayer(session.GetCurrentPlayer());
    // The harvester has its own sound kind; barrack and cannon share the structure one.
    PlayFactionBuildSound(*this, *tile, buyer.GetFaction(), kBuildSoundHarvester);
    ListenersOf(*this).OnHarvesterBuilt(m_event.GetTileId());
    tile->AddHarvester();
    if (TileNode* node = TileNodeOf(*this, tile))
    {
        node->AddHarvesterModel();
        node->SpawnBuildHarvesterEffect(BuyerFaction(buyer));
    }
    SpendCredits(buyer, Price(GetHarvesterPrice()));
    VibrateForLocalHuman(*this);
    return true;
}

float BuildShellsAction::GetBuildTime() const
{
    return GetCannonTimeForBuildShell();
}

bool BuildShellsAction::Apply(MatchSession& session)
{
    (void)session;
    // The command names no player: the cannon tile's owner buys, and it must be the current player.
    Tile* tile = TileOf(*this, m_event.GetTileId());
    // The owner test has to come first, because GetOwner below supplies the id of the buyer.
    if (tile == nullptr || !tile->HasOwner())
    {
        return false;
    }
    Player* buyer = FindCurrentBuyer(*this, tile->GetOwner());
    const int32_t number = m_event.GetNumber();
    // Zero and negatives are ruled out before the cast. With 3 shells buyable, a request for 3
    // goes through and one for 4 is refused whole, not cut down to 3.
    if (buyer == nullptr || number <= 0 || static_cast<uint32_t>(number) > GetBuyableShells(*buyer, *tile))
    {
        return false;
    }
    ListenersOf(*this).OnShellsBuilt(m_event.GetTileId());
    PlayBuildMenuSound(4);
    const uint32_t count = static_cast<uint32_t>(number);
    SpendCredits(*buyer, count * Price(GetCannonShellPrice()));
    // The new total is stored before the HUD is given it: 2 shells plus 3 bought shows 5.
    tile->SetNumTotalShells(tile->GetNumTotalShells() + count);
    HudOf(*this).SetTileTotalShells(tile->GetIndex(), tile->GetNumTotalShells());
    tile->SetShellsBuiltThisTurn(tile->GetShellsBuiltThisTurn() + count);
    // Resets the buyer's pending amount to 0 and the chosen one to 1, so this order isn't carried
    // into the next purchase.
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
    (void)session;
    Tile* tile = TileOf(*this, m_event.GetTileId());
    Player* buyer = FindCurrentBuyer(*this, m_event.GetPlayerId());
    const int32_t number = m_event.GetNumber();
    if (tile == nullptr || buyer == nullptr || number <= 0 ||
        static_cast<uint32_t>(number) > GetBuyableSoldiers(*buyer, *tile))
    {
        return false;
    }
    // Must stay ahead of the new total: the sound is picked by whether the tile already has
    // soldiers. After the update the count would be at least 1, so the variant for an empty tile
    // would never play.
    PlayFactionBuildSound(*this, *tile, buyer->GetFaction(), kBuildSoundSoldiers);
    const uint32_t count = static_cast<uint32_t>(number);
    tile->SetNumTotalSoldiers(tile->GetNumTotalSoldiers() + count);
    HudOf(*this).SetTileTotalSoldiers(tile->GetIndex(), tile->GetNumTotalSoldiers());
    if (TileNode* node = TileNodeOf(*this, tile))
    {
        node->SyncWalkerModel();
        node->SpawnBuildWalkerEffect(BuyerFaction(*buyer));
    }
    tile->SetSoldiersBuiltThisTurn(tile->GetSoldiersBuiltThisTurn() + count);
    // Charged for the whole batch: 3 soldiers at a price of 10 cost 30.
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
    (void)session;
    Player* buyer = FindCurrentBuyer(*this, m_event.GetPlayerId());
    // The null test guards the dereference in the rule check.
    if (buyer == nullptr || !CanBuildTaxi(*buyer))
    {
        return false;
    }
    PlayBuildMenuSound(3);
    // Taxis are counted on the player, not on a tile, so this purchase touches no tile or node.
    buyer->SetNumTaxis(buyer->GetNumTaxis() + 1);
    buyer->SetTaxisBuiltThisTurn(buyer->GetTaxisBuiltThisTurn() + 1);
    SpendCredits(*buyer, Price(GetTaxiPrice()));
    return true;
}
