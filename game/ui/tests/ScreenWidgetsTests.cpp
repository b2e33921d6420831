// The shared screen furniture as the menu movie sees it, the set-up senders' bytes and the boot's
// frame throttle.
#include "ui/ScreenWidgets.h"

#include "online/GameSetup.h"
#include "online/RoomSetupSender.h"
#include "ui/tests/ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

// Shared by the tests of this file because the player is a plain function. A test that counts
// sounds clears it first.
std::vector<int32_t> g_widgetSounds;

void RecordWidgetSound(int32_t index)
{
    g_widgetSounds.push_back(index);
}

// Each test gets a fresh fixture and with it an empty view, so no variable or line is carried over
// from an earlier test. Only the sound player is global and has to be put back.
class ScreenWidgets : public ::testing::Test
{
protected:
    // SetWidgetSoundPlayer hands back the player it replaces. The destructor reinstates it, so the
    // recorder does not stay installed after the test.
    ScreenWidgets() { m_before = SetWidgetSoundPlayer(RecordWidgetSound); }
    ~ScreenWidgets() override { SetWidgetSoundPlayer(m_before); }

    // The lines that name the text.
    Lines Matching(const char* text)
    {
        Lines found;
        // Take empties the view, so the lines that do not match are gone as well. A second call
        // sees only what was written after the first.
        for (const std::string& line : view.Take())
        {
            if (line.find(text) != std::string::npos)
            {
                found.push_back(line);
            }
        }
        return found;
    }

    RecordingMenuView view;
    WidgetSoundPlayer m_before = nullptr;
};

// Seat 0 a player "Al" (id 0x0102030405060708, character 2, ready, no title), seat 1 an open online
// seat, seats 2 and 3 closed; map 5, friendly, no time limit.
GameSetup* MakeRoom()
{
    // The caller takes ownership of the returned pointer; the tests below put it into a unique_ptr
    // at once.
    GameSetup* setup = new GameSetup();
    setup->SetMap(5);
    setup->SetTimeLimit(3);
    SharedPtr<GameSetupSlot> first = CreateOccupiedSlot(0, 2, WideString(u"Al"), 26);
    // The same id is given to the guest in the slot panel test, which is what puts both seats on
    // one account.
    first->GetPlayer()->SetSteamId(0x0102030405060708ull);
    first->GetPlayer()->GetDetails().SetReady(true);
    setup->SetSlot(0, first);
    // Seats 2 and 3 are not touched, so they keep the state a new GameSetup gives them.
    setup->GetSlot(1).SetKind(kSlotPublicOnline);
    return setup;
}

// Copies into a standard vector, which the tests can compare with their expected bytes and which
// stays valid after the send has returned.
std::vector<uint8_t> Bytes(const Vector<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.Begin(), bytes.End());
}

// Keeps the last member data and room set-up sent, and counts the sends.
class RecordingRoomSetupSender : public RoomSetupSender
{
public:
    // Each send overwrites the bytes and the reply flag of the one before, so a test must check
    // them before the next send. The counter is what shows that nothing was sent.
    void SendMemberData(const Vector<uint8_t>& bytes, bool replyRequested) override
    {
        memberData = Bytes(bytes);
        replyWanted = replyRequested;
        ++memberDataSends;
    }
    void PublishRoomSetup(const Vector<uint8_t>& bytes, const Vector<RoomSearchEntry>& entries) override
    {
        roomData = Bytes(bytes);
        roomKeys.assign(entries.begin(), entries.end());
        ++roomPublishes;
    }

    std::vector<uint8_t> memberData;
    bool replyWanted = false;
    uint32_t memberDataSends = 0;
    std::vector<uint8_t> roomData;
    std::vector<RoomSearchEntry> roomKeys;
    uint32_t roomPublishes = 0;
};

// The cell number is not the level number: level 13 sits in cell 02 and level 9 in cell 10. Each
// cell has two clips at the same place, so the one that does not apply is hidden before the other
// is shown.
TEST_F(ScreenWidgets, MapCellsShowTheLevelsOwnCellAndHideTheOtherClip)
{
    const struct
    {
        int32_t level;
        bool selectable;
        Lines lines;
    } cases[] = {
        {13, true,
         {"grid.mapUnavailable02._visible = false", "grid.mapSelectable02._visible = true",
          "grid.mapSelectable02.gotoAndStop(\"\")"}},
        {9, false,
         {"grid.mapSelectable10._visible = false", "grid.mapUnavailable10._visible = true",
          "grid.mapUnavailable10.gotoAndStop(\"\")"}},
    };
    for (const auto& c : cases)
    {
        SetMapCells(&view, c.level, c.selectable, String("grid"));
        EXPECT_EQ(view.Take(), c.lines) << c.level;
    }
}

// State 0 hides the button and its text, state 1 shows both and moves the button to its
// "Available" frame, and state 2 must give exactly the lines of state 0.
TEST_F(ScreenWidgets, InfoBarButtonStateTwoHidesLikeZero)
{
    SetInfoBarButton(&view, 1, 0);
    const Lines hidden = view.Take();
    EXPECT_EQ(hidden, (Lines{"frmInfoBar.btnCross._visible = false", "frmInfoBar.txtCross._visible = false"}));
    SetInfoBarButton(&view, 1, 2);
    EXPECT_EQ(view.Take(), hidden);
    SetInfoBarButton(&view, 4, 1);
    EXPECT_EQ(view.Take(), (Lines{"frmInfoBar.btnStart.gotoAndStop(\"Available\")",
                                  "frmInfoBar.btnStart._visible = true", "frmInfoBar.txtStart._visible = true"}));
    // State 3 writes nothing, so the button keeps whatever look it had.
    SetInfoBarButton(&view, 4, 3);
    EXPECT_TRUE(view.Take().empty());
}

// The change is found by reading the mark back from the movie. The view returns what was last set,
// so of four calls only the first and the third differ from the stored value: 4 sounds when the
// mark appears, 5 when it goes. On the very first call the variable does not exist yet, and that
// counts as not ready.
TEST_F(ScreenWidgets, SlotReadySoundsOnlyOnAChange)
{
    // Slots count from 0 and the movie's clips from 1, so slot 2 is playerSlot3.
    const char* const kMark = "frmPlayerSlots.playerSlot3.playerSlotInfo.frmReady._visible";
    g_widgetSounds.clear();
    SetSlotReady(&view, 2, true, true);
    SetSlotReady(&view, 2, true, true);
    SetSlotReady(&view, 2, false, true);
    SetSlotReady(&view, 2, false, true);
    EXPECT_EQ(g_widgetSounds, (std::vector<int32_t>{4, 5}));
    view.Take();
    // The mark does change here, from false to true, yet the sound count stays at 2. The single
    // line shows that the read is skipped as well, since a read would add a "get" line.
    SetSlotReady(&view, 2, true, false);
    EXPECT_EQ(view.Take(), (Lines{std::string(kMark) + " = true"})) << "never read without sound";
    EXPECT_EQ(g_widgetSounds.size(), 2u);
}

TEST_F(ScreenWidgets, DialogKinds)
{
    // Both hiding lines come before anything else, whichever of the two kinds checked in full is
    // shown.
    const Lines start = {"frmLargeCustomDialog._visible = false", "frmLargeCustomDialog._visible = false"};
    ShowDialog(&view, 3, WideString(u"Label_UploadingRanking"));
    Lines busy = start;
    // The order is part of the check: the jump to the frame, an advance of 0 seconds, and only
    // then the writes to the text, the buttons and the indicator.
    busy.insert(busy.end(), {"frmLargeCustomDialog.gotoAndStop(\"withoutButtons\")", "advance 0",
                             "frmLargeCustomDialog._visible = true",
                             "frmLargeCustomDialog.txt.text = u\"Label_UploadingRanking\"",
                             "frmLargeCustomDialog.btnLeft._visible = false",
                             "frmLargeCustomDialog.btnRight._visible = false",
                             "frmLargeCustomDialog.busyIndicator._visible = true"});
    EXPECT_EQ(view.Take(), busy);

    // Kind 5 uses the same frame as kind 3 and differs in the last line alone, where the busy
    // indicator is hidden.
    ShowDialog(&view, 5, WideString(u"Label_YouAreSignedOut"));
    Lines text = start;
    text.insert(text.end(), {"frmLargeCustomDialog.gotoAndStop(\"withoutButtons\")", "advance 0",
                             "frmLargeCustomDialog._visible = true",
                             "frmLargeCustomDialog.txt.text = u\"Label_YouAreSignedOut\"",
                             "frmLargeCustomDialog.btnLeft._visible = false",
                             "frmLargeCustomDialog.btnRight._visible = false",
                             "frmLargeCustomDialog.busyIndicator._visible = false"});
    EXPECT_EQ(view.Take(), text);

    // Only the button lines are compared from here on. Kind 2 offers Cancel on the left and
    // Continue on the right, kind 0 hides the left button and keeps Continue.
    ShowDialog(&view, 2, WideString(u"Q"));
    EXPECT_EQ(Matching("btn"), (Lines{"frmLargeCustomDialog.btnLeft._visible = true",
                                      "frmLargeCustomDialog.btnLeft.txt.text = u\"Label_Cancel\"",
                                      "frmLargeCustomDialog.btnRight._visible = true",
                                      "frmLargeCustomDialog.btnRight.txt.text = u\"Button_Continue\""}));
    ShowDialog(&view, 0, WideString(u"Q"));
    EXPECT_EQ(Matching("btn"), (Lines{"frmLargeCustomDialog.btnLeft._visible = false",
                                      "frmLargeCustomDialog.btnRight._visible = true",
                                      "frmLargeCustomDialog.btnRight.txt.text = u\"Button_Continue\""}));
}

TEST_F(ScreenWidgets, ScreenFrameSetsTheTitleOnlyWhereThereIsOne)
{
    // `available` is still empty, so the title is left alone and the jump to the label is the only
    // line.
    SetScreenFrame(&view, String("Pause"));
    EXPECT_EQ(view.Take(), (Lines{"goto Pause"}));
    view.available = {"screenTitle.txt.text", "frmInfoBar.txtInfoText.text"};
    SetScreenFrame(&view, String("GameRoom"));
    SetInfoTextLayout(&view, true);
    // The view gives out the address of this field, so the next calls pick the "43" frames in
    // place of the "169" ones without any further set-up.
    view.widescreen = 0;
    SetScreenFrame(&view, String("GameRoom"));
    SetInfoTextLayout(&view, false);
    EXPECT_EQ(view.Take(), (Lines{"goto GameRoom", "screenTitle.gotoAndStop(\"ScreenTitle169\")",
                                  "frmInfoBar.gotoAndStop(\"MultiLine169\")", "goto GameRoom",
                                  "screenTitle.gotoAndStop(\"ScreenTitle43\")",
                                  "frmInfoBar.gotoAndStop(\"SingleLine43\")"}));
}

TEST_F(ScreenWidgets, SlotPanelsForTheHostAndForAMember)
{
    std::unique_ptr<GameSetup> setup(MakeRoom());
    g_widgetSounds.clear();
    // The view has no ready mark stored yet, so seat 0's mark counts as newly shown and sounds
    // once. Seats without a ready player add no sound.
    RefreshSlotPanels(&view, *setup, true, 0);
    EXPECT_EQ(g_widgetSounds, (std::vector<int32_t>{4})) << "seat 0's ready mark appears";
    view.Take();
    // The host's own seat is local without a title; the open seat online; closed seats show no type.
    RefreshSlotPanels(&view, *setup, true, 0);
    const Lines all = view.Take();
    // A refresh writes many more lines than these. Keeping three groups of clips leaves the order
    // within them checked and lets other lines change without breaking this list.
    Lines types;
    for (const std::string& line : all)
    {
        if (line.find("frmPlayerType") != std::string::npos || line.find("txtPlayerTitle") != std::string::npos ||
            line.find("characterDisplay") != std::string::npos)
        {
            types.push_back(line);
        }
    }
    // Seat 0 is playerSlot1 and gets no title line at all. For the closed seats the type is first
    // shown and then hidden, so the last write decides what is seen.
    EXPECT_EQ(types, (Lines{
                         "frmPlayerSlots.playerSlot1.characterDisplay.gotoAndStop(\"Kangaroo\")",
                         "frmPlayerSlots.playerSlot1.playerSlotInfo.frmPlayerType._visible = true",
                         "frmPlayerSlots.playerSlot1.playerSlotInfo.frmPlayerType.gotoAndStop(\"LocalPlayer\")",
                         "frmPlayerSlots.playerSlot2.characterDisplay.gotoAndStop(\"WaitingForOnlinePlayer\")",
                         "frmPlayerSlots.playerSlot2.playerSlotInfo.txtPlayerTitle._visible = false",
                         "frmPlayerSlots.playerSlot2.playerSlotInfo.frmPlayerType._visible = true",
                         "frmPlayerSlots.playerSlot2.playerSlotInfo.frmPlayerType.gotoAndStop(\"OnlinePlayer\")",
                         "frmPlayerSlots.playerSlot3.characterDisplay.gotoAndStop(\"NoPlayerTypeSet\")",
                         "frmPlayerSlots.playerSlot3.playerSlotInfo.txtPlayerTitle._visible = false",
                         "frmPlayerSlots.playerSlot3.playerSlotInfo.frmPlayerType._visible = true",
                         "frmPlayerSlots.playerSlot3.playerSlotInfo.frmPlayerType._visible = false",
                         "frmPlayerSlots.playerSlot4.characterDisplay.gotoAndStop(\"NoPlayerTypeSet\")",
                         "frmPlayerSlots.playerSlot4.playerSlotInfo.txtPlayerTitle._visible = false",
                         "frmPlayerSlots.playerSlot4.playerSlotInfo.frmPlayerType._visible = true",
                         "frmPlayerSlots.playerSlot4.playerSlotInfo.frmPlayerType._visible = false",
                     }));
    // The name goes to the movie with a "$" in front, "Al" as "$Al".
    EXPECT_NE(std::find(all.begin(), all.end(), "frmPlayerSlots.playerSlot1.playerSlotInfo.txtPlayerID.text = u\"$Al\""),
              all.end());

    // A member in seat 1 on the host's account: the host online, the member's seat online with the
    // friend title; an open seat the member holds would be local.
    SharedPtr<GameSetupSlot> guest = CreateOccupiedSlot(1, 1, WideString(u"Al"), 26);
    guest->GetPlayer()->SetSteamId(0x0102030405060708ull);
    setup->SetSlot(1, guest);
    // Seat 2 is opened and then passed below as the viewer's own seat. This is the case of an open
    // seat shown as local, where seat 1 in the host's view was shown as online.
    setup->GetSlot(2).SetKind(kSlotPublicOnline);
    setup->GetSlot(3).SetKind(kSlotComputerExpert);
    // The same room is now refreshed as a member rather than as the host. Seat 0 therefore turns
    // from LocalPlayer into OnlinePlayer, though nothing in that seat has changed.
    RefreshSlotPanels(&view, *setup, false, 2);
    Lines member;
    for (const std::string& line : view.Take())
    {
        if (line.find("frmPlayerType.gotoAndStop") != std::string::npos ||
            line.find("txtPlayerTitle.text") != std::string::npos)
        {
            member.push_back(line);
        }
    }
    EXPECT_EQ(member, (Lines{
                          "frmPlayerSlots.playerSlot1.playerSlotInfo.frmPlayerType.gotoAndStop(\"OnlinePlayer\")",
                          "frmPlayerSlots.playerSlot2.playerSlotInfo.frmPlayerType.gotoAndStop(\"OnlinePlayer\")",
                          "frmPlayerSlots.playerSlot2.playerSlotInfo.txtPlayerTitle.text = u\"Title_Friend1\"",
                          "frmPlayerSlots.playerSlot3.playerSlotInfo.frmPlayerType.gotoAndStop(\"LocalPlayer\")",
                          "frmPlayerSlots.playerSlot4.playerSlotInfo.frmPlayerType.gotoAndStop(\"CPUPlayer\")",
                          "frmPlayerSlots.playerSlot4.playerSlotInfo.txtPlayerTitle.text = u\"Button_Expert\"",
                      }));
}

// First a room with a player and a computer seat, where all three calls must stay silent, then the
// room from MakeRoom, whose open online seat makes the same calls send.
TEST(SetupSenders, SendNothingWithoutAnOnlineSeatAndTheSeatsOtherwise)
{
    RecordingRoomSetupSender sender;
    std::unique_ptr<GameSetup> local(new GameSetup());
    local->SetSlot(0, CreateOccupiedSlot(0, 1, WideString(u"A"), 26));
    local->GetSlot(1).SetKind(kSlotComputerBeginner);
    SendSlotUpdate(true, *local, sender, 0, true);
    SendSlotUpdate(false, *local, sender, 0, true);
    SendRoomSetup(*local, sender);
    EXPECT_EQ(sender.memberDataSends, 0u);
    EXPECT_EQ(sender.roomPublishes, 0u);

    std::unique_ptr<GameSetup> room(MakeRoom());
    // These bytes and `others` are the pieces from which all three expected messages are built, so
    // a change in how a seat is written has to be made in one place here.
    const std::vector<uint8_t> seat0 = {0x00, 0x01, 0x01, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
                                        0x03, 0x00, 0x00, 0x00, 0x41, 0x00, 0x6C, 0x00, 0x00, 0x00,
                                        0x00, 0x1A, 0x02, 0x01};
    const std::vector<uint8_t> others = {0x01, 0x05, 0x00, 0x02, 0x00, 0x00, 0x03, 0x00, 0x00};

    // No seat of one's own, or one past the last: nothing goes out.
    for (const int32_t slot : {-1, 4})
    {
        SendSlotUpdate(false, *room, sender, slot, true);
    }
    // Still the total since the start of the test, so it covers the sends for the local room and
    // both refused seats.
    EXPECT_EQ(sender.memberDataSends, 0u);

    // With false as first argument only the given seat goes out: 0x01 followed by the bytes of
    // seat 0.
    SendSlotUpdate(false, *room, sender, 0, true);
    std::vector<uint8_t> one = {0x01};
    one.insert(one.end(), seat0.begin(), seat0.end());
    EXPECT_EQ(sender.memberData, one);
    EXPECT_TRUE(sender.replyWanted);

    // With true all seats go out in order, with 0x04 in front. The reply flag is false this time,
    // after a true, so the check below shows that the argument is passed on and not a leftover.
    SendSlotUpdate(true, *room, sender, 0, false);
    std::vector<uint8_t> all = {0x04};
    all.insert(all.end(), seat0.begin(), seat0.end());
    all.insert(all.end(), others.begin(), others.end());
    EXPECT_EQ(sender.memberData, all);
    EXPECT_FALSE(sender.replyWanted);

    // Seats in seat mode 2: no ratings, ever.
    SendRoomSetup(*room, sender);
    // The published room has a front of its own, four bytes long, followed by the same seat bytes
    // as the message above.
    std::vector<uint8_t> published = {0x00, 0x05, 0x00, 0x03};
    published.insert(published.end(), seat0.begin(), seat0.end());
    published.insert(published.end(), others.begin(), others.end());
    EXPECT_EQ(sender.roomData, published);
    // Reduced to pairs so that the whole list can be compared at once, its order included: the
    // keys are expected as 0, 2, 1, 6, 3, 4, 5, 8 and not sorted.
    std::vector<std::pair<int32_t, int32_t>> keys;
    for (const RoomSearchEntry& entry : sender.roomKeys)
    {
        keys.emplace_back(entry.key, entry.value);
        EXPECT_EQ(entry.comparison, 0);
    }
    EXPECT_EQ(keys, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {2, 1}, {1, 5}, {6, 1}, {3, 1}, {4, 0}, {5, 1},
                                                              {8, 0}}));
}

// A thirtieth is about 0.033 s. After the frame at 1.0, the one at 1.02 is only 0.02 later and is
// held. 1.04 passes because it is measured from 1.0, the last frame let through; measured from the
// held one it would be 0.02 again. 1.041 passes after 0.001 s since the limit is off.
TEST(LimitTo30Fps, HoldsFramesCloserThanAThirtiethOfASecond)
{
    // The time of the last frame is kept outside the test, so it is cleared before the first call
    // and again at the end, or these times would affect whatever uses the limit next.
    ResetLimitTo30Fps();
    EXPECT_TRUE(LimitTo30Fps(1.0f, true));
    EXPECT_FALSE(LimitTo30Fps(1.02f, true));
    EXPECT_TRUE(LimitTo30Fps(1.04f, true));
    EXPECT_TRUE(LimitTo30Fps(1.041f, false)) << "no limit";
    ResetLimitTo30Fps();
}
} // namespace
