/*
 * Turns a menu index, a building kind or a character number into a sound name, finds its
 * description by hash and hands a new container to the sound manager. The 1-D cues all go through
 * one helper, while the construction cue composes its name and plays at a position. The channel
 * ids returned are dropped, so a cue cannot be faced again from here to fade or stop it. The only
 * state kept between calls is the set of names already reported as lacking.
 */
#include "Audio/SoundCues.h"

#include "Audio/AudioProperties.h"
#include "Audio/SoundContainer.h"
#include "Audio/SoundSystem.h"
#include "Core/String.h"

#include <cstdio>
#include <string>
#include <unordered_set>

namespace
{
const char* const kMenuSounds[] = {
    "menu_back",        "menu_forward",          "menu_set_option",
    "menu_move_cursor", "menu_player_set_ready", "menu_player_unset_ready",
    "menu_error",       "menu_show_pause_menu",  "menu_hide_pause_menu",
    "menu_cannot",      "menu_select",
};
constexpr int32_t kNumMenuSounds = sizeof(kMenuSounds) / sizeof(kMenuSounds[0]);

// The index is the building kind, so the repeated first entry has to stay: without it every later
// cue would move down one kind and no longer agree with the two kind constants below.
const char* const kBuildMenuSounds[] = {
    "interface_buildmenu_buyobject", "interface_buildmenu_buyobject", "interface_buildmenu_buyunit",
    "interface_buildmenu_buytaxi",   "interface_buildmenu_buyshell",
};
constexpr int32_t kNumBuildMenuSounds = sizeof(kBuildMenuSounds) / sizeof(kBuildMenuSounds[0]);
constexpr int32_t kFirstGameWorldBuildSound = 3;
constexpr int32_t kUnitBuildKind = 2;

// A composed name the record lacks is reported once, not every time it is asked for. Without an
// audio record (the headless runner loads none) every name is missing and none is worth a line.
void ReportMissing(const std::string& name)
{
    static std::unordered_set<std::string> reported;
    // The record is tested first, so a name asked for before the record is applied does not enter
    // the set and can still be reported later.
    if (AudioProperties::IsApplied() && reported.insert(name).second)
    {
        std::fprintf(stderr, "Sound \"%s\" is not in the audio record\n", name.c_str());
    }
}

// The group counts only with explicitGroup set; otherwise the category of the description decides,
// and callers pass 0 as a filler.
void PlayOnce1D(const char* name, bool explicitGroup, int32_t group, bool report)
{
    const SoundDescription1D* description = FindSound1D(HashedName(name));
    if (description == nullptr)
    {
        if (report)
        {
            ReportMissing(name);
        }
        return;
    }
    PlaySound(SharedPtr<SoundContainer>(new SoundContainer1D(description, explicitGroup, group)), false, 1.0f,
              0.0f);
}
} // namespace

const char* GetMenuSoundName(int32_t index)
{
    return index >= 0 && index < kNumMenuSounds ? kMenuSounds[index] : "";
}

const char* GetBuildMenuSoundName(int32_t kind)
{
    return kind >= 0 && kind < kNumBuildMenuSounds ? kBuildMenuSounds[kind] : "";
}

const char* GetFactionReadySoundName(int32_t character)
{
    // The default also takes 0, 1 and negative numbers, so the result is never empty and the
    // caller needs no range check.
    switch (character)
    {
    case 2:
        return "menu_kangaroo_ready";
    case 3:
        return "menu_cartel_ready";
    case 4:
        return "menu_pirates_ready";
    default:
        return "menu_empire_ready";
    }
}

void PlayMenuSound(int32_t index)
{
    if (index < 0 || index >= kNumMenuSounds)
    {
        return;
    }
    // A menu cue lacking from the record stays silent, unlike the build menu and ready cues, which
    // ask for a report.
    PlayOnce1D(kMenuSounds[index], false, 0, false);
}

void PlayBuildMenuSound(int32_t kind)
{
    if (kind < 0 || kind >= kNumBuildMenuSounds)
    {
        return;
    }
    // Kind 3 gives true and joins GameWorld. Kind 2 gives false, so the group passed below is
    // ignored and the "interface" prefix of the name selects the category.
    const bool gameWorld = kind >= kFirstGameWorldBuildSound;
    PlayOnce1D(kBuildMenuSounds[kind], gameWorld, kSoundGroupGameWorld, true);
}

void PlayFactionBuildSound(const char* factionSoundName, int32_t kind, bool tileHasSoldiers,
                           const Vector3& position)
{
    // A std::string must not be built from null, so a null faction name becomes empty and only the
    // suffix is looked up.
    std::string name = factionSoundName != nullptr ? factionSoundName : "";
    if (kind == kUnitBuildKind)
    {
        name += tileHasSoldiers ? "_unit_build_more" : "_unit_build";
    }
    else
    {
        name += "_structure_build";
    }
    const SoundDescription3D* description = FindSound3D(HashedName(name.c_str()));
    if (description == nullptr)
    {
        ReportMissing(name);
        return;
    }
    PlaySoundAt(SharedPtr<SoundContainer>(new SoundContainer3D(description)), position, false, false, 1.0f,
                0.0f);
}

void PlayFactionReadySound(int32_t character)
{
    PlayOnce1D(GetFactionReadySoundName(character), false, 0, true);
}
