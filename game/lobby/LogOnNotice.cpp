/*
 * Turns a log-on problem into words for two places: a full line that carries the service's
 * address, and the text key of an on-screen label; neither function keeps state.
 */
#include "lobby/LogOnNotice.h"

std::string LogOnProblemLine(LogOnProblem problem, const String& address)
{
    const std::string service = std::string("vellmoor: the lobby service at ") + address.Text();
    switch (problem)
    {
    case LogOnProblem::Unreachable:
        return service + " cannot be reached; the game tries again, every 30 s at most";
    case LogOnProblem::KeyMismatch:
        return service + " does not hold the key lobbykey names in the online settings (or --lobbykey); "
                         "online play is off until the game is started with the right key";
    case LogOnProblem::Refused:
        return service + " refused this user (another key holds its id) or spoke what the game cannot read";
    case LogOnProblem::None:
        break;
    }
    return std::string();
}

const char* LogOnNoticeLabel(LogOnProblem problem)
{
    switch (problem)
    {
    case LogOnProblem::Unreachable:
        return "Label_LobbyUnreachable";
    case LogOnProblem::KeyMismatch:
        return "Label_LobbyKeyMismatch";
    // None and Refused share the general label, so a refusal is told apart only in the text line.
    default:
        return "Label_NotLoggedInToSteam";
    }
}
