#pragma once
// What the service keeps of each ranked match it relays, for a later replay: the match-start data,
// each member's channel-0 sequenced messages as that member sent them, the host's own, and the
// departures the host announced, in the order the host's stream carried them. The room's datagrams
// are read with the game's own network code and key. A copy the host relays that differs from its
// sender's original marks the match tampered; a match over its memory limit is kept unrated.

#include "ReplayRecord/ReplayRecord.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class MessageRouter;

struct MatchRecording
{
    // A sender's sequenced message, or a departure the host announced (departed non-zero).
    struct Entry
    {
        uint64_t sender = 0;
        uint32_t sequence = 0;
        std::vector<uint8_t> payload;
        uint64_t departed = 0;
    };

    uint64_t lobby = 0;
    uint64_t host = 0;
    // The set-up, the turn order and the seed: as the host sent them, then (drawn) with the
    // lobby's match draw for the seed and turn order, as every peer plays them.
    std::vector<uint8_t> startData;
    bool drawn = false;
    std::vector<Entry> entries;
    // Where each (sender, sequence) stands in entries, and the departures announced.
    std::map<std::pair<uint64_t, uint32_t>, size_t> positions;
    std::set<uint64_t> departures;
    // Each member's build, from its log-in.
    std::map<uint64_t, uint32_t> builds;
    bool ended = false;
    bool tampered = false;
    bool overLimit = false;
    size_t bytes = 0;
};

class MatchRecorder
{
public:
    // Held per room: past it the match is kept, marked over its limit, and nothing more recorded.
    static constexpr size_t kDefaultRoomBytes = 4u << 20;

    MatchRecorder(uint64_t networkKey, size_t roomBytes = kDefaultRoomBytes);
    ~MatchRecorder();
    MatchRecorder(const MatchRecorder&) = delete;
    MatchRecorder& operator=(const MatchRecorder&) = delete;

    // A member's build, from its log-in; a recording started later carries it.
    void NoteBuild(uint64_t user, uint32_t build) { m_builds[user] = build; }
    // Each packet the service relays in a lobby, before it is relayed; host is the lobby's owner.
    void Observe(uint64_t lobby, uint64_t host, uint64_t sender, const uint8_t* data, size_t size);
    // The lobby's match draw at the start of its recorded match: the start data takes its seed and
    // turn order, once a match.
    void NoteDraw(uint64_t lobby, uint64_t draw);
    // The lobby's recording, null when it plays no ranked match.
    const MatchRecording* Find(uint64_t lobby) const;
    // A member left the room of a recorded match while no other member stays to hear the host's
    // notice, so none will pass here: the departure stands where the member left, once.
    void NoteDeparture(uint64_t lobby, uint64_t member);
    // Hands the recording over (the match ended, or the room emptied); null when none.
    std::unique_ptr<MatchRecording> Take(uint64_t lobby);
    size_t GetRecordingCount() const { return m_recordings.size(); }
    std::vector<uint64_t> GetLobbies() const;
    // Datagrams that did not read (another key, damaged, not a room message).
    uint64_t GetUnreadCount() const { return m_unread; }

private:
    void Keep(MatchRecording& recording, MatchRecording::Entry entry);

    uint64_t m_key;
    size_t m_roomBytes;
    std::unique_ptr<MessageRouter> m_router;
    std::map<uint64_t, uint32_t> m_builds;
    std::map<uint64_t, std::unique_ptr<MatchRecording>> m_recordings;
    uint64_t m_unread = 0;
};

// The start data's set-up says ranked.
bool IsRankedMatchStart(const std::vector<uint8_t>& startData);

// The record the service writes for its replay worker: the seated members with their builds, the
// start data and the entries. False, with error said, for a recording that cannot be replayed (over
// its limit, a start that does not read, a sender not seated, outside the record's bounds).
bool MakeReplayRecord(const MatchRecording& recording, uint32_t serviceBuild, ReplayRecord& record,
                      std::string& error);
// True when every seated member ran the service's build.
bool AllMembersRanBuild(const ReplayRecord& record, uint32_t serviceBuild);
