/*
 * Keeps the state of one participant for the length of a match and lets other code read and change
 * it through small accessors. Index, name, faction, type, local-user flag and friend number are
 * fixed at construction; the rest starts from the defaults beside the fields and is set later.
 * Most setters store what they are given, so the rules of play lie with the callers, apart from
 * the caps on credits and taxis. Tiles are only pointed to, while the skill ratings are an owned
 * copy.
 */
#pragma once
// One participant of a running match: identity, purse, taxis, selection and control.

#include "Core/Vector.h"
#include "Core/WideString.h"
#include "online/SkillRating.h"

#include <cstdint>

class Board;
class Tile;

// Tells who controls the player. The local-user flag is passed to the constructor separately, so
// neither value is derived from the other.
enum PlayerType : int32_t
{
    kPlayerLocalHuman = 0,
    kPlayerRemoteHuman = 1,
    kPlayerComputer = 2,
};

// The values 0 to 3 index the name tables in Names.cpp, so their order must not change without
// changing the tables too.
enum Faction : int32_t
{
    kFactionKangaroo = 0,
    kFactionEmpire = 1,
    kFactionPirates = 2,
    kFactionKartel = 3,
    kFactionNeutral = 4,
};

// The first three values index the level keys in Names.cpp; kComputerNone is the starting value of
// every player, computer or not, until SetComputerLevel is called.
enum ComputerLevel : int32_t
{
    kComputerBeginner = 0,
    kComputerSkilled = 1,
    kComputerExpert = 2,
    kComputerNone = 3,
};

// kEliminationNone, not zero, is the value for a player with no reason set; zero already means
// eliminated.
enum EliminationReason : int32_t
{
    kEliminationEliminated = 0,
    kEliminationDeserted = 1,
    kEliminationNone = 2,
};

class Player
{
public:
    static constexpr uint32_t kMaximumCredits = 999;
    // Must stay outside the ids of real titles, since HasRankTitle compares against this value
    // alone.
    static constexpr int32_t kNoRankTitle = 26;
    // Focus type of a player who has not yet focussed a tile.
    static constexpr int32_t kNoFocus = 5;

    Player(int32_t index, const WideString& name, Faction faction, PlayerType type, bool localUser, bool host,
           int32_t friendNumber);
    ~Player();
    // Copying is forbidden because the destructor deletes m_skillRatings; two players sharing that
    // pointer would delete it twice.
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    int32_t GetIndex() const { return m_index; }
    const WideString& GetName() const { return m_name; }
    Faction GetFaction() const { return m_faction; }

    uint32_t GetCredits() const { return m_credits; }
    void SetCredits(uint32_t credits);

    bool IsKilled() const { return m_killed != 0; }
    void SetKilled(bool killed) { m_killed = killed ? 1 : 0; }
    bool IsEliminated() const { return m_eliminated != 0; }
    // Sets only this flag. The killed flag, the placing and the elimination reason are separate
    // and have to be set by their own calls.
    void SetEliminated() { m_eliminated = 1; }
    int32_t GetPlacing() const { return m_placing; }
    void SetPlacing(int32_t placing) { m_placing = placing; }

    uint32_t GetNumTaxis() const { return m_taxis; }
    // Capped at the session's maximum_taxies.
    void SetNumTaxis(uint32_t taxis);
    uint32_t GetNumActiveTaxis() const { return m_activeTaxis; }
    // Stored without a cap, unlike SetNumTaxis, and not compared with the total number of taxis.
    void SetNumActiveTaxis(uint32_t taxis) { m_activeTaxis = taxis; }
    uint32_t GetTaxisBuiltThisTurn() const { return m_taxisBuiltThisTurn; }
    void SetTaxisBuiltThisTurn(uint32_t taxis) { m_taxisBuiltThisTurn = taxis; }

    bool HasFocussedTile() const { return m_focussedTile != nullptr; }
    Tile* GetFocussedTile() const { return m_focussedTile; }
    int32_t GetTileFocusType() const { return m_tileFocusType; }
    // Sets tile and focus type together so that they cannot drift apart. To clear the focus, pass
    // null with kNoFocus: HasFocussedTile looks only at the pointer, and the type is not reset by
    // itself.
    void SetFocussedTile(Tile* tile, int32_t focusType);
    bool HasSourceTile() const { return m_sourceTile != nullptr; }
    Tile* GetSourceTile() const { return m_sourceTile; }
    // Null clears the selection, which is what HasSourceTile tests; the target tile works the same
    // way and is independent of this one.
    void SetSourceTile(Tile* tile) { m_sourceTile = tile; }
    bool HasTargetTile() const { return m_targetTile != nullptr; }
    Tile* GetTargetTile() const { return m_targetTile; }
    void SetTargetTile(Tile* tile) { m_targetTile = tile; }

    uint32_t GetChosenSoldiersToMove() const { return m_chosenSoldiersToMove; }
    // The chosen amounts and the Num amounts below are separate fields: setting one leaves the
    // other as it was, and neither is checked against the tiles or the purse.
    void SetChosenSoldiersToMove(uint32_t n) { m_chosenSoldiersToMove = n; }
    uint32_t GetChosenSoldiersToBuild() const { return m_chosenSoldiersToBuild; }
    void SetChosenSoldiersToBuild(uint32_t n) { m_chosenSoldiersToBuild = n; }
    uint32_t GetChosenShellsToBuild() const { return m_chosenShellsToBuild; }
    void SetChosenShellsToBuild(uint32_t n) { m_chosenShellsToBuild = n; }
    uint32_t GetNumSoldiersToMove() const { return m_soldiersToMove; }
    void SetNumSoldiersToMove(uint32_t n) { m_soldiersToMove = n; }
    uint32_t GetNumSoldiersToBuild() const { return m_soldiersToBuild; }
    void SetNumSoldiersToBuild(uint32_t n) { m_soldiersToBuild = n; }
    uint32_t GetNumShellsToBuild() const { return m_shellsToBuild; }
    void SetNumShellsToBuild(uint32_t n) { m_shellsToBuild = n; }

    PlayerType GetType() const { return m_type; }
    bool IsLocalHuman() const { return m_type == kPlayerLocalHuman; }
    bool IsRemoteHuman() const { return m_type == kPlayerRemoteHuman; }
    bool IsComputer() const { return m_type == kPlayerComputer; }

    uint64_t GetNetworkId() const { return m_networkId; }
    void SetNetworkId(uint64_t id) { m_networkId = id; }
    bool IsLocalUser() const { return m_localUser != 0; }

    // Ask this before GetSkillRatings, which dereferences the pointer without a check and returns
    // a copy.
    bool HasSkillRatings() const { return m_skillRatings != nullptr; }
    // Only for players whose ratings were set.
    SkillRatings GetSkillRatings() const { return *m_skillRatings; }
    void SetSkillRatings(const SkillRatings& ratings);

    int32_t GetRankTitle() const { return m_rankTitle; }
    bool HasRankTitle() const { return m_rankTitle != kNoRankTitle; }
    void SetRankTitle(int32_t title) { m_rankTitle = title; }
    ComputerLevel GetComputerLevel() const { return m_computerLevel; }
    void SetComputerLevel(ComputerLevel level) { m_computerLevel = level; }

    bool IsDisconnected() const { return m_disconnected != 0; }
    // One-way, like SetLeft and SetWantsRematch: no call takes the flag back during the player's
    // life.
    void SetDisconnected() { m_disconnected = 1; }
    bool HasLeft() const { return m_left != 0; }
    void SetLeft() { m_left = 1; }
    // Asked for a rematch on the results screen (its own or a peer's checked request).
    bool WantsRematch() const { return m_wantsRematch != 0; }
    void SetWantsRematch() { m_wantsRematch = 1; }
    bool IsHost() const { return m_host != 0; }
    // Unlike the local-user flag, the host role can be moved to another player after construction.
    // Clearing it on the previous host is up to the caller.
    void SetHost(bool host) { m_host = host ? 1 : 0; }
    int32_t GetFriendNumber() const { return m_friendNumber; }
    EliminationReason GetEliminationReason() const { return m_eliminationReason; }
    void SetEliminationReason(EliminationReason reason) { m_eliminationReason = reason; }

    // Appends, in board order, every tile of this player that has a harvester, active or not.
    void CollectHarvesterTiles(const Board& board, Vector<Tile*>& out) const;

private:
    int32_t m_index;
    WideString m_name;
    Faction m_faction;
    uint32_t m_credits = 0;
    uint8_t m_killed = 0;
    uint8_t m_eliminated = 0;
    int32_t m_placing = 0;
    uint32_t m_taxis = 0;
    uint32_t m_activeTaxis = 0;
    // The three tiles are not owned: the destructor leaves them alone, so they must outlive their
    // use here or be reset to null.
    Tile* m_focussedTile = nullptr;
    Tile* m_sourceTile = nullptr;
    Tile* m_targetTile = nullptr;
    // The chosen amounts start at 1, whereas the three amounts after them start at 0.
    uint32_t m_chosenSoldiersToMove = 1;
    uint32_t m_chosenSoldiersToBuild = 1;
    uint32_t m_chosenShellsToBuild = 1;
    uint32_t m_soldiersToMove = 0;
    uint32_t m_soldiersToBuild = 0;
    uint32_t m_shellsToBuild = 0;
    PlayerType m_type;
    uint32_t m_taxisBuiltThisTurn = 0;
    uint64_t m_networkId = 0;
    uint8_t m_localUser;
    // Owned; null until SetSkillRatings is first called, and replaced by a new copy on each later
    // call.
    SkillRatings* m_skillRatings = nullptr;
    int32_t m_rankTitle = kNoRankTitle;
    ComputerLevel m_computerLevel = kComputerNone;
    uint8_t m_disconnected = 0;
    uint8_t m_left = 0;
    uint8_t m_wantsRematch = 0;
    uint8_t m_host;
    int32_t m_friendNumber;
    EliminationReason m_eliminationReason = kEliminationNone;
    int32_t m_tileFocusType = kNoFocus;
};
