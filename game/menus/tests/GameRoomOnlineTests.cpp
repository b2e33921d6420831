// The game room online, over the loopback twin: a seat made online creates the lobby, the errors
// and their notices, members joining and readying, the countdown on a clock of the test's own and
// the match start that host and members share.
#include "TwinRoomTestSupport.h"

#include "lobby/OnlineQueue.h"
#include "Platform/InvitationCode.h"
#include "lobby/RoomSeats.h"
#include "ui/LocalisedText.h"
#include "ui/tests/StringTableTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using namespace RoomScreenTest;

// A countdown that moves only when the test says.
class SteppedTimer final : public Timer
{
public:
    // Steps add up until the next Advance takes them, so two steps of 1.0 before one Update count
    // as 2.0 seconds.
    void Step(float seconds) { m_pending += seconds; }

protected:
    // A restart throws away steps not yet taken; otherwise time stepped before it would count
    // toward the new run.
    void RestartBaseline() override { m_pending = 0.0f; }
    float Advance(float t) override
    {
        // The pending seconds are handed out once and cleared, so an Advance with no Step before
        // it returns t unchanged and frames run by RunUntil do not move the countdown.
        const float now = t + m_pending;
        m_pending = 0.0f;
        return now;
    }

private:
    // Seconds stepped by the test and not yet taken by Advance.
    float m_pending = 0.0f;
};

// The screen's game on twin user `user`; user 1 is the other member when the screen hosts.
class OnlineRoom : public TwinGame
{
public:
    // The tests of a member's room pass 1 and play the host by emitting events on user 1's hub.
    explicit OnlineRoom(int user = 0) : TwinGame(2, user) {}

    // The main menu's room with its second seat made online; true once the lobby exists.
    GameRoomScreen& CreateOnline()
    {
        // Follows the clicks a player makes: open the popup of the second seat, then choose the
        // online player. The lobby comes only some frames later, hence the RunUntil.
        GameRoomScreen& screen = room.Create();
        room.Release("playerSlot2");
        room.Release("btnOnlinePlayer");
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. On
        // failure the test goes on with a room that is not online.
        EXPECT_TRUE(RunUntil([&] { return screen.IsOnline(); }));
        return screen;
    }
    // User 1 asks for a seat of the host's room and is placed.
    void JoinMember()
    {
        // Filled by CreateLocalSlotPlayer with user 1's player and sent along with the join, so
        // the host learns who wants the seat.
        Vector<uint8_t> request;
        CreateLocalSlotPlayer(users.System(1), false, -1, 26, request, false);
        users.System(1).JoinRoom(users.LobbyOf(0), request);
        // The join crosses the twin network, so the seat fills only after some frames. A fatal
        // failure here leaves JoinMember alone; the calling test still runs on.
        ASSERT_TRUE(RunUntil([&] { return room.Seat(1).HasPlayer(); }));
        ASSERT_EQ(room.Seat(1).GetPlayer()->GetSteamId(), users.Id(1));
    }
};

// The countdown's texts in a language of the test's own.
void UseCountdownTexts(Room& room)
{
    // Three labels are enough for the countdown: the plain number, the singular and the plural.
    // The singular text carries no {n}, so a reading of "one second" proves that its own label was
    // chosen, while 0 and 2 both use the plural.
    Vector<LocalisedText::LanguageEntry> languages;
    LocalisedText::LanguageEntry english;
    english.language = 1;
    english.tables.PushBack(MakeStringTable({{"Label_Number", u"{n}"},
                                             {"Label_GameStartingIn1Second", u"one second"},
                                             {"Label_GameStartingInXSeconds", u"{n} seconds"}}));
    languages.PushBack(english);
    room.rig.ui.SetLocalisedText(LocalisedText(languages));
}

TEST(GameRoomOnline, ASeatMadeOnlineWaitsForItsLobbyAndThenOpensTheRoom)
{
    OnlineRoom online;
    Room& room = online.room;
    GameRoomScreen& screen = room.Create();
    room.Release("playerSlot2");
    room.Release("btnOnlinePlayer");
    // The seat changes its kind at once, before there is a lobby. The dialog goes through two
    // states: the click sets the first, and the next Update starts the creation and sets the
    // second.
    EXPECT_EQ(room.Seat(1).GetKind(), kSlotPublicOnline);
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogCreateGameRoom);
    EXPECT_EQ(online.Dialog(), "u\"Label_CreateGameRoom\"");
    EXPECT_EQ(Wide(room.Seat(0).GetPlayer()->GetName()), "user 0") << "the player's online name";

    room.Update();
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogCreatingRoom);
    EXPECT_TRUE(online.DialogShown());
    EXPECT_TRUE(room.rig.game.IsPendingRequestBlocked()) << "nothing may cut into the creation";
    // Both clicks come while the creation runs. The one on a seat would show as an open popup if
    // the screen still took input.
    room.Release("btnRight");
    room.Release("playerSlot3");
    EXPECT_EQ(screen.GetPopup(), kRoomPopupNone) << "the room does not react under the wait";

    // Capturing has to begin before the lobby exists, since the invitation line is written while
    // RunUntil waits for it.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(online.RunUntil([&] { return screen.IsOnline(); }));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogNone);
    EXPECT_FALSE(online.DialogShown());
    EXPECT_FALSE(room.rig.game.IsPendingRequestBlocked());
    EXPECT_TRUE(screen.IsRankedAvailable());
    EXPECT_EQ(room.Seat(0).GetPlayer()->GetSteamId(), online.users.Id(0));
    // The invitation code: the room and the secret only its owner sees, on screen and on standard error.
    const uint64_t secret = online.users.network.Lobbies().GetSecret(online.users.LobbyOf(0));
    // Built here from the lobby's id and its secret as the network holds them, so the checks below
    // compare the screen with an independent source.
    const std::string code = FormatInvitationCode(online.users.LobbyOf(0), secret);
    // The newline belongs to the search: it fixes the end of the code, so a longer code that
    // merely starts the same would fail.
    EXPECT_NE(log.find("+connect_lobby " + code + "\n"), std::string::npos) << log;
    EXPECT_EQ(room.Shown("txtInvitation.text"), "\"$" + code + "\"");
    EXPECT_EQ(room.Shown("btnCopyInvitation._visible"), "true");

    // The member joins; the last online seat cleared makes the room a local one again.
    online.JoinMember();
    // The seat is cleared while the member sits in it, and it is the only online seat of the room.
    room.Release("playerSlot2");
    room.Release("btnClearSlot");
    // The screen turns local at once, but leaving the lobby takes network frames, so the lobby is
    // checked with RunUntil.
    EXPECT_FALSE(screen.IsOnline());
    EXPECT_TRUE(online.RunUntil([&] { return online.users.LobbyOf(0) == 0; }));
}

TEST(GameRoomOnline, WithTheQueueActiveTheRoomFirstAsksToLeaveIt)
{
    OnlineRoom online;
    Room& room = online.room;
    RoomTest::MatchStartKeeper keeper;
    // The queue is one shared instance, so the test destroys it at its end, while the keeper
    // handed to it is still in scope.
    OnlineQueue::CreateInstance(online.users.System(0), keeper);
    OnlineQueue& queue = *OnlineQueue::Instance();
    // Search criteria and one Update are what make the queue active. Without them the room would
    // have no queue to ask about.
    queue.SetSearchCriteria(GameRoomFilter());
    queue.Update(0.0f);
    ASSERT_TRUE(queue.IsActive());

    GameRoomScreen& screen = room.Create();
    room.Release("playerSlot2");
    room.Release("btnOnlinePlayer");
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogCancelQueueQuestion);
    EXPECT_EQ(online.Dialog(), "u\"Label_CancelQueueConfirmationQuestion\"");
    // The left button declines: the online seat is given up and the search goes on, so the same
    // clicks bring the question up again below.
    room.Release("btnLeft");
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogNone);
    EXPECT_EQ(room.Seat(1).GetKind(), kSlotClosed) << "Cancel closes the online seats";
    EXPECT_FALSE(online.DialogShown());
    EXPECT_TRUE(queue.IsActive());

    room.Release("playerSlot2");
    room.Release("btnOnlinePlayer");
    // Accepting moves on to the creation, yet the queue may need some time to stop.
    room.Release("btnRight");
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogCreateGameRoom);
    room.Update();
    // Either outcome passes after this one Update, as long as both sides agree: the queue still
    // active with the dialog still in its first state, or the queue stopped and the dialog moved
    // on. A creation begun beside an active queue gives true == false and fails.
    EXPECT_TRUE(queue.IsActive() == (screen.GetDialogState() == kRoomDialogCreateGameRoom))
        << "the lobby waits for the queue to let go";
    OnlineQueue::DestroyInstance();
}

TEST(GameRoomOnline, EachOnlineErrorShowsItsNoticeAndContinueGoesWhereItSays)
{
    struct Case
    {
        int32_t code;
        const char* label;
        // Where Continue leads: true for the main menu, false for staying on the screen with a
        // local room.
        bool toMainMenu;
    };
    // Several codes share one label: 2, 3, 8 and 42 all read as a failed join. The label alone
    // does not decide where Continue leads, so each row states both.
    const Case cases[] = {
        {0, "Label_SignInFailed", false},        {1, "Label_GameRoomCreateFailed", false},
        {2, "Label_CouldNotJoin", true},         {3, "Label_CouldNotJoin", true},
        {4, "Label_KickedFromGameRoom", true},   {5, "Label_YouAreSignedOut", true},
        {6, "Label_GameRoomClosed", true},       {7, "Label_InitNetworkFailed", false},
        {8, "Label_CouldNotJoin", true},         {10, "Label_ConnectionLost", true},
        {11, "Label_OnlineFeaturesBlocked", false}, {42, "Label_CouldNotJoin", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // A new room for each row, because an error ends the online state and may leave the screen
        // altogether.
        OnlineRoom online;
        Room& room = online.room;
        GameRoomScreen& screen = online.CreateOnline();
        OnlineEventHub& hub = online.users.System(0).GetEventHub();
        // Counted once the room is online, so the difference after the error is what the room
        // itself had registered: with 11 listening before, 2 must remain.
        const uint32_t listening = hub.GetNumListeners();
        // Creating the lobby has already lifted the block. It is set again by hand so that the
        // check below proves the error lifts it.
        room.rig.game.SetPendingRequestBlocked(true);
        // The listeners run inside Emit, so the results are checked without another frame.
        hub.Event<OnlineEvent::Error>().Emit(c.code);
        EXPECT_EQ(screen.GetDialogState(), kRoomDialogOnlineError);
        EXPECT_EQ(online.Dialog(), "u\"" + std::string(c.label) + "\"");
        EXPECT_EQ(room.Shown("frmLargeCustomDialog.btnRight.txt.text"), "u\"Button_Continue\"");
        EXPECT_FALSE(screen.IsOnline());
        EXPECT_FALSE(room.rig.game.IsPendingRequestBlocked());
        EXPECT_EQ(hub.GetNumListeners(), listening - 9) << "the nine listeners let go";

        room.Release("btnRight");
        EXPECT_FALSE(online.DialogShown());
        if (c.toMainMenu)
        {
            EXPECT_EQ(room.rig.screens.GetCurrentScreen(), kScreenMainMenu);
            continue;
        }
        EXPECT_EQ(room.rig.screens.GetCurrentScreen(), kScreenGameRoom);
        EXPECT_EQ(screen.GetDialogState(), kRoomDialogNone);
        EXPECT_EQ(room.Seat(1).GetKind(), kSlotClosed) << "back to a local room";
        // Online the seat carried the user's online name; as a local room it shows the game's own
        // player name again.
        EXPECT_EQ(Wide(room.Seat(0).GetPlayer()->GetName()), Wide(room.rig.game.GetPlayerName()));
    }
}

TEST(GameRoomOnline, WithoutRatingsTheRankingNoticeClosesByAcceptOrItsContinue)
{
    OnlineRoom online;
    Room& room = online.room;
    GameRoomScreen& screen = room.Create();
    // Goes online directly with no seat clicked first. The false is what leaves ranked play
    // unavailable and brings up the notice once the lobby exists.
    screen.GoOnline(false);
    ASSERT_TRUE(online.RunUntil([&] { return screen.IsOnline(); }));
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogRankingUnavailable);
    EXPECT_EQ(online.Dialog(), "u\"Label_UnableRetrieveRanking\"");
    EXPECT_FALSE(screen.IsRankedAvailable());
    room.Release("btnRight");
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogNone);
    EXPECT_FALSE(online.DialogShown());
}

TEST(GameRoomOnline, AFreePublicSeatSendsTheRoomToTheQueue)
{
    OnlineRoom online;
    Room& room = online.room;
    RoomTest::MatchStartKeeper keeper;
    GameRoomScreen& screen = online.CreateOnline();
    OnlineQueue::CreateInstance(online.users.System(0), keeper);
    // Seat 1 is public and nobody has joined, so Start hands the room to the queue instead of
    // beginning a countdown.
    room.Release("btnStart");
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogJoinQueueNotice);
    EXPECT_EQ(online.Dialog(), "u\"Label_JoinQueueConfirmation\"");
    EXPECT_EQ(screen.GetSetup(), nullptr) << "the queue took the room over";
    OnlineQueue& queue = *OnlineQueue::Instance();
    EXPECT_TRUE(queue.IsInGameRoom());
    // The screen has given up its setup, so from here the room's settings are read from the queue.
    ASSERT_NE(queue.GetRoomSetup(), nullptr);
    EXPECT_TRUE(queue.GetRoomSetup()->IsQueuedMatch());
    EXPECT_EQ(queue.GetRoomSetup()->GetTimeLimit(), kTimeLimit60);
    room.Release("btnRight");
    EXPECT_EQ(room.rig.screens.GetCurrentScreen(), kScreenMainMenu);
    // One frame gives a lobby exit the chance to happen, if leaving the screen had asked for one.
    online.Frame();
    EXPECT_NE(online.users.LobbyOf(0), 0u) << "the room stays, the queue's now";
    OnlineQueue::DestroyInstance();
}

TEST(GameRoomOnline, TheCountdownReadsDownFromSixAndTheHostStartsAfterAQuarterPastFive)
{
    OnlineRoom online;
    Room& room = online.room;
    GameRoomScreen& screen = online.CreateOnline();
    online.JoinMember();
    UseCountdownTexts(room);
    // The screen is given the timer and the test never deletes it; the pointer is kept only to
    // step it.
    auto* timer = new SteppedTimer();
    screen.SetCountdownTimer(timer);

    room.Release("btnStart");
    // The joined member has not readied, so Start runs the countdown. With everybody ready the
    // match would start without one.
    ASSERT_TRUE(screen.GetCountdownTimer().IsRunning()) << "a member is not ready";
    struct Reading
    {
        float at;
        const char* text;
    };
    // The texts fit 5.25 minus the time, rounded up: at 0 that is 5.25, shown as 6; at 1.0 it is
    // 4.25, shown as 5; at 4.5 it is 0.75, shown as 1; at 5.25 it is 0.
    const Reading readings[] = {{0.0f, "6 seconds"}, {0.5f, "5 seconds"},  {1.0f, "5 seconds"},
                                {1.5f, "4 seconds"}, {3.0f, "3 seconds"},  {3.5f, "2 seconds"},
                                {4.0f, "2 seconds"}, {4.5f, "one second"}, {5.0f, "one second"},
                                {5.25f, "0 seconds"}};
    float at = 0.0f;
    for (const Reading& reading : readings)
    {
        // Step takes a difference and the table holds absolute times: from 1.5 to 3.0 it steps
        // 1.5. The times are multiples of a quarter, which a float holds exactly, so the last
        // reading falls on 5.25 itself.
        timer->Step(reading.at - at);
        at = reading.at;
        room.Update();
        EXPECT_EQ(room.Shown("txtCountdown.text"), "u\"$" + std::string(reading.text) + "\"") << at;
        // This holds at 5.25 as well: the limit has to be passed, not just reached.
        ASSERT_EQ(room.rig.game.GetMatchController(), nullptr) << at;
    }
    // Brings the time to about 5.30, the first value beyond the limit.
    timer->Step(0.05f);
    room.Update();
    MatchController* match = room.rig.game.GetMatchController();
    ASSERT_NE(match, nullptr) << "past 5.25 s the host starts without the member";
    EXPECT_EQ(match->GetGameMode(), kGameModeOnline);
    // The member hears of the start over the network, so this needs frames after the host's match
    // already exists.
    EXPECT_TRUE(online.RunUntil([&] { return online.users.Log(1).Has("MatchStarted"); }));
}

TEST(GameRoomOnline, AbortAndAMemberLeavingStopTheCountdown)
{
    OnlineRoom online;
    Room& room = online.room;
    GameRoomScreen& screen = online.CreateOnline();
    online.JoinMember();
    auto* timer = new SteppedTimer();
    screen.SetCountdownTimer(timer);

    room.Release("btnStart");
    timer->Step(2.0f);
    room.Update();
    // The same button aborts while the countdown runs, and it also takes back the host's ready
    // state.
    room.Release("btnStart");
    EXPECT_FALSE(screen.GetCountdownTimer().IsRunning()) << "Abort";
    EXPECT_FALSE(room.Seat(0).GetPlayer()->GetDetails().IsReady());
    // The text is redrawn by Update; without this call the last number would still be shown.
    room.Update();
    EXPECT_EQ(room.Shown("txtCountdown.text"), "\"$\"");

    // A second countdown, again 2 seconds in, so that the 0 expected after the member leaves can
    // only come from a reset.
    room.Release("btnStart");
    timer->Step(2.0f);
    room.Update();
    online.users.System(1).LeaveRoom();
    // The host learns of the departure by network. These frames add no time, as nothing was
    // stepped.
    ASSERT_TRUE(online.RunUntil([&] { return !room.Seat(1).HasPlayer(); }));
    EXPECT_FALSE(screen.GetCountdownTimer().IsRunning());
    EXPECT_EQ(screen.GetCountdownTimer().GetTime(), 0.0f);
    EXPECT_FALSE(room.Seat(0).GetPlayer()->GetDetails().IsReady()) << "the host is unreadied";
    EXPECT_EQ(room.rig.game.GetMatchController(), nullptr);
}

TEST(GameRoomOnline, AllReadyStartsTheSameMatchOnTheMemberWithFreeCharactersAssigned)
{
    OnlineRoom online;
    Room& room = online.room;
    online.CreateOnline();
    online.JoinMember();
    // The member drops its character: the host's start gives it a free one.
    OwnedPtr<GameSetup> copy(GameSetup::Clone(room.Setup()));
    // Character 0 means none chosen. The change is made on a copy, so the host's own setup can
    // only change through the message sent below.
    copy->GetSlot(1).GetPlayer()->GetDetails().SetCharacter(0);
    copy->GetSlot(1).GetPlayer()->GetDetails().SetReady(true);
    SendSlotUpdate(false, *copy, online.users.System(1), 1, false);
    // Waits for the ready flag; the character travels in the same update, so it can be checked
    // right after.
    ASSERT_TRUE(online.RunUntil([&] { return room.Seat(1).GetPlayer()->GetDetails().IsReady(); }));
    ASSERT_EQ(room.Seat(1).GetPlayer()->GetDetails().GetCharacter(), 0);

    std::vector<uint8_t> heard;
    // Declared after the buffer and therefore destroyed before it, since the listener writes to
    // the buffer by reference.
    RoomTest::ListenerKeeper keeper;
    keeper.On(online.users.System(1).GetEventHub().Event<OnlineEvent::MatchStarted>(), [&](ByteReader& data) {
        // Copied out so that the start can be decoded after the event is over.
        heard.assign(data.GetData(), data.GetData() + data.GetSize());
    });
    room.Release("btnStart");
    room.Update();
    MatchController* match = room.rig.game.GetMatchController();
    ASSERT_NE(match, nullptr) << "everybody ready: no countdown";
    ASSERT_TRUE(online.RunUntil([&] { return !heard.empty(); }));

    GameSetup started;
    Vector<int32_t> order;
    uint64_t seed = 0;
    ByteReader reader(heard.data(), heard.size());
    ASSERT_TRUE(ReadMatchStartData(reader, started, order, seed));
    // The seed is 64 bits wide; shifting by 32 leaves the upper half, which must be empty.
    EXPECT_EQ(seed >> 32, 0u) << "the second value is 0";
    EXPECT_EQ(order.Size(), 2u);
    const int32_t host = started.GetSlot(0).GetPlayer()->GetDetails().GetCharacter();
    const int32_t member = started.GetSlot(1).GetPlayer()->GetDetails().GetCharacter();
    // Not 0 shows that the start filled in a character, and the next check that it did not take
    // the host's.
    EXPECT_NE(member, 0);
    EXPECT_NE(member, host);
    EXPECT_EQ(started.GetSlot(1).GetPlayer()->GetSteamId(), online.users.Id(1));
}

// A member's room on twin user 1: the host (user 0, id users.Id(0)) in seat 0, this member in
// seat 1 with character 2, and a third member (id 3, the Pirates) in seat 2.
GameSetup* MemberRoomSetup(const RoomTest::OnlineUsers& users)
{
    // The caller gets a bare pointer and passes it straight to Enter; the tests do not delete it.
    auto* setup = new GameSetup();
    setup->SetMap(13);
    // The host holds character 1. With 2 and 4 in the other seats, character 3 stays free for the
    // tests to pick.
    SharedPtr<GameSetupSlot> host = CreateOccupiedSlot(0, 1, WideString(u"Ada"), 26);
    host->GetPlayer()->SetSteamId(users.Id(0));
    setup->SetSlot(0, host);
    for (uint32_t seat : {1u, 2u})
    {
        SharedPtr<GameSetupSlot> member =
            CreateOccupiedSlot(static_cast<int32_t>(seat), seat == 1 ? 2 : 4, WideString(u"Bea"), 26);
        member->SetKind(kSlotPublicOnline);
        // The id 3 is written out because a later test emits it as the id of the member who left.
        member->GetPlayer()->SetSteamId(seat == 1 ? users.Id(1) : 3);
        setup->SetSlot(seat, member);
    }
    return setup;
}

Vector<uint8_t> HostSlotList(const GameSetup& setup, bool hostReady)
{
    OwnedPtr<GameSetup> copy(GameSetup::Clone(setup));
    // Set on the copy only, so the list differs from the room's present setup in nothing but the
    // host's ready state.
    copy->GetSlot(0).GetPlayer()->GetDetails().SetReady(hostReady);
    Vector<uint8_t> bytes;
    WriteRoomSlots(*copy, bytes);
    return bytes;
}

TEST(GameRoomOnlineMember, ItsCountdownRestartsWithEachNewsWhileTheHostIsReady)
{
    OnlineRoom online(1);
    Room& room = online.room;
    // The last argument is the seat this member sits in.
    GameRoomScreen& screen = room.Enter(MemberRoomSetup(online.users), false, 1);
    auto* timer = new SteppedTimer();
    screen.SetCountdownTimer(timer);
    OnlineEventHub& hub = online.users.System(1).GetEventHub();
    // Plays the host: sends the slot list under the host's id, straight into this member's hub.
    const auto hear = [&](bool hostReady) {
        const Vector<uint8_t> bytes = HostSlotList(room.Setup(), hostReady);
        ByteReader reader = ReaderOf(bytes);
        bool accept = false;
        hub.Event<OnlineEvent::MemberDataReceived>().Emit(online.users.Id(0), reader, accept);
    };
    hear(true);
    EXPECT_TRUE(screen.GetCountdownTimer().IsRunning());
    timer->Step(3.0f);
    room.Update();
    EXPECT_EQ(screen.GetCountdownTimer().GetTime(), 3.0f);
    // The same list again, with the host still ready: the news alone takes the time from 3.0 back
    // to 0 and leaves the countdown running.
    hear(true);
    EXPECT_EQ(screen.GetCountdownTimer().GetTime(), 0.0f) << "from 0 again";
    EXPECT_TRUE(screen.GetCountdownTimer().IsRunning());
    hear(false);
    EXPECT_FALSE(screen.GetCountdownTimer().IsRunning());

    // The leave question of a member.
    room.Release("btnCircle");
    EXPECT_EQ(online.Dialog(), "u\"Label_LeaveGameRoom\"");
}

TEST(GameRoomOnlineMember, ARefusedCharacterComesBackAndALeavingMembersCharacterIsFreed)
{
    OnlineRoom online(1);
    Room& room = online.room;
    GameRoomScreen& screen = room.Enter(MemberRoomSetup(online.users), false, 1);
    OnlineEventHub& hub = online.users.System(1).GetEventHub();
    room.Release("playerSlot2");
    ASSERT_EQ(screen.GetPopup(), kRoomPopupCharacter);
    EXPECT_FALSE(screen.GetCharacterButton(1, 4).IsAvailable()) << "the third member's";
    // Picking a character only asks for it. The screen then waits until either an error or an
    // acceptance settles it.
    room.Release("character3");
    ASSERT_TRUE(screen.IsWaitingForCharacter());
    // During this wait the error counts as a refusal of the character. It shows no notice and the
    // room stays online, unlike the errors that arrive with no character pending.
    hub.Event<OnlineEvent::Error>().Emit(static_cast<int32_t>(OnlineError::HandshakeUploadFailed));
    EXPECT_FALSE(screen.IsWaitingForCharacter());
    EXPECT_EQ(room.Seat(1).GetPlayer()->GetDetails().GetCharacter(), 2) << "its own back";
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogNone) << "no dialog";
    EXPECT_EQ(screen.GetPopup(), kRoomPopupNone);
    EXPECT_TRUE(screen.IsOnline());

    room.Release("playerSlot2");
    ASSERT_EQ(screen.GetPopup(), kRoomPopupCharacter);
    // Sent while the popup is open, so its buttons have to follow a change of the seats.
    hub.Event<OnlineEvent::MemberLeft>().Emit(3);
    EXPECT_FALSE(room.Seat(2).HasPlayer());
    EXPECT_TRUE(screen.GetCharacterButton(1, 4).IsAvailable()) << "free in the open popup";

    // The character the departed member held can now be asked for, and this time the request is
    // accepted.
    room.Release("character4");
    ASSERT_TRUE(screen.IsWaitingForCharacter());
    hub.Event<OnlineEvent::HandshakeAccepted>().Emit();
    EXPECT_FALSE(screen.IsWaitingForCharacter());
    EXPECT_EQ(room.Seat(1).GetPlayer()->GetDetails().GetCharacter(), 4);
    EXPECT_EQ(screen.GetPopup(), kRoomPopupNone);
}

TEST(GameRoomOnlineMember, RoomDataIsTheHeaderAndABadValueChangesNothing)
{
    OnlineRoom online(1);
    Room& room = online.room;
    room.Enter(MemberRoomSetup(online.users), false, 1);
    OnlineEventHub& hub = online.users.System(1).GetEventHub();
    // Feeds raw header bytes to the screen, so lengths and values that a proper writer would not
    // produce can be tried too.
    const auto hear = [&](std::initializer_list<uint8_t> header) {
        Vector<uint8_t> bytes;
        for (uint8_t b : header)
        {
            bytes.PushBack(b);
        }
        ByteReader reader = ReaderOf(bytes);
        hub.Event<OnlineEvent::RoomDataReceived>().Emit(reader);
    };
    // The second byte is the map and the fourth the time limit, and both differ from the room's
    // earlier state.
    hear({0, 14, 0, 2});
    EXPECT_EQ(room.Setup().GetMap(), 14);
    EXPECT_EQ(room.Setup().GetTimeLimit(), 2);
    EXPECT_TRUE(room.Seat(2).HasPlayer()) << "the seats stay";
    EXPECT_EQ(room.Shown("txtTimeLimit.text"), "\"Label_90seconds\"");
    // Four headers carry one bad value each and the last stops after two bytes. Their other values
    // are readable but differ from the 14 and 2 now held, so a header applied in part would show
    // in the checks.
    for (const auto& bad : {std::initializer_list<uint8_t>{2, 13, 0, 0}, std::initializer_list<uint8_t>{0, 36, 0, 0},
                            std::initializer_list<uint8_t>{0, 13, 2, 0}, std::initializer_list<uint8_t>{0, 13, 0, 4},
                            std::initializer_list<uint8_t>{0, 13}})
    {
        testing::internal::CaptureStderr();
        hear(bad);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(room.Setup().GetMap(), 14);
        EXPECT_EQ(room.Setup().GetTimeLimit(), 2);
        EXPECT_FALSE(room.Setup().IsQueuedMatch());
        EXPECT_NE(log.find("room data does not read"), std::string::npos);
    }
}

TEST(GameRoomOnlineMember, AMatchStartTakesItsSeatFromTheStartAndOneWithoutItIsLeft)
{
    struct Case
    {
        bool holdsUs;
    };
    for (const Case c : {Case{true}, Case{false}})
    {
        SCOPED_TRACE(c.holdsUs);
        OnlineRoom online(1);
        Room& room = online.room;
        GameRoomScreen& screen = room.Enter(MemberRoomSetup(online.users), false, 1);
        // The host's start puts us in seat 2 and the third member in seat 1, or leaves us out.
        OwnedPtr<GameSetup> started(GameSetup::Clone(room.Setup()));
        // Swapping exchanges the slots, and the two calls after it set each slot's own index to
        // its new position.
        started->SwapSlots(1, 2);
        started->GetSlot(1).SetIndex(1);
        started->GetSlot(2).SetIndex(2);
        if (!c.holdsUs)
        {
            // With our id replaced, no seat of the start belongs to this member.
            started->GetSlot(2).GetPlayer()->SetSteamId(4);
        }
        Vector<int32_t> order;
        // A turn order that differs from the seat order, passed along with the seed 77.
        for (int32_t seat : {2, 0, 1})
        {
            order.PushBack(seat);
        }
        Vector<uint8_t> bytes;
        WriteMatchStartData(*started, order, 77, bytes);
        ByteReader reader = ReaderOf(bytes);
        testing::internal::CaptureStderr();
        online.users.System(1).GetEventHub().Event<OnlineEvent::MatchStarted>().Emit(reader);
        const std::string log = testing::internal::GetCapturedStderr();
        MatchController* match = room.rig.game.GetMatchController();
        if (c.holdsUs)
        {
            ASSERT_NE(match, nullptr);
            // The member sat in seat 1 on entering; the start holds its id in seat 2, and the
            // screen takes that one.
            EXPECT_EQ(screen.GetLocalSeat(), 2);
            EXPECT_EQ(match->GetGameMode(), kGameModeOnline);
            continue;
        }
        // A start without our seat creates no match. The room counts as closed, and Continue leads
        // to the main menu.
        EXPECT_EQ(match, nullptr);
        EXPECT_NE(log.find("no seat of ours"), std::string::npos) << log;
        EXPECT_EQ(online.Dialog(), "u\"Label_GameRoomClosed\"");
        room.Release("btnRight");
        EXPECT_EQ(room.rig.screens.GetCurrentScreen(), kScreenMainMenu);
    }
}
} // namespace
