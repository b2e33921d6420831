#pragma once
// A game without a window on the real online system: it creates, searches, joins and leaves rooms
// as its options say and tells every online event as one JSON object per line. Every clock steps
// by 1/30 s a loop pass.
#include "lobby/QueueOptions.h"
#include "online/GameSetup.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PeerOptions
{
    // Empty: the online settings file's.
    std::string lobby;
    std::string lobbyKey;
    bool create = false;
    std::vector<RoomSearchEntry> createKeys;
    bool search = false;
    std::vector<RoomSearchEntry> filters;
    // -1: join nothing.
    int32_t join = -1;
    // Seconds of the peer's clock in a room before it leaves; negative: it stays.
    int32_t leaveAfter = -1;
    // --quickmatch or --room and their words, as the game takes them: the peer readies its seat
    // once placed, tells the match start and quits.
    QueueRequest queue;
    // With --quickmatch or --room: the computer level (0, 1 or 2) that plays the peer's own seat, so
    // the peer plays the match it starts to its end rather than quit; -1: it quits at the start.
    int32_t ai = -1;
    // The transcript of the played match ends after that many turns; 0: at the match's end.
    uint32_t maxTurns = 0;
    // Development switches, for the service's checks of ranked results to be tried. With --ai: leave
    // the room mid-match once that many turns have been told (0: never); after a ranked result,
    // upload this score to the match's board as well (negative: nothing more).
    uint32_t leaveAtTurn = 0;
    int32_t forgedScore = -1;
    // The game build told at log-in (0: this build's).
    uint32_t claimedBuild = 0;
    // As the room's host, the seed its match starts carry (0: the clock's, as the game's).
    uint32_t chosenSeed = 0;
    // With --ai, as the room's host: the copies it relays of the N-th member command (channel 0)
    // carry a byte more than the member sent (0: relayed unchanged).
    uint32_t alterRelay = 0;
    // With --ai, as a member: one hostile act once that many turns have been told (--hostile
    // ACT:TURN; ACT out-of-turn, skip-sequence or rejoin).
    std::string hostile;
    uint32_t hostileTurn = 0;
    bool help = false;
};

// False with a message for an unknown option, a missing or malformed value, or options that do not
// go together (--join without --search, --create with --search, --quickmatch or --room with any of
// those or each other, --ai or --max-turns without --quickmatch or --room, --max-turns,
// --leave-at-turn, --upload-score or --alter-relay without --ai).
bool ParsePeerOptions(int argc, const char* const* argv, PeerOptions& options, std::string& error);
const char* GetPeerUsage();

// 0 once it has left as asked (or on SIGTERM or SIGINT); 1 when the lobby service is not reached or
// an online error leaves it outside a room.
int RunPeer(const PeerOptions& options, std::FILE* out, std::FILE* err);
