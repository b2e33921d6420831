// The game room played on a recording view as a player plays it: the host fills seats through the
// popups, chooses map and time limit and starts; a member's view of a given setup; the leave
// question; and the route back into a fresh room after the match.
#include "GameRoomTestSupport.h"

#include "Core/ShuffleBag.h"
#include "model/MatchSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace RoomScreenTest;

// Four rooms are created one after another and the characters of their seat 0 go into a set. One
// repeat would leave the set with three entries, so its equality with {1, 2, 3, 4} shows that
// nothing was drawn twice.
TEST(GameRoomHost, TheHostDrawsEachCharacterOnceBeforeAnyRepeatsAndSitsAloneWithoutMaps)
{
    // Deal out what is left of the bag's cycle: the next four rooms start a fresh one.
    ShuffleBag& bag = GetCharacterShuffleBag();
    // The bag is shared by the whole process, so earlier rooms may have left it in mid-cycle.
    // With, say, only 3 left in it, the first room would draw 3 and the next three could draw 3
    // again from the new cycle.
    while (bag.Contains(1) || bag.Contains(2) || bag.Contains(3) || bag.Contains(4))
    {
        bag.Next();
    }
    std::set<int32_t> drawn;
    for (int i = 0; i < 4; ++i)
    {
        Room room;
        room.Create();
        drawn.insert(room.Seat(0).GetPlayer()->GetDetails().GetCharacter());
        // The state of a host without company is the same for the four rooms, so one look at it is
        // enough.
        if (i == 0)
        {
            EXPECT_TRUE(room.Called("frmMapInfo.gotoAndStop(\"Define2Players\")"));
            EXPECT_EQ(room.Shown("frmMapInfo.map01._visible"), "false");
            // The profile has unlocked maps 0 and 2, yet the list is empty: with one seat taken
            // there is no group of maps to choose from.
            EXPECT_TRUE(room.Current()->GetUnlockedMaps().IsEmpty());
            room.Update();
            EXPECT_EQ(room.Shown("frmInfoBar.btnStart._visible"), "false") << "alone, nothing to start";
            EXPECT_EQ(room.Shown("frmInfoBar.btnCircle._visible"), "true");
        }
    }
    EXPECT_EQ(drawn, (std::set<int32_t>{1, 2, 3, 4}));
}

TEST(GameRoomHost, AComputerSeatTakesTypeLevelAndCharacterThenTheTwoPlayerGrid)
{
    Room room;
    GameRoomScreen& screen = room.Create();
    // The host takes the Empire whatever the bag gave.
    room.Release("playerSlot1");
    // Fixing the host on character 1 leaves 4 free for the computer seat below. Had the bag given
    // the host 4, that later choice would be refused.
    room.Release("character1");
    const int32_t own = room.Seat(0).GetPlayer()->GetDetails().GetCharacter();
    ASSERT_EQ(own, 1);

    // Clip names count from one and seats from zero: playerSlot2 is Seat(1), and it is seat 1 in
    // the screen's button getters too.
    room.Release("playerSlot2");
    EXPECT_EQ(screen.GetPopup(), kRoomPopupPlayerType);
    EXPECT_FALSE(screen.GetPlayerTypeButton(1, 3).IsAvailable()) << "a closed seat cannot be cleared";
    room.Release("btnCPUPlayer");
    EXPECT_EQ(screen.GetPopup(), kRoomPopupComputerLevel);
    EXPECT_EQ(room.Seat(1).GetKind(), kSlotClosed) << "nothing changes before the character";
    // The level is kept aside until a character is accepted. The seat still reads closed after the
    // refused character below, so backing out at this point leaves the setup as it was.
    room.Release("btnExpert");
    EXPECT_EQ(screen.GetPopup(), kRoomPopupCharacter);
    EXPECT_FALSE(screen.GetCharacterButton(1, own).IsAvailable());

    // The host's character is taken.
    room.sounds.clear();
    room.Release(("character" + std::to_string(own)).c_str());
    EXPECT_EQ(room.sounds, std::vector<int32_t>{kCannot});
    EXPECT_EQ(room.Seat(1).GetKind(), kSlotClosed);

    const int32_t other = 4;
    room.RollOver("character4");
    // Info() gives the recorded value in its described form, where the leading u marks a wide
    // string. Without interface texts loaded, the label stands in for its text.
    EXPECT_EQ(room.Info(), "u\"Desc_PlayAgainstPirates\"");
    room.Release("character4");
    EXPECT_EQ(screen.GetPopup(), kRoomPopupNone);
    EXPECT_EQ(room.Seat(1).GetKind(), kSlotComputerExpert);
    ASSERT_TRUE(room.Seat(1).HasPlayer());
    EXPECT_EQ(room.Seat(1).GetPlayer()->GetDetails().GetCharacter(), other);
    // The expected name is read from the game's own text lookup, so the check holds whatever texts
    // are loaded.
    EXPECT_EQ(Wide(room.Seat(1).GetPlayer()->GetName()), Wide(room.rig.game.GetLocalisedText("Label_CpuPlayer")));
    EXPECT_TRUE(room.Called("frmMapInfo.gotoAndStop(\"2PlayerMaps\")"));
    EXPECT_EQ(room.Shown("frmMapInfo.map01._visible"), "true");
    // Two occupied seats select the group of levels 0 to 11, of which 0 and 2 are unlocked; the
    // lower one is taken without a press.
    EXPECT_EQ(room.Setup().GetMap(), 0) << "the first unlocked two-player map";
    EXPECT_TRUE(screen.GetMapButton(0).GetButton().IsSet());
    EXPECT_FALSE(screen.GetMapButton(1).IsAvailable());

    // A locked cell is refused; an unlocked one is taken.
    room.sounds.clear();
    // Cell clips count from one as well: map02 is level 1, which is locked, and map03 is level 2,
    // which the profile has.
    room.Release("map02");
    EXPECT_EQ(room.sounds, std::vector<int32_t>{kCannot});
    room.Release("map03");
    EXPECT_EQ(room.Setup().GetMap(), 2);
    room.RollOver("map03");
    EXPECT_EQ(room.Info(), "u\"Desc_PlayMap\"") << "no interface texts here: the label itself";
}

// One local match is followed the whole way: three seats filled, Start pressed, aborted and
// pressed again, the setup handed to the match, and a new room built from the match afterwards.
// Seat characters depend on the bag, so they are compared with what the room held and not with
// fixed numbers.
TEST(GameRoomHost, TimeLimitsAndStartOfALocalMatchWithTheRoomsSeats)
{
    Room room;
    GameRoomScreen& screen = room.Create();
    room.FillSeat("playerSlot2", "btnCPUPlayer", "btnBeginner", "character4");
    // If the host holds character 4, the choice is refused, the popup stays open and the seat
    // stays closed, so a second press takes 3. The same is done for seat 2: a host with 1 gives
    // seats 1, 4, 2; a host with 4 gives 4, 3, 1.
    if (room.Seat(1).GetKind() == kSlotClosed)
    {
        room.Release("character3"); // the host drew the Pirates
    }
    // A local player has no level to choose, so the type popup leads straight to the characters
    // and the level argument is null.
    room.FillSeat("playerSlot3", "btnLocalPlayer", nullptr, "character1");
    if (room.Seat(2).GetKind() == kSlotClosed)
    {
        room.Release("character2");
    }
    ASSERT_EQ(room.Seat(2).GetKind(), kSlotLocalHuman);
    EXPECT_EQ(Wide(room.Seat(2).GetPlayer()->GetName()), Wide(room.Seat(0).GetPlayer()->GetName()));
    EXPECT_TRUE(room.Called("frmMapInfo.gotoAndStop(\"3PlayerMaps\")"));
    // A third seat moves the room to levels 12 to 23, where 13 is the only one unlocked.
    EXPECT_EQ(room.Setup().GetMap(), 13);

    struct Case
    {
        const char* clip;
        int32_t limit;
        // Position of the button in the screen, which differs from the value stored in the setup:
        // buttons 0, 1 and 2 stand for the limits 0, 2 and 3.
        int32_t setButton;
    };
    for (const Case& c : {Case{"btnTime90", 2, 1}, Case{"btnTimeUnlimited", 3, 2}, Case{"btnTime60", 0, 0}})
    {
        room.Release(c.clip);
        room.Update();
        EXPECT_EQ(room.Setup().GetTimeLimit(), c.limit) << c.clip;
        EXPECT_TRUE(screen.GetTimeLimitButton(c.setButton).IsSet()) << c.clip;
    }
    // The loop ends on limit 0. Choosing 90 again gives the setup the value 2, which the checks
    // after the match can tell from that one.
    room.Release("btnTime90");

    // Start readies every seat; Abort before the next update takes it back.
    room.Release("btnStart");
    for (uint32_t seat = 0; seat < 3; ++seat)
    {
        EXPECT_TRUE(room.Seat(seat).GetPlayer()->GetDetails().IsReady()) << seat;
    }
    EXPECT_EQ(room.Info(), "u\"Desc_Abort\"");
    room.Release("btnStart");
    EXPECT_FALSE(room.Seat(1).GetPlayer()->GetDetails().IsReady());
    // An update after the abort proves that no start was left pending by the first press.
    room.Update();
    EXPECT_EQ(room.rig.game.GetMatchController(), nullptr);

    // Copied before the start, because the screen gives its setup away to the match and Seat()
    // would then read through a null pointer.
    const std::vector<int32_t> characters = {room.Seat(0).GetPlayer()->GetDetails().GetCharacter(),
                                             room.Seat(1).GetPlayer()->GetDetails().GetCharacter(),
                                             room.Seat(2).GetPlayer()->GetDetails().GetCharacter()};
    room.Release("btnStart");
    room.Update();
    MatchController* match = room.rig.game.GetMatchController();
    // An assertion and not an expectation, since the lines below read through the pointer.
    ASSERT_NE(match, nullptr) << "the match starts in the update after Start";
    EXPECT_EQ(room.rig.screens.GetCurrentScreen(), kScreenEmpty);
    EXPECT_EQ(screen.GetSetup(), nullptr) << "the match took the setup over";
    EXPECT_FALSE(screen.IsActive());
    EXPECT_EQ(match->GetGameMode(), kGameModeLocal);
    const MatchSession& session = *match->GetMatchSession();
    ASSERT_EQ(session.GetNumPlayers(), 3u);
    // Kinds and factions are gathered without their order, so the check does not depend on which
    // seat became which player of the session.
    std::multiset<std::string> kinds;
    std::set<int32_t> factions;
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        const Player& player = *session.GetPlayer(i);
        kinds.insert(player.IsComputer() ? "computer" : player.IsLocalHuman() ? "local" : "other");
        // The session stores a faction where the room stored a character; converting back makes
        // the two comparable.
        factions.insert(FactionToCharacter(static_cast<int32_t>(player.GetFaction())));
    }
    EXPECT_EQ(kinds, (std::multiset<std::string>{"computer", "local", "local"}));
    EXPECT_EQ(factions, std::set<int32_t>(characters.begin(), characters.end()));
    EXPECT_EQ(room.rig.online.leaveRequests, 0u) << "a local room has no online room to leave";

    // The route back: a fresh room in slot 2 with the same seats, nobody ready.
    match->ExitToPostGame();
    // The match is asked whether it was hosted here and for its post-game value; the new room is
    // built from these two, not from the old screen, whose setup is gone.
    ASSERT_TRUE(room.rig.game.InstallRoomAfterMatch(match->WasLocalHost(), match->GetPostGameValue()));
    GameRoomScreen* again = room.Current();
    ASSERT_NE(again, &screen);
    ASSERT_NE(again->GetSetup(), nullptr);
    EXPECT_TRUE(again->IsHost());
    for (uint32_t seat = 0; seat < 3; ++seat)
    {
        ASSERT_TRUE(room.Seat(seat).HasPlayer());
        EXPECT_FALSE(room.Seat(seat).GetPlayer()->GetDetails().IsReady()) << seat;
        // The characters must survive the round trip by seat, so here the order counts, unlike in
        // the session check above.
        EXPECT_EQ(room.Seat(seat).GetPlayer()->GetDetails().GetCharacter(), characters[seat]) << seat;
    }
    EXPECT_EQ(room.Seat(1).GetKind(), kSlotComputerBeginner);
    EXPECT_EQ(room.Seat(2).GetKind(), kSlotLocalHuman);
    EXPECT_EQ(room.Setup().GetTimeLimit(), 2);
    EXPECT_EQ(room.Setup().GetMap(), 13);
}

// Both ways of changing a seat are tried while the host is ready: a new type that needs a
// character, and a clearing that needs none. Either must take the readiness back, or a match could
// start with seats the host did not confirm.
TEST(GameRoomHost, SeatChangesWhileReadyUnreadyAndClearingRebuildsTheGrid)
{
    Room room;
    GameRoomScreen& screen = room.Create();
    room.FillSeat("playerSlot2", "btnCPUPlayer", "btnSkilled", "character4");
    if (room.Seat(1).GetKind() == kSlotClosed)
    {
        room.Release("character3");
    }
    room.FillSeat("playerSlot3", "btnCPUPlayer", "btnSkilled", "character1");
    if (room.Seat(2).GetKind() == kSlotClosed)
    {
        room.Release("character2");
    }
    ASSERT_EQ(room.Setup().GetMap(), 13);

    // A computer turned into a local player.
    room.Release("btnStart");
    ASSERT_TRUE(room.Seat(0).GetPlayer()->GetDetails().IsReady());
    room.Release("playerSlot3");
    // Arguments are the seat and the type button; button 1 is the computer.
    EXPECT_TRUE(screen.GetPlayerTypeButton(2, 1).IsSet()) << "the seat's type is shown set";
    room.Release("btnLocalPlayer");
    // The seat's own character may be chosen again. It counts as taken for the other seats alone,
    // so a change of type need not change the character.
    room.Release(("character" + std::to_string(room.Seat(2).GetPlayer()->GetDetails().GetCharacter())).c_str());
    EXPECT_EQ(room.Seat(2).GetKind(), kSlotLocalHuman);
    EXPECT_FALSE(room.Seat(0).GetPlayer()->GetDetails().IsReady());

    // A seat cleared while ready: the grid follows the amount.
    room.Release("btnStart");
    room.Release("playerSlot3");
    // Clearing ends at once: no character popup follows and the player is removed from the seat.
    room.Release("btnClearSlot");
    EXPECT_EQ(screen.GetPopup(), kRoomPopupNone);
    EXPECT_EQ(room.Seat(2).GetKind(), kSlotClosed);
    EXPECT_FALSE(room.Seat(2).HasPlayer());
    EXPECT_FALSE(room.Seat(0).GetPlayer()->GetDetails().IsReady());
    // Level 13 belongs to three players. With two left it no longer fits, so the choice falls to
    // the first unlocked level of 0 to 11.
    EXPECT_EQ(room.Setup().GetMap(), 0) << "back on the two-player grid";
    // The second Start was pressed but not aborted by hand; the update shows that clearing the
    // seat cancelled it as well.
    room.Update();
    EXPECT_EQ(room.rig.game.GetMatchController(), nullptr);
}

TEST(GameRoomHost, RankedRoomsRefuseLocalAndComputerSeatsButTakeAnOnlineSeat)
{
    Room room;
    auto* setup = new GameSetup();
    // Arguments are seat, character, name and title.
    setup->SetSlot(0, CreateOccupiedSlot(0, 2, WideString(u"Ada"), 26));
    // Game type 1 makes the room ranked. It has to be set before the room is entered, as the
    // screen is given the finished setup.
    setup->SetGameType(1);
    GameRoomScreen& screen = room.Enter(setup, true, 0);
    room.Release("playerSlot4");
    EXPECT_FALSE(screen.GetPlayerTypeButton(3, 0).IsAvailable());
    EXPECT_FALSE(screen.GetPlayerTypeButton(3, 1).IsAvailable());
    room.Release("btnCPUPlayer");
    EXPECT_EQ(screen.GetPopup(), kRoomPopupPlayerType) << "an unavailable type is ignored";

    // An online seat is complete without a character, since whoever joins picks one. The kind
    // changes in the same press, and the room starts to create its online side.
    room.Release("btnOnlinePlayer");
    EXPECT_EQ(room.Seat(3).GetKind(), kSlotPublicOnline);
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogCreateGameRoom) << "the room goes online";
    EXPECT_FALSE(screen.IsOnline()) << "not before its lobby exists";
}

// The host's player has Steam id 1, title 26 and the name Ada; the members have ids 2 and 3, title
// 3 and the name Bea. The values differ throughout, so a member's data left behind in the seat
// would show in each of the checks.
TEST(GameRoomHost, AMemberSeatTurnedLocalTakesANewPlayerOfThisMachine)
{
    Room room;
    auto* setup = new GameSetup();
    setup->SetSlot(0, CreateOccupiedSlot(0, 1, WideString(u"Ada"), 26));
    setup->GetSlot(0).GetPlayer()->SetSteamId(1);
    for (uint32_t seat : {1u, 2u})
    {
        SharedPtr<GameSetupSlot> member = CreateOccupiedSlot(static_cast<int32_t>(seat),
                                                             static_cast<int32_t>(seat + 1), WideString(u"Bea"), 3);
        member->SetKind(kSlotPublicOnline);
        member->GetPlayer()->SetSteamId(seat + 1);
        setup->SetSlot(seat, member);
    }
    GameRoomScreen& screen = room.Enter(setup, true, 0);
    // Seats of online members make the room count as online from the start, in contrast to the
    // ranked room above, which enters with its host alone.
    ASSERT_TRUE(screen.IsOnline());
    room.FillSeat("playerSlot2", "btnLocalPlayer", nullptr, "character4");
    ASSERT_EQ(room.Seat(1).GetKind(), kSlotLocalHuman);
    const GameSetupPlayer& player = *room.Seat(1).GetPlayer();
    // The seat must now carry the id of this machine, 1, and not the 2 of the member who sat
    // there.
    EXPECT_EQ(player.GetSteamId(), 1u) << "the member's player stayed in a seat of this machine";
    EXPECT_EQ(player.GetDetails().GetTitle(), 26);
    EXPECT_EQ(Wide(player.GetName()), "Ada");
    EXPECT_EQ(player.GetDetails().GetCharacter(), 4);
}

TEST(GameRoomHost, CharacterDescriptions)
{
    Room room;
    // The host's own seat skips the type popup and opens the characters directly.
    GameRoomScreen& screen = room.Create();
    room.Release("playerSlot1");
    EXPECT_EQ(screen.GetPopup(), kRoomPopupCharacter);
    struct Case
    {
        int32_t character;
        const char* text;
    };
    // Besides two characters with a text, the values 5 and -1 lie outside the table on either side
    // and must give the missing-label text instead of reading past it.
    for (const Case& c : {Case{0, "Desc_Play"}, Case{2, "Desc_PlayFreemen"}, Case{5, "$NO_LABEL!"},
                          Case{-1, "$NO_LABEL!"}})
    {
        EXPECT_EQ(Wide(screen.DescribeCharacter(c.character)), c.text) << c.character;
    }
    room.RollOver("character1");
    EXPECT_EQ(room.Info(), "u\"Desc_PlayEmpire\"");
    room.RollOut("character1");
    // Rolling out leaves a bare "$", the form an empty info line has in the recording.
    EXPECT_EQ(room.Info(), "u\"$\"");
}

TEST(GameRoomHost, TheLeaveQuestionKeepsOrClosesARoomThatNeverWentOnline)
{
    Room room;
    GameRoomScreen& screen = room.Create();
    room.Release("btnCircle");
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogLeaveQuestion);
    EXPECT_EQ(room.Shown("frmLargeCustomDialog.txt.text"), "u\"Label_CloseGameRoom\"");
    EXPECT_EQ(room.Shown("frmLargeCustomDialog.btnLeft.txt.text"), "u\"Label_No\"");
    // A press on a seat while the question is shown must be dropped; otherwise a popup would lie
    // open under the dialog when it closes.
    room.Release("playerSlot2");
    EXPECT_EQ(screen.GetPopup(), kRoomPopupNone) << "the room does not react under the question";
    room.Release("btnLeft");
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogNone);
    EXPECT_EQ(room.Shown("frmLargeCustomDialog._visible"), "false");
    EXPECT_EQ(room.rig.screens.GetCurrentScreen(), kScreenGameRoom);

    // The question can be asked again after a No. This time the right button answers Yes, and as
    // the room had no online side, no leave request may go out.
    room.Release("btnCircle");
    room.Release("btnRight");
    EXPECT_EQ(room.rig.screens.GetCurrentScreen(), kScreenMainMenu);
    EXPECT_EQ(room.rig.online.leaveRequests, 0u);
}

TEST(GameRoomHost, ASaveRunningAtEnterHoldsTheRoomUntilItEnds)
{
    Room room;
    // The save is begun before the room exists, so the screen finds it running when it is entered.
    room.rig.saves.Manager().SavePlayerProgress();
    ASSERT_TRUE(room.rig.saves.Manager().IsSaving());
    GameRoomScreen& screen = room.Create();
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogSavingWait);
    EXPECT_EQ(room.Shown("frmLargeCustomDialog.txt.text"), "u\"Label_Saving\"");
    // If the press got through, the state would change to the leave question.
    room.Release("btnCircle");
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogSavingWait) << "no input while it saves";
    // The room's update does not advance the save, so the wait must still stand after it.
    // UpdateUntilIdle finishes the save, and the room notices at its next update.
    room.Update();
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogSavingWait);
    room.rig.saves.UpdateUntilIdle();
    room.Update();
    EXPECT_EQ(screen.GetDialogState(), kRoomDialogNone);
    EXPECT_EQ(room.Shown("frmLargeCustomDialog._visible"), "false");
    // The wait must also release the block on pending requests, or an invitation would stay held
    // back for good.
    EXPECT_FALSE(room.rig.game.IsPendingRequestBlocked());
}

// Seat 0 the host, seat 1 this member without a character, seat 2 a public seat nobody has taken.
GameSetup* MemberSetup(int32_t timeLimit, int32_t map, bool publicSeatFree)
{
    // The caller gets a plain pointer so that it can still change the setup, then hands it to
    // Enter.
    auto* setup = new GameSetup();
    setup->SetMap(map);
    setup->SetTimeLimit(timeLimit);
    SharedPtr<GameSetupSlot> host = CreateOccupiedSlot(0, 1, WideString(u"Ada"), 26);
    host->GetPlayer()->SetSteamId(1);
    host->GetPlayer()->GetDetails().SetReady(true);
    setup->SetSlot(0, host);
    // Character 0 means that none is chosen yet, which is why the popup opens by itself when this
    // member enters.
    SharedPtr<GameSetupSlot> member = CreateOccupiedSlot(1, 0, WideString(u"Bea"), 26);
    member->SetKind(kSlotPublicOnline);
    member->GetPlayer()->SetSteamId(2);
    setup->SetSlot(1, member);
    if (publicSeatFree)
    {
        // The kind alone opens the seat: it has no player but counts towards the amount, so a map
        // for three players fits. Without the flag the seat stays closed unless the caller fills
        // it.
        setup->GetSlot(2).SetKind(kSlotPublicOnline);
    }
    return setup;
}

// The room is entered as member in seat 1. Presses on other seats, maps and time limits must leave
// the setup alone, and the own seat must stay usable until a character is sent to the host.
TEST(GameRoomMember, OnlyItsOwnSeatAnswersAndItsCharacterPopupOpensAtEnter)
{
    Room room;
    GameRoomScreen& screen = room.Enter(MemberSetup(0, 13, true), false, 1);
    EXPECT_TRUE(room.Called("goto GameRoomClientView"));
    EXPECT_EQ(screen.GetPopup(), kRoomPopupCharacter);
    EXPECT_EQ(room.Shown("frmPlayerSlots.playerSlot2.selectCharacter._visible"), "true");
    EXPECT_FALSE(screen.GetCharacterButton(1, 1).IsAvailable()) << "the host's character";
    room.Update();
    EXPECT_EQ(room.Shown("frmInfoBar.btnStart._visible"), "false") << "no character, no ready";

    // A press on a foreign seat closes the open character popup but opens nothing in its place.
    room.Release("playerSlot3");
    EXPECT_EQ(screen.GetPopup(), kRoomPopupNone);
    // Compared with "true" by inequality, because the variable may be false or may not have been
    // written at all.
    EXPECT_NE(room.Shown("frmPlayerSlots.playerSlot3.setPlayerType._visible"), "true");
    room.Release("map01");
    room.Release("btnTime90");
    EXPECT_EQ(room.Setup().GetMap(), 13);
    EXPECT_EQ(room.Setup().GetTimeLimit(), 0);

    // The text is cleared first, so that what follows is known to come from the roll-overs.
    room.RollOut("playerSlot1");
    room.RollOver("playerSlot1");
    EXPECT_EQ(room.Info(), "u\"$\"");
    room.RollOver("playerSlot3");
    EXPECT_EQ(room.Info(), "u\"$\"");
    room.RollOver("playerSlot2");
    EXPECT_EQ(room.Info(), "u\"Desc_ChooseFaction\"");

    // Its character waits for the host's answer; meanwhile its seat and Start are still.
    room.Release("playerSlot2");
    room.Release("character3");
    // The chosen character is already in the seat while the answer is awaited, yet Start must not
    // ready it: the host may still refuse.
    EXPECT_TRUE(screen.IsWaitingForCharacter());
    EXPECT_EQ(room.Seat(1).GetPlayer()->GetDetails().GetCharacter(), 3);
    room.Release("btnStart");
    EXPECT_FALSE(room.Seat(1).GetPlayer()->GetDetails().IsReady());

    // Leaving an online room leaves it.
    room.rig.screens.SwitchScreen(kScreenMainMenu);
    EXPECT_EQ(room.rig.online.leaveRequests, 1u);
}

TEST(GameRoomMember, ACharacterForASeatWithoutItsPlayerIsRefused)
{
    Room room;
    GameSetup* setup = MemberSetup(0, 0, false);
    // The seat keeps its place but loses its player, so there is nobody to give the character to.
    // The choice must be refused without waiting for the host.
    setup->GetSlot(1).ClearPlayer();
    GameRoomScreen& screen = room.Enter(setup, false, 1);
    EXPECT_EQ(screen.GetPopup(), kRoomPopupCharacter);
    room.sounds.clear();
    room.Release("character3");
    EXPECT_EQ(room.sounds, std::vector<int32_t>{kCannot});
    EXPECT_FALSE(room.Seat(1).HasPlayer());
    EXPECT_FALSE(screen.IsWaitingForCharacter());
}

TEST(GameRoomMember, ReadyAndItsRollOverText)
{
    Room room;
    GameSetup* setup = MemberSetup(0, 0, false);
    // With a character set before entering, the popup stays closed and Start can be used at once.
    setup->GetSlot(1).GetPlayer()->GetDetails().SetCharacter(2);
    GameRoomScreen& screen = room.Enter(setup, false, 1);
    EXPECT_EQ(screen.GetPopup(), kRoomPopupNone);
    room.Release("btnStart");
    EXPECT_TRUE(room.Seat(1).GetPlayer()->GetDetails().IsReady());
    // The pointer is still on the button after the press, so the text has to change with the
    // button's new meaning.
    EXPECT_EQ(room.Info(), "u\"Desc_Unready\"");
}

TEST(GameRoomMember, TimeLimitTextAndBadRoomOptions)
{
    struct Case
    {
        int32_t limit;
        int32_t map;
        bool publicSeatFree;
        const char* text;
        const char* mapName;
        bool reported;
    };
    // With a free public seat the text reads 60 seconds even for limits 2 and 3, and this is not
    // reported. Limit 1 shows an empty text. Map 2 exists but is for two players, so three seats
    // turn it into 13; the last row has both values bad and still counts as one report.
    const Case cases[] = {
        {1, 13, false, "\"\"", "\"Level_Map13\"", false},
        {0, 13, false, "\"Label_60seconds\"", "\"Level_Map13\"", false},
        {3, 14, false, "\"Label_Unlimited\"", "\"Level_Map14\"", false},
        {3, 13, true, "\"Label_60seconds\"", "\"Level_Map13\"", false},
        {2, 13, true, "\"Label_60seconds\"", "\"Level_Map13\"", false},
        // Not a level of three players, a time limit without a meaning: the first unlocked map, 60 s.
        {7, 13, false, "\"Label_60seconds\"", "\"Level_Map13\"", true},
        {0, 2, false, "\"Label_60seconds\"", "\"Level_Map13\"", true},
        {0, -5, false, "\"Label_60seconds\"", "\"Level_Map13\"", true},
        {-1, 999, false, "\"Label_60seconds\"", "\"Level_Map13\"", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.limit) + " " + std::to_string(c.map));
        Room room;
        GameSetup* setup = MemberSetup(c.limit, c.map, c.publicSeatFree);
        // The third seat has to be occupied or open, or the room would have two players and level
        // 13 would not fit.
        if (!c.publicSeatFree)
        {
            setup->SetSlot(2, CreateOccupiedSlot(2, 4, WideString(u"Cy"), 26));
        }
        // Capturing starts before the room is entered, so a report made while entering and one
        // made in the update are both counted.
        testing::internal::CaptureStderr();
        room.Enter(setup, false, 1);
        room.Update();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(room.Shown("txtTimeLimit.text"), c.text);
        EXPECT_EQ(room.Shown("txtMapName.text"), c.mapName);
        size_t reports = 0;
        for (size_t at = log.find("game room:"); at != std::string::npos; at = log.find("game room:", at + 1))
        {
            ++reports;
        }
        // The exact count matters: a bad setup is reported once, not again in the update.
        EXPECT_EQ(reports, c.reported ? 1u : 0u) << log;
    }
}
} // namespace
