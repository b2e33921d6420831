/*
 * Turns an online error code into the text shown for it.
 */
#include "online/OnlineEventHub.h"

const char* GetOnlineErrorText(int32_t code)
{
    // Indexed by OnlineError, so both must keep the same order: code 3, JoinDisallowed, gives
    // "Join disallowed."
    static const char* const kTexts[kOnlineErrorCount] = {
        "Sign in failed.",
        "Game room create failed.",
        "Join failed.",
        "Join disallowed.",
        "Kicked from game room.",
        "Signed out.",
        "Game room closed.",
        "Matching initialise failed.",
        "Search failed.",
        "Handshake upload failed.",
        "Network failure.",
        "Sign in disallowed.",
    };
    return code >= 0 && code < kOnlineErrorCount ? kTexts[code] : "";
}
