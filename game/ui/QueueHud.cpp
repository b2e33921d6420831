/*
 * Drives an overlay movie by sending frame labels and text to fixed clip paths, and keeps its own
 * open, slot and unreachable state so that callers can ask without reading the movie. Both
 * constructors end in Construct, which needs the view in place and uses Reset to bring movie and
 * fields to one starting state. Update hands the pointer to the movie and advances it; Display
 * draws it. Button commands travel the other way, from the movie through the shared handler into
 * the signals that listeners connect to.
 */
#include "ui/QueueHud.h"

#include "Input/GameInput.h"
#include "Movie/GFxMovieView.h"
#include "Movie/MovieClip.h"
#include "Render/RenderTarget.h"
#include "model/LevelRecords.h"
#include "ui/CameraControl.h"
#include "ui/UiSystem.h"

#include <string>

namespace
{
// Indexed by QueueSlotState, so the order must follow the enum's values 0 to 3.
const char* const kSlotLabels[] = {"Filled", "Empty", "Ready", "Inactive"};

// Slots count from 0 but the movie's clips from 1: slot 0 addresses player1, slot 3 player4. The
// path ends in the method to invoke, not in the clip.
std::string SlotPath(uint32_t slot)
{
    return "_root.indicator.indicatorPanel.playerStatus.player" + std::to_string(slot + 1) + ".gotoAndStop";
}
} // namespace

QueueHud::QueueHud(UiSystem& ui, GameInput* input, RenderDevice* device)
    : m_view(new MovieMenuView(ui.LoadMovie(String("queueHUD\\queueHUD")))), m_input(input), m_device(device)
{
    Construct();
}

QueueHud::QueueHud(std::unique_ptr<MenuView> view, GameInput* input, RenderDevice* device)
    : m_view(std::move(view)), m_input(input), m_device(device)
{
    Construct();
}

void QueueHud::Construct()
{
    if (m_device != nullptr)
    {
        m_resetListener.reset(new ResetListener(*m_device, *this));
    }
    m_ready = MenuButton::MenuButtonFrom(String("_root.indicator.indicatorPanel.btnReady"), false, false, true);
    m_leave = MenuButton::MenuButtonFrom(String("_root.indicator.indicatorPanel.btnLeave"), false, false, true);
    m_close = MenuButton::MenuButtonFrom(String("_root.indicator.indicatorPanel.btnClose"), false, false, true);
    UpdateViewport();
    m_view->Invoke("_root.InitIndicator", nullptr, 0);
    // The handler holds the addresses of this object's four signals and is shared with the movie,
    // which is why the destructor has to take it back.
    m_handler = SharedPtr<ButtonEventHandler>(
        new ButtonEventHandler(&m_rolledOver, &m_rolledOut, &m_released, &m_pressed));
    if (GFxMovieView* movie = m_view->GetMovie())
    {
        movie->SetState(GFxState_FSCommandHandler, m_handler);
    }
    for (QueueSlotState& state : m_slotStates)
    {
        state = kQueueSlotInactive;
    }
    Reset();
}

QueueHud::~QueueHud()
{
    // The movie is shared and can outlive the overlay. Clearing its handler state here keeps it
    // from reaching signals that are about to be destroyed.
    if (GFxMovieView* movie = m_view->GetMovie())
    {
        movie->SetState(GFxState_FSCommandHandler, SharedPtr<GFxState>());
    }
}

void QueueHud::Update(float seconds)
{
    if (m_input != nullptr)
    {
        // The mouse is forwarded even while the overlay is hidden; visibility decides only whether
        // the overlay claims the pointer.
        if (GFxMovieView* movie = m_view->GetMovie())
        {
            ForwardMouseToMovie(*movie, *m_input);
        }
        if (m_visible)
        {
            float x = 0.0f;
            float y = 0.0f;
            m_input->GetPointerPosition(x, y);
            if (m_view->HitTest(x, y, HitTest_ShapesNoInvisible))
            {
                // The board and the menus below ignore the mouse buttons this frame.
                m_input->SetMouseOverUi(true);
            }
        }
    }
    m_view->Advance(seconds);
}

void QueueHud::Display()
{
    if (!m_visible)
    {
        return;
    }
    // The movie's drawing changes device state, so the state is captured before and put back
    // after. Without a device there is no block and the view is drawn with nothing to restore.
    StateBlock* block = m_device != nullptr ? m_device->CaptureStateBlock() : nullptr;
    m_view->Display();
    if (block != nullptr)
    {
        m_device->ApplyStateBlock(block);
        m_device->ReleaseStateBlock(block);
    }
}

void QueueHud::Open()
{
    m_view->InvokeText("_root.indicator.gotoAndPlay", "Opening");
    // Set as soon as the animation starts, so IsOpen is true while the panel still moves;
    // IsOpenAtRest waits for the end.
    m_open = true;
}

bool QueueHud::IsOpenAtRest() const
{
    if (!m_open)
    {
        return false;
    }
    const GFxMovieView* movie = m_view->GetMovie();
    const MovieClip* indicator = movie != nullptr ? movie->FindClip("_root.indicator") : nullptr;
    // A movie whose indicator clip or symbol cannot be found counts as not at rest; only a view
    // with no movie at all gives true here.
    if (indicator == nullptr || indicator->m_symbol == nullptr)
    {
        return movie == nullptr;
    }
    // The opening stops itself on its last frame, labelled "Open", once that frame's script has run.
    return indicator->m_frame == indicator->m_symbol->FindLabel("Open") && !indicator->m_playing &&
           !indicator->m_entered;
}

void QueueHud::Close()
{
    m_view->InvokeText("_root.indicator.gotoAndPlay", "Closing");
    m_open = false;
}

void QueueHud::ShowStatus(int32_t status)
{
    const char* label = status == 0   ? "Searching"
                        : status == 1 ? "InGameRoom"
                        : status == 2 ? "RoomFull"
                                      : "";
    m_view->InvokeText("_root.indicator.indicatorPanel.playerStatus.gotoAndStop", label);
    // A new status withdraws the unreachable notice and puts the searching text back. To show
    // both, call ShowStatus first and ShowServiceUnreachable after it.
    if (m_unreachable)
    {
        ShowServiceUnreachable(false);
    }
}

void QueueHud::ShowServiceUnreachable(bool unreachable)
{
    m_unreachable = unreachable;
    m_view->SetVariable("_root.indicator.indicatorPanel.playerStatus.txtSearching.text",
                        GFxValue(unreachable ? "Menu_QueueUnreachable" : "Menu_QueueSearching"));
}

void QueueHud::SetSlotState(uint32_t slot, QueueSlotState state)
{
    // Slots of 4 and above are ignored, which keeps the write to m_slotStates below inside the
    // array.
    if (slot >= kSlots)
    {
        return;
    }
    // A state outside the enum sends an empty label instead of reading past the table, but is
    // still stored.
    const char* label = state >= 0 && state <= 3 ? kSlotLabels[state] : "";
    m_view->InvokeText(SlotPath(slot).c_str(), label);
    m_slotStates[slot] = state;
}

void QueueHud::ShowMinimap(int32_t level)
{
    String name;
    // A missing level table, a level out of range or a null entry leaves the name empty, and the
    // empty label is still sent. Otherwise the minimap's frame label is the level's name in upper
    // case.
    const Vector<LevelMapProperties*>* levels = g_levelsInfo != nullptr ? &GetLevels() : nullptr;
    if (levels != nullptr && level >= 0 && static_cast<size_t>(level) < levels->Size() &&
        (*levels)[static_cast<uint32_t>(level)] != nullptr)
    {
        name = (*levels)[static_cast<uint32_t>(level)]->GetName();
    }
    m_view->InvokeText("_root.indicator.indicatorPanel.minimap.gotoAndStop", ToUpperText(name).Text());
}

void QueueHud::SetTimeLeft(uint32_t seconds)
{
    const std::string text = "$" + std::to_string(seconds);
    m_view->SetVariable("_root.indicator.indicatorPanel.txtTime.text", GFxValue(text.c_str()));
}

void QueueHud::SetTimeVisible(bool visible)
{
    m_view->SetVariable("_root.indicator.indicatorPanel.txtTime._visible", GFxValue(visible));
}

void QueueHud::SetMessage(uint32_t players)
{
    // The player count becomes part of the label: 3 gives "Label_ReadyToJoin3P".
    const std::string label = "Label_ReadyToJoin" + std::to_string(players) + "P";
    m_view->SetVariable("_root.indicator.indicatorPanel.txtMessage.text", GFxValue(label.c_str()));
}

// The argument is inverted on its way to the button: true clears the button's set flag and false
// raises it. SetCloseButtonSet does the same.
void QueueHud::SetReadyButtonSet(bool set)
{
    m_ready.SetSet(!set);
    RefreshButton(m_ready);
}

void QueueHud::SetCloseButtonSet(bool set)
{
    m_close.SetSet(!set);
    RefreshButton(m_close);
}

// A MenuButton holds state without touching the movie, so a change to one shows only after its
// frame label is sent here.
void QueueHud::RefreshButton(const MenuButton& button)
{
    const std::string method = std::string(button.GetName().Text()) + ".gotoAndStop";
    m_view->InvokeText(method.c_str(), button.GetFrameLabel());
}

// The size comes from the back buffer when there is a device, otherwise from the input's window,
// and is 0 by 0 with neither. The movie's script gets the same area after the viewport is set, and
// then places its panels.
void QueueHud::UpdateViewport()
{
    uint32_t width = 0;
    uint32_t height = 0;
    if (m_device != nullptr)
    {
        width = m_device->GetBackBufferTarget().GetWidth();
        height = m_device->GetBackBufferTarget().GetHeight();
    }
    else if (m_input != nullptr)
    {
        width = m_input->GetWidth();
        height = m_input->GetHeight();
    }
    // Unlike the other movies: no scissor, aspect 1.0 and no flags.
    GViewport viewport;
    viewport.bufferWidth = static_cast<int>(width);
    viewport.bufferHeight = static_cast<int>(height);
    viewport.width = static_cast<int>(width);
    viewport.height = static_cast<int>(height);
    viewport.scale = 1.0f;
    viewport.aspectRatio = 1.0f;
    viewport.flags = 0;
    m_view->SetViewport(viewport);
    const GFxValue area[] = {GFxValue(0u), GFxValue(0u), GFxValue(width), GFxValue(height)};
    m_view->Invoke("_root.SetViewPort", area, 4);
    m_view->Invoke("_root.UpdatePanelPositions", nullptr, 0);
}

// Jumps straight to the closed frame, where Close plays the closing animation. ShowStatus(1) also
// clears an unreachable notice; visibility, the buttons, the time and the message are left as they
// are.
void QueueHud::Reset()
{
    m_open = false;
    ShowStatus(1);
    for (uint32_t slot = 0; slot < kSlots; ++slot)
    {
        m_view->InvokeText(SlotPath(slot).c_str(), "Inactive");
        m_slotStates[slot] = kQueueSlotInactive;
    }
    m_view->InvokeText("_root.indicator.gotoAndStop", "Closed");
}

// Calls the same handler that is installed in the movie, so listeners are reached by the same
// path; the movie passed along may be null.
void QueueHud::OnButtonCommand(const char* command, const String& clip)
{
    // A listener may destroy the overlay, and the handler with it.
    const SharedPtr<ButtonEventHandler> handler = m_handler;
    handler->Callback(m_view->GetMovie(), command, clip.Text());
}
