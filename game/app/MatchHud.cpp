/*
 * Joins the level scene and the interface system in both directions. Attach registers the one
 * object as the scene's hooks, the scene's overlay and the bridge's HudScene; after that, scene
 * calls are forwarded to UiSystem, while the bridge asks here for tile positions and screen
 * projections. Notices take another path, to the menus' movie, which is looked up anew for each
 * call.
 */
#include "app/MatchHud.h"

#include "Core/Matrix4x4.h"
#include "Input/GameInput.h"
#include "match/MatchController.h"
#include "ui/ScreenWidgets.h"
#include "ui/UiSystem.h"
#include "world/CameraMaths.h"
#include "world/LevelScene.h"

namespace
{
// The two actions that, held together, let shells and carriers burst birds.
constexpr uint32_t kBirdModifierActions[2] = {72, 73};
} // namespace

MatchHud::MatchHud(UiSystem& ui, MatchController& controller, LevelScene& scene, GameInput* input,
                   std::function<MenuView*()> menuMovie)
    : m_ui(ui), m_controller(controller), m_scene(scene), m_input(input), m_menuMovie(std::move(menuMovie))
{
}

void MatchHud::ShowNotificationDialog(const WideString& text)
{
    // An empty std::function throws when called, so it is tested first. While there is no menu
    // movie the notice is dropped, not kept for later.
    if (MenuView* view = m_menuMovie ? m_menuMovie() : nullptr)
    {
        ShowDialog(view, 4, text);
    }
}

void MatchHud::HideNotificationDialog()
{
    if (MenuView* view = m_menuMovie ? m_menuMovie() : nullptr)
    {
        HideLargeDialog(view);
    }
}

MatchHud::~MatchHud()
{
    // The bridge's scene is cleared whichever one it holds by then, so a replacement HUD has to
    // attach after this one is destroyed.
    m_ui.SetHudScene(nullptr);
}

void MatchHud::Attach()
{
    m_scene.SetHudHooks(this);
    m_scene.SetOverlayHud(this);
    m_ui.SetHudScene(this);
}

void MatchHud::InitialiseHud()
{
    m_ui.InitialiseHud(&m_controller);
}

void MatchHud::UpdateHud()
{
    m_ui.UpdateHud(&m_controller);
}

void MatchHud::HideErrorDialog()
{
    m_ui.HideErrorDialog();
}

bool MatchHud::AreBirdModifiersHeld() const
{
    return m_input != nullptr && m_input->IsActionDown(kBirdModifierActions[0]) &&
           m_input->IsActionDown(kBirdModifierActions[1]);
}

void MatchHud::TakeDelayedHudValue(int32_t value)
{
    m_ui.EmptyHook(value);
}

void MatchHud::RefreshEndTurnButton(bool available)
{
    m_ui.RefreshEndTurnButton(available);
}

void MatchHud::SetTurnTime(int32_t seconds)
{
    m_ui.SetTime(seconds);
}

void MatchHud::SetFrameRateVisible(bool visible)
{
    m_ui.SetFrameRateVisible(visible);
}

void MatchHud::SetFrameRateText(const String& text)
{
    m_ui.SetFrameRateText(text);
}

void MatchHud::UpdateHudMovie(float seconds)
{
    m_ui.UpdateHudMovie(m_input, seconds);
}

Vector3 MatchHud::GetTileWorldPosition(const Tile& tile) const
{
    return m_scene.GetTileWorldPosition(tile);
}

void MatchHud::ProjectToNormalisedScreen(const Vector3& point, float& x, float& y) const
{
    const CameraNode* camera = m_scene.GetCameraNode();
    if (camera == nullptr)
    {
        // Both outputs are set even without a camera, but the caller can't tell this (0, 0) from a
        // point that projects there.
        x = 0.0f;
        y = 0.0f;
        return;
    }
    Matrix4x4 viewProjection;
    // The next call needs its leading colons: inside this class the plain name finds the member,
    // which hides the free function of the same name.
    GetCameraViewProjection(viewProjection, *camera);
    ::ProjectToNormalisedScreen(x, y, point, viewProjection);
}

void MatchHud::RestartDelayedHudValue()
{
    m_scene.SetDelayedHudValue(1, 2);
}
