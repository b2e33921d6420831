// Pointer events on button clips, the fscommands they send, and hit tests.
#include "SampleMovie.h"

#include <gtest/gtest.h>

using namespace MovieTest;

namespace
{
using Commands = std::vector<std::string>;

// Stage points of the sample movie: the panel spans (100, 50)-(400, 250); on it btnOk spans
// (120, 70)-(220, 110) and btnBack (120, 130)-(220, 170); the sheet at (900, 0) is transparent.
constexpr float kOkX = 150, kOkY = 90;
// Lies inside btnBack, which ends at x = 220 and y = 170. A move straight here from btnOk leaves
// one button and enters the other.
constexpr float kBackX = 150, kBackY = 150;
// On the panel but right of both buttons, which end at x = 220, so the pointer is over drawn
// content that sends no commands.
constexpr float kPanelX = 300, kPanelY = 200;
// Past the panel's right edge at 400 and short of the sheet at 900, so nothing at all is under the
// pointer.
constexpr float kEmptyX = 600, kEmptyY = 400;

// Drives a view with pointer events and reads back the commands its handler recorded. Each
// expectation covers only what was sent since the last Take, so a test that leaves commands behind
// changes the next comparison.
class ButtonTest : public ::testing::Test
{
protected:
    // The jump makes the frame's clips at once; the Advance by zero then runs its scripts without
    // letting time pass. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        view = kit.View(SampleMovie());
        ASSERT_TRUE(view->GotoLabeledFrame("Main"));
        view->Advance(0.0f, 0);
    }

    // The position is in viewport pixels. They equal stage units in these tests until one sets a
    // viewport of another size.
    void Send(GFxEventType type, float x, float y)
    {
        GFxMouseEvent event;
        event.type = type;
        event.x = x;
        event.y = y;
        view->HandleEvent(event);
    }

    // Copies the list before clearing it. An entry is the command, a space and the argument, so a
    // command without an argument ends in a space, as in "Leave ". It reads from the kit, so it
    // still works once the view is gone.
    Commands Take()
    {
        Commands taken = kit.handler->commands;
        kit.handler->commands.clear();
        return taken;
    }

    // Declared before the view so that it is destroyed after it: members go in reverse order, and
    // the view's handler and loader belong to the kit.
    Kit kit;
    SharedPtr<GFxMovieView> view;
};
} // namespace

TEST_F(ButtonTest, PressAndReleaseInside)
{
    Send(GFxEvent_MouseMove, kOkX, kOkY);
    Send(GFxEvent_MouseDown, kOkX, kOkY);
    // x = 160 is still within btnOk's 120 to 220, so this counts as a release inside.
    Send(GFxEvent_MouseUp, kOkX + 10, kOkY);
    EXPECT_EQ(Take(), (Commands{"ButtonRolledOver btnOk", "ButtonPressed btnOk", "ButtonReleased btnOk"}));

    // A press without a move first still rolls over first.
    Send(GFxEvent_MouseDown, kBackX, kBackY);
    // The pointer was still over btnOk from the release, so its roll out comes before btnBack's
    // roll over and press.
    EXPECT_EQ(Take(), (Commands{"ButtonRolledOut btnOk", "ButtonRolledOver btnBack", "ButtonPressed btnBack"}));
}

TEST_F(ButtonTest, ReleaseOutside)
{
    Send(GFxEvent_MouseDown, kOkX, kOkY);
    Send(GFxEvent_MouseMove, kBackX, kBackY);
    Send(GFxEvent_MouseMove, kEmptyX, kEmptyY);
    // The move over btnBack rolls nothing over, and btnOk sends no roll out while it is held.
    EXPECT_EQ(Take(), (Commands{"ButtonRolledOver btnOk", "ButtonPressed btnOk"}))
        << "a held button keeps the pointer until it is released";
    Send(GFxEvent_MouseUp, kEmptyX, kEmptyY);
    // The release outside stands for the roll out too: no ButtonRolledOut follows it.
    EXPECT_EQ(Take(), (Commands{"ButtonReleasedOutside btnOk"}));

    // Released over another button: that one rolls over.
    Send(GFxEvent_MouseDown, kOkX, kOkY);
    // Drops the roll over and press, so that the next expectation starts at the release.
    Take();
    Send(GFxEvent_MouseUp, kBackX, kBackY);
    EXPECT_EQ(Take(), (Commands{"ButtonReleasedOutside btnOk", "ButtonRolledOver btnBack"}));

    // A release without a press, and a press on nothing, send nothing.
    Send(GFxEvent_MouseUp, kBackX, kBackY);
    // btnBack is under the pointer since the release that rolled it over; leaving it here sends
    // its roll out, which the Take below drops.
    Send(GFxEvent_MouseMove, kPanelX, kPanelY);
    Take();
    Send(GFxEvent_MouseDown, kPanelX, kPanelY);
    Send(GFxEvent_MouseUp, kOkX, kOkY);
    // With no button held, a release over btnOk does not even roll it over, unlike the release
    // over btnBack that ended a press above.
    EXPECT_EQ(Take(), Commands{});
}

TEST_F(ButtonTest, RollOverAndOut)
{
    Send(GFxEvent_MouseMove, kOkX, kOkY);
    // A move within the same button sends nothing more: the roll over belongs to entering it.
    Send(GFxEvent_MouseMove, kOkX + 5, kOkY + 5);
    Send(GFxEvent_MouseMove, kBackX, kBackY);
    Send(GFxEvent_MouseMove, kPanelX, kPanelY);
    EXPECT_EQ(Take(), (Commands{"ButtonRolledOver btnOk", "ButtonRolledOut btnOk", "ButtonRolledOver btnBack",
                                "ButtonRolledOut btnBack"}));

    // A hidden button takes no pointer, nor does one under a hidden parent.
    ASSERT_TRUE(view->SetVariable("frmPanel.btnOk._visible", GFxValue(false)));
    Send(GFxEvent_MouseMove, kOkX, kOkY);
    ASSERT_TRUE(view->SetVariable("frmPanel._visible", GFxValue(false)));
    // btnBack's own _visible was never changed; only its parent is hidden.
    Send(GFxEvent_MouseMove, kBackX, kBackY);
    EXPECT_EQ(Take(), Commands{});
}

TEST_F(ButtonTest, AHandlerMayChangeFramesInsideTheCall)
{
    // The release handler leaves the frame that holds the pressed button while HandleEvent is
    // still working on that button, and calls Advance from inside it. The press handler only moves
    // the button to its label "Set".
    kit.handler->onCommand = [](GFxMovieView& movie, const std::string& command, const std::string&) {
        if (command == "ButtonReleased")
        {
            movie.GotoLabeledFrame("Intro");
            movie.Advance(0.0f, 0);
        }
        if (command == "ButtonPressed")
        {
            movie.Invoke("frmPanel.btnOk.gotoAndStop", nullptr, "%s", "Set");
        }
    };
    Send(GFxEvent_MouseDown, kOkX, kOkY);
    // No Advance stands between the press and this read: a clip's frame number changes as soon as
    // gotoAndStop runs.
    EXPECT_EQ(Number(*view, "frmPanel.btnOk._currentframe"), 2.0) << "the handler ran inside HandleEvent";
    Send(GFxEvent_MouseUp, kOkX, kOkY);
    EXPECT_EQ(Take(), (Commands{"ButtonRolledOver btnOk", "ButtonPressed btnOk", "ButtonReleased btnOk"}));
    EXPECT_FALSE(view->IsAvailable("frmPanel"));

    // The removed button rolls out of nothing; the pointer starts afresh when it comes back.
    Send(GFxEvent_MouseMove, kEmptyX, kEmptyY);
    // btnOk was still rolled over when its frame went away, yet no roll out is sent for it.
    EXPECT_EQ(Take(), Commands{});
    // Uses the clip method and not GotoLabeledFrame, which would make the clips at once and leave
    // nothing for Advance to do.
    ASSERT_TRUE(view->Invoke("_root.gotoAndStop", nullptr, "%s", "Main"));
    Send(GFxEvent_MouseMove, kOkX, kOkY);
    EXPECT_EQ(Take(), Commands{}) << "the frame's clips are made by the next Advance";
    view->Advance(0.0f, 0);
    Send(GFxEvent_MouseMove, kOkX + 1, kOkY);
    EXPECT_EQ(Take(), (Commands{"ButtonRolledOver btnOk"}));
}

TEST_F(ButtonTest, AHandlerMayReleaseTheViewInsideAnyCall)
{
    // The interface code may drop a movie from its command handler (a screen switch). The call
    // in progress ends cleanly; the view goes when it returns, and sends nothing further.
    ASSERT_TRUE(view->SetVariable("_root.left", GFxValue(0)));
    // Captures the fixture so that it can empty the very pointer the running call was made
    // through. "Leave" is for the script below, whose clips send it.
    kit.handler->onCommand = [this](GFxMovieView&, const std::string& command, const std::string&) {
        if (command == "ButtonRolledOver" || command == "Leave")
        {
            view = SharedPtr<GFxMovieView>();
        }
    };
    Send(GFxEvent_MouseDown, kOkX, kOkY);
    EXPECT_FALSE(view);
    // A press on a fresh button normally sends a roll over and then a press; the view was dropped
    // in the first, so the second must not come.
    EXPECT_EQ(Take(), (Commands{"ButtonRolledOver btnOk"})) << "no press after the release";

    // Both children run the same script on their first frame and send "Leave" with their own name.
    // The global function Leave sends two commands and then returns true, which shows whether it
    // ran to its end.
    const char* const script = R"lua(
        movie.symbol("Leaver", { scripts = { [1] = function(self) fscommand("Leave", self._name) end } })
        movie.root({ children = { { name = "first", symbol = "Leaver" }, { name = "second", symbol = "Leaver" } } })
        function Leave() fscommand("Leave") fscommand("After") return true end
    )lua";
    enum Call { kCreate, kInvoke };
    for (Call call : {kCreate, kInvoke})
    {
        kit.Add("leaver.gfx", Movie(script));
        SharedPtr<GFxMovieDef> definition = kit.loader.CreateMovie("leaver.gfx", 32);
        ASSERT_TRUE(definition);
        // Passing false leaves the first frame's scripts to the Advance below, so the handler can
        // be set before they send anything.
        view = definition->CreateInstance(false);
        view->SetState(GFxState_FSCommandHandler, kit.handler);
        // The handler empties the view pointer during the call, so the calls go through a plain
        // pointer. It must not be used after the call in which the view was dropped.
        GFxMovieView* raw = view.Get();
        if (call == kCreate)
        {
            raw->Advance(0.0f, 0);
            EXPECT_EQ(Take(), (Commands{"Leave first"})) << "the second clip's script does not run";
        }
        else
        {
            // Lets both clips send their "Leave" in the first Advance without dropping the view;
            // the Take then throws those commands away.
            kit.handler->onCommand = nullptr;
            raw->Advance(0.0f, 0);
            Take();
            kit.handler->onCommand = [this](GFxMovieView&, const std::string& command, const std::string&) {
                if (command == "Leave")
                {
                    view = SharedPtr<GFxMovieView>();
                }
            };
            GFxValue result;
            // The result is still written although the view was dropped halfway through the
            // function.
            EXPECT_TRUE(raw->Invoke("Leave", &result, nullptr, 0)) << "the script finishes its call";
            EXPECT_TRUE(result.GetBool());
            // Unlike the second clip's script above, which never starts, a function already
            // running goes on, and its later command still reaches the handler.
            EXPECT_EQ(Take(), (Commands{"Leave ", "After "}));
        }
        EXPECT_FALSE(view);
        EXPECT_TRUE(kit.log->lines.empty());
    }
}

TEST_F(ButtonTest, ScriptsSendCommandsThroughTheSameHandler)
{
    kit.handler->onCommand = [](GFxMovieView& movie, const std::string& command, const std::string& argument) {
        if (command == "Echo")
        {
            // Writes to the view while its script is still inside fscommand.
            movie.SetVariable("echoed", GFxValue(argument.c_str()));
        }
    };
    // fscommand is a global of the script, so Invoke reaches it too.
    GFxValue args[] = {GFxValue("Echo"), GFxValue("hello")};
    ASSERT_TRUE(view->Invoke("fscommand", nullptr, args, 2));
    EXPECT_EQ(Take(), (Commands{"Echo hello"}));
    EXPECT_EQ(Text(*view, "echoed"), "hello");
}

TEST_F(ButtonTest, HitTestFindsShownOpaqueContent)
{
    struct Case
    {
        const char* what;
        float x;
        float y;
        bool hit;
    };
    // The panel's far edges are outside it: 399.5 is on it and 400 is not. Half-transparent
    // content counts as hit, while the sheet, with nothing opaque to show, does not.
    const Case cases[] = {
        {"button on the panel", kOkX, kOkY, true},
        {"half-transparent panel", kPanelX, kPanelY, true},
        {"panel's last pixel", 399.5f, 249.5f, true},
        {"just past the panel", 400.0f, 249.5f, false},
        {"empty stage", kEmptyX, kEmptyY, false},
        {"fully transparent sheet", 1000.0f, 100.0f, false},
        {"dialog button of a frame not shown", 650.0f, 620.0f, false},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(view->HitTest(test.x, test.y, HitTest_ShapesNoInvisible), test.hit) << test.what;
    }

    ASSERT_TRUE(view->SetVariable("frmPanel._visible", GFxValue(false)));
    EXPECT_FALSE(view->HitTest(kOkX, kOkY, HitTest_ShapesNoInvisible)) << "hidden parent";
    EXPECT_FALSE(view->HitTest(kPanelX, kPanelY, HitTest_ShapesNoInvisible)) << "hidden clip";
}

// A clip the script takes out of hit testing is still drawn, but neither it nor its buttons are
// under the pointer; set back, both are again.
TEST_F(ButtonTest, HitTestDisableLetsThePointerThrough)
{
    ASSERT_TRUE(view->SetVariable("frmPanel.hitTestDisable", GFxValue(true)));
    GFxValue flag;
    ASSERT_TRUE(view->GetVariable(&flag, "frmPanel.hitTestDisable"));
    EXPECT_TRUE(flag.GetBool());
    EXPECT_FALSE(view->HitTest(kPanelX, kPanelY, HitTest_ShapesNoInvisible));
    EXPECT_FALSE(view->HitTest(kOkX, kOkY, HitTest_ShapesNoInvisible));
    Send(GFxEvent_MouseMove, kOkX, kOkY);
    Send(GFxEvent_MouseDown, kOkX, kOkY);
    Send(GFxEvent_MouseUp, kOkX, kOkY);
    EXPECT_EQ(Take(), Commands{});

    // The pointer has not moved since the disabled panel ignored it; the next move to the same
    // point must still roll btnOk over.
    ASSERT_TRUE(view->SetVariable("frmPanel.hitTestDisable", GFxValue(false)));
    EXPECT_TRUE(view->HitTest(kOkX, kOkY, HitTest_ShapesNoInvisible));
    Send(GFxEvent_MouseMove, kOkX, kOkY);
    EXPECT_EQ(Take(), (Commands{"ButtonRolledOver btnOk"}));
}

TEST_F(ButtonTest, ViewportPixelsMapToTheStage)
{
    // A 1280 x 1024 viewport shows the 1280 x 720 stage whole, with 152 pixels above and below.
    GViewport viewport;
    // The scale is the smaller of 1280 / 1280 = 1 and 1024 / 720 = 1.42, so 1. That leaves 1024 -
    // 720 = 304 pixels of height, 152 on each side.
    viewport.bufferWidth = viewport.width = 1280;
    viewport.bufferHeight = viewport.height = 1024;
    view->SetViewport(viewport);
    // The rectangle is in stage units and takes in the bars, so it starts above the stage at -152
    // and ends at 720 + 152 = 872.
    const GRectF visible = view->GetVisibleFrameRect();
    EXPECT_FLOAT_EQ(visible.left, 0.0f);
    EXPECT_FLOAT_EQ(visible.top, -152.0f);
    EXPECT_FLOAT_EQ(visible.right, 1280.0f);
    EXPECT_FLOAT_EQ(visible.bottom, 872.0f);
    EXPECT_TRUE(view->HitTest(kOkX, kOkY + 152.0f, HitTest_ShapesNoInvisible));
    // Pixel 182 is stage y 30, above the panel's top at 50. Taken as a stage position without the
    // offset, 182 would hit the panel.
    EXPECT_FALSE(view->HitTest(kOkX, kOkY - 60.0f + 152.0f, HitTest_ShapesNoInvisible));

    // Half the size: pointer pixels count twice in stage units.
    viewport.bufferWidth = viewport.width = 640;
    viewport.bufferHeight = viewport.height = 360;
    view->SetViewport(viewport);
    // Pixel (75, 75) becomes stage (150, 150). Unscaled, it would miss the panel, which starts at
    // x = 100.
    Send(GFxEvent_MouseMove, kBackX / 2, kBackY / 2);
    EXPECT_EQ(Take(), (Commands{"ButtonRolledOver btnBack"}));
}
