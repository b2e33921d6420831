#pragma once
// The 3-D presentation of a running match. The scene itself (tiles, camera rig, lighting) is not
// built yet: the scene keeps the state the match controller and the session reach.

#include "Core/Vector3.h"

#include <cstdint>

class GameSettings;
class MatchController;
class Tile;
class UiSystem;

class LevelScene
{
public:
    LevelScene(MatchController* controller, UiSystem* ui);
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

    int32_t GetVisualTheme() const { return m_visualTheme; }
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
};
