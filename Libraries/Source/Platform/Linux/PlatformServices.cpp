#include "Platform/PlatformServices.h"

#include "Core/FatalError.h"
#include "Platform/Linux/StoredFiles.h"
#include "Platform/UserProfile.h"

#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

namespace
{
struct PlatformState
{
    bool ready = false;
    UserProfile profile;
    String configFolder;
    String dataFolder;
};

PlatformState& State()
{
    static PlatformState state;
    return state;
}

String HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
    {
        return String(home);
    }
    const passwd* entry = ::getpwuid(::getuid());
    return String(entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "");
}

// An XDG variable counts only when it holds an absolute path.
String XdgFolder(const char* variable, const char* underHome)
{
    const char* value = std::getenv(variable);
    String folder;
    if (value != nullptr && value[0] == '/')
    {
        folder = String(value);
    }
    else
    {
        folder = HomeFolder();
        if (folder.IsEmpty())
        {
            return folder;
        }
        folder.Append(underHome);
    }
    folder.Append("/vellmoor");
    return folder;
}

uint64_t NewUserId()
{
    uint64_t id = 0;
    while (id == 0)
    {
        if (::getrandom(&id, sizeof(id), 0) != static_cast<ssize_t>(sizeof(id)))
        {
            id = 0;
        }
    }
    return id;
}

void Warn(const char* text, const String& path)
{
    std::fprintf(stderr, "vellmoor: %s: %s\n", text, path.Text());
}
} // namespace

void StartPlatform()
{
    PlatformState& state = State();
    state = PlatformState();
    state.configFolder = XdgFolder("XDG_CONFIG_HOME", "/.config");
    const String dataHome = XdgFolder("XDG_DATA_HOME", "/.local/share");
    const bool configWritable = !state.configFolder.IsEmpty() && MakePrivateFolders(state.configFolder);
    const bool dataWritable = !dataHome.IsEmpty() && MakePrivateFolders(dataHome);
    if (!configWritable && !dataWritable)
    {
        FatalError(2000, "No home folder can be written (XDG_CONFIG_HOME, XDG_DATA_HOME, HOME).");
    }

    String profilePath(state.configFolder);
    profilePath.Append("/profile");
    ByteBuffer bytes;
    const StoredFileRead read = ReadStoredFile(profilePath.Text(), kMaxProfileSize, bytes);
    if (read == StoredFileRead::Read && ParseUserProfile(bytes.GetData(), bytes.GetSize(), state.profile))
    {
        // The profile as it stands.
    }
    else if (read == StoredFileRead::Missing)
    {
        state.profile.userId = NewUserId();
        const String text = FormatUserProfile(state.profile);
        if (!configWritable ||
            !WriteStoredFile(profilePath.Text(), text.Text(), static_cast<uint32_t>(text.Length())))
        {
            Warn("the profile could not be written; this run keeps its data apart", profilePath);
        }
    }
    else
    {
        // Never replaced: its user id names the user's data, and a person can still mend it.
        state.profile = UserProfile();
        state.profile.userId = NewUserId();
        Warn("the profile cannot be read and is left as it is; this run keeps its data apart", profilePath);
    }

    state.dataFolder = dataHome;
    state.dataFolder.AppendChar('/');
    state.dataFolder.Append(UserIdText(state.profile.userId));
    if (!dataWritable || !MakePrivateFolders(state.dataFolder))
    {
        Warn("the user's data folder cannot be written", state.dataFolder);
    }
    state.ready = true;
}

void StopPlatform()
{
    State() = PlatformState();
}

bool IsPlatformReady()
{
    return State().ready;
}

uint64_t GetUserId()
{
    return State().profile.userId;
}

const String& GetConfigFolder()
{
    return State().configFolder;
}

const String& GetUserDataFolder()
{
    return State().dataFolder;
}

const String& GetProfileName()
{
    return State().profile.name;
}

String GetLoginName()
{
    const passwd* entry = ::getpwuid(::getuid());
    if (entry != nullptr && entry->pw_name != nullptr && entry->pw_name[0] != '\0')
    {
        return String(entry->pw_name);
    }
    const char* user = std::getenv("USER");
    return String(user != nullptr ? user : "");
}

int32_t GetPlatformLanguage()
{
    const PlatformState& state = State();
    if (state.ready && state.profile.language != 0)
    {
        return state.profile.language;
    }
    if (!state.ready)
    {
        return 1;
    }
    const int32_t fromEnvironment = LanguageFromCode(std::getenv("LANG"));
    return fromEnvironment != 0 ? fromEnvironment : 1;
}
