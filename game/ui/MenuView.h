#pragma once
// What the menu screens, their shared widgets and the queue overlay do with their movie, behind one
// small interface so that they run against the real view, a double that records every call, or
// nothing at all.

#include "Movie/GFxMovieView.h"
#include "Movie/GFxValue.h"

#include "Core/SharedPtr.h"

#include <cstdint>

class MenuView
{
public:
    virtual ~MenuView() = default;

    // False for an unknown label.
    virtual bool GotoLabeledFrame(const char* label) = 0;
    virtual bool IsAvailable(const char* path) = 0;
    virtual bool SetVariable(const char* path, const GFxValue& value) = 0;
    virtual bool GetVariable(GFxValue* value, const char* path) = 0;
    virtual bool Invoke(const char* path, const GFxValue* args, unsigned count) = 0;
    virtual void Advance(float seconds) = 0;
    virtual void Display() = 0;
    virtual void SetViewport(const GViewport& viewport) = 0;
    // The point lies on content that is shown (kind 2).
    virtual bool HitTest(float x, float y, int kind) = 0;
    // The screen manager's widescreen flag, which the movie's user data points at.
    virtual const void* GetUserData() const = 0;
    // The movie behind it, for the pointer, the buttons and drawing; null for a double.
    virtual GFxMovieView* GetMovie() const = 0;

    // One string argument, the form almost every menu call takes.
    bool InvokeText(const char* path, const char* argument)
    {
        const GFxValue value(argument);
        return Invoke(path, &value, 1);
    }
};

// The real menu: a view of the "menu" movie.
class MovieMenuView final : public MenuView
{
public:
    explicit MovieMenuView(const SharedPtr<GFxMovieView>& view) : m_view(view) {}

    bool GotoLabeledFrame(const char* label) override { return m_view->GotoLabeledFrame(label); }
    bool IsAvailable(const char* path) override { return m_view->IsAvailable(path); }
    bool SetVariable(const char* path, const GFxValue& value) override { return m_view->SetVariable(path, value, 1); }
    bool GetVariable(GFxValue* value, const char* path) override { return m_view->GetVariable(value, path); }
    bool Invoke(const char* path, const GFxValue* args, unsigned count) override
    {
        return m_view->Invoke(path, nullptr, args, count);
    }
    void Advance(float seconds) override { m_view->Advance(seconds); }
    void Display() override { m_view->Display(); }
    void SetViewport(const GViewport& viewport) override { m_view->SetViewport(viewport); }
    bool HitTest(float x, float y, int kind) override { return m_view->HitTest(x, y, kind); }
    const void* GetUserData() const override { return m_view->GetUserData(); }
    GFxMovieView* GetMovie() const override { return m_view.Get(); }

private:
    SharedPtr<GFxMovieView> m_view;
};

// No menu movie: every call is taken and nothing shows.
class NullMenuView final : public MenuView
{
public:
    static NullMenuView& Instance()
    {
        static NullMenuView instance;
        return instance;
    }
    bool GotoLabeledFrame(const char*) override { return false; }
    bool IsAvailable(const char*) override { return false; }
    bool SetVariable(const char*, const GFxValue&) override { return false; }
    bool GetVariable(GFxValue*, const char*) override { return false; }
    bool Invoke(const char*, const GFxValue*, unsigned) override { return false; }
    void Advance(float) override {}
    void Display() override {}
    void SetViewport(const GViewport&) override {}
    bool HitTest(float, float, int) override { return false; }
    const void* GetUserData() const override { return nullptr; }
    GFxMovieView* GetMovie() const override { return nullptr; }
};
