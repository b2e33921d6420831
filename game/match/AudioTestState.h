#pragma once
// A developer's tool over the board: a debug-menu page "Audio" listing every 1-D and 3-D sound of
// the audio record, playing or fading out the chosen one, moving the chosen 3-D sound about the
// board with a marker, showing its distance to the camera and to the listener, and changing the
// master, sound and music volumes. It opens like the debug menu (see MoveUnitsState), by its own key.

#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector3.h"
#include "match/InteractionStateMachine.h"

#include <cstdint>
#include <vector>

class DebugMenu;
class SceneNode;
class SoundContainer;

enum AudioTestItem : uint32_t
{
    kAudioTest1DHeading = 0,
    kAudioTest1DSound = 1,
    kAudioTest3DHeading = 3,
    kAudioTest3DSound = 4,
    kAudioTestCameraDistance = 5,
    kAudioTestListenerDistance = 6,
    kAudioTestMusicHeading = 8,
    kAudioTestNextMusic = 9,
    kAudioTestMasterVolume = 11,
    kAudioTestSoundVolume = 12,
    kAudioTestMusicVolume = 13,
    kAudioTestItemCount = 14,
};

// "<-- name-->" for a list of two or more, "--- name---" for one, "--- None available ---" for none;
// a playing sound's name between "*" marks.
String AudioTestSelectorText(const String& name, uint32_t count, bool playing);

class AudioTestState final : public InteractionState
{
public:
    static constexpr float kVolumeStep = 0.05f;
    static constexpr float kFadeOutSeconds = 0.3f;
    static constexpr float kPanSpeed = 150.0f;
    static constexpr float kMarkerScale = 35.0f;

    AudioTestState(MatchController* controller, InteractionStateMachine& machine);
    ~AudioTestState() override;

    void OnEnter() override;
    int32_t Update() override;
    void OnExit() override;

    const SharedPtr<DebugMenu>& GetMenu() const { return m_menu; }
    int32_t Get1DIndex() const { return m_index1D; }
    int32_t Get3DIndex() const { return m_index3D; }
    uint32_t Get1DCount() const;
    uint32_t Get3DCount() const;
    Vector3 GetPosition(uint32_t index) const { return index < m_positions.size() ? m_positions[index] : Vector3(); }
    bool IsMarkerShown() const { return m_markerShown; }
    bool IsPlaying1D() const;
    bool IsPlaying3D() const;

private:
    void RefreshTexts();
    void Toggle(bool threeD);
    void Step(uint32_t item, int32_t direction);
    void MoveChosen3D(float seconds);
    void ShowMarker(bool shown);
    bool IsItemCurrent(uint32_t item) const;

    SharedPtr<DebugMenu> m_menu;
    int32_t m_index1D = 0;
    int32_t m_index3D = 0;
    std::vector<Vector3> m_positions;
    SceneNode* m_marker = nullptr;
    bool m_markerShown = false;
    // The channel each sound last played on, by list index (0: none).
    std::vector<uint32_t> m_channels1D;
    std::vector<uint32_t> m_channels3D;
};
