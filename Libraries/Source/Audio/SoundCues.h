#pragma once
// Short fixed cues of the menus, the HUD and the building actions. Each builds a fire-and-forget
// container, plays it once at full volume and drops it; the sound manager keeps it until it ends.

#include "Core/Vector3.h"

#include <cstdint>

// Cues 0 to 10 ("menu_back" ... "menu_select"); any other index, or a name the record lacks,
// plays nothing.
void PlayMenuSound(int32_t index);
// 0 and 1 buy an object, 2 a unit (group Interface); 3 a taxi and 4 shells play in GameWorld, so
// they are heard while Interface is muted. Other kinds play nothing.
void PlayBuildMenuSound(int32_t kind);
// The 3-D cue of a construction: the faction's sound name followed by "_structure_build", or for
// kind 2 "_unit_build" ("_unit_build_more" when the tile already has soldiers), played at the
// position in the world.
void PlayFactionBuildSound(const char* factionSoundName, int32_t kind, bool tileHasSoldiers,
                           const Vector3& position);
// A game-room player choosing a side: 2 kangaroo, 3 cartel, 4 pirates, any other empire.
void PlayFactionReadySound(int32_t character);

// The name each plays, for the callers and their tests; empty where nothing would play.
const char* GetMenuSoundName(int32_t index);
const char* GetBuildMenuSoundName(int32_t kind);
const char* GetFactionReadySoundName(int32_t character);
