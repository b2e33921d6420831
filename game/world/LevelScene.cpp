#include "world/LevelScene.h"

#include "model/BuildMenu.h"
#include "model/MatchController.h"
#include "model/MatchSession.h"
#include "model/Tile.h"

LevelScene::LevelScene(MatchController* controller, UiSystem* ui) : m_controller(controller), m_ui(ui) {}

void LevelScene::SetUpScene(int32_t visualTheme, float dayNightCycleOffset, const GameSettings* settings)
{
    (void)settings;
    m_visualTheme = visualTheme;
    m_dayNightCycleOffset = dayNightCycleOffset;
}

void LevelScene::Update()
{
    ++m_updates;
}

Vector3 LevelScene::GetTileWorldPosition(const Tile& tile) const
{
    // No tile nodes exist yet: the grid position on the ground plane.
    const TilePosition& position = tile.GetPosition();
    return Vector3(static_cast<float>(position.column), 0.0f, static_cast<float>(position.row));
}

void LevelScene::FinishIntroCamera()
{
    m_introFinished = true;
    m_ready = true;
}

void LevelScene::ShowPlayerLeftNotice(uint64_t networkId)
{
    ++m_playerLeftNotices;
    m_lastPlayerLeftId = networkId;
}

void LevelScene::RefreshPlayerVisuals()
{
    MatchSession* session = m_controller != nullptr ? m_controller->GetMatchSession() : nullptr;
    if (session != nullptr)
    {
        session->ClearVisualsFlag();
        session->GetBuildMenu().SetInteractive(false);
    }
}

void LevelScene::ToggleCameraView()
{
    MatchSession* session = m_controller != nullptr ? m_controller->GetMatchSession() : nullptr;
    if (session != nullptr)
    {
        session->SetCameraView(session->GetCameraView() == 0 ? 1 : 0);
    }
}
