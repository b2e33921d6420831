#pragma once
// Missing content of the match world: told once per name, then the step that needed it is skipped.

// "<what> \"<name>\" is missing; skipped." once for each (what, name) pair.
void LogMissingOnce(const char* what, const char* name);
// How many distinct pairs were told so far (the tests read it).
unsigned CountLoggedMissing();
