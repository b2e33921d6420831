#include "app/DisplayModeRequest.h"

namespace
{
struct RequestSlot
{
    bool posted = false;
    bool applied = false;
    bool togglePending = false;
    DisplayModeRequest request;
};

RequestSlot g_slot;
} // namespace

void PostDisplayModeRequest(uint32_t width, uint32_t height, int32_t fullscreen, int32_t verticalSync)
{
    g_slot.posted = true;
    g_slot.applied = false;
    g_slot.request = {width, height, fullscreen, verticalSync};
}

bool HasDisplayModeRequest()
{
    return g_slot.posted;
}

bool GetDisplayModeRequest(DisplayModeRequest& out)
{
    if (g_slot.posted)
    {
        out = g_slot.request;
    }
    return g_slot.posted;
}

void RequestDisplayModeToggle()
{
    g_slot.togglePending = true;
}

bool TakeDisplayModeToggle()
{
    const bool pending = g_slot.togglePending;
    g_slot.togglePending = false;
    return pending;
}

bool TakeDisplayModeToApply(const CurrentDisplayMode& current, DisplayModeRequest& out)
{
    if (!g_slot.posted || g_slot.applied)
    {
        return false;
    }
    const DisplayModeRequest& request = g_slot.request;
    // Compared in this order: full-screen state, height, width, vertical sync.
    const bool differs = (request.fullscreen != 0) != current.fullscreen || request.height != current.height ||
                         request.width != current.width || (request.verticalSync != 0) != current.verticalSync;
    if (!differs)
    {
        return false;
    }
    g_slot.applied = true;
    out = request;
    return true;
}

void ResetDisplayModeRequests()
{
    g_slot = RequestSlot();
}
