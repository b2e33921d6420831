#pragma once
// The settings screen: four volumes heard as they change, the screen size and six graphics options
// that take effect on Accept, which also writes the settings file and then leaves.

#include "Core/OwnedPtr.h"
#include "Core/String.h"
#include "Core/Timer.h"
#include "Core/Vector.h"
#include "menus/MenuScreens.h"

#include <cstdint>

struct DisplayResolution
{
    uint32_t width;
    uint32_t height;
};

// The index of a volume, in the order of the volume texts.
enum SettingsVolume : int32_t
{
    kSettingsVolumeSound = 0,
    kSettingsVolumeMusic = 1,
    kSettingsVolumeVoice = 2,
    kSettingsVolumeAmbience = 3,
    kSettingsVolumeCount = 4,
};

class SettingsScreen final : public MenuScreen
{
public:
    static constexpr float kHoldDelay = 0.5f;
    static constexpr float kRepeatInterval = 0.05f;
    static constexpr float kPressStep = 0.01f;

    enum Option : int32_t
    {
        kAntiAliasing = 0,
        kVerticalSync = 1,
        kShadows = 2,
        kParticles = 3,
        kLighting = 4,
        kPostEffects = 5,
        kOptionCount = 6,
    };

    // Builds the resolution list from the game's device and back buffer.
    explicit SettingsScreen(Game& game);
    ~SettingsScreen() override;

    void Enter() override;
    void Leave() override;
    void Update() override;

    // The stopwatch of held volume buttons (tests hand in a stepped one); the screen owns it.
    void UseHoldTimer(Timer* timer);

    static float GetVolume(int32_t volume);
    const Vector<DisplayResolution>& GetResolutions() const { return m_resolutions; }
    const DisplayResolution& GetCurrentResolution() const { return m_resolutions[m_current]; }
    int32_t GetOption(Option option) const { return m_options[option]; }
    int32_t GetState() const { return m_state; }
    int32_t GetHoldState() const { return m_holdState; }

private:
    void LoadValues();
    void RefreshOptionTexts();
    void RefreshVolumeText(int32_t volume);
    void StepVolumeDown(int32_t volume, float step);
    void StepVolumeUp(int32_t volume, float step);
    void SetVolume(int32_t volume, float value);
    void StepOption(const String& clip);
    void UpdateIdle();
    void Apply();
    void WaitForSave();
    void Back();
    void OnButtonPressed(const String& clip);
    void OnButtonReleased(const String& clip);
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);

    float m_volumeBackup[kSettingsVolumeCount] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_state = 0;
    OwnedPtr<Timer> m_holdTimer;
    ButtonListener m_pressed;
    int32_t m_holdState = 0;
    Vector<DisplayResolution> m_resolutions;
    uint32_t m_current = 0;
    int32_t m_options[kOptionCount] = {};
};
