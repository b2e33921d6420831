#pragma once
// The boot screen's frame throttle.

// True at once when limit is clear; otherwise true (remembering now) when at least 1/30 s has
// passed since the last time remembered, else false. The remembered time starts at 0 and is shared
// by every caller.
bool LimitTo30Fps(float now, bool limit);
// Back to 0, for a new run of the boot screen in the same process.
void ResetLimitTo30Fps();
