#pragma once
// Which break-up animation a collapsing tile plays: a plain variant or a fall into a gap beside it.
// Presentation only: it draws from the runtime generator and never changes the board.

#include "model/Player.h"

#include <cstdint>

class MatchSession;
class Tile;

// Tile animations 0-3 are the plain variants, 4-9 the falls ne, e, se, sw, w, nw relative to the
// tile node's orientation; asset animations 10-13 plain, 14-19 the falls by board direction.
constexpr uint32_t kFirstDirectionalTileAnimation = 4;
constexpr uint32_t kFirstPlainAssetAnimation = 10;
constexpr uint32_t kFirstDirectionalAssetAnimation = 14;

// Returns the plain variant chosen, or 0 for a directional fall.
uint32_t ChooseCollapseAnimation(MatchSession& session, const Tile& tile, uint32_t orientation,
                                 uint32_t& tileAnimation, uint32_t& assetAnimation);

// The tiles of the gap wedge in direction 0..5 (the two neighbours and the far tile between them
// that exist); returns how many were written.
uint32_t GetGapWedge(const MatchSession& session, const Tile& tile, uint32_t direction, const Tile* out[3]);

int32_t GetWalkerAnimationId(int32_t faction, bool variant);
int32_t GetWalkerAnimationIdOnCrack(int32_t faction, bool variant);
