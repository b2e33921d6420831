// The calls the interface code relies on, on the sample movie.
#include "SampleMovie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace MovieTest;

namespace
{
// Leaves the view on the movie's first frame. Tests that need the panel call GoToMain themselves,
// so the others can watch how a frame is entered.
class SampleMovieTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = kit.View(SampleMovie());
        ASSERT_TRUE(view);
    }

    // Makes the frame's clips, then runs its script, which counts its entries in mainEntered. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void GoToMain()
    {
        ASSERT_TRUE(view->GotoLabeledFrame("Main"));
        view->Advance(0.0f, 0);
    }

    Kit kit;
    SharedPtr<GFxMovieView> view;
};

// Puts its prefix before every key, so a shown text tells both that it was translated and by which
// translator.
class PrefixTranslator : public GFxTranslator
{
public:
    explicit PrefixTranslator(const char16_t* prefix) : m_prefix(prefix) {}
    bool Translate(WideString& result, const char16_t* key) override
    {
        // Assigning first drops whatever the result held; "L:" and the key "Label_Hello" then give
        // "L:Label_Hello".
        result = m_prefix;
        result.Append(key);
        return true;
    }

private:
    WideString m_prefix;
};
} // namespace

TEST_F(SampleMovieTest, LabelsAndFrameNumbersMoveTheTimelines)
{
    // Frames count from 1, so the last frame's number equals the frame count.
    EXPECT_EQ(view->GetCurrentFrame(), 1u);
    EXPECT_EQ(view->GetFrameCount(), 3u);
    EXPECT_EQ(Number(*view, "_root._totalframes"), 3.0);

    EXPECT_TRUE(view->GotoLabeledFrame("Credits"));
    EXPECT_EQ(view->GetCurrentFrame(), 3u);
    // An unknown label gives false and the movie stays on frame 3, as the next line reads back.
    EXPECT_FALSE(view->GotoLabeledFrame("Nowhere"));
    EXPECT_EQ(Number(*view, "_root._currentframe"), 3.0);

    // Clip methods take a label or a frame number; an unknown label leaves the frame.
    EXPECT_TRUE(view->Invoke("dialog.gotoAndStop", nullptr, "%s", "withButtons"));
    EXPECT_EQ(Number(*view, "dialog._currentframe"), 2.0);
    EXPECT_TRUE(view->Invoke("_root.dialog.gotoAndStop", nullptr, "%d", 1));
    EXPECT_EQ(Number(*view, "dialog._currentframe"), 1.0);
    // True only says that the method was found and ran; the frame tells whether the label was.
    EXPECT_TRUE(view->Invoke("dialog.gotoAndStop", nullptr, "%s", "NoSuchLabel"));
    EXPECT_EQ(Number(*view, "dialog._currentframe"), 1.0);
    // A number past the end goes to the last frame, so 99 gives 2 here.
    EXPECT_TRUE(view->Invoke("dialog.gotoAndStop", nullptr, "%d", 99));
    EXPECT_EQ(Number(*view, "dialog._currentframe"), 2.0);
    // NaN is neither below nor above a bound, so limiting the number to the frame range does not
    // settle it. The frame has to stay as it was.
    EXPECT_TRUE(view->Invoke("dialog.gotoAndStop", nullptr, "%f", std::nan("")));
    EXPECT_EQ(Number(*view, "dialog._currentframe"), 2.0) << "not a number names no frame";
}

TEST_F(SampleMovieTest, AdvanceByZeroMakesTheNewFramesClips)
{
    EXPECT_FALSE(view->IsAvailable("frmPanel"));
    ASSERT_TRUE(view->Invoke("_root.gotoAndStop", nullptr, "%s", "Main"));
    EXPECT_FALSE(view->IsAvailable("frmPanel")) << "a clip method's frame is built by Advance";
    // The variable is first set by the frame's script, so its absence shows that the script has
    // not run.
    EXPECT_FALSE(view->IsAvailable("mainEntered"));
    view->Advance(0.0f, 0);
    EXPECT_TRUE(view->IsAvailable("frmPanel.btnOk"));
    EXPECT_EQ(Number(*view, "mainEntered"), 1.0);

    // The dialog's buttons exist only on its second frame.
    EXPECT_TRUE(view->Invoke("dialog.gotoAndStop", nullptr, "%s", "withButtons"));
    // The dialog is already on its second frame here, but the clips of that frame wait for
    // Advance.
    EXPECT_FALSE(view->IsAvailable("dialog.btnLeft"));
    view->Advance(0.0f, 0);
    EXPECT_TRUE(view->IsAvailable("dialog.btnLeft.txt.text"));

    // Leaving a frame removes its clips; coming back makes them afresh.
    ASSERT_TRUE(view->SetVariable("frmPanel.btnOk._visible", GFxValue(false)));
    ASSERT_TRUE(view->GotoLabeledFrame("Intro"));
    view->Advance(0.0f, 0);
    EXPECT_FALSE(view->IsAvailable("frmPanel"));
    GoToMain();
    GFxValue visible;
    ASSERT_TRUE(view->GetVariable(&visible, "frmPanel.btnOk._visible"));
    EXPECT_TRUE(visible.GetBool());
    // The count went from 1 to 2, so the script ran again on the second entry and the variable
    // outlived the change of frames.
    EXPECT_EQ(Number(*view, "mainEntered"), 2.0);
}

TEST_F(SampleMovieTest, GotoLabeledFrameMakesTheClipsAtOnceAndLeavesScriptsToAdvance)
{
    ASSERT_TRUE(view->GotoLabeledFrame("Main"));
    // The whole tree of the frame is there before any Advance, down to the text field inside the
    // button.
    EXPECT_TRUE(view->IsAvailable("frmPanel.btnOk.txt.text"));
    EXPECT_FALSE(view->IsAvailable("mainEntered"));
    view->Advance(0.0f, 0);
    EXPECT_EQ(Number(*view, "mainEntered"), 1.0);
    view->Advance(0.0f, 0);
    EXPECT_EQ(Number(*view, "mainEntered"), 1.0) << "a frame's script runs once per entry";
}

TEST_F(SampleMovieTest, VisibleAndTextRoundTrip)
{
    GoToMain();
    // Most cases write by one spelling of a path and read by the other, to show that "_root." in
    // front names the same thing as leaving it out.
    struct Case
    {
        const char* setPath;
        GFxValue value;
        const char* getPath;
    };
    const Case cases[] = {
        {"_root.frmPanel.btnOk._visible", GFxValue(false), "frmPanel.btnOk._visible"},
        {"frmPanel.btnOk._visible", GFxValue(true), "_root.frmPanel.btnOk._visible"},
        {"frmPanel.btnOk.txt.text", GFxValue("Button_Continue"), "_root.frmPanel.btnOk.txt.text"},
        {"txtTitle.text", GFxValue("Label_Other"), "txtTitle.text"},
        {"_root.score", GFxValue(42.5), "score"},
        {"frmPanel.note", GFxValue("kept by the clip"), "_root.frmPanel.note"},
    };
    for (const Case& test : cases)
    {
        ASSERT_TRUE(view->SetVariable(test.setPath, test.value, 1)) << test.setPath;
        GFxValue read;
        ASSERT_TRUE(view->GetVariable(&read, test.getPath)) << test.getPath;
        // Checked first because the three reads below only mean something for equal types. A
        // getter that does not fit the type must then answer the same on both sides.
        ASSERT_EQ(read.GetType(), test.value.GetType()) << test.getPath;
        EXPECT_EQ(read.GetBool(), test.value.GetBool()) << test.getPath;
        EXPECT_EQ(read.GetNumber(), test.value.GetNumber()) << test.getPath;
        EXPECT_STREQ(read.GetString(), test.value.GetString()) << test.getPath;
    }

    // Visibility written as a number: 0 hides, anything else shows.
    for (const double number : {0.0, 1.0, 0.0, 2.0})
    {
        // The button starts visible, so each number in the list turns the state round, and a write
        // that did nothing would show.
        ASSERT_TRUE(view->SetVariable("frmPanel.btnOk._visible", GFxValue(number)));
        EXPECT_EQ(view->FindClip("frmPanel.btnOk")->m_visible, number != 0.0) << number;
    }

    // Wide text arrives as UTF-8; a number given to a text field shows as text.
    ASSERT_TRUE(view->SetVariable("txtTitle.text", GFxValue(u"$Caf\u00e9")));
    // The text reads back as UTF-8, in which U+00E9 is the two bytes C3 A9, while the display text
    // stays wide.
    EXPECT_EQ(Text(*view, "txtTitle.text"), "$Caf\xC3\xA9");
    EXPECT_EQ(std::u16string(view->FindClip("txtTitle")->m_displayText.Text()), u"$Caf\u00e9");
    // Reads back as "7", without a decimal part.
    ASSERT_TRUE(view->SetVariable("txtTitle.text", GFxValue(7)));
    EXPECT_EQ(Text(*view, "txtTitle.text"), "7");

    // Nothing is made along a path that does not exist.
    EXPECT_FALSE(view->SetVariable("frmMissing._visible", GFxValue(true)));
    EXPECT_FALSE(view->IsAvailable("frmMissing"));
}

TEST_F(SampleMovieTest, IsAvailableFollowsClipsVariablesAndFunctions)
{
    GoToMain();
    // "ready" is missing because no one has set it yet. The last cases are paths that must not
    // resolve: one that goes on below a string, an empty one, one with an empty part in the middle
    // or at the end, and one that only begins like _root.
    const std::pair<const char*, bool> cases[] = {
        {"_root", true},
        {"frmPanel", true},
        {"_root.frmPanel.btnBack", true},
        {"frmPanel.btnOk.txt.text", true},
        {"txtTitle.text", true},
        {"IsReady", true},
        {"_root.IsReady", true},
        {"frmPanel.btnOk.gotoAndStop", true},
        {"ready", false},
        {"frmPanel.btnNone", false},
        {"frmPanel.btnNone.txt", false},
        {"txtTitle.text.more", false},
        {"", false},
        {"frmPanel..btnOk", false},
        {"frmPanel.", false},
        {"_rootx", false},
    };
    for (const auto& [path, available] : cases)
    {
        EXPECT_EQ(view->IsAvailable(path), available) << path;
    }
}

TEST_F(SampleMovieTest, ArraysBecomeScriptArrays)
{
    const int32_t scores[] = {1, 2, 3};
    // The 0 after the name is the first index to write and the 3 is the number of values.
    ASSERT_TRUE(view->SetVariableArray(GFxMovieView::SA_Int, "scores", 0, scores, 3, 0));
    GFxValue sum;
    // The function is given the array's name as a string and finds the array by it: 1 + 2 + 3 = 6.
    ASSERT_TRUE(view->Invoke("SumArray", &sum, "%s", "scores"));
    EXPECT_EQ(sum.GetNumber(), 6.0);

    // A later index writes into the array that is there.
    const int32_t more[] = {10};
    // Index 3 is the fourth element, as indices count from 0 on this side. The sum 6 + 10 = 16
    // shows that the first three stayed; a new array would give 10.
    ASSERT_TRUE(view->SetVariableArray(GFxMovieView::SA_Int, "_root.scores", 3, more, 1, 0));
    ASSERT_TRUE(view->Invoke("SumArray", &sum, "%s", "scores"));
    EXPECT_EQ(sum.GetNumber(), 16.0);

    const float fractions[] = {0.5f, 0.25f};
    ASSERT_TRUE(view->SetVariableArray(GFxMovieView::SA_Float, "fractions", 0, fractions, 2, 0));
    ASSERT_TRUE(view->Invoke("SumArray", &sum, "%s", "fractions"));
    // 0.5 and 0.25 have exact binary forms, so the sum can be compared without a tolerance.
    EXPECT_EQ(sum.GetNumber(), 0.75);

    // An element kind the call does not know is refused instead of being read as one of the
    // others.
    EXPECT_FALSE(view->SetVariableArray(static_cast<GFxMovieView::SetArrayType>(3), "words", 0, scores, 3, 0));
}

TEST_F(SampleMovieTest, InvokeGivesResultsAndLeavesThePresetSlotWhenNothingRuns)
{
    // Preset to true so that the false read below must have come from the call.
    GFxValue result(true);
    ASSERT_TRUE(view->Invoke("_root.IsReady", &result, nullptr, 0));
    EXPECT_EQ(result.GetType(), GFxValue::VT_Boolean);
    EXPECT_FALSE(result.GetBool());
    ASSERT_TRUE(view->SetVariable("ready", GFxValue(true)));
    ASSERT_TRUE(view->Invoke("IsReady", &result, nullptr, 0));
    EXPECT_TRUE(result.GetBool());

    // A caller can put its default into the slot beforehand: when no function runs, Invoke gives
    // false and leaves the slot alone.
    GFxValue preset(true);
    EXPECT_FALSE(view->Invoke("_root.NoSuchFunction", &preset, nullptr, 0));
    EXPECT_FALSE(view->Invoke("ready", &preset, "%d", 1)) << "a variable is not a function";
    EXPECT_EQ(preset.GetType(), GFxValue::VT_Boolean);
    EXPECT_TRUE(preset.GetBool());
    // A missing function is an ordinary answer and writes no line to the log, unlike the
    // unreadable format at the end.
    EXPECT_TRUE(kit.log->lines.empty());

    // The format's conversions give the arguments; what stands between them is ignored.
    GFxValue area;
    // The commas and spaces are skipped and four numbers arrive; 1280 * 720 = 921600.
    ASSERT_TRUE(view->Invoke("_root.SetViewPort", &area, "%d, %d, %d %d", 0, 0, 1280, 720));
    EXPECT_EQ(area.GetNumber(), 921600.0);
    GFxValue described;
    ASSERT_TRUE(view->Invoke("Describe", &described, "%d, %d, %d %d", 0, -3, 1280, 720));
    EXPECT_STREQ(described.GetString(), "0,-3,1280,720");
    // Five arguments for six conversions, because %% takes none. The wide string reaches the
    // script as UTF-8, and the bars between them are dropped.
    ASSERT_TRUE(view->Invoke("Describe", &described, "%s|%ls|%f|%u|%ld|%%", "abc", u"w\u00e9", 0.5, 7u, 8L));
    EXPECT_STREQ(described.GetString(), "abc,w\xC3\xA9,0.5,7,8");

    // The array form takes its values with their types, so a default GFxValue arrives as nil and
    // still holds its place in the list.
    const GFxValue args[] = {GFxValue(1), GFxValue(true), GFxValue("x"), GFxValue(u"y"), GFxValue(),
                             GFxValue(2.5), GFxValue(-1), GFxValue("z"), GFxValue(false)};
    ASSERT_TRUE(view->Invoke("Describe", &described, args, 9));
    EXPECT_STREQ(described.GetString(), "1,true,x,y,nil,2.5,-1,z,false");

    // A conversion the list cannot be read by runs nothing.
    EXPECT_FALSE(view->Invoke("Describe", &described, "%p", &described));
    EXPECT_EQ(kit.log->lines.size(), 1u);
}

TEST_F(SampleMovieTest, FunctionsChangeClipsAndTextsAreTranslated)
{
    // Set after the view was made, and still used for the text written next.
    kit.loader.SetState(GFxState_Translator, SharedPtr<GFxState>(new PrefixTranslator(u"L:")));
    GFxValue text("Label_Hello");
    ASSERT_TRUE(view->Invoke("ShowTitle", nullptr, &text, 1));
    // Reading the field gives back the key that was written; only the display text holds the
    // translation.
    EXPECT_EQ(Text(*view, "txtTitle.text"), "Label_Hello");
    EXPECT_EQ(std::u16string(view->FindClip("_root.txtTitle")->m_displayText.Text()), u"L:Label_Hello");
}

TEST(MovieStates, AreLookedUpOnTheViewThenTheDefinitionThenTheLoader)
{
    Kit kit;
    kit.Add("states.gfx", Movie("movie.root({ children = { { name = 'txt', text = 'k' } } })"));
    SharedPtr<GFxMovieDef> definition = kit.loader.CreateMovie("states.gfx", 32);
    ASSERT_TRUE(definition);
    // The two are equal as soon as CreateMovie returns, so a caller that waits for loading has
    // nothing to wait for.
    EXPECT_EQ(definition->GetLoadingFrame(), definition->GetFrameCount());
    SharedPtr<GFxMovieView> view = definition->CreateInstance(true);
    // Kept as a plain pointer through the test, which is possible because the view never changes
    // frames and so does not remove the clip.
    const MovieClip* field = view->FindClip("txt");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(std::u16string(field->m_displayText.Text()), u"k") << "no translator: the text itself";

    // Writes the same key again before reading, so that the display text is made with the
    // translator in force at that moment.
    auto shown = [&]() {
        view->SetVariable("txt.text", GFxValue("k"));
        return std::u16string(field->m_displayText.Text());
    };
    kit.loader.SetState(GFxState_Translator, SharedPtr<GFxState>(new PrefixTranslator(u"L:")));
    EXPECT_EQ(shown(), u"L:k");
    definition->SetState(GFxState_Translator, SharedPtr<GFxState>(new PrefixTranslator(u"D:")));
    EXPECT_EQ(shown(), u"D:k");
    view->SetState(GFxState_Translator, SharedPtr<GFxState>(new PrefixTranslator(u"V:")));
    EXPECT_EQ(shown(), u"V:k");
    // An empty pointer takes the view's own state away, and the lookup falls back to the
    // definition's "D:".
    view->SetState(GFxState_Translator, SharedPtr<GFxState>());
    EXPECT_EQ(shown(), u"D:k");

    // The view's log takes its lines before the loader's.
    SharedPtr<RecordingLog> viewLog(new RecordingLog());
    view->SetState(GFxState_Log, viewLog);
    // %q is not a conversion Invoke can read, so the call writes one log line, and it must land in
    // the view's log alone.
    view->Invoke("x", nullptr, "%q");
    EXPECT_EQ(viewLog->lines.size(), 1u);
    EXPECT_TRUE(kit.log->lines.empty());
}

TEST(MovieLoader, MissingOrMalformedFilesGiveNoDefinitionAndOneLine)
{
    Kit kit;
    std::vector<uint8_t> damaged = WriteMovieFile(Movie("x = 1"));
    // Cuts a valid file down to its first 20 bytes, so the opener finds it but the reader cannot
    // finish it.
    damaged.resize(20);
    kit.opener->files["Movies\\menu\\menu.gfx"] = damaged;

    EXPECT_FALSE(kit.loader.CreateMovie("Movies\\gameUI\\gameUI.gfx", 32));
    // An ASSERT, because the next line reads the first entry and must not do so on an empty log.
    ASSERT_EQ(kit.log->lines.size(), 1u);
    EXPECT_NE(kit.log->lines[0].find("Movies\\gameUI\\gameUI.gfx"), std::string::npos);

    EXPECT_FALSE(kit.loader.CreateMovie("Movies\\menu\\menu.gfx", 32));
    ASSERT_EQ(kit.log->lines.size(), 2u);
    // The damaged file is reported in a line of its own, with the path exactly as it was asked
    // for.
    EXPECT_NE(kit.log->lines[1].find("Movies\\menu\\menu.gfx"), std::string::npos);
}

TEST(MovieLoader, TheStockOpenerReadsFromDiskWithEitherSeparator)
{
    // The process number keeps runs at the same time out of each other's folder.
    const std::string folder = ::testing::TempDir() + "movie_loader_test_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder + "/menu");
    const std::vector<uint8_t> bytes = WriteMovieFile(Movie("function Answer() return 42 end", 2));
    {
        // The braces around the stream close it, and so write out its buffer, before the loader
        // opens the file.
        std::ofstream file(folder + "/menu/menu.gfx", std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // No opener is set on this loader, so it has to use its own.
    GFxLoader loader;
    // On this platform a backslash is an ordinary character in a file name, so the path is only
    // found if the opener turns it into a slash.
    SharedPtr<GFxMovieDef> definition = loader.CreateMovie((folder + "\\menu\\menu.gfx").c_str(), 32);
    ASSERT_TRUE(definition);
    EXPECT_EQ(definition->GetFrameCount(), 2u);
    EXPECT_TRUE(loader.CreateMovie((folder + "/menu/menu.gfx").c_str(), 32));
    GFxValue answer;
    // The view is a temporary that lasts until the end of this statement; the number is read from
    // the result after it is gone.
    ASSERT_TRUE(definition->CreateInstance(true)->Invoke("Answer", &answer, nullptr, 0));
    EXPECT_EQ(answer.GetNumber(), 42.0);
    std::filesystem::remove_all(folder);
}
