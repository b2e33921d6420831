/*
 * Checks how the build menu turns the state of a player's tiles into a reason code and an enabled
 * flag for each kind of action, and how the HUD's roll-over signals move its focus. The table
 * cases change tiles and credits directly and then call Refresh, which brings the codes up to
 * date. The expected codes are indexed by action kind, so their order must follow the enumeration.
 * The focus test also needs a sound system that outlives the match.
 */
#include "Audio/SoundContainer.h"
#include "Audio/SoundSystem.h"
#include "SessionTestSupport.h"
#include "match/BuildMenuFocus.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace
{
using Reasons = std::array<int32_t, BuildMenu::kNumActions>;

// Player 0 (local human) owns tiles 0 and 1; tile 1 is bare unless a case builds on it.
struct MenuCase
{
    const char* name;
    uint32_t credits;
    // Runs after the credits are set and before Refresh, with two tiles of player 0 and the player
    // itself.
    std::function<void(Tile&, Tile&, Player&)> build;
    // By ActionKind: self-destruct, harvester, ammunition, cannon, walker, barracks, taxi, move, shoot,
    // range.
    Reasons reasons;
};

// Activation is what makes the barrack count: with one merely added, the table expects reason 1
// for the walker, the same as on bare land.
void ActiveBarrack(Tile& tile, uint32_t soldiers, uint32_t builtThisTurn)
{
    tile.AddBarrack();
    tile.SetBarrackActive(true);
    tile.SetNumTotalSoldiers(soldiers);
    tile.SetSoldiersBuiltThisTurn(builtThisTurn);
}

void ActiveCannon(Tile& tile, uint32_t shells, uint32_t activeShells)
{
    tile.AddCannon();
    tile.SetCannonActive(true);
    tile.SetNumTotalShells(shells);
    tile.SetNumActiveShells(activeShells);
}

void Harvester(Tile& tile, bool active)
{
    tile.AddHarvester();
    tile.SetHarvesterActive(active);
}

// Prices of the rules config: barrack 15, harvester 10, cannon 20, shell 2, soldier 3, taxi 25;
// 16 soldiers a tile, 4 soldiers a barrack a turn, 5 shells a cannon, 3 taxis and 1 a turn.
const MenuCase kCases[] = {
    {"bare land, no credits", 0, [](Tile&, Tile&, Player&) {}, {2, 8, 3, 8, 1, 8, 1, 5, 4, 12}},
    {"everything built and ready, rich",
     999,
     [](Tile& a, Tile& b, Player&)
     {
         // Both tiles end up with all three structures, so there is no place for another:
         // harvester, cannon and barracks get 6 despite 999 credits.
         ActiveBarrack(a, 1, 0);
         Harvester(a, true);
         ActiveCannon(a, 2, 1);
         a.SetNumActiveSoldiers(1);
         ActiveBarrack(b, 0, 0);
         Harvester(b, false);
         ActiveCannon(b, 0, 0);
     },
     {0, 6, 0, 6, 0, 6, 0, 0, 0, 12}},
    {"structures not yet active",
     999,
     [](Tile& a, Tile&, Player&)
     {
         // Only this tile is built up. The other stays bare, which keeps the three building kinds
         // available.
         a.AddBarrack();
         a.AddCannon();
         a.AddHarvester();
     },
     {2, 0, 3, 0, 1, 0, 1, 5, 4, 12}},
    {"full barrack, full cannon, all taxis",
     999,
     [](Tile& a, Tile&, Player& p)
     {
         ActiveBarrack(a, 16, 0);
         ActiveCannon(a, 5, 0);
         p.SetNumTaxis(3);
     },
     {2, 0, 11, 0, 7, 0, 10, 5, 4, 12}},
    {"barrack at its turn limit, taxi bought this turn",
     999,
     [](Tile& a, Tile&, Player& p)
     {
         // Four soldiers are the whole allowance of a turn, so the walker gets 9 although the tile
         // has room for more. The taxi's 10 covers both of its limits: one bought this turn here,
         // three owned in the case before.
         ActiveBarrack(a, 1, 4);
         p.SetTaxisBuiltThisTurn(1);
     },
     {2, 0, 3, 0, 9, 0, 10, 5, 4, 12}},
    {"one credit short everywhere",
     1,
     [](Tile& a, Tile&, Player&)
     {
         // One credit is below even the cheapest price, the shell's 2. Shooting still gets 0,
         // since a shell is already active.
         ActiveBarrack(a, 1, 0);
         ActiveCannon(a, 1, 1);
     },
     {2, 8, 8, 8, 8, 8, 8, 5, 0, 12}},
    // The menu combines over barracks: one full but under its turn limit, one with room but at it.
    {"two barracks each refusing a walker for another reason",
     3,
     [](Tile& a, Tile& b, Player&)
     {
         // This barrack is full at 16 but has built none this turn; the next holds 1 soldier but
         // has built its 4. Room and turn allowance are each found somewhere, and 3 credits pay
         // for one soldier, so the walker gets 0.
         ActiveBarrack(a, 16, 0);
         ActiveBarrack(b, 1, 4);
     },
     {2, 8, 3, 8, 0, 6, 8, 5, 4, 12}},
};

TEST(BuildMenu, ReasonsAndEnabledFlagsForATableOfTiles)
{
    for (const MenuCase& c : kCases)
    {
        WiredMatch match({kPlayerLocalHuman, kPlayerComputer});
        MatchSession& session = match.Session();
        Tile& a = *session.GetBoard()->GetTile(0);
        Tile& b = *session.GetBoard()->GetTile(4);
        b.SetOwner(0);
        Player& player = *session.GetPlayer(0);
        player.SetCredits(c.credits);
        c.build(a, b, player);

        BuildMenu& menu = session.GetBuildMenu();
        menu.Refresh(player);
        for (uint32_t kind = 0; kind < BuildMenu::kNumActions; ++kind)
        {
            EXPECT_EQ(menu.GetReason(kind), c.reasons[kind]) << c.name << ", kind " << kind;
            // Range information is the exception: it is enabled while its reason stays 12 in each
            // case.
            const bool enabled = kind == kActionRangeInformation || c.reasons[kind] == kReasonAvailable;
            EXPECT_EQ(menu.IsActionEnabled(kind), enabled) << c.name << ", kind " << kind;
        }
    }
    // The walker is offered there although neither barrack can take one.
    WiredMatch match({kPlayerLocalHuman, kPlayerComputer});
    Tile& a = *match.Session().GetBoard()->GetTile(0);
    ActiveBarrack(a, 16, 0);
    // The question for a single tile does not combine barracks, so the full one refuses the
    // walker.
    EXPECT_FALSE(CanPerformAction(match.Session(), a, kActionWalker));
}

TEST(BuildMenu, StartsDisabledWithReasonZeroAndMoveSelected)
{
    WiredMatch match({kPlayerLocalHuman, kPlayerComputer});
    const BuildMenu& menu = match.Session().GetBuildMenu();
    for (uint32_t kind = 0; kind < BuildMenu::kNumActions; ++kind)
    {
        EXPECT_FALSE(menu.IsActionEnabled(kind));
        // Before the first Refresh a reason of 0 does not mean available, as the flags are still
        // off.
        EXPECT_EQ(menu.GetReason(kind), 0);
    }
    EXPECT_EQ(menu.GetSelectedAction(), static_cast<int32_t>(kActionMove));
    EXPECT_EQ(menu.GetFocussedAction(), BuildMenu::kNoAction);
    // Ten bits, one for each action kind.
    EXPECT_EQ(menu.GetAllowedActions(), 0x3FFu);
    EXPECT_FALSE(menu.IsActive());
    EXPECT_FALSE(menu.IsInteractive());
}

TEST(BuildMenu, ADisallowedKindKeepsReason12AndItsOldFlag)
{
    WiredMatch match({kPlayerLocalHuman, kPlayerComputer});
    MatchSession& session = match.Session();
    BuildMenu& menu = session.GetBuildMenu();
    match.Turns().StartTurn();
    ASSERT_TRUE(menu.IsActionEnabled(kActionTaxi));
    // This is 0x3FF without bit 6 (0x40), the taxi's bit.
    menu.SetAllowedActions(0x3BF);

    menu.Refresh(*session.GetPlayer(0));
    EXPECT_EQ(menu.GetReason(kActionTaxi), kReasonNotEvaluated);
    EXPECT_TRUE(menu.IsActionEnabled(kActionTaxi));
    // Setting the flag of a disallowed kind has no effect, so it stays as the turn start left it.
    menu.SetActionEnabled(kActionTaxi, false);
    EXPECT_TRUE(menu.IsActionEnabled(kActionTaxi));
    // Allowed kinds were evaluated: no barrack anywhere.
    EXPECT_EQ(menu.GetReason(kActionWalker), kReasonNoActiveBarrack);
}

TEST(BuildMenu, OtherPlayersTurnsLeaveTheMenuAsTheTurnStartSetIt)
{
    WiredMatch match({kPlayerLocalHuman, kPlayerComputer, kPlayerRemoteHuman});
    MatchSession& session = match.Session();
    BuildMenu& menu = session.GetBuildMenu();
    for (uint32_t player : {1u, 2u})
    {
        // Player 1 is a computer and player 2 a remote human. The flags start off, so finding them
        // on shows the turn start's work, and reasons of 0 show that Refresh evaluated nothing for
        // them.
        session.SetCurrentPlayer(player);
        match.Turns().StartTurn();
        menu.Refresh(*session.GetPlayer(player));
        for (uint32_t kind = 0; kind < BuildMenu::kNumActions; ++kind)
        {
            EXPECT_TRUE(menu.IsActionEnabled(kind));
            EXPECT_EQ(menu.GetReason(kind), 0);
        }
    }
}

TEST(BuildMenu, RollingOverAButtonFocusesItAndPlaysTheNavigateSoundOnce)
{
    // Created before the inner block and destroyed after it, so that the match and its navigate
    // sound are gone before the sound system is.
    CreateSoundSystem(SoundOutput::Silent);
    {
        WiredMatch match({kPlayerLocalHuman, kPlayerComputer});
        BuildMenu& menu = match.Session().GetBuildMenu();
        BuildMenuFocus& focus = *match.controller.GetBuildMenuFocus();
        menu.Refresh(*match.Session().GetPlayer(0));
        // The HUD's signals reach the menu.
        match.ui.OnButtonRolledOver(String("btnMove"));
        // The repeated signal must not play again: the next channel id, checked below, advances
        // with each play.
        match.ui.OnButtonRolledOver(String("btnMove"));
        EXPECT_EQ(menu.GetFocussedAction(), static_cast<int32_t>(kActionMove));
        EXPECT_EQ(menu.GetFocussedReason(), kReasonNoSoldiersToMove);
        EXPECT_EQ(focus.GetNavigateSound().GetNextChannelId(), 2u);

        // An unknown clip keeps the focus.
        focus.OnButtonFocus(String("btnSomethingElse"));
        EXPECT_EQ(menu.GetFocussedAction(), static_cast<int32_t>(kActionMove));

        match.ui.OnButtonRolledOut(String("btnMove"));
        EXPECT_EQ(menu.GetFocussedAction(), BuildMenu::kNoAction);
        EXPECT_EQ(menu.GetFocussedReason(), 0);

        // No sound during another player's turn.
        match.Session().SetCurrentPlayer(1);
        // The focus still moves in another player's turn; just the sound is held back, so the
        // channel id stays at 2.
        focus.OnButtonFocus(String("btnShoot"));
        EXPECT_EQ(menu.GetFocussedAction(), static_cast<int32_t>(kActionShoot));
        EXPECT_EQ(focus.GetNavigateSound().GetNextChannelId(), 2u);

        // A new session's menu gets the HUD's signals; the old one's focus is let go.
        auto* next = new MatchSession(kGameModeLocal, 1);
        next->AddPlayer(0, WideString(u"p"), static_cast<Faction>(0), kPlayerLocalHuman, true, true, 0);
        match.controller.SetMatchSession(next);
        match.ui.OnButtonRolledOver(String("btnTaxi"));
        EXPECT_EQ(next->GetBuildMenu().GetFocussedAction(), static_cast<int32_t>(kActionTaxi));
        // The focus object is fetched from the controller again, because the earlier reference was
        // taken under the replaced session.
        EXPECT_EQ(match.controller.GetBuildMenuFocus()->GetNavigateSound().GetNextChannelId(), 2u);
    }
    DestroySoundSystem();
}

} // namespace
