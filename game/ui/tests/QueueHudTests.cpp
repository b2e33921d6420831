// The queue overlay as its movie sees it: construction, slots, buttons, the viewport, and the pointer
// it takes from the menus below.
#include "ui/QueueHud.h"

#include "Input/tests/InputTestSupport.h"
#include "ui/tests/ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

// The overlay owns the view, and the rig keeps a plain pointer to it for reading the recorded
// calls. That pointer is good only as long as hud lives.
struct OverlayRig
{
    explicit OverlayRig(const std::string& script = "") : input(script, 800, 600)
    {
        auto owned = std::make_unique<RecordingMenuView>();
        // Taken before the move below, which leaves owned empty.
        view = owned.get();
        hud = std::make_unique<QueueHud>(std::move(owned), input.input.get(), nullptr);
    }

    // Declared before hud, so it is destroyed after it: the overlay is given a plain pointer to
    // this input.
    InputRig input;
    RecordingMenuView* view = nullptr;
    std::unique_ptr<QueueHud> hud;
};

TEST(QueueHud, SetsItselfUpClosedWithEverySlotInactive)
{
    OverlayRig rig;
    EXPECT_EQ(rig.view->Take(),
              (Lines{"viewport 800x600 0,0,800,600 scissor 0x0 scale 1 aspect 1 flags 0",
                     "_root.SetViewPort(0, 0, 800, 600)", "_root.UpdatePanelPositions()", "_root.InitIndicator()",
                     "_root.indicator.indicatorPanel.playerStatus.gotoAndStop(\"InGameRoom\")",
                     "_root.indicator.indicatorPanel.playerStatus.player1.gotoAndStop(\"Inactive\")",
                     "_root.indicator.indicatorPanel.playerStatus.player2.gotoAndStop(\"Inactive\")",
                     "_root.indicator.indicatorPanel.playerStatus.player3.gotoAndStop(\"Inactive\")",
                     "_root.indicator.indicatorPanel.playerStatus.player4.gotoAndStop(\"Inactive\")",
                     "_root.indicator.gotoAndStop(\"Closed\")"}));
    EXPECT_FALSE(rig.hud->IsOpen());
    // Slots count from 0 here and from 1 in the movie, so slot 3 is player4.
    EXPECT_EQ(rig.hud->GetSlotState(3), kQueueSlotInactive);
    rig.hud->UpdateViewport();
    // Take also empties the record, so these 3 lines come from UpdateViewport alone. Only their
    // number is checked.
    EXPECT_EQ(rig.view->Take().size(), 3u) << "sent again on a display-mode change";
}

TEST(QueueHud, SlotsStatusTimeMessageAndButtons)
{
    OverlayRig rig;
    // Discards the lines sent during construction, so the list below starts with the first call
    // made here.
    rig.view->Take();
    rig.hud->SetSlotState(0, kQueueSlotReady);
    EXPECT_EQ(rig.hud->GetSlotState(0), kQueueSlotReady);
    // A state with no frame name of its own still sends a gotoAndStop, with an empty label.
    // ShowStatus(3) below does the same.
    rig.hud->SetSlotState(3, static_cast<QueueSlotState>(7));
    rig.hud->ShowStatus(0);
    rig.hud->ShowStatus(1);
    rig.hud->ShowStatus(2);
    rig.hud->ShowStatus(3);
    // The number goes out as "$12": the "$" marks text shown as it stands, not a label to look up.
    rig.hud->SetTimeLeft(12);
    rig.hud->SetMessage(3);
    // The argument and the frame name run opposite ways: true sends "NotSet" and false sends
    // "Set". The close button follows the same rule.
    rig.hud->SetReadyButtonSet(true);
    rig.hud->SetReadyButtonSet(false);
    rig.hud->SetCloseButtonSet(true);
    // Opening and closing play from their frame with gotoAndPlay, while construction stops on
    // "Closed". IsOpen changes at the call itself, without an Update in between.
    rig.hud->Open();
    EXPECT_TRUE(rig.hud->IsOpen());
    rig.hud->Close();
    EXPECT_FALSE(rig.hud->IsOpen());
    EXPECT_EQ(rig.view->Take(),
              (Lines{"_root.indicator.indicatorPanel.playerStatus.player1.gotoAndStop(\"Ready\")",
                     "_root.indicator.indicatorPanel.playerStatus.player4.gotoAndStop(\"\")",
                     "_root.indicator.indicatorPanel.playerStatus.gotoAndStop(\"Searching\")",
                     "_root.indicator.indicatorPanel.playerStatus.gotoAndStop(\"InGameRoom\")",
                     "_root.indicator.indicatorPanel.playerStatus.gotoAndStop(\"RoomFull\")",
                     "_root.indicator.indicatorPanel.playerStatus.gotoAndStop(\"\")",
                     "_root.indicator.indicatorPanel.txtTime.text = \"$12\"",
                     "_root.indicator.indicatorPanel.txtMessage.text = \"Label_ReadyToJoin3P\"",
                     "_root.indicator.indicatorPanel.btnReady.gotoAndStop(\"NotSet\")",
                     "_root.indicator.indicatorPanel.btnReady.gotoAndStop(\"Set\")",
                     "_root.indicator.indicatorPanel.btnClose.gotoAndStop(\"NotSet\")",
                     "_root.indicator.gotoAndPlay(\"Opening\")", "_root.indicator.gotoAndPlay(\"Closing\")"}));
}

TEST(QueueHud, AHiddenOverlayAdvancesButNeitherDrawsNorTakesThePointer)
{
    OverlayRig rig;
    // The view reports a hit throughout, so visibility alone decides whether the overlay takes the
    // pointer.
    rig.view->hit = true;
    rig.view->Take();
    rig.hud->SetVisible(false);
    rig.hud->Update(0.5f);
    rig.hud->Display();
    EXPECT_EQ(rig.view->Take(), (Lines{"advance 0.5"}));
    EXPECT_FALSE(rig.input.input->IsMouseOverUi());

    rig.hud->SetVisible(true);
    rig.hud->Update(0.25f);
    rig.hud->Display();
    // The hit test comes before the advance, and a hidden overlay skips it entirely, as the single
    // line above shows.
    EXPECT_EQ(rig.view->Take(), (Lines{"hit 2", "advance 0.25", "display"}));
    EXPECT_TRUE(rig.input.input->IsMouseOverUi());
}

TEST(QueueHud, OverItsButtonTheMenusBelowGetNoPress)
{
    // The pointer moves and the left button goes down in frame 2, so both frames must run before
    // the press exists.
    OverlayRig rig("frame 2 pointer 100 100\nframe 2 button down left\n");
    rig.input.Frames(2);
    // Shows that the press is there before the overlay updates. Without this, the false expected
    // below would prove nothing.
    ASSERT_TRUE(rig.input.input->IsActionPressed(37));
    rig.view->hit = true;
    rig.hud->Update(0.0f);
    EXPECT_TRUE(rig.input.input->IsMouseOverUi());
    EXPECT_FALSE(rig.input.input->IsActionPressed(37)) << "the press is the overlay's";

    // Its buttons' releases reach the listener with the clip name.
    std::vector<std::string> heard;
    ClipRecorder recorder("released", &heard);
    rig.hud->ConnectButtonListener(recorder.listener);
    // Sent first to show that a press is not passed on: the listener hears only the release.
    rig.hud->OnButtonCommand("ButtonPressed", String("btnReady"));
    rig.hud->OnButtonCommand("ButtonReleased", String("btnReady"));
    EXPECT_EQ(heard, (std::vector<std::string>{"released btnReady"}));
    // The recorder and its list are destroyed before the rig, so the overlay must let go of the
    // listener while it still exists.
    rig.hud->DisconnectButtonListener(recorder.listener);
}
} // namespace
