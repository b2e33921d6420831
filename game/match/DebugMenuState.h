#pragma once
// The in-match debug menu: a text menu over the board whose items change the match for testing.
// Most items post a debug command and close the menu until it has been played; the menu then opens
// again with its items' availability worked out anew.

#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "match/InteractionStateMachine.h"

#include <cstdint>

class DebugMenu;
class DebugMenuServices;
class Tile;

enum DebugMenuItemId : uint32_t
{
    kDebugRunTurnTimer = 0,
    kDebugStopTurnTimer = 1,
    kDebugResetTurnTimer = 2,
    kDebugMakeDestructible = 3,
    kDebugMakeIndestructible = 4,
    kDebugDropTile = 5,
    kDebugRaiseTile = 6,
    kDebugKillPlayer = 7,
    kDebugKillOthers = 8,
    kDebugRankedMatches = 9,
    kDebugRemoveAchievements = 10,
    kDebugSetTileOwner = 11,
    kDebugAddCredits = 12,
    kDebugRemoveCredits = 13,
    kDebugBuildBarrack = 14,
    kDebugRemoveBarrack = 15,
    kDebugBuildCannon = 16,
    kDebugRemoveCannon = 17,
    kDebugBuildHarvester = 18,
    kDebugRemoveHarvester = 19,
    kDebugAddSoldier = 20,
    kDebugRemoveSoldier = 21,
    kDebugAddShell = 22,
    kDebugRemoveShell = 23,
    kDebugComputerDiagnostics = 24,
    kDebugExitLevel = 25,
    kDebugRemainingTiles = 26,
    kDebugRemoteLogging = 27,
    kDebugObserverAddress = 28,
    kDebugAiPauses = 29,
    kDebugFrameCounting = 30,
    kDebugVisualTheme = 31,
    kDebugCollisionWorld = 32,
    kDebugChooseAchievement = 33,
    kDebugUnlockAchievement = 34,
    kDebugItemCount = 35,
};

// The address with the number after its last "." one down (direction < 0) or up, wrapping within
// 0 … 255; a last part that is not such a number counts as 0.
String StepObserverAddress(const String& address, int32_t direction);

class DebugMenuState final : public InteractionState
{
public:
    DebugMenuState(MatchController* controller, InteractionStateMachine& machine);
    ~DebugMenuState() override;

    // Leaving the move took the focus off the tile under the pointer: it gets it back first, so the
    // tile items act on the tile the player points at; then the menu is shown.
    void OnEnter() override;
    // Works out the items' availability and shows the menu.
    void Refresh();
    int32_t Update() override;
    // Takes the menu off the screen.
    void OnExit() override;

    const SharedPtr<DebugMenu>& GetMenu() const { return m_menu; }
    uint32_t GetKillTarget() const { return m_killTarget; }
    uint32_t GetOwnerTarget() const { return m_ownerTarget; }
    int32_t GetChosenAchievement() const { return m_achievement; }

private:
    DebugMenuServices& Settings() const;
    void Activate(uint32_t id);
    void StepItem(uint32_t id, int32_t direction);
    // After posting: off the screen until the command has been played.
    void CloseUntilPlayed();
    void Post(GameEvent* event);
    void RefreshTileItems(Tile& tile);
    void ShowOneOf(uint32_t shown, uint32_t hidden, bool enabled);
    void Show(uint32_t id, bool visible, bool enabled);
    void MoveSelection(uint32_t from, uint32_t to);
    uint32_t StepPlayer(uint32_t from, int32_t direction, int32_t skipOwner, bool skipKilled) const;
    void RebuildTexts();

    SharedPtr<DebugMenu> m_menu;
    uint32_t m_refreshNeeded = 0;
    uint32_t m_killTarget = 0;
    uint32_t m_ownerTarget = 0;
    int32_t m_achievement = 0;
};
