#pragma once
// The 3-D presentation of a running match. The scene itself (tiles, camera rig, lighting) is not
// built yet: the scene keeps the state the match controller and the session reach.

#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"
#include "world/SelectionVisuals.h"

#include <cstdint>

class ClipPlayer;
class GameSettings;
class SceneNode;
class TileNode;
class MatchController;
class Tile;
class UiSystem;

class LevelScene
{
public:
    LevelScene(MatchController* controller, UiSystem* ui);
    ~LevelScene();
    LevelScene(const LevelScene&) = delete;
    LevelScene& operator=(const LevelScene&) = delete;

    void SetUpScene(int32_t visualTheme, float dayNightCycleOffset, const GameSettings* settings);
    void Update();

    // The tile node's position; without nodes, the tile's grid position on the ground (y 0).
    Vector3 GetTileWorldPosition(const Tile& tile) const;

    // With no camera clip loaded the intro flight is over at once.
    bool IsIntroCameraFinished() const { return m_introFinished; }
    void FinishIntroCamera();
    bool IsReady() const { return m_ready; }

    void ShowPlayerLeftNotice(uint64_t networkId);
    uint32_t GetPlayerLeftNotices() const { return m_playerLeftNotices; }
    uint64_t GetLastPlayerLeftId() const { return m_lastPlayerLeftId; }

    // Clears the session's visuals flag and the build menu's interactive flag.
    void RefreshPlayerVisuals();
    void ToggleCameraView();

    // Tile nodes, made for every tile of the board that is not collapsed the first time one is asked
    // for. Null for a tile without a node (off the board, collapsed, or removed).
    TileNode* GetTileNodeSlot(uint32_t tileIndex);
    bool HasTileNode(uint32_t tileIndex);
    SceneNode* GetTileContainerNode() const { return m_tileContainer; }
    void RemoveTile(uint32_t tileIndex);

    const Vector3& GetCameraPosition() const { return m_cameraPosition; }
    void SetCameraPosition(const Vector3& position) { m_cameraPosition = position; }
    // The forward axis of the camera; a fixed downward view until the camera rig exists.
    Vector3 GetCameraDirection() const;
    // Where the rig stands to show the position: the position's ground point along the view
    // direction, at the rig's current height.
    Vector3 GetCameraViewPoint(const Vector3& position) const;
    // The tile a turn change shows for the player: the player's first standing tile in board order
    // (tile 0 when the player has none).
    uint32_t ChooseFocusTile(int32_t player) const;
    // Replaces a running shake; a shake whose clip is not loaded ends at once.
    void PlayCameraShake(const char* clipName, bool loop, float strength);
    bool IsCameraShakePlaying() const;
    void FadeOutCameraShake(float seconds);
    uint32_t GetCameraShakesPlayed() const { return m_shakesPlayed; }

    // Player indices 0 to 4.
    PlayerSelectionVisual& GetPlayerSelectionVisual(uint32_t player) { return m_selection[player < 5 ? player : 4]; }
    void RefreshActionMenu() { ++m_actionMenuRefreshes; }
    uint32_t GetActionMenuRefreshes() const { return m_actionMenuRefreshes; }
    bool IsNotificationActive() const { return false; }
    void ShowRangeInfo(uint32_t type, uint32_t tileIndex);
    uint32_t GetShownRangeType() const { return m_rangeType; }
    uint32_t GetRangeInfoShows() const { return m_rangeShows; }
    // Every tile of the session's action targets and out-of-range list: highlights on, and the
    // highlight of the build menu's selected action.
    void RefreshTargetHighlights();

    int32_t GetVisualTheme() const { return m_visualTheme; }
    float GetDayNightCycleOffset() const { return m_dayNightCycleOffset; }
    // Until the scene draws, the board as text (the headless runner's board) with the debug text.
    void Render();
    // The match's nodes go before its controller does.
    void DeleteSceneNodes() {}
    void SetCameraAspect(float aspect) { m_cameraAspect = aspect; }
    float GetCameraAspect() const { return m_cameraAspect; }
    UiSystem* GetUiSystem() const { return m_ui; }
    uint32_t GetUpdateCount() const { return m_updates; }

private:
    MatchController* m_controller;
    UiSystem* m_ui;
    int32_t m_visualTheme = 0;
    float m_dayNightCycleOffset = 0.0f;
    bool m_introFinished = true;
    bool m_ready = false;
    uint32_t m_playerLeftNotices = 0;
    uint64_t m_lastPlayerLeftId = 0;
    uint32_t m_updates = 0;
    Vector<TileNode*> m_tileNodes;
    bool m_tileNodesMade = false;
    SceneNode* m_tileContainer;
    SceneNode* m_camera;
    Vector3 m_cameraPosition = Vector3(0.0f, 40.0f, -30.0f);
    SharedPtr<ClipPlayer> m_shake;
    float m_shakeStrength = 0.0f;
    uint32_t m_shakesPlayed = 0;
    PlayerSelectionVisual m_selection[5];
    uint32_t m_actionMenuRefreshes = 0;
    uint32_t m_rangeType = 0;
    uint32_t m_rangeShows = 0;
    float m_cameraAspect = 16.0f / 9.0f;
};
