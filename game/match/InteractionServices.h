#pragma once
// What the interaction states reach of the program around the match that lies above them: the
// camera scroll, the pick under the pointer, the HUD's hit test, the player chat and the cues. The
// owner of the match fills it in; the defaults scroll nothing, pick nothing and play the cues.

#include "ui/CameraControl.h"

#include <cstdint>

class DebugMenuServices;
class String;

class InteractionServices
{
public:
    virtual ~InteractionServices() = default;

    // Camera scrolling at the window edges and by keys (mask bits: 1 scroll, 2 view switch).
    virtual void ScrollCamera(uint32_t mask) { (void)mask; }
    // What lies under the pointer, by a ray against the tile toppings; row and column of a tile.
    virtual PickResult PickUnderPointer(int32_t& row, int32_t& column)
    {
        (void)row;
        (void)column;
        return kPickNothing;
    }
    // The pointer is over the HUD movie's content.
    virtual bool IsPointerOverHud() const { return false; }
    // The ctrl-shift click at the scene's decorative birds.
    virtual void PickBird() {}
    // A player panel's chat; there is no friends chat here, so it does nothing.
    virtual void OpenPlayerChat(const String& button) { (void)button; }
    // The user-interface cue of that index (7 pause menu, 9 cannot, 10 select).
    virtual void PlayMenuCue(int32_t index);
    // A one-dimensional interface sound, once at full volume.
    virtual void PlayInterfaceCue(const char* name);
    // The cue of an undone step, whichever state undoes it.
    static constexpr const char* kUndoCue = "interface_generic_undo";

    // The program's settings the debug menu changes; the null form keeps the menu shut.
    virtual DebugMenuServices& GetDebugMenuServices();

    // Plays the cues and has nothing else.
    static InteractionServices& Null();
};
