#pragma once
// A small headless match for the economy action tests: two local players (Empire and Pirates) on a
// six-by-five board whose tiles start fallen, so each case stands only the tiles it needs. Each player
// keeps a barrack in the far column (tiles 25 and 29), so nobody is eliminated unless a case wants it.

#include "Core/SharedPtr.h"
#include "events/ActionScheduler.h"
#include "events/EventQueue.h"
#include "events/GameAction.h"
#include "events/GameCommandFactory.h"
#include "events/GameEvent.h"
#include "events/tests/LockstepHarness.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "model/tests/GamePropertiesFixture.h"

#include <gtest/gtest.h>

#include <memory>

inline void AddTwoPlayers(MatchSession& session)
{
    session.AddPlayer(0, WideString(), kFactionEmpire, kPlayerLocalHuman, true, false, 0);
    session.AddPlayer(1, WideString(), kFactionPirates, kPlayerLocalHuman, true, false, 0);
}

class EconomyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterCommandTypes();
        peer.reset();
        peer = std::make_unique<SimulatedPeer>(2, 6, 5, AddTwoPlayers, FrameSchedule{60.0f, 0.0f, 1});
        for (int32_t player = 0; player < 2; ++player)
        {
            Tile& keep = Stand(player == 0 ? 25 : 29, 3, player);
            keep.AddBarrack();
            keep.SetBarrackActive(true);
        }
    }

    Board& GetBoard() const { return *peer->Session().GetBoard(); }
    Tile& T(uint32_t index) const { return peer->TileAt(index); }
    Player& P(uint32_t index) const { return *peer->Session().GetPlayer(index); }
    // The neighbour of a tile in a direction 0 to 5 (the case must pick one on the board).
    uint32_t N(uint32_t index, uint32_t direction) const
    {
        EXPECT_TRUE(GetBoard().HasNeighbour(&T(index), direction));
        return GetBoard().GetNeighbour(&T(index), direction)->GetIndex();
    }
    bool AreNeighbours(uint32_t a, uint32_t b) const
    {
        for (uint32_t d = 0; d < Board::kNumDirections; ++d)
        {
            if (GetBoard().HasNeighbour(&T(a), d) && GetBoard().GetNeighbour(&T(a), d)->GetIndex() == b)
            {
                return true;
            }
        }
        return false;
    }
    Tile& Stand(uint32_t index, uint32_t layers, int32_t owner = -1)
    {
        Tile& tile = T(index);
        tile.SetState(kTileStanding);
        tile.SetNumLayers(layers);
        if (owner >= 0)
        {
            tile.SetOwner(owner);
        }
        return tile;
    }
    Tile& Harvester(uint32_t index, uint32_t layers, int32_t owner, bool active = true)
    {
        Tile& tile = Stand(index, layers, owner);
        tile.AddHarvester();
        tile.SetHarvesterActive(active);
        return tile;
    }
    // Posts an event in the current player's slot and plays until the match is at rest.
    void Play(GameEvent* event)
    {
        peer->PostLocal(peer->Session().GetCurrentPlayer(), SharedPtr<GameEvent>(event));
        ASSERT_TRUE(peer->RunUntilIdle());
    }
    // The action of the first entry of the current slot whose action has the given class, or null.
    template <typename A> A* FindAction() const
    {
        const ActionScheduler& scheduler = *peer->Queue().GetScheduler(peer->Session().GetCurrentPlayer());
        for (ActionEntry* entry = scheduler.GetFirstEntry(); entry != nullptr; entry = entry->next)
        {
            if (auto* action = dynamic_cast<A*>(entry->action.Get()))
            {
                return action;
            }
        }
        return nullptr;
    }

    ScopedGameProperties properties;
    std::unique_ptr<SimulatedPeer> peer;
};
