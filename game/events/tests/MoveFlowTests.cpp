// Scripted two-player matches: selection, target, amount and move on foot and by carrier, and moves
// the rules refuse.

#include "FlowTestSupport.h"

#include "events/ActionCommands.h"
#include "events/AmountCommands.h"
#include "events/MoveUnitsAction.h"
#include "events/SelectionCommands.h"
#include "ui/CameraControl.h"
#include "world/TaxiVisual.h"

#include <gtest/gtest.h>

namespace
{
// A neighbour of the tile that lies on the board.
uint32_t NeighbourOf(FlowMatch& match, uint32_t index)
{
    const Tile* tile = &match.At(index);
    // Takes the lowest of the six directions that stays on the board, so repeated calls give the
    // same tile; with no neighbour at all the tile's own index comes back.
    for (uint32_t direction = 0; direction < 6; ++direction)
    {
        if (match.GetBoard().HasNeighbour(tile, direction))
        {
            return match.GetBoard().GetNeighbour(tile, direction)->GetIndex();
        }
    }
    return index;
}

// The move command carries only the player and the means of travel, so source, target and amount
// must be set by the three commands posted before it. The caller then runs frames to play them.
void PostMove(FlowMatch& match, int32_t player, uint32_t source, uint32_t target, int32_t amount, bool byCarrier)
{
    const uint32_t slot = static_cast<uint32_t>(player);
    match.Post(slot, SharedPtr<GameEvent>(new SelectUnitsCommand(player, static_cast<int32_t>(source))));
    match.Post(slot, SharedPtr<GameEvent>(new SelectMoveTargetCommand(player, true, static_cast<int32_t>(target))));
    match.Post(slot, SharedPtr<GameEvent>(new SetUnitsToMoveCommand(player, amount, false, false)));
    match.Post(slot, SharedPtr<GameEvent>(new MoveUnitsCommand(player, byCarrier)));
}

// Survivors are the difference of the two forces: 5 against 3 leaves 2 attackers, none of them
// active, while 2 against 5 leaves 3 defenders who stay active. Equal forces leave no soldiers,
// yet the tile passes to the attacker. On an own tile 3 join 2, and only the 2 already there are
// active.
TEST(MoveFlow, OutcomesOnFoot)
{
    constexpr int32_t kNone = -1;
    struct Case
    {
        const char* name;
        int32_t targetOwner;
        uint32_t defenders;
        uint32_t attackers;
        // Owner, total and active describe the target tile after the landing.
        int32_t owner;
        uint32_t total;
        uint32_t active;
    };
    const Case cases[] = {
        {"a > d", 1, 3, 5, 0, 2, 0},
        {"a < d", 1, 5, 2, 1, 3, 3},
        {"a = d", 1, 3, 3, 0, 0, 0},
        {"unowned", kNone, 0, 4, 0, 4, 0},
        {"own tile", 0, 2, 3, 0, 5, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman});
        const uint32_t source = 5;
        const uint32_t target = NeighbourOf(match, source);
        match.Own(source, 0, 6);
        // Gives player 1 a tile in the rows where the target is not theirs, and one that remains
        // after the target is lost.
        match.Own(11, 1, 1);
        if (c.targetOwner != kNone)
        {
            match.Own(target, c.targetOwner, c.defenders);
        }
        // The target has an active barrack in every row, so the check after the landing can tell a
        // capture from the other outcomes.
        match.At(target).AddBarrack();
        match.At(target).SetBarrackActive(true);
        match.StartMatch();
        match.RunUntilIdle();
        ASSERT_EQ(match.Session().GetCurrentPlayer(), 0u);

        PostMove(match, 0, source, target, static_cast<int32_t>(c.attackers), false);
        match.RunUntilIdle();

        const Tile& landed = match.At(target);
        EXPECT_EQ(landed.GetOwner(), c.owner);
        EXPECT_EQ(landed.GetNumTotalSoldiers(), c.total);
        EXPECT_EQ(landed.GetNumActiveSoldiers(), c.active);
        // All six soldiers are active at departure, so both counts fall by the number sent,
        // whatever the battle's result.
        EXPECT_EQ(match.At(source).GetNumTotalSoldiers(), 6u - c.attackers);
        EXPECT_EQ(match.At(source).GetNumActiveSoldiers(), 6u - c.attackers);
        // Taking an enemy tile leaves its structures but inactive; other arrivals do not touch them.
        EXPECT_EQ(landed.IsBarrackActive(), c.targetOwner != 1 || c.owner == 1);
        // The finished move uses up its amount, and the choice reads 1, a number that no row
        // sends.
        EXPECT_EQ(match.GetPlayer(0).GetNumSoldiersToMove(), 0u);
        EXPECT_EQ(match.GetPlayer(0).GetChosenSoldiersToMove(), 1u);
        EXPECT_EQ(match.ui.GetTileTotalSoldiers(target), c.total);
        const std::string route = std::to_string(source) + ">" + std::to_string(target);
        // The exact log allows one departure and one landing in that order; a battle adds no entry
        // of its own.
        EXPECT_EQ(match.hooks->log, (std::vector<std::string>{"start " + route, "land " + route}));
        EXPECT_EQ(match.controller.reported.back(), static_cast<uint32_t>(kMoveUnitsCommand));
    }
}

TEST(MoveFlow, WalkTakesTheMoveDurationAndSoldiersAreOnNeitherTileMeanwhile)
{
    FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman});
    // At 0.1 s a frame the 1.2 s walk takes 12 frames, the lower bound below; the upper bound of
    // 16 leaves four for the commands before it.
    match.controller.frameSeconds = 0.1f;
    const uint32_t target = NeighbourOf(match, 5);
    match.Own(5, 0, 4);
    match.Own(11, 1, 1);
    match.StartMatch();
    match.RunUntilIdle();
    PostMove(match, 0, 5, target, 4, false);
    // Selection, target and amount play in the first frames; the walk lasts "move_duration" (1.2 s).
    uint32_t frames = 0;
    // The cap ends the loop if nobody lands; 100 frames then break the upper bound.
    while (match.At(target).GetNumTotalSoldiers() == 0 && frames < 100)
    {
        match.Frame();
        ++frames;
        // Both tiles empty means the soldiers are under way: the source has given up all 4, and
        // the target must not change hands before they arrive.
        if (match.At(5).GetNumTotalSoldiers() == 0 && match.At(target).GetNumTotalSoldiers() == 0)
        {
            EXPECT_FALSE(match.At(target).HasOwner());
        }
    }
    EXPECT_GE(frames, 12u);
    EXPECT_LE(frames, 16u);
    EXPECT_EQ(match.At(target).GetOwner(), 0);
}

// Plays the same flight in fine frames and in one-second frames, which can pass several phases at
// once; the outcome must be the same.
TEST(MoveFlow, CarrierMoveSpendsTheCarrierAndLandsAtTheDropOff)
{
    for (float frame : {1.0f / 60.0f, 1.0f})
    {
        SCOPED_TRACE(frame);
        FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman});
        match.controller.frameSeconds = frame;
        match.Own(0, 0, 5);
        match.Own(11, 1, 2);
        // A second tile leaves player 1 a holding once tile 11 has fallen.
        match.Own(8, 1, 1);
        match.GetPlayer(0).SetNumTaxis(1);
        match.GetPlayer(0).SetNumActiveTaxis(1);
        match.StartMatch();
        match.RunUntilIdle();

        PostMove(match, 0, 0, 11, 3, true);
        MoveUnitsAction* move = nullptr;
        // Minus one means not seen yet; afterwards these hold the first frame in which the board
        // showed the event.
        int pickUpFrame = -1;
        int dropOffFrame = -1;
        bool effectFinishedWhileFlying = false;
        for (int i = 0; i < 2000 && !match.Idle(); ++i)
        {
            match.Frame();
            for (ActionEntry* e = match.Queue().GetScheduler(0)->GetFirstEntry(); e != nullptr; e = e->next)
            {
                // The event type tells which entry holds a MoveUnitsAction, which is what makes
                // the cast valid.
                if (e->event->GetEventType() == kMoveUnitsCommand)
                {
                    move = static_cast<MoveUnitsAction*>(e->action.Get());
                }
            }
            // The carrier is spent as soon as the action begins, not at the landing, so both
            // counts must read 0 throughout.
            if (move != nullptr && move->IsBegun() && !move->IsDone())
            {
                EXPECT_EQ(match.GetPlayer(0).GetNumTaxis(), 0u);
                EXPECT_EQ(match.GetPlayer(0).GetNumActiveTaxis(), 0u);
                const TaxiVisual* taxi = move->GetTaxiVisual();
                if (taxi != nullptr && taxi->GetPhase() == kTaxiFlyingAway && !taxi->IsFinished() &&
                    move->IsEffectFinished())
                {
                    effectFinishedWhileFlying = true;
                }
            }
            // Pick-up shows as 5 - 3 = 2 soldiers left on the source.
            if (pickUpFrame < 0 && match.At(0).GetNumTotalSoldiers() == 2u)
            {
                pickUpFrame = i;
            }
            if (dropOffFrame < 0 && match.At(11).GetOwner() == 0)
            {
                dropOffFrame = i;
            }
            // The pointer is borrowed from a queue entry that the next frame may remove, so it is
            // looked up afresh each time.
            move = nullptr;
        }
        ASSERT_TRUE(match.Idle());
        // Pick-up and drop-off may fall in the same long frame, so equal frame numbers are
        // allowed.
        EXPECT_GE(dropOffFrame, pickUpFrame);
        // 3 attackers beat 2 defenders: one soldier holds the tile.
        EXPECT_EQ(match.At(11).GetOwner(), 0);
        EXPECT_EQ(match.At(11).GetNumTotalSoldiers(), 1u);
        EXPECT_EQ(match.At(0).GetNumActiveSoldiers(), 2u);
        // Checked with fine frames only, since a one-second frame can jump over the time when the
        // effect is finished but the carrier is still leaving.
        if (frame < 0.5f)
        {
            EXPECT_TRUE(effectFinishedWhileFlying);
        }
        // Soldiers still active on the source tile leave it selected.
        EXPECT_EQ(match.GetPlayer(0).GetTargetTile(), &match.At(0));
        EXPECT_EQ(match.GetPlayer(0).GetFocussedTile(), &match.At(0));
        EXPECT_EQ(match.hooks->log, (std::vector<std::string>{"start 0>11 air", "land 0>11 air"}));
        // The pick-up effect must start once, however many frames the flight takes.
        EXPECT_EQ(match.Node(0).GetEffectCount(kTileEffectTaxiPickup), 1u);
    }
}

// The local mover's camera follows the carrier, the view switch its only input meanwhile, and ends
// over the target; once the follow is over the player may scroll again while the carrier leaves.
TEST(MoveFlow, ALocalCarrierFlightCarriesTheCameraWithIt)
{
    FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman});
    match.Own(0, 0, 5);
    match.Own(11, 1, 2);
    match.GetPlayer(0).SetNumTaxis(1);
    match.GetPlayer(0).SetNumActiveTaxis(1);
    match.StartMatch();
    match.RunUntilIdle();
    // Read after the turn start has played out, so only the flight's own camera movement is
    // measured.
    const Vector3 before = match.scene->GetCameraPosition();
    // Emptied here so that the first mask recorded belongs to this move.
    match.controller.services.masks.clear();
    PostMove(match, 0, 0, 11, 3, true);
    for (int i = 0; i < 2000 && !match.Idle(); ++i)
    {
        match.Frame();
    }
    ASSERT_TRUE(match.Idle());
    const Vector3 over = match.scene->GetCameraViewPoint(match.Node(11).GetWorldPosition());
    // Without this check, a camera that already stood over the target would pass the next one.
    EXPECT_GT((match.scene->GetCameraPosition() - before).Length(), 1.0f);
    EXPECT_NEAR((match.scene->GetCameraPosition() - over).Length(), 0.0f, 1.0f);
    const std::vector<uint32_t>& masks = match.controller.services.masks;
    ASSERT_FALSE(masks.empty());
    EXPECT_EQ(masks.front(), static_cast<uint32_t>(kCameraViewSwitch));
    EXPECT_EQ(masks.back(), static_cast<uint32_t>(kCameraScroll | kCameraViewSwitch));
}

// Tile, target and amount are written straight into the player, so the move command is the only
// one posted and its own checks decide.
TEST(MoveFlow, MovesTheRulesRefuseAreSkipped)
{
    struct Case
    {
        const char* name;
        int32_t player;
        uint32_t target;
        uint32_t soldiers;
        bool byCarrier;
    };
    // Player 0 on tile 5; tile 11 is far away.
    const Case cases[] = {
        {"out of walking range", 0, 11, 2, false},
        {"by carrier without carriers", 0, 11, 2, true},
        {"more soldiers than are active", 0, 6, 7, false},
        {"no soldiers", 0, 6, 0, false},
        {"not the current player", 1, 6, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman});
        match.Own(5, c.player, 6);
        // The other player gets tile 10, so the targets 6 and 11 are unowned in every row and a
        // wrongly allowed landing would show.
        match.Own(10, c.player == 0 ? 1 : 0, 1);
        match.StartMatch();
        match.RunUntilIdle();
        Player& player = match.GetPlayer(static_cast<uint32_t>(c.player));
        player.SetSourceTile(&match.At(5));
        player.SetTargetTile(&match.At(c.target));
        player.SetNumSoldiersToMove(c.soldiers);
        match.Post(static_cast<uint32_t>(c.player), SharedPtr<GameEvent>(new MoveUnitsCommand(c.player, c.byCarrier)));
        match.RunUntilIdle();
        EXPECT_EQ(match.At(5).GetNumTotalSoldiers(), 6u);
        EXPECT_FALSE(match.At(c.target).HasOwner());
        // An empty log shows that the soldiers never departed, which the unchanged count alone
        // would not prove.
        EXPECT_TRUE(match.hooks->log.empty());
    }
}
} // namespace

namespace
{
// The expected values are areas under the speed curve. Slowing from 4 to 0 in 1 s with cruise time
// t covers 4t + 2(1 - t), which equals 3 at t = 0.5; for a distance of 10 it would need t = 4,
// longer than the glide, so the camera only covers 4.
TEST(CameraGlide, CoversItsDistanceOrStopsShortWhenTooFast)
{
    struct Case
    {
        float duration, start, end, distance;
        // Time since the start of the glide at which the covered distance is read.
        float at;
        float expected;
    };
    const Case cases[] = {
        // Slowing from 4 to 0 over 1 s across 3: cruise 0.5 s, then brake: all 3 covered at the end.
        {1.0f, 4.0f, 0.0f, 3.0f, 1.0f, 3.0f},
        {1.0f, 4.0f, 0.0f, 3.0f, 0.5f, 2.0f},
        // Short glide (d < h/2): duration 2d/h, braking from the start.
        {0.5f, 4.0f, 0.0f, 1.0f, 0.5f, 1.0f},
        // Cruise time beyond the duration: the start speed for the whole time, stopping short.
        {1.0f, 4.0f, 0.0f, 10.0f, 1.0f, 4.0f},
        // Speeding up from 0 to 2 across 1.5 in 1 s: accelerate 0.5 s, then cruise.
        {1.0f, 0.0f, 2.0f, 1.5f, 1.0f, 1.5f},
        // No speed at all: a plain linear glide.
        {1.0f, 0.0f, 0.0f, 2.0f, 0.5f, 1.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(GetGlideDistance(c.at, c.duration, c.start, c.end, c.distance), c.expected, 1e-5f)
            << c.start << ">" << c.end << " over " << c.distance << " at " << c.at;
    }
}
} // namespace
