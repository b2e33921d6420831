/*
 * Checks a match set-up of four seats: how seats are filled, swapped and emptied, how a free seat
 * or a player is looked up, and what a room publishes for searches. The lookup and publishing
 * tests fill a setup through CreateOccupiedSlot and SetKind, then pass it to free functions that
 * read its seats. Seat order matters there, since the lowest matching seat wins and seat 0 is the
 * host's. The last test follows ownership of a whole setup through GameSetupHolder.
 */
#include "Core/WeakPtr.h"
#include "online/GameSetup.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
TEST(GameSetup, StartsWithFourEmptyClosedSeats)
{
    GameSetup setup;
    EXPECT_EQ(setup.GetGameType(), 0);
    EXPECT_EQ(setup.GetMap(), 0);
    EXPECT_FALSE(setup.IsQueuedMatch());
    EXPECT_EQ(setup.GetTimeLimit(), 0);
    int32_t index = 0;
    for (const SharedPtr<GameSetupSlot>* it = setup.SlotsBegin(); it != setup.SlotsEnd(); ++it, ++index)
    {
        EXPECT_EQ(it->Get()->GetIndex(), index);
        EXPECT_EQ(it->Get()->GetKind(), kSlotClosed);
        EXPECT_FALSE(it->Get()->HasPlayer());
    }
    // Without this count an empty range would pass, as the checks in the loop would never run.
    EXPECT_EQ(index, 4);
}

TEST(GameSetup, SeatsOwnTheirPlayers)
{
    GameSetup setup;
    // The arguments are seat index, character, name and title. The new seat starts as a local
    // human with Steam id 0, not ready and without ratings, so remote players need more set
    // afterwards.
    SharedPtr<GameSetupSlot> slot = CreateOccupiedSlot(2, 3, WideString(u"Ann"), 5);
    setup.SetSlot(2, slot);
    GameSetupSlot& seat = setup.GetSlot(2);
    EXPECT_EQ(seat.GetKind(), kSlotLocalHuman);
    ASSERT_TRUE(seat.HasPlayer());
    EXPECT_TRUE(seat.GetPlayer()->GetName() == u"Ann");
    EXPECT_EQ(seat.GetPlayer()->GetSteamId(), 0u);
    EXPECT_EQ(seat.GetPlayer()->GetDetails().GetCharacter(), 3);
    EXPECT_EQ(seat.GetPlayer()->GetDetails().GetTitle(), 5);
    EXPECT_TRUE(seat.GetPlayer()->GetDetails().HasTitle());
    EXPECT_FALSE(seat.GetPlayer()->GetDetails().IsReady());
    EXPECT_FALSE(seat.GetPlayer()->HasRatings());
    seat.GetPlayer()->SetRatings(SkillRatings());
    EXPECT_TRUE(seat.GetPlayer()->HasRatings());
    EXPECT_EQ(seat.GetPlayer()->GetRatings().Get(2).GetCertainty(), 80);

    // The swap carries the player along with the seat's kind, so seat 0 is a local human from here
    // on.
    setup.SwapSlots(0, 2);
    EXPECT_TRUE(setup.GetSlot(0).HasPlayer());
    EXPECT_FALSE(setup.GetSlot(2).HasPlayer());
    // Clearing removes only the player. The kind stays, so a caller that wants the seat closed
    // must set that too.
    setup.GetSlot(0).ClearPlayer();
    EXPECT_FALSE(setup.GetSlot(0).HasPlayer());
    EXPECT_EQ(setup.GetSlot(0).GetKind(), kSlotLocalHuman);
}

TEST(GameSetup, CharacterAndFaction)
{
    const int32_t toCharacter[][2] = {{0, 2}, {1, 1}, {2, 4}, {3, 3}, {4, 0}, {-1, 0}};
    for (const auto& c : toCharacter)
    {
        EXPECT_EQ(FactionToCharacter(c[0]), c[1]) << c[0];
    }
    // The two tables are not inverses: faction 4 gives character 0, but character 0 gives faction
    // 1. Values out of range fall back to character 0 and faction 1.
    const int32_t toFaction[][2] = {{0, 1}, {1, 1}, {2, 0}, {3, 3}, {4, 2}, {9, 1}};
    for (const auto& c : toFaction)
    {
        EXPECT_EQ(CharacterToFaction(c[0]), c[1]) << c[0];
    }
}

TEST(GameSetup, SeatsOfASetup)
{
    GameSetup setup;
    // With all seats closed the answer is 0, so 0 means "none" and is not a seat to join.
    EXPECT_EQ(FindFreeSlot(setup, 2), 0);
    setup.GetSlot(0).SetKind(kSlotLocalHuman);
    setup.GetSlot(1).SetKind(kSlotPublicOnline);
    setup.GetSlot(2).SetKind(kSlotPrivateOnline);
    setup.GetSlot(3).SetKind(kSlotPublicOnline);
    // The second argument picks the kind: 0 private, 1 public, 2 either. Any-kind search gives
    // seat 1 because it comes before private seat 2; the unknown value 3 finds nothing.
    EXPECT_EQ(FindFreeSlot(setup, 0), 2);
    EXPECT_EQ(FindFreeSlot(setup, 1), 1);
    EXPECT_EQ(FindFreeSlot(setup, 2), 1);
    EXPECT_EQ(FindFreeSlot(setup, 3), 0);

    SharedPtr<GameSetupSlot> taken = CreateOccupiedSlot(1, 2, WideString(u"guest"), 26);
    // The seat stays public so that only its player can rule it out; the search then moves on to
    // seat 3, or to private seat 2 when either kind will do.
    taken.Get()->SetKind(kSlotPublicOnline);
    taken.Get()->GetPlayer()->SetSteamId(77);
    setup.SetSlot(1, taken);
    EXPECT_EQ(FindFreeSlot(setup, 1), 3);
    EXPECT_EQ(FindFreeSlot(setup, 2), 2);

    EXPECT_TRUE(GameSetupHasNetworkId(setup, 77));
    EXPECT_EQ(FindSlotByNetworkId(setup, 77), 1);
    EXPECT_FALSE(GameSetupHasNetworkId(setup, 78));
    // An unknown id also gives 0, the same as a player found in seat 0, so GameSetupHasNetworkId
    // has to tell the two apart.
    EXPECT_EQ(FindSlotByNetworkId(setup, 78), 0);
}
} // namespace

namespace
{
std::vector<std::array<int32_t, 3>> Entries(const Vector<RoomSearchEntry>& entries)
{
    std::vector<std::array<int32_t, 3>> out;
    for (const RoomSearchEntry& e : entries)
    {
        out.push_back({e.key, e.value, e.comparison});
    }
    return out;
}

TEST(GameSetup, ARoomPublishesItsSearchKeys)
{
    for (const bool queued : {false, true})
    {
        GameSetup setup;
        setup.SetMap(5);
        setup.SetQueuedMatch(queued);
        setup.SetSlot(0, CreateOccupiedSlot(0, 2, WideString(u"host"), 26));
        setup.GetSlot(1).SetKind(kSlotPublicOnline);
        Vector<RoomSearchEntry> entries;
        BuildRoomSearchFilters(setup, entries);
        const int32_t q = queued ? 1 : 0;
        // The order of entries is checked along with their values. Key 0 is 2 because the host's
        // seat and the open public seat count while the two closed ones do not; key 1 is the map.
        EXPECT_EQ(Entries(entries), (std::vector<std::array<int32_t, 3>>{
                                        {0, 2, 0}, {2, 1, 0}, {1, 5, 0}, {6, 1, 0}, {3, 1, 0}, {4, 0, 0}, {5, 1, 0}, {8, q, 0}}));
    }

    // Ranked: the amount plus 10, then the host's points (not the effective rating) for the amount.
    GameSetup ranked;
    ranked.SetGameType(1);
    ranked.SetSlot(0, CreateOccupiedSlot(0, 1, WideString(u"host"), 26));
    SkillRatings ratings;
    ratings.Set(1, SkillRating(1234, 50, 3));
    // Two players and one open private seat make three, hence 13 under key 0 and board 1 for the
    // points. The effective rating would have been 617 (1234 at 50 percent), so 1234 shows that
    // raw points are used.
    ranked.GetSlot(0).GetPlayer()->SetRatings(ratings);
    ranked.GetSlot(1).SetKind(kSlotPrivateOnline);
    ranked.SetSlot(2, CreateOccupiedSlot(2, 4, WideString(u"guest"), 26));
    Vector<RoomSearchEntry> entries;
    BuildRoomSearchFilters(ranked, entries);
    EXPECT_EQ(Entries(entries), (std::vector<std::array<int32_t, 3>>{
                                    {0, 13, 0}, {7, 1234, 0}, {2, 0, 0}, {1, 0, 0}, {6, 1, 0}, {3, 0, 0}, {4, 1, 0}, {5, 0, 0}, {8, 0, 0}}));

    // Nobody in seat 0 (a set-up as a peer may send it): a new player's points, not a crash.
    GameSetup hostless;
    hostless.SetGameType(1);
    hostless.GetSlot(1).SetKind(kSlotPublicOnline);
    Vector<RoomSearchEntry> hostlessEntries;
    BuildRoomSearchFilters(hostless, hostlessEntries);
    // Stops the test here if the list is too short, before entry 1 is read.
    ASSERT_GE(hostlessEntries.Size(), 2u);
    EXPECT_EQ(hostlessEntries[1].key, 7);
    EXPECT_EQ(hostlessEntries[1].value, SkillRating().GetPoints());

    EXPECT_TRUE(HasFreeSlot(ranked, 0));
    EXPECT_FALSE(HasFreeSlot(ranked, 1));
    EXPECT_TRUE(HasFreeSlot(ranked, 2));
}
} // namespace

namespace
{
TEST(GameSetup, AHolderDeletesTheSetUpItReplaces)
{
    auto* first = new GameSetup();
    // The weak pointer watches a seat that only the setup owns, so it expires exactly when the
    // setup is deleted.
    WeakPtr<GameSetupSlot> firstSeat(first->SlotsBegin()[0]);
    GameSetupHolder holder(first);
    // The set-up held, handed back, stays.
    holder.Replace(first);
    ASSERT_EQ(holder.Get(), first);
    EXPECT_FALSE(firstSeat.IsExpired());

    auto* second = new GameSetup();
    second->SetMap(7);
    holder.Replace(second);
    EXPECT_TRUE(firstSeat.IsExpired());
    EXPECT_EQ(holder.Get()->GetMap(), 7);
    holder.Replace(nullptr);
    EXPECT_EQ(holder.Get(), nullptr);
}
} // namespace
