// The lobbies' match draws: a value only the lobbies write, drawn when a lobby is made and again at
// the first ranked start its owner sends after a match end.
#include "Platform/Linux/LoopbackNetwork.h"
#include "Platform/LobbyCore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Time stands still at 1000 ms, so whatever the core measures on this clock sees no time pass
// between steps.
class FixedClock : public PlatformClock
{
public:
    uint64_t NowMilliseconds() const override { return 1000; }
};

// A lobby of four places with its owner and one member already in it, and draws the tests can
// foretell.
struct DrawnLobby
{
    DrawnLobby()
    {
        // The n-th draw is n times 0x0101010101010101, so its text repeats the byte n: the first
        // reads "0101010101010101", the second "0202020202020202". This has to come before Create,
        // which makes the first draw.
        core.EnableMatchDraws([this] { return ++draws * 0x0101010101010101ull; });
        lobby = core.Create(kOwner, kLobbyTypePublic, 4);
        core.Join(kMember, lobby);
    }
    std::string Draw() const
    {
        // A lobby without a draw gives null; the empty string returned instead makes a comparison
        // fail plainly.
        const std::string* text = core.GetData(lobby, kLobbyMatchDrawKey);
        return text != nullptr ? *text : std::string();
    }

    static constexpr uint64_t kOwner = 11;
    static constexpr uint64_t kMember = 12;
    // Declared before core, which is built with it: members are built in this order and destroyed
    // in reverse.
    FixedClock clock;
    LobbyCore core{clock, [](uint64_t, const PlatformEvent&) {}};
    uint64_t draws = 0;
    uint64_t lobby = 0;
};
} // namespace

TEST(MatchDraws, ARankedStartFromTheOwnerDrawsOnceUntilTheMatchEnds)
{
    DrawnLobby room;
    EXPECT_EQ(room.Draw(), "0101010101010101") << "drawn with the lobby";
    // draws is what NoteOwnerPacket must return, after the lobby's value once the packet has been
    // noted.
    struct Step
    {
        const char* what;
        uint64_t sender;
        OwnerPacket packet;
        bool draws;
        const char* after;
    };
    // The rows share one lobby, so their order matters. The owner's first start moves the value
    // from 01 to 02, and further starts leave it there. The owner's end changes nothing itself but
    // lets the next start draw 03; a member's start or end does neither.
    const Step steps[] = {
        {"a member's start", DrawnLobby::kMember, OwnerPacket::RankedMatchStart, false, "0101010101010101"},
        {"another packet of the owner", DrawnLobby::kOwner, OwnerPacket::Other, false, "0101010101010101"},
        {"the owner's ranked start", DrawnLobby::kOwner, OwnerPacket::RankedMatchStart, true,
         "0202020202020202"},
        {"the same start to the next member", DrawnLobby::kOwner, OwnerPacket::RankedMatchStart, false,
         "0202020202020202"},
        {"a member's end", DrawnLobby::kMember, OwnerPacket::MatchEnd, false, "0202020202020202"},
        {"a start while the match runs", DrawnLobby::kOwner, OwnerPacket::RankedMatchStart, false,
         "0202020202020202"},
        {"the owner's end", DrawnLobby::kOwner, OwnerPacket::MatchEnd, false, "0202020202020202"},
        {"the rematch's start", DrawnLobby::kOwner, OwnerPacket::RankedMatchStart, true, "0303030303030303"},
    };
    for (const Step& step : steps)
    {
        EXPECT_EQ(room.core.NoteOwnerPacket(room.lobby, step.sender, step.packet), step.draws) << step.what;
        EXPECT_EQ(room.Draw(), step.after) << step.what;
    }
    // A match whose end reached nobody (the others had gone): whoever arrives plays a new draw.
    EXPECT_FALSE(room.core.NoteOwnerPacket(room.lobby, DrawnLobby::kOwner, OwnerPacket::RankedMatchStart));
    // No end was noted since the third draw, so the start above drew nothing. The join alone lets
    // the next start draw, which gives 04.
    ASSERT_EQ(room.core.Join(13, room.lobby), kLobbyEnterSuccess);
    EXPECT_TRUE(room.core.NoteOwnerPacket(room.lobby, DrawnLobby::kOwner, OwnerPacket::RankedMatchStart));
    EXPECT_EQ(room.Draw(), "0404040404040404");
}

TEST(MatchDraws, TheDrawIsNotTheOwnersToWriteNorCountedAsItsData)
{
    DrawnLobby room;
    // Neither a value nor an empty text gets through, so the owner can't choose the draw and can't
    // clear it.
    EXPECT_FALSE(room.core.SetData(DrawnLobby::kOwner, room.lobby, kLobbyMatchDrawKey, "0000000000000000"));
    EXPECT_FALSE(room.core.SetData(DrawnLobby::kOwner, room.lobby, kLobbyMatchDrawKey, ""));
    EXPECT_EQ(room.Draw(), "0101010101010101");
    // A lobby with only its draw is not found; the owner still has all its keys.
    std::vector<uint64_t> found;
    ASSERT_TRUE(room.core.Search({}, found));
    EXPECT_TRUE(found.empty());
    // The draw takes none of the kMaxLobbyKeys places: the owner fills them all, and only the key
    // after them is refused.
    for (uint32_t key = 0; key < kMaxLobbyKeys; ++key)
    {
        EXPECT_TRUE(room.core.SetData(DrawnLobby::kOwner, room.lobby, "k" + std::to_string(key), "1")) << key;
    }
    EXPECT_FALSE(room.core.SetData(DrawnLobby::kOwner, room.lobby, "one more", "1"));
    ASSERT_TRUE(room.core.Search({}, found));
    // The owner's own data is what makes the lobby appear in a search, where its draw alone did
    // not.
    EXPECT_EQ(found, std::vector<uint64_t>{room.lobby});
}

TEST(MatchDraws, TheTwinDrawsOnlyOnceSwitchedOnAndReadsTheOwnersPackets)
{
    LoopbackNetwork network;
    LocalPlatformServices& owner = network.AddUser(21, "owner");
    LocalPlatformServices& member = network.AddUser(22, "member");
    const uint64_t before = network.Lobbies().Create(21, kLobbyTypePublic, 2);
    EXPECT_EQ(network.Lobbies().GetData(before, kLobbyMatchDrawKey), nullptr) << "draws are off by default";

    std::vector<std::string> classified;
    // The reader keeps a copy of each packet it is handed, so the test can tell a packet that was
    // read and ignored from one that was never read.
    network.EnableMatchDraws(
        [&classified](const uint8_t* data, uint32_t length)
        {
            // The packet is five bytes with no terminator, so the text is built from its length.
            classified.emplace_back(reinterpret_cast<const char*>(data), length);
            return classified.back() == "start" ? OwnerPacket::RankedMatchStart : OwnerPacket::Other;
        });
    const uint64_t lobby = network.Lobbies().Create(21, kLobbyTypePublic, 2);
    ASSERT_EQ(network.Lobbies().Join(22, lobby), kLobbyEnterSuccess);
    // The values are not the test's own here, so it checks their length, that both users see the
    // same one, and later that it has changed.
    const std::string drawn = owner.GetLobbyData(lobby, kLobbyMatchDrawKey).Text();
    EXPECT_EQ(drawn.size(), 16u);
    EXPECT_EQ(std::string(member.GetLobbyData(lobby, kLobbyMatchDrawKey).Text()), drawn);

    ASSERT_TRUE(member.SendP2PPacket(21, "start", 5));
    EXPECT_TRUE(classified.empty()) << "a member's packets are not read";
    ASSERT_TRUE(owner.SendP2PPacket(22, "start", 5));
    EXPECT_EQ(classified, std::vector<std::string>{"start"});
    const std::string redrawn = member.GetLobbyData(lobby, kLobbyMatchDrawKey).Text();
    EXPECT_EQ(redrawn.size(), 16u);
    EXPECT_NE(redrawn, drawn);
}
