#include "lobby/OnlineStateBase.h"

namespace
{
OnlineSystem* g_onlineSystem = nullptr;
}

void SetOnlineSystemInstance(OnlineSystem* system)
{
    g_onlineSystem = system;
}

OnlineSystem* GetOnlineSystemInstance()
{
    return g_onlineSystem;
}
