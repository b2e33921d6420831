/*
 * Sets up what a room needs to run without a real movie: a rig for two players, a view that
 * records variables and calls, a level list and a sound hook. Room wires these in its constructor,
 * Create or Enter then puts a GameRoomScreen in its slot, and the press and roll helpers send
 * commands to the screen manager while Shown, Info and Called read back what the view received.
 * The level list, the sound player and the sound list are global, so the destructors undo the
 * changes and two rooms must not live at once.
 */
#pragma once
// A game room on a recording view, entered from the main menu or with a given setup, on levels
// built in code; the menu sounds it plays are written down.

#include "menus/FrontEndScreens.h"
#include "menus/GameRoomScreen.h"

#include "match/tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace RoomScreenTest
{
// RecordRoomSound is a free function and finds the list of the current room through this pointer;
// null between rooms, when sounds are dropped.
inline std::vector<int32_t>* g_roomSounds = nullptr;

inline void RecordRoomSound(int32_t index)
{
    if (g_roomSounds != nullptr)
    {
        g_roomSounds->push_back(index);
    }
}

// Sound index expected when a press is refused.
constexpr int32_t kCannot = 9;

// Levels 0-11 for two players, 12-23 for three, 24-35 for four, each a small board its players
// can start on; the profile has unlocked 0 and 2, 13 and 27.
class RoomLevels
{
public:
    // The previous list is remembered first, since the constructor ends by replacing it.
    RoomLevels() : m_before(g_levelsInfo)
    {
        for (int32_t index = 0; index < 36; ++index)
        {
            auto level = std::make_unique<LevelMapProperties>();
            // Whole-number division makes the groups: index 13 gives 2 + 1 = 3 players, index 27
            // gives 2 + 2 = 4.
            const int32_t players = 2 + index / 12;
            level->SetNumColumns(4);
            level->SetNumRows(4);
            level->SetNumPlayers(players);
            level->SetName(String(("Map" + std::to_string(index)).c_str()));
            for (int32_t c = 0; c < 4; ++c)
            {
                for (int32_t r = 0; r < 4; ++r)
                {
                    auto tile = std::make_unique<LevelTileProperties>();
                    tile->SetColumn(c);
                    tile->SetRow(r);
                    tile->SetNumLayers(1);
                    // Numbers run down the columns from one: column 2, row 1 is tile_10.
                    tile->SetName(String(("tile_" + std::to_string(c * 4 + r + 1)).c_str()));
                    // Row 0 gets one starting tile per player, so level 13 has factions 1 to 3 on
                    // columns 0 to 2.
                    if (r == 0 && c < players)
                    {
                        tile->SetFaction(c + 1);
                        tile->SetNumTotalSoldiers(3);
                    }
                    // The level keeps plain pointers; m_tiles owns the tiles and must live as long
                    // as the levels are used.
                    level->m_tilePropertiesContainer.PushBack(tile.get());
                    m_tiles.push_back(std::move(tile));
                }
            }
            level->FillRunTimeState();
            info.m_levels.PushBack(level.get());
            m_levels.push_back(std::move(level));
        }
        // Indices are given after the 36 levels are in, and only then is the list made global.
        info.AssignIndices();
        g_levelsInfo = &info;
    }
    ~RoomLevels() { g_levelsInfo = m_before; }
    RoomLevels(const RoomLevels&) = delete;
    RoomLevels& operator=(const RoomLevels&) = delete;

    LevelsInfo info;

private:
    LevelsInfo* m_before;
    std::vector<std::unique_ptr<LevelMapProperties>> m_levels;
    std::vector<std::unique_ptr<LevelTileProperties>> m_tiles;
};

class Room
{
public:
    Room() : rig(2), factory(rig.game)
    {
        rig.game.SetState(kGameStateFrontEnd);
        auto recording = std::make_unique<RecordingMenuView>();
        // The screens take the view over; this pointer stays for reading and is valid as long as
        // they keep it.
        view = recording.get();
        rig.screens.UseMovieView(std::move(recording));
        // Every slot is emptied before the two needed screens go in, so nothing the rig installed
        // can answer a press.
        for (int32_t id = 0; id < kScreenCount; ++id)
        {
            rig.screens.SetScreen(static_cast<ScreenId>(id), SharedPtr<Screen>());
        }
        for (ScreenId id : {kScreenMainMenu, kScreenEmpty})
        {
            rig.screens.SetScreen(id, factory.CreateScreen(id));
        }
        for (uint32_t level : {0u, 2u, 13u, 27u})
        {
            rig.saves.Progress().UnlockLevel(level);
        }
        rig.screens.Activate();
        g_roomSounds = &sounds;
        m_before = SetMenuScreenSoundPlayer(RecordRoomSound);
    }
    ~Room()
    {
        SetMenuScreenSoundPlayer(m_before);
        g_roomSounds = nullptr;
    }
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    // The main menu's "Create game".
    GameRoomScreen& Create()
    {
        rig.screens.SwitchScreen(kScreenMainMenu);
        Release("btnCreateGame");
        // An expectation, because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(rig.screens.GetCurrentScreen(), kScreenGameRoom);
        return *Current();
    }
    // A room of the given setup entered as host or member.
    GameRoomScreen& Enter(GameSetup* setup, bool host, int32_t seat)
    {
        auto* room = new GameRoomScreen(rig.game);
        SharedPtr<Screen> held(room);
        // Init comes before the switch, which already shows the setup.
        room->Init(rig.game, setup, host, seat, false, true);
        rig.screens.SetScreen(kScreenGameRoom, held);
        rig.screens.SwitchScreen(kScreenGameRoom);
        return *room;
    }
    // Null if the slot is empty or holds another kind of screen; Setup() and Seat() rely on it
    // being a room that still has its setup.
    GameRoomScreen* Current() const { return dynamic_cast<GameRoomScreen*>(rig.screens.GetScreen(kScreenGameRoom)); }
    const GameSetup& Setup() const { return *Current()->GetSetup(); }
    const GameSetupSlot& Seat(uint32_t seat) const { return Setup().GetSlot(seat); }

    std::string Shown(const std::string& path) const
    {
        const auto found = view->variables.find(path);
        // "unset" tells a variable that was not written from one written as empty.
        return found == view->variables.end() ? "unset" : RecordingMenuView::Describe(found->second);
    }
    std::string Info() const { return Shown("frmInfoBar.txtInfoText.text"); }
    bool Called(const std::string& line) const
    {
        for (const std::string& call : view->calls)
        {
            if (call == line)
            {
                return true;
            }
        }
        return false;
    }
    void Release(const char* clip) { rig.screens.OnButtonReleased(String(clip)); }
    void RollOver(const char* clip) { rig.screens.OnButtonCommand("ButtonRolledOver", String(clip)); }
    void RollOut(const char* clip) { rig.screens.OnButtonCommand("ButtonRolledOut", String(clip)); }
    void Update() { rig.screens.Update(0.0f); }
    // Seat button, type, level (computer only), character.
    void FillSeat(const char* seat, const char* type, const char* level, const char* character)
    {
        // Nothing is checked here: if the character is taken, the seat stays closed with the popup
        // open, and the caller can choose another.
        Release(seat);
        Release(type);
        if (level != nullptr)
        {
            Release(level);
        }
        Release(character);
    }

    ControllerRig rig;
    MenuScreenFactory factory;
    // After the rig, which puts its own one level in place.
    RoomLevels levels;
    RecordingMenuView* view = nullptr;
    std::vector<int32_t> sounds;

private:
    MenuScreenSoundPlayer m_before = nullptr;
};

inline std::string Wide(const WideString& text)
{
    return WideToUtf8(text).Text();
}
} // namespace RoomScreenTest
