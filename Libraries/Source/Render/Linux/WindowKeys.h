#pragma once
// The system's keys as the window messages name them.

#include <SDL.h>

#include <cstdint>

// The key code of a key message. Where the layout names a key with none of our codes (a letter of
// another alphabet, say), the key's place on a US board gives it one, as the system's own keyboards
// do; the rest share 0xFF.
uintptr_t KeyCode(const SDL_Keysym& key);
// The keyboard's own scan code of a key (bits 16-23 of a key message), with the extended flag for
// the keys that send a prefix; 0 for a key that has none.
intptr_t KeyScanParam(SDL_Scancode scancode);
