#pragma once
// One planned move of a computer player: {type 0 to 10, count, from, to}, four bytes.

#include <cstdint>

struct AiAction
{
    uint8_t type;
    uint8_t count;
    uint8_t from;
    uint8_t to;
};
