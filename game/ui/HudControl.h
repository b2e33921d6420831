/*
 * Gives match code a one-way set of HUD calls: no method of the interface returns a value, so a
 * caller cannot learn from it whether anything was shown. Tiles and players cross as plain
 * numbers, and the interface holds no state of its own. The null version overrides each pure
 * method with an empty body, so callers can work through the base type without branching on
 * whether a HUD exists. A pure method added to the interface needs an override there too, or its
 * Instance no longer compiles.
 */
#pragma once
// The HUD as the match's actions drive it: tile labels, the move and build indicators and the
// end-of-match popups. UiSystem implements it; a match without a HUD uses NullHudControl.

#include <cstdint>

class HudControl
{
public:
    // Virtual so that deleting an implementation through a HudControl pointer runs the derived
    // destructor.
    virtual ~HudControl() = default;

    virtual void SetMoveIndicatorTile(uint32_t tile) = 0;
    virtual void ClearMoveIndicatorTile() = 0;
    virtual void SetMoveIndicatorVisible(bool visible) = 0;
    virtual void SetMoveIndicatorType(int32_t type) = 0;
    virtual void SetMoveIndicatorNumUnits(int32_t units) = 0;
    // Tile, amount and visibility travel together here, while the move indicator takes them
    // through separate calls.
    virtual void SetBuildWalkerIndicator(uint32_t tile, uint32_t amount, bool visible) = 0;
    virtual void SetBuildAmmoIndicator(uint32_t tile, uint32_t amount, bool visible) = 0;
    // The move-amount buttons' frames, "NotSet" or "Unavailable".
    virtual void SetMoveAmountButtons(const char* decrease, const char* increase) = 0;

    virtual void SetTileInfoVisible(uint32_t tile, bool visible) = 0;
    virtual void SetTileActiveSoldiers(uint32_t tile, uint32_t count) = 0;
    virtual void SetTileTotalSoldiers(uint32_t tile, uint32_t count) = 0;
    virtual void SetTileActiveShells(uint32_t tile, uint32_t count) = 0;
    virtual void SetTileTotalShells(uint32_t tile, uint32_t count) = 0;
    virtual void ShowTileAsFriend(uint32_t tile, bool isFriend) = 0;
    // Takes no tile, unlike the other setters of this group.
    virtual void SetTileHeightIndicatorVisible(bool visible) = 0;

    virtual void ShowVictoryPopup(uint32_t player) = 0;
    virtual void HideVictoryPopup() = 0;
    virtual void ShowEliminationPopup(uint32_t player, int32_t reason) = 0;
    virtual void HideEliminationPopup() = 0;
    virtual void SetEliminationBonus(uint32_t tiles, uint32_t credits, uint32_t carriers) = 0;
    virtual void RemovePlayerPanel(uint32_t player) = 0;
};

// Takes every call and shows nothing.
class NullHudControl final : public HudControl
{
public:
    static NullHudControl& Instance()
    {
        // Built on the first call and shared from then on. The class has no data members, so
        // several matches can use the one object without affecting each other.
        static NullHudControl instance;
        return instance;
    }

    void SetMoveIndicatorTile(uint32_t) override {}
    void ClearMoveIndicatorTile() override {}
    void SetMoveIndicatorVisible(bool) override {}
    void SetMoveIndicatorType(int32_t) override {}
    void SetMoveIndicatorNumUnits(int32_t) override {}
    void SetBuildWalkerIndicator(uint32_t, uint32_t, bool) override {}
    void SetBuildAmmoIndicator(uint32_t, uint32_t, bool) override {}
    void SetMoveAmountButtons(const char*, const char*) override {}
    void SetTileInfoVisible(uint32_t, bool) override {}
    void SetTileActiveSoldiers(uint32_t, uint32_t) override {}
    void SetTileTotalSoldiers(uint32_t, uint32_t) override {}
    void SetTileActiveShells(uint32_t, uint32_t) override {}
    void SetTileTotalShells(uint32_t, uint32_t) override {}
    void ShowTileAsFriend(uint32_t, bool) override {}
    void SetTileHeightIndicatorVisible(bool) override {}
    void ShowVictoryPopup(uint32_t) override {}
    void HideVictoryPopup() override {}
    void ShowEliminationPopup(uint32_t, int32_t) override {}
    void HideEliminationPopup() override {}
    void SetEliminationBonus(uint32_t, uint32_t, uint32_t) override {}
    void RemovePlayerPanel(uint32_t) override {}
};
