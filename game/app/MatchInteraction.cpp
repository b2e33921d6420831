/*
 * Serves a match's interaction states and its debug menu. Attach hands this object to the
 * controller's state machine, whose states can then scroll, pick and hit-test through it. Pointer
 * queries read the current position from the input and, for picks, pair it with the input's width
 * and height. The debug menu's settings are not stored here but read from and written to Game.
 */
#include "app/MatchInteraction.h"

#include "Input/GameInput.h"
#include "Movie/GFxMovieView.h"
#include "app/Game.h"
#include "app/LevelScenePicking.h"
#include "match/InteractionStateMachine.h"
#include "model/GeneralProperties.h"
#include "match/MatchController.h"
#include "ui/HudView.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"
#include "world/LevelScene.h"

void MatchInteraction::Attach()
{
    // Without a state machine nothing is installed and nothing is tried again later, so the
    // controller needs its machine before this call.
    if (InteractionStateMachine* machine = m_controller.GetInteractionStateMachine())
    {
        machine->SetServices(this);
    }
}

void MatchInteraction::ScrollCamera(uint32_t mask)
{
    if (m_input == nullptr)
    {
        return;
    }
    // The adapter and the context live on the stack and the context points at the adapter, so both
    // are good for this one scroll call only.
    LevelSceneCameraAdapter camera(m_scene, m_game.GetCameraSettings());
    CameraScrollContext context;
    context.scene = &camera;
    context.input = m_input;
    const ScreenManager* screens = m_game.GetScreenManager();
    // A missing screen manager counts as menus that are not active.
    context.menuActive = screens != nullptr && screens->IsActive();
    context.viewportWidth = m_input->GetWidth();
    context.viewportHeight = m_input->GetHeight();
    context.maxSpeed = GetGeneralCameraMaxSpeed();
    ScrollCameraAtEdge(context, mask);
}

PickResult MatchInteraction::PickUnderPointer(int32_t& row, int32_t& column)
{
    if (m_input == nullptr)
    {
        // Row and column stay unwritten on this path.
        return kPickNothing;
    }
    float x = 0.0f;
    float y = 0.0f;
    m_input->GetPointerPosition(x, y);
    return PickLevelSceneTile(m_scene, x, y, m_input->GetWidth(), m_input->GetHeight(), row, column);
}

bool MatchInteraction::IsPointerOverHud() const
{
    const HudView* view = m_ui != nullptr ? m_ui->GetHudView() : nullptr;
    GFxMovieView* movie = view != nullptr ? view->GetMovie() : nullptr;
    // With no HUD movie or no input the answer is that the pointer is off the HUD.
    if (movie == nullptr || m_input == nullptr)
    {
        return false;
    }
    float x = 0.0f;
    float y = 0.0f;
    m_input->GetPointerPosition(x, y);
    return movie->HitTest(x, y, HitTest_ShapesNoInvisible);
}

void MatchInteraction::PickBird()
{
    if (m_input == nullptr)
    {
        return;
    }
    float x = 0.0f;
    float y = 0.0f;
    m_input->GetPointerPosition(x, y);
    m_scene.PickBird(x, y, m_input->GetWidth(), m_input->GetHeight());
}

bool MatchInteraction::IsDebugMenuAllowed() const
{
    return m_game.IsDebugMenuAllowed();
}

bool MatchInteraction::IsRemoteLogging() const
{
    // What the debug menu calls remote logging is the game's debug flag, and its observer address
    // is the game's debug address.
    return m_game.GetDebugFlag();
}

void MatchInteraction::SetRemoteLogging(bool on)
{
    m_game.SetDebugFlag(on);
}

String MatchInteraction::GetObserverAddress() const
{
    return m_game.GetDebugAddress();
}

void MatchInteraction::SetObserverAddress(const String& address)
{
    m_game.SetDebugAddress(address);
}

int32_t MatchInteraction::GetDebugValue() const
{
    return m_game.GetDebugValue();
}

void MatchInteraction::SetDebugValue(int32_t value)
{
    m_game.SetDebugValue(value);
}
