#pragma once
// The save manager's dialogs on the menu movie: the busy "Label_Saving" dialog, the storage dialogs
// by kind, and the menu's released buttons as the answers.

#include "progress/SaveManager.h"

class ScreenManager;

class MenuSaveDialogs final : public SaveDialogs
{
public:
    explicit MenuSaveDialogs(ScreenManager& screens) : m_screens(screens) {}

    void ShowSaving() override;
    void ShowStorageError(int32_t kind) override;
    void Hide() override;
    void ConnectReleased(const ButtonListener& listener) override;
    void DisconnectReleased(const ButtonListener& listener) override;

private:
    ScreenManager& m_screens;
};
