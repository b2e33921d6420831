#pragma once
// What the match's actions ask the scene to redraw as the rules change the board. LevelScene
// implements it; a match without a scene uses NullBoardVisuals.

#include <cstdint>

// A player's marker over the focussed tile and the arrow of a move.
class SelectionMarker
{
public:
    virtual ~SelectionMarker() = default;

    virtual void SetArrowVisible(bool visible) = 0;
    virtual void MoveIndicatorToFocus(uint32_t layers, float extraHeight) = 0;
    virtual void ShowArrow(uint32_t fromTile, uint32_t toTile) = 0;
    virtual void SetArrowMode(int32_t mode) = 0;
};

class NullSelectionMarker final : public SelectionMarker
{
public:
    static NullSelectionMarker& Instance()
    {
        static NullSelectionMarker instance;
        return instance;
    }

    void SetArrowVisible(bool) override {}
    void MoveIndicatorToFocus(uint32_t, float) override {}
    void ShowArrow(uint32_t, uint32_t) override {}
    void SetArrowMode(int32_t) override {}
};

class BoardVisuals
{
public:
    virtual ~BoardVisuals() = default;

    virtual void RefreshPlayerVisuals() = 0;
    virtual void RefreshActionMenu() = 0;
    virtual void RefreshTargetHighlights() = 0;
    virtual void ShowActionTargets(uint32_t sourceTile, int32_t mode, int32_t player) = 0;
    // The tile's node leaves the scene.
    virtual void RemoveTile(uint32_t tileIndex) = 0;
    virtual SelectionMarker& GetSelectionMarker(uint32_t player) = 0;
};

// Draws nothing.
class NullBoardVisuals final : public BoardVisuals
{
public:
    static NullBoardVisuals& Instance()
    {
        static NullBoardVisuals instance;
        return instance;
    }

    void RefreshPlayerVisuals() override {}
    void RefreshActionMenu() override {}
    void RefreshTargetHighlights() override {}
    void ShowActionTargets(uint32_t, int32_t, int32_t) override {}
    void RemoveTile(uint32_t) override {}
    SelectionMarker& GetSelectionMarker(uint32_t) override { return NullSelectionMarker::Instance(); }
};
