/*
 * Throttles against one remembered time; a refused call leaves it unchanged, so the waiting time
 * adds up.
 */
#include "ui/LimitTo30Fps.h"

namespace
{
float g_lastFrame = 0.0f;
} // namespace

bool LimitTo30Fps(float now, bool limit)
{
    if (!limit)
    {
        return true;
    }
    if (now - g_lastFrame >= 0.033333335f)
    {
        g_lastFrame = now;
        return true;
    }
    return false;
}

void ResetLimitTo30Fps()
{
    g_lastFrame = 0.0f;
}
