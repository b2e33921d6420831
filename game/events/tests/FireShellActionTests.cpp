// Cannon fire: the shell spent, soldiers killed, the layer lost or the chain collapse it starts.

#include "Audio/AudioProperties.h"
#include "Audio/SoundContainer.h"
#include "events/ActionCommands.h"
#include "events/FireShellAction.h"
#include "events/tests/EconomyTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kCannon = 2;  // column 0, row 2
// Both indices fit five rows to a column, counted along the column first: 3 * 5 + 2 = 17.
constexpr uint32_t kTarget = 17; // column 3, row 2: three steps away, inside range 2 to 5

// Total and active shells start out equal, so a test can follow one shot in both counts. The tile
// is returned so that a caller can go on changing it.
Tile& ArmedCannon(EconomyTest& test, Tile& tile, uint32_t shells)
{
    (void)test;
    tile.AddCannon();
    tile.SetCannonActive(true);
    tile.SetNumTotalShells(shells);
    tile.SetNumActiveShells(shells);
    return tile;
}

// The soldiers on the target before and after one shot; an owner of -1 leaves the tile unowned.
struct ShotCase
{
    const char* what;
    int32_t owner;
    uint32_t total, active;
    uint32_t totalAfter, activeAfter;
};

TEST_F(EconomyTest, AShellKillsSoldiersByOwnerAndTakesALayer)
{
    // "soldiers_killed_per_shell" is 5.
    const ShotCase cases[] = {
        {"own tile: total first", 0, 8, 6, 3, 3},
        {"own tile, few active", 0, 8, 2, 3, 2},
        {"enemy tile", 1, 8, 6, 3, 1},
        {"enemy tile, never below 0", 1, 3, 2, 0, 0},
        {"unowned tile", -1, 0, 0, 0, 0},
    };
    // On the shooter's own tile the loss comes off the total, and the active count is only cut
    // down to what remains: 8 - 5 = 3, so 6 active become 3 while 2 stay 2. On an enemy tile both
    // counts lose 5, giving 3 and 1, and stop at 0.
    for (const ShotCase& c : cases)
    {
        // Called by hand so that each case starts from the fixture's setup and not from tiles the
        // previous shot has changed.
        SetUp();
        ArmedCannon(*this, Stand(kCannon, 3, 0), 2);
        Tile& target = Stand(kTarget, 3, c.owner);
        target.SetNumTotalSoldiers(c.total);
        target.SetNumActiveSoldiers(c.active);
        Play(new FireShellCommand(0, kCannon, kTarget));
        EXPECT_EQ(target.GetNumTotalSoldiers(), c.totalAfter) << c.what;
        EXPECT_EQ(target.GetNumActiveSoldiers(), c.activeAfter) << c.what;
        // The layer goes whoever owns the tile and whether or not soldiers stand on it.
        EXPECT_EQ(target.GetNumLayers(), 2u) << c.what;
        EXPECT_EQ(T(kCannon).GetNumTotalShells(), 1u) << c.what;
        EXPECT_EQ(T(kCannon).GetNumActiveShells(), 1u) << c.what;
    }
}

TEST_F(EconomyTest, AShellOnALastLayerStartsAChainOfOneLayerNeighbours)
{
    ArmedCannon(*this, Stand(kCannon, 3, 0), 1);
    Stand(kTarget, 1, 1).SetNumTotalSoldiers(4);
    // The tile called further is reached by way of first, so its fall shows that the collapse
    // travels on from tile to tile. The thick neighbour has two layers and marks where it stops.
    const uint32_t first = N(kTarget, 0), second = N(kTarget, 3), thick = N(kTarget, 1);
    const uint32_t further = N(first, 0);
    Stand(first, 1);
    Stand(second, 1, 1);
    Stand(thick, 2);
    Stand(further, 1);
    Play(new FireShellCommand(0, kCannon, kTarget));
    for (uint32_t index : {kTarget, first, second, further})
    {
        EXPECT_EQ(T(index).GetState(), kTileCollapsed) << index;
        // The target and second had an owner before the shot, so a collapse has to clear it.
        EXPECT_FALSE(T(index).HasOwner()) << index;
    }
    EXPECT_EQ(T(thick).GetState(), kTileStanding);
    // The chain passes a thicker neighbour by without taking a layer from it.
    EXPECT_EQ(T(thick).GetNumLayers(), 2u);
    EXPECT_EQ(T(kCannon).GetNumTotalShells(), 0u);
}

TEST_F(EconomyTest, AShotTheRulesForbidIsSkipped)
{
    struct Case
    {
        const char* what;
        uint32_t shells;
        bool active;
        uint32_t target;
        int32_t player;
    };
    // A neighbour is one step away, below the minimum range of 2. Tile 27 is in the cannon's row,
    // five columns away and so within range, but it is never stood up.
    const Case cases[] = {
        {"no shells left", 0, true, kTarget, 0},
        {"inactive cannon", 3, false, kTarget, 0},
        {"target too near", 3, true, N(kCannon, 3), 0},
        {"fallen target", 3, true, 27, 0},
        {"player out of turn", 3, true, kTarget, 1},
    };
    for (const Case& c : cases)
    {
        SetUp();
        Tile& cannon = ArmedCannon(*this, Stand(kCannon, 3, 0), c.shells);
        cannon.SetCannonActive(c.active);
        // Both possible targets stand with three layers in each case, so a shot that went ahead
        // would show on either.
        Stand(kTarget, 3, 1);
        Stand(N(kCannon, 3), 3, 1);
        Play(new FireShellCommand(c.player, kCannon, c.target));
        EXPECT_EQ(cannon.GetNumTotalShells(), c.shells) << c.what;
        EXPECT_EQ(T(kTarget).GetNumLayers(), 3u) << c.what;
        EXPECT_EQ(T(N(kCannon, 3)).GetNumLayers(), 3u) << c.what;
    }
}

TEST_F(EconomyTest, TheShotsEffectLastsUntilItsImpactEvenWhenTheTurretIsHomeFirst)
{
    // The turret turns back before the firing frame: the next command must still wait for the impact.
    properties.cannon.m_turretReturnBeginFrame = 1.0f;
    ArmedCannon(*this, Stand(kCannon, 3, 0), 1);
    Stand(kTarget, 3, 1);
    // Posted without Play, because the test has to look at the action between frames.
    peer->PostLocal(0, SharedPtr<GameEvent>(new FireShellCommand(0, kCannon, kTarget)));
    bool checked = false;
    // The bound ends the loop should the shot never finish; the idle check after it then fails.
    for (int frame = 0; frame < 1000 && !peer->IsIdle(); ++frame)
    {
        peer->Frame();
        const FireShellAction* action = FindAction<FireShellAction>();
        // Only the first frame with a finished effect counts. By then the impact must already have
        // taken its layer, from 3 to 2. The action is looked up anew each frame, since it may not
        // exist yet or any more.
        if (action != nullptr && action->IsEffectFinished() && !checked)
        {
            EXPECT_TRUE(action->IsImpactHandled());
            EXPECT_EQ(T(kTarget).GetNumLayers(), 2u);
            checked = true;
        }
    }
    // Without this the test would also pass if no frame ever showed a finished effect.
    EXPECT_TRUE(checked);
    EXPECT_TRUE(peer->IsIdle());
}

TEST(CannonFireClip, PiratesAndTheKangarooCannonAndBarrackChooseAClipPerSector)
{
    struct Case
    {
        int32_t faction;
        const char* building;
        bool withBarrack;
        float degrees;
        const char* clip;
    };
    // The upper edge of a sector belongs to it: 20 still picks the front clip and 20.5 the next
    // one, while 340 is the last angle before the front begins again. The clip names count the
    // other way round, so 200 to 340 degrees appear as 160 down to 20, which is 360 minus the
    // angle.
    const Case cases[] = {
        {kFactionPirates, "cannon", false, 20.0f, "pirates_cannon_fire_anim_20_-20"},
        {kFactionPirates, "cannon", false, 340.5f, "pirates_cannon_fire_anim_20_-20"},
        {kFactionPirates, "cannon", false, 20.5f, "pirates_cannon_fire_anim_-20_-160"},
        {kFactionPirates, "cannon", false, 160.0f, "pirates_cannon_fire_anim_-20_-160"},
        {kFactionPirates, "cannon", false, 200.0f, "pirates_cannon_fire_anim_160_200"},
        {kFactionPirates, "cannon", false, 340.0f, "pirates_cannon_fire_anim_20_160"},
        {kFactionKangaroo, "cannonbarrack", true, 60.0f, "kangaroo_cannonbarrack_fire_anim_-60_60"},
        {kFactionKangaroo, "cannonbarrack", true, 180.0f, "kangaroo_cannonbarrack_fire_anim_-60_-180"},
        {kFactionKangaroo, "cannonbarrack", true, 300.0f, "kangaroo_cannonbarrack_fire_anim_60_180"},
        {kFactionKangaroo, "cannon", false, 100.0f, "kangaroo_cannon_fire_anim"},
        {kFactionEmpire, "cannon", false, 100.0f, "empire_cannon_fire_anim"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(GetCannonFireClipName(c.faction, c.building, c.withBarrack, c.degrees).Text(), c.clip)
            << c.degrees;
    }
}

TEST_F(EconomyTest, TheTurretTurnsUpToHalfATurnAndTheShortWayDownBeyond)
{
    // From the cannon in row 2: a target in a lower row lies beyond half a turn, one in a higher row below.
    for (uint32_t target : {15u, 19u})
    {
        SetUp();
        ArmedCannon(*this, Stand(kCannon, 3, 0), 1);
        Stand(target, 3, 1);
        peer->PostLocal(0, SharedPtr<GameEvent>(new FireShellCommand(0, kCannon, target)));
        // All three start at the resting angle of 0, so a bound that is still exactly 0 at the end
        // means the turret never turned to that side.
        float lowest = 0.0f, highest = 0.0f, goal = 0.0f;
        for (int frame = 0; frame < 1000 && !peer->IsIdle(); ++frame)
        {
            peer->Frame();
            if (const FireShellAction* action = FindAction<FireShellAction>())
            {
                lowest = std::fmin(lowest, action->GetTurretAngle());
                highest = std::fmax(highest, action->GetTurretAngle());
                // Copied while the action can still be found, because the checks run after the
                // queue has become idle.
                goal = action->GetTargetAngle();
            }
        }
        ASSERT_TRUE(peer->IsIdle());
        // Beyond half a turn the turret goes down to the goal less a full turn: a goal of 270
        // degrees is reached at -90. Tile 15 in row 0 takes this branch and tile 19 in row 4 the
        // other.
        if (goal > 3.14159265f)
        {
            EXPECT_NEAR(lowest, goal - 6.2831855f, 1e-4f) << target;
            EXPECT_EQ(highest, 0.0f) << target;
        }
        else
        {
            EXPECT_NEAR(highest, goal, 1e-4f) << target;
            EXPECT_EQ(lowest, 0.0f) << target;
        }
        EXPECT_EQ(T(target).GetNumLayers(), 2u);
    }
}

// Stands in for the sound system: names each request by its sound and keeps them in order.
class RecordingSounds : public SoundRequests
{
public:
    RecordingSounds(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
        {
            // The record only holds the pointer; the destructor of this class deletes it.
            auto* sound = new SoundDescription3D();
            sound->SetName(String(name));
            sound->SetUp();
            m_record.m_sounds3D.PushBack(sound);
        }
        // The record is filled before it is set and applied, so the sounds are there to be found
        // by name.
        AudioProperties::Set(&m_record);
        AudioProperties::Apply();
        SetSoundRequests(this);
    }
    ~RecordingSounds() override
    {
        // The global pointers are cleared before the descriptions are deleted, so none is left
        // pointing at freed memory.
        SetSoundRequests(nullptr);
        AudioProperties::Set(nullptr);
        for (uint32_t i = 0; i < m_record.m_sounds3D.Size(); ++i)
        {
            delete m_record.m_sounds3D[i];
        }
    }
    // A copy would delete the same descriptions a second time, and the global pointers would still
    // refer to the first object.
    RecordingSounds(const RecordingSounds&) = delete;
    RecordingSounds& operator=(const RecordingSounds&) = delete;

    uint32_t PlayAt(SoundContainer3D& container, const Vector3&, bool, bool loop, float, float) override
    {
        // Channels count from 1, which lets a fade entry show which play it ends.
        ++m_channel;
        requests.push_back("play " + Name(container) + (loop ? " looping" : "") + " #" + std::to_string(m_channel));
        return m_channel;
    }
    void FadeOut(SoundContainer3D& container, uint32_t channel, float seconds) override
    {
        // Rounded to whole milliseconds, so that 0.3 seconds reads as 300ms whatever the float's
        // last digits are.
        requests.push_back("fade " + Name(container) + " #" + std::to_string(channel) + " " +
                           std::to_string(static_cast<int>(std::lround(seconds * 1000.0f))) + "ms");
    }

    std::vector<std::string> requests;

private:
    static std::string Name(const SoundContainer3D& container)
    {
        return container.GetDescription() != nullptr ? container.GetDescription()->GetName().Text() : "(none)";
    }

    AudioProperties m_record;
    uint32_t m_channel = 0;
};

TEST_F(EconomyTest, AShotTurnsWithItsTurretSoundAndFiresWithItsFactionsFiringSound)
{
    struct Case
    {
        uint32_t player;
        std::vector<std::string> requests;
    };
    // Player 0 is of the Empire, player 1 of the Pirates, whose cannon fires from the front.
    const Case cases[] = {
        {0,
         {"play empire_cannon_move looping #1", "fade empire_cannon_move #1 300ms", "play empire_cannon_fire #2",
          "play empire_cannon_move looping #3", "fade empire_cannon_move #3 300ms"}},
        {1,
         {"play pirates_cannon_move looping #1", "fade pirates_cannon_move #1 300ms",
          "play pirates_cannon_fire_front #2", "play pirates_cannon_move looping #3",
          "fade pirates_cannon_move #3 300ms"}},
    };
    for (const Case& c : cases)
    {
        SetUp();
        // Made anew inside the loop, so the channel numbers start at 1 again for each player. The
        // plain Pirates firing sound is offered too, which makes the front one a real choice.
        RecordingSounds sounds({"empire_cannon_move", "empire_cannon_fire", "pirates_cannon_move",
                                "pirates_cannon_fire", "pirates_cannon_fire_front"});
        // A shot by a player out of turn is skipped, so the turn has to go to the shooter first.
        peer->Session().SetCurrentPlayer(c.player);
        ArmedCannon(*this, Stand(kCannon, 3, static_cast<int32_t>(c.player)), 1);
        Stand(kTarget, 3, static_cast<int32_t>(1 - c.player));
        Play(new FireShellCommand(static_cast<int32_t>(c.player), kCannon, kTarget));
        EXPECT_EQ(T(kTarget).GetNumLayers(), 2u) << c.player;
        EXPECT_EQ(sounds.requests, c.requests) << c.player;
    }
}

TEST(TurretAngle, TurnsUpToHalfATurnAndDownBeyond)
{
    // Converts radians to degrees, about 57.3 to one radian.
    const float degrees = 360.0f / 6.2831855f;
    EXPECT_NEAR(ComputeTurretAngle(-1.0f, 0.0f) * degrees, 0.0f, 1e-4f);
    EXPECT_NEAR(ComputeTurretAngle(0.0f, 1.0f) * degrees, 90.0f, 1e-4f);
    EXPECT_NEAR(ComputeTurretAngle(1.0f, 0.0f) * degrees, 180.0f, 1e-4f);
    // The result is 270 and not -90: the function gives the angle of the full circle, and taking
    // the short way is left to the turning itself.
    EXPECT_NEAR(ComputeTurretAngle(0.0f, -1.0f) * degrees, 270.0f, 1e-4f);
}
} // namespace
