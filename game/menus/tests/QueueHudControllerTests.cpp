// The queue overlay driven by a scripted queue: the seats it shows, the cues of a joining player and
// a full room, the window's flash, its buttons, and what it ignores.
#include "menus/QueueHudController.h"

#include "Render/Window.h"
#include "menus/tests/ScriptedOverlayQueue.h"
#include "ui/tests/ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;
using MenuTest::ScriptedQueue;

// The cue player is a plain function, so the running test's list is reached through this pointer,
// which is null when no Overlay is alive.
Lines* g_cues = nullptr;

void RecordCue(const char* name)
{
    if (g_cues != nullptr)
    {
        g_cues->push_back(name);
    }
}

// Owns the window and sets up the controller's single instance around it. The controller receives
// the view and the queue, and the pointers kept here only watch them, so they are valid until
// Destroy.
class Overlay
{
public:
    Overlay() : window(String("test"), 640, 480, 0)
    {
        auto recording = std::make_unique<RecordingMenuView>();
        view = recording.get();
        // The queue writes into the view's own call list. Requests such as "queue Leave()"
        // therefore stand in one sequence with the movie calls and are emptied by the same Take.
        auto scripted = std::make_unique<ScriptedQueue>(view->calls);
        queue = scripted.get();
        QueueHudController::Create(std::make_unique<QueueHud>(std::move(recording), nullptr, nullptr),
                                   std::move(scripted), &window);
        g_cues = &cues;
        m_before = QueueHudController::SetCuePlayer(RecordCue);
        // Drops whatever creating the controller sent, so each test starts with an empty list.
        view->Take();
    }
    ~Overlay()
    {
        // The former cue player goes back before the list pointer is cleared. Destroy runs in the
        // destructor's body, while the window member the controller was given still exists.
        QueueHudController::SetCuePlayer(m_before);
        g_cues = nullptr;
        QueueHudController::Destroy();
    }
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // Looked up through the instance on each call, so it may be used only between Create and
    // Destroy.
    QueueHud& Hud() const { return *QueueHudController::Instance()->GetOverlay(); }
    void Press(const char* clip) { Hud().OnButtonCommand("ButtonReleased", String(clip)); }
    std::vector<QueueSlotState> Seats() const
    {
        return {Hud().GetSlotState(0), Hud().GetSlotState(1), Hud().GetSlotState(2), Hud().GetSlotState(3)};
    }
    // The room of three the tests start from: joined, searching, then in a room with two players.
    void JoinRoomOfThreeWithTwo()
    {
        // The order is that of a real search: the queue is joined, then a room with three seats
        // and two players is entered. The cues and calls of getting there are dropped, so tests
        // see only what follows.
        queue->queueJoined.Emit();
        queue->Enter(3, 2);
        cues.clear();
        view->Take();
    }

    Window window;
    RecordingMenuView* view = nullptr;
    ScriptedQueue* queue = nullptr;
    Lines cues;

private:
    QueueHudController::CuePlayer m_before = nullptr;
};

// The short names let a row of seats be read at a glance: {F, F, E, I} is two players, one free
// seat, and a fourth seat that a room of three does not have.
const QueueSlotState F = kQueueSlotFilled;
const QueueSlotState E = kQueueSlotEmpty;
const QueueSlotState R = kQueueSlotReady;
const QueueSlotState I = kQueueSlotInactive;

size_t IndexOf(const Lines& lines, const std::string& line)
{
    // A line that is not found gives the size of the list. The tests therefore compare with size()
    // to ask whether a line is present, and otherwise use the position of its first occurrence.
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}
} // namespace

TEST(QueueHudController, SearchesThenFillsARoomOfThreeWithTheReadyCueAndOneFlash)
{
    Overlay overlay;
    EXPECT_FALSE(overlay.Hud().IsVisible()) << "hidden until the queue is joined";
    overlay.queue->queueJoined.Emit();
    EXPECT_TRUE(overlay.Hud().IsVisible());
    const Lines joined = overlay.view->Take();
    EXPECT_NE(IndexOf(joined, "_root.indicator.indicatorPanel.playerStatus.gotoAndStop(\"Searching\")"),
              joined.size());

    // The room found is not the match found: until it is full it waits for players.
    const std::string status = "_root.indicator.indicatorPanel.playerStatus.gotoAndStop(";
    overlay.queue->Enter(3, 1);
    EXPECT_EQ(overlay.view->Take().back(), status + "\"InGameRoom\")");
    // Two of three seats are taken, so the strip repeats "InGameRoom" and the overlay neither
    // opens nor flashes the window.
    overlay.queue->Members(2);
    EXPECT_EQ(overlay.Seats(), (std::vector<QueueSlotState>{F, F, E, I}));
    EXPECT_FALSE(overlay.Hud().IsOpen());
    EXPECT_EQ(overlay.window.GetFlashRequests(), 0u);
    const Lines waiting = overlay.view->Take();
    EXPECT_EQ(IndexOf(waiting, status + "\"RoomFull\")"), waiting.size());
    EXPECT_NE(IndexOf(waiting, status + "\"InGameRoom\")"), waiting.size());
    overlay.cues.clear();

    // The third player fills the last open seat, and this one change brings the ready cue, the
    // opening, the countdown and the flash.
    overlay.queue->Members(3);
    EXPECT_EQ(overlay.Seats(), (std::vector<QueueSlotState>{F, F, F, I}));
    EXPECT_EQ(overlay.cues, Lines{"interface_room_ready"}) << "not the joined cue as well";
    EXPECT_TRUE(overlay.Hud().IsOpen());
    EXPECT_EQ(overlay.window.GetFlashRequests(), 1u);
    const Lines full = overlay.view->Take();
    for (const char* line : {"_root.indicator.gotoAndPlay(\"Opening\")",
                             "_root.indicator.indicatorPanel.playerStatus.gotoAndStop(\"RoomFull\")",
                             "_root.indicator.indicatorPanel.txtTime.text = \"$20\"",
                             "_root.indicator.indicatorPanel.txtTime._visible = true"})
    {
        EXPECT_NE(IndexOf(full, line), full.size()) << line;
    }

    // The countdown follows the queue each frame while the room is full.
    overlay.queue->seconds = 7;
    // No signal is sent with the new value, so the "$7" can only come from the update reading the
    // queue.
    QueueHudController::Instance()->Update(0.0f);
    EXPECT_EQ(RecordingMenuView::Describe(overlay.view->variables["_root.indicator.indicatorPanel.txtTime.text"]),
              "\"$7\"");
}

TEST(QueueHudController, AMemberWhoseRoomFillsByASeatChangeOpensTheOverlayOnce)
{
    // The third player is in the member list before the host's seats place it.
    Overlay overlay;
    overlay.JoinRoomOfThreeWithTwo();
    // The member count is announced again with two seats taken, and that alone must not count as a
    // full room.
    overlay.queue->Members(2);
    EXPECT_FALSE(overlay.Hud().IsOpen());
    overlay.queue->occupied = 3;
    // The number of taken seats was raised without a member signal, so a seat change must itself
    // check whether the room is now full.
    overlay.queue->slotChanged.Emit(2);
    EXPECT_EQ(overlay.Seats(), (std::vector<QueueSlotState>{F, F, F, I}));
    EXPECT_EQ(overlay.cues, Lines{"interface_room_ready"});
    EXPECT_TRUE(overlay.Hud().IsOpen());
    EXPECT_EQ(overlay.window.GetFlashRequests(), 1u);

    // Seat changes in the full room (a player ready) open nothing again.
    overlay.queue->ready[1] = true;
    overlay.queue->slotChanged.Emit(1);
    EXPECT_EQ(overlay.Seats(), (std::vector<QueueSlotState>{F, R, F, I}));
    // The window and cue counts stay at one because the room was already full before this change.
    // Only the step from not full to full opens the overlay.
    EXPECT_EQ(overlay.window.GetFlashRequests(), 1u);
    EXPECT_EQ(overlay.cues, Lines{"interface_room_ready"});
}

TEST(QueueHudController, AJoinThatDoesNotFillPlaysTheJoinedCueOnly)
{
    Overlay overlay;
    overlay.queue->queueJoined.Emit();
    overlay.queue->Enter(4, 2);
    overlay.cues.clear();
    // Going from two to three in a room of four leaves a seat empty, so only the joined cue may
    // play.
    overlay.queue->Members(3);
    EXPECT_EQ(overlay.Seats(), (std::vector<QueueSlotState>{F, F, F, E}));
    EXPECT_EQ(overlay.cues, Lines{"interface_player_joined"});
    EXPECT_FALSE(overlay.Hud().IsOpen());
    EXPECT_EQ(overlay.window.GetFlashRequests(), 0u);

    // One leaving again: no cue, and a full room that loses a player closes.
    overlay.queue->Members(4);
    overlay.cues.clear();
    // The room was filled just before, so dropping back to three has to close the overlay again,
    // and without a cue.
    overlay.queue->Members(3);
    EXPECT_TRUE(overlay.cues.empty());
    EXPECT_FALSE(overlay.Hud().IsOpen());
}

TEST(QueueHudController, ReadyActsOnlyInAFullRoom)
{
    Overlay overlay;
    // The flag is set before the room is entered, so the seat must show as ready from the first
    // reading, with no seat signal for it.
    overlay.queue->ready[0] = true;
    overlay.JoinRoomOfThreeWithTwo();
    EXPECT_EQ(overlay.Seats(), (std::vector<QueueSlotState>{R, F, E, I})) << "a ready host seat";

    overlay.Press("btnReady");
    EXPECT_TRUE(overlay.view->Take().empty()) << "nothing while the room is not full";
    // The offer depends on the room being full and not only on being in a room.
    EXPECT_FALSE(QueueHudController::Instance()->IsReadyOffered());

    overlay.queue->Members(3);
    EXPECT_TRUE(QueueHudController::Instance()->IsReadyOffered())
        << "a view without a drawer is at rest open";
    // The overlay's movie shows a button "set" by its NotSet frame.
    EXPECT_EQ(overlay.Hud().GetReadyButton().GetFrameLabel(), std::string("NotSet"));
    overlay.view->Take();
    // This flag changes without a signal. Seat 2 showing ready after the press means that the
    // press reads all the seats again and not just the player's own.
    overlay.queue->ready[2] = true;
    overlay.Press("btnReady");
    const Lines pressed = overlay.view->Take();
    EXPECT_NE(IndexOf(pressed, "queue SetReady(true)"), pressed.size());
    // Once the player is ready the countdown is taken off the strip.
    EXPECT_NE(IndexOf(pressed, "_root.indicator.indicatorPanel.txtTime._visible = false"), pressed.size());
    EXPECT_EQ(overlay.Hud().GetReadyButton().GetFrameLabel(), std::string("Set"));
    EXPECT_EQ(overlay.Seats(), (std::vector<QueueSlotState>{R, F, R, I}));

    overlay.Press("btnSomethingElse");
    EXPECT_TRUE(overlay.view->Take().empty());
}

TEST(QueueHudController, CloseAndLeaveBothLeaveTheQueue)
{
    for (const char* clip : {"btnClose", "btnLeave"})
    {
        SCOPED_TRACE(clip);
        // A new overlay for each button, since a press makes the controller leave the queue.
        Overlay overlay;
        overlay.JoinRoomOfThreeWithTwo();
        overlay.Press(clip);
        const Lines calls = overlay.view->Take();
        ASSERT_NE(IndexOf(calls, "queue Leave()"), calls.size());
        EXPECT_EQ(overlay.Hud().GetCloseButton().GetFrameLabel(), std::string("Set")) << "shown as not set";
    }
}

TEST(QueueHudController, LeavingAFullRoomClosesBeforeTheSeatsEmptyAndIdleHides)
{
    Overlay overlay;
    overlay.JoinRoomOfThreeWithTwo();
    overlay.queue->Members(3);
    overlay.view->Take();
    overlay.queue->roomLeft.Emit();
    const Lines left = overlay.view->Take();
    const size_t closing = IndexOf(left, "_root.indicator.gotoAndPlay(\"Closing\")");
    const size_t inactive = IndexOf(left, "_root.indicator.indicatorPanel.playerStatus.player1.gotoAndStop(\"Inactive\")");
    // Both lines must be known to be present before their positions are compared. A missing
    // "Inactive" would be placed at the list's size, and the order check would then pass for the
    // wrong reason.
    ASSERT_LT(closing, left.size());
    ASSERT_LT(inactive, left.size());
    EXPECT_LT(closing, inactive);
    EXPECT_EQ(overlay.Seats(), (std::vector<QueueSlotState>{I, I, I, I}));
    EXPECT_NE(IndexOf(left, "_root.indicator.indicatorPanel.playerStatus.gotoAndStop(\"Searching\")"), left.size());
    // Leaving the room does not leave the queue: the overlay stays up and goes back to searching
    // until the queue itself is left.
    EXPECT_TRUE(overlay.Hud().IsVisible());
    EXPECT_FALSE(QueueHudController::Instance()->IsReadyOffered());

    overlay.queue->queueLeft.Emit();
    EXPECT_FALSE(overlay.Hud().IsVisible()) << "the queue going idle hides it";
    overlay.queue->queueJoined.Emit();
    // The queue is joined again first, so the overlay is visible and this signal is what hides it.
    overlay.queue->slotEvent.Emit();
    EXPECT_FALSE(overlay.Hud().IsVisible()) << "and so does the seventh signal";
}

TEST(QueueHudController, SeatsOutsideTheOverlayAreIgnored)
{
    Overlay overlay;
    overlay.JoinRoomOfThreeWithTwo();
    // Valid seats are 0 to 3, so 4 is the first one past the end. -1 is left out because it has a
    // meaning of its own, tested below.
    for (int32_t seat : {-2, 4, 1000})
    {
        overlay.queue->slotChanged.Emit(seat);
    }
    EXPECT_TRUE(overlay.view->Take().empty());
    // A member without a seat (-1): the seats are still read again.
    overlay.queue->ready[0] = true;
    overlay.queue->slotChanged.Emit(-1);
    EXPECT_EQ(overlay.Seats(), (std::vector<QueueSlotState>{R, F, E, I}));
    overlay.queue->ready[0] = false;
    // Puts seat 0 back to merely filled, so the rows checked further down start from the known {F,
    // F, E, I}.
    overlay.queue->slotChanged.Emit(0);
    overlay.view->Take();

    overlay.queue->open = 5;
    overlay.queue->Members(5);
    EXPECT_TRUE(overlay.view->Take().empty()) << "five seats: nothing shown, no flash";
    EXPECT_EQ(overlay.window.GetFlashRequests(), 0u);
    EXPECT_TRUE(overlay.cues.empty());
    // The overlay has four seats, so a room of five is ignored as a whole and the last good row
    // stays on show.
    EXPECT_EQ(overlay.Seats(), (std::vector<QueueSlotState>{F, F, E, I}));

    overlay.queue->open = 3;
    overlay.queue->Members(2);
    overlay.queue->ready[1] = true;
    overlay.queue->slotChanged.Emit(1);
    EXPECT_EQ(overlay.Seats(), (std::vector<QueueSlotState>{F, R, E, I})) << "a seat in range still shows";
}

// While the queue waits for a service it cannot reach, the strip says so in place of "Searching",
// sent once on each change; entering a room or joining again puts "Searching" back.
TEST(QueueHudController, TheStripSaysTheServiceCannotBeReachedWhileTheQueueWaitsForIt)
{
    Overlay overlay;
    const char* const field = "_root.indicator.indicatorPanel.playerStatus.txtSearching.text";
    overlay.queue->queueJoined.Emit();
    overlay.view->Take();
    QueueHudController::Instance()->Update(0.0f);
    // Asked with count, because indexing the map would itself create the entry.
    EXPECT_EQ(overlay.view->variables.count(field), 0u) << "nothing sent while the search runs";

    overlay.queue->unreachable = true;
    QueueHudController::Instance()->Update(0.0f);
    EXPECT_EQ(RecordingMenuView::Describe(overlay.view->variables[field]), "\"Menu_QueueUnreachable\"");
    overlay.view->Take();
    QueueHudController::Instance()->Update(0.0f);
    const Lines again = overlay.view->Take();
    // Searching backwards from position 0 is a test for a line that starts with the field's path,
    // whatever text was assigned to it.
    EXPECT_EQ(std::count_if(again.begin(), again.end(),
                            [&](const std::string& line) { return line.rfind(field, 0) == 0; }),
              0)
        << "sent once";

    overlay.queue->unreachable = false;
    // The return to "Searching" comes from the update noticing the change, without any signal from
    // the queue.
    QueueHudController::Instance()->Update(0.0f);
    EXPECT_EQ(RecordingMenuView::Describe(overlay.view->variables[field]), "\"Menu_QueueSearching\"");

    overlay.queue->unreachable = true;
    QueueHudController::Instance()->Update(0.0f);
    // The service is still marked unreachable here, so the text is put back by the join itself and
    // not by a change of that flag.
    overlay.queue->queueJoined.Emit();
    EXPECT_EQ(RecordingMenuView::Describe(overlay.view->variables[field]), "\"Menu_QueueSearching\"");
    EXPECT_FALSE(overlay.Hud().IsShowingServiceUnreachable());
}
