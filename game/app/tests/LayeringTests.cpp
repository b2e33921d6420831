// Every #include in the game folders' production code goes down the layers, never up or sideways.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// The folders each game folder may include besides its own and the engine libraries.
const std::map<std::string, std::set<std::string>>& Allowed()
{
    // The lambda runs once, on the first call; later calls share the same constant map.
    static const std::map<std::string, std::set<std::string>> allowed = []
    {
        std::map<std::string, std::set<std::string>> a;
        // An empty set is still a rule: the folder is known and may include no other game folder.
        // A folder missing from the map gets the same strictness, because the checks treat a
        // missing rule as allowing nothing.
        a["online"] = {};
        a["net"] = {"online"};
        a["model"] = {"online"};
        // None of these three lists another of them, which is what makes an include from world to
        // ui a sideways one.
        for (const char* presentation : {"world", "ui", "progress"})
        {
            a[presentation] = {"model", "online"};
        }
        a["events"] = {"model", "online", "world", "ui", "progress"};
        a["ai"] = {"events", "model", "online", "world", "ui", "progress"};
        a["lobby"] = {"online", "net", "model", "progress"};
        a["match"] = {"ai", "events", "lobby", "model", "online", "net", "world", "ui", "progress"};
        for (const char* top : {"app", "menus"})
        {
            a[top] = {"match", "ai", "events", "lobby", "model", "online", "net", "world", "ui", "progress"};
        }
        // app and menus are the one pair that may include each other. Both entries must exist with
        // their shared set before these inserts, as the loop above assigns the whole set.
        a["menus"].insert("app");
        a["app"].insert("menus");
        return a;
    }();
    return allowed;
}

// A game folder: one the matrix names or one that exists under the game root. Engine libraries
// (capitalised) and outside libraries are neither.
bool IsGameFolder(const fs::path& gameRoot, const std::string& folder)
{
    // The matrix is asked first, so a planted tree holding a single file still recognises its
    // target: app counts as a game folder even when the root has no such directory. The directory
    // check adds folders that exist but have no rule yet.
    return Allowed().contains(folder) || fs::is_directory(gameRoot / folder);
}

// Walks the whole tree and tests each production file line by line against the rule of its top
// folder. The result is sorted text such as "game/model/Board.cpp: app/Game.h", the form an entry
// in the list of known violations must have.
std::vector<std::string> Violations(const fs::path& gameRoot)
{
    // Group 1 is the first folder of the path and group 2 the rest. A path without a slash, such
    // as <vector>, does not match, and neither does a line that starts with //, since only blanks
    // may stand before the #.
    static const std::regex include(R"(^\s*#\s*include\s*["<]([A-Za-z0-9_]+)/([^">]+)[">])");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(gameRoot))
    {
        if (!entry.is_regular_file())
            continue;
        const auto extension = entry.path().extension();
        if (extension != ".h" && extension != ".cpp")
            continue;
        const fs::path relative = fs::relative(entry.path(), gameRoot);
        // The first component decides the rule, however deep the file lies. A file directly under
        // the root yields its own name, which has no rule.
        const std::string folder = relative.begin()->string();
        bool production = true;
        // The name counts at every depth, so model/tests/BoardTests.cpp may include app while
        // model/Board.cpp may not.
        for (const auto& part : relative)
        {
            if (part == "tests" || part == "fuzz" || part == "benchmarks")
                production = false;
        }
        if (!production)
            continue;

        const auto rule = Allowed().find(folder);
        std::ifstream in(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(in, line))
        {
            if (!std::regex_search(line, match, include))
                continue;
            // The match holds iterators into line, so its groups must be read before the next
            // getline changes that string.
            const std::string target = match[1];
            if (target == folder || !IsGameFolder(gameRoot, target))
                continue;
            // Without a rule this never skips, so each include of another game folder is reported:
            // scene/Node.cpp including model/Board.h is one.
            if (rule != Allowed().end() && rule->second.contains(target))
                continue;
            found.push_back("game/" + relative.generic_string() + ": " + target + "/" + match[2].str());
        }
    }
    // Directory iteration has no fixed order; sorting keeps the report the same from one run to
    // the next.
    std::sort(found.begin(), found.end());
    return found;
}

// Includes that still go the wrong way. The list only shrinks: a fixed one must leave it.
const std::set<std::string> kKnownViolations = {};

// Compares in both directions: a violation that is not listed fails, and so does a listed one that
// no longer occurs. EXPECT rather than ASSERT lets one run name all of them.
TEST(Layering, GameIncludesFollowTheMatrix)
{
    const auto found = Violations(fs::path(VELLMOOR_SOURCE_DIR) / "game");
    for (const auto& violation : found)
    {
        EXPECT_TRUE(kKnownViolations.contains(violation)) << "upward include: " << violation;
    }
    for (const auto& known : kKnownViolations)
    {
        EXPECT_TRUE(std::find(found.begin(), found.end(), known) != found.end())
            << "no longer an upward include, take it off the list: " << known;
    }
}

// Gives each test an empty root of its own in the temporary folder, so the checks can run on small
// planted trees instead of the real sources.
class PlantedInclude : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name and the process id keep tests that run in parallel processes out of each
        // other's trees. Process ids come round again, so a tree left by an earlier run is removed
        // before use.
        root_ = fs::temp_directory_path() /
                ("vellmoor-layering-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const std::string& path, const std::string& text)
    {
        const fs::path file = root_ / path;
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before a check reads it.
        std::ofstream(file) << text;
    }

    fs::path root_;
};

TEST_F(PlantedInclude, EachUpwardOrSidewaysIncludeIsReported)
{
    struct Case
    {
        const char* file;
        const char* line;
        bool reported;
    };
    // Each case is one file with one include. For "  #  include <ui/UiSystem.h>" in model/Tile.h
    // the pattern yields the target ui, which model's set {online} lacks, so it is reported. Core
    // and rapidxml are neither in the matrix nor folders under the root, so they pass.
    const Case cases[] = {
        {"model/Board.cpp", "#include \"app/Game.h\"", true},
        {"model/Rules.h", "#include \"events/GameEvent.h\"", true},
        {"model/Tile.h", "  #  include <ui/UiSystem.h>", true},
        {"world/TileNode.cpp", "#include \"ui/UiSystem.h\"", true},
        {"events/TurnEvents.h", "#include \"ai/AiAction.h\"", true},
        {"ai/AiAction.cpp", "#include \"match/MatchController.h\"", true},
        {"scene/Node.cpp", "#include \"model/Board.h\"", true},
        {"model/Board.cpp", "#include \"online/GameSetup.h\"", false},
        {"model/Board.cpp", "#include \"Core/String.h\"", false},
        {"ai/ObserverLink.cpp", "#include <rapidxml/rapidxml.hpp>", false},
        {"events/EventQueue.cpp", "#include \"world/LevelScene.h\"", false},
        {"match/MatchController.cpp", "#include \"ai/AiAction.h\"", false},
        {"app/Game.cpp", "#include \"match/MatchController.h\"", false},
        {"net/Connection.cpp", "#include \"events/EventPacket.h\"", true},
        {"match/MatchController.cpp", "#include \"net/Connection.h\"", false},
        {"model/tests/BoardTests.cpp", "#include \"app/Game.h\"", false},
        {"model/Board.cpp", "// #include \"app/Game.h\"", false},
        // The online records sit below the transport and the online services above both.
        {"online/GameSetup.cpp", "#include \"net/Connection.h\"", true},
        {"online/GameSetup.cpp", "#include \"lobby/OnlineSystem.h\"", true},
        {"net/Connection.cpp", "#include \"lobby/OnlineSystem.h\"", true},
        {"net/Connection.cpp", "#include \"model/Player.h\"", true},
        {"net/Connection.cpp", "#include \"online/GameSetup.h\"", false},
        {"ui/ScreenWidgets.cpp", "#include \"lobby/OnlineSystem.h\"", true},
        {"events/EventQueue.cpp", "#include \"lobby/OnlineSystem.h\"", true},
        {"world/LevelScene.cpp", "#include \"lobby/OnlineQueue.h\"", true},
        {"progress/SaveManager.cpp", "#include \"lobby/Achievements.h\"", true},
        {"lobby/OnlineSystem.h", "#include \"match/MatchController.h\"", true},
        {"lobby/OnlineSystem.h", "#include \"ui/ScreenWidgets.h\"", true},
        {"lobby/OnlineSystem.h", "#include \"events/MatchContext.h\"", true},
        {"lobby/OnlineSystem.cpp", "#include \"online/GameSetup.h\"", false},
        {"lobby/OnlineSystem.cpp", "#include \"net/Connection.h\"", false},
        {"lobby/OnlineSystem.cpp", "#include \"model/Player.h\"", false},
        {"lobby/Achievements.cpp", "#include \"progress/PlayerProgress.h\"", false},
        {"match/MatchController.cpp", "#include \"lobby/OnlineSystem.h\"", false},
        {"app/Game.cpp", "#include \"lobby/OnlineQueue.h\"", false},
        {"menus/MenuScreens.cpp", "#include \"lobby/OnlineSystem.h\"", false},
    };
    for (const auto& c : cases)
    {
        // Cases share the root; a file left from the case before would add its own violation to
        // this count.
        fs::remove_all(root_);
        Write(c.file, std::string("#pragma once\n") + c.line + "\n");
        const auto found = Violations(root_);
        EXPECT_EQ(found.size(), c.reported ? 1u : 0u) << c.file << ": " << c.line;
    }
}

// The link lists of game/<folder>/CMakeLists.txt's vellmoor_library call, by keyword (comments
// dropped); empty without the call.
std::map<std::string, std::vector<std::string>> LinkLists(const fs::path& lists)
{
    // A token that equals one of these opens a new list. Another keyword would be taken for an
    // entry of the list before it, so a new one in the CMake call has to be added here.
    static const std::set<std::string> keywords = {"LABEL", "DEPENDS", "LIBRARIES", "TEST_LIBRARIES"};
    std::map<std::string, std::vector<std::string>> sections;
    std::ifstream in(lists);
    std::string text;
    std::string line;
    while (std::getline(in, line))
    {
        // Without a # find returns npos and substr keeps the whole line. The newline put back
        // keeps the last word of one line apart from the first of the next.
        text += line.substr(0, line.find('#')) + "\n";
    }
    const auto start = text.find("vellmoor_library(");
    if (start == std::string::npos)
        return sections;
    // The first closing parenthesis ends the call, so the arguments must not contain one. 17 is
    // the length of "vellmoor_library(".
    const auto end = text.find(')', start);
    std::istringstream call(text.substr(start + 17, end - start - 17));
    std::string token;
    std::string section;
    while (call >> token)
    {
        if (keywords.contains(token))
        {
            section = token;
            continue;
        }
        // Tokens before the first keyword go under the empty name. "model LABEL model DEPENDS
        // online Core" gives "" with model, LABEL with model, and DEPENDS with online and Core.
        sections[section].push_back(token);
    }
    return sections;
}

// The game folders each library's CMake links (DEPENDS and LIBRARIES of game/<folder>/CMakeLists.txt)
// that the matrix does not allow. Test libraries may sit higher.
std::vector<std::string> LinkViolations(const fs::path& gameRoot)
{
    std::vector<std::string> found;
    // Only direct children of the root are visited, unlike the include check, which goes down the
    // whole tree.
    for (const auto& entry : fs::directory_iterator(gameRoot))
    {
        const fs::path lists = entry.path() / "CMakeLists.txt";
        if (!entry.is_directory() || !fs::exists(lists))
            continue;
        const std::string folder = entry.path().filename().string();
        const auto rule = Allowed().find(folder);
        const auto sections = LinkLists(lists);
        for (const char* section : {"DEPENDS", "LIBRARIES"})
        {
            const auto listed = sections.find(section);
            if (listed == sections.end())
                continue;
            for (const auto& token : listed->second)
            {
                // Engine libraries drop out here: Render is neither in the matrix nor a folder
                // under the root.
                if (token == folder || !IsGameFolder(gameRoot, token))
                    continue;
                if (rule != Allowed().end() && rule->second.contains(token))
                    continue;
                found.push_back("game/" + folder + "/CMakeLists.txt: " + token);
            }
        }
    }
    // The order must not depend on the directory or on the CMake lists, since a test compares the
    // whole vector.
    std::sort(found.begin(), found.end());
    return found;
}

// What model's library and its tests link beyond model, online and Core, in any list: the rules'
// tests build on nothing above them and no engine library but Core.
std::vector<std::string> RuleLinkExtras(const fs::path& gameRoot)
{
    static const std::set<std::string> allowed = {"model", "online", "Core"};
    std::vector<std::string> found;
    // This also visits the unnamed list with the library's own name, which is why model is in the
    // allowed set. LABEL is skipped because its word is not a link.
    for (const auto& [section, tokens] : LinkLists(gameRoot / "model" / "CMakeLists.txt"))
    {
        if (section == "LABEL")
            continue;
        for (const auto& token : tokens)
        {
            if (!allowed.contains(token))
                found.push_back(token);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Link entries that still go upward; may only shrink.
const std::set<std::string> kKnownLinkViolations = {};

// Works as the include test does, in both directions, but on the CMake entries.
TEST(Layering, GameLibrariesLinkOnlyLowerOnes)
{
    const auto found = LinkViolations(fs::path(VELLMOOR_SOURCE_DIR) / "game");
    for (const auto& violation : found)
    {
        EXPECT_TRUE(kKnownLinkViolations.contains(violation)) << "upward link: " << violation;
    }
    for (const auto& known : kKnownLinkViolations)
    {
        EXPECT_TRUE(std::find(found.begin(), found.end(), known) != found.end())
            << "no longer an upward link, take it off the list: " << known;
    }
}

TEST(Layering, RulesAndTheirTestsLinkOnlyOnlineAndCore)
{
    // Comparing with an empty vector prints the extra names on failure. There is no list of known
    // exceptions for this rule.
    EXPECT_EQ(RuleLinkExtras(fs::path(VELLMOOR_SOURCE_DIR) / "game"), std::vector<std::string>{});
}

TEST_F(PlantedInclude, EachUpwardLinkIsReported)
{
    struct Case
    {
        const char* folder;
        const char* lists;
        std::vector<std::string> reported;
    };
    // The names in reported must stand in sorted order: world lists ui before events, yet the
    // result is events, then ui. The commented "app" entries of the ui case check that comments
    // are dropped before the call is searched for and split.
    const Case cases[] = {
        {"model", "vellmoor_library(model LABEL model DEPENDS online Core)\n", {}},
        {"model", "vellmoor_library(model LABEL model DEPENDS online app Core)\n", {"app"}},
        {"world",
         "vellmoor_library(world LABEL world\n    DEPENDS model ui\n    events Render)\n",
         {"events", "ui"}},
        {"events",
         "vellmoor_library(events LABEL events DEPENDS world ui progress model online Audio Core)\n",
         {}},
        {"menus", "vellmoor_library(menus LABEL menus DEPENDS ui model TEST_LIBRARIES app match)\n", {}},
        {"ai", "vellmoor_library(ai LABEL ai DEPENDS events model LIBRARIES match)\n", {"match"}},
        {"ui", "# was: DEPENDS app\nvellmoor_library(ui LABEL ui DEPENDS model # app\n    Core)\n", {}},
        {"online", "vellmoor_library(online LABEL online DEPENDS net Platform Core)\n", {"net"}},
        {"lobby", "vellmoor_library(lobby LABEL lobby DEPENDS progress model net online Platform Core)\n", {}},
        {"lobby", "vellmoor_library(lobby LABEL lobby DEPENDS events model LIBRARIES match ui)\n",
         {"events", "match", "ui"}},
        {"match", "vellmoor_library(match LABEL match DEPENDS ai events lobby progress Core)\n", {}},
        {"online", "vellmoor_library(online LABEL online DEPENDS lobby Core)\n", {"lobby"}},
        {"net", "vellmoor_library(net LABEL net DEPENDS online LIBRARIES lobby)\n", {"lobby"}},
        {"model", "vellmoor_library(model LABEL model DEPENDS lobby online Core)\n", {"lobby"}},
        {"ui", "vellmoor_library(ui LABEL ui DEPENDS lobby model Core)\n", {"lobby"}},
        {"events", "vellmoor_library(events LABEL events DEPENDS lobby model Core)\n", {"lobby"}},
        {"progress", "vellmoor_library(progress LABEL progress DEPENDS model online lobby Core)\n", {"lobby"}},
    };
    for (const auto& c : cases)
    {
        fs::remove_all(root_);
        Write(std::string(c.folder) + "/CMakeLists.txt", c.lists);
        std::vector<std::string> expected;
        for (const auto& target : c.reported)
        {
            // A case holds bare folder names; the prefix is added here to match the full text
            // LinkViolations returns.
            expected.push_back("game/" + std::string(c.folder) + "/CMakeLists.txt: " + target);
        }
        EXPECT_EQ(LinkViolations(root_), expected) << c.lists;
    }
}

TEST_F(PlantedInclude, EachExtraLinkOfTheRulesIsReported)
{
    struct Case
    {
        const char* lists;
        std::vector<std::string> reported;
    };
    // Sorting goes by character code, so capitals come first: match and Render are reported as
    // Render, match. That case also shows that TEST_LIBRARIES counts here, although LinkViolations
    // leaves it out.
    const Case cases[] = {
        {"vellmoor_library(model LABEL model DEPENDS online Core)\n", {}},
        {"# Audio was the menu's\nvellmoor_library(model LABEL model DEPENDS online Core)\n", {}},
        {"vellmoor_library(model LABEL model DEPENDS online Audio Core)\n", {"Audio"}},
        {"vellmoor_library(model LABEL model DEPENDS online Core LIBRARIES Platform)\n", {"Platform"}},
        {"vellmoor_library(model LABEL model DEPENDS online Core\n    TEST_LIBRARIES match Render)\n",
         {"Render", "match"}},
    };
    for (const auto& c : cases)
    {
        fs::remove_all(root_);
        Write("model/CMakeLists.txt", c.lists);
        EXPECT_EQ(RuleLinkExtras(root_), c.reported) << c.lists;
    }
}

} // namespace
