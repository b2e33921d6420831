#pragma once
// The invitation code a game room's host gives a friend: the room's lobby id in decimal, a colon (not
// a dash, which the command line reads as a blank) and the room's secret as 16 hexadecimal digits
// ("562949953421313:3f9a0c1d2e4b5a69"). The secret lets its holder take the room's private seats; a
// bare lobby id reads as a code without one.

#include <cstdint>
#include <string>

std::string FormatInvitationCode(uint64_t lobby, uint64_t secret);
// Spaces, tabs and line breaks around the code are ignored (as a paste brings them). False, leaving
// both untouched, for anything else than a lobby id of 1 to 20 digits that fits 64 bits and is not 0,
// optionally followed by a colon and exactly 16 hexadecimal digits of either case.
bool ParseInvitationCode(const std::string& text, uint64_t& lobby, uint64_t& secret);
