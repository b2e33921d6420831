#include "ui/ButtonEventHandler.h"

#include "Movie/GFxMovieView.h"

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
    const std::string method = std::string(m_name.Text()) + ".gotoAndStop";
    movie.Invoke(method.c_str(), nullptr, "%s", GetFrameLabel());
}
