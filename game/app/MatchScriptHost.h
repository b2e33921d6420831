#pragma once
// What an input script (--input) asks of the running game: whether a local player has the turn and
// the game reads input, which menu screen shows, and where a board tile or an interface clip (of
// the queue overlay, the menus or the HUD) is on screen.

#include "Input/ScriptedInput.h"

#include <cstdint>
#include <string>
#include <vector>

class Game;
class GFxMovieView;
class MovieClip;

class MatchScriptHost final : public InputScriptHost
{
public:
    // The script's client area, which the points are measured in.
    MatchScriptHost(Game& game, int32_t width, int32_t height) : m_game(game), m_width(width), m_height(height) {}

    bool IsConditionMet(InputScriptCondition condition) override;
    // The middle of the tile's topping through the match camera; false off screen or off the board.
    bool FindTilePoint(int32_t tile, int32_t& x, int32_t& y) override;
    bool IsScreenShown(int32_t screen) override;
    // The middle of a shown clip of the topmost interface that shows one.
    bool FindClipPoint(const std::string& clip, int32_t& x, int32_t& y) override;
    bool HasClip(const std::string& clip) override;
    // Development observations: a text field's text as it was set, and a clip's frame label.
    bool IsClipText(const std::string& path, const std::string& text, std::string& held) override;
    bool IsClipOnFrame(const std::string& path, const std::string& label) override;
    // The game's state, the current screen and what keeps a wait for it from ending.
    std::string DescribeState() override;

private:
    // The interfaces' movies, top first; only those shown when asked.
    std::vector<const GFxMovieView*> ClipMovies(bool shownOnly) const;
    // The clip at the path in the topmost shown interface that has one there; null when none has.
    const MovieClip* FindShownPath(const std::string& path) const;

    Game& m_game;
    int32_t m_width;
    int32_t m_height;
};

// Null while the script goes on; otherwise what ends the run (status 2): the script failed (a clip
// no interface has, a wait past its bound), or it has played its last line while a match waits
// for a local player's input, which nothing would ever give.
const char* CheckInputScript(const ScriptedInput& script, InputScriptHost& host);
