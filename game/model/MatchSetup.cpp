/*
 * Builds a ready session with players and board, either from a lobby's game setup or from a level
 * alone, and translates between setup slots, characters, player counts and room search entries. In
 * both builds the players are added first, because filling the board looks them up for tile
 * ownership and starting resources. The game setup is checked before anything is allocated, while
 * damaged level records are skipped one by one. The search half starts from a filter, which can be
 * derived from a setup, and appends entries for the room search to a list supplied by the caller.
 */
#include "model/MatchSetup.h"

#include "Core/WideString.h"
#include "model/Board.h"
#include "model/LevelMapDescription.h"
#include "model/LevelRecords.h"
#include "model/MatchSession.h"
#include "model/Scores.h"
#include "online/GameSetup.h"
#include "online/SkillRating.h"

namespace
{
// Must match the number of default names in BuildMatchFromLevel, which indexes them up to this
// count.
constexpr uint32_t kMaximumDefaultPlayers = 4;
// Far above any real level; keeps damaged dimensions from wrapping the tile count.
constexpr uint64_t kMaximumBoardCells = 65536;
// Characters are numbered 1 to 4; 0 stands for none chosen.
constexpr int32_t kNumCharacters = 4;

// Translates a stored slot kind into the view of this machine. Only the local slot is a local
// human; closed and computer slots keep their kind, and whatever else remains is a remote player.
// A slot with index 2 stored as kSlotLocalHuman thus becomes kSlotPublicOnline when the local slot
// is 0.
int32_t KindSeenFromLocalSlot(const GameSetupSlot& slot, int32_t localSlot)
{
    if (slot.GetIndex() == localSlot)
    {
        return kSlotLocalHuman;
    }
    switch (slot.GetKind())
    {
    case kSlotClosed:
    case kSlotComputerBeginner:
    case kSlotComputerSkilled:
    case kSlotComputerExpert:
        return slot.GetKind();
    default:
        return kSlotPublicOnline;
    }
}

PlayerType PlayerTypeForKind(int32_t kind)
{
    switch (kind)
    {
    case kSlotComputerBeginner:
    case kSlotComputerSkilled:
    case kSlotComputerExpert:
        return kPlayerComputer;
    case kSlotPublicOnline:
    case kSlotPrivateOnline:
        return kPlayerRemoteHuman;
    // Kinds not listed, the closed one among them, count as local human.
    default:
        return kPlayerLocalHuman;
    }
}

uint32_t NonNegative(int32_t value)
{
    // Clamps before the cast, since -1 would otherwise become 4294967295.
    return value > 0 ? static_cast<uint32_t>(value) : 0;
}
} // namespace

// Returns a new session that the caller owns, or null when the level list is absent, the map is
// unusable or the slot order does not fit. All refusals come before the session is allocated, so
// none has anything to free.
MatchSession* BuildMatchFromGameSetup(GameMode mode, const GameSetup& setup,
                                      const Vector<int32_t>& slotOrder, int32_t localSlot,
                                      bool takeKindsAsStored, uint64_t matchIdentifier, int32_t hostSlot,
                                      int32_t campaignMapIndex)
{
    uint32_t numPlayers = 0;
    for (uint32_t s = 0; s < GameSetup::kNumSlots; ++s)
    {
        if (setup.GetSlot(s).HasPlayer())
        {
            ++numPlayers;
        }
    }
    // The map and the slot order arrive from other machines: refuse what cannot make a match.
    if (g_levelsInfo == nullptr)
    {
        return nullptr;
    }
    const Vector<LevelMapProperties*>& levels = GetLevels();
    const int32_t map = setup.GetMap();
    // The order of the tests matters: the sign and size checks protect the At call. A slot order
    // longer than the player count is accepted and its extra entries are ignored.
    if (map < 0 || static_cast<std::size_t>(map) >= levels.Size() || levels.At(map) == nullptr ||
        slotOrder.Size() < numPlayers)
    {
        return nullptr;
    }
    // Each session index once, so that no player slot stays empty.
    bool used[GameSetup::kNumSlots] = {};
    for (uint32_t i = 0; i < numPlayers; ++i)
    {
        const int32_t index = slotOrder.At(i);
        // Checks that the first numPlayers entries are a permutation. For three players {2, 0, 1}
        // passes, {0, 0, 1} fails on the repeated 0 and {0, 3, 1} on the 3. The range test also
        // keeps the access to used within bounds.
        if (index < 0 || static_cast<uint32_t>(index) >= numPlayers || used[index])
        {
            return nullptr;
        }
        used[index] = true;
    }

    MatchSession* session = new MatchSession(mode, numPlayers);
    session->SetMatchIdentifier(matchIdentifier);

    // Counts occupied slots only, while s counts all of them. With slots 0, 2 and 3 occupied and
    // the order {2, 0, 1}, setup slot 2 is the second occupied one and goes to session index 0.
    uint32_t i = 0;
    for (uint32_t s = 0; s < GameSetup::kNumSlots; ++s)
    {
        const GameSetupSlot& slot = setup.GetSlot(s);
        if (!slot.HasPlayer())
        {
            continue;
        }
        const GameSetupPlayer& details = *slot.GetPlayer();
        // Stored kinds are used unchanged on request; otherwise they are reinterpreted from the
        // local slot.
        const int32_t kind = takeKindsAsStored ? slot.GetKind() : KindSeenFromLocalSlot(slot, localSlot);
        const PlayerType type = PlayerTypeForKind(kind);
        const Faction faction = static_cast<Faction>(CharacterToFaction(details.GetDetails().GetCharacter()));
        // The local and host slots are compared with the setup slot's index, not the session
        // index, which the slot order may have changed. The setup index is also kept as the friend
        // number.
        Player* player =
            session->AddPlayer(static_cast<uint32_t>(slotOrder.At(i)), details.GetName(), faction, type,
                               slot.GetIndex() == localSlot, slot.GetIndex() == hostSlot, slot.GetIndex());
        if (type != kPlayerComputer)
        {
            player->SetNetworkId(details.GetSteamId());
            player->SetComputerLevel(kComputerNone);
            if (details.GetDetails().HasTitle())
            {
                player->SetRankTitle(details.GetDetails().GetTitle());
            }
        }
        else
        {
            // Reads the stored kind, which is the same as the translated one for computer slots.
            player->SetComputerLevel(GetComputerLevelForSlotKind(slot.GetKind()));
        }
        if (details.HasRatings())
        {
            player->SetSkillRatings(details.GetRatings());
        }
        ++i;
    }

    // Comes after all players are added: tile owners and starting credits are assigned through the
    // session's players.
    session->SetBoard(BuildBoardFromLevel(*session, *levels.At(map)));
    if (mode == kGameModeCampaign)
    {
        session->SetCampaignMap(campaignMapIndex);
    }
    return session;
}

// Makes a session without a lobby: up to four players with default names, whose slot number is
// also their faction. They are all local humans, but none is marked as the local user, so
// FindLocalUserPlayer falls back to 0.
MatchSession* BuildMatchFromLevel(GameMode mode, const LevelMapDescription& level)
{
    static const char16_t* const kDefaultNames[kMaximumDefaultPlayers] = {u"player 0", u"player 1",
                                                                          u"player 2", u"player 3"};
    uint32_t numPlayers = NonNegative(level.GetNumPlayers());
    if (numPlayers > kMaximumDefaultPlayers)
    {
        numPlayers = kMaximumDefaultPlayers;
    }
    MatchSession* session = new MatchSession(mode, numPlayers);
    for (uint32_t i = 0; i < numPlayers; ++i)
    {
        session->AddPlayer(i, WideString(kDefaultNames[i]), static_cast<Faction>(i), kPlayerLocalHuman, false,
                           false, 0);
    }
    // The board is still held here, not by the session, until SetBoard below takes it over.
    Board* board = BuildBoardFromLevel(*session, level);
    for (uint32_t k = 0; k < numPlayers; ++k)
    {
        // Places the players side by side, right of the centre. On 10 columns and 8 rows player 0
        // starts at column 6, row 4 and player 3 at column 9. On 6 columns player 2 would need
        // column 6, which is off the grid.
        const TilePosition position{board->GetNumColumns() / 2 + k + 1, board->GetNumRows() / 2};
        // A level too small for the default focus leaves the player without one.
        if (position.column < board->GetNumColumns() && position.row < board->GetNumRows())
        {
            session->GetPlayer(k)->SetFocussedTile(board->GetTileAt(position), 0);
        }
    }
    session->SetBoard(board);
    return session;
}

// Creates the board from the level's tile records, then applies the player start records to the
// session. It changes the players and possibly the current player, but leaves the board to the
// caller, who must pass it to SetBoard.
Board* BuildBoardFromLevel(MatchSession& session, const LevelMapDescription& level)
{
    uint32_t columns = NonNegative(level.GetNumColumns());
    uint32_t rows = NonNegative(level.GetNumRows());
    // Multiplied in 64 bits, because 65536 by 65536 would wrap to 0 in 32.
    const uint64_t cells = static_cast<uint64_t>(columns) * rows;
    if (cells == 0 || cells > kMaximumBoardCells)
    {
        // Both dimensions go to 0 together, so every tile record then fails the grid test below
        // and is skipped.
        columns = 0;
        rows = 0;
    }
    Board* board = new Board(columns, rows, &level);
    const Vector<LevelTileDescription*>& tiles = level.GetTiles();
    for (std::size_t t = 0; t < tiles.Size(); ++t)
    {
        const LevelTileDescription* record = tiles.At(t);
        // Missing records and cells off the grid are damaged level data; they are left as sea.
        if (record == nullptr || record->GetColumn() < 0 || record->GetRow() < 0 ||
            static_cast<uint32_t>(record->GetColumn()) >= board->GetNumColumns() ||
            static_cast<uint32_t>(record->GetRow()) >= board->GetNumRows())
        {
            continue;
        }
        Tile& tile = *board->GetTileAt(TilePosition{static_cast<uint32_t>(record->GetColumn()),
                                                    static_cast<uint32_t>(record->GetRow())});
        tile.SetName(record->GetName());
        tile.SetNumLayers(static_cast<uint32_t>(record->GetNumLayers()));
        // The state follows from the layers: a tile with none is collapsed from the start.
        tile.SetState(record->GetNumLayers() == 0 ? kTileCollapsed : kTileStanding);
        const int32_t faction = record->GetFaction();
        // An owner number without a player in the match leaves the tile unowned.
        if (faction > 0)
        {
            // Owner numbers start at 1, so 1 means slot 0. In a match of two players a 3 gives
            // slot 2, which is not valid.
            const uint32_t slot = static_cast<uint32_t>(faction) - 1;
            if (session.IsValidPlayerIndex(slot) && session.GetPlayer(slot) != nullptr)
            {
                tile.SetOwner(session.GetPlayer(slot)->GetIndex());
            }
        }
        tile.SetNumTotalSoldiers(static_cast<uint32_t>(record->GetNumTotalSoldiers()));
        tile.SetNumActiveSoldiers(static_cast<uint32_t>(record->GetNumActiveSoldiers()));
        if (record->HasHarvester() != 0)
        {
            tile.AddHarvester();
            if (record->IsHarvesterActive() != 0)
            {
                tile.SetHarvesterActive(true);
            }
        }
        if (record->HasBarrack() != 0)
        {
            tile.AddBarrack();
            tile.SetBarrackActive(record->IsBarrackActive() != 0);
        }
        // Shell counts are taken over only together with a cannon, unlike the soldier counts
        // above, which apply to any tile.
        if (record->HasCannon() != 0)
        {
            tile.AddCannon();
            tile.SetCannonActive(record->IsCannonActive() != 0);
            tile.SetNumTotalShells(static_cast<uint32_t>(record->GetNumTotalShells()));
            tile.SetNumActiveShells(static_cast<uint32_t>(record->GetNumActiveShells()));
        }
    }

    const Vector<SharedPtr<LevelPlayerStart>>& starts = level.GetPlayerStarts();
    for (std::size_t r = 0; r < starts.Size(); ++r)
    {
        const LevelPlayerStart* start = starts.At(r).Get();
        if (start == nullptr)
        {
            continue;
        }
        for (uint32_t p = 0; p < session.GetNumPlayers(); ++p)
        {
            Player* player = session.GetPlayer(p);
            // Start records are matched by faction, not by slot, so the order of players does not
            // matter. A player whose faction has no record keeps the values it was created with.
            if (player == nullptr || player->GetFaction() != start->faction)
            {
                continue;
            }
            player->SetNumTaxis(start->taxis);
            player->SetNumActiveTaxis(start->usableTaxis);
            player->SetCredits(static_cast<uint32_t>(start->credits));
            player->SetTaxisBuiltThisTurn(start->taxisBoughtThisTurn);
            // If several records are marked, the last one applied decides; if none is, the
            // session's current player stays.
            if (start->firstToMove != 0)
            {
                session.SetCurrentPlayer(static_cast<uint32_t>(player->GetIndex()));
            }
        }
    }
    return board;
}

// Numbers outside 0 to 3 become the neutral faction.
Faction ClampFactionIndex(int32_t n)
{
    return n >= 0 && n <= 3 ? static_cast<Faction>(n) : kFactionNeutral;
}

// Returns the first player marked as local user. The 0 given when there is none looks the same as
// a match on slot 0, and every slot must hold a player.
int32_t FindLocalUserPlayer(const MatchSession& session)
{
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        if (session.GetPlayer(i)->IsLocalUser())
        {
            return static_cast<int32_t>(i);
        }
    }
    return 0;
}

// Appends to out without clearing it: first 0 for no choice, then the characters no seated player
// has. With 2 and 4 taken it adds 0, 1 and 3.
void ListFreeCharacters(const GameSetup& setup, Vector<int32_t>& out)
{
    out.PushBack(0);
    for (int32_t character = 1; character <= kNumCharacters; ++character)
    {
        bool taken = false;
        for (uint32_t s = 0; s < GameSetup::kNumSlots; ++s)
        {
            const GameSetupSlot& slot = setup.GetSlot(s);
            if (slot.HasPlayer() && slot.GetPlayer()->GetDetails().GetCharacter() == character)
            {
                taken = true;
            }
        }
        if (!taken)
        {
            out.PushBack(character);
        }
    }
}

// Appends the indices of the levels made for the filter's player count, in level order.
// BuildRoomFilterEntries relies on that order when it uses a map number as a position in the list.
void ListAllLevelsForPlayerCount(Vector<int32_t>& out, int32_t filter)
{
    if (g_levelsInfo == nullptr)
    {
        return;
    }
    const Vector<LevelMapProperties*>& levels = GetLevels();
    const int32_t wanted = GetPlayerCountForFilter(filter);
    // Looks only at the first three groups of maps: with 10 maps per player count, indices 0 to
    // 29.
    const std::size_t last = 3 * static_cast<std::size_t>(GetMapsPerPlayerCount());
    for (std::size_t i = 0; i < levels.Size() && i < last; ++i)
    {
        if (levels.At(i) != nullptr && levels.At(i)->GetNumPlayers() == wanted)
        {
            out.PushBack(static_cast<int32_t>(i));
        }
    }
}

int32_t GetPlayerCountForFilter(int32_t filter)
{
    // Filters 1, 2 and 3 stand for 2, 3 and 4 players; others give 0.
    return filter >= 1 && filter <= 3 ? filter + 1 : 0;
}

int32_t GetFilterForPlayerCount(int32_t count)
{
    return count >= 2 && count <= 4 ? count - 1 : 0;
}

// Agrees with GetFilterForPlayerCount for 2 to 4, but hands other counts back unchanged where that
// one gives 0.
int32_t PlayerCountToFilterAmount(int32_t count)
{
    return count >= 2 && count <= 4 ? count - 1 : count;
}

// Goes by the slot kind, so an open online seat counts even while no player sits in it.
// BuildMatchFromGameSetup counts seated players instead.
uint32_t CountOccupiedSlots(const GameSetup& setup)
{
    uint32_t count = 0;
    for (uint32_t s = 0; s < GameSetup::kNumSlots; ++s)
    {
        if (setup.GetSlot(s).GetKind() != kSlotClosed)
        {
            ++count;
        }
    }
    return count;
}

uint32_t CountOnlineSlots(const GameSetup& setup)
{
    uint32_t count = 0;
    for (uint32_t s = 0; s < GameSetup::kNumSlots; ++s)
    {
        const int32_t kind = setup.GetSlot(s).GetKind();
        if (kind == kSlotPublicOnline || kind == kSlotPrivateOnline)
        {
            ++count;
        }
    }
    return count;
}

ComputerLevel GetComputerLevelForSlotKind(int32_t kind)
{
    switch (kind)
    {
    case kSlotComputerSkilled:
        return kComputerSkilled;
    case kSlotComputerExpert:
        return kComputerExpert;
    // Kinds other than skilled and expert, human ones included, give beginner.
    default:
        return kComputerBeginner;
    }
}

// Hands the free characters, lowest first, to seated players who have none, in slot order. With
// seats holding 3, 0 and 0 the free list is 0, 1, 2, 4, so the second seat gets 1 and the third
// gets 2.
void AssignFreeCharacters(GameSetup& setup)
{
    Vector<int32_t> free;
    ListFreeCharacters(setup, free);
    // Starts past the leading 0 of the list, which means no character.
    std::size_t next = 1;
    for (uint32_t s = 0; s < GameSetup::kNumSlots; ++s)
    {
        GameSetupSlot& slot = setup.GetSlot(s);
        if (slot.GetKind() == kSlotClosed || !slot.HasPlayer() || slot.GetPlayer()->GetDetails().GetCharacter() != 0)
        {
            continue;
        }
        // Four characters for four seats: the list runs out only for a seat whose character was
        // out of range, which keeps none.
        if (next < free.Size())
        {
            slot.GetPlayer()->GetDetails().SetCharacter(free[next++]);
        }
    }
}

GameRoomFilter BuildFilterFromSetupSlot(const GameSetup& setup, uint32_t slotIndex)
{
    GameRoomFilter filter;
    filter.SetGameType(setup.GetGameType());
    filter.SetPlayerAmount(PlayerCountToFilterAmount(static_cast<int32_t>(CountOccupiedSlots(setup))));
    // Reduces the level index to a number within its player-count group: with 10 maps per count,
    // map 13 becomes 3.
    filter.SetMap(setup.GetMap() % GetMapsPerPlayerCount());
    const GameSetupSlot& slot = setup.GetSlot(slotIndex);
    const int32_t character = slot.HasPlayer() ? slot.GetPlayer()->GetDetails().GetCharacter() : 0;
    // Character 0 becomes -1, for which BuildRoomFilterEntries adds no character condition.
    filter.SetCharacter(character == 0 ? -1 : CharacterToFaction(character));
    return filter;
}

// Appends the search conditions for a filter, each made of a key, a value and a comparison. Parts
// of the filter left open add no entry or a wider one, so they do not narrow the search.
void BuildRoomFilterEntries(const SkillRatings& localRatings, int32_t playerCount, int32_t skillBand,
                            const GameRoomFilter& filter, Vector<RoomSearchEntry>& entries)
{
    const bool ranked = filter.GetGameType() == 1;
    if (filter.GetGameType() != 0 || filter.GetPlayerAmount() != 0)
    {
        // Game type and player count share one value: 3 players give 3, or 13 when the game type
        // is 1.
        entries.PushBack(RoomSearchEntry{0, playerCount + (ranked ? 10 : 0), kSearchEqual});
    }
    else
    {
        // With type and amount both 0 the limit of 4 admits any count up to four, but no value
        // that has the 10 added.
        entries.PushBack(RoomSearchEntry{0, 4, kSearchAtMost});
    }
    if (filter.GetMap() != -1)
    {
        int32_t map = filter.GetMap();
        // With a player amount set, the map is a position among that amount's levels and must be
        // turned into a level index. Without one it is used as it is.
        if (filter.GetPlayerAmount() != 0)
        {
            Vector<int32_t> levels;
            ListAllLevelsForPlayerCount(levels, filter.GetPlayerAmount());
            // A map number the amount has no level for matches no room.
            map = map >= 0 && static_cast<std::size_t>(map) < levels.Size() ? levels[static_cast<std::size_t>(map)] : -1;
        }
        entries.PushBack(RoomSearchEntry{1, map, kSearchEqual});
    }
    entries.PushBack(RoomSearchEntry{2, 1, kSearchEqual});
    // The key of each faction's character being free.
    const int32_t characterKeys[] = {4, 3, 5, 6};
    // Skips the -1 of an open choice and keeps the index inside the four keys.
    if (filter.GetCharacter() >= 0 && filter.GetCharacter() <= 3)
    {
        entries.PushBack(RoomSearchEntry{characterKeys[filter.GetCharacter()], 1, kSearchEqual});
    }
    entries.PushBack(RoomSearchEntry{8, 1, kSearchEqual});
    if (skillBand != 0)
    {
        AddSkillBandFilter(localRatings, playerCount, entries, skillBand);
    }
}

// Narrows the search by the local player's points on the board for this player count. At 1500
// points, band 1 asks for 1400 to 1600, band 2 for at most 1399 and band 3 for at least 1601, so
// the bands meet without overlapping.
void AddSkillBandFilter(const SkillRatings& ratings, int32_t playerCount, Vector<RoomSearchEntry>& entries,
                        int32_t skillBand)
{
    const uint32_t board = PlayerCountToBoard(playerCount);
    // A player count without a rating board adds no condition.
    if (board >= SkillRatings::kNumBoards)
    {
        return;
    }
    const int32_t points = ratings.Get(board).GetPoints();
    switch (skillBand)
    {
    case 1:
        entries.PushBack(RoomSearchEntry{7, points - 100, kSearchAtLeast});
        entries.PushBack(RoomSearchEntry{7, points + 100, kSearchAtMost});
        break;
    case 2:
        entries.PushBack(RoomSearchEntry{7, points - 101, kSearchAtMost});
        break;
    case 3:
        entries.PushBack(RoomSearchEntry{7, points + 101, kSearchAtLeast});
        break;
    default:
        break;
    }
}
