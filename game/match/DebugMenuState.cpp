/*
 * Runs the in-match debug menu for the player at turn. The constructor builds one item for each
 * id, Refresh fits flags, selection and texts to the session and the focussed tile and then opens
 * the menu, and Update turns key presses into Activate or StepItem. Actions that change the match
 * through events close the menu and set m_refreshNeeded, so a later Update reopens it with the new
 * state. Switches and stepped values change at once and only have their texts rewritten.
 */
#include "match/DebugMenuState.h"

#include "Core/Format.h"
#include "Input/GameInput.h"
#include "Platform/PlatformServices.h"
#include "events/BoardEvents.h"
#include "events/DebugEvents.h"
#include "events/SelectionCommands.h"
#include "events/TurnEvents.h"
#include "lobby/AchievementManager.h"
#include "lobby/Achievements.h"
#include "match/DebugMenuServices.h"
#include "match/HudStates.h"
#include "match/InteractionServices.h"
#include "model/CannonProperties.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "model/TileProperties.h"
#include "ui/DebugMenu.h"
#include "ui/PlayerTitles.h"
#include "ui/TextKeys.h"
#include "ui/UiSystem.h"
#include "world/LevelScene.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

enum : uint32_t
{
    kActionBack = 1,
    kActionLeft = 2,
    kActionRight = 3,
    kActionUp = 4,
    kActionDown = 5,
    kActionLeave = 17,
    kActionActivate = 46,
};

// Camera scrolling by the window's edges and by keys, without the view switch.
constexpr uint32_t kScrollMask = 3;
constexpr uint32_t kCreditsStep = 20;
// Bounds both the name lookup and the stepping of the level, so levels run from 0 to 3.
constexpr int32_t kHighestComputerLevel = 3;
constexpr int32_t kThemeCount = 4;
constexpr int32_t kRankedMatchesPlayed = 100;

// The starting text and flags of one item. The constructor uses the row number as the item's id,
// so the rows of kInitialItems must stay in the order of the debug item ids.
struct InitialItem
{
    const char* text;
    bool visible;
    bool enabled;
};

// Texts that depend on the match are written once the menu is built.
constexpr InitialItem kInitialItems[kDebugItemCount] = {
    {"Run turn timer", false, true},
    {"Stop turn timer", true, true},
    {"Reset turn timer", true, true},
    {"Make tile destructible", false, false},
    {"Make tile indestructible", false, false},
    {"Drop focussed tile", true, true},
    {"Raise focussed tile", true, true},
    {"Kill player: {0}", true, true},
    {"Kill all other players", true, true},
    {"Set ranked matches played to 100 for all players.", true, true},
    {"Remove all achievements", true, true},
    {"Set focussed tile owner: {0}", true, true},
    {"Add player credits", true, true},
    {"Remove player credits", true, true},
    {"Build active barrack", true, true},
    {"Remove barrack", true, true},
    {"Build active cannon", true, true},
    {"Remove cannon", true, true},
    {"Build active harvester", true, true},
    {"Remove harvester", true, true},
    {"Add soldier", false, false},
    {"Remove soldier", false, false},
    {"Add shell", false, false},
    {"Remove shell", false, false},
    {"Wake Vuzodu Vivuz", true, true},
    {"Exit level", true, true},
    {"Show remaining tiles left", true, true},
    {"Enable remote logging", true, true},
    {"Remote logging IP: ", true, true},
    {"Enable AI pauses", true, true},
    {"Enable frame counting", true, true},
    {"Set visual theme: Default (level restart needed)", true, true},
    {"Enable draw collision world", true, true},
    {"Achievement to unlock: ", true, true},
    {"Unlock selected achievement", true, true},
};

const char* ComputerLevelName(int32_t level)
{
    static const char* const kNames[] = {"beginner", "skilled", "expert", "human"};
    return level >= 0 && level <= kHighestComputerLevel ? kNames[level] : "n/a";
}

// The theme is a plain debug number that may lie outside the table; 4, for example, reads "n/a".
const char* ThemeName(int32_t theme)
{
    static const char* const kNames[kThemeCount] = {"Default", "Grass", "Snow", "Rock"};
    return theme >= 0 && theme < kThemeCount ? kNames[theme] : "n/a";
}

String Joined(const char* first, const String& second, const char* third = "")
{
    String text(first);
    text.Append(second);
    text.Append(third);
    return text;
}

// Switch texts name what activating the item will do, not the present state: while the switch is
// on, the text offers to turn it off.
String Toggle(bool on, const char* whenOn, const char* whenOff)
{
    return String(on ? whenOn : whenOff);
}

} // namespace

// Steps only the part after the last dot and wraps within 0 to 255: 255 goes up to 0, and 0 goes
// down to 255. A last part that is empty, longer than three digits, above 255 or not purely digits
// counts as 0, so "300" becomes 1 going up and 255 going down. Without a dot the whole text is
// replaced by the number.
String StepObserverAddress(const String& address, int32_t direction)
{
    const char* text = address.Text();
    const char* dot = std::strrchr(text, '.');
    const char* last = dot != nullptr ? dot + 1 : text;
    int32_t number = 0;
    const std::size_t digits = std::strspn(last, "0123456789");
    if (digits != 0 && digits <= 3 && last[digits] == '\0')
    {
        // At most three digits get here, so the conversion cannot overflow.
        number = std::atoi(last);
        if (number > 255)
        {
            number = 0;
        }
    }
    number = direction < 0 ? (number == 0 ? 255 : number - 1) : (number == 255 ? 0 : number + 1);
    // Keeps everything up to and including the last dot.
    String stepped = String::Substring(text, last);
    stepped.Append(String(Format("{0}").Arg(number).Text()));
    return stepped;
}

DebugMenuState::DebugMenuState(MatchController* controller, InteractionStateMachine& machine)
    : InteractionState(controller, machine), m_menu(new DebugMenu(String("Debug")))
{
    for (uint32_t id = 0; id < kDebugItemCount; ++id)
    {
        const InitialItem& item = kInitialItems[id];
        m_menu->AddItem(
            SharedPtr<DebugMenuItem>(new DebugMenuItem(String(item.text), id, item.enabled, item.visible)));
    }
    // The controller, session and scene may still be absent here, which is why RebuildTexts checks
    // each of them for null.
    RebuildTexts();
    m_menu->SetChanged(false);
}

DebugMenuState::~DebugMenuState() = default;

DebugMenuServices& DebugMenuState::Settings() const
{
    return Services().GetDebugMenuServices();
}

// The item is used without a null check because the constructor adds one for each id below
// kDebugItemCount.
void DebugMenuState::Show(uint32_t id, bool visible, bool enabled)
{
    DebugMenuItem* item = m_menu->GetItem(id);
    item->SetVisible(visible);
    item->SetEnabled(enabled);
}

// Does nothing unless the selection stands on the first item, so callers can use it freely
// whenever an item gives way to its counterpart.
void DebugMenuState::MoveSelection(uint32_t from, uint32_t to)
{
    const DebugMenuItem* current = m_menu->GetCurrentItem();
    if (current != nullptr && current->GetId() == from)
    {
        m_menu->SetCurrentItem(to);
    }
}

// For pairs such as build and remove, of which one is offered at a time. The enabled flag goes to
// the shown item. The selection moves last, onto an item that is already visible.
void DebugMenuState::ShowOneOf(uint32_t shown, uint32_t hidden, bool enabled)
{
    Show(shown, true, enabled);
    Show(hidden, false, false);
    MoveSelection(hidden, shown);
}

// Walks round the players and returns the first that fits, trying the starting one last. A
// skipOwner of -1 excludes nobody. With four players, a step down from 0 gives (0 + 4 - 1) % 4 =
// 3, and a step up from 3 with player 0 killed gives 1. If nobody fits, or there are no players,
// the starting value comes back unchanged.
uint32_t DebugMenuState::StepPlayer(uint32_t from, int32_t direction, int32_t skipOwner,
                                    bool skipKilled) const
{
    const MatchSession* session = GetController() != nullptr ? GetController()->GetMatchSession() : nullptr;
    const uint32_t count = session != nullptr ? session->GetNumPlayers() : 0;
    if (count == 0)
    {
        return from;
    }
    // Brings a number beyond the present player count back into range.
    uint32_t player = from % count;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The count is added before subtracting because the index is unsigned and would wrap below
        // 0.
        player = direction < 0 ? (player + count - 1) % count : (player + 1) % count;
        const bool killed = skipKilled && session->GetPlayer(player)->IsKilled();
        if (!killed && static_cast<int32_t>(player) != skipOwner)
        {
            return player;
        }
    }
    return from;
}

// Writes the texts that depend on the match, the settings or the choices made with Left and Right.
// It changes no flags and no selection, so it can run after any single switch without a full
// Refresh.
void DebugMenuState::RebuildTexts()
{
    MatchController* controller = GetController();
    const MatchSession* session = controller != nullptr ? controller->GetMatchSession() : nullptr;
    const LevelScene* scene = controller != nullptr ? controller->GetLevelScene() : nullptr;
    const DebugMenuServices& settings = Settings();

    m_menu->SetItemText(kDebugKillPlayer, String(Format("Kill player: {0}").Arg(m_killTarget).Text()));
    m_menu->SetItemText(kDebugSetTileOwner,
                        String(Format("Set focussed tile owner: {0}").Arg(m_ownerTarget).Text()));

    const GameInput* input = Input();
    int32_t level = kComputerNone;
    if (session != nullptr && session->GetNumPlayers() != 0)
    {
        // The level shown is that of the player at turn, the same one StepItem changes.
        level = session->GetPlayer(session->GetCurrentPlayer())->GetComputerLevel();
    }
    String sleeper = Toggle(input != nullptr && input->GetAiDiagnostics(), "Put Vuzodu Vivuz to sleep",
                            "Wake Vuzodu Vivuz");
    sleeper.Append(" (Level: ");
    sleeper.Append(ComputerLevelName(level));
    sleeper.Append(")");
    m_menu->SetItemText(kDebugComputerDiagnostics, sleeper);

    m_menu->SetItemText(kDebugRemainingTiles, Toggle(scene != nullptr && scene->GetShowRemainingTiles(),
                                                     "Hide remaing tiles left", "Show remaining tiles left"));
    m_menu->SetItemText(kDebugRemoteLogging, Toggle(settings.IsRemoteLogging(), "Disable remote logging",
                                                    "Enable remote logging"));
    m_menu->SetItemText(kDebugObserverAddress, Joined("Remote logging IP: ", settings.GetObserverAddress()));
    m_menu->SetItemText(kDebugAiPauses, Toggle(controller != nullptr && controller->AreAiPausesEnabled(),
                                               "Disable AI pauses", "Enable AI pauses"));
    m_menu->SetItemText(kDebugFrameCounting, Toggle(scene != nullptr && scene->GetFrameCounting(),
                                                    "Disable frame counting", "Enable frame counting"));
    m_menu->SetItemText(
        kDebugVisualTheme,
        Joined("Set visual theme: ", String(ThemeName(settings.GetDebugValue())), " (level restart needed)"));
    m_menu->SetItemText(kDebugCollisionWorld,
                        Toggle(scene != nullptr && scene->GetCollisionDebugDraw(),
                               "Disable draw collision world", "Enable draw collision world"));

    // Without the interface's string tables the title is its key.
    const UiSystem* ui = controller != nullptr ? controller->GetUiSystem() : nullptr;
    const String title = ui != nullptr ? GetTrophyTitleText(ui->GetLocalisedText(), m_achievement)
                                       : GetTrophyButtonKey(m_achievement);
    m_menu->SetItemText(kDebugChooseAchievement, Joined("Achievement to unlock: ", title));
}

// Fits the tile items to the focussed tile and moves the kill and owner choices off players they
// no longer suit. Refresh calls it only when a tile is focussed, and it enables again what Refresh
// disabled while there was none.
void DebugMenuState::RefreshTileItems(Tile& tile)
{
    const bool standing = tile.GetState() == kTileStanding;
    const bool owned = tile.HasOwner();
    ShowOneOf(tile.IsDestructible() ? kDebugMakeIndestructible : kDebugMakeDestructible,
              tile.IsDestructible() ? kDebugMakeDestructible : kDebugMakeIndestructible, true);
    // Removing needs no owner but building does: on an unowned tile without a barrack, the build
    // item is shown disabled. Cannon and harvester follow the same rule.
    ShowOneOf(tile.HasBarrack() ? kDebugRemoveBarrack : kDebugBuildBarrack,
              tile.HasBarrack() ? kDebugBuildBarrack : kDebugRemoveBarrack, tile.HasBarrack() || owned);
    ShowOneOf(tile.HasCannon() ? kDebugRemoveCannon : kDebugBuildCannon,
              tile.HasCannon() ? kDebugBuildCannon : kDebugRemoveCannon, tile.HasCannon() || owned);
    ShowOneOf(tile.HasHarvester() ? kDebugRemoveHarvester : kDebugBuildHarvester,
              tile.HasHarvester() ? kDebugBuildHarvester : kDebugRemoveHarvester,
              tile.HasHarvester() || owned);
    m_menu->GetItem(kDebugDropTile)->SetEnabled(standing);
    m_menu->GetItem(kDebugSetTileOwner)->SetEnabled(standing);
    m_menu->GetItem(kDebugRaiseTile)
        ->SetEnabled(standing && tile.GetNumLayers() < static_cast<uint32_t>(GetTileMaximumLayers()));
    const DebugMenuItem* current = m_menu->GetCurrentItem();
    // The raise item has no counterpart to take over the selection, so when it becomes disabled,
    // for example after the tile reached its maximum layers, the selection returns to the first
    // item.
    if (current != nullptr && current->GetId() == kDebugRaiseTile && !current->IsEnabled())
    {
        m_menu->SelectFirst();
    }

    const MatchSession& session = Session();
    // After a kill has been played the target is a dead player, so the choice moves to the next
    // living one. If all are killed it stays.
    if (session.GetNumPlayers() != 0 && session.GetPlayer(m_killTarget % session.GetNumPlayers())->IsKilled())
    {
        m_killTarget = StepPlayer(m_killTarget, 1, -1, true);
    }
    // Giving the tile to its present owner would change nothing, so the choice skips that player.
    if (owned && tile.GetOwner() == static_cast<int32_t>(m_ownerTarget))
    {
        m_ownerTarget = StepPlayer(m_ownerTarget, 1, tile.GetOwner(), false);
    }

    const uint32_t soldiers = tile.GetNumTotalSoldiers();
    // Between empty and full both soldier items are visible. At the maximum only removing is left
    // and at zero only adding, and a selection on the vanished item moves to the other.
    const bool canAddSoldier = soldiers < static_cast<uint32_t>(GetTileMaximumSoldiers());
    Show(kDebugAddSoldier, canAddSoldier, true);
    Show(kDebugRemoveSoldier, soldiers != 0, true);
    if (!canAddSoldier)
    {
        MoveSelection(kDebugAddSoldier, kDebugRemoveSoldier);
    }
    if (soldiers == 0)
    {
        MoveSelection(kDebugRemoveSoldier, kDebugAddSoldier);
    }

    const bool cannon = tile.HasCannon();
    m_menu->GetItem(kDebugAddShell)->SetEnabled(cannon);
    m_menu->GetItem(kDebugRemoveShell)->SetEnabled(cannon);
    // Without a cannon the shell items are only disabled and keep their last visibility. They
    // start hidden, so they first appear when a tile with a cannon is focussed.
    if (cannon)
    {
        const uint32_t shells = tile.GetNumTotalShells();
        const bool canAddShell = shells < static_cast<uint32_t>(GetCannonMaximumShells());
        m_menu->GetItem(kDebugAddShell)->SetVisible(canAddShell);
        m_menu->GetItem(kDebugRemoveShell)->SetVisible(shells != 0);
        if (!canAddShell)
        {
            MoveSelection(kDebugAddShell, kDebugRemoveShell);
        }
        if (shells == 0)
        {
            MoveSelection(kDebugRemoveShell, kDebugAddShell);
        }
    }
}

// Makes the standing tile under the pointer the focussed one before the menu opens, so that the
// tile items act on it. As the focus is set by a command, opening is then left to a later Update;
// otherwise the menu opens at once.
void DebugMenuState::OnEnter()
{
    MatchSession& session = Session();
    const uint32_t current = session.GetCurrentPlayer();
    const Player& player = *session.GetPlayer(current);
    int32_t row = 0;
    int32_t column = 0;
    const Tile* pointed = Services().PickUnderPointer(row, column) == kPickTile
                              ? FindPickedTile(session, row, column)
                              : nullptr;
    if (pointed != nullptr && pointed->GetState() == kTileStanding && player.GetFocussedTile() != pointed)
    {
        Post(new FocusTileCommand(static_cast<int32_t>(current), static_cast<int32_t>(pointed->GetIndex()),
                                  0));
        // Update sees this flag and calls Refresh, which opens the menu.
        m_refreshNeeded = 1;
        RequestWaitForIdle();
        return;
    }
    Refresh();
}

void DebugMenuState::Refresh()
{
    m_refreshNeeded = 0;
    MatchSession& session = Session();
    if (session.IsTurnTimerStopped())
    {
        Show(kDebugRunTurnTimer, true, true);
        // The hidden timer item keeps its enabled flag, and the selection follows to the one now
        // shown.
        m_menu->GetItem(kDebugStopTurnTimer)->SetVisible(false);
        MoveSelection(kDebugStopTurnTimer, kDebugRunTurnTimer);
    }
    else
    {
        Show(kDebugStopTurnTimer, true, true);
        m_menu->GetItem(kDebugRunTurnTimer)->SetVisible(false);
        MoveSelection(kDebugRunTurnTimer, kDebugStopTurnTimer);
    }

    Player& player = *session.GetPlayer(session.GetCurrentPlayer());
    if (player.HasFocussedTile())
    {
        RefreshTileItems(*player.GetFocussedTile());
    }
    else
    {
        static const uint32_t kTileItems[] = {
            kDebugMakeDestructible, kDebugMakeIndestructible, kDebugDropTile,        kDebugRaiseTile,
            kDebugSetTileOwner,     kDebugBuildBarrack,       kDebugRemoveBarrack,   kDebugBuildCannon,
            kDebugRemoveCannon,     kDebugBuildHarvester,     kDebugRemoveHarvester, kDebugAddSoldier,
            kDebugRemoveSoldier,    kDebugAddShell,           kDebugRemoveShell};
        // Tile items are disabled rather than hidden, so whichever of each pair was last shown
        // stays in place.
        for (uint32_t id : kTileItems)
        {
            m_menu->GetItem(id)->SetEnabled(false);
        }
    }
    // Every text is written again: the settings behind the switches may have changed since the last
    // showing (frame counting has its own key), and the program's services are set after the menu
    // was built.
    RebuildTexts();
    if (m_menu)
    {
        m_menu->SetChanged(true);
    }
    // Opened last, when flags, selection and texts already agree with the session.
    session.OpenDebugMenu(m_menu);
}

void DebugMenuState::OnExit()
{
    MatchSession* session = GetController() != nullptr ? GetController()->GetMatchSession() : nullptr;
    // The menu may be closed already, either because OnEnter is still waiting for the focus
    // command or because CloseUntilPlayed closed it after an action.
    if (session != nullptr && session->HasDebugMenu())
    {
        session->CloseDebugMenu();
    }
}

int32_t DebugMenuState::Update()
{
    // Comes before the early returns, so the camera also scrolls in an Update that only refreshes.
    Services().ScrollCamera(kScrollMask);
    // Set after an event was posted together with a wait for idle. Refreshing takes this whole
    // Update, so no key acts on items that were out of date.
    if (m_refreshNeeded != 0)
    {
        Refresh();
        return 0;
    }
    const GameInput* input = Input();
    if (input == nullptr)
    {
        return 0;
    }
    const DebugMenuItem* current = m_menu->GetCurrentItem();
    // With nothing selected the id is one past the last item, which StepItem ignores.
    const uint32_t id = current != nullptr ? current->GetId() : static_cast<uint32_t>(kDebugItemCount);
    if (input->IsActionPressed(kActionActivate))
    {
        if (current != nullptr && current->IsEnabled() && current->IsVisible())
        {
            Activate(id);
        }
    }
    else if (input->IsActionPressed(kActionLeft))
    {
        StepItem(id, -1);
    }
    else if (input->IsActionDown(kActionLeft) && id == kDebugObserverAddress)
    {
        StepItem(id, -1);
    }
    else if (input->IsActionPressed(kActionRight))
    {
        StepItem(id, 1);
    }
    else if (input->IsActionDown(kActionRight) && id == kDebugObserverAddress)
    {
        StepItem(id, 1);
    }
    else if (input->IsActionPressed(kActionUp))
    {
        // Up and Down change the player at turn here, not the selected item.
        Post(new PreviousPlayerEvent());
        RequestWaitForIdle();
    }
    else if (input->IsActionPressed(kActionDown))
    {
        Post(new NextPlayerEvent());
        RequestWaitForIdle();
    }
    else if (input->IsActionPressed(kActionBack) || input->IsActionPressed(kActionLeave))
    {
        RequestState(kInteractionMoveUnits);
        // Returning here skips the pause check, so the press that leaves the menu cannot reach it
        // in the same Update.
        return 0;
    }
    GetController()->CheckPauseRequest();
    return 0;
}

// Takes over the raw event, so callers must pass a newly made one and not keep or delete it.
void DebugMenuState::Post(GameEvent* event)
{
    PostEvent(SharedPtr<GameEvent>(event));
}

// Ends an action whose result comes through events. The menu stays closed until Update finds the
// flag and refreshes it from the changed session.
void DebugMenuState::CloseUntilPlayed()
{
    m_refreshNeeded = 1;
    Session().CloseDebugMenu();
    RequestWaitForIdle();
}

// Carries out the selected item. Cases that break reach CloseUntilPlayed at the end, as their
// effect must be played first. Cases that return leave the menu open because they changed
// something directly, or had nothing to do. A new case must choose between the two accordingly.
void DebugMenuState::Activate(uint32_t id)
{
    MatchController& controller = *GetController();
    MatchSession& session = Session();
    const uint32_t current = session.GetCurrentPlayer();
    Player& player = *session.GetPlayer(current);
    Tile* tile = player.GetFocussedTile();
    const int32_t tileIndex = tile != nullptr ? static_cast<int32_t>(tile->GetIndex()) : -1;
    // The two ranges rely on the tile items having consecutive ids. With the check below, the
    // index of -1 for a missing tile never gets into an event.
    const bool tileItem = (id >= kDebugMakeDestructible && id <= kDebugRaiseTile) ||
                          id == kDebugSetTileOwner || (id >= kDebugBuildBarrack && id <= kDebugRemoveShell);
    if (tileItem && tile == nullptr)
    {
        return;
    }
    LevelScene* scene = controller.GetLevelScene();
    DebugMenuServices& settings = Settings();
    switch (id)
    {
    case kDebugRunTurnTimer:
    case kDebugStopTurnTimer:
    case kDebugResetTurnTimer:
        // The item id itself tells the event which of the three timer actions is meant.
        Post(new DebugTurnTimerEvent(static_cast<int32_t>(id)));
        break;
    case kDebugMakeDestructible:
    case kDebugMakeIndestructible:
        Post(new DebugTileDestructibleEvent(tileIndex, id == kDebugMakeDestructible));
        break;
    case kDebugDropTile:
        Post(new TileDamageEvent(tileIndex, false, 0.0f, 0));
        break;
    case kDebugRaiseTile:
        Post(new DebugRaiseTileEvent(tileIndex));
        break;
    case kDebugKillPlayer:
        Post(new DebugKillPlayerEvent(static_cast<int32_t>(m_killTarget)));
        break;
    case kDebugKillOthers:
        for (uint32_t p = 0; p < session.GetNumPlayers(); ++p)
        {
            // One event is posted for each living opponent; the player at turn and the dead are
            // passed over.
            if (p != current && !session.GetPlayer(p)->IsKilled())
            {
                Post(new DebugKillPlayerEvent(static_cast<int32_t>(p)));
            }
        }
        break;
    case kDebugRankedMatches:
        for (uint32_t p = 0; p < session.GetNumPlayers(); ++p)
        {
            Player& rated = *session.GetPlayer(p);
            if (!rated.HasSkillRatings())
            {
                continue;
            }
            SkillRatings ratings = rated.GetSkillRatings();
            for (uint32_t board = 0; board < SkillRatings::kNumBoards; ++board)
            {
                const SkillRating rating = ratings.Get(board);
                // Only the number of matches changes. Points and certainty are carried over for
                // each board, and the edited copy is then set back on the player.
                ratings.Set(board,
                            SkillRating(rating.GetPoints(), rating.GetCertainty(), kRankedMatchesPlayed));
            }
            rated.SetSkillRatings(ratings);
        }
        return;
    case kDebugRemoveAchievements:
        // Cleared on the account itself, not only in this run.
        for (int32_t a = 0; a < AchievementManager::kAchievementCount; ++a)
        {
            GetPlatformServices().ClearAchievement(AchievementManager::GetApiName(a));
        }
        // Stored once, after all have been cleared.
        GetPlatformServices().StoreStats();
        return;
    case kDebugSetTileOwner:
        Post(new DebugSetTileOwnerEvent(tileIndex, static_cast<int32_t>(m_ownerTarget)));
        break;
    case kDebugAddCredits:
        // The event carries the new total, not the difference: 50 credits are sent as 70.
        Post(new DebugCreditsEvent(static_cast<int32_t>(current),
                                   static_cast<int32_t>(player.GetCredits() + kCreditsStep)));
        break;
    case kDebugRemoveCredits:
        if (player.GetCredits() == 0)
        {
            return;
        }
        Post(new DebugCreditsEvent(static_cast<int32_t>(current),
                                   static_cast<int32_t>(player.GetCredits() < kCreditsStep
                                                            ? 0
                                                            : player.GetCredits() - kCreditsStep)));
        break;
    case kDebugBuildBarrack:
        Post(new DebugBuildBarrackEvent(tileIndex));
        break;
    case kDebugRemoveBarrack:
        Post(new DebugRemoveBarrackEvent(tileIndex));
        break;
    case kDebugBuildCannon:
        Post(new DebugBuildCannonEvent(tileIndex));
        break;
    case kDebugRemoveCannon:
        Post(new DebugRemoveCannonEvent(tileIndex));
        break;
    case kDebugBuildHarvester:
        Post(new DebugBuildHarvesterEvent(tileIndex));
        break;
    case kDebugRemoveHarvester:
        Post(new DebugRemoveHarvesterEvent(tileIndex));
        break;
    case kDebugAddSoldier:
    case kDebugRemoveSoldier:
    {
        const int32_t total = static_cast<int32_t>(tile->GetNumTotalSoldiers());
        const int32_t active = static_cast<int32_t>(tile->GetNumActiveSoldiers());
        if (id == kDebugAddSoldier)
        {
            // An added soldier is not active: 2 active of 3 becomes 2 of 4.
            Post(new DebugSoldiersEvent(tileIndex, active, total + 1));
        }
        else if (total > 0)
        {
            // Inactive soldiers go first: 2 active of 3 becomes 2 of 2, while 3 of 3 also becomes
            // 2 of 2, since the active count may not exceed the total.
            Post(new DebugSoldiersEvent(tileIndex, std::min(active, total - 1), total - 1));
        }
        break;
    }
    case kDebugAddShell:
    case kDebugRemoveShell:
    {
        if (!tile->HasCannon())
        {
            return;
        }
        const int32_t total = static_cast<int32_t>(tile->GetNumTotalShells());
        const int32_t active = static_cast<int32_t>(tile->GetNumActiveShells());
        if (id == kDebugAddShell)
        {
            // Shells are counted like soldiers: added ones are inactive, and inactive ones are
            // removed first.
            Post(new DebugShellsEvent(tileIndex, active, total + 1));
        }
        else if (total > 0)
        {
            Post(new DebugShellsEvent(tileIndex, std::min(active, total - 1), total - 1));
        }
        break;
    }
    case kDebugComputerDiagnostics:
        if (GameInput* input = Input())
        {
            input->SetAiDiagnostics(!input->GetAiDiagnostics());
        }
        RebuildTexts();
        return;
    case kDebugExitLevel:
        controller.Exit(kExitToMainMenu);
        return;
    case kDebugRemainingTiles:
        if (scene != nullptr)
        {
            scene->SetShowRemainingTiles(!scene->GetShowRemainingTiles());
        }
        RebuildTexts();
        return;
    case kDebugRemoteLogging:
        settings.SetRemoteLogging(!settings.IsRemoteLogging());
        RebuildTexts();
        return;
    case kDebugAiPauses:
        controller.SetAiPausesEnabled(!controller.AreAiPausesEnabled());
        RebuildTexts();
        return;
    case kDebugFrameCounting:
        if (scene != nullptr)
        {
            scene->SetFrameCounting(!scene->GetFrameCounting());
        }
        RebuildTexts();
        return;
    case kDebugVisualTheme:
    {
        const int32_t theme = settings.GetDebugValue();
        // Goes 0, 1, 2, 3 and back to 0. A value outside the themes also returns to 0.
        settings.SetDebugValue(theme >= 0 && theme < kThemeCount - 1 ? theme + 1 : 0);
        RebuildTexts();
        return;
    }
    case kDebugCollisionWorld:
        if (scene != nullptr)
        {
            scene->SetCollisionDebugDraw(!scene->GetCollisionDebugDraw());
        }
        RebuildTexts();
        return;
    case kDebugUnlockAchievement:
        if (!IsAchievementUnlocked(m_achievement))
        {
            UnlockAchievement(m_achievement);
        }
        return;
    default:
        // The observer's address and the achievement choice change only with Left and Right.
        return;
    }
    CloseUntilPlayed();
}

// Changes the value behind an item with Left or Right. The kill target, tile owner and achievement
// are only choices that Activate uses later, while the computer level and the observer's address
// take effect at once.
void DebugMenuState::StepItem(uint32_t id, int32_t direction)
{
    MatchSession& session = Session();
    switch (id)
    {
    case kDebugKillPlayer:
        // Killed players are skipped and nobody else is excluded.
        m_killTarget = StepPlayer(m_killTarget, direction, -1, true);
        break;
    case kDebugSetTileOwner:
    {
        const Player& player = *session.GetPlayer(session.GetCurrentPlayer());
        const Tile* tile = player.GetFocussedTile();
        const int32_t owner = tile != nullptr && tile->HasOwner() ? tile->GetOwner() : -1;
        // Here only the tile's present owner is skipped, and killed players can still be chosen.
        m_ownerTarget = StepPlayer(m_ownerTarget, direction, owner, false);
        break;
    }
    case kDebugComputerDiagnostics:
    {
        Player& player = *session.GetPlayer(session.GetCurrentPlayer());
        // Unlike the player choices, the level stops at its ends: a step up from 3 stays at 3. The
        // achievement choice does the same.
        const int32_t level =
            std::clamp(static_cast<int32_t>(player.GetComputerLevel()) + direction, 0, kHighestComputerLevel);
        player.SetComputerLevel(static_cast<ComputerLevel>(level));
        break;
    }
    case kDebugObserverAddress:
    {
        DebugMenuServices& settings = Settings();
        settings.SetObserverAddress(StepObserverAddress(settings.GetObserverAddress(), direction));
        break;
    }
    case kDebugChooseAchievement:
        m_achievement = std::clamp(m_achievement + direction, 0, AchievementManager::kAchievementCount - 1);
        break;
    default:
        return;
    }
    RebuildTexts();
}
