#pragma once
// The model behind the HUD's action menu: per action kind whether its button is enabled and why
// not, the selected and focussed action, and which actions the menu may offer at all. The HUD's
// button focus and the menu's sound are the match's (match/BuildMenuFocus).

#include <cstdint>

class MatchSession;
class Player;

enum BuildMenuReason : int32_t
{
    kReasonAvailable = 0,
    kReasonNoActiveBarrack = 1,
    kReasonNoActiveHarvester = 2,
    kReasonNoActiveCannon = 3,
    kReasonNoShellsToFire = 4,
    kReasonNoSoldiersToMove = 5,
    kReasonEveryTileHasStructure = 6,
    kReasonNoRoomForSoldiers = 7,
    kReasonNotEnoughCredits = 8,
    kReasonSoldierTurnLimit = 9,
    kReasonTaxiLimit = 10,
    kReasonShellsFull = 11,
    kReasonNotEvaluated = 12,
};

class BuildMenu
{
public:
    static constexpr uint32_t kNumActions = 10;
    static constexpr uint32_t kAllActions = 0x3FF;
    static constexpr int32_t kNoAction = -1;

    explicit BuildMenu(MatchSession* session);
    ~BuildMenu();
    BuildMenu(const BuildMenu&) = delete;
    BuildMenu& operator=(const BuildMenu&) = delete;

    // Only for the local human; other players leave the menu as it is.
    void Refresh(const Player& player);

    // Kinds 0 to 9; stored only when the kind is allowed.
    void SetActionEnabled(uint32_t kind, bool enabled);
    bool IsActionEnabled(uint32_t kind) const { return m_enabled[kind] != 0; }
    int32_t GetReason(uint32_t kind) const { return m_reasons[kind]; }
    void SetReason(uint32_t kind, int32_t reason) { m_reasons[kind] = reason; }

    int32_t GetFocussedAction() const { return m_focussedAction; }
    // Answers whether the focus changed.
    bool SetFocussedAction(int32_t kind);
    // 0 when no action is focussed.
    int32_t GetFocussedReason() const;
    void SetSelectedAction(int32_t kind) { m_selectedAction = kind; }
    int32_t GetSelectedAction() const { return m_selectedAction; }
    void SetAllowedActions(uint32_t mask) { m_allowedActions = mask; }
    uint32_t GetAllowedActions() const { return m_allowedActions; }

    void Activate() { m_active = 1; }
    void Deactivate() { m_active = 0; }
    bool IsActive() const { return m_active != 0; }
    void SetInteractive(bool interactive) { m_interactive = interactive ? 1 : 0; }
    bool IsInteractive() const { return m_interactive != 0; }

private:
    uint32_t ScanBoard(int32_t player) const;

    MatchSession* m_session;
    int32_t m_focussedAction = kNoAction;
    uint8_t m_active = 0;
    uint8_t m_enabled[kNumActions] = {};
    int32_t m_reasons[kNumActions] = {};
    uint8_t m_interactive = 0;
    int32_t m_selectedAction;
    uint32_t m_allowedActions = kAllActions;
};
