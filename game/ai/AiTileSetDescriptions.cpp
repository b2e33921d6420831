// The description text the program keeps for each named tile set.
#include "ai/AiTileSetAnalysis.h"

namespace
{
// Answers the fixed text for a tile set from its index. The four tables, one per enum of set
// kinds, are indexed directly by the enum's value, so their entries must stand in the enum's
// order. The static getters check the index against the table's length first and answer an empty
// text past it. The texts are literals, so the pointers stay valid for the whole program and need
// no analysis object.
const char* const kBoardSetDescriptions[kNumBoardSets] = {
    "All alive tiles (TilesAlive)",
    "All critical tiles (TilesCritical)",
    "All dying tiles (TilesDying)",
    "All non-dying tiles (TilesNonDying)",
    "All tiles defining islands (TilesIslands)",
    "All first tiles defining of islands (TilesIslandSeeds)",
    "All tiles with a harvester (TilesWithHarvester)",
    ("All tiles that enemies from the active player can succesfully takeover "
     "(TilesUndefendableByActivePlayer)"),
    ("All tiles that enemies from the active player can succesfully takeover on foot "
     "(TilesSoldierUndefendableByActivePlayer)"),
    ("All tiles that enemies from the active player can succesfully takeover but player can retake on next "
     "turn (TilesRetakableByActivePlayer)"),
    ("All tiles that enemies from the active player can succesfully takeover on foot but player can retake "
     "on next turn (TilesSoldierRetakableByActivePlayer)"),
    "All tiles at a safe height (TilesSafe)",
};

// The length comes from the enum. An extra text does not compile, but a missing one leaves a null
// pointer at the end, and a forgotten comma joins two texts and moves the later ones up a place.
// The parentheses mark literals that together form one entry.
const char* const kPlayerSetDescriptions[kNumPlayerSets] = {
    "All tiles owned by player (TilesOwnedBy)",
    "All tiles next to tiles owned by player (TilesGrownOwnedBy)",
    "Critical tiles owned by player (TilesCriticalOwnedBy)",
    "Dying tiles owned by player (TilesDyingOwnedBy)",
    "Non-dying tiles owned by player (TilesNonDyingOwnedBy)",
    ("All (dying) tiles that the player's soldiers can reach an owned (distant) nondying tile from "
     "(TilesReachingNonDyingBy)"),
    "Tiles of islands (partially) owned by player (TilesIslandsWith)",
    "First tiles of islands (partially) owned by player (TilesIslandSeedsWith)",
    "All tiles threatened by player's soldiers (TilesUnderSoldierThreatBy)",
    "All tiles threatened by other players' cannons (TilesUnderCannonThreatFor)",
    "All tiles threatened by other players' shells (TilesUnderShellThreatFor)",
    "All tiles threatened by other players' powerharvesters (TilesUnderPowerHarvestThreatFor)",
    "All tiles threatened by other players' powerharvesters or shells (TilesUnderDestructionThreatFor)",
    "All tiles of player bordering other regions (TilesOnRegionBorderOf)",
    "All tiles just outside player's own regions (TilesJustOutsideRegionBorderOf)",
    "All tiles with buildings and/or soldiers owned by player (TilesWithConstructablesOf)",
};

const char* const kTileSetDescriptions[kNumTileSets] = {
    "All tiles reachable by walking from tile (TilesReachableOnFoot)",
    "All tiles threatened by cannon on tile (TilesUnderCannonThreat)",
    "All tiles threatened by competing cannons of cannon on tile (TilesUnderCompetingCannonThreat)",
};

// Active counts take 0 to 4, the totals 5 to 9 and the soldiers that can be built 10, as in
// AiUnitSet; a change in that enum has to be repeated here.
const char* const kUnitSetDescriptions[kNumUnitSets] = {
    "Tiles with player's active soldiers",
    "Tiles with player's active harvesters",
    "Tiles with player's active barracks",
    "Tiles with player's active cannons",
    "Tiles with player's active shells",
    "Tiles with player's soldiers",
    "Tiles with player's harvesters",
    "Tiles with player's barracks",
    "Tiles with player's cannons",
    "Tiles with player's shells",
    "Tiles capable of building player's soldiers",
};
} // namespace

// The index is unsigned, so one test covers both ends: 11 gives the text of TilesSafe, while 12 or
// a converted -1 gives the empty text.
const char* AiTileSetAnalysis::GetBoardSetDescription(uint32_t index)
{
    return index < kNumBoardSets ? kBoardSetDescriptions[index] : "";
}

const char* AiTileSetAnalysis::GetPlayerSetDescription(uint32_t index)
{
    return index < kNumPlayerSets ? kPlayerSetDescriptions[index] : "";
}

const char* AiTileSetAnalysis::GetTileSetDescription(uint32_t index)
{
    return index < kNumTileSets ? kTileSetDescriptions[index] : "";
}

const char* AiTileSetAnalysis::GetUnitSetDescription(uint32_t index)
{
    return index < kNumUnitSets ? kUnitSetDescriptions[index] : "";
}
