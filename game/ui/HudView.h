#pragma once
// What the HUD bridge does with the match's HUD movie, behind one small interface so that the
// bridge can run against the real view or a double that records every call.

#include "Movie/GFxMovieView.h"
#include "Movie/GFxValue.h"

#include "Core/SharedPtr.h"
#include "Core/Vector3.h"

class Tile;

class HudView
{
public:
    virtual ~HudView() = default;

    // True when the function ran; its result then replaces *result (if any).
    virtual bool Invoke(const char* path, GFxValue* result, const GFxValue* args, unsigned count) = 0;
    virtual bool SetVariable(const char* path, const GFxValue& value) = 0;
    // count elements from element 0 of the script array at path.
    virtual bool SetVariableArray(GFxMovieView::SetArrayType type, const char* path, const void* data,
                                  unsigned count) = 0;
    virtual GRectF GetVisibleFrameRect() const = 0;
    virtual void Advance(float seconds) = 0;
    virtual void Display() = 0;
    // The movie behind it, for the pointer, the buttons and drawing; null for a double.
    virtual GFxMovieView* GetMovie() const = 0;
};

// The real HUD: a view of the "gameUI" movie.
class MovieHudView final : public HudView
{
public:
    explicit MovieHudView(const SharedPtr<GFxMovieView>& view) : m_view(view) {}

    bool Invoke(const char* path, GFxValue* result, const GFxValue* args, unsigned count) override
    {
        return m_view->Invoke(path, result, args, count);
    }
    bool SetVariable(const char* path, const GFxValue& value) override { return m_view->SetVariable(path, value, 1); }
    bool SetVariableArray(GFxMovieView::SetArrayType type, const char* path, const void* data,
                          unsigned count) override
    {
        return m_view->SetVariableArray(type, path, 0, data, count, 0);
    }
    GRectF GetVisibleFrameRect() const override { return m_view->GetVisibleFrameRect(); }
    void Advance(float seconds) override { m_view->Advance(seconds); }
    void Display() override { m_view->Display(); }
    GFxMovieView* GetMovie() const override { return m_view.Get(); }

private:
    SharedPtr<GFxMovieView> m_view;
};

// What the HUD needs of the match's 3-D scene, which the interface code may not reach: the owner of
// the match fills it in; without a scene every position is the origin and nothing restarts.
class HudScene
{
public:
    virtual ~HudScene() = default;
    virtual Vector3 GetTileWorldPosition(const Tile& tile) const = 0;
    // The point through the camera, 0..1 across the screen from the top left.
    virtual void ProjectToNormalisedScreen(const Vector3& point, float& x, float& y) const = 0;
    // The level scene's delayed HUD value hold, restarted at a local human's turn.
    virtual void RestartDelayedHudValue() = 0;
};

class NullHudScene final : public HudScene
{
public:
    static NullHudScene& Instance()
    {
        static NullHudScene instance;
        return instance;
    }
    Vector3 GetTileWorldPosition(const Tile&) const override { return Vector3(0.0f, 0.0f, 0.0f); }
    void ProjectToNormalisedScreen(const Vector3&, float& x, float& y) const override
    {
        x = 0.0f;
        y = 0.0f;
    }
    void RestartDelayedHudValue() override {}
};
