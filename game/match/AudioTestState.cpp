/*
 * Runs a debug page in the match for playing sounds, moving 3-D sounds about the board and setting
 * volumes. The sound lists are shared by all pages through one static record, while each page
 * keeps its own positions, channels and chosen indices, which must have the same lengths as the
 * shared lists. OnEnter brings the two into line and opens the menu; Update then moves the chosen
 * 3-D sound, handles at most one key action and rewrites the texts each frame. OnExit hides the
 * marker and closes the menu.
 */
#include "match/AudioTestState.h"

#include "Audio/AudioProperties.h"
#include "Audio/Linux/AudioSystem.h"
#include "Audio/SoundContainer.h"
#include "Audio/SoundSystem.h"
#include "Core/Format.h"
#include "Input/GameInput.h"
#include "Render/SceneNode.h"
#include "events/TurnEvents.h"
#include "match/InteractionServices.h"
#include "match/MatchController.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Tile.h"
#include "ui/DebugMenu.h"
#include "world/LevelScene.h"
#include "world/SceneInstancing.h"

#include <algorithm>
#include <cmath>

namespace
{
enum : uint32_t
{
    kAudioActionAccept = 0,
    kAudioActionBack = 1,
    kAudioActionLeft = 2,
    kAudioActionRight = 3,
    kAudioActionPrevious = 4,
    kAudioActionNext = 5,
    kAudioActionPanX = 8,
    kAudioActionPanZ = 9,
    kAudioActionLeave = 17,
    // The keyboard's scroll keys (A and Left, D and Right, W and Up, S and Down): pads drive no
    // action here, so the analogue pan alone would never move the sound.
    kAudioActionScrollLeft = 40,
    kAudioActionScrollRight = 41,
    kAudioActionScrollUp = 42,
    kAudioActionScrollDown = 43,
    kAudioActionActivate = 46,
};
constexpr uint32_t kAudioScrollAtEdge = 1;
constexpr const char* kNoneAvailable = "--- None available ---";
const char* const kVolumeLabels[] = {"Master volume: {0}", "Sound volume: {0}", "Music volume: {0}"};

struct AudioTestLine
{
    const char* text;
    bool selectable;
};
// Indexed by item id: the constructor gives each line its index as id, so the order here must
// match the kAudioTest ids. The sound and volume texts only hold until RefreshTexts replaces them.
const AudioTestLine kAudioTestLines[kAudioTestItemCount] = {
    {"1D Sound:", false},      {kNoneAvailable, true},   {"", false},
    {"3D Sound:", false},      {kNoneAvailable, true},   {kNoneAvailable, true},
    {kNoneAvailable, true},    {"", false},              {"Music:", false},
    {"Next music", true},      {"", false},              {"Master volume: 100", true},
    {"Sound volume: 100", true}, {"Music volume: 100", true},
};

// The sound lists: built once for the audio record and sound system they were made for, and kept
// while both stay (a second record or system, as tests make, builds them again).
struct AudioTestSounds
{
    const AudioProperties* record = nullptr;
    uint64_t generation = 0;
    std::vector<SharedPtr<SoundContainer>> sounds1D;
    std::vector<SharedPtr<SoundContainer>> sounds3D;
    std::vector<String> names1D;
    std::vector<String> names3D;
};

// A function-local static, so the containers outlive any single page and a page entered later
// finds them already built.
AudioTestSounds& Sounds()
{
    static AudioTestSounds sounds;
    return sounds;
}

// Returns true only when the lists were built anew, which tells OnEnter that its channels and
// indices belong to the old lists. Both record and generation are compared, as either can change
// while the other stays.
bool BuildSounds()
{
    AudioTestSounds& sounds = Sounds();
    const AudioProperties* record = AudioProperties::Get();
    if (sounds.record == record && sounds.generation == GetSoundSystemGeneration())
    {
        return false;
    }
    // Starting from an empty record drops the old containers before the new ones are added. Below,
    // each sound and its name are pushed together, so one index serves both lists.
    sounds = AudioTestSounds();
    sounds.record = record;
    sounds.generation = GetSoundSystemGeneration();
    for (SoundDescription1D* const* it = AudioProperties::GetSound1DBegin(); it != AudioProperties::GetSound1DEnd(); ++it)
    {
        sounds.sounds1D.push_back(SharedPtr<SoundContainer>(new SoundContainer1D(*it, false, 0)));
        sounds.names1D.push_back((*it)->GetName());
    }
    for (SoundDescription3D* const* it = AudioProperties::GetSound3DBegin(); it != AudioProperties::GetSound3DEnd(); ++it)
    {
        sounds.sounds3D.push_back(SharedPtr<SoundContainer>(new SoundContainer3D(*it)));
        sounds.names3D.push_back((*it)->GetName());
    }
    return true;
}

// Rounds to the nearest whole percent: 0.456 shows as 46, where a plain cast would give 45.
String Percent(const char* label, float volume)
{
    return String(Format(label).Arg(static_cast<int32_t>(std::lround(volume * 100.0f))).Text());
}

float Distance(const Vector3& a, const Vector3& b)
{
    const Vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
} // namespace

// The arrows appear only when there is another sound to step to, and asterisks mark a playing one.
// A playing "Horn" among three gives "<-- *Horn*-->", a silent one on its own "--- Horn---". With
// a count of 0 the name is ignored.
String AudioTestSelectorText(const String& name, uint32_t count, bool playing)
{
    if (count == 0)
    {
        return String(kNoneAvailable);
    }
    String text(count >= 2 ? "<-- " : "--- ");
    if (playing)
    {
        text.Append("*");
    }
    text.Append(name.Text());
    if (playing)
    {
        text.Append("*");
    }
    text.Append(count >= 2 ? "-->" : "---");
    return text;
}

AudioTestState::AudioTestState(MatchController* controller, InteractionStateMachine& machine)
    : InteractionState(controller, machine), m_menu(new DebugMenu(String("Audio")))
{
    for (uint32_t id = 0; id < kAudioTestItemCount; ++id)
    {
        // Headings and blank lines never take the selection.
        m_menu->AddItem(SharedPtr<DebugMenuItem>(new DebugMenuItem(String(kAudioTestLines[id].text), id, false)));
    }
    m_menu->SetChanged(false);
}

AudioTestState::~AudioTestState() = default;

uint32_t AudioTestState::Get1DCount() const
{
    return static_cast<uint32_t>(Sounds().sounds1D.size());
}

uint32_t AudioTestState::Get3DCount() const
{
    return static_cast<uint32_t>(Sounds().sounds3D.size());
}

// An empty list gives false before anything is indexed, since index 0 is not below size 0. The
// index is not checked for being negative; Step and OnEnter keep it at 0 or more.
bool AudioTestState::IsPlaying1D() const
{
    const AudioTestSounds& sounds = Sounds();
    return m_index1D < static_cast<int32_t>(sounds.sounds1D.size()) &&
           sounds.sounds1D[static_cast<size_t>(m_index1D)]->IsPlaying();
}

bool AudioTestState::IsPlaying3D() const
{
    const AudioTestSounds& sounds = Sounds();
    return m_index3D < static_cast<int32_t>(sounds.sounds3D.size()) &&
           sounds.sounds3D[static_cast<size_t>(m_index3D)]->IsPlaying();
}

void AudioTestState::OnEnter()
{
    MatchController* controller = GetController();
    MatchSession& session = Session();
    // Each page sizes its own lists to the shared sound lists, which a page of an earlier match may
    // have built: without 3-D sounds the positions alone cannot tell.
    if (IsSoundSystemReady() && (BuildSounds() || m_positions.size() != Get3DCount() ||
                                 m_channels1D.size() != Get1DCount() || m_channels3D.size() != Get3DCount()))
    {
        // Above the board's far edge: the greatest first coordinate of the tiles' layout.
        float far = 0.0f;
        const Board* board = session.GetBoard();
        for (uint32_t i = 0; board != nullptr && i < board->GetNumTiles(); ++i)
        {
            far = std::max(far, LevelScene::GetTileLayoutPosition(*board->GetTile(i)).x);
        }
        // With a greatest coordinate of 30 every 3-D sound starts at (0, 50, 0). As far begins at
        // 0, a missing board gives a height of 20.
        m_positions.assign(Get3DCount(), Vector3(0.0f, far + 20.0f, 0.0f));
        // Channel 0 means that the page has started nothing for that sound.
        m_channels1D.assign(Get1DCount(), 0);
        m_channels3D.assign(Get3DCount(), 0);
        m_index1D = 0;
        m_index3D = 0;
    }
    for (uint32_t id = 0; id < kAudioTestItemCount; ++id)
    {
        m_menu->GetItem(id)->SetEnabled(kAudioTestLines[id].selectable);
    }
    // Checked after the lines have been enabled, because the test depends on it. A selection that
    // is still valid is kept from the earlier visit.
    const DebugMenuItem* current = m_menu->GetCurrentItem();
    if (current == nullptr || !current->IsEnabled())
    {
        m_menu->SelectFirst();
    }
    LevelScene* scene = controller != nullptr ? controller->GetLevelScene() : nullptr;
    // Made once per page and reused on later visits. Without a scene or tile container it stays
    // null, the page works without it, and the next entry tries again.
    if (m_marker == nullptr && scene != nullptr && scene->GetTileContainerNode() != nullptr)
    {
        m_marker = InstantiateVisualSceneNode(controller->GetResourceScope(), scene->GetTileContainerNode(),
                                              "neutral_shell", "shell_TRANSFORM");
    }
    ShowMarker(false);
    RefreshTexts();
    session.OpenDebugMenu(m_menu);
}

// Playing sounds are not stopped here. Their channel numbers stay with the page, so the same sound
// can still be faded out after coming back, unless the lists were rebuilt.
void AudioTestState::OnExit()
{
    ShowMarker(false);
    MatchSession* session = GetController() != nullptr ? GetController()->GetMatchSession() : nullptr;
    if (session != nullptr && session->HasDebugMenu())
    {
        session->CloseDebugMenu();
    }
}

bool AudioTestState::IsItemCurrent(uint32_t item) const
{
    const DebugMenuItem* current = m_menu->GetCurrentItem();
    return current != nullptr && current->GetId() == item;
}

// Hiding sets the scale to 0 and leaves the node in the scene. The flag is set even without a
// marker, so Update can rely on it to hide only once.
void AudioTestState::ShowMarker(bool shown)
{
    m_markerShown = shown;
    if (m_marker != nullptr)
    {
        const float scale = shown ? kMarkerScale : 0.0f;
        m_marker->SetScale(Vector3(scale, scale, scale));
        if (shown && static_cast<size_t>(m_index3D) < m_positions.size())
        {
            m_marker->SetTranslation(m_positions[static_cast<size_t>(m_index3D)]);
        }
    }
}

// Moves the chosen position by pan value plus keys, times the frame's seconds, so the speed does
// not depend on the frame rate. Opposite keys cancel out; holding only the right key for half a
// second adds 0.5 * kPanSpeed to x. Without input the marker is still shown where the sound is.
void AudioTestState::MoveChosen3D(float seconds)
{
    const GameInput* input = Input();
    if (input == nullptr || static_cast<size_t>(m_index3D) >= m_positions.size())
    {
        ShowMarker(true);
        return;
    }
    const float keysX = (input->IsActionDown(kAudioActionScrollRight) ? 1.0f : 0.0f) -
                        (input->IsActionDown(kAudioActionScrollLeft) ? 1.0f : 0.0f);
    const float keysZ = (input->IsActionDown(kAudioActionScrollUp) ? 1.0f : 0.0f) -
                        (input->IsActionDown(kAudioActionScrollDown) ? 1.0f : 0.0f);
    Vector3& position = m_positions[static_cast<size_t>(m_index3D)];
    position.x += (input->GetActionValue(kAudioActionPanX) + keysX) * seconds * kPanSpeed;
    position.z += (input->GetActionValue(kAudioActionPanZ) + keysZ) * seconds * kPanSpeed;
    // Only m_positions was checked above; indexing the sounds and channels here relies on OnEnter
    // having given all three lists the same length.
    const SharedPtr<SoundContainer>& sound = Sounds().sounds3D[static_cast<size_t>(m_index3D)];
    const uint32_t channel = m_channels3D[static_cast<size_t>(m_index3D)];
    // A sound already playing follows at once. Otherwise the stored position takes effect when
    // Toggle next starts it.
    if (channel != 0 && sound->HasChannel(channel))
    {
        sound->SetPosition(channel, position);
    }
    ShowMarker(true);
}

// Fades the chosen sound out if its channel is still live, otherwise starts it. The channel number
// is not cleared by the fade: HasChannel decides, so a sound that ended by itself starts again on
// the next press.
void AudioTestState::Toggle(bool threeD)
{
    AudioTestSounds& sounds = Sounds();
    const int32_t index = threeD ? m_index3D : m_index1D;
    std::vector<SharedPtr<SoundContainer>>& list = threeD ? sounds.sounds3D : sounds.sounds1D;
    std::vector<uint32_t>& channels = threeD ? m_channels3D : m_channels1D;
    if (static_cast<size_t>(index) >= list.size() || static_cast<size_t>(index) >= channels.size())
    {
        return;
    }
    const SharedPtr<SoundContainer>& sound = list[static_cast<size_t>(index)];
    uint32_t& channel = channels[static_cast<size_t>(index)];
    if (channel != 0 && sound->HasChannel(channel))
    {
        FadeOutSound(sound, channel, kFadeOutSeconds);
        return;
    }
    // Writes through the reference into the page's channel list, where the next Toggle and
    // MoveChosen3D look the channel up.
    channel = threeD ? PlaySoundAt(sound, m_positions[static_cast<size_t>(index)], false, false, 1.0f, 0.0f)
                     : PlaySound(sound, false, 1.0f, 0.0f);
}

// Changes the chosen sound or a volume by one step; other items ignore it. A sound left behind
// plays on, and its channel is kept under its own index.
void AudioTestState::Step(uint32_t item, int32_t direction)
{
    if (item == kAudioTest1DSound || item == kAudioTest3DSound)
    {
        const int32_t count = static_cast<int32_t>(item == kAudioTest1DSound ? Get1DCount() : Get3DCount());
        int32_t& index = item == kAudioTest1DSound ? m_index1D : m_index3D;
        if (count > 0)
        {
            // The count is added because % keeps the sign in C++: from index 0 of 3, a step of −1
            // gives (0 − 1 + 3) % 3 = 2. The check for a count above 0 also prevents a division by
            // zero.
            index = (index + direction + count) % count;
        }
        return;
    }
    if (item >= kAudioTestMasterVolume && item <= kAudioTestMusicVolume)
    {
        // Takes the group number from the item's distance to the master volume, so the three
        // volume items need consecutive ids in the order of the sound groups. RefreshTexts uses
        // the same order.
        const int32_t group = static_cast<int32_t>(item - kAudioTestMasterVolume);
        const float volume = GetSoundGroupVolume(group) + static_cast<float>(direction) * kVolumeStep;
        SetSoundGroupVolume(group, std::clamp(volume, 0.0f, 1.0f));
    }
}

// The count tests keep the name lists from being indexed when empty. With no 3-D sounds the two
// distance lines keep their former text, and a missing scene or audio system measures from the
// origin.
void AudioTestState::RefreshTexts()
{
    const AudioTestSounds& sounds = Sounds();
    const uint32_t count1D = Get1DCount();
    const uint32_t count3D = Get3DCount();
    m_menu->SetItemText(kAudioTest1DSound,
                        AudioTestSelectorText(count1D != 0 ? sounds.names1D[static_cast<size_t>(m_index1D)] : String(),
                                              count1D, IsPlaying1D()));
    m_menu->SetItemText(kAudioTest3DSound,
                        AudioTestSelectorText(count3D != 0 ? sounds.names3D[static_cast<size_t>(m_index3D)] : String(),
                                              count3D, IsPlaying3D()));
    if (count3D != 0 && static_cast<size_t>(m_index3D) < m_positions.size())
    {
        const Vector3& position = m_positions[static_cast<size_t>(m_index3D)];
        const LevelScene* scene = GetController() != nullptr ? GetController()->GetLevelScene() : nullptr;
        const Vector3 camera = scene != nullptr ? scene->GetCameraPosition() : Vector3();
        const AudioSystem* audio = GetAudioSystem();
        const Vector3 listener = audio != nullptr ? audio->GetListenerPosition() : Vector3();
        m_menu->SetItemText(kAudioTestCameraDistance,
                            String(Format("Real CamDist: {0}").Arg(Distance(camera, position)).Text()));
        m_menu->SetItemText(kAudioTestListenerDistance,
                            String(Format("Fake CamDist: {0}").Arg(Distance(listener, position)).Text()));
    }
    for (uint32_t group = 0; group < 3; ++group)
    {
        m_menu->SetItemText(kAudioTestMasterVolume + group,
                            Percent(kVolumeLabels[group], GetSoundGroupVolume(static_cast<int32_t>(group))));
    }
}

// Moves the sound before reading the keys, so a press that starts it uses this frame's position.
// The texts come last and show the result of the same frame's input.
int32_t AudioTestState::Update()
{
    Services().ScrollCamera(kAudioScrollAtEdge);
    const bool on3D = IsItemCurrent(kAudioTest3DSound);
    if (on3D && Get3DCount() != 0)
    {
        MoveChosen3D(GetController() != nullptr ? GetController()->GetFrameSeconds() : 0.0f);
    }
    else if (m_markerShown)
    {
        ShowMarker(false);
    }
    const GameInput* input = Input();
    const DebugMenuItem* current = m_menu->GetCurrentItem();
    // With nothing selected the id is one past the last line, which matches no item, so Toggle is
    // not called and Step does nothing.
    const uint32_t item = current != nullptr ? current->GetId() : static_cast<uint32_t>(kAudioTestItemCount);
    if (input != nullptr)
    {
        // The chain lets one action through per frame, in this order. Accept pressed on a line
        // without a sound does nothing, yet still holds back the others.
        if (input->IsActionPressed(kAudioActionAccept) || input->IsActionPressed(kAudioActionActivate))
        {
            if (item == kAudioTest1DSound || item == kAudioTest3DSound)
            {
                Toggle(item == kAudioTest3DSound);
            }
        }
        else if (input->IsActionPressed(kAudioActionPrevious) || input->IsActionPressed(kAudioActionNext))
        {
            if (input->IsActionPressed(kAudioActionPrevious))
            {
                PostEvent(SharedPtr<GameEvent>(new PreviousPlayerEvent()));
            }
            else
            {
                PostEvent(SharedPtr<GameEvent>(new NextPlayerEvent()));
            }
            RequestWaitForIdle();
        }
        else if (input->IsActionPressed(kAudioActionLeft))
        {
            Step(item, -1);
        }
        else if (input->IsActionPressed(kAudioActionRight))
        {
            Step(item, 1);
        }
        else if (input->IsActionPressed(kAudioActionBack) || input->IsActionPressed(kAudioActionLeave))
        {
            // Returns at once, without refreshing texts for a page that is being left.
            RequestState(kInteractionMoveUnits);
            return 0;
        }
    }
    RefreshTexts();
    return 0;
}
