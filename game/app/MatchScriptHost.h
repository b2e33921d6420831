#pragma once
// What an input script (--input) asks of the running game: whether a local player has the turn and
// the game reads input, and where a board tile or a HUD clip is on screen.

#include "Input/ScriptedInput.h"

#include <cstdint>
#include <string>

class Game;

class MatchScriptHost final : public InputScriptHost
{
public:
    // The script's client area, which the points are measured in.
    MatchScriptHost(Game& game, int32_t width, int32_t height) : m_game(game), m_width(width), m_height(height) {}

    bool IsConditionMet(InputScriptCondition condition) override;
    // The middle of the tile's topping through the match camera; false off screen or off the board.
    bool FindTilePoint(int32_t tile, int32_t& x, int32_t& y) override;
    // The middle of a shown HUD clip.
    bool FindClipPoint(const std::string& clip, int32_t& x, int32_t& y) override;

private:
    Game& m_game;
    int32_t m_width;
    int32_t m_height;
};
