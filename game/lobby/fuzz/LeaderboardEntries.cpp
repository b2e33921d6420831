// A board download as the service's message could carry it: whatever reads as entries must reach
// the scoreboard cache whole, in pages that split them in order, every name known or given up.
#include "lobby/ScoreboardCache.h"

#include "Platform/Linux/LocalPlatformServices.h"
#include "Platform/LobbyWire.h"
#include "net/tests/NetTestRig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
// Serves one download of the entries read, names as the network client makes them.
class EntriesServices final : public LocalPlatformServices
{
public:
    EntriesServices(std::vector<WireEntry> entries, int32_t count)
        : LocalPlatformServices(nullptr, 7, "fuzz"), m_entries(std::move(entries)), m_count(count)
    {
        // Each name is stored twice, in the entry and in the map, so GetFriendPersonaName gives
        // the text the entry holds. When a user appears in two entries, the later name replaces
        // the earlier one in the map.
        for (WireEntry& entry : m_entries)
        {
            entry.name = MakePersonaName(entry.name);
            m_names[entry.user] = entry.name;
        }
    }
    PlatformCall FindLeaderboard(const char*) override { return Answer(PlatformEventId::kLeaderboardFindResult); }
    // This number comes from the message apart from its rows, so the two can differ: a board may
    // claim 500 entries and bring three.
    int32_t GetLeaderboardEntryCount(uint64_t) const override { return m_count; }
    PlatformCall DownloadLeaderboardEntries(uint64_t, int32_t, int32_t, int32_t) override
    {
        return Answer(PlatformEventId::kLeaderboardScoresDownloaded);
    }
    bool GetDownloadedLeaderboardEntry(uint64_t, int32_t index, LeaderboardEntry& entry, int32_t* details,
                                       int32_t detailCount) override
    {
        if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
        {
            // The answer's count is m_entries.size(), so an index outside the rows means the
            // reader went past what it was told.
            std::abort();
        }
        const WireEntry& read = m_entries[static_cast<size_t>(index)];
        entry = {read.user, read.globalRank, read.score, static_cast<int32_t>(read.details.size())};
        // The entry reports how many details it has, but no more than detailCount are written:
        // with three read and room for one, one is copied.
        for (int32_t i = 0; i < detailCount && static_cast<size_t>(i) < read.details.size(); ++i)
        {
            details[i] = read.details[static_cast<size_t>(i)];
        }
        return true;
    }
    String GetFriendPersonaName(uint64_t user) const override
    {
        const auto found = m_names.find(user);
        return String(found != m_names.end() ? found->second.c_str() : "");
    }

private:
    PlatformCall Answer(int32_t id)
    {
        PlatformEvent answer;
        answer.id = id;
        answer.result = 1;
        answer.board = 5;
        answer.entries = 1;
        answer.count = static_cast<uint32_t>(m_entries.size());
        // The event carries the same number that is returned, so the requester can match the two.
        answer.call = m_nextCall++;
        Raise(answer);
        return answer.call;
    }

    std::vector<WireEntry> m_entries;
    int32_t m_count;
    std::map<uint64_t, std::string> m_names;
    PlatformCall m_nextCall = 1000;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t tag = 0;
    uint64_t board = 0;
    int32_t count = 0;
    std::vector<WireEntry> entries;
    if (!ReadEntries(data, size, tag, board, count, entries))
    {
        return 0;
    }
    // The services take a copy, so entries keeps the order as read for the comparison below.
    EntriesServices services(entries, count);
    LeaderboardHandles handles;
    NetTest::ManualClock clock;
    // The context holds the addresses of the services, handles and clock. They are declared before
    // the cache and so are destroyed after it.
    ScoreboardCache cache(10, 1000, new LeaderboardDownload(LeaderboardContext{&services, &handles, &clock}));
    cache.RequestPage(0, 1, 0);
    // The clock moves first, then events are delivered, then the cache looks at them. Twelve
    // passes give the cache twelve seconds of clock time to become ready, with or without rows.
    for (int pass = 0; pass < 12 && !cache.IsReady(); ++pass)
    {
        clock.Advance(1.0);
        services.RunCallbacks();
        cache.Update();
    }
    if (!cache.IsReady())
    {
        std::abort();
    }
    // The count runs on across pages, so it is the index in entries that the next row must match.
    // A surplus row makes at() throw, which also ends the run; missing rows are caught by the
    // comparison after the loop.
    size_t seen = 0;
    for (int32_t page = 0; cache.HasPage(0, 1, page); ++page)
    {
        int32_t total = 0;
        for (const ScoreboardEntry& entry : cache.GetPage(0, 1, page, total))
        {
            if (entry.user != entries.at(seen).user || entry.name.IsEmpty())
            {
                std::abort();
            }
            ++seen;
        }
    }
    if (seen != entries.size())
    {
        std::abort();
    }
    return 0;
}
