// The nine configuration records: their global pointers, construction, registration, loading
// and the checks that keep a damaged package from running.

#include "model/GameProperties.h"

#include "Core/Factory.h"
#include "Core/FactoryRegistry.h"
#include "Core/FatalError.h"
#include "Core/HashedName.h"
#include "Core/PropertyRegistrar.h"
#include "Core/ResourceScope.h"
#include "model/BarrackProperties.h"
#include "model/CannonProperties.h"
#include "model/GeneralProperties.h"
#include "model/HarvesterProperties.h"
#include "model/LevelRecords.h"
#include "model/ScoreBoardTitleProperties.h"
#include "model/SessionProperties.h"
#include "model/SoldierProperties.h"
#include "model/TaxiProperties.h"
#include "model/TileProperties.h"

// All nine stay null until LoadGameProperties assigns them, and accessors such as GetCannonPrice
// dereference them without a test, so no configuration value may be read earlier. They are plain
// pointers that hold no reference: the handles used for the lookup are released at the end of
// loading, and the records have to remain loaded for as long as anything reads them.
GeneralProperties* g_generalProperties = nullptr;
SessionProperties* g_sessionProperties = nullptr;
TileProperties* g_tileProperties = nullptr;
HarvesterProperties* g_harvesterProperties = nullptr;
TaxiProperties* g_taxiProperties = nullptr;
BarrackProperties* g_barrackProperties = nullptr;
CannonProperties* g_cannonProperties = nullptr;
SoldierProperties* g_soldierProperties = nullptr;
ScoreBoardTitleProperties* g_scoreBoardTitleProperties = nullptr;

namespace
{
// Limits a volume to the range 0 to 1: 1.5 becomes 1, -0.2 becomes 0 and 0.4 stays as it is. The
// taxi and soldier setters both go through here, so the two records keep the same rule.
float ClampVolume(float volume)
{
    if (volume > 1.0f)
    {
        return 1.0f;
    }
    if (volume < 0.0f)
    {
        return 0.0f;
    }
    return volume;
}

// Each record class gets its own instantiation and with it its own static descriptor, built on the
// first call. The name counts only on that first call; later calls return the existing object. The
// parent is Serialisable's descriptor for every record, which places them all directly below it in
// the class tree.
template <class Record> TypeDescriptor& RecordDescriptor(const char* name)
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), name);
    return descriptor;
}

// Follows the pattern of the other registration functions here: first the factory for the class,
// then one entry for each stored key. The alias R keeps the member pointers short and makes sure
// that factory and registrar name the same class.
void RegisterGeneralProperties()
{
    using R = GeneralProperties;
    // The registry receives the factory in an OwnedPtr, so nothing here has to delete it.
    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<R>()));
    // Each call ties a key text to a getter and a setter chosen at compile time by member pointer.
    // A member can be renamed freely as long as both pointers follow, but a changed key text no
    // longer matches the stored record. The fog colour names its property type explicitly, and the
    // two flash file switches use accessors picked by index, 0 for the game's interface and 1 for
    // the rest.
    PropertyRegistrar<R>()
        .Value("camera_max_speed", &R::GetKey<&R::m_cameraMaxSpeed>, &R::SetKey<&R::m_cameraMaxSpeed>)
        .Value("camera_max_acceleration", &R::GetKey<&R::m_cameraMaxAcceleration>,
               &R::SetKey<&R::m_cameraMaxAcceleration>)
        .Value("camera_fov_zoom_inactive", &R::GetKey<&R::m_cameraFovZoomInactive>,
               &R::SetKey<&R::m_cameraFovZoomInactive>)
        .Value("camera_fov_zoom_active", &R::GetKey<&R::m_cameraFovZoomActive>,
               &R::SetKey<&R::m_cameraFovZoomActive>)
        .Value("time_to_set_min_units", &R::GetKey<&R::m_timeToSetMinUnits>,
               &R::SetKey<&R::m_timeToSetMinUnits>)
        .Value("time_to_set_max_units", &R::GetKey<&R::m_timeToSetMaxUnits>,
               &R::SetKey<&R::m_timeToSetMaxUnits>)
        .Value("day_night_cycle_duration", &R::GetKey<&R::m_dayNightCycleDuration>,
               &R::SetKey<&R::m_dayNightCycleDuration>)
        .Value("shadow_bias", &R::GetKey<&R::m_shadowBias>, &R::SetKey<&R::m_shadowBias>)
        .Value("fog_plane_top", &R::GetKey<&R::m_fogPlaneTop>, &R::SetKey<&R::m_fogPlaneTop>)
        .Value("fog_plane_bottom", &R::GetKey<&R::m_fogPlaneBottom>, &R::SetKey<&R::m_fogPlaneBottom>)
        .ValueOfType<PropertyType::Colour3>("fog_colour", &R::GetKey<&R::m_fogColour>,
                                            &R::SetKey<&R::m_fogColour>)
        .Value("lights_on_start_frame", &R::GetKey<&R::m_lightsOnStartFrame>,
               &R::SetKey<&R::m_lightsOnStartFrame>)
        .Value("lights_on_end_frame", &R::GetKey<&R::m_lightsOnEndFrame>, &R::SetKey<&R::m_lightsOnEndFrame>)
        .Value("lights_off_start_frame", &R::GetKey<&R::m_lightsOffStartFrame>,
               &R::SetKey<&R::m_lightsOffStartFrame>)
        .Value("lights_off_end_frame", &R::GetKey<&R::m_lightsOffEndFrame>,
               &R::SetKey<&R::m_lightsOffEndFrame>)
        .Value("use_uncooked_flash_files_gameui", &R::GetUseUncookedFlashFilesKey<0>,
               &R::SetUseUncookedFlashFilesKey<0>)
        .Value("use_uncooked_flash_files_other", &R::GetUseUncookedFlashFilesKey<1>,
               &R::SetUseUncookedFlashFilesKey<1>)
        .Value("animation_fps", &R::GetKey<&R::m_animationFps>, &R::SetKey<&R::m_animationFps>)
        .Value("birds_spawn_interval_min", &R::GetKey<&R::m_birdsSpawnIntervalMin>,
               &R::SetKey<&R::m_birdsSpawnIntervalMin>)
        .Value("birds_spawn_interval_max", &R::GetKey<&R::m_birdsSpawnIntervalMax>,
               &R::SetKey<&R::m_birdsSpawnIntervalMax>)
        .Value("birds_speed_min", &R::GetKey<&R::m_birdsSpeedMin>, &R::SetKey<&R::m_birdsSpeedMin>)
        .Value("birds_speed_max", &R::GetKey<&R::m_birdsSpeedMax>, &R::SetKey<&R::m_birdsSpeedMax>)
        .Value("game_room_countdown_duration", &R::GetKey<&R::m_gameRoomCountdownDuration>,
               &R::SetKey<&R::m_gameRoomCountdownDuration>)
        .Value("initial_volume_setting_ratio", &R::GetKey<&R::m_initialVolumeSettingRatio>,
               &R::SetKey<&R::m_initialVolumeSettingRatio>);
}

// Binds the session's turn, taxi limit, battle formula, elimination bonus and tutorial values.
// Unlike the tutorial's income, which is a single value, the normal turn income is a list.
void RegisterSessionProperties()
{
    using R = SessionProperties;
    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<R>()));
    // A list entry takes the member itself in place of a getter and setter pair. CheckRecordValues
    // later insists that turn_income holds at least two entries, so a record that leaves this key
    // out does not get past loading unless the member has entries by default.
    PropertyRegistrar<R>()
        .Value("turn_duration", &R::GetKey<&R::m_turnDuration>, &R::SetKey<&R::m_turnDuration>)
        .List("turn_income", &R::m_turnIncome)
        .Value("maximum_taxies", &R::GetKey<&R::m_maximumTaxies>, &R::SetKey<&R::m_maximumTaxies>)
        .Value("maximum_taxies_in_turn", &R::GetKey<&R::m_maximumTaxiesInTurn>,
               &R::SetKey<&R::m_maximumTaxiesInTurn>)
        .Value("battle_formula_factor", &R::GetKey<&R::m_battleFormulaFactor>,
               &R::SetKey<&R::m_battleFormulaFactor>)
        .Value("battle_formula_offset", &R::GetKey<&R::m_battleFormulaOffset>,
               &R::SetKey<&R::m_battleFormulaOffset>)
        .Value("enable_credits_elimination_bonus", &R::GetKey<&R::m_enableCreditsEliminationBonus>,
               &R::SetKey<&R::m_enableCreditsEliminationBonus>)
        .Value("enable_tiles_elimination_bonus", &R::GetKey<&R::m_enableTilesEliminationBonus>,
               &R::SetKey<&R::m_enableTilesEliminationBonus>)
        .Value("enable_taxies_elimination_bonus", &R::GetKey<&R::m_enableTaxiesEliminationBonus>,
               &R::SetKey<&R::m_enableTaxiesEliminationBonus>)
        .Value("enable_ai_check_for_trophies", &R::GetKey<&R::m_enableAiCheckForTrophies>,
               &R::SetKey<&R::m_enableAiCheckForTrophies>)
        .Value("enable_ranked_match_check_for_trophies", &R::GetKey<&R::m_enableRankedMatchCheckForTrophies>,
               &R::SetKey<&R::m_enableRankedMatchCheckForTrophies>)
        .Value("enable_ai_check_for_titles", &R::GetKey<&R::m_enableAiCheckForTitles>,
               &R::SetKey<&R::m_enableAiCheckForTitles>)
        .Value("tutorial_time_after_popup", &R::GetKey<&R::m_tutorialTimeAfterPopup>,
               &R::SetKey<&R::m_tutorialTimeAfterPopup>)
        .Value("tutorial_time_after_task", &R::GetKey<&R::m_tutorialTimeAfterTask>,
               &R::SetKey<&R::m_tutorialTimeAfterTask>)
        .Value("tutorial_time_after_completion", &R::GetKey<&R::m_tutorialTimeAfterCompletion>,
               &R::SetKey<&R::m_tutorialTimeAfterCompletion>)
        .Value("tutorial_turn_income", &R::GetKey<&R::m_tutorialTurnIncome>,
               &R::SetKey<&R::m_tutorialTurnIncome>);
}

// Binds the tile limits together with the timing of harvest drops, chain reactions, camera shake
// and leaves. None of these keys is range checked in CheckRecordValues, so whatever the record
// stores is what the readers get.
void RegisterTileProperties()
{
    using R = TileProperties;
    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<R>()));
    // Interval limits such as spawn_leaves_interval_min and spawn_leaves_interval_max are
    // independent keys; nothing at this point compares the two, so the record itself has to keep
    // them in order.
    PropertyRegistrar<R>()
        .Value("maximum_soldiers", &R::GetKey<&R::m_maximumSoldiers>, &R::SetKey<&R::m_maximumSoldiers>)
        .Value("chain_reaction_delay", &R::GetKey<&R::m_chainReactionDelay>,
               &R::SetKey<&R::m_chainReactionDelay>)
        .Value("credits_per_layer", &R::GetKey<&R::m_creditsPerLayer>, &R::SetKey<&R::m_creditsPerLayer>)
        .Value("maximum_layers", &R::GetKey<&R::m_maximumLayers>, &R::SetKey<&R::m_maximumLayers>)
        .Value("time_before_drop_on_auto_harvest", &R::GetKey<&R::m_timeBeforeDropOnAutoHarvest>,
               &R::SetKey<&R::m_timeBeforeDropOnAutoHarvest>)
        .Value("time_before_shake_on_auto_harvest", &R::GetKey<&R::m_timeBeforeShakeOnAutoHarvest>,
               &R::SetKey<&R::m_timeBeforeShakeOnAutoHarvest>)
        .Value("shake_duration_on_auto_harvest", &R::GetKey<&R::m_shakeDurationOnAutoHarvest>,
               &R::SetKey<&R::m_shakeDurationOnAutoHarvest>)
        .Value("drop_duration", &R::GetKey<&R::m_dropDuration>, &R::SetKey<&R::m_dropDuration>)
        .Value("soldier_info_offset", &R::GetKey<&R::m_soldierInfoOffset>,
               &R::SetKey<&R::m_soldierInfoOffset>)
        .Value("cannon_info_offset", &R::GetKey<&R::m_cannonInfoOffset>, &R::SetKey<&R::m_cannonInfoOffset>)
        .Value("move_info_offset", &R::GetKey<&R::m_moveInfoOffset>, &R::SetKey<&R::m_moveInfoOffset>)
        .Value("chain_reaction_collapse_delay", &R::GetKey<&R::m_chainReactionCollapseDelay>,
               &R::SetKey<&R::m_chainReactionCollapseDelay>)
        .Value("sequenced_camerashake_fadeout_duration",
               &R::GetKey<&R::m_sequencedCamerashakeFadeoutDuration>,
               &R::SetKey<&R::m_sequencedCamerashakeFadeoutDuration>)
        .Value("rumble_delay_duration_before_fadeout", &R::GetKey<&R::m_rumbleDelayDurationBeforeFadeout>,
               &R::SetKey<&R::m_rumbleDelayDurationBeforeFadeout>)
        .Value("spawn_leaves_interval_min", &R::GetKey<&R::m_spawnLeavesIntervalMin>,
               &R::SetKey<&R::m_spawnLeavesIntervalMin>)
        .Value("spawn_leaves_interval_max", &R::GetKey<&R::m_spawnLeavesIntervalMax>,
               &R::SetKey<&R::m_spawnLeavesIntervalMax>)
        .Value("min_delay_between_spawning_leaves", &R::GetKey<&R::m_minDelayBetweenSpawningLeaves>,
               &R::SetKey<&R::m_minDelayBetweenSpawningLeaves>);
}

// Binds the harvester's price and build time, then the frames between which tiles drop during a
// manual harvest, kept apart by faction.
void RegisterHarvesterProperties()
{
    using R = HarvesterProperties;
    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<R>()));
    // Cartel, kangaroo and pirates have one begin and end pair each, while the empire has two, for
    // a first and a second tile. A new faction therefore needs its own members and keys here; it
    // does not inherit a shared pair. The yield at the end is a list and is registered through its
    // member directly.
    PropertyRegistrar<R>()
        .Value("price", &R::GetKey<&R::m_price>, &R::SetKey<&R::m_price>)
        .Value("time_for_build", &R::GetKey<&R::m_timeForBuild>, &R::SetKey<&R::m_timeForBuild>)
        .Value("cartel_manual_harvest_tile_drop_begin_frame",
               &R::GetKey<&R::m_cartelManualHarvestTileDropBeginFrame>,
               &R::SetKey<&R::m_cartelManualHarvestTileDropBeginFrame>)
        .Value("cartel_manual_harvest_tile_drop_end_frame",
               &R::GetKey<&R::m_cartelManualHarvestTileDropEndFrame>,
               &R::SetKey<&R::m_cartelManualHarvestTileDropEndFrame>)
        .Value("empire_manual_harvest_first_tile_drop_begin_frame",
               &R::GetKey<&R::m_empireManualHarvestFirstTileDropBeginFrame>,
               &R::SetKey<&R::m_empireManualHarvestFirstTileDropBeginFrame>)
        .Value("empire_manual_harvest_first_tile_drop_end_frame",
               &R::GetKey<&R::m_empireManualHarvestFirstTileDropEndFrame>,
               &R::SetKey<&R::m_empireManualHarvestFirstTileDropEndFrame>)
        .Value("empire_manual_harvest_second_tile_drop_begin_frame",
               &R::GetKey<&R::m_empireManualHarvestSecondTileDropBeginFrame>,
               &R::SetKey<&R::m_empireManualHarvestSecondTileDropBeginFrame>)
        .Value("empire_manual_harvest_second_tile_drop_end_frame",
               &R::GetKey<&R::m_empireManualHarvestSecondTileDropEndFrame>,
               &R::SetKey<&R::m_empireManualHarvestSecondTileDropEndFrame>)
        .Value("kangaroo_manual_harvest_tile_drop_begin_frame",
               &R::GetKey<&R::m_kangarooManualHarvestTileDropBeginFrame>,
               &R::SetKey<&R::m_kangarooManualHarvestTileDropBeginFrame>)
        .Value("kangaroo_manual_harvest_tile_drop_end_frame",
               &R::GetKey<&R::m_kangarooManualHarvestTileDropEndFrame>,
               &R::SetKey<&R::m_kangarooManualHarvestTileDropEndFrame>)
        .Value("pirates_manual_harvest_tile_drop_begin_frame",
               &R::GetKey<&R::m_piratesManualHarvestTileDropBeginFrame>,
               &R::SetKey<&R::m_piratesManualHarvestTileDropBeginFrame>)
        .Value("pirates_manual_harvest_tile_drop_end_frame",
               &R::GetKey<&R::m_piratesManualHarvestTileDropEndFrame>,
               &R::SetKey<&R::m_piratesManualHarvestTileDropEndFrame>)
        .Value("manual_harvest_fps", &R::GetKey<&R::m_manualHarvestFps>, &R::SetKey<&R::m_manualHarvestFps>)
        .Value("manual_harvest_drop_neighbours_wait_time",
               &R::GetKey<&R::m_manualHarvestDropNeighboursWaitTime>,
               &R::SetKey<&R::m_manualHarvestDropNeighboursWaitTime>)
        .List("manual_harvest_yield", &R::m_manualHarvestYield);
}

// Binds the taxi's price, build time, speed and sound volume. The price is the one value among
// them that loading checks, with 1 as the least.
void RegisterTaxiProperties()
{
    using R = TaxiProperties;
    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<R>()));
    // The volume alone has a setter of its own, which clamps before storing. Its getter is the
    // generic one, so a record that stores 1.4 reads back as 1.
    PropertyRegistrar<R>()
        .Value("price", &R::GetKey<&R::m_price>, &R::SetKey<&R::m_price>)
        .Value("time_for_build", &R::GetKey<&R::m_timeForBuild>, &R::SetKey<&R::m_timeForBuild>)
        .Value("speed", &R::GetKey<&R::m_speed>, &R::SetKey<&R::m_speed>)
        .Value("volume_for_transition_sound", &R::GetKey<&R::m_volumeForTransitionSound>,
               &R::SetVolumeForTransitionSound);
}

// Binds the three barrack values. The price must be at least 1, whereas the soldier limit for a
// turn is stored without a check.
void RegisterBarrackProperties()
{
    using R = BarrackProperties;
    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<R>()));
    PropertyRegistrar<R>()
        .Value("price", &R::GetKey<&R::m_price>, &R::SetKey<&R::m_price>)
        .Value("maximum_soldiers_in_turn", &R::GetKey<&R::m_maximumSoldiersInTurn>,
               &R::SetKey<&R::m_maximumSoldiersInTurn>)
        .Value("time_for_build", &R::GetKey<&R::m_timeForBuild>, &R::SetKey<&R::m_timeForBuild>);
}

// Binds the cannon's ranges, prices, shell limits and animation frames to their keys. A value that
// the rules divide by or search with also needs a line in CheckRecordValues, since registering it
// does not limit it.
void RegisterCannonProperties()
{
    using R = CannonProperties;
    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<R>()));
    // Both accessors of an entry must name the same member. A mismatch between two of the same
    // type, such as m_price and m_shellPrice, would still compile and would write one value while
    // reading another.
    PropertyRegistrar<R>()
        .Value("minimum_range", &R::GetKey<&R::m_minimumRange>, &R::SetKey<&R::m_minimumRange>)
        .Value("maximum_range", &R::GetKey<&R::m_maximumRange>, &R::SetKey<&R::m_maximumRange>)
        .Value("price", &R::GetKey<&R::m_price>, &R::SetKey<&R::m_price>)
        .Value("time_for_build", &R::GetKey<&R::m_timeForBuild>, &R::SetKey<&R::m_timeForBuild>)
        .Value("time_for_build_shell", &R::GetKey<&R::m_timeForBuildShell>,
               &R::SetKey<&R::m_timeForBuildShell>)
        .Value("shell_price", &R::GetKey<&R::m_shellPrice>, &R::SetKey<&R::m_shellPrice>)
        .Value("shell_speed", &R::GetKey<&R::m_shellSpeed>, &R::SetKey<&R::m_shellSpeed>)
        .Value("maximum_shells", &R::GetKey<&R::m_maximumShells>, &R::SetKey<&R::m_maximumShells>)
        .Value("maximum_shells_in_turn", &R::GetKey<&R::m_maximumShellsInTurn>,
               &R::SetKey<&R::m_maximumShellsInTurn>)
        .Value("turret_angle_delta", &R::GetKey<&R::m_turretAngleDelta>, &R::SetKey<&R::m_turretAngleDelta>)
        .Value("turret_return_begin_frame", &R::GetKey<&R::m_turretReturnBeginFrame>,
               &R::SetKey<&R::m_turretReturnBeginFrame>)
        .Value("barrel_aim_begin_frame", &R::GetKey<&R::m_barrelAimBeginFrame>,
               &R::SetKey<&R::m_barrelAimBeginFrame>)
        .Value("barrel_aim_end_frame", &R::GetKey<&R::m_barrelAimEndFrame>,
               &R::SetKey<&R::m_barrelAimEndFrame>)
        .Value("barrel_return_begin_frame", &R::GetKey<&R::m_barrelReturnBeginFrame>,
               &R::SetKey<&R::m_barrelReturnBeginFrame>)
        .Value("barrel_return_end_frame", &R::GetKey<&R::m_barrelReturnEndFrame>,
               &R::SetKey<&R::m_barrelReturnEndFrame>)
        .Value("fire_begin_frame", &R::GetKey<&R::m_fireBeginFrame>, &R::SetKey<&R::m_fireBeginFrame>)
        .Value("pirates_special_case_orientation_displacement",
               &R::GetKey<&R::m_piratesSpecialCaseOrientationDisplacement>,
               &R::SetKey<&R::m_piratesSpecialCaseOrientationDisplacement>)
        .Value("soldiers_killed_per_shell", &R::GetKey<&R::m_soldiersKilledPerShell>,
               &R::SetKey<&R::m_soldiersKilledPerShell>);
}

// Binds the soldier's roaming range, price and movement values. Roaming range and price must both
// be at least 1 when the record is loaded.
void RegisterSoldierProperties()
{
    using R = SoldierProperties;
    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<R>()));
    // As with the taxi, the transition sound's volume goes through a clamping setter, and the
    // other keys are written as they come.
    PropertyRegistrar<R>()
        .Value("free_roaming_range", &R::GetKey<&R::m_freeRoamingRange>, &R::SetKey<&R::m_freeRoamingRange>)
        .Value("price", &R::GetKey<&R::m_price>, &R::SetKey<&R::m_price>)
        .Value("time_for_build", &R::GetKey<&R::m_timeForBuild>, &R::SetKey<&R::m_timeForBuild>)
        .Value("move_parabola_height", &R::GetKey<&R::m_moveParabolaHeight>,
               &R::SetKey<&R::m_moveParabolaHeight>)
        .Value("move_duration", &R::GetKey<&R::m_moveDuration>, &R::SetKey<&R::m_moveDuration>)
        .Value("volume_for_transition_sound", &R::GetKey<&R::m_volumeForTransitionSound>,
               &R::SetVolumeForTransitionSound);
}

// Binds fourteen titles with two keys each, a position and a minimum number of matches, 28 keys in
// all. The titles have no named members; a slot number given as template argument tells them
// apart.
void RegisterScoreBoardTitleProperties()
{
    using R = ScoreBoardTitleProperties;
    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<R>()));
    // The number must be the same in all four accessors of a title: general uses 0, private 7 and
    // dictator 13. A repeated number would make two titles overwrite each other's values. The
    // numbers give a slot, so reordering the lines changes nothing, while renumbering moves a
    // title to another slot.
    PropertyRegistrar<R>()
        .Value("general_position", &R::GetPositionKey<0>, &R::SetPositionKey<0>)
        .Value("general_minimum_matches", &R::GetMinimumMatchesKey<0>, &R::SetMinimumMatchesKey<0>)
        .Value("colonel_position", &R::GetPositionKey<1>, &R::SetPositionKey<1>)
        .Value("colonel_minimum_matches", &R::GetMinimumMatchesKey<1>, &R::SetMinimumMatchesKey<1>)
        .Value("major_position", &R::GetPositionKey<2>, &R::SetPositionKey<2>)
        .Value("major_minimum_matches", &R::GetMinimumMatchesKey<2>, &R::SetMinimumMatchesKey<2>)
        .Value("captain_position", &R::GetPositionKey<3>, &R::SetPositionKey<3>)
        .Value("captain_minimum_matches", &R::GetMinimumMatchesKey<3>, &R::SetMinimumMatchesKey<3>)
        .Value("lieutenant_position", &R::GetPositionKey<4>, &R::SetPositionKey<4>)
        .Value("lieutenant_minimum_matches", &R::GetMinimumMatchesKey<4>, &R::SetMinimumMatchesKey<4>)
        .Value("sergeant_position", &R::GetPositionKey<5>, &R::SetPositionKey<5>)
        .Value("sergeant_minimum_matches", &R::GetMinimumMatchesKey<5>, &R::SetMinimumMatchesKey<5>)
        .Value("corporal_position", &R::GetPositionKey<6>, &R::SetPositionKey<6>)
        .Value("corporal_minimum_matches", &R::GetMinimumMatchesKey<6>, &R::SetMinimumMatchesKey<6>)
        .Value("private_position", &R::GetPositionKey<7>, &R::SetPositionKey<7>)
        .Value("private_minimum_matches", &R::GetMinimumMatchesKey<7>, &R::SetMinimumMatchesKey<7>)
        .Value("champion_position", &R::GetPositionKey<8>, &R::SetPositionKey<8>)
        .Value("champion_minimum_matches", &R::GetMinimumMatchesKey<8>, &R::SetMinimumMatchesKey<8>)
        .Value("hero_position", &R::GetPositionKey<9>, &R::SetPositionKey<9>)
        .Value("hero_minimum_matches", &R::GetMinimumMatchesKey<9>, &R::SetMinimumMatchesKey<9>)
        .Value("president_position", &R::GetPositionKey<10>, &R::SetPositionKey<10>)
        .Value("president_minimum_matches", &R::GetMinimumMatchesKey<10>, &R::SetMinimumMatchesKey<10>)
        .Value("minister_position", &R::GetPositionKey<11>, &R::SetPositionKey<11>)
        .Value("minister_minimum_matches", &R::GetMinimumMatchesKey<11>, &R::SetMinimumMatchesKey<11>)
        .Value("tyrant_position", &R::GetPositionKey<12>, &R::SetPositionKey<12>)
        .Value("tyrant_minimum_matches", &R::GetMinimumMatchesKey<12>, &R::SetMinimumMatchesKey<12>)
        .Value("dictator_position", &R::GetPositionKey<13>, &R::SetPositionKey<13>)
        .Value("dictator_minimum_matches", &R::GetMinimumMatchesKey<13>, &R::SetMinimumMatchesKey<13>);
}

// The lookup of one record: the object when it is of the record class or derived from it.
template <class Record>
Record* FindRecord(const ResourceScope* scope, const char* objectName, const char* groupName,
                   ResourceHandle& handle)
{
    // The handle goes into the caller's variable because a local one would be released on return,
    // while the caller still has to check and use the object. Object and group name are both
    // hashed, so their spelling must match the stored names exactly.
    handle = FindSerialisableObject(scope, HashedName(objectName).Value(), HashedName(groupName).Value());
    // A missing object and one of an unrelated class both end as null here, which is why
    // RequireRecord names both causes in a single message.
    return ReflectedCast<Record>(GetSerialisableObject(handle));
}

// Joins up to three pieces of text and ends the program with a content error. The empty defaults
// let a caller pass just one piece. Being marked as not returning, it depends on FatalError never
// coming back.
[[noreturn]] void ContentFault(const char* first, const char* second = "", const char* third = "")
{
    String text(first);
    text.Append(second);
    text.Append(third);
    FatalError(kFatalContentError, text);
}

// Takes an untyped pointer so that one function serves all nine record classes; only null matters
// here, since FindRecord has already settled the class. Object and group name are needed for the
// message alone, and a wrong one would mislead without changing the check.
void RequireRecord(const void* record, const char* objectName, const char* groupName)
{
    if (record == nullptr)
    {
        String text("Configuration record \"");
        text.Append(objectName);
        text.Append("\" in group \"");
        text.Append(groupName);
        text.Append("\" is missing or of another class.");
        FatalError(kFatalContentError, text);
    }
}

// Stops the game when a value lies below its limit and names the record and key at fault. The
// limit itself is allowed: a price of 1 passes, 0 and negative prices do not. There is no upper
// limit.
void RequireAtLeast(int32_t value, int32_t least, const char* record, const char* key)
{
    if (value < least)
    {
        String text("Configuration record \"");
        text.Append(record);
        text.Append("\": \"");
        text.Append(key);
        // The wording depends on the limit. A price of 0 reports that it must be at least 1, while
        // a maximum range of 2 against a minimum of 3 reports that it is out of range, because the
        // limit then comes from another value.
        text.Append(least == 1 ? "\" must be at least 1." : "\" is out of range.");
        FatalError(kFatalContentError, text);
    }
}

// Values the rules divide by, search with or index: a price of 0 would let a player buy without
// end, a range of 0 makes a search unbounded, an income table without a pair has no value.
void CheckRecordValues()
{
    // These accessors read the global pointers directly, so the checks can run only after
    // RequireRecord has accepted every record. The first value that fails ends the run, and later
    // ones are not reported.
    RequireAtLeast(GetHarvesterPrice(), 1, "harvester", "price");
    RequireAtLeast(GetTaxiPrice(), 1, "taxi", "price");
    RequireAtLeast(GetBarrackPrice(), 1, "barrack", "price");
    RequireAtLeast(GetCannonPrice(), 1, "cannon", "price");
    RequireAtLeast(GetCannonShellPrice(), 1, "cannon", "shell_price");
    RequireAtLeast(GetSoldierPrice(), 1, "soldier", "price");
    // Checked before the maximum, which uses it as its limit. Together the two lines guarantee 1
    // <= minimum <= maximum: a minimum of 2 with a maximum of 2 passes, and a maximum of 0 can
    // never slip through on a minimum of 0.
    RequireAtLeast(GetCannonMinimumRange(), 1, "cannon", "minimum_range");
    RequireAtLeast(GetCannonMaximumRange(), GetCannonMinimumRange(), "cannon", "maximum_range");
    RequireAtLeast(GetSoldierFreeRoamingRange(), 1, "soldier", "free_roaming_range");
    // The size counts single entries and a pair takes two of them, so an empty list or one entry
    // stops the game and two entries are enough.
    if (GetSessionTurnIncome().Size() < 2)
    {
        ContentFault("Configuration record \"session\": \"turn_income\" needs at least one pair.");
    }
}
} // namespace

// As in the other records, the constructor only passes the id on to Serialisable; the values come
// later, when the stored keys are applied.
GeneralProperties::GeneralProperties(uint64_t id) : Serialisable(id) {}
GeneralProperties::~GeneralProperties() = default;
// The text is the class name in the descriptor tree. It happens to equal the object name that
// LoadGameProperties looks up, but the two are separate arguments, and a change to one does not
// carry over to the other.
TypeDescriptor& GeneralProperties::Descriptor()
{
    return RecordDescriptor<GeneralProperties>("general");
}

SessionProperties::SessionProperties(uint64_t id) : Serialisable(id) {}
SessionProperties::~SessionProperties() = default;
// Built on first use, so it does not depend on the order in which static objects of different
// source files are initialised.
TypeDescriptor& SessionProperties::Descriptor()
{
    return RecordDescriptor<SessionProperties>("session");
}

TileProperties::TileProperties(uint64_t id) : Serialisable(id) {}
TileProperties::~TileProperties() = default;
TypeDescriptor& TileProperties::Descriptor()
{
    return RecordDescriptor<TileProperties>("tile");
}

HarvesterProperties::HarvesterProperties(uint64_t id) : Serialisable(id) {}
HarvesterProperties::~HarvesterProperties() = default;
TypeDescriptor& HarvesterProperties::Descriptor()
{
    return RecordDescriptor<HarvesterProperties>("harvester");
}

TaxiProperties::TaxiProperties(uint64_t id) : Serialisable(id) {}
TaxiProperties::~TaxiProperties() = default;
TypeDescriptor& TaxiProperties::Descriptor()
{
    return RecordDescriptor<TaxiProperties>("taxi");
}

// The registered setter for the taxi's volume_for_transition_sound key. Clamping on write means
// that readers of the member need not limit the value again.
void TaxiProperties::SetVolumeForTransitionSound(float volume)
{
    m_volumeForTransitionSound = ClampVolume(volume);
}

BarrackProperties::BarrackProperties(uint64_t id) : Serialisable(id) {}
BarrackProperties::~BarrackProperties() = default;
TypeDescriptor& BarrackProperties::Descriptor()
{
    return RecordDescriptor<BarrackProperties>("barrack");
}

CannonProperties::CannonProperties(uint64_t id) : Serialisable(id) {}
CannonProperties::~CannonProperties() = default;
// FindRecord's cast relies on this descriptor: an object stored under the cannon's name but of an
// unrelated class comes back as null and is refused.
TypeDescriptor& CannonProperties::Descriptor()
{
    return RecordDescriptor<CannonProperties>("cannon");
}

SoldierProperties::SoldierProperties(uint64_t id) : Serialisable(id) {}
SoldierProperties::~SoldierProperties() = default;
TypeDescriptor& SoldierProperties::Descriptor()
{
    return RecordDescriptor<SoldierProperties>("soldier");
}

// Applies the same 0 to 1 limit as the taxi's setter, on the soldier's own member; the two volumes
// are independent of each other.
void SoldierProperties::SetVolumeForTransitionSound(float volume)
{
    m_volumeForTransitionSound = ClampVolume(volume);
}

ScoreBoardTitleProperties::ScoreBoardTitleProperties(uint64_t id) : Serialisable(id) {}
ScoreBoardTitleProperties::~ScoreBoardTitleProperties() = default;
// The name is plural and carries an underscore, unlike the C++ class name; the stored spelling is
// the one that counts.
TypeDescriptor& ScoreBoardTitleProperties::Descriptor()
{
    return RecordDescriptor<ScoreBoardTitleProperties>("scoreboard_titles");
}

// Makes the record classes known before any of them is looked up, so it has to run ahead of
// LoadGameProperties. A new record needs a call here as well as a lookup and a RequireRecord line
// there.
void RegisterGamePropertyTypes()
{
    RegisterGeneralProperties();
    RegisterSessionProperties();
    RegisterTileProperties();
    RegisterHarvesterProperties();
    RegisterTaxiProperties();
    RegisterBarrackProperties();
    RegisterCannonProperties();
    RegisterSoldierProperties();
    RegisterScoreBoardTitleProperties();
    // The level records are registered along with the nine, because LoadGameProperties goes on to
    // load the level information too.
    RegisterLevelRecordTypes();
}

// Works in fixed stages: look up all nine records, refuse missing ones, check the values, load the
// levels, then let the handles go. The globals are assigned before anything is checked, so they
// can be null for a while, but the run ends before an accessor could read such a pointer. A second
// call replaces all nine pointers.
void LoadGameProperties(const ResourceScope* scope)
{
    // Each handle is kept until the end, released last-taken first.
    ResourceHandle handles[9];
    // Each lookup has its own slot in the handle array. Sharing a slot would release the earlier
    // record's handle as soon as the next lookup assigned to it.
    g_generalProperties = FindRecord<GeneralProperties>(scope, "general", "GeneralProperties", handles[0]);
    g_sessionProperties = FindRecord<SessionProperties>(scope, "session", "SessionProperties", handles[1]);
    g_tileProperties = FindRecord<TileProperties>(scope, "tile", "TileProperties", handles[2]);
    g_harvesterProperties =
        FindRecord<HarvesterProperties>(scope, "harvester", "HarvesterProperties", handles[3]);
    g_taxiProperties = FindRecord<TaxiProperties>(scope, "taxi", "TaxiProperties", handles[4]);
    g_barrackProperties = FindRecord<BarrackProperties>(scope, "barrack", "BarrackProperties", handles[5]);
    g_cannonProperties = FindRecord<CannonProperties>(scope, "cannon", "CannonProperties", handles[6]);
    g_soldierProperties = FindRecord<SoldierProperties>(scope, "soldier", "SoldierProperties", handles[7]);
    g_scoreBoardTitleProperties = FindRecord<ScoreBoardTitleProperties>(
        scope, "scoreboard_titles", "ScoreBoardTitleProperties", handles[8]);

    // Starts only after all lookups are done. If several records are missing, the first in this
    // order is the one reported.
    RequireRecord(g_generalProperties, "general", "GeneralProperties");
    RequireRecord(g_sessionProperties, "session", "SessionProperties");
    RequireRecord(g_tileProperties, "tile", "TileProperties");
    RequireRecord(g_harvesterProperties, "harvester", "HarvesterProperties");
    RequireRecord(g_taxiProperties, "taxi", "TaxiProperties");
    RequireRecord(g_barrackProperties, "barrack", "BarrackProperties");
    RequireRecord(g_cannonProperties, "cannon", "CannonProperties");
    RequireRecord(g_soldierProperties, "soldier", "SoldierProperties");
    RequireRecord(g_scoreBoardTitleProperties, "scoreboard_titles", "ScoreBoardTitleProperties");
    // Has to follow the nine tests above, because it reads prices and ranges through the global
    // pointers.
    CheckRecordValues();

    // Runs once the configuration has passed its checks and while the nine handles are still held,
    // so code called from here can already use the accessors.
    LoadLevelsInfo(scope);

    // Assigning an empty handle releases the one held, from slot 8 down to slot 0. The index is
    // signed because the loop ends when it drops below 0, which an unsigned one never does. After
    // this only the plain global pointers remain.
    for (int i = 8; i >= 0; --i)
    {
        handles[i] = ResourceHandle();
    }
}
