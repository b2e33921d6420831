/*
 * Handles the window's messages through one shared delegate. Each message passes through a single
 * switch that turns it into a quit message or a display request, or just marks it handled; one
 * already handled is left alone, and unlisted ones stay unhandled for whoever comes next.
 * Installing creates the delegate on demand, and removing drops it with its last holder.
 */
#include "app/WindowMessageHook.h"

#include "Render/Window.h"
#include "app/DisplayModeRequest.h"

namespace
{
class HookDelegate final : public Delegate<void(WindowMessage&)>
{
public:
    void Invoke(WindowMessage& message) override { HandleWindowMessage(message); }
};

WindowMessageListener g_hook;
} // namespace

void HandleWindowMessage(WindowMessage& message)
{
    if (message.IsHandled())
    {
        return;
    }
    switch (message.GetMessage())
    {
    case kWindowMessageDestroy:
    case kWindowMessageClose:
        // The window stays until shutdown; the main loop ends on the quit message.
        PostQuitMessage(0);
        message.SetHandled();
        break;
    case kWindowMessageQuit:
        message.SetHandled();
        break;
    case kWindowMessageSysKeyDown:
        if (message.GetWParam() == kKeyReturn)
        {
            // Every key-down, repeats included.
            RequestDisplayModeToggle();
            message.SetHandled();
        }
        else if (message.GetWParam() == kKeyAlt || message.GetWParam() == kKeyF10)
        {
            message.SetHandled();
        }
        break;
    case kWindowMessageSysChar:
        message.SetHandled();
        break;
    case kWindowMessageSize:
    {
        // Width sits in the low 16 bits and height in the next 16: 0x02D00500 gives 0x0500 = 1280
        // by 0x02D0 = 720.
        const auto size = static_cast<uintptr_t>(message.GetLParam());
        const uint32_t width = static_cast<uint32_t>(size & 0xFFFF);
        const uint32_t height = static_cast<uint32_t>((size >> 16) & 0xFFFF);
        // A minimised window reports no area; there is nothing to draw for.
        if (width != 0 && height != 0)
        {
            RequestWindowSize(width, height);
        }
        message.SetHandled();
        break;
    }
    default:
        break;
    }
}

void InstallWindowMessageHook(Window& window)
{
    // Empty at first use and again after the last removal freed the delegate, so a later install
    // makes a new one.
    if (g_hook.Get() == nullptr)
    {
        g_hook = WindowMessageListener(new HookDelegate());
    }
    window.AddListener(g_hook);
}

void RemoveWindowMessageHook(Window& window)
{
    window.RemoveListener(g_hook);
    // The window lets go first; a count of one then means g_hook is the last holder.
    if (g_hook.Get() != nullptr && g_hook.GetSharedCount()->GetUseCount() == 1)
    {
        g_hook = WindowMessageListener();
    }
}
