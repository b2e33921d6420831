#pragma once
// Every sound and track name the game asks the audio record for, with the list it must be in.
// The content check reads this table: one entry a line, in the form {"name", kind}. Names composed
// from a faction ("<faction>_...") are spelt out for the four factions kangaroo, empire, pirates,
// cartel. Ambience and front-end tracks are not looked up by name: the music player takes them by
// kind from the track names ("ambience_grass_day", "ambience_snow_night", "ambience_rock_day", ...,
// and one track whose name starts with "menu").

enum class SoundNameKind
{
    Sound1D,
    Sound3D,
    Music,
};

struct SoundName
{
    const char* name;
    SoundNameKind kind;
};

// clang-format off
inline constexpr SoundName kSoundNames[] = {
    // Menu cues by index, and the ready cue of each faction.
    {"menu_back", SoundNameKind::Sound1D},
    {"menu_forward", SoundNameKind::Sound1D},
    {"menu_set_option", SoundNameKind::Sound1D},
    {"menu_move_cursor", SoundNameKind::Sound1D},
    {"menu_player_set_ready", SoundNameKind::Sound1D},
    {"menu_player_unset_ready", SoundNameKind::Sound1D},
    {"menu_error", SoundNameKind::Sound1D},
    {"menu_show_pause_menu", SoundNameKind::Sound1D},
    {"menu_hide_pause_menu", SoundNameKind::Sound1D},
    {"menu_cannot", SoundNameKind::Sound1D},
    {"menu_select", SoundNameKind::Sound1D},
    {"menu_kangaroo_ready", SoundNameKind::Sound1D},
    {"menu_empire_ready", SoundNameKind::Sound1D},
    {"menu_pirates_ready", SoundNameKind::Sound1D},
    {"menu_cartel_ready", SoundNameKind::Sound1D},
    // Build menu and in-match interface.
    {"interface_buildmenu_buyobject", SoundNameKind::Sound1D},
    {"interface_buildmenu_buyunit", SoundNameKind::Sound1D},
    {"interface_buildmenu_buytaxi", SoundNameKind::Sound1D},
    {"interface_buildmenu_buyshell", SoundNameKind::Sound1D},
    {"interface_buildmenu_navigate", SoundNameKind::Sound1D},
    {"interface_timer_reached_clock20", SoundNameKind::Sound1D},
    {"interface_timer_clock10to0", SoundNameKind::Sound1D},
    {"interface_timer_cashtobank", SoundNameKind::Sound1D},
    {"interface_timer_confirm_endturn", SoundNameKind::Sound1D},
    {"interface_cannonmode_select", SoundNameKind::Sound1D},
    {"interface_cannonmode_deselect", SoundNameKind::Sound1D},
    {"interface_unitmode_select", SoundNameKind::Sound1D},
    {"interface_unitmode_deselect", SoundNameKind::Sound1D},
    {"interface_unitmode_decrease_units", SoundNameKind::Sound1D},
    {"interface_unitmode_increase_units", SoundNameKind::Sound1D},
    {"interface_unitmode_set_min_units", SoundNameKind::Sound1D},
    {"interface_unitmode_set_max_units", SoundNameKind::Sound1D},
    {"interface_generic_cannot", SoundNameKind::Sound1D},
    {"interface_generic_undo", SoundNameKind::Sound1D},
    {"interface_tutorial_sub_task", SoundNameKind::Sound1D},
    {"interface_tutorial_main_task", SoundNameKind::Sound1D},
    {"interface_tutorial_fail_alert", SoundNameKind::Sound1D},
    {"interface_player_joined", SoundNameKind::Sound1D},
    {"interface_room_ready", SoundNameKind::Sound1D},
    // Match.
    {"win", SoundNameKind::Sound1D},
    {"lose", SoundNameKind::Sound1D},
    {"general_rumble", SoundNameKind::Sound1D},
    {"level_entry", SoundNameKind::Sound1D},
    {"easter_egg_bird_bonus", SoundNameKind::Sound1D},
    {"easter_egg_bird_laser", SoundNameKind::Sound1D},
    {"kangaroo_taxi_fly", SoundNameKind::Sound1D},
    {"empire_taxi_fly", SoundNameKind::Sound1D},
    {"pirates_taxi_fly", SoundNameKind::Sound1D},
    {"cartel_taxi_fly", SoundNameKind::Sound1D},
    // The world.
    {"kangaroo_structure_build", SoundNameKind::Sound3D},
    {"empire_structure_build", SoundNameKind::Sound3D},
    {"pirates_structure_build", SoundNameKind::Sound3D},
    {"cartel_structure_build", SoundNameKind::Sound3D},
    {"kangaroo_unit_build", SoundNameKind::Sound3D},
    {"empire_unit_build", SoundNameKind::Sound3D},
    {"pirates_unit_build", SoundNameKind::Sound3D},
    {"cartel_unit_build", SoundNameKind::Sound3D},
    {"kangaroo_unit_build_more", SoundNameKind::Sound3D},
    {"empire_unit_build_more", SoundNameKind::Sound3D},
    {"pirates_unit_build_more", SoundNameKind::Sound3D},
    {"cartel_unit_build_more", SoundNameKind::Sound3D},
    {"kangaroo_harvester_harvest", SoundNameKind::Sound3D},
    {"empire_harvester_harvest", SoundNameKind::Sound3D},
    {"pirates_harvester_harvest", SoundNameKind::Sound3D},
    {"cartel_harvester_harvest", SoundNameKind::Sound3D},
    {"kangaroo_harvester_power", SoundNameKind::Sound3D},
    {"empire_harvester_power", SoundNameKind::Sound3D},
    {"pirates_harvester_power", SoundNameKind::Sound3D},
    {"cartel_harvester_power", SoundNameKind::Sound3D},
    {"kangaroo_harvest_power_last", SoundNameKind::Sound3D},
    {"empire_harvest_power_last", SoundNameKind::Sound3D},
    {"pirates_harvest_power_last", SoundNameKind::Sound3D},
    {"cartel_harvest_power_last", SoundNameKind::Sound3D},
    {"kangaroo_cannon_move", SoundNameKind::Sound3D},
    {"empire_cannon_move", SoundNameKind::Sound3D},
    {"pirates_cannon_move", SoundNameKind::Sound3D},
    {"cartel_cannon_move", SoundNameKind::Sound3D},
    {"kangaroo_cannon_fire", SoundNameKind::Sound3D},
    {"empire_cannon_fire", SoundNameKind::Sound3D},
    {"pirates_cannon_fire_front", SoundNameKind::Sound3D},
    {"cartel_cannon_fire", SoundNameKind::Sound3D},
    {"kangaroo_transition", SoundNameKind::Sound3D},
    {"empire_transition", SoundNameKind::Sound3D},
    {"pirates_transition", SoundNameKind::Sound3D},
    {"cartel_transition", SoundNameKind::Sound3D},
    {"transition_lose", SoundNameKind::Sound3D},
    {"unit_transition", SoundNameKind::Sound3D},
    {"unit_move", SoundNameKind::Sound3D},
    {"tile_critical", SoundNameKind::Sound3D},
    {"tile_broken_self_collapse", SoundNameKind::Sound3D},
    {"tile_broken_side_collapse", SoundNameKind::Sound3D},
    {"cannonball_scream", SoundNameKind::Sound3D},
    {"cannon_impacts", SoundNameKind::Sound3D},
    {"easter_egg_bird_dying", SoundNameKind::Sound3D},
    {"easter_egg_bird_explosion", SoundNameKind::Sound3D},
    // The one track the music player knows by name: it never opens a match while another exists.
    {"music_smokeyblues.wav", SoundNameKind::Music},
};
// clang-format on
