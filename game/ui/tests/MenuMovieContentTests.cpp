// The built menu and quick-match overlay movies against every name the screens, the shared
// widgets and the overlay reach in them, each with its kind: the screens' frame labels, buttons
// (with the frames the game sends them), text fields, clips with their frame labels, and
// functions. Then what the overlay's drawer does when the game opens and closes it.
#include "Movie/GFxLoader.h"
#include "Movie/GFxMovieView.h"
#include "Movie/MovieClip.h"
#include "Movie/tests/MovieTestSupport.h"
#include "ui/QueueHud.h"
#include "ui/tests/TextMeasure.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Named, not anonymous: the folder's tests build as one unit beside the HUD's own table.
namespace MenuMovieNames
{
// The movies are read from the build tree, while the level list comes from the source tree, so
// these tests need the movies built before they run.
const std::string kMovies = std::string(VELLMOOR_BINARY_DIR) + "/data/Movies/";

// A file that cannot be opened reads as no bytes and raises no error here, so the caller has to
// look for an empty result.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The level names in upper case, in list order: the frame labels of every minimap clip.
std::vector<std::string> LevelLabels()
{
    // The map paths inside the list are relative to this content folder, so the same prefix serves
    // for the list and for the maps.
    const std::string content = std::string(VELLMOOR_SOURCE_DIR) + "/content/";
    std::ifstream list(content + "lists/levels_info.jsonc");
    std::vector<std::string> labels;
    std::string line;
    while (std::getline(list, line))
    {
        // The opening quote is part of the search, so only a quoted path that starts with maps/
        // counts. One path per line is taken, and lines without one are skipped.
        const size_t start = line.find("\"maps/");
        if (start == std::string::npos)
        {
            continue;
        }
        // The search starts one past the opening quote, or it would find that quote again. For a
        // line holding "maps/x.txt" after two spaces, start is 2 and end is 13, and the path is
        // the 13 - 2 - 1 = 10 characters between them.
        const size_t end = line.find('"', start + 1);
        std::ifstream map(content + line.substr(start + 1, end - start - 1));
        std::string mapLine;
        while (std::getline(map, mapLine))
        {
            // Searching backwards from position 0 can match only at position 0, so this tests
            // whether the line begins with the key.
            if (mapLine.rfind("name: ", 0) == 0)
            {
                // Six is the length of "name: " with its space, which leaves the bare level name.
                std::string name = mapLine.substr(6);
                for (char& c : name)
                {
                    // The cast to unsigned char is needed because toupper is undefined for
                    // negative values, which a plain char may hold for bytes above 127.
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                }
                // A map without a name line adds nothing, which would shift the labels after it
                // and shorten the list. The test that uses the labels most therefore checks their
                // count first.
                labels.push_back(name);
                break;
            }
        }
    }
    return labels;
}

// What Expect demands of a clip: Any asks only that it exists, Text that it is a text field, and
// Clip and Button that it is not one and that its symbol's button flag agrees. Functions have no
// kind here; the tests look for them with IsAvailable.
enum class NameKind
{
    Any,
    Clip,
    Button,
    Text,
};

struct Name
{
    // Written without the leading "_root.", which Expect puts in front.
    std::string path;
    NameKind kind;
    // Frame labels the clip's symbol must have. Expect reads them for Clip and Button only, so
    // labels given to a Text or Any name would go unchecked.
    std::vector<std::string> labels;
};

// This set and the option set below have no label in common, so a button checked against the wrong
// one fails on its first label.
const std::vector<std::string> kMenuButtonFrames = {"NotSet", "Set", "Unavailable"};
const std::vector<std::string> kOptionFrames = {"NotSetNotHighlighted",      "NotSetHighlighted",
                                                "SetNotHighlighted",         "SetHighlighted",
                                                "UnavailableNotHighlighted", "UnavailableHighlighted",
                                                "UnavailableNotSelectable"};
// Each pad name yields three info bar names, for example btnCircle, btnCircle.txt and txtCircle.
const std::vector<std::string> kPads = {"Circle", "Cross", "Square", "Triangle", "Start"};
// A first digit from 0 to 3 and a second from 1 to 3, twelve cells in all. The minimap clips of
// the same grid are numbered 01 to 12 instead, so GridNames builds those separately.
const std::vector<std::string> kCellIds = {"01", "02", "03", "11", "12", "13", "21", "22", "23", "31", "32", "33"};

// GoogleTest makes a new fixture for each test, so no frame, popup or log line carries over
// between tests. The view is null until the test assigns what Load returns, and Goto and Expect
// use it unchecked, so a test must assert it before calling them.
class MovieNames : public ::testing::Test
{
protected:
    // Puts the built file into the kit's opener under the name the loader is asked for, then
    // creates the movie and an instance of it. An empty file is only a soft failure, and a movie
    // that cannot be created comes back as null, so it is the caller's assertion that stops the
    // test.
    SharedPtr<GFxMovieView> Load(const std::string& name)
    {
        const std::vector<uint8_t> bytes = ReadFile(kMovies + name + "/" + name + ".gfx");
        EXPECT_FALSE(bytes.empty()) << "build the movies target first";
        // This must come before CreateMovie, which is given the same name.
        kit.opener->files[name + ".gfx"] = bytes;
        SharedPtr<GFxMovieDef> definition = kit.loader.CreateMovie((name + ".gfx").c_str(), 32);
        if (!definition)
        {
            return SharedPtr<GFxMovieView>();
        }
        SharedPtr<GFxMovieView> loaded = definition->CreateInstance(true);
        // A step of zero seconds, so the first lookups come after the movie has been advanced once
        // but before any time has passed in it.
        loaded->Advance(0.0f);
        return loaded;
    }

    // Sends a clip to a label the way the game's script calls do, then steps the movie without
    // passing time. Tests that must look at the clip before that step call Invoke themselves.
    void Goto(const std::string& clip, const std::string& label)
    {
        EXPECT_TRUE(view->Invoke(("_root." + clip + ".gotoAndStop").c_str(), nullptr, "%s", label.c_str()))
            << clip << " " << label;
        view->Advance(0.0f);
    }

    // Checks the names against the frame the view stands on now, so the caller moves the view
    // first. A fatal assertion leaves only this function: the names after it go unchecked, but the
    // calling test carries on with its next screen. List a parent before its children, so that the
    // failure names the outermost clip that is absent.
    void Expect(const std::vector<Name>& names, const std::string& where)
    {
        for (const Name& name : names)
        {
            const std::string path = "_root." + name.path;
            const MovieClip* clip = view->FindClip(path.c_str());
            ASSERT_NE(clip, nullptr) << where << ": " << path;
            if (name.kind == NameKind::Text)
            {
                // A text field is done here, before the symbol checks that follow, which are meant
                // for clips and buttons.
                EXPECT_TRUE(clip->m_textField) << where << ": " << path << " is no text field";
                continue;
            }
            if (name.kind == NameKind::Any)
            {
                continue;
            }
            ASSERT_FALSE(clip->m_textField) << where << ": " << path << " is a text field";
            ASSERT_NE(clip->m_symbol, nullptr) << path;
            // The comparison works both ways: a Clip that turns out to be a button fails just as a
            // Button that is none does. The name's prefix decides nothing; frmLargeCustomDialog
            // and frmRoomBrowserPopups are listed as buttons.
            EXPECT_EQ(clip->m_symbol->button, name.kind == NameKind::Button) << where << ": " << path;
            for (const std::string& label : name.labels)
            {
                // Zero means the label was not found. The check is not fatal, so one run reports
                // each label a clip lacks.
                EXPECT_NE(clip->m_symbol->FindLabel(label), 0u) << where << ": " << path << " lacks " << label;
            }
        }
    }

    // Declared before the view, so the fixture lets go of the view first, as members are destroyed
    // in reverse order. Its log gathers the lines that most tests require to be empty at their
    // end.
    MovieTest::Kit kit;
    SharedPtr<GFxMovieView> view;
};

// The first list is taken by value and extended as a copy, which leaves the shared constant lists
// untouched.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The prefix is joined to the name with nothing between, so a path prefix has to bring its own
// dot: "frmGeneral." gives frmGeneral.btnBonus, while "btn" gives btnGeneral.
std::vector<Name> Buttons(const std::string& prefix, const std::vector<std::string>& names,
                          const std::vector<std::string>& frames)
{
    std::vector<Name> result;
    for (const std::string& name : names)
    {
        result.push_back({prefix + name, NameKind::Button, frames});
    }
    return result;
}

// The player slots of the game room and the room browser.
std::vector<Name> SlotNames()
{
    // The container comes first, then 25 names for each of four slots: 12 of the slot itself and
    // 13 popup buttons, 101 in all.
    std::vector<Name> names = {{"frmPlayerSlots", NameKind::Clip, {}}};
    for (int slot = 1; slot <= 4; ++slot)
    {
        const std::string at = "frmPlayerSlots.playerSlot" + std::to_string(slot);
        // The four popups stand here as plain clips; their buttons follow in the loop below, after
        // their parents.
        const std::vector<Name> own = {
            {at, NameKind::Button, {}},
            {at + ".highlight", NameKind::Clip, {"NotHighlighted"}},
            {at + ".characterDisplay",
             NameKind::Clip,
             {"NoCharacterSet", "Empire", "Kangaroo", "Kartel", "Pirates", "NoPlayerTypeSet", "WaitingForOnlinePlayer"}},
            {at + ".playerSlotInfo.txtPlayerID", NameKind::Text, {}},
            {at + ".playerSlotInfo.frmReady", NameKind::Any, {}},
            {at + ".playerSlotInfo.txtPlayerTitle", NameKind::Text, {}},
            {at + ".playerSlotInfo.frmPlayerType",
             NameKind::Clip,
             {"LocalPlayer", "CPUPlayer", "OnlinePlayer", "OnlinePlayerPrivate"}},
            {at + ".waitingIndicator", NameKind::Any, {}},
            {at + ".selectCharacter", NameKind::Clip, {}},
            {at + ".setPlayerType", NameKind::Clip, {}},
            {at + ".setCPUPlayer", NameKind::Clip, {}},
            {at + ".setOnlinePlayer", NameKind::Clip, {}},
        };
        names.insert(names.end(), own.begin(), own.end());
        // Pairs each popup with its buttons, so that slot 2 yields, among others,
        // frmPlayerSlots.playerSlot2.setCPUPlayer.btnExpert.
        for (const auto& [popup, buttons] : std::vector<std::pair<std::string, std::vector<std::string>>>{
                 {"selectCharacter", {"character1", "character2", "character3", "character4"}},
                 {"setPlayerType", {"btnLocalPlayer", "btnCPUPlayer", "btnOnlinePlayer", "btnClearSlot"}},
                 {"setCPUPlayer", {"btnBeginner", "btnSkilled", "btnExpert"}},
                 {"setOnlinePlayer", {"btnPublic", "btnPrivate"}}})
        {
            const std::vector<Name> group = Buttons(at + "." + popup + ".", buttons, kMenuButtonFrames);
            names.insert(names.end(), group.begin(), group.end());
        }
    }
    return names;
}

// A map grid: its player-count frames, twelve cell buttons and twelve minimap cells.
std::vector<Name> GridNames(const std::string& grid, const std::vector<std::string>& levels)
{
    // The path of the grid is a parameter because the game room has it directly on the screen and
    // the room browser has it inside a popup. The result holds 1 + 12 * 3 + 12 * 2 = 61 names.
    std::vector<Name> names = {{grid, NameKind::Clip, {"2PlayerMaps", "3PlayerMaps", "4PlayerMaps", "Define2Players"}}};
    for (const std::string& id : kCellIds)
    {
        names.push_back({grid + ".map" + id, NameKind::Button, kMenuButtonFrames});
        names.push_back({grid + ".mapFinished" + id, NameKind::Any, {}});
        names.push_back({grid + ".hlt" + id, NameKind::Any, {}});
    }
    for (int cell = 1; cell <= 12; ++cell)
    {
        // Pads to two digits: cell 9 becomes 09 and cell 12 stays 12.
        const std::string number = (cell < 10 ? "0" : "") + std::to_string(cell);
        // Any cell may have to show any level, so each of the 24 minimap clips is checked for the
        // complete list of labels.
        names.push_back({grid + ".mapSelectable" + number, NameKind::Clip, levels});
        names.push_back({grid + ".mapUnavailable" + number, NameKind::Clip, levels});
    }
    return names;
}

// The finished and the in-progress result screens share this row layout and differ only in the
// clip that holds the rows, which is passed in.
std::vector<Name> ResultRows(const std::string& rows)
{
    std::vector<Name> names;
    for (int row = 1; row <= 4; ++row)
    {
        const std::string at = rows + ".frmCharacter" + std::to_string(row);
        // The row itself comes first, so a row that is absent is reported by its own path and not
        // by that of a child.
        for (const Name& name : std::vector<Name>{
                 {at, NameKind::Clip, {"Highlighted", "NotHighlighted"}},
                 {at + ".frmCharacterDisplay", NameKind::Clip, {"Kangaroo", "Empire", "Pirates", "Kartel"}},
                 {at + ".txtPlayerTitle", NameKind::Text, {}},
                 {at + ".txtPlayerID", NameKind::Text, {}},
                 {at + ".txtPosition", NameKind::Text, {}},
                 {at + ".txtSkillpoints", NameKind::Text, {}}})
        {
            names.push_back(name);
        }
    }
    return names;
}

// The first test visits just the frames listed here, so a new screen has to be added to be
// covered, and to the untitled list as well if it has no title. There are 20 frames, 17 of them
// with a title and an info bar.
const std::vector<std::string> kFrames = {
    "Splash",  "MainMenu",         "Settings",           "AcceptInvite", "RoomBrowser",   "GameRoom",
    "GameRoomClientView", "Campaign", "CampaignStory", "Credits",   "HowToPlay",  "Pause",
    "PostGameFinished",   "PostGameInProgress", "Tutorial", "Empty",  "Scoreboards", "MyProgress",
    "TitleProgress",      "TrophyProgress"};
// Screens without a title: the game changes only their frame.
const std::vector<std::string> kUntitled = {"Splash", "Empty", "CampaignStory"};
} // namespace MenuMovieNames

using namespace MenuMovieNames;

// One view walks through the frames in list order, so each screen is reached from the one before
// it and not from a fresh movie.
TEST_F(MovieNames, EveryScreenFrameHasItsTitleInBothFormsTheInfoBarAndTheDialog)
{
    view = Load("menu");
    ASSERT_TRUE(view);
    for (const std::string& frame : kFrames)
    {
        ASSERT_TRUE(view->GotoLabeledFrame(frame.c_str())) << frame;
        view->Advance(0.0f);
        // The dialog is expected on every frame, the untitled ones included, so its names are
        // added before the title is considered.
        std::vector<Name> names = {
            {"frmLargeCustomDialog", NameKind::Button, {"withButtons", "withoutButtons"}},
            {"frmLargeCustomDialog.txt", NameKind::Text, {}},
            {"frmLargeCustomDialog.btnLeft", NameKind::Button, {}},
            {"frmLargeCustomDialog.btnLeft.txt", NameKind::Text, {}},
            {"frmLargeCustomDialog.btnRight", NameKind::Button, {}},
            {"frmLargeCustomDialog.btnRight.txt", NameKind::Text, {}},
            {"frmLargeCustomDialog.busyIndicator", NameKind::Any, {}},
        };
        const bool untitled = std::find(kUntitled.begin(), kUntitled.end(), frame) != kUntitled.end();
        // Checked in both directions: a titled screen must offer the text, and an untitled one
        // must not.
        EXPECT_EQ(view->IsAvailable("screenTitle.txt.text"), !untitled) << frame;
        if (!untitled)
        {
            names.push_back({"screenTitle", NameKind::Clip, {"ScreenTitle169", "ScreenTitle43"}});
            names.push_back({"screenTitle.txt", NameKind::Text, {}});
            names.push_back(
                {"frmInfoBar", NameKind::Clip, {"SingleLine169", "MultiLine169", "SingleLine43", "MultiLine43"}});
            names.push_back({"frmInfoBar.txtInfoText", NameKind::Text, {}});
            for (const std::string& pad : kPads)
            {
                // The info bar buttons need "Available", the seven option frames and the three
                // menu button frames, eleven labels together.
                names.push_back({"frmInfoBar.btn" + pad, NameKind::Button, Join(Join({"Available"}, kOptionFrames),
                                                                           kMenuButtonFrames)});
                names.push_back({"frmInfoBar.btn" + pad + ".txt", NameKind::Text, {}});
                names.push_back({"frmInfoBar.txt" + pad, NameKind::Any, {}});
            }
        }
        Expect(names, frame);
    }
    // The text after the check is evaluated only when the check fails, so front() is not called on
    // an empty log.
    EXPECT_TRUE(kit.log->lines.empty()) << kit.log->lines.front();
}

// Builds a table of screens and their names first, then walks it with one view. Names that depend
// on the frame of a clip inside the screen are checked afterwards, since they need that clip moved
// first.
TEST_F(MovieNames, EachScreenFindsItsOwnNames)
{
    view = Load("menu");
    ASSERT_TRUE(view);
    const std::vector<std::string> levels = LevelLabels();
    // Without this count an unreadable level list would give no labels, and the minimap checks
    // would pass without having checked anything.
    ASSERT_EQ(levels.size(), 72u);
    EXPECT_EQ(levels[0], "STRAIT");

    struct Screen
    {
        std::string frame;
        std::vector<Name> names;
    };
    // The blocks below fill the screen pushed last through back(), so each block must stay after
    // its own push_back and before the next one.
    std::vector<Screen> screens;

    screens.push_back({"MainMenu", {}});
    screens.back().names = Buttons("",
                                   {"btnSinglePlayer", "btnCreateGame", "btnJoinGame", "btnTutorial", "btnMyProgress",
                                    "btnHowToPlay", "btnSettings", "btnCredits", "btnExitGame"},
                                   kOptionFrames);
    screens.back().names.push_back({"txtPlayerID", NameKind::Text, {}});
    screens.back().names.push_back({"txtTitle", NameKind::Text, {}});

    screens.push_back({"Settings", {}});
    // Gives, for Sound, txtSoundVolume, btnSoundVolumeMin and btnSoundVolumePlus.
    for (const char* volume : {"Sound", "Music", "Voice", "Ambient"})
    {
        screens.back().names.push_back({std::string("txt") + volume + "Volume", NameKind::Text, {}});
        screens.back().names.push_back({std::string("btn") + volume + "VolumeMin", NameKind::Button, {}});
        screens.back().names.push_back({std::string("btn") + volume + "VolumePlus", NameKind::Button, {}});
    }
    for (const char* option : {"Resolution", "VerticalSync", "Shadows", "Particles", "Lighting", "PostEffects"})
    {
        screens.back().names.push_back({std::string("txt") + option, NameKind::Text, {}});
    }
    // Written out in full because the names do not follow one pattern: btnlParticlesNext has to
    // match the movie letter for letter, and the anti-aliasing buttons sit inside a clip of their
    // own.
    for (const char* button : {"btnResolutionPrevious", "btnResolutionNext", "btnVerticalSyncPrevious",
                               "btnVerticalSyncNext", "btnShadowsPrevious", "btnShadowsNext", "btnParticlesPrevious",
                               "btnlParticlesNext", "btnLightingPrevious", "btnLightingNext", "btnPostEffectsPrevious",
                               "btnPostEffectsNext", "antiAliasingOption.btnAntiAliasingPrevious",
                               "antiAliasingOption.btnAntiAliasingNext"})
    {
        screens.back().names.push_back({button, NameKind::Button, {}});
    }
    screens.back().names.push_back({"antiAliasingOption", NameKind::Clip, {}});
    screens.back().names.push_back({"antiAliasingOption.txtAntiAliasing", NameKind::Text, {}});

    screens.push_back({"RoomBrowser", SlotNames()});
    // Only the popup holder and its frames are checked here. What lies inside the popups is
    // checked after the main walk, one dialog frame at a time.
    for (const Name& name : std::vector<Name>{
             {"frmRoomBrowserPopups",
              NameKind::Button,
              {"NoDialog", "GametypeDialog", "PlayerAmountDialog", "MapDialog", "CharacterDialog"}},
             {"popupDialogs", NameKind::Clip, {"NoDialog"}},
             {"txtRoomNumber", NameKind::Text, {}},
             {"lblMapInfo", NameKind::Any, {}},
             {"lblRoomInfo", NameKind::Any, {}},
             {"txtMapName", NameKind::Text, {}},
             {"frmMap", NameKind::Clip, levels}})
    {
        screens.back().names.push_back(name);
    }
    for (const char* button : {"btnPreviousRoom", "btnNextRoom", "btnGameType", "btnPlayerAmount", "btnMap",
                               "btnCharacter"})
    {
        screens.back().names.push_back({button, NameKind::Button, kMenuButtonFrames});
    }
    // Four of the six buttons above have a caption of their own to check; the previous and next
    // room buttons are not in this list.
    for (const char* caption : {"btnGameType.txt", "btnPlayerAmount.txt", "btnMap.txt", "btnCharacter.txt"})
    {
        screens.back().names.push_back({caption, NameKind::Text, {}});
    }

    screens.push_back({"GameRoom", {}});
    // The game room has the slots, the grid and its own fields and buttons. The client view
    // further down has the same slots and the same five fields, but neither the grid nor the
    // buttons.
    screens.back().names = SlotNames();
    for (const Name& name : GridNames("frmMapInfo", levels))
    {
        screens.back().names.push_back(name);
    }
    for (const Name& name : std::vector<Name>{{"txtMapName", NameKind::Text, {}},
                                              {"frmMap", NameKind::Clip, levels},
                                              {"txtGameType", NameKind::Text, {}},
                                              {"txtTimeLimit", NameKind::Text, {}},
                                              {"txtCountdown", NameKind::Text, {}}})
    {
        screens.back().names.push_back(name);
    }
    for (const Name& name : Buttons("", {"btnFriendly", "btnRanked", "btnTime60", "btnTime90", "btnTimeUnlimited"},
                                    kMenuButtonFrames))
    {
        screens.back().names.push_back(name);
    }
    screens.push_back({"GameRoomClientView", SlotNames()});
    for (const Name& name : std::vector<Name>{{"txtMapName", NameKind::Text, {}},
                                              {"frmMap", NameKind::Clip, levels},
                                              {"txtGameType", NameKind::Text, {}},
                                              {"txtTimeLimit", NameKind::Text, {}},
                                              {"txtCountdown", NameKind::Text, {}}})
    {
        screens.back().names.push_back(name);
    }

    // Page labels in campaign order, six to a campaign. The order matters, because the tooltip
    // check at the end of this test finds a label by its position.
    std::vector<std::string> pages;
    for (const char* prefix : {"freemen", "pirates", "cartel", "empire"})
    {
        for (int shown = 1; shown <= 6; ++shown)
        {
            // The number says how many of the campaign's six maps the page shows, so pirates2 is
            // the second campaign with two maps drawn.
            pages.push_back(prefix + std::to_string(shown));
        }
    }
    screens.push_back({"Campaign",
                       {{"maps", NameKind::Clip, pages},
                        {"maps.currentEmoPoints", NameKind::Text, {}},
                        {"btnPrevious", NameKind::Button, kMenuButtonFrames},
                        {"btnNext", NameKind::Button, kMenuButtonFrames}}});
    // Runs from 0 to 24 inclusive, so there are 25 highlight clips beside the 24 maps.
    for (int highlight = 0; highlight <= 24; ++highlight)
    {
        screens.back().names.push_back({"maps.hlt" + std::to_string(highlight), NameKind::Any, {}});
    }

    screens.push_back({"CampaignStory",
                       {{"storyPopup",
                         NameKind::Clip,
                         {"FreemenIntro", "FreemenOuttro", "PirateIntro", "PirateOuttro", "CartelIntro", "CartelOuttro",
                          "EmpireIntro", "EmpireOuttro"}},
                        {"storyPopup.txtStory", NameKind::Text, {}},
                        {"storyPopup.txtTitle", NameKind::Text, {}},
                        {"campaignResults", NameKind::Any, {}},
                        {"campaignResults.txtBefore", NameKind::Text, {}},
                        {"campaignResults.txtNow", NameKind::Text, {}},
                        {"campaignResults.txtTotal", NameKind::Text, {}},
                        {"btnContinue", NameKind::Button, {}}}});

    // The fourteen labels of frmImages match the seven buttons under frmGeneral and the seven
    // under frmTileActions, in the same order.
    screens.push_back({"HowToPlay",
                       {{"btnGeneral", NameKind::Button, kMenuButtonFrames},
                        {"btnTileActions", NameKind::Button, kMenuButtonFrames},
                        {"frmGeneral", NameKind::Any, {}},
                        {"frmTileActions", NameKind::Any, {}},
                        {"frmImages",
                         NameKind::Clip,
                         {"Overview", "Controls", "VictoryConditions", "BuildingCapturing", "Support", "ChainReaction",
                          "Bonus", "Harvester", "PowerHarvest", "Cannon", "Ammo", "Barrack", "Unit", "Airship"}},
                        {"frmImages.txtHowToPlay", NameKind::Text, {}}}});
    for (const Name& name : Buttons("frmGeneral.",
                                    {"btnOverview", "btnControls", "btnVictoryConditions", "btnBuildingCapturing",
                                     "btnSupport", "btnChainReaction", "btnBonus"},
                                    kMenuButtonFrames))
    {
        screens.back().names.push_back(name);
    }
    for (const Name& name : Buttons("frmTileActions.",
                                    {"btnHarvester", "btnPowerHarvest", "btnCannon", "btnAmmo", "btnBarrack",
                                     "btnUnit", "btnAirship"},
                                    kMenuButtonFrames))
    {
        screens.back().names.push_back(name);
    }

    screens.push_back(
        {"Pause",
         Buttons("", {"btnReturn", "btnMyProgress", "btnHowToPlay", "btnSettings", "btnLeave", "btnCircle"},
                 kOptionFrames)});

    // The rows come from ResultRows, and the screen's own buttons and countdown are appended to
    // them.
    screens.push_back({"PostGameFinished", ResultRows("frmPlayerResults")});
    for (const Name& name : std::vector<Name>{{"btnPlayAgain", NameKind::Button, kOptionFrames},
                                              {"btnPlayAgain.txt", NameKind::Text, {}},
                                              {"btnReturn", NameKind::Button, kOptionFrames},
                                              {"txtCountdown", NameKind::Text, {}}})
    {
        screens.back().names.push_back(name);
    }
    screens.push_back({"PostGameInProgress", ResultRows("frmPlayerProgress")});
    for (const Name& name : Buttons("", {"btnKeepWatching", "btnReturn"}, kOptionFrames))
    {
        screens.back().names.push_back(name);
    }

    screens.push_back({"Tutorial",
                       Buttons("",
                               {"btnIntroduction", "btnMoveWalker", "btnBuildHarvester", "btnSelfDestruct",
                                "btnBuildArmory", "btnBuildWalker", "btnFireCannon", "btnBuildCannon", "btnBuildAmmo",
                                "btnBuildCarrier"},
                               kMenuButtonFrames)});

    // The scroll buttons have no btn in front, so the prefix is empty and the names are given
    // whole.
    screens.push_back({"Scoreboards",
                       Buttons("",
                               {"btnGlobal", "btn2Player", "btn3Player", "btn4Player", "btnAll", "btnFriends",
                                "ScrollUp", "ScrollDown"},
                               kMenuButtonFrames)});
    // Ten lines of one clip and four fields each, 50 names. The lines have highlight labels of
    // their own, which belong to neither of the shared button sets.
    for (int line = 1; line <= 10; ++line)
    {
        const std::string at = "lblScoreLine" + std::to_string(line);
        screens.back().names.push_back({at, NameKind::Clip, {"HighlightedNotSelected", "NotHighlightedNotSelected"}});
        for (const char* field : {".txtRank", ".txtOnlineID", ".txtSkillpoints", ".txtPlayed"})
        {
            screens.back().names.push_back({at + field, NameKind::Text, {}});
        }
    }

    screens.push_back({"MyProgress", Buttons("", {"btnTitleProgress", "btnTrophyProgress", "btnScoreboards"},
                                             kOptionFrames)});
    screens.push_back({"TitleProgress",
                       Buttons("btn",
                               {"General", "Colonel", "Major", "Captain", "Lieutenant", "Sergeant", "Corporal",
                                "Private", "Champion", "Hero", "President", "Minister", "Tyrant", "Dictator",
                                "Admiral", "Baron", "Chief", "Emperor", "Explorer", "Navigator", "Traveler", "Recruit",
                                "Crusader", "Medalist", "Veteran"},
                               kMenuButtonFrames)});
    screens.push_back({"TrophyProgress", {}});
    // Trophies count from 00 to 11, while the minimap cells above count from 01 to 12.
    for (int trophy = 0; trophy <= 11; ++trophy)
    {
        const std::string number = (trophy < 10 ? "0" : "") + std::to_string(trophy);
        screens.back().names.push_back({"btnAchievement" + number, NameKind::Button, kMenuButtonFrames});
        screens.back().names.push_back({"btnAchievement" + number + ".txt", NameKind::Text, {}});
        screens.back().names.push_back({"iconAchievement" + number, NameKind::Clip, {}});
    }

    // A frame that cannot be reached ends the test, since the names would otherwise be looked up
    // on the previous screen.
    for (const Screen& screen : screens)
    {
        ASSERT_TRUE(view->GotoLabeledFrame(screen.frame.c_str())) << screen.frame;
        view->Advance(0.0f);
        Expect(screen.names, screen.frame);
    }

    // Names that live on a frame of their clip: the browser's popups, the campaign's pages.
    ASSERT_TRUE(view->GotoLabeledFrame("RoomBrowser"));
    // The walk above ended on TrophyProgress, so the view has to return to the browser before its
    // popups can be opened.
    view->Advance(0.0f);
    struct Popup
    {
        // A plain C string, because it is handed straight to the "%s" of Invoke.
        const char* frame;
        std::vector<Name> names;
    };
    const std::string popups = "frmRoomBrowserPopups.";
    std::vector<Popup> browserPopups = {
        {"GametypeDialog", Buttons(popups + "popupGametype.", {"btnFriendly", "btnRanked"}, kMenuButtonFrames)},
        {"PlayerAmountDialog",
         Buttons(popups + "popupPlayerAmount.", {"btnAny", "btnTwo", "btnThree", "btnFour"}, kMenuButtonFrames)},
        {"MapDialog", GridNames(popups + "popupMap.frmMapInfo", levels)},
        {"CharacterDialog",
         Buttons(popups + "popupCharacter.",
                 {"btnAny", "frmCharacter.character1", "frmCharacter.character2", "frmCharacter.character3",
                  "frmCharacter.character4"},
                 kMenuButtonFrames)},
    };
    // Index 2 is the MapDialog entry above. The button is added behind the grid names, so the
    // first name, which the visibility check reads, stays the grid's.
    browserPopups[2].names.push_back({popups + "popupMap.btnAny", NameKind::Button, kMenuButtonFrames});
    // The game marks a popup's choices straight after opening it, before the movie advances.
    for (const Popup& popup : browserPopups)
    {
        // Goto would advance the movie, and the names have to be found before that happens, so the
        // call is made directly.
        EXPECT_TRUE(view->Invoke("_root.frmRoomBrowserPopups.gotoAndStop", nullptr, "%s", popup.frame));
        Expect(popup.names, popup.frame);
        view->Advance(0.0f);
        for (const char* other : {"popupGametype", "popupPlayerAmount", "popupMap", "popupCharacter"})
        {
            // The popup that belongs to the frame is recognised by the path of its first name: on
            // MapDialog that path contains popupMap, so popupMap must be visible and the other
            // three hidden. The hidden ones must still exist, as FindClip's result is used
            // directly.
            EXPECT_EQ(view->FindClip((std::string("_root.frmRoomBrowserPopups.") + other).c_str())->m_visible,
                      popup.names.front().path.find(other) != std::string::npos)
                << other << " on " << popup.frame;
        }
    }
    for (const char* popup : {"popupGametype", "popupPlayerAmount", "popupMap", "popupCharacter"})
    {
        // Each popup is put on its own dialog frame before its function is looked up and called.
        const std::string frame = std::string(popup) == "popupGametype"       ? "GametypeDialog"
                                  : std::string(popup) == "popupPlayerAmount" ? "PlayerAmountDialog"
                                  : std::string(popup) == "popupMap"          ? "MapDialog"
                                                                               : "CharacterDialog";
        Goto("frmRoomBrowserPopups", frame);
        // The popups string already ends in a dot, so the path becomes, for example,
        // _root.frmRoomBrowserPopups.popupMap.UpdateLocalization.
        const std::string function = "_root." + popups + popup + ".UpdateLocalization";
        EXPECT_TRUE(view->IsAvailable(function.c_str())) << function;
        // Being available is not enough; the path must also not lead to a clip, or the call below
        // would have no function to run.
        EXPECT_EQ(view->FindClip(function.c_str()), nullptr) << function << " is a clip, not a function";
        EXPECT_TRUE(view->Invoke(function.c_str(), nullptr, nullptr, 0)) << function;
    }
    EXPECT_TRUE(view->Invoke("_root.UpdateLocalization", nullptr, nullptr, 0));

    // The game writes a page's six tooltips straight after sending the maps to the page's frame,
    // before the movie advances: every map exists on every frame. Once advanced, a page shows its
    // maps up to the newest opened one.
    ASSERT_TRUE(view->GotoLabeledFrame("Campaign"));
    view->Advance(0.0f);
    for (size_t page = 0; page < 4; ++page)
    {
        for (int shown = 1; shown <= 6; ++shown)
        {
            // The third page with three maps is pages[2 * 6 + 3 - 1], entry 14, which is cartel3.
            const std::string& frame = pages[page * 6 + static_cast<size_t>(shown) - 1];
            EXPECT_TRUE(view->Invoke("_root.maps.gotoAndStop", nullptr, "%s", frame.c_str()));
            std::vector<Name> names;
            // Page 2 covers maps 13 to 18. All six are expected whatever the number shown, because
            // the tooltips are written before the movie advances.
            for (size_t map = page * 6 + 1; map <= page * 6 + 6; ++map)
            {
                const std::string at = "maps.map" + std::to_string(map);
                names.push_back({at, NameKind::Button, {}});
                names.push_back({at + ".tooltip", NameKind::Clip, {"Unlocked", "Locked"}});
                names.push_back({at + ".tooltip.txt", NameKind::Text, {}});
            }
            // This has to stay before the Advance below, as it checks the state in which the game
            // writes the tooltips.
            Expect(names, frame);
            view->Advance(0.0f);
            for (size_t map = 1; map <= 24; ++map)
            {
                // For cartel3, page is 2 and shown is 3, so maps 13, 14 and 15 must be visible and
                // the other 21 hidden, those of the other campaigns included.
                const bool drawn = map > page * 6 && map <= page * 6 + static_cast<size_t>(shown);
                EXPECT_EQ(view->FindClip(("_root.maps.map" + std::to_string(map)).c_str())->m_visible, drawn)
                    << map << " on " << frame;
            }
        }
    }

    // A trophy's icon: frame i + 1 for trophy i once won, 13 while it is not.
    ASSERT_TRUE(view->GotoLabeledFrame("TrophyProgress"));
    view->Advance(0.0f);
    // Twelve trophies take frames 1 to 12, trophy 11 using frame 12, and frame 13 is left for one
    // that is not won.
    EXPECT_EQ(view->FindClip("_root.iconAchievement11")->GetTotalFrames(), 13u);
    EXPECT_TRUE(kit.log->lines.empty()) << kit.log->lines.front();
}

// Each how-to-play topic shows its own diagram, drawn at the size it is shown at, between its heading
// and its text; the text, in every language, stays within the panel's width and above its foot.
TEST_F(MovieNames, EachHowToPlayTopicShowsItsDiagramBetweenItsHeadingAndItsText)
{
    view = Load("menu");
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->GotoLabeledFrame("HowToPlay"));
    view->Advance(0.0f);
    // Measures how far a text reaches when set in a given field, which is what the width and
    // height limits below are compared with.
    TextMeasure measure;
    ASSERT_TRUE(measure.Ready());
    // Language first, then label, then the text. The four languages are read once, before the loop
    // over the topics.
    std::map<std::string, std::map<std::string, std::u16string>> languages;
    for (const char* language : {"en", "fr", "de", "es"})
    {
        languages[language] = SourceTextsOf(language);
    }
    const MovieClip* images = view->FindClip("_root.frmImages");
    ASSERT_NE(images, nullptr);
    // The text field and the panel are looked up once and used for all topics, while the picture
    // and the heading are looked up again after each change of frame.
    const MovieClip* text = images->FindChild("txtHowToPlay");
    ASSERT_NE(text, nullptr);
    const MovieClip* panel = images->FindChild("bg");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->m_symbol, nullptr);
    // The panel, heading, picture and text are all children of frmImages, so their positions share
    // one coordinate space and can be compared directly.
    const float panelBottom = panel->m_y + panel->m_symbol->shapes.front().height;
    // Each topic's frame and the label of the text the screen shows with it.
    const std::pair<const char*, const char*> topics[] = {
        {"Overview", "Label_HowToPlayBackgroundInformation"},
        {"Controls", "Desc_Controls"},
        {"VictoryConditions", "Desc_VictoryConditions"},
        {"BuildingCapturing", "Desc_BuildingCapturing"},
        {"Support", "Desc_SupportingFunds"},
        {"ChainReaction", "Desc_ChainReaction"},
        {"Bonus", "Desc_EliminationBonus"},
        {"Harvester", "Desc_Harvester"},
        {"PowerHarvest", "Desc_PowerHarvest"},
        {"Cannon", "Desc_Cannon"},
        {"Ammo", "Desc_Ammo"},
        {"Barrack", "Desc_Barrack"},
        {"Unit", "Desc_Unit"},
        {"Airship", "Desc_Airship"},
    };
    for (const auto& [frame, label] : topics)
    {
        // Adds the topic's frame to any failure in this pass, as the size checks do not name it
        // themselves.
        SCOPED_TRACE(frame);
        Goto("frmImages", frame);
        const MovieClip* picture = images->FindChild("picture");
        const MovieClip* heading = images->FindChild("txtHeading");
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(heading, nullptr);
        ASSERT_NE(picture->m_symbol, nullptr);
        // With exactly one shape, the front one is the whole diagram, and its image size can stand
        // for the picture's size.
        ASSERT_EQ(picture->m_symbol->shapes.size(), 1u);
        const ClipShape& art = picture->m_symbol->shapes.front();
        // The asset name follows from the frame, so Cannon must show howtoCannon. This catches a
        // topic that shows another topic's diagram.
        EXPECT_EQ(art.asset->name, std::string("howto") + frame);
        // Drawn once, at one texel a pixel at 1280x720: not scaled up, and no second scale to load.
        EXPECT_EQ(picture->m_scaleX, 1.0f);
        EXPECT_EQ(view->GetMovieData().FindAtlasPage(art.asset->image.page, 2), nullptr);
        // The image width is used unscaled, which holds because the horizontal scale was just
        // checked to be 1.
        EXPECT_LE(picture->m_x + art.asset->image.width, panel->m_x + panel->m_symbol->shapes.front().width);
        // One and a half times the type size is allowed for the heading's line: at size 20 the
        // picture may start no higher than 30 units below the heading's top.
        EXPECT_LE(heading->m_y + heading->GetPlacement()->size * 1.5f, picture->m_y);
        EXPECT_LE(picture->m_y + art.asset->image.height, text->m_y);
        for (const auto& [language, texts] : languages)
        {
            // The label must exist in each language before its text is used, so a text absent from
            // one translation stops the test here with its language and label.
            const auto found = texts.find(label);
            ASSERT_NE(found, texts.end()) << language << " " << label;
            float right = 0.0f;
            float bottom = 0.0f;
            ASSERT_TRUE(measure.Measure(*text->GetPlacement(), found->second, right, bottom)) << language;
            // A glyph's ink may stand a pixel past its advance.
            EXPECT_LE(right, text->GetPlacement()->width + 2.0f) << language;
            // The text's measured bottom is added to the field's position, and at least 12 units
            // must remain above the panel's foot.
            EXPECT_LE(text->m_y + bottom, panelBottom - 12.0f) << language;
        }
    }
    EXPECT_TRUE(kit.log->lines.empty()) << kit.log->lines.front();
}

// First checks the overlay's names, then plays the drawer through the movie's own script functions
// and frames. The names are checked before anything is invoked, as the overlay stands after
// loading.
TEST_F(MovieNames, QueueOverlayHoldsItsNamesAndItsDrawerOpensAndCloses)
{
    view = Load("queueHUD");
    ASSERT_TRUE(view);
    const std::string panel = "indicator.indicatorPanel";
    std::vector<Name> names = {
        {"indicator", NameKind::Clip, {"Closed", "Opening", "Closing"}},
        {panel + ".playerStatus", NameKind::Clip, {"Searching", "InGameRoom", "RoomFull"}},
        {panel + ".minimap", NameKind::Clip, LevelLabels()},
        {panel + ".txtTime", NameKind::Text, {}},
        {panel + ".txtMessage", NameKind::Text, {}},
    };
    for (const Name& name : Buttons(panel + ".", {"btnReady", "btnLeave", "btnClose"}, kMenuButtonFrames))
    {
        names.push_back(name);
    }
    for (int slot = 1; slot <= 4; ++slot)
    {
        names.push_back(
            {panel + ".playerStatus.player" + std::to_string(slot), NameKind::Clip, {"Filled", "Empty", "Ready", "Inactive"}});
    }
    Expect(names, "queueHUD");
    // These are functions, so Expect cannot check them; being available is what is asked here.
    for (const char* function : {"_root.InitIndicator", "_root.SetViewPort", "_root.UpdatePanelPositions"})
    {
        EXPECT_TRUE(view->IsAvailable(function)) << function;
    }

    // The strip's seats (24 units wide) keep clear of the close button beside them.
    const MovieClip* status = view->FindClip(("_root." + panel + ".playerStatus").c_str());
    const MovieClip* lastSeat = view->FindClip(("_root." + panel + ".playerStatus.player4").c_str());
    const MovieClip* close = view->FindClip(("_root." + panel + ".btnClose").c_str());
    ASSERT_TRUE(status != nullptr && lastSeat != nullptr && close != nullptr);
    // The seat's position is relative to the strip and the strip's to the panel, so their sum can
    // be compared with the button's, which is relative to the panel too. The 24 is the seat's
    // width and the 8 the gap to keep.
    EXPECT_LE(status->m_x + lastSeat->m_x + 24.0f + 8.0f, close->m_x);

    // Closed, only the strip shows at the top of the visible frame; opening pulls the body down in
    // a third of a second and stops; closing puts it back.
    EXPECT_TRUE(view->Invoke("_root.SetViewPort", nullptr, "%d%d%d%d", 0, 0, 1024, 768));
    EXPECT_TRUE(view->Invoke("_root.InitIndicator", nullptr, nullptr, 0));
    Goto("indicator", "Closed");
    const MovieClip* indicator = view->FindClip("_root.indicator");
    const MovieClip* drawer = view->FindClip("_root.indicator.indicatorPanel");
    ASSERT_TRUE(indicator != nullptr && drawer != nullptr);
    // On a stage of 1280 by 720, a window of 1024 by 768 is scaled by 1024 / 1280 = 0.8 and shows
    // 768 / 0.8 = 960 units of height. The extra 240 are split evenly, so the visible top lies 120
    // above the stage.
    EXPECT_FLOAT_EQ(indicator->m_y, -120.0f) << "the top of a 4:3 window over the 16:9 stage";
    // Kept as a number because the clip moves later on; closing must bring the drawer back to this
    // position.
    const float closed = drawer->m_y;
    // The open position is 0, so the closed drawer has to be pulled up by more than 150 units.
    EXPECT_LT(closed, -150.0f);
    EXPECT_TRUE(view->Invoke("_root.indicator.gotoAndPlay", nullptr, "%s", "Opening"));
    // Twenty steps of a thirtieth of a second make two thirds of a second, twice what the movement
    // takes, so a drawer that ran past its end or failed to stop would show below.
    for (int frame = 0; frame < 20; ++frame)
    {
        view->Advance(1.0f / 30.0f);
    }
    EXPECT_FLOAT_EQ(drawer->m_y, 0.0f);
    // Being in the right place is not enough: the timeline must have stopped too, or the drawer
    // could go on into the frames that follow.
    EXPECT_FALSE(indicator->m_playing);
    EXPECT_TRUE(view->Invoke("_root.indicator.gotoAndPlay", nullptr, "%s", "Closing"));
    for (int frame = 0; frame < 20; ++frame)
    {
        view->Advance(1.0f / 30.0f);
    }
    EXPECT_FLOAT_EQ(drawer->m_y, closed);
    EXPECT_FALSE(indicator->m_playing);
    EXPECT_TRUE(kit.log->lines.empty()) << kit.log->lines.front();
}

// A script presses Ready a frame or two after it points at it: while the drawer slides down the
// button moves between the two, so the overlay is at rest only once the drawer has stopped.
TEST_F(MovieNames, TheQueueOverlayIsAtRestOnlyOnceItsDrawerHasStopped)
{
    view = Load("queueHUD");
    ASSERT_TRUE(view);
    // The overlay drives the same view the test holds, so the test can read the button's position
    // straight from the movie while the overlay opens and closes it.
    QueueHud hud(std::make_unique<MovieMenuView>(view), nullptr, nullptr);
    const char* const ready = "_root.indicator.indicatorPanel.btnReady";
    EXPECT_FALSE(hud.IsOpenAtRest());
    hud.Open();
    EXPECT_TRUE(hud.IsOpen());
    float x = 0.0f;
    float y = 0.0f;
    // The position right after opening is the reference for the first comparison in the loop.
    ASSERT_TRUE(view->FindClipPoint(ready, x, y));
    int frames = 0;
    bool moved = false;
    // The loop ends when the overlay reports rest, or after 120 steps, two seconds, so a drawer
    // that never settles fails the test and does not hang it. Were rest reported at once, the loop
    // would not run and the check on moved would fail.
    for (; frames < 120 && !hud.IsOpenAtRest(); ++frames)
    {
        hud.Update(1.0f / 60.0f);
        float nextX = 0.0f;
        float nextY = 0.0f;
        ASSERT_TRUE(view->FindClipPoint(ready, nextX, nextY));
        // Remembers a change in any one step, since the last steps before rest may show none.
        moved = moved || nextY != y;
        // After the loop this is the height at which the button came to rest, which the checks
        // below compare with.
        y = nextY;
    }
    EXPECT_TRUE(moved) << "the button slides while the drawer opens";
    ASSERT_TRUE(hud.IsOpenAtRest()) << "after " << frames << " frames";
    // Half a second more, in which the button must neither move nor the overlay take back that it
    // is at rest.
    for (int frame = 0; frame < 30; ++frame)
    {
        hud.Update(1.0f / 60.0f);
        float restX = 0.0f;
        float restY = 0.0f;
        ASSERT_TRUE(view->FindClipPoint(ready, restX, restY));
        EXPECT_FLOAT_EQ(restY, y) << "frame " << frame << " at rest";
        EXPECT_TRUE(hud.IsOpenAtRest());
    }
    hud.Close();
    // Closing must end the open state for a script at once, before any update has moved the
    // drawer.
    EXPECT_FALSE(hud.IsOpenAtRest());
    // A whole second goes by in one step, so the closing movement has had time to finish. A drawer
    // that rests closed must still not count as open at rest.
    hud.Update(1.0f);
    EXPECT_FALSE(hud.IsOpenAtRest());
}
