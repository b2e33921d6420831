#include "ui/ScreenManager.h"

void ScreenManager::SwitchScreen(ScreenId screen)
{
    m_screen = screen;
    ++m_switches;
}

void ShowDialog(GFxMovieView* movie, int32_t kind, const String& text)
{
    (void)movie;
    (void)kind;
    (void)text;
}

void HideLargeDialog(GFxMovieView* movie)
{
    (void)movie;
}
