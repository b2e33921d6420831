/*
 * Carries button traffic both ways between a movie and the game. Incoming commands are matched by
 * name in Callback, which emits the clip name on a signal and tracks the held button. Outgoing
 * state is sent by the Refresh methods, which build a clip path and pass a frame label or
 * visibility to the movie, so a changed button shows nothing new until it is refreshed.
 */
#include "ui/ButtonEventHandler.h"

#include "Movie/GFxMovieView.h"
#include "ui/MenuView.h"

#include <cstring>
#include <string>

ButtonEventHandler::ButtonEventHandler(ButtonSignal* rolledOver, ButtonSignal* rolledOut,
                                       ButtonSignal* released, ButtonSignal* pressed)
    : m_rolledOver(rolledOver), m_rolledOut(rolledOut), m_released(released), m_pressed(pressed)
{
}

void ButtonEventHandler::Callback(GFxMovieView* /*movie*/, const char* command, const char* argument)
{
    if (command == nullptr)
    {
        return;
    }
    // Listeners get an empty name when the movie sends no argument. An unknown command matches no
    // branch and changes nothing.
    const String name(argument != nullptr ? argument : "");
    if (std::strcmp(command, "ButtonRolledOver") == 0)
    {
        m_rolledOver->Emit(name);
    }
    else if (std::strcmp(command, "ButtonReleased") == 0)
    {
        m_released->Emit(name);
        m_held = false;
    }
    else if (std::strcmp(command, "ButtonPressed") == 0)
    {
        m_pressed->Emit(name);
        m_held = true;
        m_heldName = name;
    }
    else if (std::strcmp(command, "ButtonReleasedOutside") == 0)
    {
        // Letting go outside the clip ends the hold but is reported as a roll-out, so listeners of
        // the release signal do not act on it.
        m_rolledOut->Emit(name);
        m_held = false;
    }
    else if (std::strcmp(command, "ButtonRolledOut") == 0)
    {
        m_rolledOut->Emit(name);
    }
}

bool ButtonEventHandler::IsButtonHeld(const char* clip) const
{
    // The name stays stored after a release, so m_held has to be tested as well.
    return m_held && clip != nullptr && std::strcmp(m_heldName.Text(), clip) == 0;
}

MenuButton MenuButton::MenuButtonFrom(const String& clip, bool marked, bool set, bool available)
{
    MenuButton button;
    button.m_name = clip;
    button.m_marked = marked;
    button.m_set = set;
    button.m_available = available;
    return button;
}

const char* MenuButton::GetFrameLabel() const
{
    if (!m_available)
    {
        return "Unavailable";
    }
    return m_set ? "Set" : "NotSet";
}

void MenuButton::Refresh(GFxMovieView& movie) const
{
    // An available, set button named "menu.ok" calls "menu.ok.gotoAndStop" with "Set".
    const std::string method = std::string(m_name.Text()) + ".gotoAndStop";
    movie.Invoke(method.c_str(), nullptr, "%s", GetFrameLabel());
}

void MenuButton::Refresh(MenuView& view) const
{
    const std::string method = std::string(m_name.Text()) + ".gotoAndStop";
    view.InvokeText(method.c_str(), GetFrameLabel());
}

MapButton::MapButton(const String& clipPath, const String& idText, bool highlighted)
    : m_clipPath(clipPath), m_levelId(idText), m_highlighted(highlighted)
{
    const std::string clip = std::string(clipPath.Text()) + ".map" + idText.Text();
    m_button = MenuButton::MenuButtonFrom(String(clip.c_str()), false, false, true);
}

void MapButton::Refresh(MenuView& view) const
{
    const std::string path = m_clipPath.Text();
    // For path "dlg" and id "3" this is "dlg.mapFinished3._visible", a sibling of the cell
    // "dlg.map3", not a child of it.
    const std::string finished = path + ".mapFinished" + m_levelId.Text() + "._visible";
    const std::string highlighted = path + ".hlt" + m_levelId.Text() + "._visible";
    view.SetVariable(finished.c_str(), GFxValue(m_finished));
    view.SetVariable(highlighted.c_str(), GFxValue(m_highlighted));
    m_button.Refresh(view);
}
