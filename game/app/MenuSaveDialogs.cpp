/*
 * Passes the save manager's dialog requests on to the menu movie, which is asked of the screen
 * manager at each call instead of being kept, and hands button listeners to the screen manager
 * itself.
 */
#include "app/MenuSaveDialogs.h"

#include "Core/String.h"
#include "Core/WideString.h"
#include "ui/ScreenManager.h"
#include "ui/ScreenWidgets.h"

namespace
{
// The menu movie's busy dialog: no buttons.
constexpr int32_t kBusyDialog = 3;
} // namespace

void MenuSaveDialogs::ShowSaving()
{
    ShowDialog(m_screens.GetMovie(), kBusyDialog, Utf8ToWide(String("Label_Saving")));
}

void MenuSaveDialogs::ShowStorageError(int32_t kind)
{
    ShowStorageErrorDialog(m_screens.GetMovie(), kind);
}

void MenuSaveDialogs::Hide()
{
    HideLargeDialog(m_screens.GetMovie());
}

void MenuSaveDialogs::ConnectReleased(const ButtonListener& listener)
{
    m_screens.ConnectReleased(listener);
}

void MenuSaveDialogs::DisconnectReleased(const ButtonListener& listener)
{
    m_screens.DisconnectReleased(listener);
}
