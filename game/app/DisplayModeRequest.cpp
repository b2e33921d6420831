/*
 * Keeps the last display mode asked for in one static slot, beside one-shot flags for a toggle and
 * a window size. Posting overwrites what was stored, and the functions that take a toggle or a
 * size clear its flag as they read it. The stored mode outlives being applied, so it can still be
 * read back afterwards. The slot has no lock, so its callers must not overlap.
 */
#include "app/DisplayModeRequest.h"

namespace
{
struct RequestSlot
{
    bool posted = false;
    bool applied = false;
    bool togglePending = false;
    bool sizePending = false;
    uint32_t sizeWidth = 0;
    uint32_t sizeHeight = 0;
    DisplayModeRequest request;
};

RequestSlot g_slot;
} // namespace

void PostDisplayModeRequest(uint32_t width, uint32_t height, int32_t fullscreen, int32_t verticalSync)
{
    g_slot.posted = true;
    // Without this, a request posted after an applied one would be held back by
    // TakeDisplayModeToApply.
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

void RequestWindowSize(uint32_t width, uint32_t height)
{
    g_slot.sizePending = true;
    g_slot.sizeWidth = width;
    g_slot.sizeHeight = height;
}

bool TakeWindowSize(uint32_t& width, uint32_t& height)
{
    const bool pending = g_slot.sizePending;
    g_slot.sizePending = false;
    if (pending)
    {
        width = g_slot.sizeWidth;
        height = g_slot.sizeHeight;
    }
    return pending;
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
    // The request stays unapplied here, so a later call can still hand it out: 1280x720 stored
    // gives nothing while the window is 1280x720, but is taken once the window is 1920x1080.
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
