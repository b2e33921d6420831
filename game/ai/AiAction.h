#pragma once
// One planned move of the computer opponent and its simulation on an AiWorldState: the AI's own
// small model of the rules, with its own fixed prices.
#include "Core/List.h"

#include <cstdint>

class AiWorldState;

enum AiActionType : uint8_t
{
    kAiBuildBarrack = 0,
    kAiBuildCannon = 1,
    kAiBuildHarvester = 2,
    kAiBuildShells = 3,
    kAiBuildSoldiers = 4,
    kAiBuildTaxies = 5,
    kAiPowerHarvest = 6,
    kAiMoveSoldiers = 7,
    kAiUseShells = 8,
    kAiUseTaxi = 9,
    kAiEndTurn = 10,
};

struct AiAction
{
    uint8_t type;
    uint8_t count;
    uint8_t from;
    uint8_t to;

    bool operator==(const AiAction& other) const
    {
        return type == other.type && count == other.count && from == other.from && to == other.to;
    }

    static bool IsAffordable(const AiAction& action, const AiWorldState& state);
    static bool IsLegal(const AiAction& action, const AiWorldState& state);
    // Changes the state and charges the cost when affordable and legal; otherwise changes nothing.
    static bool Apply(const AiAction& action, AiWorldState& state);
    // Applies in order; false at the first that cannot be applied (the earlier ones stay applied).
    static bool ApplyList(const List<AiAction>& list, AiWorldState& state);
    static const char* GetName(uint32_t type);
    // Credits per unit; 0 for types without a price or unknown types.
    static int32_t GetPrice(uint32_t type);
    static int32_t GetCost(const AiAction& action);
    // Moves on foot, shells and carriers, which go from one tile to another.
    static bool IsTravelling(uint32_t type) { return type >= kAiMoveSoldiers && type <= kAiUseTaxi; }
};
static_assert(sizeof(AiAction) == 4, "an AiAction is four bytes");

// Sinks the tile: one layer less, or with exactly one layer, the tile and every tile joined to it
// through neighbours with exactly one layer collapse (their records become all zero).
void SinkAiTile(AiWorldState& state, uint32_t tile);
