#include "world/LevelScene.h"

#include "model/Board.h"
#include "model/BuildMenu.h"
#include "model/MatchController.h"
#include "model/MatchSession.h"
#include "model/Tile.h"
#include "Render/DebugText.h"
#include "Render/SceneNode.h"
#include "world/BoardText.h"
#include "world/CameraMaths.h"
#include "world/ClipPlayer.h"
#include "world/TileNode.h"

namespace
{
// The camera looks down and ahead at this fixed angle until the camera rig exists.
const Vector3 kViewDirection = Vector3(0.0f, -0.8f, 0.6f);
} // namespace

LevelScene::LevelScene(MatchController* controller, UiSystem* ui)
    : m_controller(controller), m_ui(ui), m_tileContainer(new TransformNode(HashedName("TN_TileContainer"))),
      m_camera(new TransformNode(HashedName("camera_TRANSFORM")))
{
}

LevelScene::~LevelScene()
{
    m_shake = SharedPtr<ClipPlayer>();
    for (uint32_t i = 0; i < m_tileNodes.Size(); ++i)
    {
        delete m_tileNodes.At(i);
    }
    delete m_camera;
    delete m_tileContainer;
}

TileNode* LevelScene::GetTileNodeSlot(uint32_t tileIndex)
{
    MatchSession* session = m_controller != nullptr ? m_controller->GetMatchSession() : nullptr;
    if (!m_tileNodesMade && session != nullptr && session->HasBoard())
    {
        m_tileNodesMade = true;
        const Board& board = *session->GetBoard();
        for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
        {
            const bool standing = board.GetTile(i)->GetState() != kTileCollapsed;
            m_tileNodes.PushBack(standing ? new TileNode(m_controller, i) : nullptr);
        }
    }
    return tileIndex < m_tileNodes.Size() ? m_tileNodes.At(tileIndex) : nullptr;
}

bool LevelScene::HasTileNode(uint32_t tileIndex)
{
    return GetTileNodeSlot(tileIndex) != nullptr;
}

void LevelScene::RemoveTile(uint32_t tileIndex)
{
    if (GetTileNodeSlot(tileIndex) != nullptr)
    {
        delete m_tileNodes.At(tileIndex);
        m_tileNodes.At(tileIndex) = nullptr;
    }
}

Vector3 LevelScene::GetCameraDirection() const
{
    return kViewDirection;
}

Vector3 LevelScene::GetCameraViewPoint(const Vector3& position) const
{
    return GetCameraMoveTarget(*this, position);
}

uint32_t LevelScene::ChooseFocusTile(int32_t player) const
{
    const MatchSession* session = m_controller != nullptr ? m_controller->GetMatchSession() : nullptr;
    if (session == nullptr || !session->HasBoard())
    {
        return 0;
    }
    const Board& board = *session->GetBoard();
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        if (tile.GetState() == kTileStanding && tile.HasOwner() && tile.GetOwner() == player)
        {
            return i;
        }
    }
    return 0;
}

void LevelScene::PlayCameraShake(const char* clipName, bool loop, float strength)
{
    m_shake = SharedPtr<ClipPlayer>(
        new ClipPlayer(m_controller != nullptr ? m_controller->GetResourceScope() : nullptr, m_camera,
                       HashedName(clipName), 1.0f, 1.0f, loop, false));
    m_shake->Start();
    m_shakeStrength = strength;
    ++m_shakesPlayed;
}

bool LevelScene::IsCameraShakePlaying() const
{
    return m_shake.Get() != nullptr && !m_shake->IsFinished();
}

void LevelScene::FadeOutCameraShake(float seconds)
{
    (void)seconds;
    m_shakeStrength = 0.0f;
    m_shake = SharedPtr<ClipPlayer>();
}

void LevelScene::ShowRangeInfo(uint32_t type, uint32_t tileIndex)
{
    (void)tileIndex;
    m_rangeType = type;
    ++m_rangeShows;
}

void LevelScene::RefreshTargetHighlights()
{
    MatchSession* session = m_controller != nullptr ? m_controller->GetMatchSession() : nullptr;
    if (session == nullptr)
    {
        return;
    }
    const int32_t action = session->GetBuildMenu().GetSelectedAction();
    auto refresh = [&](uint32_t tileIndex) {
        if (TileNode* node = GetTileNodeSlot(tileIndex))
        {
            node->SetHighlightsEnabled(true);
            node->UpdateActionHighlight(action);
        }
    };
    if (session->HasActionTargets())
    {
        auto& targets = const_cast<ActionTargetSet&>(*session->GetActionTargets());
        for (auto it = targets.begin(); it != targets.end(); ++it)
        {
            refresh(it.Key());
        }
    }
    if (session->HasOutOfRangeTiles())
    {
        const Vector<uint32_t>& tiles = *session->GetOutOfRangeTiles();
        for (uint32_t i = 0; i < tiles.Size(); ++i)
        {
            refresh(tiles.At(i));
        }
    }
}

void LevelScene::SetUpScene(int32_t visualTheme, float dayNightCycleOffset, const GameSettings* settings)
{
    (void)settings;
    m_visualTheme = visualTheme;
    m_dayNightCycleOffset = dayNightCycleOffset;
}

void LevelScene::Update()
{
    ++m_updates;
    const float seconds = m_controller != nullptr ? m_controller->GetFrameSeconds() : 0.0f;
    for (uint32_t i = 0; i < m_tileNodes.Size(); ++i)
    {
        if (m_tileNodes.At(i) != nullptr)
        {
            m_tileNodes.At(i)->UpdateClips(seconds);
        }
    }
    if (m_shake.Get() != nullptr)
    {
        m_shake->Update(seconds);
    }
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

void LevelScene::Render()
{
    const MatchSession* session = m_controller != nullptr ? m_controller->GetMatchSession() : nullptr;
    if (session == nullptr || session->GetBoard() == nullptr || GetDebugText() == nullptr)
    {
        return;
    }
    const std::string board = DescribeBoard(*session);
    const float size = 0.6f;
    const float lineHeight = GetDebugTextLineHeight(size);
    float y = 0.03f;
    size_t start = 0;
    while (start < board.size())
    {
        size_t end = board.find('\n', start);
        if (end == std::string::npos)
        {
            end = board.size();
        }
        if (end > start)
        {
            DrawDebugText(String(board.substr(start, end - start).c_str()), Colour(0.9f, 0.95f, 1.0f, 1.0f), size,
                          Vector2(0.03f, y), 0, 0, Vector2(), 0, 0);
        }
        y += lineHeight;
        start = end + 1;
    }
}
