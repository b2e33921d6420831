/*
 * Holds the state behind the settings menu and connects it to the movie's buttons. Volume changes
 * go straight to the sound groups, while the resolution and the graphics options stay in the
 * screen as indices until they are accepted. Enter loads the values and connects the handlers, and
 * Leave disconnects them. A press steps one value and starts the hold timer, which Update reads to
 * repeat volume steps until a button is released. Accepting posts the display mode, passes the
 * options to a running match and to the settings, and moves to a saving state in which Update
 * waits before going back.
 */
#include "menus/SettingsScreen.h"

#include "Audio/SoundSystem.h"
#include "Core/WideString.h"
#include "Render/RenderDevice.h"
#include "app/DisplayModeRequest.h"
#include "app/Game.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "progress/GameSettings.h"
#include "progress/SaveManager.h"
#include "ui/MenuView.h"
#include "ui/ScreenWidgets.h"
#include "world/LevelScene.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr uint32_t kSettingsBackAction = 1;
constexpr int32_t kMoveCursorSound = 3;
constexpr int32_t kSettingsIdle = 0;
constexpr int32_t kSettingsSaving = 1;
constexpr int32_t kFourSamples = 2;

// Kept in ascending order of width, then height. The constructor copies the supported entries in
// this order, so the next and previous buttons walk the list by size.
const DisplayResolution kCandidateResolutions[] = {
    {640, 480},   {800, 600},   {1024, 640},  {1024, 768},  {1152, 864},  {1280, 720},  {1280, 768},
    {1280, 800},  {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},  {1440, 900},  {1600, 900},
    {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200}, {2048, 1280}, {2560, 1440}, {2560, 1600},
};

// By SettingsVolume: the sound group (none for the voice), the text and the two buttons.
struct VolumeRow
{
    // A negative group means there is nothing to set, and each code path that writes a volume
    // tests for it first.
    int32_t group;
    const char* text;
    const char* down;
    const char* up;
};
// The rows must stay in the order of SettingsVolume, since that enum is used directly as the
// index.
const VolumeRow kVolumeRows[kSettingsVolumeCount] = {
    {kSoundGroupSound, "txtSoundVolume", "btnSoundVolumeMin", "btnSoundVolumePlus"},
    {kSoundGroupMusic, "txtMusicVolume", "btnMusicVolumeMin", "btnMusicVolumePlus"},
    {-1, "txtVoiceVolume", "btnVoiceVolumeMin", "btnVoiceVolumePlus"},
    {kSoundGroupAmbience, "txtAmbientVolume", "btnAmbientVolumeMin", "btnAmbientVolumePlus"},
};
// The order in which held buttons are looked at for a repeat.
const int32_t kRepeatOrder[] = {kSettingsVolumeSound, kSettingsVolumeMusic, kSettingsVolumeAmbience,
                                kSettingsVolumeVoice};

// By SettingsScreen::Option: the buttons, how many values it has, and the text clip.
struct OptionRow
{
    const char* previous;
    const char* next;
    // Valid values run from 0 to one less than this count. StepOption handles counts of two and
    // three only.
    int32_t values;
    const char* text;
};
const OptionRow kOptionRows[SettingsScreen::kOptionCount] = {
    {"btnAntiAliasingPrevious", "btnAntiAliasingNext", 2, "antiAliasingOption.txtAntiAliasing.text"},
    {"btnVerticalSyncPrevious", "btnVerticalSyncNext", 2, "txtVerticalSync.text"},
    {"btnShadowsPrevious", "btnShadowsNext", 3, "txtShadows.text"},
    // The next button's name is spelt as the movie has it.
    {"btnParticlesPrevious", "btnlParticlesNext", 3, "txtParticles.text"},
    {"btnLightingPrevious", "btnLightingNext", 2, "txtLighting.text"},
    {"btnPostEffectsPrevious", "btnPostEffectsNext", 2, "txtPostEffects.text"},
};
// These tables are indexed with the option's value, so each needs as many entries as the values
// count in the matching kOptionRows row.
const char* const kOnOff[] = {"Label_Off", "Label_On"};
const char* const kShadowTexts[] = {"Label_Off", "Label_Low", "Label_High"};
const char* const kLevelTexts[] = {"Label_Low", "Label_Medium", "Label_High"};
const char* const kLightingTexts[] = {"Label_Low", "Label_High"};

struct Description
{
    const char* prefix;
    const char* label;
};
// A button whose name begins with the prefix shows the label.
const Description kDescriptions[] = {
    {"btnSoundVolume", "Desc_Sound"},          {"btnMusicVolume", "Desc_Music"},
    {"btnAmbientVolume", "Desc_Ambient"},      {"btnVoiceVolume", "Desc_Voice"},
    {"btnResolution", "Desc_Resolution"},      {"btnVerticalSync", "Desc_VerticalSync"},
    {"btnAntiAliasing", "Desc_Anti-Aliasing"}, {"btnShadows", "Desc_Shadows"},
    {"btnParticles", "Desc_Particles"},        {"btnlParticles", "Desc_Particles"},
    {"btnLighting", "Desc_Lighting"},          {"btnPostEffects", "Desc_PostEffects"},
};

bool IsSettingsClip(const String& clip, const char* name)
{
    return std::string(clip.Text()) == name;
}

// Compares the whole name, not just its beginning: btnShadows matches btnShadowsNext and
// btnShadowsPrevious, but not btnShadows alone.
bool IsPreviousOrNext(const std::string& clip, const char* prefix)
{
    const std::string stem(prefix);
    return clip == stem + "Previous" || clip == stem + "Next";
}

WideString SettingsLabel(const char* text)
{
    return Utf8ToWide(String(text));
}

// Options outside their range (a settings file edited by hand) show as the nearest value.
int32_t ClampOption(int32_t value, int32_t values)
{
    // With three values, 7 becomes 2 and -1 becomes 0, so the result can index a text table.
    return std::clamp(value, 0, values - 1);
}

// NaN needs its own test because std::clamp would return it unchanged, and RefreshVolumeText later
// converts the volume to an unsigned integer.
float ClampVolume(float value)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

SaveManager* SettingsSaves()
{
    return SaveManager::Instance();
}
} // namespace

// Keeps the candidates the device supports and finds the back buffer's size among them. Either
// that size is found or it is added, so the list has at least one entry and m_current is a valid
// index once the constructor ends.
SettingsScreen::SettingsScreen(Game& game) : MenuScreen(game), m_holdTimer(CreateTimer(true))
{
    const RenderDevice* device = game.GetRenderDevice();
    for (const DisplayResolution& candidate : kCandidateResolutions)
    {
        if (device != nullptr && device->HasDisplayMode(candidate.width, candidate.height))
        {
            m_resolutions.PushBack(candidate);
        }
    }
    const BackBufferSize* size = game.GetBackBufferSize();
    // Negative sizes are raised to 0 before the cast, because -1 would otherwise become
    // 4294967295.
    const DisplayResolution back{static_cast<uint32_t>(std::max(size->width, 0)),
                                 static_cast<uint32_t>(std::max(size->height, 0))};
    for (uint32_t i = 0; i < m_resolutions.Size(); ++i)
    {
        if (m_resolutions[i].width == back.width && m_resolutions[i].height == back.height)
        {
            m_current = i;
            return;
        }
    }
    // The size the game runs at is always offered, even where the device does not list it.
    m_resolutions.PushBack(back);
    // The added size has to take its place in the order, or stepping would jump. A back buffer of
    // 1500 x 900, for example, lands between 1440 x 900 and 1600 x 900 when both are supported.
    std::sort(m_resolutions.begin(), m_resolutions.end(),
              [](const DisplayResolution& a, const DisplayResolution& b)
              { return a.width != b.width ? a.width < b.width : a.height < b.height; });
    // Sorting may have moved the added entry away from the end, so its index is looked up again.
    for (uint32_t i = 0; i < m_resolutions.Size(); ++i)
    {
        if (m_resolutions[i].width == back.width && m_resolutions[i].height == back.height)
        {
            m_current = i;
        }
    }
}

SettingsScreen::~SettingsScreen() = default;

void SettingsScreen::UseHoldTimer(Timer* timer)
{
    m_holdTimer = OwnedPtr<Timer>(timer);
}

// Reads the sound group itself instead of a stored copy, so the text, the backup and the saved
// settings agree with what is set. The index must be below kSettingsVolumeCount. The voice has no
// group and reads as 1.
float SettingsScreen::GetVolume(int32_t volume)
{
    const int32_t group = kVolumeRows[volume].group;
    return group < 0 ? 1.0f : ClampVolume(GetSoundGroupVolume(group));
}

void SettingsScreen::Enter()
{
    MenuView* view = Movie();
    SetScreenFrame(view, String("Settings"));
    LoadValues();
    for (int32_t volume = 0; volume < kSettingsVolumeCount; ++volume)
    {
        // Taken before the button handlers are connected, so the backup holds the volumes as they
        // were on entry. The circle button puts these back.
        m_volumeBackup[volume] = GetVolume(volume);
        RefreshVolumeText(volume);
    }
    for (int32_t button = 0; button < 5; ++button)
    {
        SetInfoBarButton(view, button, button == 0 || button == 2 ? 1 : 2);
    }
    // The bar outlives the frame: the description of the button that opened the screen would stay.
    SetInfoText(view, SettingsLabel("$"));
    // The level is not drawn while this screen is open over a match. Leave and Back both turn it
    // on again.
    if (MatchController* match = Match(); match != nullptr && match->GetLevelScene() != nullptr)
    {
        match->GetLevelScene()->SetRenderEnabled(false);
    }
    Listen(this, &SettingsScreen::OnButtonRolledOver, &SettingsScreen::OnButtonRolledOut,
           &SettingsScreen::OnButtonReleased);
    // The press handler is separate from the three given to Listen, so Leave has to disconnect it
    // separately too.
    m_pressed = MakeScreenDelegate(this, &SettingsScreen::OnButtonPressed);
    Screens().ConnectPressed(m_pressed);
    view->Advance(0.0f);
    RefreshOptionTexts();
    RenderDevice* device = m_game.GetRenderDevice();
    // Only the row is hidden. The loaded anti-aliasing value stays in m_options and is still
    // written on Accept.
    if (device == nullptr || !device->IsMultisampleSupported(kFourSamples))
    {
        view->SetVariable("antiAliasingOption._visible", GFxValue(false));
    }
    // Apply leaves the state at saving and nothing else resets it, so a screen entered a second
    // time would otherwise wait for a save instead of taking input.
    m_state = kSettingsIdle;
}

void SettingsScreen::Leave()
{
    StopListening();
    Screens().DisconnectPressed(m_pressed);
    if (MatchController* match = Match(); match != nullptr && match->GetLevelScene() != nullptr)
    {
        match->GetLevelScene()->SetRenderEnabled(true);
    }
}

// Picks the source of each value. Settings come from the save manager if there is one, otherwise
// from the game, and a null result falls back to defaults. A running level overrides five of the
// options with what it is using now.
void SettingsScreen::LoadValues()
{
    SaveManager* saves = SettingsSaves();
    const GameSettings* settings = saves != nullptr ? saves->GetSettings() : m_game.GetGameSettings();
    // Lives only for this call, which is enough because the values are copied into m_options
    // before it returns.
    const GameSettings defaults(0, 0);
    if (settings == nullptr)
    {
        settings = &defaults;
    }
    const MatchController* match = Match();
    const LevelScene* scene = match != nullptr ? match->GetLevelScene() : nullptr;
    if (scene != nullptr)
    {
        m_options[kAntiAliasing] = scene->GetAntialiasing() ? 1 : 0;
        m_options[kShadows] = scene->GetShadowSetting();
        m_options[kParticles] = scene->GetParticleSetting();
        m_options[kLighting] = scene->GetLightingSetting();
        m_options[kPostEffects] = scene->IsPostEffectsEnabled() ? 1 : 0;
    }
    else
    {
        m_options[kAntiAliasing] = settings->GetAntialiasing();
        m_options[kShadows] = settings->GetShadow();
        m_options[kParticles] = settings->GetParticle();
        m_options[kLighting] = settings->GetLighting();
        m_options[kPostEffects] = settings->GetPostEffect();
    }
    // Vertical sync is read from the settings in both cases, since it is not among the values
    // taken from the level.
    m_options[kVerticalSync] = settings->GetVerticalSync();
    for (int32_t option = 0; option < kOptionCount; ++option)
    {
        // From here on each option is a valid index into its text table. StepOption keeps it so by
        // wrapping.
        m_options[option] = ClampOption(m_options[option], kOptionRows[option].values);
    }
}

// Rewrites the resolution and all six options whichever one changed. Nothing is range-checked
// here, so LoadValues must have run first.
void SettingsScreen::RefreshOptionTexts()
{
    MenuView* view = Movie();
    const DisplayResolution& shown = m_resolutions[m_current];
    const std::string size = "$" + std::to_string(shown.width) + " x " + std::to_string(shown.height);
    view->SetVariable("txtResolution.text", GFxValue(size.c_str()));
    // Listed in the order of SettingsScreen::Option. A new option needs an entry here as well as
    // in kOptionRows.
    const char* const* texts[kOptionCount] = {kOnOff,      kOnOff,         kShadowTexts,
                                              kLevelTexts, kLightingTexts, kOnOff};
    for (int32_t option = 0; option < kOptionCount; ++option)
    {
        view->SetVariable(kOptionRows[option].text, GFxValue(texts[option][m_options[option]]));
    }
}

void SettingsScreen::RefreshVolumeText(int32_t volume)
{
    // Adding 0.5 before the cast rounds to the nearest percent: 0.126 gives 13.1 and shows 13,
    // where plain truncation would show 12. The cast relies on GetVolume never returning a
    // negative number or NaN.
    const auto percent = static_cast<uint32_t>(GetVolume(volume) * 100.0f + 0.5f);
    const std::string text = "$" + std::to_string(percent) + " %";
    const std::string clip = std::string(kVolumeRows[volume].text) + ".text";
    Movie()->SetVariable(clip.c_str(), GFxValue(text.c_str()));
}

// Called only for rows with a sound group and only when the value differs, so the cursor sound is
// not played at the end of the range.
void SettingsScreen::SetVolume(int32_t volume, float value)
{
    SetSoundGroupVolume(kVolumeRows[volume].group, value);
    RefreshVolumeText(volume);
    PlayMenuScreenSound(kMoveCursorSound);
}

void SettingsScreen::StepVolumeDown(int32_t volume, float step)
{
    // The voice volume always reads full and cannot be set.
    if (kVolumeRows[volume].group < 0)
    {
        return;
    }
    float v = GetVolume(volume);
    // Values this close to zero count as zero, so at the bottom the old and new volume compare
    // equal and nothing is set or played.
    if (v < 0.001f)
    {
        v = 0.0f;
    }
    float c = v - step;
    // From 0.005 a step of 0.01 gives -0.005, which becomes 0. The negated comparison also catches
    // a NaN, for which the first test is false.
    if (c < 0.001f || !(c > 0.0f))
    {
        c = 0.0f;
    }
    if (c != v)
    {
        SetVolume(volume, c);
    }
}

// The mirror of StepVolumeDown at the upper end: from 0.995 a step of 0.01 passes 0.999 and
// becomes exactly 1, and a further step changes nothing.
void SettingsScreen::StepVolumeUp(int32_t volume, float step)
{
    if (kVolumeRows[volume].group < 0)
    {
        return;
    }
    float v = GetVolume(volume);
    if (v > 0.999f)
    {
        v = 1.0f;
    }
    float c = v + step;
    if (c > 0.999f || !(c < 1.0f))
    {
        c = 1.0f;
    }
    if (c != v)
    {
        SetVolume(volume, c);
    }
}

// The resolution stops at both ends of the list, while the options wrap around. A clip that
// belongs to neither changes nothing. Only indices change here; the caller rewrites the texts.
void SettingsScreen::StepOption(const String& clip)
{
    if (IsSettingsClip(clip, "btnResolutionNext") || IsSettingsClip(clip, "btnResolutionPrevious"))
    {
        const bool next = IsSettingsClip(clip, "btnResolutionNext");
        if (next && m_current + 1 < m_resolutions.Size())
        {
            ++m_current;
        }
        else if (!next && m_current > 0)
        {
            --m_current;
        }
        SetScreenFrame(Movie(), String("Settings"));
        SetInfoTextLayout(Movie(), false);
        return;
    }
    for (int32_t option = 0; option < kOptionCount; ++option)
    {
        const OptionRow& row = kOptionRows[option];
        const bool previous = IsSettingsClip(clip, row.previous);
        if (!previous && !IsSettingsClip(clip, row.next))
        {
            continue;
        }
        int32_t& value = m_options[option];
        // Adding 2 modulo 3 steps back without going negative: 0 becomes 2 and 2 becomes 1. With
        // two values both buttons simply toggle.
        value = row.values == 3 ? (value + (previous ? 2 : 1)) % 3 : (value + 1) % 2;
        return;
    }
}

// Each press starts the hold timer, even on an option button, but UpdateIdle only looks for held
// volume buttons, so options step once per press.
void SettingsScreen::OnButtonPressed(const String& clip)
{
    bool volumeButton = false;
    for (int32_t volume = 0; volume < kSettingsVolumeCount; ++volume)
    {
        if (IsSettingsClip(clip, kVolumeRows[volume].down))
        {
            StepVolumeDown(volume, kPressStep);
            volumeButton = true;
        }
        else if (IsSettingsClip(clip, kVolumeRows[volume].up))
        {
            StepVolumeUp(volume, kPressStep);
            volumeButton = true;
        }
    }
    if (!volumeButton)
    {
        StepOption(clip);
    }
    RefreshOptionTexts();
    m_holdTimer->SetTime(0.0f);
    m_holdTimer->SetRunning(true);
    // The hold state is 0 with no press active, 1 during the first delay and 2 while repeating.
    m_holdState = 1;
}

// The back action and the volume repeat are handled only when idle, so neither runs while a save
// is awaited.
void SettingsScreen::Update()
{
    if (m_state == kSettingsIdle)
    {
        UpdateIdle();
    }
    else if (m_state == kSettingsSaving)
    {
        WaitForSave();
    }
}

void SettingsScreen::UpdateIdle()
{
    m_holdTimer->Tick();
    // The frame that ends the delay takes no step itself. The timer restarts at zero, so the first
    // repeat comes at least 0.55 seconds after the press.
    if (m_holdState == 1 && m_holdTimer->GetTime() >= kHoldDelay)
    {
        m_holdTimer->SetTime(0.0f);
        m_holdState = 2;
    }
    else if (m_holdState == 2 && m_holdTimer->GetTime() >= kRepeatInterval)
    {
        m_holdTimer->SetTime(0.0f);
        // The repeat step is the frame time, not kPressStep. A frame time of 0.02 moves the volume
        // by 0.02, twice as far as a single press.
        const float step = m_game.GetFrameTime();
        for (int32_t volume : kRepeatOrder)
        {
            const VolumeRow& row = kVolumeRows[volume];
            // The first held button in kRepeatOrder wins and ends the loop, so one repeat moves at
            // most one volume.
            if (Screens().IsButtonHeld(String(row.down)))
            {
                StepVolumeDown(volume, step);
                break;
            }
            if (Screens().IsButtonHeld(String(row.up)))
            {
                StepVolumeUp(volume, step);
                break;
            }
        }
    }
    // Leaves without restoring the volumes: a change heard stays, unsaved until a later Accept.
    if (IsPressed(kSettingsBackAction))
    {
        Back();
    }
}

void SettingsScreen::OnButtonReleased(const String& clip)
{
    // Back waits for a save under way, as Accept does: leaving then would leave the pending
    // requests blocked and the match's save flag set, with nothing to clear them.
    if (IsSettingsClip(clip, "btnCircle") && m_state == kSettingsIdle)
    {
        for (int32_t volume = 0; volume < kSettingsVolumeCount; ++volume)
        {
            // The voice has no group to restore, so its backup is never written back.
            if (kVolumeRows[volume].group >= 0)
            {
                SetSoundGroupVolume(kVolumeRows[volume].group, m_volumeBackup[volume]);
            }
        }
        Back();
    }
    else if (IsSettingsClip(clip, "btnSquare") && m_state == kSettingsIdle)
    {
        Apply();
    }
    // Reached for each release, whichever button it was and also during a save, so a repeat cannot
    // outlast the press that began it.
    m_holdState = 0;
    m_holdTimer->SetRunning(false);
}

// Puts the chosen values into effect and starts the save, but does not leave the screen.
// WaitForSave finishes the work and clears the two flags set here.
void SettingsScreen::Apply()
{
    const DisplayResolution& chosen = m_resolutions[m_current];
    const RenderDevice* device = m_game.GetRenderDevice();
    // The screen offers no choice between window and fullscreen, so the request repeats the
    // device's present mode.
    const int32_t fullscreen = device != nullptr && device->IsFullscreen() ? 1 : 0;
    PostDisplayModeRequest(chosen.width, chosen.height, fullscreen, m_options[kVerticalSync] == 1 ? 1 : 0);
    Screens().RefreshAspect();
    MatchController* match = Match();
    if (match != nullptr)
    {
        if (MatchSession* session = match->GetMatchSession())
        {
            // Stays set until WaitForSave clears it on the session.
            session->SetSettingsSavePending(true);
        }
        if (LevelScene* scene = match->GetLevelScene())
        {
            scene->SetAntialiasing(m_options[kAntiAliasing]);
            scene->SetLightingSetting(m_options[kLighting]);
            scene->SetShadowSetting(m_options[kShadows]);
            scene->SetParticleSetting(m_options[kParticles]);
            scene->SetPostEffects(m_options[kPostEffects]);
        }
    }
    SaveManager* saves = SettingsSaves();
    if (saves != nullptr)
    {
        GameSettings& settings = *saves->GetSettings();
        // The volumes are read back from the sound groups, so what is stored is what is set at
        // this moment. The voice volume is not stored.
        settings.SetSoundVolume(GetVolume(kSettingsVolumeSound));
        settings.SetMusicVolume(GetVolume(kSettingsVolumeMusic));
        settings.SetAmbienceVolume(GetVolume(kSettingsVolumeAmbience));
        settings.SetAntialiasing(m_options[kAntiAliasing]);
        settings.SetLighting(m_options[kLighting]);
        settings.SetParticle(m_options[kParticles]);
        settings.SetPostEffect(m_options[kPostEffects]);
        settings.SetResolution(static_cast<int32_t>(chosen.width), static_cast<int32_t>(chosen.height));
        settings.SetShadow(m_options[kShadows]);
        settings.SetVerticalSync(m_options[kVerticalSync]);
    }
    // Blocked before the save is started, so requests are already held back when it begins. This
    // happens without a save manager too, and WaitForSave then unblocks on its first call.
    m_game.SetPendingRequestBlocked(true);
    if (saves != nullptr)
    {
        saves->SaveSettings();
    }
    m_state = kSettingsSaving;
}

// Polled from Update and never blocks. Without a save manager there is nothing to wait for, so it
// goes straight on.
void SettingsScreen::WaitForSave()
{
    SaveManager* saves = SettingsSaves();
    if (saves != nullptr && saves->IsSaving())
    {
        return;
    }
    // Both flags are cleared before Back, because once the screen has been left its Update can no
    // longer be relied on to do it.
    m_game.SetPendingRequestBlocked(false);
    if (MatchController* match = Match())
    {
        if (MatchSession* session = match->GetMatchSession())
        {
            session->SetSettingsSavePending(false);
        }
    }
    Back();
}

void SettingsScreen::Back()
{
    Screens().SetPendingMenuSound(0);
    MatchController* match = Match();
    // A match means the screen was opened over a game, so it returns to the pause menu, otherwise
    // to the main menu.
    Screens().SwitchScreen(match != nullptr ? kScreenPause : kScreenMainMenu);
    if (match != nullptr && match->GetLevelScene() != nullptr)
    {
        match->GetLevelScene()->SetRenderEnabled(true);
    }
}

void SettingsScreen::OnButtonRolledOver(const String& clip)
{
    const std::string name(clip.Text());
    const char* label = nullptr;
    if (name == "btnCircle")
    {
        label = "Desc_Back";
    }
    else if (name == "btnSquare")
    {
        label = "Desc_AcceptSettings";
    }
    for (const Description& description : kDescriptions)
    {
        const std::string prefix(description.prefix);
        // Volume buttons end in Min or Plus and the others in Previous or Next, so the prefix
        // decides which endings are tried. btnMusicVolume, for example, matches
        // btnMusicVolumePlus.
        const bool volume = prefix.find("Volume") != std::string::npos;
        if (volume ? name == prefix + "Min" || name == prefix + "Plus"
                   : IsPreviousOrNext(name, description.prefix))
        {
            label = description.label;
        }
    }
    // A clip without a description leaves the present text in place.
    if (label != nullptr)
    {
        SetInfoText(Movie(), SettingsLabel(label));
    }
}

void SettingsScreen::OnButtonRolledOut(const String&)
{
    SetInfoText(Movie(), SettingsLabel("$"));
}
