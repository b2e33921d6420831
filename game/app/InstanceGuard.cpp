/*
 * Keeps one SingleInstance for the whole process behind free functions. StartInstanceGuard drops
 * an earlier guard, acquires a new one and keeps it only on First; without a guard, setting the
 * listener and polling do nothing.
 */
#include "app/InstanceGuard.h"

#include "app/StartupSettings.h"

namespace
{
SingleInstance* g_guard = nullptr;
} // namespace

InstanceMessage MakeInstanceMessage()
{
    InstanceMessage message;
    message.hasLobby = GetLobbyToJoinOption(message.lobby, message.secret);
    return message;
}

SingleInstance::Start StartInstanceGuard()
{
    return StartInstanceGuard(GetInstanceFolder());
}

SingleInstance::Start StartInstanceGuard(const String& folder)
{
    StopInstanceGuard();
    g_guard = new SingleInstance;
    // The message goes into Acquire itself, so a start that is not First needs the guard no longer
    // than this call.
    const SingleInstance::Start start = g_guard->Acquire(folder, MakeInstanceMessage());
    if (start != SingleInstance::Start::First)
    {
        StopInstanceGuard();
    }
    return start;
}

void SetInstanceMessageListener(const InstanceMessageListener& listener)
{
    if (g_guard != nullptr)
    {
        g_guard->SetListener(listener);
    }
}

void PollInstanceGuard(int waitMilliseconds)
{
    if (g_guard != nullptr)
    {
        g_guard->Poll(waitMilliseconds);
    }
}

void StopInstanceGuard()
{
    delete g_guard;
    g_guard = nullptr;
}
