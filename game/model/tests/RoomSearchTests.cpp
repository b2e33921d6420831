/*
 * Checks how a room's setup becomes an online search. Seats are filled through a small helper,
 * characters are handed out to seats lacking one, a filter is derived from a seat, and a filter is
 * turned into the ordered key, value and comparison entries sent as search conditions. The last
 * step also depends on the installed level list and on the player's skill ratings.
 */
#include "LevelTestSupport.h"
#include "model/MatchSetup.h"
#include "online/GameSetup.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
using EntryList = std::vector<std::array<int32_t, 3>>;

// Copies the entries into standard containers, so that one comparison covers their order, count
// and contents and a failure prints both lists.
EntryList ListOf(const Vector<RoomSearchEntry>& entries)
{
    EntryList out;
    for (const RoomSearchEntry& e : entries)
    {
        out.push_back({e.key, e.value, e.comparison});
    }
    return out;
}

// The kind is set after the slot is created, so the same helper can make human, computer and even
// closed seats that still hold a player. Character 0 means none chosen.
void SeatPlayer(GameSetup& setup, int32_t index, int32_t kind, int32_t character)
{
    SharedPtr<GameSetupSlot> slot = CreateOccupiedSlot(index, character, WideString(u"p"), 26);
    slot->SetKind(kind);
    setup.SetSlot(static_cast<uint32_t>(index), slot);
}

// Needs a seat that holds a player, as the pointer is followed without a check.
int32_t CharacterAt(const GameSetup& setup, uint32_t index)
{
    return setup.GetSlot(index).GetPlayer()->GetDetails().GetCharacter();
}

TEST(RoomSearch, FreeCharactersGoToTheSeatsWithoutOne)
{
    GameSetup setup;
    SeatPlayer(setup, 0, kSlotLocalHuman, 3);
    SeatPlayer(setup, 1, kSlotPublicOnline, 0);
    SeatPlayer(setup, 2, kSlotPublicOnline, 0);
    // Seat 0 keeps 3, and the open seats get the lowest free characters in seat order, 1 and then
    // 2.
    AssignFreeCharacters(setup);
    EXPECT_EQ(CharacterAt(setup, 0), 3);
    EXPECT_EQ(CharacterAt(setup, 1), 1);
    EXPECT_EQ(CharacterAt(setup, 2), 2);

    // A closed seat is not in the match, even with a player left in it.
    GameSetup closed;
    SeatPlayer(closed, 0, kSlotClosed, 0);
    SeatPlayer(closed, 1, kSlotComputerExpert, 0);
    AssignFreeCharacters(closed);
    EXPECT_EQ(CharacterAt(closed, 0), 0);
    EXPECT_EQ(CharacterAt(closed, 1), 1);
}

TEST(RoomSearch, TheSearchAPlayerWouldMakeForHisRoom)
{
    GameSetup setup;
    setup.SetGameType(1);
    setup.SetMap(30);
    for (int32_t seat = 0; seat < 4; ++seat)
    {
        SeatPlayer(setup, seat, seat == 0 ? kSlotLocalHuman : kSlotComputerBeginner, seat == 1 ? 4 : 0);
    }
    // Pairs of character and expected faction. The numbering differs between the two, so 4 becomes
    // 2 and 2 becomes 0, and no character becomes -1, meaning any.
    const int32_t characterToFaction[][2] = {{4, 2}, {1, 1}, {2, 0}, {3, 3}, {0, -1}};
    for (const auto& c : characterToFaction)
    {
        setup.GetSlot(1).GetPlayer()->GetDetails().SetCharacter(c[0]);
        const GameRoomFilter filter = BuildFilterFromSetupSlot(setup, 1);
        EXPECT_EQ(filter.GetGameType(), 1);
        // The amount is stored one below the number of seats, so four players give 3. The map is
        // counted within that amount: 30 less the 24 levels before it gives 6.
        EXPECT_EQ(filter.GetPlayerAmount(), 3);
        EXPECT_EQ(filter.GetMap(), 6);
        EXPECT_EQ(filter.GetCharacter(), c[1]) << c[0];
    }
}

TEST(RoomSearch, ConditionsOfASearch)
{
    TestLevels levels;
    std::vector<std::unique_ptr<TestLevel>> owned;
    for (int32_t i = 0; i < 36; ++i)
    {
        // Builds twelve levels each for 2, 3 and 4 players. The level list stores plain pointers,
        // so the levels are held by unique_ptr, which keeps their addresses fixed while the vector
        // grows.
        owned.push_back(std::make_unique<TestLevel>(2, 2, 2 + i / 12));
        levels.info.m_levels.PushBack(&owned.back()->Finish());
    }
    SkillRatings ratings;
    ratings.Set(1, SkillRating(1000, 80, 0));
    ratings.Set(2, SkillRating(1500, 80, 0));

    struct SearchCase
    {
        const char* name;
        int32_t gameType, amount, map, faction, playerCount, band;
        EntryList expected;
    };
    // Expected entries are key, value and comparison. Map 3 for four players becomes index 24 + 3
    // = 27, and map 12 is past the twelve of its amount, so it becomes -1. Ranked searches bound
    // the points around the player's rating: 1000 gives 900 to 1100 in band 1, while 1500 gives at
    // most 1399 in band 2 and at least 1601 in band 3.
    const SearchCase cases[] = {
        {"ranked, any amount, band 1", 1, 0, -1, -1, 3, 1,
         {{0, 13, 0}, {2, 1, 0}, {8, 1, 0}, {7, 900, 2}, {7, 1100, 1}}},
        {"friendly, any amount", 0, 0, -1, -1, 2, 0, {{0, 4, 1}, {2, 1, 0}, {8, 1, 0}}},
        // The map number within the amount becomes the level's index.
        {"friendly, four players, map 3, Pirates", 0, 3, 3, 2, 4, 0, {{0, 4, 0}, {1, 27, 0}, {2, 1, 0}, {5, 1, 0}, {8, 1, 0}}},
        {"map without an amount", 0, 0, 3, 0, 2, 0, {{0, 4, 1}, {1, 3, 0}, {2, 1, 0}, {4, 1, 0}, {8, 1, 0}}},
        {"a map the amount lacks", 0, 1, 12, 1, 2, 0, {{0, 2, 0}, {1, -1, 0}, {2, 1, 0}, {3, 1, 0}, {8, 1, 0}}},
        {"Kartel, weaker players", 1, 3, -1, 3, 4, 2, {{0, 14, 0}, {2, 1, 0}, {6, 1, 0}, {8, 1, 0}, {7, 1399, 1}}},
        {"stronger players", 1, 3, -1, -1, 4, 3, {{0, 14, 0}, {2, 1, 0}, {8, 1, 0}, {7, 1601, 2}}},
        {"an unknown band adds nothing", 1, 3, -1, -1, 4, 4, {{0, 14, 0}, {2, 1, 0}, {8, 1, 0}}},
    };
    for (const SearchCase& c : cases)
    {
        GameRoomFilter filter;
        filter.SetGameType(c.gameType);
        filter.SetPlayerAmount(c.amount);
        filter.SetMap(c.map);
        filter.SetCharacter(c.faction);
        Vector<RoomSearchEntry> entries;
        BuildRoomFilterEntries(ratings, c.playerCount, c.band, filter, entries);
        EXPECT_EQ(ListOf(entries), c.expected) << c.name;
    }
}
} // namespace
