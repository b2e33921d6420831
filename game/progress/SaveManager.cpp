#include "progress/SaveManager.h"

namespace
{
SaveManager* g_saveManager = nullptr;
}

SaveManager* SaveManager::Instance()
{
    return g_saveManager;
}

void SaveManager::CreateInstance()
{
    if (g_saveManager == nullptr)
    {
        g_saveManager = new SaveManager();
    }
}

void SaveManager::DestroyInstance()
{
    delete g_saveManager;
    g_saveManager = nullptr;
}
