#pragma once
// The sound set of a harvest or a shell: ground rumble, harvester and tile sounds. Harvest and fire
// actions own one; the collapses and drops they cause borrow it. Empty until the sound system exists:
// with nothing loaded a harvest plays silently.

class HarvestSounds
{
};
