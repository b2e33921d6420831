/*
 * Answers finds, downloads and uploads with events that carry the call number the request
 * returned. A download stores the matching rows under a handle of its own, and the entry reader
 * later looks them up by that handle. Uploads wait in a list per board until Release raises them
 * with the result the test asks for. BoardsRig lends its services, handles and clock by pointer,
 * and its Pass runs the callbacks after moving the clock.
 */
#pragma once
// Platform services whose leaderboards a test scripts: boards by name with their entries, names
// the platform knows, and uploads that answer at once or when the test lets them. Everything else
// is the offline platform's.

#include "Platform/Linux/LocalPlatformServices.h"
#include "lobby/Leaderboards.h"
#include "net/tests/NetTestRig.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace BoardsTest
{

struct Upload
{
    uint64_t board;
    int32_t score;
    // The first detail sent, or -1 when the upload had none.
    int32_t detail;
};

class BoardsDouble final : public LocalPlatformServices
{
public:
    BoardsDouble() : LocalPlatformServices(nullptr, 7, "me") {}

    // A board of count entries: ranks 1 … count, users 100 + rank, scores falling from 2000.
    void AddBoard(const std::string& name, uint32_t count)
    {
        // Taken before the name is inserted, so the first board gets 50 and the second 51. Handles
        // stay distinct as long as each name is added once.
        const uint64_t handle = 50 + boards.size();
        boards[name] = handle;
        std::vector<LeaderboardEntry>& rows = entries[handle];
        for (uint32_t rank = 1; rank <= count; ++rank)
        {
            // Rank 3, for example, is user 103 with a score of 1997 and one detail.
            rows.push_back({100u + rank, static_cast<int32_t>(rank), 2000 - static_cast<int32_t>(rank), 1});
        }
    }
    void NameAll(uint64_t handle)
    {
        // Names the users on the board at the time of the call; rows added later stay unknown
        // until it is called again.
        for (const LeaderboardEntry& row : entries[handle])
        {
            names[row.user] = "user" + std::to_string(row.user);
        }
    }

    PlatformCall FindLeaderboard(const char* name) override
    {
        // Finds of boards that do not exist are counted too.
        ++finds[name];
        PlatformEvent answer;
        answer.id = PlatformEventId::kLeaderboardFindResult;
        const auto found = boards.find(name);
        // An unknown name is still answered by an event, with result 0 and board 0, and not by a
        // failed call.
        answer.result = found != boards.end() ? 1 : 0;
        answer.board = found != boards.end() ? found->second : 0;
        return Answer(answer);
    }
    int32_t GetLeaderboardEntryCount(uint64_t board) const override
    {
        const auto found = entries.find(board);
        return found != entries.end() ? static_cast<int32_t>(found->second.size()) : 0;
    }
    PlatformCall DownloadLeaderboardEntries(uint64_t board, int32_t request, int32_t start, int32_t end) override
    {
        downloads.push_back({request, start, end});
        std::vector<LeaderboardEntry> rows;
        for (const LeaderboardEntry& row : entries[board])
        {
            // A global request picks ranks with both ends included: 2 to 4 gives users 102, 103
            // and 104. The other requests ignore start and end; friends gives the user's own row
            // and those of the friends set, and anything else just his own.
            const bool inRange = request == kLeaderboardRequestGlobal && row.globalRank >= start && row.globalRank <= end;
            const bool own = request != kLeaderboardRequestGlobal &&
                             (row.user == GetSteamID() || (request == kLeaderboardRequestFriends && friends.count(row.user) != 0));
            if (inRange || own)
            {
                rows.push_back(row);
            }
        }
        const uint64_t handle = 900 + m_downloaded.size();
        // The rows are copied, so changing the board afterwards does not alter a download already
        // made.
        m_downloaded[handle] = rows;
        PlatformEvent answer;
        answer.id = PlatformEventId::kLeaderboardScoresDownloaded;
        // A failed download still carries its rows and count, so a reader has to check the result
        // before using them.
        answer.result = failDownloads ? 0 : 1;
        answer.board = board;
        answer.entries = handle;
        answer.count = static_cast<uint32_t>(rows.size());
        return Answer(answer);
    }
    bool GetDownloadedLeaderboardEntry(uint64_t handle, int32_t index, LeaderboardEntry& entry, int32_t* details,
                                       int32_t detailCount) override
    {
        const std::vector<LeaderboardEntry>& rows = m_downloaded[handle];
        if (index < 0 || static_cast<size_t>(index) >= rows.size())
        {
            return false;
        }
        entry = rows[static_cast<size_t>(index)];
        if (detailCount > 0)
        {
            // Made from the rank, so rank 3 has detail 13 and a test can see which row a detail
            // came from. Further details are left unwritten.
            details[0] = 10 + entry.globalRank;
        }
        return true;
    }
    PlatformCall UploadLeaderboardScore(uint64_t board, int32_t, int32_t score, const int32_t* details,
                                        int32_t detailCount) override
    {
        uploads.push_back({board, score, detailCount > 0 ? details[0] : -1});
        PlatformEvent answer;
        answer.id = PlatformEventId::kLeaderboardScoreUploaded;
        answer.board = board;
        answer.score = score;
        // The rank depends on the board, 90 for board 50 and 91 for board 51, so mixed-up answers
        // show.
        answer.globalRank = 40 + static_cast<int32_t>(board);
        answer.result = 1;
        // Numbered here and not through Answer, because the event may be held while the caller
        // already has its number.
        answer.call = m_nextCall++;
        m_held[board].push_back(answer);
        if (!holdUploads)
        {
            // Releases everything waiting for this board, including uploads held before
            // holdUploads was switched off.
            Release(board, true);
        }
        return answer.call;
    }
    // Answers the uploads to a board waiting so far.
    void Release(uint64_t board, bool succeed)
    {
        // Works on a copy of each event, and the list is emptied afterwards so that no upload is
        // answered twice.
        for (PlatformEvent answer : m_held[board])
        {
            answer.result = succeed ? 1 : 0;
            Raise(answer);
        }
        m_held[board].clear();
    }
    String GetFriendPersonaName(uint64_t user) const override
    {
        const auto found = names.find(user);
        return String(found != names.end() ? found->second.c_str() : "");
    }

    std::map<std::string, uint64_t> boards;
    std::map<uint64_t, std::vector<LeaderboardEntry>> entries;
    std::map<uint64_t, std::string> names;
    std::set<uint64_t> friends;
    std::map<std::string, int> finds;
    std::vector<std::vector<int32_t>> downloads;
    std::vector<Upload> uploads;
    bool holdUploads = false;
    bool failDownloads = false;

private:
    PlatformCall Answer(PlatformEvent answer)
    {
        answer.call = m_nextCall++;
        Raise(answer);
        return answer.call;
    }

    // Shared by Answer and the uploads, so two requests never get the same number.
    PlatformCall m_nextCall = 1000000;
    std::map<uint64_t, std::vector<LeaderboardEntry>> m_downloaded;
    std::map<uint64_t, std::vector<PlatformEvent>> m_held;
};

// The double, the handles and a scripted clock, as an online system would hand them out.
struct BoardsRig
{
    BoardsDouble services;
    LeaderboardHandles handles;
    NetTest::ManualClock clock;
    // The pointers lead into this rig, so it must stay in place and outlive whatever uses the
    // context.
    LeaderboardContext Context() { return LeaderboardContext{&services, &handles, &clock}; }
    // One main-loop pass, the clock moved on first.
    void Pass(double seconds = 0.0)
    {
        clock.Advance(seconds);
        services.RunCallbacks();
    }
};

} // namespace BoardsTest
