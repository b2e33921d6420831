// The audio test over a started match: F12 opens it where the debug menu may open and never online,
// its selectors' texts, playing and fading the chosen sound, wrapping through the lists, the volume
// steps, and the chosen 3-D sound moved by the scroll keys with its marker and distance lines.

#include "StateTestSupport.h"

#include "Audio/SoundContainer.h"
#include "Audio/SoundSystem.h"
#include "Audio/tests/AudioRig.h"
#include "match/AudioTestState.h"
#include "match/DebugMenuServices.h"
#include "ui/DebugMenu.h"

#include <string>
#include <vector>

namespace
{

TEST(AudioTestState, TheSelectorTextsFollowTheListAndThePlayingMark)
{
    const struct
    {
        uint32_t count;
        bool playing;
        const char* text;
    } cases[] = {
        {0, false, "--- None available ---"}, {0, true, "--- None available ---"},
        {1, false, "--- boom---"},            {1, true, "--- *boom*---"},
        {2, false, "<-- boom-->"},            {7, true, "<-- *boom*-->"},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(AudioTestSelectorText(String("boom"), c.count, c.playing).Text(), c.text)
            << c.count << " " << c.playing;
    }
}

class AllowingSettings final : public DebugMenuServices
{
public:
    bool IsDebugMenuAllowed() const override { return allowed; }
    bool allowed = true;
};

class AudioTestRig : public StateRig
{
public:
    explicit AudioTestRig(const std::string& script) : StateRig(script, 2, 3) {}
    DebugMenuServices& GetDebugMenuServices() override { return settings; }
    AudioTestState& State() { return *static_cast<AudioTestState*>(Machine().GetState(kInteractionAudioTest)); }
    DebugMenu& Menu() { return *State().GetMenu(); }
    std::string Text(uint32_t item) { return Menu().GetItem(item)->GetText().Text(); }
    bool IsOpen() { return Machine().GetCurrentIndex() == kInteractionAudioTest && Session().HasDebugMenu(); }

    AllowingSettings settings;
};

std::string OpenWithF12()
{
    return "frame 1 wait turn\nframe 2 key down F12\nframe 3 key up F12\nframe 4 wait idle\n";
}

// Each key pressed and released, the game reading input again after each, from frame `from`.
std::string Keys(int from, const std::vector<std::string>& keys)
{
    std::string script;
    for (const std::string& key : keys)
    {
        script += "frame " + std::to_string(from) + " key down " + key + "\nframe " + std::to_string(from + 1) +
                  " key up " + key + "\nframe " + std::to_string(from + 2) + " wait idle\n";
        from += 3;
    }
    return script;
}

TEST(AudioTestState, F12OpensItOnlyWhereTheDebugMenuMayAndNeverOnline)
{
    const struct
    {
        const char* name;
        GameMode mode;
        bool allowed;
        bool opens;
    } cases[] = {
        {"local with the option", kGameModeLocal, true, true},
        {"local without it", kGameModeLocal, false, false},
        {"online", kGameModeOnline, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioTestRig rig(OpenWithF12() + "frame 30 wait idle\n");
        rig.settings.allowed = c.allowed;
        rig.Start({kSeatHuman, c.mode == kGameModeOnline ? kSeatRemote : kSeatComputer}, c.mode);
        bool opened = false;
        ASSERT_TRUE(rig.RunUntil(
            [&]
            {
                opened = opened || rig.IsOpen();
                return rig.devices.source.IsFinished();
            }));
        EXPECT_EQ(opened, c.opens);
        if (c.opens)
        {
            EXPECT_STREQ(rig.Menu().GetTitle().Text(), "Audio");
        }
    }
}

// Two 1-D sounds and one 3-D sound: Right and Left wrap through the 1-D list, Enter plays the
// chosen sound (named between "*" marks) and again fades it out over 0.3 s; on the 3-D line the
// scroll keys move it with the marker shown; the volume lines step by 0.05; Escape leaves.
TEST(AudioTestState, PlaysWrapsStepsVolumesAndMovesTheThreeDSound)
{
    // Down moves the selection: 1-D sound (item 1), 3-D sound (4), its distance lines (5, 6), next
    // music (9), master (11).
    AudioTestRig rig(OpenWithF12() + Keys(40, {"Right", "Right", "Left", "Enter"}) + "frame 60 wait idle\n" +
                     Keys(70, {"Enter"}) + "frame 80 wait idle\n" + Keys(90, {"Down"}) +
                     "frame 100 key down D\nframe 110 key up D\nframe 111 wait idle\n" +
                     Keys(120, {"Down", "Down", "Down", "Down", "Left", "Left", "Right", "Escape"}));
    rig.Start({kSeatHuman, kSeatComputer});
    AudioTestKit::AudioRig audio;
    audio.Add1D("alpha");
    audio.Add1D("beta");
    audio.Add3D("gamma");
    audio.Start();
    InitialiseSoundVolumes(1.0f, 1.0f, 1.0f, 1.0f);

    ASSERT_TRUE(rig.RunUntil([&] { return rig.IsOpen() && rig.devices.source.GetFrame() >= 39; }));
    EXPECT_EQ(rig.Text(kAudioTest1DSound), "<-- alpha-->");
    EXPECT_EQ(rig.Text(kAudioTest3DSound), "--- gamma---");
    EXPECT_EQ(rig.Text(kAudioTestMasterVolume), "Master volume: 100");
    EXPECT_EQ(rig.Menu().GetCurrentItem()->GetId(), kAudioTest1DSound);
    std::vector<uint32_t> selectable;
    for (uint32_t item = 0; item < kAudioTestItemCount; ++item)
    {
        if (rig.Menu().GetItem(item)->IsEnabled())
        {
            selectable.push_back(item);
        }
    }
    EXPECT_EQ(selectable, (std::vector<uint32_t>{1, 4, 5, 6, 9, 11, 12, 13})) << "all but headings and blanks";

    // Right, Right wraps to alpha, Left back to beta; Enter plays beta.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.devices.source.GetFrame() >= 60; }));
    EXPECT_EQ(rig.State().Get1DIndex(), 1);
    EXPECT_TRUE(rig.State().IsPlaying1D());
    EXPECT_EQ(rig.Text(kAudioTest1DSound), "<-- *beta*-->");
    const uint32_t fadesBefore = ChannelFader::GetNumFades();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.devices.source.GetFrame() >= 80; }));
    EXPECT_EQ(ChannelFader::GetNumFades(), fadesBefore + 1) << "the second Enter fades it out";

    // On the 3-D line D held moves the sound to the right, marker shown, distances written.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.devices.source.GetFrame() >= 112; }));
    EXPECT_EQ(rig.Menu().GetCurrentItem()->GetId(), kAudioTest3DSound);
    EXPECT_GT(rig.State().GetPosition(0).x, 0.0f);
    EXPECT_EQ(rig.State().GetPosition(0).z, 0.0f);
    EXPECT_TRUE(rig.State().IsMarkerShown());
    EXPECT_EQ(rig.Text(kAudioTestCameraDistance).rfind("Real CamDist: ", 0), 0u) << rig.Text(kAudioTestCameraDistance);
    EXPECT_EQ(rig.Text(kAudioTestListenerDistance).rfind("Fake CamDist: ", 0), 0u);

    // Down four times reaches the master volume: two steps down and one up leave 0.95.
    ASSERT_TRUE(rig.Play());
    EXPECT_NEAR(GetSoundGroupVolume(0), 0.95f, 1e-4f);
    EXPECT_FALSE(rig.Session().HasDebugMenu()) << "Escape closed the page";
    EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionMoveUnits);
    EXPECT_FALSE(rig.State().IsMarkerShown());
}

// An audio record without 3-D sounds: the page says "None available" on the 3-D line and plays the
// 1-D sound, and so does the page of a later match on the same sound system (a second page whose
// lists are already built), whose Enter once read a channel list it had never sized.
TEST(AudioTestState, ARecordWithoutThreeDSoundsServesMatchAfterMatch)
{
    AudioTestRig rig(OpenWithF12() + "frame 40 key down Enter\nframe 41 key up Enter\nframe 42 wait idle\n" +
                     Keys(50, {"Down", "Enter", "Right", "Escape"}));
    rig.Start({kSeatHuman, kSeatComputer});
    AudioTestKit::AudioRig audio;
    audio.Add1D("alpha");
    audio.Start();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.IsOpen() && rig.devices.source.GetFrame() >= 39; }));
    EXPECT_EQ(rig.Text(kAudioTest3DSound), "--- None available ---");
    EXPECT_EQ(rig.Text(kAudioTest1DSound), "--- alpha---");
    AudioTestState later(rig.rig.controller.get(), rig.Machine());
    later.OnEnter();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.devices.source.GetFrame() >= 40; }));
    EXPECT_TRUE(rig.State().IsPlaying1D());
    later.Update(); // the same Enter: the later page plays the sound on a channel of its own
    EXPECT_TRUE(later.IsPlaying1D());
    later.OnExit();
    ASSERT_TRUE(rig.Play());
    EXPECT_FALSE(rig.State().IsMarkerShown());
    EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionMoveUnits);
}

} // namespace
