// The built match HUD movie against every name the game reaches in it, with its kind: functions
// the HUD bridge and the other callers invoke, the action frame's own functions, clips the game
// shows, hides or sends to a frame label, buttons whose releases it handles, and text fields it
// writes. Then what the movie itself must do with the calls (counts of 0, whole numbers sent as
// doubles, the harvest position's answer).
#include "Movie/GFxLoader.h"
#include "Movie/GFxMovieView.h"
#include "Movie/GlyphRasteriser.h"
#include "Movie/MovieClip.h"
#include "Movie/MovieRenderer.h"
#include "Movie/tests/MovieTestSupport.h"
#include "Render/GlBackend.h"
#include "Render/RenderDevice.h"
#include "ui/tests/StringTableTestSupport.h"
#include "ui/tests/TextMeasure.h"
#include "ui/tests/TutorialInfoKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
const std::string kHudFolder = std::string(VELLMOOR_BINARY_DIR) + "/data/Movies/gameUI/";

std::vector<uint8_t> ReadHudFile(const std::string& name)
{
    // In one read: the movie is megabytes, and a byte at a time is slow under the sanitisers.
    std::ifstream in(kHudFolder + name, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(in ? static_cast<size_t>(in.tellg()) : 0u);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return in ? bytes : std::vector<uint8_t>();
}

// Functions on the root, called as "_root.Name" or, for three of them, "Name".
const char* const kRootFunctions[] = {
    // Creation of a match's HUD and the per-frame push.
    "SetInterfaceVisibility", "InitTiles", "SetSourceTileID", "SetTileProperties", "SetViewPort",
    "InitTileActionMenu", "InitTurnTimer", "SetTurnIncome", "SetTime", "InitMoveIndicator",
    "InitBuildWalkerIndicator", "InitBuildAmmoIndicator", "InitPlayerPanels", "AddPlayerPanel", "SetPlayerIsLocal",
    "SetPlayerTitle", "SetPlayerName", "SetPlayerMoney", "SetNumTaxis", "SetChatButtonVisibility",
    "UpdateTimerDiscFactions", "InitTileHeightIndicator", "InitPlayerPanelPositions", "SetCurrentPlayer",
    "InitEndTurnDialog", "InitTutorial", "InitTutorialInfoPopup", "InitTutorialErrorPopup", "InitTutorialCompleted",
    "SetMoveIndicatorVisibility", "SetMoveIndicatorType", "SetMoveIndicatorNumUnits",
    "SetBuildWalkerIndicatorVisibility", "SetBuildWalkerIndicatorAmount", "SetBuildAmmoIndicatorVisibility",
    "SetBuildAmmoIndicatorAmount", "SetNumActiveSoldiers", "SetNumTotalSoldiers", "SetNumActiveShells",
    "SetNumTotalShells", "SetTileInfoVisibility", "SetCannonInfoVisibility", "ShowTileAsFriend",
    "ShowTileActiveNumbers", "StartHarvest", "SetHarvestInfoPosition", "SetSoldierInfoPositions",
    "SetCannonInfoPosition", "SetMoveIndicatorPosition", "SetBuildWalkerIndicatorPosition",
    "SetBuildAmmoIndicatorPosition",
    // One-shot calls.
    "ShowVictoryPopup", "HideVictoryPopup", "ShowEliminationPopup", "HideEliminationPopup", "SetEliminationBonus",
    "RemovePlayerPanel", "ShowEndTurnDialog", "HideEndTurnDialog", "Pause", "Resume",
    // The tutorial's pointer.
    "SetArrowVisibility", "SetMenuArrowVisibility", "PointArrowToTile", "PointArrowToBuildMenuItem",
    "SetArrowState", "SetArrowPosition",
    // After a display-mode change, with SetViewPort.
    "UpdatePanelPositions"};

const char* const kActionFrameFunctions[] = {"_root.actionFrame.SetItemActivity",
                                             "_root.actionFrame.SetHighlight",
                                             "_root.actionFrame.SetVisibility",
                                             "_root.actionFrame.Activate",
                                             "_root.actionFrame.Deactivate",
                                             "_root.actionFrame.SetCurrentModeHighlight",
                                             "_root.actionFrame.Update"};

enum class Kind
{
    Clip,
    Button,
    Text,
};

struct ClipName
{
    const char* path;
    Kind kind;
    std::vector<const char*> labels;
};

const ClipName kClips[] = {
    {"_root.actionFrame", Kind::Clip, {}},
    {"_root.moveIndicator", Kind::Clip, {}},
    {"_root.moveIndicator.btnMoveAmountDecrease", Kind::Button, {"NotSet", "Unavailable"}},
    {"_root.moveIndicator.btnMoveAmountIncrease", Kind::Button, {"NotSet", "Unavailable"}},
    {"_root.generalMenu", Kind::Clip, {}},
    {"_root.generalMenu.btnEndTurn", Kind::Button, {"NotSet", "Set", "Unavailable"}},
    {"_root.actionFrame.btnSelfDestruct", Kind::Button, {}},
    {"_root.actionFrame.btnHarvester", Kind::Button, {}},
    {"_root.actionFrame.btnAmmo", Kind::Button, {}},
    {"_root.actionFrame.btnCannon", Kind::Button, {}},
    {"_root.actionFrame.btnWalker", Kind::Button, {}},
    {"_root.actionFrame.btnBarracks", Kind::Button, {}},
    {"_root.actionFrame.btnTaxi", Kind::Button, {}},
    {"_root.actionFrame.btnMove", Kind::Button, {}},
    {"_root.actionFrame.btnShoot", Kind::Button, {}},
    {"_root.PlayerPanelInstance0", Kind::Button, {}},
    {"_root.PlayerPanelInstance1", Kind::Button, {}},
    {"_root.PlayerPanelInstance2", Kind::Button, {}},
    {"_root.PlayerPanelInstance3", Kind::Button, {}},
    {"_root.tileHeightIndicator", Kind::Clip, {}},
    {"_root.errorDialog", Kind::Clip, {}},
    {"_root.errorDialog.txtErrorMessage", Kind::Text, {}},
    {"_root.eliminationPopup", Kind::Clip, {}},
    {"_root.eliminationPopup.txtElimination", Kind::Text, {}},
    {"_root.framerate", Kind::Clip, {}},
    {"_root.framerate.txt", Kind::Text, {}},
    {"_root.tutorialPanel", Kind::Clip, {"Start"}},
    {"_root.tutorialPanel.contents", Kind::Clip, {}},
    {"_root.tutorialPanel.contents.txtTask", Kind::Text, {}},
    {"_root.tutorialPanel.contents.txtHowToTitle", Kind::Text, {}},
    {"_root.tutorialPanel.contents.txtHowToSteps", Kind::Text, {}},
    {"_root.tutorialPanel.contents.howToPanel", Kind::Clip, {}},
    {"_root.tutorialButtons", Kind::Clip, {}},
    {"_root.tutorialButtons.taskResult", Kind::Clip, {"Start", "Repeat"}},
    {"_root.tutorialButtons.taskResult.contents.txt", Kind::Text, {}},
    // A frame for every information step the lessons show.
    {"_root.tutorialInfoPopup",
     Kind::Clip,
     {std::begin(kTutorialInfoKeys), std::end(kTutorialInfoKeys)}},
    // Its button closes it and lets the lesson go on.
    {"_root.tutorialInfoPopup.btnContinue", Kind::Button, {}},
    {"_root.tutorialErrorPopup", Kind::Clip, {"Fail", "Warning"}},
    {"_root.tutorialErrorPopup.txt", Kind::Text, {}},
    {"_root.tutorialErrorPopup.btnCenter", Kind::Button, {}},
    {"_root.tutorialErrorPopup.btnCenter.txt", Kind::Text, {}},
    {"_root.tutorialCompleted", Kind::Clip, {"Start"}},
};

// The texts of the game's tables in a language ("fr") by label, as their sources hold them.
std::map<std::string, std::u16string> TextsIn(const std::string& language)
{
    return SourceTextsOf(language);
}

std::map<std::string, std::u16string> EnglishTexts()
{
    return TextsIn("en");
}

// The label's text stays, in the field's own face and size, inside the field's width and above the
// limit (in the field's parent's units).
void ExpectTextFits(TextMeasure& measure, const std::map<std::string, std::u16string>& texts,
                    const MovieClip& field, const std::string& label, float limit)
{
    const auto found = texts.find(label);
    ASSERT_NE(found, texts.end()) << label;
    float right = 0.0f;
    float bottom = 0.0f;
    ASSERT_TRUE(measure.Measure(*field.GetPlacement(), found->second, right, bottom)) << label;
    // A glyph's ink may stand a pixel past its advance.
    EXPECT_LE(right, field.GetPlacement()->width + 2.0f) << label;
    EXPECT_LE(field.m_y + bottom, limit - 6.0f) << label;
}

// The art a clip's symbol draws, by name.
std::set<std::string> ArtOf(const MovieClip& clip)
{
    std::set<std::string> names;
    if (clip.m_symbol != nullptr)
    {
        for (const ClipShape& shape : clip.m_symbol->shapes)
        {
            names.insert(shape.asset->name);
        }
    }
    return names;
}

class HudMovie : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<uint8_t> bytes = ReadHudFile("gameUI.gfx");
        ASSERT_FALSE(bytes.empty()) << "build the movies target first";
        kit.opener->files["gameUI.gfx"] = std::move(bytes);
        SharedPtr<GFxMovieDef> definition = kit.loader.CreateMovie("gameUI.gfx", 32);
        ASSERT_TRUE(definition);
        view = definition->CreateInstance(true);
        view->Advance(0.0f);
    }

    void Call(const char* path, std::initializer_list<GFxValue> args, GFxValue* result = nullptr)
    {
        const std::vector<GFxValue> values(args);
        EXPECT_TRUE(view->Invoke(path, result, values.data(), static_cast<unsigned>(values.size()))) << path;
    }

    bool Shown(const std::string& path) const
    {
        const MovieClip* clip = view->FindClip(path.c_str());
        return clip != nullptr && clip->m_visible;
    }

    void SendSoldierPositions(const std::vector<int32_t>& tiles)
    {
        std::vector<float> xs(tiles.size(), 300.0f);
        std::vector<float> ys(tiles.size(), 200.0f);
        if (!tiles.empty())
        {
            ASSERT_TRUE(view->SetVariableArray(GFxMovieView::SA_Int, "tilesIndices", 0, tiles.data(),
                                               static_cast<unsigned>(tiles.size())));
            ASSERT_TRUE(view->SetVariableArray(GFxMovieView::SA_Float, "tilePosX", 0, xs.data(),
                                               static_cast<unsigned>(xs.size())));
            ASSERT_TRUE(view->SetVariableArray(GFxMovieView::SA_Float, "tilePosY", 0, ys.data(),
                                               static_cast<unsigned>(ys.size())));
        }
        Call("SetSoldierInfoPositions", {GFxValue(static_cast<double>(tiles.size()))});
    }

    MovieTest::Kit kit;
    SharedPtr<GFxMovieView> view;
};

TEST_F(HudMovie, HoldsEveryNameTheGameReachesWithItsKind)
{
    // Root functions, as the movie tool listed them when it ran the script.
    const std::vector<uint8_t> listing = ReadHudFile("gameUI.names");
    std::set<std::string> lines;
    std::string line;
    for (uint8_t byte : listing)
    {
        if (byte == '\n')
        {
            lines.insert(line);
            line.clear();
        }
        else
        {
            line += static_cast<char>(byte);
        }
    }
    for (const char* function : kRootFunctions)
    {
        EXPECT_EQ(lines.count(std::string("function ") + function), 1u) << function;
    }
    // The action frame's functions exist once its clip does, and run.
    for (const char* function : kActionFrameFunctions)
    {
        EXPECT_TRUE(view->IsAvailable(function)) << function;
        EXPECT_EQ(view->FindClip(function), nullptr) << function << " is a clip, not a function";
        EXPECT_TRUE(view->Invoke(function, nullptr, nullptr, 0)) << function;
    }
    // The information popup's button lives on its step frames, where the game sends it first.
    Call("_root.tutorialInfoPopup.gotoAndStop", {GFxValue("WelcomeToVellmoor")});
    view->Advance(0.0f);
    for (const ClipName& name : kClips)
    {
        const MovieClip* clip = view->FindClip(name.path);
        ASSERT_NE(clip, nullptr) << name.path;
        EXPECT_EQ(clip->m_textField, name.kind == Kind::Text) << name.path;
        if (name.kind != Kind::Text)
        {
            ASSERT_NE(clip->m_symbol, nullptr) << name.path;
            EXPECT_EQ(clip->m_symbol->button, name.kind == Kind::Button) << name.path;
            for (const char* label : name.labels)
            {
                EXPECT_NE(clip->m_symbol->FindLabel(label), 0u) << name.path << " " << label;
            }
        }
    }
    EXPECT_TRUE(kit.log->lines.empty()) << kit.log->lines.front();
}

TEST_F(HudMovie, SoldierAndShellLabelsFollowTheBatchesTheyArriveIn)
{
    Call("_root.InitTiles", {GFxValue(121.0)});
    for (double tile : {5.0, 6.0})
    {
        Call("_root.SetNumTotalSoldiers", {GFxValue(tile), GFxValue(3.0)});
    }
    Call("_root.SetCannonInfoPosition", {GFxValue(6.0), GFxValue(10.0), GFxValue(20.0)});
    SendSoldierPositions({5, 6});
    EXPECT_TRUE(Shown("_root.tileInfo.s5"));
    EXPECT_TRUE(Shown("_root.tileInfo.s6"));
    EXPECT_TRUE(Shown("_root.tileInfo.c6"));
    GFxValue text;
    ASSERT_TRUE(view->GetVariable(&text, "_root.tileInfo.s5.txt.text"));
    EXPECT_STREQ(text.GetString(), "$3");

    // Next frame tile 6 lost its soldiers and its cannon; then no tile has soldiers at all.
    SendSoldierPositions({5});
    EXPECT_TRUE(Shown("_root.tileInfo.s5"));
    EXPECT_FALSE(Shown("_root.tileInfo.s6"));
    EXPECT_FALSE(Shown("_root.tileInfo.c6"));
    SendSoldierPositions({});
    EXPECT_FALSE(Shown("_root.tileInfo.s5"));

    // A label the game hides stays hidden while its tile is still sent.
    Call("_root.SetTileInfoVisibility", {GFxValue(5.0), GFxValue(false)});
    SendSoldierPositions({5});
    EXPECT_FALSE(Shown("_root.tileInfo.s5"));
    EXPECT_TRUE(kit.log->lines.empty()) << kit.log->lines.front();
}

TEST_F(HudMovie, ActiveNumbersShowForTheTurnsOwnTilesOnly)
{
    Call("_root.InitTiles", {GFxValue(121.0)});
    Call("_root.SetTileProperties", {GFxValue(7.0), GFxValue(2.0), GFxValue(5.0), GFxValue(0.0), GFxValue(0.0),
                                     GFxValue(false), GFxValue(true), GFxValue(true), GFxValue(true)});
    GFxValue text;
    ASSERT_TRUE(view->GetVariable(&text, "_root.tileInfo.s7.txt.text"));
    EXPECT_STREQ(text.GetString(), "$2/5");
    Call("_root.ShowTileActiveNumbers", {GFxValue(7.0), GFxValue(false)});
    ASSERT_TRUE(view->GetVariable(&text, "_root.tileInfo.s7.txt.text"));
    EXPECT_STREQ(text.GetString(), "$5");
    // Another player's tile wears the pointed label.
    Call("_root.ShowTileAsFriend", {GFxValue(7.0), GFxValue(false)});
    EXPECT_FALSE(Shown("_root.tileInfo.s7.friend"));
    EXPECT_TRUE(Shown("_root.tileInfo.s7.foe"));
}

TEST_F(HudMovie, TileCallsOutsideTheLabelsChangeNothing)
{
    Call("_root.InitTiles", {GFxValue(121.0)});
    for (double tile : {-1.0, 122.0, 4294967295.0, 2.5})
    {
        Call("_root.SetNumTotalSoldiers", {GFxValue(tile), GFxValue(3.0)});
        Call("_root.SetCannonInfoPosition", {GFxValue(tile), GFxValue(1.0), GFxValue(1.0)});
        Call("_root.ShowTileAsFriend", {GFxValue(tile), GFxValue(true)});
    }
    Call("_root.SetSourceTileID", {GFxValue(-1.0)});
    EXPECT_TRUE(kit.log->lines.empty()) << kit.log->lines.front();
}

TEST_F(HudMovie, HarvestPositionIsAnsweredTrueAndThePopPlaysOnce)
{
    Call("_root.InitTiles", {GFxValue(121.0)});
    Call("_root.StartHarvest", {GFxValue(9.0)});
    EXPECT_FALSE(Shown("_root.tileInfo.h9"));
    GFxValue placed(false);
    Call("_root.SetHarvestInfoPosition", {GFxValue(9.0), GFxValue(100.0), GFxValue(80.0)}, &placed);
    ASSERT_EQ(placed.GetType(), GFxValue::VT_Boolean);
    EXPECT_TRUE(placed.GetBool());
    EXPECT_TRUE(Shown("_root.tileInfo.h9"));
    // Half a second later the pop has risen, faded and gone.
    for (int frame = 0; frame < 20; ++frame)
    {
        view->Advance(1.0f / 30.0f);
    }
    EXPECT_FALSE(Shown("_root.tileInfo.h9"));
}

TEST_F(HudMovie, TheHighlightOfNoItemClearsTheReasonLine)
{
    Call("_root.actionFrame.SetHighlight", {GFxValue(1.0), GFxValue("Label_ErrorInsufficientFunds")});
    EXPECT_TRUE(Shown("_root.actionFrame.btnHarvester.hover"));
    EXPECT_TRUE(Shown("_root.actionFrame.txtReason"));
    // No item arrives as 4294967295; a reason above 12 leaves the label undefined.
    Call("_root.actionFrame.SetHighlight", {GFxValue(4294967295.0), GFxValue("")});
    EXPECT_FALSE(Shown("_root.actionFrame.btnHarvester.hover"));
    EXPECT_FALSE(Shown("_root.actionFrame.txtReason"));
    Call("_root.actionFrame.SetHighlight", {GFxValue(3.0), GFxValue()});
    EXPECT_TRUE(Shown("_root.actionFrame.btnCannon.hover"));
    EXPECT_FALSE(Shown("_root.actionFrame.txtReason"));
    EXPECT_TRUE(kit.log->lines.empty()) << kit.log->lines.front();
}
// The level scene shows and hides its frame-rate box with the numbers 1 and 0.
TEST_F(HudMovie, VisibilityWrittenAsANumberHidesOnZero)
{
    EXPECT_FALSE(Shown("_root.framerate"));
    ASSERT_TRUE(view->SetVariable("_root.framerate._visible", GFxValue(1.0)));
    EXPECT_TRUE(Shown("_root.framerate"));
    ASSERT_TRUE(view->SetVariable("_root.framerate._visible", GFxValue(0.0)));
    EXPECT_FALSE(Shown("_root.framerate"));
}

TEST_F(HudMovie, TheActionFrameIsShadedOutsideTheTurnAndKeepsItsItems)
{
    Call("_root.actionFrame.Activate", {});
    EXPECT_FALSE(Shown("_root.actionFrame.shade"));
    Call("_root.actionFrame.Deactivate", {});
    EXPECT_TRUE(Shown("_root.actionFrame.shade"));
    // Hiding the whole interface and showing it again leaves the shade as it was.
    Call("SetInterfaceVisibility", {GFxValue(false)});
    Call("SetInterfaceVisibility", {GFxValue(true)});
    EXPECT_TRUE(Shown("_root.actionFrame.shade"));
}

// The bonus arrives after the game has closed the elimination popup: it must still be seen.
TEST_F(HudMovie, TheEliminationBonusShowsAfterThePopupClosed)
{
    Call("_root.ShowEliminationPopup", {GFxValue(2.0), GFxValue(u"Deckhand"), GFxValue(u"Computer 2")});
    view->Advance(0.0f);
    Call("_root.HideEliminationPopup", {});
    Call("_root.SetEliminationBonus", {GFxValue(3.0), GFxValue(12.0), GFxValue(0.0)});
    EXPECT_TRUE(Shown("_root.eliminationPopup"));
    EXPECT_TRUE(Shown("_root.eliminationPopup.bonus"));
    GFxValue text;
    ASSERT_TRUE(view->GetVariable(&text, "_root.eliminationPopup.bonus.txtCredits.text"));
    EXPECT_STREQ(text.GetString(), "$+12");
    // It closes by itself within five seconds; a popup the game opened waits for the game.
    for (int frame = 0; frame < 150; ++frame)
    {
        view->Advance(1.0f / 30.0f);
    }
    EXPECT_FALSE(Shown("_root.eliminationPopup"));
    Call("_root.ShowEliminationPopup", {GFxValue(2.0), GFxValue(u"Deckhand"), GFxValue(u"Computer 2")});
    Call("_root.SetEliminationBonus", {GFxValue(3.0), GFxValue(12.0), GFxValue(0.0)});
    for (int frame = 0; frame < 150; ++frame)
    {
        view->Advance(1.0f / 30.0f);
    }
    EXPECT_TRUE(Shown("_root.eliminationPopup"));
    EXPECT_TRUE(kit.log->lines.empty()) << kit.log->lines.front();
}

// Moves onto free or own tiles carry soldiers; onto another player's tile they attack.
TEST_F(HudMovie, TheMoveIndicatorMarksAttacksByItsType)
{
    struct Case
    {
        double type;
        bool attack;
        bool repelled;
    };
    for (const Case& c : {Case{0.0, false, false}, Case{1.0, false, false}, Case{2.0, true, false},
                          Case{3.0, true, true}, Case{0.0, false, false}})
    {
        Call("_root.SetMoveIndicatorType", {GFxValue(c.type)});
        EXPECT_EQ(Shown("_root.moveIndicator.icon"), !c.attack) << c.type;
        EXPECT_EQ(Shown("_root.moveIndicator.attack"), c.attack) << c.type;
        EXPECT_EQ(Shown("_root.moveIndicator.repelled"), c.repelled) << c.type;
    }
}

// The game sends the highlight again only when it changes, so the shade must not lose it.
TEST_F(HudMovie, TheHighlightComesBackWhenTheActionFrameIsActivatedAgain)
{
    Call("_root.actionFrame.Activate", {});
    Call("_root.actionFrame.SetHighlight", {GFxValue(1.0), GFxValue("Label_ErrorInsufficientFunds")});
    Call("_root.actionFrame.Deactivate", {});
    EXPECT_FALSE(Shown("_root.actionFrame.btnHarvester.hover"));
    EXPECT_FALSE(Shown("_root.actionFrame.txtReason"));
    Call("_root.actionFrame.Activate", {});
    EXPECT_TRUE(Shown("_root.actionFrame.btnHarvester.hover"));
    EXPECT_TRUE(Shown("_root.actionFrame.txtReason"));
}

// A hidden interface takes no pointer: its buttons would otherwise still be pressed unseen.
TEST_F(HudMovie, AHiddenInterfaceIsNotUnderThePointer)
{
    const MovieClip* button = view->FindClip("_root.generalMenu.btnEndTurn");
    ASSERT_NE(button, nullptr);
    const float x = button->GetStageX() + 100.0f;
    const float y = button->GetStageY() + 26.0f;
    Call("SetInterfaceVisibility", {GFxValue(true)});
    EXPECT_TRUE(view->HitTest(x, y, HitTest_ShapesNoInvisible));
    Call("SetInterfaceVisibility", {GFxValue(false)});
    EXPECT_FALSE(view->HitTest(x, y, HitTest_ShapesNoInvisible));
    Call("SetInterfaceVisibility", {GFxValue(true)});
    EXPECT_TRUE(view->HitTest(x, y, HitTest_ShapesNoInvisible));
    EXPECT_TRUE(kit.log->lines.empty()) << kit.log->lines.front();
}

// The labels cover the lower part of their tiles: a click on one belongs to the board, while the
// interface's own panels and buttons still take the pointer.
TEST_F(HudMovie, TileLabelsLeaveTheBoardUnderThePointer)
{
    Call("_root.InitTiles", {GFxValue(121.0)});
    Call("_root.SetNumTotalSoldiers", {GFxValue(5.0), GFxValue(3.0)});
    Call("_root.SetCannonInfoPosition", {GFxValue(6.0), GFxValue(600.0), GFxValue(400.0)});
    SendSoldierPositions({5});
    ASSERT_TRUE(Shown("_root.tileInfo.s5"));
    ASSERT_TRUE(Shown("_root.tileInfo.c6"));
    Call("_root.StartHarvest", {GFxValue(9.0)});
    Call("_root.SetHarvestInfoPosition", {GFxValue(9.0), GFxValue(800.0), GFxValue(400.0)});
    ASSERT_TRUE(Shown("_root.tileInfo.h9"));
    for (const char* label : {"_root.tileInfo.s5", "_root.tileInfo.c6", "_root.tileInfo.h9"})
    {
        const MovieClip* clip = view->FindClip(label);
        ASSERT_NE(clip, nullptr) << label;
        for (const float dx : {-20.0f, 0.0f, 20.0f})
        {
            EXPECT_FALSE(view->HitTest(clip->GetStageX() + dx, clip->GetStageY(), HitTest_ShapesNoInvisible))
                << label << " " << dx;
        }
    }
    const MovieClip* button = view->FindClip("_root.generalMenu.btnEndTurn");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(view->HitTest(button->GetStageX() + 100.0f, button->GetStageY() + 26.0f, HitTest_ShapesNoInvisible));
    EXPECT_TRUE(kit.log->lines.empty()) << kit.log->lines.front();
}

// A click on the tile an indicator stands for must reach the board: every indicator stands wholly
// above its point.
TEST_F(HudMovie, IndicatorsLeaveTheirTileUnderThePointer)
{
    struct Case
    {
        const char* clip;
        const char* position;
        float panelDy;
        float freeDy;
    };
    constexpr float kX = 400.0f;
    constexpr float kY = 300.0f;
    for (const Case& c : {Case{"_root.moveIndicator", "_root.SetMoveIndicatorPosition", -30.0f, 2.0f},
                          Case{"_root.buildWalkerIndicator", "_root.SetBuildWalkerIndicatorPosition", -26.0f, 2.0f},
                          Case{"_root.buildAmmoIndicator", "_root.SetBuildAmmoIndicatorPosition", -26.0f, 2.0f}})
    {
        view->SetVariable((std::string(c.clip) + "._visible").c_str(), GFxValue(true));
        Call(c.position, {GFxValue(static_cast<double>(kX)), GFxValue(static_cast<double>(kY))});
        EXPECT_TRUE(view->HitTest(kX, kY + c.panelDy, HitTest_ShapesNoInvisible)) << c.clip;
        for (const float dx : {-40.0f, 0.0f, 40.0f})
        {
            for (const float dy : {0.0f, c.freeDy, 8.0f * c.freeDy})
            {
                EXPECT_FALSE(view->HitTest(kX + dx, kY + dy, HitTest_ShapesNoInvisible)) << c.clip << " " << dx << " " << dy;
            }
        }
        view->SetVariable((std::string(c.clip) + "._visible").c_str(), GFxValue(false));
    }
}

// The pause dims what lies below its panel and takes the pointer there; what a paused match shows
// for the player to answer (the lessons' popups, the dialogs) lies above it.
TEST_F(HudMovie, WhatAPausedMatchAsksAboutLiesAboveThePause)
{
    const auto& children = view->GetRootClip().m_children;
    const auto depth = [&](const std::string& name)
    {
        for (size_t i = 0; i < children.size(); ++i)
        {
            if (children[i]->GetName() == name)
            {
                return static_cast<int>(i);
            }
        }
        ADD_FAILURE() << name << " missing";
        return -1;
    };
    const int pause = depth("pausePanel");
    for (const char* name : {"tutorialInfoPopup", "tutorialErrorPopup", "endTurnDialog", "errorDialog"})
    {
        EXPECT_GT(depth(name), pause) << name;
    }
}

// Every step a lesson shows is a frame of the information popup with its own picture and its own
// text, and nothing else of another step; the heading ends above the picture, the text within its
// column above the button, in the game's English at 1280x720.
TEST_F(HudMovie, EveryInformationStepShowsItsPictureAndItsTextWithinTheirBoxes)
{
    const std::map<std::string, std::u16string> english = EnglishTexts();
    TextMeasure measure;
    ASSERT_TRUE(measure.Ready());
    const MovieClip* popup = view->FindClip("_root.tutorialInfoPopup");
    ASSERT_NE(popup, nullptr);
    for (const char* key : kTutorialInfoKeys)
    {
        SCOPED_TRACE(key);
        Call("_root.tutorialInfoPopup.gotoAndStop", {GFxValue(key)});
        view->Advance(0.0f);
        const MovieClip* heading = nullptr;
        const MovieClip* text = nullptr;
        const MovieClip* picture = nullptr;
        const MovieClip* button = popup->FindChild("btnContinue");
        ASSERT_NE(button, nullptr);
        for (const auto& child : popup->m_children)
        {
            if (child->m_textField)
            {
                const MovieClip*& slot = child->m_text.rfind("Tutorial_", 0) == 0 ? text : heading;
                EXPECT_EQ(slot, nullptr) << "a second text: " << child->m_text;
                slot = child.get();
            }
            for (const std::string& art : ArtOf(*child))
            {
                if (art.rfind("info", 0) == 0 && art != "info")
                {
                    EXPECT_EQ(picture, nullptr) << "two pictures";
                    picture = child.get();
                }
            }
        }
        ASSERT_NE(text, nullptr);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(text->m_text, std::string("Tutorial_") + key);
        EXPECT_EQ(ArtOf(*picture), std::set<std::string>{std::string("info") + key});

        const ClipShape& art = picture->m_symbol->shapes.front();
        // Drawn once, at the size it shows at: a second scale of every picture made the HUD slow to load.
        EXPECT_EQ(view->GetMovieData().FindAtlasPage(art.asset->image.page, 2), nullptr);
        const float pictureBottom = picture->m_y + art.asset->image.height;
        EXPECT_LE(picture->m_x + art.asset->image.width, text->m_x - 8.0f);
        EXPECT_LE(pictureBottom, button->m_y - 8.0f);
        ExpectTextFits(measure, english, *heading, heading->m_text, picture->m_y);
        ExpectTextFits(measure, english, *text, text->m_text, button->m_y);
    }
}

// The list of labels holds a "Tutorial_" text for every step and none for a step that is not there.
TEST(HudMovieTexts, TheTutorialLabelsAreTheSteps)
{
    std::set<std::string> listed;
    std::ifstream labels(std::string(VELLMOOR_SOURCE_DIR) + "/content/strings/labels.txt");
    for (std::string line; std::getline(labels, line);)
    {
        if (line.rfind("Tutorial_", 0) == 0)
        {
            listed.insert(line.substr(0, line.find(' ')));
        }
    }
    std::set<std::string> steps;
    for (const char* key : kTutorialInfoKeys)
    {
        steps.insert(std::string("Tutorial_") + key);
    }
    EXPECT_EQ(listed, steps);
}

// The task panel's texts of every lesson end inside their panels in every language: the task in the
// upper one, the how-to title and steps in the lower one.
TEST_F(HudMovie, EveryLessonsTaskAndHowToFitTheTaskPanel)
{
    struct Task
    {
        const char* task;
        const char* title;
        const char* steps;
    };
    const Task tasks[] = {
        {"Label_TaskCheckTileHeightText", "", ""},
        {"Label_TaskEndYourTurnText", "", ""},
        {"Label_TaskActionMoveWalkerText", "Label_TaskActionMoveWalkerHowToTitle", "Label_TaskActionMoveWalkerHowToSteps"},
        {"Label_TaskActionMoveWalkersWithCarrierTitle", "Label_TaskActionMoveWalkersWithCarrierHowToTitle",
         "Label_TaskActionMoveWalkersWithCarrierHowToSteps"},
        {"Label_TaskActionUseHarvesters1Text", "Label_TaskActionUseHarvestersHowToTitle",
         "Label_TaskActionUseHarvestersHowToSteps"},
        {"Label_TaskActionUseHarvesters2Text", "", ""},
        {"Label_TaskActionSelfDestructText", "Label_TaskActionSelfDestructHowToTitle",
         "Label_TaskActionSelfDestructHowToSteps"},
        {"Label_TaskActionBuildArmoryText", "Label_TaskActionBuildArmoryHowToTitle",
         "Label_TaskActionBuildArmoryHowToSteps"},
        {"Label_TaskCaptureAllEnemyTilesText", "Label_TaskCaptureAllEnemyTilesHowToTitle",
         "Label_TaskCaptureAllEnemyTilesHowToSteps"},
        {"Label_TaskFireCannonText", "Label_TaskFireCannonHowToTitle", "Label_TaskFireCannonHowToSteps"},
        {"Label_TaskBuildCannonText", "Label_TaskBuildCannonHowToTitle", "Label_TaskBuildCannonHowToSteps"},
        {"Label_TaskBuildAmmoText", "Label_TaskBuildAmmoHowToTitle", "Label_TaskBuildAmmoHowToSteps"},
        {"Label_TaskBuildCarrierText", "Label_TaskBuildCarrierHowToTitle", "Label_TaskBuildCarrierHowToSteps"},
    };
    TextMeasure measure;
    ASSERT_TRUE(measure.Ready());
    const MovieClip* contents = view->FindClip("_root.tutorialPanel.contents");
    ASSERT_NE(contents, nullptr);
    const MovieClip* upper = contents->FindChild("bg");
    const MovieClip* lower = contents->FindChild("howToPanel");
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    const auto panelBottom = [](const MovieClip& panel)
    { return panel.m_y + panel.m_symbol->shapes.front().height; };
    // The game fills these fields in the player's language: their captions are empty, so the check of
    // every caption does not reach them.
    for (const char* language : {"en", "fr", "de", "es"})
    {
        SCOPED_TRACE(language);
        const std::map<std::string, std::u16string> texts = TextsIn(language);
        for (const Task& task : tasks)
        {
            for (const auto& [field, label, bottomLimit] :
                 {std::tuple{"txtTask", task.task, panelBottom(*upper)},
                  std::tuple{"txtHowToTitle", task.title, panelBottom(*lower)},
                  std::tuple{"txtHowToSteps", task.steps, panelBottom(*lower)}})
            {
                if (*label == '\0')
                {
                    continue;
                }
                const MovieClip* clip = contents->FindChild(field);
                ASSERT_NE(clip, nullptr) << field;
                ExpectTextFits(measure, texts, *clip, label, bottomLimit);
            }
        }
    }
}

} // namespace
