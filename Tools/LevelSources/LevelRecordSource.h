// The level, campaign and tutorial records as a record source of the package writer, built from
// content/lists/*.jsonc and the map files they name (formats in content/README.md).
//
// Every level becomes one record in group 0 holding the "level_map_properties" object
// "level_<Name>" and one "tile_properties" object "<Name>_tile_NNN" per grid cell; the lists go
// into their own groups ("LevelsInfo", "CampaignInfo", "TutorialInfo") with the campaign and
// tutorial maps beside them. References find the levels through group 0, as the loader does.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// Reads the lists and maps under the content folder. False with a message naming the file (and
// line) of the first fault.
bool BuildLevelRecordSource(const std::string& contentFolder, nlohmann::ordered_json& source,
                            std::string& error);
