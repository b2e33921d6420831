// Requests as a lobby's users may make them, decoded from the input: each byte picks a request and
// the texts after it, and the core must keep its limits whatever the order.
#include "Platform/LobbyCore.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Time moves when the input says so, which makes a run repeat exactly for the same input.
class FuzzClock : public PlatformClock
{
public:
    uint64_t NowMilliseconds() const override { return now; }
    uint64_t now = 0;
};

// Reading past the end gives 0, so a request cut short still runs with zeros for what is missing.
struct RequestReader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // A text of up to 255 bytes, its length first; a long one repeats its bytes.
    std::string Text()
    {
        const size_t length = Byte();
        std::string text;
        for (size_t i = 0; i < length && at < size; ++i)
        {
            text.push_back(static_cast<char>(data[at++]));
        }
        // Doubling takes a text past the 2048 bytes a lobby value may have: 3 bytes grow to 3072.
        // An empty text must be kept out, as doubling it would never end.
        if (Byte() == 0xFF && !text.empty())
        {
            while (text.size() < 2100)
                text += text;
        }
        return text;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzClock clock;
    uint64_t notices = 0;
    LobbyCore core(clock, [&](uint64_t, const PlatformEvent&) { ++notices; });
    RequestReader in{data, size};
    std::vector<LobbyFilter> filters;
    while (in.at < size)
    {
        // Six users are more than one lobby holds, so full lobbies come up too.
        const uint64_t user = 1 + in.Byte() % 6;
        // Gives 0 when the picked user is in no lobby, so requests for a lobby that does not exist
        // are tried as well.
        const uint64_t lobby = core.LobbyOf(1 + in.Byte() % 6);
        // A 7 has no case of its own and moves the clock, as the default does.
        switch (in.Byte() % 11)
        {
        case 0:
            // The signed casts let negative types and sizes through.
            core.Create(user, static_cast<int8_t>(in.Byte()), static_cast<int8_t>(in.Byte()));
            break;
        case 1:
            core.Join(user, lobby);
            break;
        case 2:
            core.Leave(user, lobby);
            break;
        case 3:
            core.Disconnect(user);
            break;
        case 4:
        {
            // Read in a statement of its own, because the order in which call arguments are
            // evaluated is not fixed.
            const std::string key = in.Text();
            core.SetData(user, lobby, key, in.Text());
            break;
        }
        case 5:
        {
            LobbyFilter filter;
            filter.key = in.Text();
            filter.value = in.Text();
            // Any value from -128 to 127 may reach the search, known comparison or not.
            filter.comparison = static_cast<int8_t>(in.Byte());
            filters.push_back(filter);
            break;
        }
        case 6:
        {
            std::vector<uint64_t> found;
            core.Search(filters, found);
            // Filters gather over several turns until a search uses them up.
            filters.clear();
            if (found.size() > kMaxLobbyResults)
                std::abort();
            for (uint64_t id : found)
            {
                if (core.GetMembers(id).size() >= static_cast<size_t>(kMaxLobbyMembers) + 1)
                    std::abort();
            }
            break;
        }
        case 8:
            core.SetPlaces(user, lobby, static_cast<int8_t>(in.Byte()), static_cast<int8_t>(in.Byte()));
            break;
        case 9:
            // The target may be the owner, the asking user or someone who is not in the lobby.
            core.RemoveMember(user, lobby, 1 + in.Byte() % 6);
            break;
        // An even byte leaves the secret as it is; an odd one flips its lowest bit.
        case 10:
            // With the lobby's own secret, or a wrong one.
            core.Join(user, lobby, core.GetSecret(lobby) ^ (in.Byte() & 1));
            break;
        default:
            clock.now += in.Byte();
            break;
        }
        // These rules are checked after every request, so a failure points at the request that
        // broke them.
        for (uint64_t u = 1; u <= 6; ++u)
        {
            const uint64_t in_lobby = core.LobbyOf(u);
            if (in_lobby == 0)
                continue;
            const std::vector<uint64_t>& members = core.GetMembers(in_lobby);
            // A user's lobby must list that user, and the owner must be the first member.
            if (members.empty() || members.size() > static_cast<size_t>(kMaxLobbyMembers) ||
                std::find(members.begin(), members.end(), u) == members.end() ||
                core.GetOwner(in_lobby) != members.front())
                std::abort();
            // The owner holds no place, every other member one.
            if ((core.GetPlace(in_lobby, u) == LobbyPlace::Owner) != (u == members.front()) ||
                core.GetPublicPlaces(in_lobby) + core.GetPrivatePlaces(in_lobby) >= static_cast<uint32_t>(kMaxLobbyMembers))
                std::abort();
        }
    }
    return 0;
}
