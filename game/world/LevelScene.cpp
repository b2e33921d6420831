/*
 * Holds the match's 3D scene: tile nodes, camera rig, themed surroundings and camera clips, and
 * keeps the build menu in step with the player in turn. SetUpScene works in a fixed order: theme
 * and materials, node tree, tile grid, players, tile rebuild, world transforms, and then the
 * camera framing that measures those transforms. Code that needs tile nodes without that set-up
 * gets a grid built on demand under a detached container. SetCameraPosition holds the rig inside
 * the current framing. The match pointer may be null, so session, scope and frame time are fetched
 * through a check.
 */
#include "world/LevelScene.h"
#include "world/LevelSceneGeneral.h"

#include "Core/Timer.h"
#include "Particles/EffectNode.h"
#include "Particles/ParticleModule.h"
#include "Particles/ParticleScene.h"
#include "Particles/ParticleSystem.h"
#include "Render/Camera.h"
#include "Render/CollisionWorld.h"
#include "Render/DebugLineHelper.h"
#include "Render/Geometry.h"
#include "Render/Material.h"
#include "Render/Light.h"
#include "Render/PostFX.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"
#include "Render/ScreenQuad.h"
#include "Render/Texture.h"
#include "model/Board.h"
#include "model/BuildMenu.h"
#include "model/GeneralProperties.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "model/TileProperties.h"
#include "Render/DebugText.h"
#include "world/BoardText.h"
#include "world/CameraMaths.h"
#include "world/ClipPlayer.h"
#include "world/SceneMatchView.h"
#include "world/SceneNames.h"
#include "world/TileNode.h"
#include "world/Vegetation.h"
#include "world/WorldLog.h"
#include "world/WorldMaterials.h"
#include "world/WorldRecords.h"

#include <cmath>
#include <cstdio>

namespace
{
// The camera looks down and ahead at this fixed angle until the camera rig exists.
const Vector3 kViewDirection = Vector3(0.0f, -0.8f, 0.6f);

// The scene's timers advance with the match's frame time, so a pause (frame time 0) holds them.
class FrameClockTimer : public Timer
{
public:
    explicit FrameClockTimer(const MatchClock* clock) : m_clock(clock) {}

protected:
    // There is no clock reading to restart from: Advance adds the frame's seconds to the time it
    // is given.
    void RestartBaseline() override {}
    // Without a clock the timer stands still.
    float Advance(float t) override { return t + (m_clock != nullptr ? m_clock->GetFrameSeconds() : 0.0f); }

private:
    const MatchClock* m_clock;
};
} // namespace

int32_t ResolveVisualTheme(int32_t debugOverride, int32_t levelTheme)
{
    // Overrides count from 1 and themes from 0, so an override of 2 picks theme 1. 0 or anything
    // above 3 leaves the level's own theme.
    return debugOverride >= 1 && debugOverride <= 3 ? debugOverride - 1 : levelTheme;
}

String MakeThemedName(const char* pattern, int32_t theme)
{
    String name;
    for (const char* c = pattern; *c != '\0'; ++c)
    {
        // The tests stop at the first mismatch, so a pattern that ends in "{" or "{0" is never
        // read past its terminator.
        if (c[0] == '{' && c[1] == '0' && c[2] == '}')
        {
            name.Append(GetVisualThemeSuffix(theme).Text());
            // Skips "0}"; the loop's own step then passes the last of the three characters.
            c += 2;
        }
        else
        {
            const char one[2] = {*c, '\0'};
            name.Append(one);
        }
    }
    return name;
}

// Without loaded records (tests of other folders) every value reads 0.
GeneralValues ReadGeneralValues()
{
    GeneralValues values;
    if (g_generalProperties != nullptr)
    {
        values.cycle = GetGeneralDayNightCycleDuration();
        values.frames = {GetGeneralLightsOnStartFrame(), GetGeneralLightsOnEndFrame(),
                         GetGeneralLightsOffStartFrame(), GetGeneralLightsOffEndFrame()};
        values.fogTop = GetGeneralFogPlaneTop();
        values.fogBottom = GetGeneralFogPlaneBottom();
        values.acceleration = GetGeneralCameraMaxAcceleration();
    }
    return values;
}

LevelScene::LevelScene(SceneMatchView* match, UiSystem* ui)
    : m_match(match), m_ui(ui), m_shakeFadeTimer(new FrameClockTimer(match)),
      m_delayedHudTimer(new FrameClockTimer(match)), m_errorDialogTimer(new FrameClockTimer(match)),
      m_particles(new ParticleScene()), m_collisionWorld(new CollisionWorld())
{
    m_sceneBounds = BoundingBox();
}

LevelScene::~LevelScene()
{
    delete m_screenQuad;
    delete m_errorDialogTimer;
    delete m_delayedHudTimer;
    delete m_shakeFadeTimer;
    m_debugLines.reset();
    // Clip players bind to scene nodes, so they go before the scene.
    m_introCamera.Reset();
    m_shake.Reset();
    m_cameraView.Reset();
    m_dayNight.Reset();
    // The tile nodes were built on transform nodes of the scene's tree, so they are let go while
    // that tree still stands.
    m_tileNodes = Vector<SharedPtr<TileNode>>();
    delete m_scene;
    delete m_collisionWorld;
}

HashedName LevelScene::MakeTileLocationName(uint32_t row, uint32_t column)
{
    // BuildTileGrid passes the board column first, so the tile at column 3, row 1 hangs below
    // TN_TileLocation_3_1.
    char name[64];
    std::snprintf(name, sizeof(name), "TN_TileLocation_%u_%u", row, column);
    return HashedName(name);
}

Vector3 LevelScene::GetTileLayoutPosition(uint32_t row, uint32_t column)
{
    // Columns run towards negative z, and odd rows sit a further kOddRowShift along. Row 1, column
    // 2 therefore lies at x = kRowSpacing, z = -(2 * kColumnSpacing) - kOddRowShift.
    float z = -(static_cast<float>(column) * kColumnSpacing);
    if ((row & 1u) != 0)
    {
        z -= kOddRowShift;
    }
    return Vector3(static_cast<float>(row) * kRowSpacing, 0.0f, z);
}

Vector3 LevelScene::GetTileLayoutPosition(const Tile& tile)
{
    // The layout's row is the board's column and the other way round: x follows the board column
    // and z the board row. BuildTileGrid passes them in the same order, and the two must agree.
    return GetTileLayoutPosition(tile.GetPosition().column, tile.GetPosition().row);
}

const ResourceScope* LevelScene::GetResourceScope() const
{
    return m_match != nullptr ? m_match->GetResourceScope() : nullptr;
}

MatchSession* LevelScene::GetMatchSession() const
{
    return m_match != nullptr ? m_match->GetMatchSession() : nullptr;
}

float LevelScene::GetFrameTime() const
{
    return m_match != nullptr ? m_match->GetFrameSeconds() : 0.0f;
}

void LevelScene::BuildTileGrid()
{
    // Set before the board check, so GetTileNodeSlot makes a single attempt even when there is no
    // board yet. SetUpScene calls this method directly and builds the grid regardless of the flag.
    m_tileNodesMade = true;
    MatchSession* session = m_match != nullptr ? m_match->GetMatchSession() : nullptr;
    if (session == nullptr || !session->HasBoard())
    {
        return;
    }
    const Board& board = *session->GetBoard();
    m_tileNodes = Vector<SharedPtr<TileNode>>();
    // Each board tile gets a slot, empty at first, so that a tile's index finds its node directly.
    // Tiles that are not standing keep an empty slot.
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        m_tileNodes.PushBack(SharedPtr<TileNode>());
    }
    // Before set-up (a scene only the actions reach) the nodes hang below a container of their own.
    if (m_tileContainer == nullptr)
    {
        m_detachedContainer.reset(new TransformNode(HashedName("TN_TileContainer")));
        m_tileContainer = m_detachedContainer.get();
    }
    for (uint32_t column = 0; column < board.GetNumColumns(); ++column)
    {
        for (uint32_t row = 0; row < board.GetNumRows(); ++row)
        {
            Tile* tile = board.GetTileAt(TilePosition{column, row});
            if (tile->GetState() != kTileStanding)
            {
                continue;
            }
            TransformNode* location = m_tileContainer->AddTransformNode(MakeTileLocationName(column, row));
            location->SetTranslation(GetTileLayoutPosition(column, row));
            location->Invalidate();
            m_tileNodes.At(tile->GetIndex()) = SharedPtr<TileNode>(new TileNode(*this, tile, location));
        }
    }
    // In a detached grid no later set-up step can be counted on, so the tiles are rebuilt and
    // their world transforms worked out here. SetUpScene does both itself, after the players'
    // tiles are refreshed.
    if (!m_setUp && m_detachedContainer)
    {
        for (uint32_t i = 0; i < m_tileNodes.Size(); ++i)
        {
            if (TileNode* node = m_tileNodes.At(i).Get())
            {
                node->RebuildTile();
            }
        }
        m_tileContainer->UpdateWorld(Matrix4x4(), true);
    }
}

TileNode* LevelScene::GetTileNodeSlot(uint32_t tileIndex)
{
    if (!m_tileNodesMade)
    {
        BuildTileGrid();
    }
    // Null stands both for an index beyond the board and for a tile without a node.
    return tileIndex < m_tileNodes.Size() ? m_tileNodes.At(tileIndex).Get() : nullptr;
}

bool LevelScene::HasTileNode(uint32_t tileIndex)
{
    return GetTileNodeSlot(tileIndex) != nullptr;
}

Vector3 LevelScene::GetCameraPosition() const
{
    // Until the rig exists, the position last given to SetCameraPosition answers instead.
    return m_cameraTransform != nullptr ? m_cameraTransform->GetTranslation() : m_cameraPosition;
}

void LevelScene::SetCameraPosition(const Vector3& position)
{
    // A focus or a glide towards a tile near the edge would slide the board under the HUD.
    const Vector3 kept = m_framing.framed ? ClampToFraming(position, m_framing) : position;
    m_cameraPosition = kept;
    if (m_cameraTransform != nullptr)
    {
        m_cameraTransform->SetTranslation(kept);
        m_cameraTransform->Invalidate();
    }
}

void LevelScene::SetCameraAspect(float aspect)
{
    m_cameraAspect = aspect;
    // Before set-up the aspect is only stored; SetUpScene frames the board with it near its end.
    // Afterwards an unchanged aspect costs nothing.
    if (m_setUp && aspect != m_framing.aspect)
    {
        FrameBoard(aspect);
    }
}

Vector<Vector3> LevelScene::GetBoardOutline()
{
    // Room above a top for the buildings and the soldiers' labels over them.
    constexpr float kAboveTop = 18.0f;
    Vector<Vector3> outline;
    for (uint32_t i = 0; i < m_tileNodes.Size(); ++i)
    {
        if (TileNode* node = m_tileNodes.At(i).Get())
        {
            // The tile's own transform gives the height of its top; the node's position stands in
            // when there is none. With p.y = 10 the corners go in at heights 28 and 0, so the
            // outline covers the tile from the ground to above its labels.
            const SceneNode* tile = node->FindTileTransform();
            const Vector3 p = tile != nullptr ? tile->GetWorldMatrix().GetTranslation() : node->GetWorldPosition();
            AddHexagonCorners(outline, p, p.y + kAboveTop);
            AddHexagonCorners(outline, p, 0.0f);
        }
    }
    return outline;
}

void LevelScene::FrameBoard(float aspect)
{
    if (!m_hasCameraRest || m_cameraNode == nullptr || m_cameraTransform == nullptr)
    {
        return;
    }
    const Vector<Vector3> outline = GetBoardOutline();
    BoardFramingInput input;
    input.outline = &outline;
    input.cameraFromRig = m_cameraFromRig;
    input.aspect = aspect;
    input.nearDistance = m_cameraNode->GetCameraData()->GetNear();
    input.farDistance = m_cameraNode->GetCameraData()->GetFar();
    input.rigHeight = m_cameraTransform->GetTranslation().y;
    const MatchSession* session = m_match != nullptr ? m_match->GetMatchSession() : nullptr;
    input.players = session != nullptr ? session->GetNumPlayers() : 4u;
    // Taken before m_framing is overwritten, since it decides below whether the rig is centred or
    // keeps its place.
    const bool first = !m_framing.framed;
    // The leading :: picks the free function; without it the name would mean this method.
    m_framing = ::FrameBoard(input);
    // Without a framing the lens and rig stay as they are, and SetCameraPosition stops clamping.
    if (!m_framing.framed)
    {
        return;
    }
    m_cameraNode->GetCameraData()->SetFieldOfView(m_framing.fieldOfView);
    // The first framing centres the board. Later ones, after a change of aspect, keep where the
    // player had panned to, and SetCameraPosition pulls that inside the new limits.
    SetCameraPosition(first ? m_framing.position : GetCameraPosition());
}

Vector3 LevelScene::GetCameraDirection() const
{
    if (m_cameraNode == nullptr)
    {
        return kViewDirection;
    }
    // A camera looks along its node's z axis.
    const Matrix4x4& world = m_cameraNode->GetWorldMatrix();
    // Elements 8 to 10 are the matrix's z axis in world space. Any scale on the node lengthens it,
    // so it is normalised below; a zero axis falls back to the fixed direction.
    Vector3 forward(world[8], world[9], world[10]);
    const float length = forward.Length();
    return length > 0.0f ? forward * (1.0f / length) : kViewDirection;
}

Vector3 LevelScene::GetCameraViewPoint(const Vector3& position) const
{
    return GetCameraMoveTarget(*this, position);
}

// ---- Set-up ----

void LevelScene::SetUpScene(int32_t visualTheme, float dayNightCycleOffset, const GameSettings* settings)
{
    static_cast<void>(settings);
    const ResourceScope* scope = m_match != nullptr ? m_match->GetResourceScope() : nullptr;
    // Resolved first, because the post-processing, vegetation and cloud lookups below depend on
    // m_visualTheme.
    m_visualTheme = ResolveVisualTheme(m_display->GetThemeOverride(), visualTheme);
    m_dayNightCycleOffset = dayNightCycleOffset;

    m_postProcess = FindPostProcessSettings(scope, m_visualTheme);
    SetUpLighting(scope, dayNightCycleOffset);

    CreateTileLayerMaterials(scope);
    m_tileGlowStep = -1;
    CreateEmissiveTextureMaterials(scope);
    CreateWorldMaterials(scope);

    TransformNode* root = m_scene->GetRootNode();
    // A ClipPlayer binds the nodes that exist when it is made. The level map, tiles and clouds
    // join the root later, so this clip does not drive them.
    m_introCamera.Reset(
        new ClipPlayer(scope, root, HashedName("camera_startgame"), 1.0f, 1.0f, false, false));
    m_introCamera->Start();

    m_vegetation = FindVegetation(scope, m_visualTheme);

    m_levelMap = root->AddTransformNode(HashedName("TN_LevelMap"));
    m_tileContainer = m_levelMap->AddTransformNode(HashedName("TN_TileContainer"));

    const String clouds = MakeThemedName("Clouds{0}", m_visualTheme);
    EffectNode* cloudDeck =
        AddEffectNode(root, HashedName("cloud_deck"), scope,
                      ParticleConfigurationName{HashText("Clouds"), HashText(clouds.Text())}, m_particles);
    if (cloudDeck->GetParticleSystem() == nullptr || cloudDeck->GetParticleSystem()->GetConfiguration() == nullptr)
    {
        // A theme without a cloud effect has a clear sky: the deck leaves the tree at once (a system
        // without its configuration would end in the first frame and take the node with it).
        cloudDeck->Remove();
    }
    else
    {
        m_clouds = cloudDeck;
        m_clouds->SetTranslation(Vector3(-25.0f, 0.0f, 0.0f));
        m_clouds->Invalidate();
    }

    MatchSession* session = m_match != nullptr ? m_match->GetMatchSession() : nullptr;
    const Board* board = session != nullptr && session->HasBoard() ? session->GetBoard() : nullptr;
    if (board != nullptr)
    {
        // Named after the layout's axes, so rows holds the board's column count. Half the extent
        // is taken off in x and added in z, because the layout runs towards negative z. With 10
        // board columns, x goes from -5 to +4 row spacings, which puts the board about the origin.
        const float rows = static_cast<float>(board->GetNumColumns());
        const float columns = static_cast<float>(board->GetNumRows());
        m_tileContainer->SetTranslation(
            Vector3(-(rows * 0.5f) * kRowSpacing, 0.0f, (columns * 0.5f) * kColumnSpacing));
        m_tileContainer->Invalidate();
    }
    // Must follow the container's creation, as the locations hang below it. A grid made earlier
    // under the detached container is replaced here.
    BuildTileGrid();

    m_arrow = m_display->GetArrowResources();
    m_arrowModel = nullptr;
    if (m_arrow.geometry.IsLoaded())
    {
        m_arrowModel = CreateArrowModel(*m_tileContainer, m_arrow.geometry, m_arrow.material, m_arrow.material);
    }

    m_hud->InitialiseHud();

    if (session != nullptr)
    {
        // Every player starts with its structures, soldiers and carriers ready; the headless runner
        // sets up this scene too, so both begin from the same board.
        for (uint32_t i = 0; i < session->GetNumPlayers(); ++i)
        {
            if (const Player* player = session->GetPlayer(i))
            {
                // Only players 0 to 4 get a selection marker; the tile refresh below runs for
                // later players too.
                if (i < 5)
                {
                    m_selection[i].SetUp(*this, *player, *m_tileContainer, scope);
                    m_selection[i].DoNothing();
                }
                if (board != nullptr)
                {
                    session->RefreshTilesForTurn(static_cast<uint32_t>(player->GetIndex()));
                }
            }
        }
    }

    if (session != nullptr && session->GetNumPlayers() > 0 &&
        Session::IsLocalPlayer(*session, session->GetCurrentPlayer()))
    {
        SetDelayedHudValue(1, 2);
    }

    // Comes after the turn refresh above, so the nodes are built from the state in which the match
    // begins.
    for (uint32_t i = 0; i < m_tileNodes.Size(); ++i)
    {
        if (TileNode* node = m_tileNodes.At(i).Get())
        {
            node->RebuildTile();
        }
    }
    // The bounds and the framing below read the tiles' world matrices, which must be up to date by
    // then.
    m_scene->UpdateTransforms();

    const GeneralValues general = ReadGeneralValues();
    // Turns a key frame into seconds of the cycle: a frame a quarter of the way through a
    // 120-second cycle becomes second 30.
    const float onEnd = general.frames.onEnd / static_cast<float>(kFramesPerCycle) * general.cycle;
    const float offStart = general.frames.offStart / static_cast<float>(kFramesPerCycle) * general.cycle;
    // Starting between the end of the switch-on and the start of the switch-off puts the lights at
    // full at once. The end is exclusive, so when no records are loaded and both times are 0, no
    // start time matches.
    if (onEnd <= m_wrappedStartTime && m_wrappedStartTime < offStart)
    {
        SwitchHarvesterLightsOn(1.0f);
        SwitchCannonBarrackLightsOn(1.0f);
        SwitchWalkerLightsOn(1.0f);
    }

    UpdateSceneBounds();
    FrameBoard(m_cameraAspect);
    // Looping effects are already under way when the first frame is drawn.
    for (int i = 0; i < 3; ++i)
    {
        // Three steps of a thirtieth of a second run the effects about 0.1 seconds ahead.
        UpdateParticles(0.033333335f);
    }
    m_debugLines.reset();
    // The lines' geometry and material live in the render library's managers; a scene made without
    // them (the model-level tests) has no debug lines.
    if (scope != nullptr && GetGeometryManager() != nullptr && GetMaterialManager() != nullptr)
    {
        m_debugLines = std::make_unique<DebugLineHelper>(m_scene, scope, m_display->GetRenderDevice(),
                                                         "Graphics/Textures/ColourPalette444.jpg");
    }
    // Set last: until then SetCameraAspect only stores its value and does not frame a half-built
    // board.
    m_setUp = true;
}

Vector3 LevelScene::GetTileWorldPosition(const Tile& tile) const
{
    // Looks at the slots directly and, being const, does not build the grid as GetTileNodeSlot
    // would. A tile without a node, such as one that has left the board, is placed by its layout
    // position plus the container's offset.
    const uint32_t index = tile.GetIndex();
    if (index < m_tileNodes.Size() && m_tileNodes.At(index).Get() != nullptr)
    {
        return m_tileNodes.At(index)->GetWorldPosition();
    }
    const Vector3 layout = GetTileLayoutPosition(tile);
    const Vector3 origin =
        m_tileContainer != nullptr ? m_tileContainer->GetTranslation() : Vector3(0.0f, 0.0f, 0.0f);
    return Vector3(origin.x + layout.x, origin.y + layout.y, origin.z + layout.z);
}

bool LevelScene::IsIntroCameraFinished() const
{
    // Counts as finished before set-up too, when there is no clip to wait for.
    return m_introCamera.Get() == nullptr || m_introCamera->IsFinished();
}

void LevelScene::FinishIntroCamera()
{
    if (m_introCamera.Get() != nullptr)
    {
        m_introCamera->SetTime(m_introCamera->GetEndTime());
        // A step of zero seconds makes the controller apply the end pose to the bound nodes. It
        // works because SetUpScene has started the clip; Update does nothing on one that is not
        // playing.
        m_introCamera->Update(0.0f);
    }
    m_ready = true;
}

void LevelScene::ShowPlayerLeftNotice(uint64_t networkId)
{
    ++m_playerLeftNotices;
    m_lastPlayerLeftId = networkId;
    // Back to zero on each call, so a second notice during the first is timed from its own start.
    m_errorDialogTimer->SetTime(0.0f);
    m_errorDialogTimer->SetRunning(true);
}

void LevelScene::RefreshPlayerVisuals()
{
    MatchSession* session = m_match != nullptr ? m_match->GetMatchSession() : nullptr;
    if (session != nullptr)
    {
        const uint32_t current = session->GetCurrentPlayer();
        const Player* player = session->IsValidPlayerIndex(current) ? session->GetPlayer(current) : nullptr;
        // The tests run left to right, so player is known to be non-null before IsLocalHuman. When
        // locked comes out false, the board and player used below both exist.
        bool locked = session->GetBoard() == nullptr || IsMatchOver(*session) || player == nullptr ||
                      !player->IsLocalHuman();
        if (!locked)
        {
            Vector<Tile*> harvesters;
            player->CollectHarvesterTiles(*session->GetBoard(), harvesters);
            // A local player who still has harvester tiles to deal with is locked out of the menu
            // as well.
            locked = !harvesters.IsEmpty();
        }
        if (locked)
        {
            // This method only ever locks the menu; unlocking is left to RefreshActionMenu.
            session->GetBuildMenu().SetInteractive(false);
        }
        session->ClearVisualsFlag();
    }
}

void LevelScene::RefreshActionMenu()
{
    MatchSession* session = m_match != nullptr ? m_match->GetMatchSession() : nullptr;
    if (session == nullptr)
    {
        return;
    }
    const uint32_t current = session->GetCurrentPlayer();
    const bool local = session->IsValidPlayerIndex(current) && Session::IsLocalPlayer(*session, current);
    BuildMenu& menu = session->GetBuildMenu();
    // The menu is locked on a remote player's turn but keeps its contents, since only a local
    // player's turn refreshes them.
    menu.SetInteractive(local);
    if (local)
    {
        menu.Refresh(*session->GetPlayer(current));
        m_match->UpdateActionFrame();
    }
}

void LevelScene::ToggleCameraView()
{
    MatchSession* session = m_match != nullptr ? m_match->GetMatchSession() : nullptr;
    if (session == nullptr)
    {
        return;
    }
    const int32_t view = session->GetCameraView();
    // Only views 0 and 1 can be toggled; any other value is left alone.
    if (view != 0 && view != 1)
    {
        return;
    }
    session->SetCameraView(view == 0 ? 1 : 0);
    // The session's view has changed by now even if there is no rig to animate.
    if (m_cameraTransform != nullptr)
    {
        // Reset drops a view clip that is still running, so a quick second toggle replaces the
        // first. Going from 0 to 1 plays camera_out, and going back plays camera_in.
        m_cameraView.Reset(new ClipPlayer(m_match->GetResourceScope(), m_cameraTransform,
                                          HashedName(view == 0 ? "camera_out" : "camera_in"), 1.0f, 1.0f,
                                          false, false));
        m_cameraView->Start();
    }
}

void LevelScene::DrawBoardText()
{
    const MatchSession* session = m_match != nullptr ? m_match->GetMatchSession() : nullptr;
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
        // An empty line draws nothing but still moves y down, which keeps the blank line in the
        // text visible as a gap.
        if (end > start)
        {
            DrawDebugText(String(board.substr(start, end - start).c_str()), Colour(0.9f, 0.95f, 1.0f, 1.0f), size,
                          Vector2(0.03f, y), 0, 0, Vector2(), 0, 0);
        }
        y += lineHeight;
        // Steps over the newline. After a last line without one, start ends up beyond the text's
        // size and the loop stops.
        start = end + 1;
    }
}
