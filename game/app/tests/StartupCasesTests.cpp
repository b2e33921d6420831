// Start-up on damaged, foreign or missing files and folders: each start runs the guard, the platform
// and the settings read as the game does, in a process of its own, and either runs or ends with its
// status, says what happened in one line on standard error (or says nothing), and loses no file.
#include "app/CommandLineOptions.h"
#include "app/FatalErrorBox.h"
#include "app/InstanceGuard.h"
#include "app/StartupSettings.h"

#include "Core/ByteBuffer.h"
#include "Core/FileSystem.h"
#include "Core/Linux/ErrorBox.h"
#include "Platform/PlatformServices.h"
#include "Platform/tests/InstanceHolder.h"
#include "Platform/tests/TemporaryFolder.h"
#include "online/LocalDiskStorage.h"
#include "progress/GameSettings.h"
#include "progress/SavedDataFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Named: the test files of a folder are compiled as one.
namespace startup_cases
{

namespace fs = std::filesystem;

constexpr int kRan = 100; // the child's status when the start went through
// The size handed to the settings read as the desktop's. It is also in the display list of Start,
// so falling back to it always names a size the display offers.
constexpr uint32_t kDesktopWidth = 1920;
constexpr uint32_t kDesktopHeight = 1080;
// The guard's lock, socket and private folder carry the real user id in their names, so the cases
// build the same names from it.
const std::string kUid = std::to_string(::getuid());

// A file that is missing or cannot be opened reads as an empty string, so an error box that was
// never shown gives an empty text rather than a failure here.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the folders on the way and replaces what the file held. The stream is a temporary, closed
// at the end of its statement, so the bytes can be read by another process once this returns.
void WriteAll(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Set by Start before it forks, so the child inherits the path in its own copy of the memory.
std::string g_boxPath;
// Takes the place of the error box in the child. The text goes to a file because anything kept in
// the child's memory is gone when it ends.
bool RecordBox(const char*, const char* text)
{
    WriteAll(g_boxPath, text);
    return true;
}

// The homes, runtime and temporary folders of one start.
struct Fixture
{
    // Declared before the holder and so destroyed after it: the holder is done with its lock and
    // socket before their folder goes.
    TemporaryFolder folder;
    // What the child sees of the five folder variables is just what stands here: Start unsets them
    // first, so a case that erases an entry gets a start truly without it.
    std::map<std::string, std::string> environment;
    std::string commandLine;
    InstanceHolder holder;
    // The arranging functions return nothing, so this flag is how one tells the loop that it may
    // have stopped before arranging anything.
    bool needsRoot = false;

    Fixture()
    {
        environment["XDG_CONFIG_HOME"] = folder / "config";
        environment["XDG_DATA_HOME"] = folder / "data";
        environment["HOME"] = folder / "home";
        environment["XDG_RUNTIME_DIR"] = folder / "run";
        environment["TMPDIR"] = folder / "tmp";
        environment["LANG"] = "C.UTF-8";
        fs::create_directories(folder / "run");
        fs::permissions(folder / "run", fs::perms::owner_all);
        fs::create_directories(folder / "tmp");
        ::chmod((folder / "tmp").c_str(), 01777); // shared, as /tmp is
    }
    std::string Config(const std::string& name) const { return folder / ("config/vellmoor/" + name); }
    // The guard's private folder when XDG_RUNTIME_DIR is not set: one level below the shared
    // temporary folder, with the lock inside it.
    std::string Fallback() const { return folder / ("tmp/vellmoor-" + kUid); }

    // Leaves a valid settings file of this size, after the edit if there is one, and no profile or
    // data folder. The payload is made here; a child process only writes it through the storage.
    void StoreSettings(int32_t width, int32_t height, const std::function<void(GameSettings&)>& edit = nullptr)
    {
        GameSettings settings(width, height);
        if (edit)
        {
            edit(settings);
        }
        ByteBuffer payload;
        WriteSettingsFile(settings, payload);
        // Framed as the game frames it: written through the storage, on homes of the fixture.
        fs::create_directories(folder / "config/vellmoor");
        // The homes and the started platform belong to a whole process, so this is done in a child
        // and the test's own environment stays as it was for the next case.
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
            StartPlatform();
            LocalDiskStorage storage;
            // Starts as a failure: if the storage has not called back by the time Write returns,
            // -1 is left and the child exits with 1. Only a reported code of 0 makes it exit with
            // 0.
            int result = -1;
            struct Written
            {
                int* result;
                void On(uint8_t code) { *result = code; }
            } written{&result};
            storage.Write(payload, MakeDelegate(&written, &Written::On));
            // Ends without running exit handlers or static destructors, and without flushing the
            // stdio buffers copied from the test process, which would repeat its output.
            _exit(result == 0 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A failed ASSERT leaves only this function; the arranging function that called it and the
        // case go on, with the failure recorded.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The test's profile is not the case's.
        fs::remove_all(folder / "data");
        // Only the profile goes from this folder, as settings.dat beside it is what the case is
        // for. Left in place, it would give the start an existing user id.
        fs::remove(Config("profile"));
    }
};

// What the parent can learn of a finished start: its exit status, standard error, the box's text
// and the values in the result file. A start that ends early writes no result and leaves the
// numbers at their defaults.
struct Outcome
{
    int status = -1; // kRan when the start went through
    std::string said;
    std::string box;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t userId = 0;
    int profileReport = -1;    // ProfileReport::Kind
    int settingsDamaged = -1;  // 1 when the settings are reported kept aside or unreadable
};

// One start, as the game's, in a process of its own.
Outcome Start(Fixture& fixture)
{
    const std::string said = fixture.folder / "stderr";
    const std::string result = fixture.folder / "result";
    g_boxPath = fixture.folder / "box";
    // A fixture may be started more than once, and a result or box left by the start before would
    // be read as this one's.
    fs::remove(result);
    fs::remove(g_boxPath);
    // Text still buffered at the fork would exist in both processes and could come out in the file
    // that is read as the child's words.
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0)
    {
        // Truncated, so a second start of the same fixture is judged by its own words. Replacing
        // descriptor 2 catches what is written to it directly as well as through the streams.
        const int file = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, 2);
        // Without this, an entry the case erased would be inherited from whoever runs the tests,
        // and the start would work in that user's real folders.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
        {
            ::unsetenv(name);
        }
        for (const auto& [name, value] : fixture.environment)
        {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        CommandLineOptions::Parse(String(fixture.commandLine.c_str()));
        // The guard comes before the platform and the settings, so a start that is not the first
        // touches neither. It exits with 0 and no result file, which keeps it apart from kRan.
        if (StartInstanceGuard() != SingleInstance::Start::First)
        {
            _exit(0);
        }
        // In place before StartPlatform, so a fatal error from there on is recorded in the box
        // file.
        SetErrorBoxPresenter(RecordBox);
        InstallFatalErrorBox();
        StartPlatform();
        FileSystem::Create();
        LoadSettingsAtStartup(kDesktopWidth, kDesktopHeight);
        // The sizes offered to the decision: 1280 x 720, which the cases store as a good size, the
        // desktop's, and one more. Sizes such as 0 x 0 or 16384 x 16384 are therefore refused.
        Vector<DisplaySize> display;
        for (const DisplaySize size :
             {DisplaySize{1280, 720}, DisplaySize{1920, 1080}, DisplaySize{1024, 768}})
        {
            display.PushBack(size);
        }
        const StartupDisplayMode mode = DecideStartupDisplayMode(display);
        // The temporary stream is closed at the end of this statement. A named one would still
        // hold its text at _exit, which runs no destructors, and the file would stay empty. The
        // order of the values is the order the parent reads them in.
        std::ofstream(result) << mode.width << ' ' << mode.height << ' ' << GetUserId() << ' '
                              << static_cast<int>(GetProfileReport().kind) << ' '
                              << (GetStartupSettingsReport().damaged ? 1 : 0);
        _exit(kRan);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Outcome outcome;
    // A child killed by a signal has no exit status; -1 matches no case's expected status, so a
    // crash fails the case.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.said = ReadAll(said);
    outcome.box = ReadAll(g_boxPath);
    // When the child wrote no result the stream has failed before the first read, and each value
    // keeps the default given in Outcome.
    std::ifstream(result) >> outcome.width >> outcome.height >> outcome.userId >> outcome.profileReport >>
        outcome.settingsDamaged;
    return outcome;
}

// Every file's bytes (by size and content) under the folder, a temporary of a cut-off write aside.
std::multiset<std::string> Contents(const std::string& root)
{
    // A multiset, so that equal files count separately: with two empty files before, two entries
    // "0:" must be there after. Names are left out on purpose, as a file set aside under a new
    // name is not lost.
    std::multiset<std::string> contents;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error))
    {
        // Folders and sockets are not regular files and are not counted, so the cases about
        // folders check them themselves. The files "stderr" and "result" are Start's own.
        if (it->is_regular_file() && it->path().extension() != ".tmp" && it->path().filename() != "stderr" &&
            it->path().filename() != "result")
        {
            // From 1 MiB on only the size is recorded, so the sparse settings file of 4 GiB
            // becomes "4294967296:" and is never read into memory.
            const uintmax_t size = it->file_size();
            contents.insert(std::to_string(size) + ":" + (size < (1u << 20) ? ReadAll(it->path()) : ""));
        }
    }
    return contents;
}

// One row of the table. The loop arranges a new fixture, starts once, compares the status and the
// words, then runs the check, which gets the fixture to look at its files or start it again.
struct Case
{
    const char* name;
    std::function<void(Fixture&)> arrange;
    int status;       // kRan, or the status it ends with
    const char* said; // the text of its one line on standard error; null: nothing said
    std::function<void(Fixture&, const Outcome&)> check;
};

void NoCheck(Fixture&, const Outcome&) {}

// Files of another user need root to make; false, and the case is skipped, without.
bool NeedsRoot(Fixture& fixture)
{
    // Set with root too; the loop skips the case only when the flag is set and the user is not
    // root.
    fixture.needsRoot = true;
    return ::geteuid() == 0;
}

// The file must be gone from its place and present under the new name: moved, not copied. That its
// bytes are the same is left to the comparison of contents.
void SetAside(const std::string& path, const std::string& asidePath)
{
    EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::exists(asidePath)) << asidePath;
}

void OpensAtDesktop(Fixture&, const Outcome& outcome)
{
    EXPECT_EQ(outcome.width, kDesktopWidth);
    EXPECT_EQ(outcome.height, kDesktopHeight);
}

TEST(StartupCases, EachStartsOrEndsWithOneClearLineAndLosesNoFile)
{
    const Case cases[] = {
        {"all in order", [](Fixture& f) { f.StoreSettings(1280, 720); }, kRan, nullptr,
         [](Fixture&, const Outcome& o)
         {
             // Differs from the desktop's width, so it shows that the size came from the stored
             // settings and not from the fallback.
             EXPECT_EQ(o.width, 1280u);
             EXPECT_EQ(o.profileReport, ProfileReport::kNone) << "nothing to tell on the splash";
             EXPECT_EQ(o.settingsDamaged, 0);
         }},
        {"no runtime folder: a private one in the temporary folder",
         [](Fixture& f)
         {
             // The guard must use its own folder below the temporary one. Were it to look at the
             // names arranged next, it would meet a running copy and end with 0 instead of kRan.
             f.environment.erase("XDG_RUNTIME_DIR");
             // A copy at the shared folder's old names, as another user's could be, taking every message.
             ASSERT_TRUE(f.holder.Start(f.folder / ("tmp/vellmoor-" + kUid + ".lock"),
                                        f.folder / ("tmp/vellmoor-" + kUid + ".socket")));
         },
         kRan, nullptr,
         [](Fixture& f, const Outcome&)
         { EXPECT_TRUE(fs::exists(f.Fallback() + "/vellmoor-" + kUid + ".lock")); }},
        {"a runtime folder that is missing",
         [](Fixture& f) { f.environment["XDG_RUNTIME_DIR"] = f.folder / "gone"; }, kRan,
         "no single-instance guard (", NoCheck},
        {"a private folder others can write",
         [](Fixture& f)
         {
             f.environment.erase("XDG_RUNTIME_DIR");
             fs::create_directories(f.Fallback());
             ::chmod(f.Fallback().c_str(), 0777);
         },
         kRan, "other users can write to it); running unguarded", NoCheck},
        {"another user's private folder",
         [](Fixture& f)
         {
             if (!NeedsRoot(f))
                 return;
             f.environment.erase("XDG_RUNTIME_DIR");
             fs::create_directories(f.Fallback());
             // Root runs this case, so any id but its own makes the folder another user's.
             ASSERT_EQ(::chown(f.Fallback().c_str(), 65534, 65534), 0);
         },
         kRan, "another user's folder); running unguarded", NoCheck},
        {"another user's lock",
         [](Fixture& f)
         {
             if (!NeedsRoot(f))
                 return;
             const std::string lock = f.folder / ("run/vellmoor-" + kUid + ".lock");
             // Only the file is there and nobody holds it, so the start goes on unguarded. In the
             // next case a live copy holds the lock, and the start ends.
             WriteAll(lock, "");
             ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
         },
         kRan, "is not this user's file); running unguarded", NoCheck},
        {"another user's copy listening on the socket",
         [](Fixture& f)
         {
             if (!NeedsRoot(f))
                 return;
             ASSERT_TRUE(f.holder.Start(f.folder / ("run/vellmoor-" + kUid + ".lock"),
                                        f.folder / ("run/vellmoor-" + kUid + ".socket"), 65534));
         },
         0, "its socket is not this user's", NoCheck},
        {"a holder that does not answer",
         [](Fixture& f) { ASSERT_TRUE(f.holder.Start(f.folder / ("run/vellmoor-" + kUid + ".lock"))); }, 0,
         "does not answer; end it (kill ",
         [](Fixture& f, const Outcome& o)
         { EXPECT_NE(o.said.find("(process " + std::to_string(f.holder.Pid()) + ")"), std::string::npos); }},
        {"a settings file of 4 GiB",
         [](Fixture& f)
         {
             // The file has to exist first: resize_file changes the length of a file but does not
             // make one.
             WriteAll(f.Config("settings.dat"), "");
             fs::resize_file(f.Config("settings.dat"), uintmax_t{4} << 30); // sparse: no disk space
         },
         kRan, "settings.dat is damaged; it is kept as",
         [](Fixture& f, const Outcome& o)
         {
             SetAside(f.Config("settings.dat"), f.Config("settings.dat.damaged"));
             std::error_code error;
             // Contents compares a file of this length by size alone, and so does this. With the
             // error code a missing file gives a failed expectation instead of an exception.
             EXPECT_EQ(fs::file_size(f.Config("settings.dat.damaged"), error), uintmax_t{4} << 30);
             OpensAtDesktop(f, o);
         }},
        {"a settings file one byte short",
         [](Fixture& f) { WriteAll(f.Config("settings.dat"), std::string(LocalDiskStorage::kFileSize - 1, 'x')); },
         kRan, "settings.dat is damaged; it is kept as",
         [](Fixture& f, const Outcome& o)
         {
             SetAside(f.Config("settings.dat"), f.Config("settings.dat.damaged"));
             EXPECT_EQ(o.settingsDamaged, 1) << "told on the splash too";
             OpensAtDesktop(f, o);
         }},
        {"an empty settings file", [](Fixture& f) { WriteAll(f.Config("settings.dat"), ""); }, kRan,
         "settings.dat is damaged; it is kept as",
         [](Fixture& f, const Outcome& o)
         {
             SetAside(f.Config("settings.dat"), f.Config("settings.dat.damaged"));
             OpensAtDesktop(f, o);
         }},
        {"a damaged settings file beside an earlier one",
         [](Fixture& f)
         {
             // The right length with the wrong bytes, so here it is the content that is refused,
             // not the size as in the cases before.
             WriteAll(f.Config("settings.dat"), std::string(LocalDiskStorage::kFileSize, 'x'));
             WriteAll(f.Config("settings.dat.damaged"), "earlier");
         },
         kRan, "settings.dat is damaged; it is kept as",
         [](Fixture& f, const Outcome& o)
         {
             // The name ".damaged" is taken, so the next free one is used. Overwriting the earlier
             // file would also show in the loop, as its entry "7:earlier" would be missing.
             SetAside(f.Config("settings.dat"), f.Config("settings.dat.damaged-2"));
             OpensAtDesktop(f, o);
         }},
        {"a folder in the settings file's place",
         [](Fixture& f) { fs::create_directories(f.Config("settings.dat/inside")); }, kRan,
         "settings.dat is unreadable; it is kept as",
         [](Fixture& f, const Outcome& o)
         {
             EXPECT_TRUE(fs::is_directory(f.Config("settings.dat.damaged/inside")));
             OpensAtDesktop(f, o);
         }},
        {"a size in the settings no display offers", [](Fixture& f) { f.StoreSettings(100000, 100000); },
         kRan,
         "the size 100000 x 100000 (from the settings) is not one the display offers; the game opens at 1920 "
         "x 1080",
         [](Fixture& f, const Outcome& o)
         {
             // A size that is not offered is no damage: the file stays in its place and only the
             // size is replaced.
             EXPECT_TRUE(fs::exists(f.Config("settings.dat")));
             OpensAtDesktop(f, o);
         }},
        {"a size of nothing in the settings", [](Fixture& f) { f.StoreSettings(0, 0); }, kRan,
         "the size 0 x 0 (from the settings)", OpensAtDesktop},
        {"a size on the command line no display offers",
         [](Fixture& f) { f.commandLine = "-ScreenWidth=16384 -ScreenHeight=16384 -Fullscreen=0"; }, kRan,
         "the size 16384 x 16384 (from the command line)", OpensAtDesktop},
        {"a profile that cannot be read",
         [](Fixture& f) { fs::create_directories(f.Config("profile/inside")); }, kRan,
         "cannot be read; it is kept as",
         [](Fixture& f, const Outcome& o)
         {
             EXPECT_TRUE(fs::is_directory(f.Config("profile.damaged/inside")));
             // The new id is kept: the next start has it and its data folder, and says nothing.
             const Outcome again = Start(f);
             // Compares two starts on the same fixture: the id made up by the first must have been
             // saved for the second to find it.
             EXPECT_EQ(again.userId, o.userId);
             EXPECT_EQ(again.said, "");
         }},
        {"a damaged profile that still names its user id",
         [](Fixture& f)
         {
             // The user id line is well formed; the damage is in the name, which holds a tab. The
             // same profile with the plain name "Wren" is accepted in the language case below.
             WriteAll(f.Config("profile"), "user_id=00000000000000a1\nname=Wren\tthe Bold\n");
             WriteAll(f.folder / "data/vellmoor/00000000000000a1/auto.sav", "the player's progress");
         },
         kRan, "cannot be read; it is kept as",
         [](Fixture& f, const Outcome& o)
         {
             EXPECT_NE(o.said.find("profile.damaged and its user id 00000000000000a1 is kept"), std::string::npos);
             EXPECT_EQ(o.userId, 0xA1u) << "the data folder stays the player's";
             EXPECT_EQ(o.profileReport, ProfileReport::kDamagedIdKept);
             // Only the id is carried over. The name is not, and can still be read in the file set
             // aside.
             EXPECT_EQ(ReadAll(f.Config("profile")), "user_id=00000000000000a1\n");
             EXPECT_EQ(ReadAll(f.Config("profile.damaged")), "user_id=00000000000000a1\nname=Wren\tthe Bold\n");
         }},
        {"a damaged profile without a user id",
         [](Fixture& f)
         {
             // The id has 15 digits where a good one has 16, so it cannot be taken over, though it
             // looks like the start of the data folder's name.
             WriteAll(f.Config("profile"), "user_id=00000000000000a\nname=Wren\n");
             WriteAll(f.folder / "data/vellmoor/00000000000000a1/auto.sav", "the player's progress");
         },
         kRan, "a new user id is written; earlier progress stays in ",
         [](Fixture& f, const Outcome& o)
         {
             // The newline in the searched text makes the folder the last thing on the line, so
             // nothing may follow its path.
             EXPECT_NE(o.said.find(f.folder / "data/vellmoor/00000000000000a1\n"), std::string::npos) << o.said;
             EXPECT_NE(o.userId, 0xA1u);
             EXPECT_EQ(o.profileReport, ProfileReport::kDamagedNewId);
             EXPECT_TRUE(fs::exists(f.Config("profile.damaged")));
         }},
        {"a language none of the four",
         [](Fixture& f) { WriteAll(f.Config("profile"), "user_id=00000000000000a1\nname=Wren\nlanguage=it\n"); },
         kRan, "names the language \"it\", which is none of en, fr, de, es; it is ignored",
         [](Fixture& f, const Outcome& o)
         {
             EXPECT_EQ(o.userId, 0xA1u);
             EXPECT_EQ(o.profileReport, ProfileReport::kLanguageIgnored);
             // The bytes are unchanged: ignoring the language does not rewrite the profile or drop
             // the line.
             EXPECT_EQ(ReadAll(f.Config("profile")), "user_id=00000000000000a1\nname=Wren\nlanguage=it\n");
             EXPECT_FALSE(fs::exists(f.Config("profile.damaged")));
         }},
        {"volumes in the settings that are no number",
         [](Fixture& f)
         {
             // The size is one the display offers, so opening at the desktop's size shows that the
             // whole file was refused and not just the volumes.
             f.StoreSettings(1280, 720,
                             [](GameSettings& s)
                             {
                                 s.SetMusicVolume(std::numeric_limits<float>::quiet_NaN());
                                 s.SetSoundVolume(std::numeric_limits<float>::infinity());
                             });
         },
         kRan, "settings.dat is damaged; it is kept as",
         [](Fixture& f, const Outcome& o)
         {
             SetAside(f.Config("settings.dat"), f.Config("settings.dat.damaged"));
             EXPECT_EQ(o.settingsDamaged, 1);
             OpensAtDesktop(f, o);
         }},
        {"a profile that cannot be written",
         [](Fixture& f)
         {
             // A plain file in the middle of the path makes creating the folder fail for root as
             // well, whom missing write permission would not stop.
             WriteAll(f.folder / "blocked", "a file where the settings folder should be");
             f.environment["XDG_CONFIG_HOME"] = f.folder / "blocked/config";
         },
         kRan,
         "cannot be written (Not a directory); this run keeps a user id in memory and makes no data folder",
         [](Fixture& f, const Outcome&)
         {
             Start(f);
             Start(f);
             // Three starts have run by now, each with an id that could not be saved. A data
             // folder made for each would pile up here, one per start.
             EXPECT_TRUE(fs::is_empty(f.folder / "data/vellmoor"));
         }},
        {"a stale temporary profile", [](Fixture& f) { WriteAll(f.Config("profile.tmp"), "user_id=1"); },
         kRan, nullptr,
         [](Fixture& f, const Outcome&) { EXPECT_FALSE(fs::exists(f.Config("profile.tmp"))); }},
        {"no home folder can be written",
         [](Fixture& f)
         {
             WriteAll(f.folder / "blocked", "a file where the homes should be");
             f.environment["XDG_CONFIG_HOME"] = f.folder / "blocked/config";
             f.environment["XDG_DATA_HOME"] = f.folder / "blocked/data";
         },
         3, nullptr,
         [](Fixture& f, const Outcome& o)
         {
             // The code and text stay; the box and standard error name the folders and the cause.
             EXPECT_NE(o.said.find("E2000: Unable to initialize Vellmoor online services"),
                       std::string::npos);
             // Both ways of telling the player must carry the full reason, as either may be the
             // only one seen.
             for (const std::string& text : {o.said, o.box})
             {
                 EXPECT_NE(text.find(f.folder / "blocked/config/vellmoor: Not a directory"),
                           std::string::npos)
                     << text;
                 EXPECT_NE(text.find(f.folder / "blocked/data/vellmoor: Not a directory"), std::string::npos)
                     << text;
             }
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fixture fixture;
        c.arrange(fixture);
        if (fixture.needsRoot && ::geteuid() != 0)
        {
            continue; // files of another user need root to make
        }
        // Taken after the arranging, so it holds what the start finds, and before the start, which
        // may move or rewrite files.
        const std::multiset<std::string> before = Contents(fixture.folder.Path());
        const Outcome outcome = Start(fixture);
        EXPECT_EQ(outcome.status, c.status) << outcome.said;
        if (c.said != nullptr)
        {
            // Counting newlines catches a second message as well as a line left unfinished.
            EXPECT_EQ(std::count(outcome.said.begin(), outcome.said.end(), '\n'), 1) << outcome.said;
            EXPECT_EQ(outcome.said.rfind("vellmoor: ", 0), 0u) << outcome.said;
            EXPECT_NE(outcome.said.find(c.said), std::string::npos) << outcome.said;
        }
        else if (c.status != 3)
        {
            // A start that ends with 3 is left out, because its row gives no text and its own
            // check reads what was said.
            EXPECT_EQ(outcome.said, "");
        }
        c.check(fixture, outcome);
        const std::multiset<std::string> after = Contents(fixture.folder.Path());
        // True when each entry from before is still there, as often as before. New files are
        // allowed, a changed one counts as lost. It runs after the check, so the further starts
        // made there are held to the same rule.
        EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
    }
}

} // namespace startup_cases
