/*
 * Follows the events of a match and unlocks achievements once their conditions hold. The set
 * chooses listeners by game mode when it is constructed, leaves out achievements already unlocked,
 * and forwards events to its children. A listener keeps its own flags across events; some decide
 * when the match is won, others unlock on the event itself. The flags are not rebuilt from the
 * board, so the set has to exist before the first event that matters. Handlers for moves, shots
 * and collapses read the board as it stands before the action takes effect.
 */
#include "progress/MatchListeners.h"

#include "Core/OwnedPtr.h"
#include "model/ActionTargets.h"
#include "model/Board.h"
#include "model/LevelRecords.h"
#include "model/MatchSession.h"
#include "model/MatchSetup.h"
#include "model/MatchView.h"
#include "model/Player.h"
#include "model/Scores.h"
#include "model/SessionProperties.h"
#include "model/StepTable.h"
#include "model/Tile.h"
#include "progress/PlayerProgress.h"

namespace
{

// These values are the ids handed to the achievement service and to the factory, so renumbering
// one changes which achievement is asked about and unlocked.
enum AchievementId : uint32_t
{
    kManualOverride = 0,
    kOneAtATime = 1,
    kFinanciallyIndependent = 2,
    kUseItWisely = 3,
    kMovingThroughTheRanks = 4,
    kFearOfFlying = 5,
    kWithCannon = 6,
    kIslandOfDoom = 7,
    kLostInTheWave = 8,
    kGlobalWarfare = 9,
    kDaylightSaving = 10,
    kGotItCovered = 11,
};

constexpr uint32_t kCauseAutomaticHarvest = 1;
constexpr uint32_t kCausePowerHarvest = 37;
constexpr uint32_t kTitlesForRanks = 9;
constexpr uint32_t kDirections = 6;
// A neighbour with this many layers or more rules an island out; two layers are still accepted.
constexpr uint32_t kTallNeighbourLayers = 3;

// Wins a match with a power harvest of its own tile and without losing a harvester tile.
class ManualOverrideListener final : public AchievementListener
{
public:
    ManualOverrideListener(MatchView* match, const ProgressServices& services)
        : AchievementListener(match, services, kManualOverride)
    {
    }

    // Sorts the collapses of local harvester tiles into two groups. A power harvest that brings
    // down its own tile earns the first half of the condition. Any other cause, including a power
    // harvest on a neighbouring tile, spoils the match for good.
    void OnCollapseCaused(int32_t collapsed, int32_t cause, uint32_t causeKind,
                          int32_t currentPlayer) override
    {
        (void)currentPlayer;
        const Tile* tile = IsActive() ? FindTile(collapsed) : nullptr;
        if (tile == nullptr || !IsLocalTile(*tile) || !tile->HasHarvester())
        {
            return;
        }
        if (causeKind == kCausePowerHarvest && cause == collapsed)
        {
            m_powerHarvested = true;
        }
        else
        {
            m_intact = false;
        }
    }

    // The move has not happened yet, so the owners are still the old ones and the loss of the tile
    // has to be predicted.
    void OnUnitsMoving(int32_t source, int32_t target, bool byCarrier) override
    {
        (void)byCarrier;
        if (!IsActive())
        {
            return;
        }
        const Tile* from = FindTile(source);
        const Tile* to = FindTile(target);
        if (from != nullptr && to != nullptr && !IsLocalTile(*from) && IsLocalTile(*to) &&
            to->HasHarvester() && PredictsCapture(*from, *to))
        {
            m_intact = false;
        }
    }

    // Gives the local player a whole turn to replace a missing harvester. Starting a turn without
    // one only raises a flag; the match is spoiled if the flag is still up when another player's
    // turn starts.
    void OnTurnStarted(int32_t player) override
    {
        if (!IsActive() || !IsPlayer(player))
        {
            return;
        }
        if (IsLocal(player))
        {
            m_noHarvester = !OwnsHarvester();
        }
        else if (m_noHarvester)
        {
            m_intact = false;
        }
    }

    void OnHarvesterBuilt(int32_t tile) override
    {
        const Tile* built = IsActive() ? FindTile(tile) : nullptr;
        if (built != nullptr && IsLocalTile(*built))
        {
            // Building one during the turn lowers the flag, so the next player's turn start does
            // no harm.
            m_noHarvester = false;
        }
    }

    void OnMatchWon(int32_t winner) override
    {
        if (IsActive() && IsLocal(winner) && m_powerHarvested && m_intact)
        {
            Unlock();
        }
    }

private:
    bool OwnsHarvester() const
    {
        const Board* board = GetSession()->GetBoard();
        // Without a board the loop does not run, and the player counts as owning no harvester.
        for (uint32_t i = 0; board != nullptr && i < board->GetNumTiles(); ++i)
        {
            const Tile& tile = *board->GetTile(i);
            if (IsLocalTile(tile) && tile.HasHarvester())
            {
                return true;
            }
        }
        return false;
    }

    bool m_powerHarvested = false;
    // Goes from true to false once and is not set back; a later power harvest cannot make up for a
    // loss.
    bool m_intact = true;
    bool m_noHarvester = false;
};

// Wins attacking one opponent at a time: a new target only once the last one is out.
class OneAtATimeListener final : public AchievementListener
{
public:
    OneAtATimeListener(MatchView* match, const ProgressServices& services)
        : AchievementListener(match, services, kOneAtATime)
    {
    }

    // After one breach the listener turns inactive, so its handlers return early and the win no
    // longer unlocks anything.
    bool IsActive() const override { return m_ok && AchievementListener::IsActive(); }

    void OnUnitsMoving(int32_t source, int32_t target, bool byCarrier) override
    {
        (void)byCarrier;
        Attack(source, target);
    }

    void OnShellFired(int32_t cannon, int32_t target) override { Attack(cannon, target); }

    // Fails the run when another player knocks out someone who is not the current target. With
    // player 2 as target, player 3 may eliminate player 2 but not player 1. Before a first target
    // is chosen, any elimination by another player fails it.
    void OnPlayerEliminated(int32_t eliminating, int32_t eliminated) override
    {
        if (!IsActive() || !IsPlayer(eliminating) || !IsPlayer(eliminated) || IsLocal(eliminating) ||
            (m_hasTarget && eliminated == m_target))
        {
            return;
        }
        m_ok = false;
    }

    void OnMatchWon(int32_t winner) override
    {
        if (IsActive() && IsLocal(winner))
        {
            Unlock();
        }
    }

private:
    // Shared by moves and shots. The first attack on an opponent fixes the target, and attacks on
    // unowned or local tiles are ignored. With player 1 as target, attacking player 2 fails the
    // run unless player 1 is already out, in which case player 2 becomes the target.
    void Attack(int32_t source, int32_t target)
    {
        if (!IsActive())
        {
            return;
        }
        const Tile* from = FindTile(source);
        const Tile* to = FindTile(target);
        if (from == nullptr || to == nullptr || !IsLocalTile(*from) || !to->HasOwner() || IsLocalTile(*to) ||
            !IsPlayer(to->GetOwner()))
        {
            return;
        }
        const int32_t owner = to->GetOwner();
        if (!m_hasTarget)
        {
            m_hasTarget = true;
            m_target = owner;
        }
        else if (owner != m_target)
        {
            // The stored target passed the IsPlayer check before it was saved, so it can be used
            // as an index here.
            if (GetSession()->GetPlayer(static_cast<uint32_t>(m_target))->IsEliminated())
            {
                m_target = owner;
            }
            else
            {
                m_ok = false;
            }
        }
    }

    bool m_hasTarget = false;
    // Means something only while m_hasTarget is set, since 0 is also a valid player index.
    int32_t m_target = 0;
    bool m_ok = true;
};

// Wins without a collapse changing the income of the opening board.
class FinanciallyIndependentListener final : public AchievementListener
{
public:
    FinanciallyIndependentListener(MatchView* match, const ProgressServices& services)
        : AchievementListener(match, services, kFinanciallyIndependent)
    {
    }

    bool IsActive() const override { return m_ok && AchievementListener::IsActive(); }

    // Takes the opening income from the number of standing tiles at the local player's first turn;
    // later collapses are measured against this value, not against the previous one.
    void OnFirstTurnStarted(int32_t player) override
    {
        const Board* board = GetSession() != nullptr ? GetSession()->GetBoard() : nullptr;
        if (!IsActive() || !IsLocal(player) || board == nullptr)
        {
            return;
        }
        const uint32_t standing = board->CountStandingTiles();
        m_startIncome = LookUpStepTable(standing);
        const StepTable& table = GetSessionTurnIncome();
        const uint32_t size = table.Size();
        // Looks at the fourth and second entries from the end, so for a table of 8 at entries 4
        // and 6. If both exceed the number of standing tiles, any collapse at all will fail the
        // run. The size check keeps the index from wrapping below zero.
        m_steep = size >= 4 && static_cast<uint32_t>(table.At(size - 4)) > standing &&
                  static_cast<uint32_t>(table.At(size - 2)) > standing;
    }

    void OnCollapseCaused(int32_t collapsed, int32_t cause, uint32_t causeKind,
                          int32_t currentPlayer) override
    {
        (void)collapsed;
        (void)cause;
        (void)causeKind;
        (void)currentPlayer;
        const Board* board = GetSession() != nullptr ? GetSession()->GetBoard() : nullptr;
        if (!IsActive() || board == nullptr)
        {
            return;
        }
        const uint32_t standing = board->CountStandingTiles();
        // The collapsing tile is still counted as standing, so the income is looked up for one
        // tile fewer: with 20 standing, for 19. Zero stays zero instead of wrapping round.
        if (m_steep || LookUpStepTable(standing > 0 ? standing - 1 : 0) != m_startIncome)
        {
            m_ok = false;
        }
    }

    void OnMatchWon(int32_t winner) override
    {
        if (IsActive() && IsLocal(winner))
        {
            Unlock();
        }
    }

private:
    int32_t m_startIncome = 0;
    bool m_steep = false;
    bool m_ok = true;
};

// Eliminates a player who still had credits, a carrier and land.
class UseItWiselyListener final : public AchievementListener
{
public:
    UseItWiselyListener(MatchView* match, const ProgressServices& services)
        : AchievementListener(match, services, kUseItWisely)
    {
    }

    // Relies on the event arriving while the loser still holds their belongings. Credits, carriers
    // and land are read at this moment and all three must be above zero.
    void OnEliminationBonus(int32_t eliminating, int32_t eliminated) override
    {
        if (!IsActive() || !IsLocal(eliminating) || !IsPlayer(eliminated))
        {
            return;
        }
        const MatchSession& session = *GetSession();
        const Player& loser = *session.GetPlayer(static_cast<uint32_t>(eliminated));
        if (loser.GetCredits() > 0 && loser.GetNumTaxis() > 0 && CountOwnedTiles(session, loser) > 0)
        {
            Unlock();
        }
    }
};

// Wins any match with at least nine titles unlocked; the course of the match plays no part.
class MovingThroughTheRanksListener final : public AchievementListener
{
public:
    MovingThroughTheRanksListener(MatchView* match, const ProgressServices& services)
        : AchievementListener(match, services, kMovingThroughTheRanks)
    {
    }

    void OnMatchWon(int32_t winner) override
    {
        const PlayerProgress* progress = GetProgress();
        if (!IsActive() || !IsLocal(winner) || progress == nullptr)
        {
            return;
        }
        // Titles are counted at the moment of the win, so one earned by this same win counts only
        // if it was recorded before this handler runs.
        uint32_t titles = 0;
        for (uint32_t id = 0; id < PlayerProgress::kTitleCount; ++id)
        {
            titles += progress->IsTitleUnlocked(id) ? 1 : 0;
        }
        if (titles >= kTitlesForRanks)
        {
            Unlock();
        }
    }
};

// Wins without ever moving by carrier.
class FearOfFlyingListener final : public AchievementListener
{
public:
    FearOfFlyingListener(MatchView* match, const ProgressServices& services)
        : AchievementListener(match, services, kFearOfFlying)
    {
    }

    // One flight makes the listener inactive for the rest of the match.
    bool IsActive() const override { return !m_flew && AchievementListener::IsActive(); }

    void OnUnitsMoving(int32_t source, int32_t target, bool byCarrier) override
    {
        (void)target;
        // Whoever owns the source tile is the one moving. The target is ignored, so a carrier trip
        // between two local tiles counts as flying too.
        const Tile* from = IsActive() && byCarrier ? FindTile(source) : nullptr;
        if (from != nullptr && IsLocalTile(*from))
        {
            m_flew = true;
        }
    }

    void OnMatchWon(int32_t winner) override
    {
        if (IsActive() && IsLocal(winner))
        {
            Unlock();
        }
    }

private:
    bool m_flew = false;
};

// Fires a captured loaded cannon at the player it was taken from.
class WithCannonListener final : public AchievementListener
{
public:
    WithCannonListener(MatchView* match, const ProgressServices& services)
        : AchievementListener(match, services, kWithCannon)
    {
    }

    // Fills the table from the opening board on the first such event, whichever player it is for.
    // The m_filled flag stops later events from overwriting captures that have been tracked since.
    void OnFirstTurnStarted(int32_t player) override
    {
        (void)player;
        const Board* board = GetSession() != nullptr ? GetSession()->GetBoard() : nullptr;
        if (!IsActive() || m_filled || board == nullptr)
        {
            return;
        }
        m_filled = true;
        m_table.Resize(board->GetNumTiles());
        for (uint32_t i = 0; i < board->GetNumTiles(); ++i)
        {
            const Tile& tile = *board->GetTile(i);
            if (!tile.HasOwner() || !tile.HasCannon())
            {
                continue;
            }
            m_table.At(i).player = tile.GetOwner();
            m_table.At(i).state =
                IsLocalTile(tile) ? kOwnCannon : (tile.GetNumTotalShells() > 0 ? kEnemyLoaded : kEnemyEmpty);
        }
    }

    // A new cannon starts without shells, so an opponent's is entered as empty. The player field
    // is left alone, because a capture sets it.
    void OnCannonBuilt(int32_t tile) override
    {
        Entry* entry = nullptr;
        const Tile* built = Find(tile, entry);
        if (built != nullptr)
        {
            entry->state = IsLocalTile(*built) ? kOwnCannon : kEnemyEmpty;
        }
    }

    // Only opponents' cannons become loaded here. A captured empty cannon stays empty in the table
    // even if the local player adds shells, so it cannot earn the achievement with them.
    void OnShellsBuilt(int32_t cannon) override
    {
        Entry* entry = nullptr;
        const Tile* tile = Find(cannon, entry);
        if (tile != nullptr && !IsLocalTile(*tile) && entry->state != kOwnCannon)
        {
            entry->state = kEnemyLoaded;
        }
    }

    void OnCollapseCaused(int32_t collapsed, int32_t cause, uint32_t causeKind,
                          int32_t currentPlayer) override
    {
        (void)cause;
        (void)causeKind;
        (void)currentPlayer;
        Entry* entry = nullptr;
        if (Find(collapsed, entry) != nullptr)
        {
            // The cannon is gone with its tile, so a later one on the same index must not inherit
            // its history.
            entry->state = kNone;
        }
    }

    void OnUnitsMoving(int32_t source, int32_t target, bool byCarrier) override
    {
        (void)byCarrier;
        Entry* entry = nullptr;
        const Tile* to = Find(target, entry);
        const Tile* from = to != nullptr ? FindTile(source) : nullptr;
        if (from == nullptr)
        {
            return;
        }
        // A cannon listed as the local player's own keeps that state when an opponent takes it, so
        // winning it back does not count as a capture.
        if (IsLocalTile(*from) && to->HasOwner() && !IsLocalTile(*to) && to->HasCannon() &&
            entry->state != kOwnCannon && PredictsCapture(*from, *to))
        {
            // Shells and owner are read before the move, so they describe the cannon as it was
            // taken. The stored player is whoever held it last, not necessarily its builder.
            entry->state = to->GetNumTotalShells() > 0 ? kCapturedLoaded : kCapturedEmpty;
            entry->player = to->GetOwner();
        }
        else if (IsLocalTile(*to) && !IsLocalTile(*from) &&
                 (entry->state == kCapturedEmpty || entry->state == kCapturedLoaded) &&
                 PredictsCapture(*from, *to))
        {
            // A captured cannon lost to an opponent becomes an ordinary enemy cannon again and can
            // be captured anew.
            entry->state = entry->state == kCapturedLoaded ? kEnemyLoaded : kEnemyEmpty;
            entry->player = to->GetOwner();
        }
    }

    // Tests for the achievement before updating the shell state, as the last captured shell still
    // counts. Take a cannon captured from player 2 with two shells: firing at player 3 leaves it
    // loaded, and firing at player 2 next unlocks. With only one shell, the shot at player 3 would
    // have emptied it.
    void OnShellFired(int32_t cannon, int32_t target) override
    {
        Entry* entry = nullptr;
        const Tile* from = Find(cannon, entry);
        const Tile* to = from != nullptr ? FindTile(target) : nullptr;
        if (to == nullptr)
        {
            return;
        }
        if (IsLocalTile(*from) && to->HasOwner() && !IsLocalTile(*to) && entry->state == kCapturedLoaded &&
            to->GetOwner() == entry->player)
        {
            Unlock();
        }
        // The last shell is leaving.
        if (from->HasCannon() && from->GetNumTotalShells() == 1)
        {
            if (entry->state == kEnemyLoaded)
            {
                entry->state = kEnemyEmpty;
            }
            else if (entry->state == kCapturedLoaded)
            {
                entry->state = kCapturedEmpty;
            }
        }
    }

private:
    // Captured states apply to cannons the local player took from an opponent. Only
    // kCapturedLoaded can lead to the unlock.
    enum CannonState : uint8_t
    {
        kNone = 0,
        kOwnCannon = 1,
        kEnemyEmpty = 2,
        kEnemyLoaded = 3,
        kCapturedEmpty = 4,
        kCapturedLoaded = 5,
    };

    // One record per tile index. Once a cannon is captured, the player is the one it was taken
    // from and so the one to fire at.
    struct Entry
    {
        int32_t player = -1;
        uint8_t state = kNone;
    };

    // The tile and its entry; null while inactive, before the table is filled or for a tile the
    // table does not hold.
    const Tile* Find(int32_t index, Entry*& entry)
    {
        if (!IsActive() || !m_filled)
        {
            return nullptr;
        }
        const Tile* tile = FindTile(index);
        // A negative index turns into a huge unsigned value and fails the size check. The entry is
        // left unset on this path, so callers test the returned tile first.
        if (tile == nullptr || static_cast<uint32_t>(index) >= m_table.Size())
        {
            return nullptr;
        }
        entry = &m_table.At(static_cast<uint32_t>(index));
        return tile;
    }

    Vector<Entry> m_table;
    bool m_filled = false;
};

// Takes a small island from an opponent and builds a harvester on it in the same turn.
class IslandOfDoomListener final : public AchievementListener
{
public:
    IslandOfDoomListener(MatchView* match, const ProgressServices& services)
        : AchievementListener(match, services, kIslandOfDoom)
    {
    }

    // Records a target before the units land, while the island can still be judged in its enemy
    // state. An unowned target needs no capture forecast, but an owned one must be predicted to
    // fall.
    void OnUnitsMoving(int32_t source, int32_t target, bool byCarrier) override
    {
        (void)byCarrier;
        if (!IsActive())
        {
            return;
        }
        const Tile* from = FindTile(source);
        const Tile* to = FindTile(target);
        if (from == nullptr || to == nullptr || !IsLocalTile(*from) || IsLocalTile(*to))
        {
            return;
        }
        if (to->HasOwner() && !PredictsCapture(*from, *to))
        {
            return;
        }
        if (IsIsland(*to))
        {
            m_candidates.PushBack(target);
        }
    }

    void OnTurnStarted(int32_t player) override
    {
        if (IsPlayer(player))
        {
            // Emptied at the start of every player's turn, which is what limits the harvester to
            // the turn of the landing.
            m_candidates.Resize(0);
        }
    }

    void OnHarvesterBuilt(int32_t tile) override
    {
        if (!IsActive())
        {
            return;
        }
        // The builder is not checked, because only moves from local tiles add candidates and these
        // do not survive the turn.
        for (uint32_t i = 0; i < m_candidates.Size(); ++i)
        {
            if (m_candidates.At(i) == tile)
            {
                Unlock();
                return;
            }
        }
    }

private:
    // Treats the target and its standing neighbours as the island. It needs at least two tiles, no
    // land beyond them, no harvester, no local tile and no owned tile taller than the target. At
    // least one owned tile must hold soldiers, a barrack or a cannon.
    bool IsIsland(const Tile& target) const
    {
        const Board& board = *GetSession()->GetBoard();
        Vector<const Tile*> island;
        island.PushBack(&target);
        for (uint32_t d = 0; d < kDirections; ++d)
        {
            if (!board.HasNeighbour(&target, d) ||
                board.GetNeighbour(&target, d)->GetState() != kTileStanding)
            {
                continue;
            }
            const Tile* neighbour = board.GetNeighbour(&target, d);
            island.PushBack(neighbour);
            if (neighbour->GetNumLayers() >= kTallNeighbourLayers)
            {
                return false;
            }
            // The three sides facing away from the target must be open sea.
            for (uint32_t turn : {kDirections - 1, 0u, 1u})
            {
                // Adding five modulo six steps one direction back without going below zero. For
                // direction 0 the sides are 5, 0 and 1; for direction 5 they are 4, 5 and 0. The
                // remaining sides face the target or tiles next to it, which the outer loop visits
                // itself.
                const uint32_t side = (d + turn) % kDirections;
                if (board.HasNeighbour(neighbour, side) &&
                    board.GetNeighbour(neighbour, side)->GetState() == kTileStanding)
                {
                    return false;
                }
            }
        }
        // The target is always in the list, so a size of one means it stands alone.
        if (island.Size() < 2)
        {
            return false;
        }
        bool occupied = false;
        for (uint32_t i = 0; i < island.Size(); ++i)
        {
            const Tile& tile = *island.At(i);
            if (tile.HasHarvester())
            {
                return false;
            }
            // An unowned tile is spared the height comparison with the target and cannot make the
            // island occupied, though the harvester and tall neighbour checks still apply to it.
            if (!tile.HasOwner())
            {
                continue;
            }
            if (IsLocalTile(tile) || tile.GetNumLayers() > target.GetNumLayers())
            {
                return false;
            }
            occupied = occupied || tile.GetNumTotalSoldiers() > 0 || tile.HasBarrack() || tile.HasCannon();
        }
        return occupied;
    }

    Vector<int32_t> m_candidates;
};

// Sinks an occupied enemy tile by a shell or a power harvest.
class LostInTheWaveListener final : public AchievementListener
{
public:
    LostInTheWaveListener(MatchView* match, const ProgressServices& services)
        : AchievementListener(match, services, kLostInTheWave)
    {
    }

    // Counts only collapses during the local player's turn, and only of tiles that belong to an
    // opponent at that moment.
    void OnCollapseCaused(int32_t collapsed, int32_t cause, uint32_t causeKind,
                          int32_t currentPlayer) override
    {
        if (!IsActive() || !IsLocal(currentPlayer))
        {
            return;
        }
        const Tile* tile = FindTile(collapsed);
        if (tile == nullptr || !tile->HasOwner() || IsLocalTile(*tile))
        {
            return;
        }
        const bool occupied = tile->GetNumTotalSoldiers() > 0 || tile->HasHarvester() || tile->HasBarrack() ||
                              tile->HasCannon();
        // A tile that caused its own collapse does not count, nor does an automatic harvest. Every
        // other kind of cause is accepted.
        if (occupied && cause != collapsed && causeKind != kCauseAutomaticHarvest)
        {
            Unlock();
        }
    }
};

// Wins a match while the campaign total is the highest possible, meaning top points on each map.
class GlobalWarfareListener final : public AchievementListener
{
public:
    GlobalWarfareListener(MatchView* match, const ProgressServices& services)
        : AchievementListener(match, services, kGlobalWarfare)
    {
    }

    void OnMatchWon(int32_t winner) override
    {
        const PlayerProgress* progress = GetProgress();
        // Without a campaign there is nothing to have won everywhere.
        const std::size_t maps = g_campaignInfo != nullptr ? GetCampaignMaps().Size() : 0;
        // The total must match exactly: if the best placing gave 3 points on 10 maps, it would
        // have to be 30. The test for zero maps matters because 0 points would otherwise equal 0
        // and unlock on any win.
        if (IsActive() && IsLocal(winner) && progress != nullptr && maps > 0 &&
            SumCampaignPoints(*progress) == GetMaxPlacingPoints() * maps)
        {
            Unlock();
        }
    }
};

// Wins without letting a turn time out.
class DaylightSavingListener final : public AchievementListener
{
public:
    DaylightSavingListener(MatchView* match, const ProgressServices& services)
        : AchievementListener(match, services, kDaylightSaving)
    {
    }

    // A single expired turn of the local player ends the attempt; opponents' expired turns have no
    // effect.
    bool IsActive() const override { return !m_timedOut && AchievementListener::IsActive(); }

    void OnTurnTimeExpired(int32_t player) override
    {
        if (IsActive() && IsLocal(player))
        {
            m_timedOut = true;
        }
    }

    void OnMatchWon(int32_t winner) override
    {
        if (IsActive() && IsLocal(winner))
        {
            Unlock();
        }
    }

private:
    bool m_timedOut = false;
};

// Starts a turn with every standing tile within reach of a loaded cannon of one's own.
class GotItCoveredListener final : public AchievementListener
{
public:
    GotItCoveredListener(MatchView* match, const ProgressServices& services)
        : AchievementListener(match, services, kGotItCovered)
    {
    }

    // Checked afresh at each local turn start, with nothing remembered from earlier turns.
    void OnTurnStarted(int32_t player) override
    {
        const MatchSession* session = GetSession();
        if (IsActive() && IsLocal(player) && session != nullptr && session->GetBoard() != nullptr &&
            IsBoardCovered(*session))
        {
            Unlock();
        }
    }

private:
    // Marks the tiles that need no cover, adds the reach of each loaded local cannon, and then
    // looks for a gap.
    bool IsBoardCovered(const MatchSession& session) const
    {
        const Board& board = *session.GetBoard();
        const uint32_t count = board.GetNumTiles();
        Vector<bool> covered;
        covered.Resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Tiles that are not standing start as covered, so the last loop can treat all indices
            // alike.
            covered.At(i) = board.GetTile(i)->GetState() != kTileStanding;
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            const Tile& tile = *board.GetTile(i);
            // Asks for active shells, so a cannon counts only if at least one of its shells is
            // active.
            if (!IsLocalTile(tile) || !tile.HasCannon() || tile.GetNumActiveShells() == 0)
            {
                continue;
            }
            // The owning pointer releases the target set at the end of each pass, also when the
            // loop moves on early.
            OwnedPtr<ActionTargetSet> targets(GetActionTargets(session, tile, kRangeCannon));
            if (targets.Get() == nullptr)
            {
                continue;
            }
            for (auto it = targets->begin(); it != targets->end(); ++it)
            {
                // A cannon never covers its own tile.
                if (it.Key() < count && it.Key() != i)
                {
                    // Because a cannon skips its own index, the standing tile it is on must be
                    // reached by a second loaded cannon.
                    covered.At(it.Key()) = true;
                }
            }
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!covered.At(i))
            {
                return false;
            }
        }
        return true;
    }
};

} // namespace

// Also false without an achievement service, so a handler that asks this first may call Unlock
// without a null check. Asking the service each time also retires the listener if the achievement
// was unlocked elsewhere.
bool AchievementListener::IsActive() const
{
    return !m_done && m_services.achievements != nullptr &&
           !m_services.achievements->IsAchievementUnlocked(m_id);
}

// Must only be called while IsActive holds, since the service pointer is used unchecked.
void AchievementListener::Unlock()
{
    // Set before the service is called, so an event raised during the unlock already finds this
    // listener inactive.
    m_done = true;
    m_services.achievements->UnlockAchievement(m_id);
}

// Returns a new object that the caller has to take over, or null for an unknown id. A new
// achievement needs a case here as well as an AddListener call in the set's constructor.
AchievementListener* CreateAchievementListener(MatchView* match, const ProgressServices& services,
                                               uint32_t id)
{
    switch (id)
    {
    case kManualOverride:
        return new ManualOverrideListener(match, services);
    case kOneAtATime:
        return new OneAtATimeListener(match, services);
    case kFinanciallyIndependent:
        return new FinanciallyIndependentListener(match, services);
    case kUseItWisely:
        return new UseItWiselyListener(match, services);
    case kMovingThroughTheRanks:
        return new MovingThroughTheRanksListener(match, services);
    case kFearOfFlying:
        return new FearOfFlyingListener(match, services);
    case kWithCannon:
        return new WithCannonListener(match, services);
    case kIslandOfDoom:
        return new IslandOfDoomListener(match, services);
    case kLostInTheWave:
        return new LostInTheWaveListener(match, services);
    case kGlobalWarfare:
        return new GlobalWarfareListener(match, services);
    case kDaylightSaving:
        return new DaylightSavingListener(match, services);
    case kGotItCovered:
        return new GotItCoveredListener(match, services);
    default:
        return nullptr;
    }
}

// The selection is made once and depends on the mode, the campaign faction, the opponents and the
// number of players at this moment. Without a match or session the set stays empty and its events
// reach nobody.
AchievementListenerSet::AchievementListenerSet(MatchView* match, const ProgressServices& services)
    : m_match(match), m_services(services)
{
    const MatchSession* session = match != nullptr ? match->GetMatchSession() : nullptr;
    if (session == nullptr)
    {
        return;
    }
    const GameMode mode = match->GetGameMode();
    if (mode == kGameModeCampaign)
    {
        // Each of these factions has one achievement of its own, and a map of any other faction
        // adds none.
        switch (GetCampaignFaction(session->GetCampaignMapIndex()))
        {
        case kFactionKangaroo:
            AddListener(kLostInTheWave);
            break;
        case kFactionEmpire:
            AddListener(kFearOfFlying);
            break;
        case kFactionPirates:
            AddListener(kIslandOfDoom);
            break;
        case kFactionKartel:
            AddListener(kWithCannon);
            break;
        default:
            break;
        }
        AddListener(kGlobalWarfare);
    }
    else if (mode == kGameModeLocal)
    {
        // Stays true only if everyone but the local user is a computer at the skilled or expert
        // level. One human or one weaker computer opponent makes it false.
        bool fairOpponents = true;
        for (uint32_t i = 0; i < session->GetNumPlayers(); ++i)
        {
            const Player& player = *session->GetPlayer(i);
            if (static_cast<int32_t>(i) == FindLocalUserPlayer(*session))
            {
                continue;
            }
            const ComputerLevel level = player.GetComputerLevel();
            fairOpponents = fairOpponents && player.IsComputer() &&
                            (level == kComputerSkilled || level == kComputerExpert);
        }
        // When the session property turns the check off, the opponents no longer matter.
        if (fairOpponents || !GetSessionEnableAiCheckForTrophies())
        {
            AddListener(kDaylightSaving);
            AddListener(kUseItWisely);
            AddListener(kFinanciallyIndependent);
            AddListener(kGotItCovered);
            // These two are offered only in matches with exactly four players, counting the local
            // one.
            if (session->GetNumPlayers() == 4)
            {
                AddListener(kOneAtATime);
                AddListener(kManualOverride);
            }
        }
    }
    // Added in every mode, including those that match neither branch above.
    AddListener(kMovingThroughTheRanks);
}

// Skipping unlocked achievements here keeps listeners out of the set that would be inactive from
// the start.
void AchievementListenerSet::AddListener(uint32_t id)
{
    if (m_services.achievements == nullptr || m_services.achievements->IsAchievementUnlocked(id))
    {
        return;
    }
    AchievementListener* listener = CreateAchievementListener(m_match, m_services, id);
    if (listener != nullptr)
    {
        // The shared pointer takes ownership of the listener the factory created.
        m_children.PushBack(SharedPtr<AchievementListener>(listener));
    }
}

// Forwards through a pointer to the base class method, so the call is virtual and reaches a
// child's override. An event that a listener handles needs such a forward in this set, or the
// listener will not hear of it.
void AchievementListenerSet::OnMatchWon(int32_t winner)
{
    ForwardToChildren(m_children, &GameEventListener::OnMatchWon, winner);
}

void AchievementListenerSet::OnUnitsMoving(int32_t source, int32_t target, bool byCarrier)
{
    ForwardToChildren(m_children, &GameEventListener::OnUnitsMoving, source, target, byCarrier);
}

void AchievementListenerSet::OnShellFired(int32_t cannon, int32_t target)
{
    ForwardToChildren(m_children, &GameEventListener::OnShellFired, cannon, target);
}

// The cause and the current player are passed on unchanged, since the children differ in which of
// them they look at.
void AchievementListenerSet::OnCollapseCaused(int32_t collapsed, int32_t cause, uint32_t causeKind,
                                              int32_t currentPlayer)
{
    ForwardToChildren(m_children, &GameEventListener::OnCollapseCaused, collapsed, cause, causeKind,
                      currentPlayer);
}

// Separate from OnPlayerEliminated: the check of the loser's credits, carriers and land hangs on
// this event alone.
void AchievementListenerSet::OnEliminationBonus(int32_t eliminating, int32_t eliminated)
{
    ForwardToChildren(m_children, &GameEventListener::OnEliminationBonus, eliminating, eliminated);
}

// The opening income and the cannon table are both set up from this event, so it has to come
// before the moves and collapses they are compared with.
void AchievementListenerSet::OnFirstTurnStarted(int32_t player)
{
    ForwardToChildren(m_children, &GameEventListener::OnFirstTurnStarted, player);
}

void AchievementListenerSet::OnTurnTimeExpired(int32_t player)
{
    ForwardToChildren(m_children, &GameEventListener::OnTurnTimeExpired, player);
}

// Clears the island candidates as well as driving the harvester and cannon cover checks, so a
// missed turn start would let candidates live on into the next turn.
void AchievementListenerSet::OnTurnStarted(int32_t player)
{
    ForwardToChildren(m_children, &GameEventListener::OnTurnStarted, player);
}

void AchievementListenerSet::OnHarvesterBuilt(int32_t tile)
{
    ForwardToChildren(m_children, &GameEventListener::OnHarvesterBuilt, tile);
}

// Serves the rule of one opponent at a time, which has to know when someone else removes a player.
void AchievementListenerSet::OnPlayerEliminated(int32_t eliminating, int32_t eliminated)
{
    ForwardToChildren(m_children, &GameEventListener::OnPlayerEliminated, eliminating, eliminated);
}

// Together with OnCannonBuilt this keeps the cannon table in step with what opponents build after
// the opening.
void AchievementListenerSet::OnShellsBuilt(int32_t cannon)
{
    ForwardToChildren(m_children, &GameEventListener::OnShellsBuilt, cannon);
}

void AchievementListenerSet::OnCannonBuilt(int32_t tile)
{
    ForwardToChildren(m_children, &GameEventListener::OnCannonBuilt, tile);
}
