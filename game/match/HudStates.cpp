/*
 * Turns the pointer, the keys and the HUD's buttons into posted commands and requested states.
 * Each frame HudState::Update scrolls the camera, picks what lies under the pointer, moves the
 * player's focus there and refreshes the build menu; only then do the action keys and, last, the
 * derived state's HandleInput get their turn. Button releases come in apart from that, through a
 * delegate connected from OnEnter until OnExit. The HUD states share one file-wide value, the
 * action left last, by which the range view finds its way back. The idle and observing states use
 * the same delegate pattern but work no build menu.
 */
#include "match/HudStates.h"

#include "Core/Delegate.h"
#include "Input/GameInput.h"
#include "events/BuildCommands.h"
#include "events/SelectionCommands.h"
#include "events/TurnEvents.h"
#include "match/InteractionServices.h"
#include "model/Board.h"
#include "model/BuildMenu.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "progress/GameEventListener.h"
#include "ui/UiSystem.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"

#include <algorithm>
#include <iterator>

namespace
{

// Shared by all HUD states and not tied to a match: OnExit writes it, LeaveRangeView reads it, and
// it keeps its value until the next exit or ResetLastLeftAction.
int32_t g_lastLeftAction = kActionMove;


enum : int32_t
{
    kMenuCuePauseMenu = 7,
    kMenuCueCannot = 9,
    kMenuCueSelect = 10,
};

enum : uint32_t
{
    kActionEndTurn = 16,
    kActionLeftButton = 37,
    kActionLeftControl = 72,
    kActionLeftShift = 73,
    kActionFrameCounting = 74,
};

const char* const kEndTurnConfirmCue = "interface_timer_confirm_endturn";
const char* const kRangeViewUndoCue = "interface_generic_undo";

// The build-menu action of each action key, in the order the keys are tried.
struct ActionKey
{
    uint32_t inputAction;
    int32_t buildAction;
};
constexpr ActionKey kActionKeys[] = {
    {59, kActionHarvester}, {60, kActionSelfDestruct}, {61, kActionCannon}, {62, kActionAmmunition},
    {63, kActionShoot},     {64, kActionBarracks},     {65, kActionWalker}, {66, kActionTaxi},
    {68, kActionRangeInformation},
};

Tile* TileAt(const MatchSession& session, int32_t row, int32_t column)
{
    return FindPickedTile(session, row, column);
}

// 1 over nothing or another pickable object, the layers + 1 over a tile.
uint32_t CursorFor(const MatchSession& session, PickResult pick, int32_t row, int32_t column)
{
    if (pick != kPickTile)
    {
        return 1;
    }
    const Tile* tile = TileAt(session, row, column);
    return tile != nullptr ? tile->GetNumLayers() + 1 : 1;
}

void ConnectButtons(MatchController* controller, const SignalListener<const String&>& listener)
{
    if (UiSystem* ui = controller != nullptr ? controller->GetUiSystem() : nullptr)
    {
        ui->ConnectReleased(listener);
    }
}

// May be called twice, as by OnExit and then the destructor: the first call clears the listener,
// so the second returns at once. The listener is cleared even when there is no UI to disconnect
// from.
void DisconnectButtons(MatchController* controller, SignalListener<const String&>& listener)
{
    if (listener.Get() == nullptr)
    {
        return;
    }
    if (UiSystem* ui = controller != nullptr ? controller->GetUiSystem() : nullptr)
    {
        ui->DisconnectReleased(listener);
    }
    listener = SignalListener<const String&>();
}

GameEventListenerGroup* Listeners(MatchController* controller)
{
    return controller != nullptr ? controller->GetListenerGroup() : nullptr;
}

void InvertFrameCounting(MatchController* controller)
{
    if (LevelScene* scene = controller->GetLevelScene())
    {
        scene->SetFrameCounting(!scene->GetFrameCounting());
    }
}

} // namespace

Tile* FindPickedTile(const MatchSession& session, int32_t row, int32_t column)
{
    // The pick's row counts the board's columns and its column the tiles down one column.
    const Board* board = session.GetBoard();
    // The signs are tested before the casts, because a negative number cast to uint32_t would turn
    // into a huge one.
    if (board == nullptr || row < 0 || column < 0 || static_cast<uint32_t>(row) >= board->GetNumColumns() ||
        static_cast<uint32_t>(column) >= board->GetNumRows())
    {
        return nullptr;
    }
    // Tiles are numbered down one column after the other: with 10 rows, pick row 2 and column 3
    // give index 10 * 2 + 3 = 23.
    return board->GetTile(board->GetNumRows() * static_cast<uint32_t>(row) + static_cast<uint32_t>(column));
}

HudState::HudState(MatchController* controller, InteractionStateMachine& machine, int32_t actionKind,
                   bool escapePauses)
    : InteractionState(controller, machine), m_actionKind(actionKind), m_escapePauses(escapePauses)
{
}

// A state destroyed without having exited would otherwise leave the UI a delegate bound to a dead
// object.
HudState::~HudState()
{
    DisconnectButtons(GetController(), m_buttonDelegate);
}

int32_t HudState::GetLastLeftAction()
{
    return g_lastLeftAction;
}

void HudState::ResetLastLeftAction()
{
    g_lastLeftAction = kActionMove;
}

int32_t HudState::BeforeFocus(PickResult pick, int32_t row, int32_t column, bool click)
{
    (void)pick;
    (void)row;
    (void)column;
    (void)click;
    return 0;
}

// Board and scene share the tile index, so the board's state decides which of the scene's nodes
// are visited. A tile that is not standing, or whose slot holds no node, is passed over; without a
// scene or a board nothing is visited.
void HudState::ForEachStandingTileNode(const std::function<void(TileNode&)>& apply)
{
    LevelScene* scene = GetController()->GetLevelScene();
    const Board* board = Session().GetBoard();
    if (scene == nullptr || board == nullptr)
    {
        return;
    }
    for (uint32_t index = 0; index < board->GetNumTiles(); ++index)
    {
        if (board->GetTile(index)->GetState() != kTileStanding)
        {
            continue;
        }
        TileNode* node = scene->GetTileNodeSlot(index);
        if (node == nullptr)
        {
            continue;
        }
        apply(*node);
    }
}

// The derived state's OnActivated runs before the buttons are connected and before the highlights
// and the menu are brought in step with the action.
void HudState::OnEnter()
{
    m_buttonDelegate = MakeDelegate(this, &HudState::OnButton);
    OnActivated();
    ConnectButtons(GetController(), m_buttonDelegate);
    ForEachStandingTileNode([this](TileNode& node) { node.UpdateActionHighlight(m_actionKind); });
    BuildMenu& menu = Session().GetBuildMenu();
    // Enabled by hand because Update begins by going back to moving when this state's action is
    // disabled; a stale entry in the menu would end the state on its first frame.
    menu.SetActionEnabled(static_cast<uint32_t>(m_actionKind), true);
    menu.SetSelectedAction(m_actionKind);
    if (!menu.IsActive())
    {
        menu.Activate();
    }
}

void HudState::OnExit()
{
    DisconnectButtons(GetController(), m_buttonDelegate);
    MatchSession& session = Session();
    const uint32_t current = session.GetCurrentPlayer();
    // The focus is given up through a command, as in Update, and the next state's entry is
    // deferred along with the wait for it.
    if (session.GetPlayer(current)->HasFocussedTile())
    {
        PostEvent(SharedPtr<GameEvent>(new FocusTileCommand(static_cast<int32_t>(current), 0, 5)));
        RequestWaitForIdle();
        RequestDeferEnter();
    }
    ForEachStandingTileNode([](TileNode& node) { node.HideAllHighlights(); });
    OnDeactivated();
    // Written last, for every HUD state including the range view, so the range view has to read
    // the value before its own exit replaces it.
    g_lastLeftAction = m_actionKind;
}

int32_t HudState::SwitchToActionState(int32_t action)
{
    if (action < 0 || action >= static_cast<int32_t>(BuildMenu::kNumActions))
    {
        return 0;
    }
    const BuildMenu& menu = Session().GetBuildMenu();
    // Move passes even when the menu has it disabled, so there is a state to fall back on. An
    // action already selected is refused, which keeps a state from being left and entered again
    // for nothing.
    if ((!menu.IsActionEnabled(static_cast<uint32_t>(action)) && action != kActionMove) ||
        menu.GetSelectedAction() == action)
    {
        return 0;
    }
    RequestState(static_cast<int32_t>(GetInteractionStateForAction(static_cast<uint32_t>(action))));
    RequestWaitForIdle();
    RequestDeferEnter();
    return 1;
}

void HudState::SetStandingTileHighlightsEnabled(bool enabled)
{
    ForEachStandingTileNode([enabled](TileNode& node) { node.SetHighlightsEnabled(enabled); });
}

// Unlike the other build items a carrier has no state of its own: the command is posted at once
// and the active state stays.
int32_t HudState::BuyCarrier()
{
    if (!Session().GetBuildMenu().IsActionEnabled(kActionTaxi))
    {
        Services().PlayMenuCue(kMenuCueCannot);
        return 0;
    }
    Services().PlayMenuCue(kMenuCueSelect);
    PostEvent(SharedPtr<GameEvent>(new BuildTaxiCommand(static_cast<int32_t>(Session().GetCurrentPlayer()))));
    RequestWaitForIdle();
    return 2;
}

// In the tutorial the request is only reported to the listeners and the turn is not ended here; in
// the other modes the cue sounds and the turn ends.
void HudState::EndTurnByHand()
{
    MatchController& controller = *GetController();
    if (controller.GetGameMode() == kGameModeTutorial)
    {
        if (GameEventListenerGroup* listeners = Listeners(&controller))
        {
            listeners->OnEndTurnRequested();
        }
        return;
    }
    Services().PlayInterfaceCue(kEndTurnConfirmCue);
    EndCurrentTurn(controller, true);
}

int32_t HudState::Update()
{
    GameInput* input = Input();
    if (input == nullptr)
    {
        return 0;
    }
    MatchController& controller = *GetController();
    MatchSession& session = Session();
    BuildMenu& menu = session.GetBuildMenu();
    InteractionServices& services = Services();

    services.ScrollCamera(kCameraScroll | kCameraViewSwitch);
    // The last structure this state could afford has been placed: back to moving.
    if (!menu.IsActionEnabled(static_cast<uint32_t>(m_actionKind)) && m_actionKind != kActionMove &&
        menu.GetSelectedAction() != kActionMove)
    {
        RequestState(static_cast<int32_t>(GetInteractionStateForAction(kActionMove)));
        RequestWaitForIdle();
        RequestDeferEnter();
        return 0;
    }
    if (input->IsActionPressed(kActionFrameCounting))
    {
        InvertFrameCounting(&controller);
    }
    int32_t row = 0;
    int32_t column = 0;
    const PickResult pick = services.PickUnderPointer(row, column);
    const bool overHud = services.IsPointerOverHud();
    if (overHud)
    {
        input->SetCursor(0);
    }
    // A click counts on release, and not over the HUD, so pressing a HUD button does not also act
    // on the tile behind it.
    const bool click = input->IsActionReleased(kActionLeftButton) && !overHud;
    // Runs before this frame's focus command is posted, so a derived state still finds the focus
    // as it was.
    BeforeFocus(pick, row, column, click);

    const uint32_t current = session.GetCurrentPlayer();
    Player& player = *session.GetPlayer(current);
    // A pick that is neither a tile nor nothing falls through both branches and leaves the focus
    // and the cursor alone.
    if (pick == kPickTile)
    {
        Tile* tile = TileAt(session, row, column);
        if (tile != nullptr)
        {
            if (GameEventListenerGroup* listeners = Listeners(&controller))
            {
                listeners->OnTilePointed(static_cast<int32_t>(tile->GetIndex()));
            }
            if (!overHud)
            {
                // Cursor 0 belongs to the HUD and 1 to empty space, so tiles start above them: a
                // tile of 3 layers gets cursor 4.
                input->SetCursor(tile->GetNumLayers() + 1);
            }
            // Posted only when the focus changes; otherwise a resting pointer would post a command
            // and ask for a wait every frame. Over a tile that is not standing the old focus
            // stays.
            if ((!player.HasFocussedTile() || player.GetFocussedTile() != tile) && tile->GetState() == kTileStanding)
            {
                PostEvent(SharedPtr<GameEvent>(
                    new FocusTileCommand(static_cast<int32_t>(current), static_cast<int32_t>(tile->GetIndex()), 0)));
                RequestWaitForIdle();
            }
        }
    }
    else if (pick == kPickNothing)
    {
        if (!overHud)
        {
            input->SetCursor(1);
        }
        if (player.HasFocussedTile())
        {
            PostEvent(SharedPtr<GameEvent>(new FocusTileCommand(static_cast<int32_t>(current), 0, 5)));
            RequestWaitForIdle();
        }
    }
    // Has to come before the keys and HandleInput, which decide by what the menu has enabled.
    menu.Refresh(player);
    const int32_t keys = HandleActionKeys();
    if (keys != 0)
    {
        return keys;
    }
    return HandleInput(pick, row, column, click);
}

// Returns 0 when no action key took effect, 1 when a state was requested and 2 when a carrier was
// bought; anything but 0 makes Update skip HandleInput for that frame. Input() is used without a
// test, so call it only after Update has found an input.
int32_t HudState::HandleActionKeys()
{
    GameInput& input = *Input();
    InteractionServices& services = Services();
    const BuildMenu& menu = Session().GetBuildMenu();
    int32_t result = 0;
    int32_t cue = -1;
    for (const ActionKey& key : kActionKeys)
    {
        if (!input.IsActionPressed(key.inputAction))
        {
            continue;
        }
        if (key.buildAction == kActionTaxi)
        {
            result = BuyCarrier();
            cue = result != 0 ? kMenuCueSelect : kMenuCueCannot;
        }
        else if (menu.IsActionEnabled(static_cast<uint32_t>(key.buildAction)) &&
                 menu.GetSelectedAction() != key.buildAction)
        {
            RequestState(static_cast<int32_t>(GetInteractionStateForAction(static_cast<uint32_t>(key.buildAction))));
            RequestWaitForIdle();
            RequestDeferEnter();
            result = 1;
            cue = kMenuCueSelect;
        }
        else
        {
            cue = menu.GetSelectedAction() == key.buildAction ? kMenuCueSelect : kMenuCueCannot;
        }
        // Only the first pressed key in table order counts, even if its action is refused: with 59
        // and 61 pressed together the harvester is tried and the cannon is not.
        break;
    }
    if (input.IsActionPressed(kActionEndTurn))
    {
        EndTurnByHand();
    }
    if (cue >= 0)
    {
        services.PlayMenuCue(cue);
    }
    // The pause request is looked at only when no action key took effect, so one frame does not
    // both switch the state and pause.
    if (result == 0 && m_escapePauses)
    {
        GetController()->CheckPauseRequest();
    }
    return result;
}

void HudState::OnButton(const String& button)
{
    InteractionServices& services = Services();
    services.OpenPlayerChat(button);
    // Buttons do not pass through Update, so the wait is tested here: after a purchase or a
    // switch, further clicks are dropped until it is over. The chat comes before the test and
    // still opens meanwhile.
    if (IsWaitingForIdle())
    {
        return;
    }
    MatchController& controller = *GetController();
    if (GameEventListenerGroup* listeners = Listeners(&controller))
    {
        listeners->OnHudButtonReleased(button);
    }
    if (button.EqualsText("btnEndTurn"))
    {
        EndTurnByHand();
        return;
    }
    if (button.EqualsText("btnTaxi"))
    {
        BuyCarrier();
        return;
    }
    static const char* const kBuildButtons[] = {"btnSelfDestruct", "btnHarvester", "btnAmmo",  "btnCannon",
                                                "btnWalker",       "btnBarracks",  "btnShoot"};
    // The frame draws the move and range-view items as buttons too: a click does what their key does.
    bool item = true;
    // The names of the build buttons only tell that an item was clicked; which action it means
    // comes from the item the menu has focussed. If that is −1, SwitchToActionState refuses it and
    // the "cannot" cue sounds.
    int32_t action = Session().GetBuildMenu().GetFocussedAction();
    if (button.EqualsText("btnMove"))
    {
        action = kActionMove;
    }
    else if (button.EqualsText("btnRangeView"))
    {
        action = kActionRangeInformation;
    }
    else
    {
        item = std::any_of(std::begin(kBuildButtons), std::end(kBuildButtons),
                           [&](const char* name) { return button.EqualsText(name); });
    }
    if (!item)
    {
        OnOtherButton(button);
        return;
    }
    // Clicking the item already selected changes nothing but the range view, which works as a
    // toggle and is left again.
    if (action != Session().GetBuildMenu().GetSelectedAction())
    {
        services.PlayMenuCue(SwitchToActionState(action) != 0 ? kMenuCueSelect : kMenuCueCannot);
    }
    else if (action == kActionRangeInformation)
    {
        LeaveRangeView();
    }
    else
    {
        services.PlayMenuCue(kMenuCueSelect);
    }
}

// Opened from the cannon state, the range view finds kActionCannon as the action left last and
// goes back there; if the cannon has since been disabled, the switch returns 0 and moving is
// requested instead.
void HudState::LeaveRangeView()
{
    Services().PlayInterfaceCue(kRangeViewUndoCue);
    if (SwitchToActionState(GetLastLeftAction()) == 0)
    {
        SwitchToActionState(kActionMove);
    }
}

IdleState::~IdleState()
{
    DisconnectButtons(GetController(), m_buttonDelegate);
}

void IdleState::OnEnter()
{
    m_buttonDelegate = MakeDelegate(this, &IdleState::OnButton);
    ConnectButtons(GetController(), m_buttonDelegate);
}

void IdleState::OnExit()
{
    DisconnectButtons(GetController(), m_buttonDelegate);
}

int32_t IdleState::Update()
{
    GameInput* input = Input();
    if (input == nullptr)
    {
        return 0;
    }
    MatchController& controller = *GetController();
    InteractionServices& services = Services();
    services.ScrollCamera(kCameraScroll | kCameraViewSwitch);
    if (input->IsActionPressed(kActionFrameCounting))
    {
        InvertFrameCounting(&controller);
    }
    if (input->IsActionReleased(kActionLeftButton) && input->IsActionDown(kActionLeftControl) &&
        input->IsActionDown(kActionLeftShift))
    {
        services.PickBird();
    }
    int32_t row = 0;
    int32_t column = 0;
    const PickResult pick = services.PickUnderPointer(row, column);
    // Row and column mean something only for a tile pick, and CursorFor reads them for no other.
    input->SetCursor(services.IsPointerOverHud() ? 0 : CursorFor(Session(), pick, row, column));
    // Outside online games the end-turn key, which has no turn of the local player to end here,
    // switches off the computer players' pauses instead; OnButton does the same for the button.
    if (input->IsActionPressed(kActionEndTurn) && controller.GetGameMode() != kGameModeOnline)
    {
        controller.SetAiPausesEnabled(false);
    }
    controller.CheckPauseRequest();
    return 0;
}

void IdleState::OnButton(const String& button)
{
    Services().OpenPlayerChat(button);
    MatchController& controller = *GetController();
    if (GameEventListenerGroup* listeners = Listeners(&controller))
    {
        listeners->OnHudButtonReleased(button);
    }
    if (button.EqualsText("btnEndTurn") && controller.GetGameMode() != kGameModeOnline)
    {
        controller.SetAiPausesEnabled(false);
    }
}

ObserveState::~ObserveState()
{
    DisconnectButtons(GetController(), m_buttonDelegate);
}

void ObserveState::OnEnter()
{
    m_buttonDelegate = MakeDelegate(this, &ObserveState::OnButton);
    ConnectButtons(GetController(), m_buttonDelegate);
}

void ObserveState::OnExit()
{
    DisconnectButtons(GetController(), m_buttonDelegate);
}

int32_t ObserveState::Update()
{
    GameInput* input = Input();
    if (input == nullptr)
    {
        return 0;
    }
    InteractionServices& services = Services();
    services.ScrollCamera(kCameraScroll | kCameraViewSwitch);
    int32_t row = 0;
    int32_t column = 0;
    const PickResult pick = services.PickUnderPointer(row, column);
    // Unlike IdleState, this does not ask whether the pointer is over the HUD, so the cursor
    // follows the pick there too.
    input->SetCursor(CursorFor(Session(), pick, row, column));
    GetController()->CheckPauseRequest();
    return 0;
}

void ObserveState::OnButton(const String& button)
{
    if (GameEventListenerGroup* listeners = Listeners(GetController()))
    {
        listeners->OnHudButtonReleased(button);
    }
}
