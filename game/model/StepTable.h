#pragma once
// The form of the "turn_income" key: a flat list threshold, value, threshold, value, ...

#include <cstdint>

#include "Core/Vector.h"

using StepTable = Vector<int32_t>;

// The value of the bracket the key falls in, walking the pairs from the last backwards and
// comparing thresholds unsigned; no qualifying pair, or a qualifying value of 0, gives the first
// pair's value. A table without a whole pair has no first value to fall back on and gives 0.
int32_t LookUpStepTable(const StepTable& table, uint32_t key);

// The same over the loaded session record's "turn_income".
int32_t LookUpStepTable(uint32_t key);
