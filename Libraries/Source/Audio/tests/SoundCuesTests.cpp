// The menu, build-menu and faction cues.
#include "Audio/SoundCues.h"
#include "Audio/tests/AudioRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace AudioTestKit;

namespace
{
// What the faction build cue asks the world for.
class RecordingRequests : public SoundRequests
{
public:
    // Registers the object as the global receiver of sound requests, and the destructor clears it.
    // One object may live at a time, since a second would replace the first and then leave none
    // registered.
    RecordingRequests() { SetSoundRequests(this); }
    ~RecordingRequests() override { SetSoundRequests(nullptr); }
    uint32_t PlayAt(SoundContainer3D& container, const Vector3& position, bool headRelative, bool loop,
                    float volume, float fadeIn) override
    {
        // The name is stored as a string of its own, so it stays valid after the container is
        // gone.
        names.push_back(container.GetDescription()->GetName().Text());
        positions.push_back(position);
        // A build cue must ask for a plain play: not relative to the head, not looped, at full
        // volume and without a fade in.
        EXPECT_FALSE(headRelative || loop || fadeIn != 0.0f || volume != 1.0f);
        return 1;
    }
    void FadeOut(SoundContainer3D&, uint32_t, float) override {}
    std::vector<std::string> names;
    std::vector<Vector3> positions;
};
} // namespace

TEST(SoundCues, MenuCuesPlayByIndexInTheMenuGroupAndOnlyWhenTheRecordHasThem)
{
    AudioRig rig;
    rig.Add1D("menu_back", 1, 0, 300);
    rig.Start();
    // Indices 11 and -1 lie outside the cues, while 9 lies inside but its sound is not in this
    // record. None of the three may create a managed sound.
    PlayMenuSound(11);
    PlayMenuSound(-1);
    PlayMenuSound(9);
    EXPECT_EQ(GetNumManagedSounds(), 0u);
    SetSoundGroupMute(kSoundGroupMenu, true);
    PlayMenuSound(0);
    // Muting the group silences the cue but does not refuse it, so it is managed and can be heard
    // once the mute is lifted below. That also shows it plays in the menu group.
    EXPECT_EQ(GetNumManagedSounds(), 1u);
    EXPECT_LT(rig.Provider().RenderRms(480, 4800), 1e-4f);
    SetSoundGroupMute(kSoundGroupMenu, false);
    EXPECT_GT(rig.Provider().RenderRms(480, 4800), 0.05f);
    EXPECT_STREQ(GetMenuSoundName(10), "menu_select");
    EXPECT_STREQ(GetMenuSoundName(11), "");
}

TEST(SoundCues, TaxiAndShellPurchasesAreHeardWhileTheInterfaceIsMuted)
{
    AudioRig rig;
    for (int32_t kind = 0; kind <= 4; ++kind)
    {
        // Kind 1 is left out here yet still plays below, so it shares its sound name with one of
        // the kinds added.
        if (kind != 1)
        {
            rig.Add1D(GetBuildMenuSoundName(kind), 1, 0, 300);
        }
    }
    rig.Start();
    SetSoundGroupMute(kSoundGroupInterface, true);
    const struct
    {
        int32_t kind;
        bool heard;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}, {5, false}};
    for (const auto& c : cases)
    {
        PlayBuildMenuSound(c.kind);
        // The count tells a muted cue from one that was not played: kinds 0 to 2 are managed but
        // silent, while kind 5 has no sound at all.
        EXPECT_EQ(GetNumManagedSounds(), c.kind <= 4 ? 1u : 0u) << c.kind;
        EXPECT_EQ(rig.Provider().RenderRms(480, 4800) > 0.05f, c.heard) << c.kind;
        StopAllSounds();
        // The stopped sound leaves the manager in this update, so the next case counts from zero.
        UpdateSound(0.0f);
    }
}

TEST(SoundCues, AFactionBuildCueComposesItsNameAndPlaysAtThePlaceInTheWorld)
{
    AudioRig rig;
    for (const char* name : {"kangaroo_unit_build_more", "kangaroo_unit_build", "empire_structure_build"})
    {
        rig.Add3D(name);
    }
    rig.Start();
    RecordingRequests requests;
    const Vector3 at(3.0f, 4.0f, 5.0f);
    // Kind 2 composes a unit name, with "_more" added for soldiers; kinds 0, 1 and 4 compose a
    // structure name. The row with kind 0 and soldiers shows that the flag does not change a
    // structure's name.
    const struct
    {
        const char* faction;
        int32_t kind;
        bool soldiers;
        const char* name;
    } cases[] = {
        {"kangaroo", 2, true, "kangaroo_unit_build_more"}, {"kangaroo", 2, false, "kangaroo_unit_build"},
        {"empire", 0, true, "empire_structure_build"},     {"empire", 1, false, "empire_structure_build"},
        {"empire", 4, false, "empire_structure_build"},
    };
    for (const auto& c : cases)
    {
        PlayFactionBuildSound(c.faction, c.kind, c.soldiers, at);
        // Guards the calls to back() below, which are undefined on an empty vector.
        ASSERT_FALSE(requests.names.empty());
        EXPECT_EQ(requests.names.back(), c.name);
        EXPECT_EQ(requests.positions.back().z, 5.0f);
    }
    // Five cases, five requests: one for each cue, with no second attempt under another name.
    EXPECT_EQ(requests.names.size(), 5u);
}

TEST(SoundCues, TheReadyCueFollowsTheCharacterAndAMissingNameIsReportedOnce)
{
    const struct
    {
        int32_t character;
        const char* name;
    } cases[] = {{0, "menu_empire_ready"},   {1, "menu_empire_ready"}, {5, "menu_empire_ready"},
                 {2, "menu_kangaroo_ready"}, {3, "menu_cartel_ready"}, {4, "menu_pirates_ready"}};
    for (const auto& c : cases)
    {
        EXPECT_STREQ(GetFactionReadySoundName(c.character), c.name) << c.character;
    }
    AudioRig rig;
    rig.Add1D("menu_empire_ready", 1, 0, 300);
    rig.Start();
    PlayFactionReadySound(5);
    EXPECT_EQ(GetNumManagedSounds(), 1u);
    // A missing name is reported once per process, so each run composes a name of its own.
    static int run = 0;
    const std::string faction = "faction" + std::to_string(++run);
    const std::string missing = faction + "_structure_build";
    testing::internal::CaptureStderr();
    PlayFactionReadySound(2);
    PlayFactionReadySound(2);
    PlayFactionBuildSound(faction.c_str(), 0, false, Vector3());
    PlayFactionBuildSound(faction.c_str(), 0, false, Vector3());
    const std::string log = testing::internal::GetCapturedStderr();
    // Still the one sound from before the capture, so the four missing cues added nothing.
    EXPECT_EQ(GetNumManagedSounds(), 1u);
    // Equal first and last positions mean at most one report. None is allowed too, since an
    // earlier run in the same process may already have reported this fixed name.
    EXPECT_EQ(log.find("menu_kangaroo_ready"), log.rfind("menu_kangaroo_ready"));
    EXPECT_NE(log.find(missing), std::string::npos);
    EXPECT_EQ(log.find(missing), log.rfind(missing));
}

TEST(SoundCues, WithoutAnAudioRecordAMissingNameIsNotReported)
{
    AudioProperties::Set(nullptr);
    testing::internal::CaptureStderr();
    // No other test in these files plays either of these names, so an empty log cannot come from
    // the rule that a name is reported once.
    PlayFactionBuildSound("norecord", 2, true, Vector3());
    PlayFactionReadySound(3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
