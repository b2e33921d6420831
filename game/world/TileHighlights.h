#pragma once
// Which highlight layer a tile shows for the selected action. The layers themselves live on the
// tile node (TileNode::SetHighlightVisible and the operations beside it).

#include <cstdint>

// What the tile node knows when the selected action changes or the player's tiles do.
struct HighlightSituation
{
    int32_t action = -1;
    // The build menu enables the action.
    bool enabled = false;
    // The current player is the local human (not a remote human or a computer).
    bool localHuman = false;
    // This tile is the current player's source, target or focussed tile.
    bool source = false;
    bool target = false;
    bool focussed = false;
    // The local human could perform the action here.
    bool usable = false;
};

// The one layer to show, or -1 for none.
int32_t ChooseActionHighlight(const HighlightSituation& situation);
