#pragma once
// Button clips report themselves through movie commands carrying their clip name; the handler of a
// movie turns them into its four button signals and remembers which button is held.

#include "Core/Signal.h"
#include "Core/String.h"
#include "Movie/GFxState.h"

class GFxMovieView;
class MenuView;

using ButtonSignal = Signal<const String&>;

class ButtonEventHandler final : public GFxFSCommandHandler
{
public:
    // The signals belong to the movie's owner and outlive the handler.
    ButtonEventHandler(ButtonSignal* rolledOver, ButtonSignal* rolledOut, ButtonSignal* released,
                       ButtonSignal* pressed);

    // The signal fires before the held state changes: a listener of a press still sees the
    // previous state, one of a release still sees the button held.
    void Callback(GFxMovieView* movie, const char* command, const char* argument) override;

    bool IsButtonHeld(const char* clip) const;
    bool IsButtonHeld(const String& clip) const { return IsButtonHeld(clip.Text()); }

private:
    ButtonSignal* m_rolledOver;
    ButtonSignal* m_rolledOut;
    ButtonSignal* m_released;
    ButtonSignal* m_pressed;
    bool m_held = false;
    String m_heldName;
};

// One button clip's state, shown by sending the clip to a frame label.
class MenuButton
{
public:
    MenuButton() = default;
    static MenuButton MenuButtonFrom(const String& clip, bool marked, bool set, bool available);

    void SetName(const String& clip) { m_name = clip; }
    const String& GetName() const { return m_name; }
    // Kept for the screens; Refresh does not show it.
    void SetMarked(bool marked) { m_marked = marked; }
    bool IsMarked() const { return m_marked; }
    void SetSet(bool set) { m_set = set; }
    bool IsSet() const { return m_set; }
    void SetAvailable(bool available) { m_available = available; }
    bool IsAvailable() const { return m_available; }

    // "Unavailable" wins over "Set".
    const char* GetFrameLabel() const;
    void Refresh(GFxMovieView& movie) const;
    void Refresh(MenuView& view) const;

private:
    String m_name;
    bool m_marked = false;
    bool m_set = false;
    bool m_available = true;
};

// A map choice of the map dialogs; the menus build and refresh it.
class MapButton
{
public:
    MapButton() = default;
    // The cell "<clipPath>.map<idText>", available, not set, not finished.
    MapButton(const String& clipPath, const String& idText, bool highlighted);

    MenuButton& GetButton() { return m_button; }
    const MenuButton& GetButton() const { return m_button; }
    void SetSet(bool set) { m_button.SetSet(set); }
    void SetAvailable(bool available) { m_button.SetAvailable(available); }
    bool IsAvailable() const { return m_button.IsAvailable(); }
    void SetFinished(bool finished) { m_finished = finished; }
    bool IsFinished() const { return m_finished; }
    void SetHighlighted(bool highlighted) { m_highlighted = highlighted; }
    bool IsHighlighted() const { return m_highlighted; }
    // The finished tick and the highlight ring beside the cell, then the cell's frame.
    void Refresh(MenuView& view) const;

private:
    String m_clipPath;
    MenuButton m_button;
    String m_levelId;
    bool m_finished = false;
    bool m_highlighted = false;
};
