#include "Platform/PlatformServices.h"

#include "Core/FatalError.h"
#include "Platform/Linux/LocalPlatformServices.h"
#include "Platform/Linux/NetworkPlatformServices.h"
#include "Platform/Linux/StoredFiles.h"
#include "Platform/OnlineSettings.h"
#include "Platform/UserProfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <pwd.h>
#include <string>
#include <sys/random.h>
#include <unistd.h>

namespace
{
struct PlatformState
{
    bool ready = false;
    UserProfile profile;
    ProfileReport profileReport;
    String configFolder;
    String dataFolder;
};

PlatformState& State()
{
    static PlatformState state;
    return state;
}

// The process's own services: no lobby service is reached yet, so rooms fail and statistics stay
// in this process.
LocalPlatformServices& OwnServices()
{
    static LocalPlatformServices services(nullptr, 0, std::string());
    return services;
}

PlatformServices* g_installedServices = nullptr;

// The lobby service's client, where the online settings name a service and its key.
std::unique_ptr<NetworkPlatformServices>& NetworkServices()
{
    static std::unique_ptr<NetworkPlatformServices> services;
    return services;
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

// "<folder>: <cause>", or which variables name no folder.
String FolderAndCause(const String& folder, const char* variable, int cause)
{
    if (folder.IsEmpty())
    {
        String text(variable);
        text.Append(" and HOME name no folder");
        return text;
    }
    String text(folder);
    text.Append(": ");
    text.Append(std::strerror(cause));
    return text;
}

// Where the progress of an earlier user id lies: the one other user's folder in the data home, or
// the data home itself when there are several or none.
String EarlierDataFolder(const String& dataHome, uint64_t newId)
{
    String found;
    int count = 0;
    if (DIR* folder = ::opendir(dataHome.Text()))
    {
        while (const dirent* entry = ::readdir(folder))
        {
            UserProfile named;
            const std::string line = std::string("user_id=") + entry->d_name;
            if (std::strlen(entry->d_name) == 16 &&
                ParseUserProfile(reinterpret_cast<const uint8_t*>(line.data()), line.size(), named) &&
                named.userId != newId)
            {
                found = dataHome;
                found.AppendChar('/');
                found.Append(entry->d_name);
                ++count;
            }
        }
        ::closedir(folder);
    }
    return count == 1 ? found : dataHome;
}

// Reads the profile, or makes and writes one. False when the user id could not be stored: this run
// then keeps it in memory only. A damaged profile that still names one user id keeps it.
bool LoadProfile(const String& folder, bool folderWritable, int folderCause, const String& dataHome,
                 UserProfile& profile, ProfileReport& report)
{
    String path(folder);
    path.Append("/profile");
    if (folderWritable)
    {
        // Left by a write that was cut off; the profile itself is whole, old or new.
        String temporary(path);
        temporary.Append(".tmp");
        ::unlink(temporary.Text());
    }
    ByteBuffer bytes;
    const StoredFileRead read = ReadStoredFile(path.Text(), kMaxProfileSize, bytes);
    ProfileFindings findings;
    if (read == StoredFileRead::Read && ParseUserProfile(bytes.GetData(), bytes.GetSize(), profile, &findings))
    {
        if (findings.languageIgnored)
        {
            report.kind = ProfileReport::kLanguageIgnored;
            report.language = findings.ignoredLanguage;
            std::fprintf(stderr,
                         "vellmoor: the profile %s names the language \"%s\", which is none of en, fr, de, es; it "
                         "is ignored\n",
                         path.Text(), findings.ignoredLanguage.Text());
        }
        return true;
    }
    profile = UserProfile();
    const bool idKept =
        read == StoredFileRead::Read && SalvageUserProfile(bytes.GetData(), bytes.GetSize(), profile);
    if (!idKept)
    {
        profile = UserProfile();
        profile.userId = NewUserId();
    }
    String aside;
    if (read != StoredFileRead::Missing && folderWritable && !SetDamagedFileAside(path.Text(), aside))
    {
        // Its user id names the user's data: never written over, and no data folder for a new one.
        std::fprintf(
            stderr,
            "vellmoor: the profile %s cannot be read nor moved aside; this run keeps a user id in memory "
            "and makes no data folder\n",
            path.Text());
        return false;
    }
    int cause = folderCause;
    if (folderWritable)
    {
        const String text = FormatUserProfile(profile);
        errno = 0;
        if (WriteStoredFile(path.Text(), text.Text(), static_cast<uint32_t>(text.Length())))
        {
            if (!aside.IsEmpty())
            {
                report.aside = aside;
                if (idKept)
                {
                    report.kind = ProfileReport::kDamagedIdKept;
                    std::fprintf(stderr,
                                 "vellmoor: the profile %s cannot be read; it is kept as %s and its user id "
                                 "%s is kept\n",
                                 path.Text(), aside.Text(), UserIdText(profile.userId).Text());
                }
                else
                {
                    report.kind = ProfileReport::kDamagedNewId;
                    report.earlierData = EarlierDataFolder(dataHome, profile.userId);
                    std::fprintf(stderr,
                                 "vellmoor: the profile %s cannot be read; it is kept as %s and a new user id is "
                                 "written; earlier progress stays in %s\n",
                                 path.Text(), aside.Text(), report.earlierData.Text());
                }
            }
            return true;
        }
        cause = errno != 0 ? errno : EIO;
    }
    std::fprintf(
        stderr,
        "vellmoor: the profile %s cannot be written (%s); this run keeps a user id in memory and makes no "
        "data folder%s%s\n",
        path.Text(), std::strerror(cause), aside.IsEmpty() ? "" : "; the old one is kept as ", aside.Text());
    return false;
}
} // namespace

void StartPlatform()
{
    PlatformState& state = State();
    state = PlatformState();
    state.configFolder = XdgFolder("XDG_CONFIG_HOME", "/.config");
    const String dataHome = XdgFolder("XDG_DATA_HOME", "/.local/share");
    int configCause = ENOENT;
    int dataCause = ENOENT;
    const bool configWritable =
        !state.configFolder.IsEmpty() && MakePrivateFolders(state.configFolder, &configCause);
    const bool dataWritable = !dataHome.IsEmpty() && MakePrivateFolders(dataHome, &dataCause);
    if (!configWritable && !dataWritable)
    {
        String detail("No home folder can be written: ");
        detail.Append(FolderAndCause(state.configFolder, "XDG_CONFIG_HOME", configCause));
        detail.Append("; ");
        detail.Append(FolderAndCause(dataHome, "XDG_DATA_HOME", dataCause));
        detail.Append(".");
        FatalError(2000, detail.Text());
    }

    const bool lasting =
        LoadProfile(state.configFolder, configWritable, configCause, dataHome, state.profile, state.profileReport);
    state.dataFolder = dataHome;
    state.dataFolder.AppendChar('/');
    state.dataFolder.Append(UserIdText(state.profile.userId));
    if (lasting && (!dataWritable || !MakePrivateFolders(state.dataFolder)))
    {
        Warn("the user's data folder cannot be written", state.dataFolder);
    }
    // A config folder that cannot be made holds no settings either: it has said so already.
    LoadOnlineSettings(configWritable ? std::string(state.configFolder.Text()) + "/online" : std::string());
    const String& name = state.profile.name.IsEmpty() ? GetLoginName() : state.profile.name;
    OwnServices().Reset(state.profile.userId, name.Text());
    if (lasting && dataWritable && ::access(state.dataFolder.Text(), W_OK) == 0)
    {
        OwnServices().KeepStatisticsIn(std::string(state.dataFolder.Text()) + "/achievements");
    }
    NetworkServices().reset();
    const OnlineSettings& online = GetOnlineSettings();
    if (!online.lobbyHost.empty() && online.hasLobbyKey && lasting && configWritable)
    {
        // The identity lives beside the profile whose user id it proves.
        TicketKeys identity;
        std::string error;
        if (LoadUserIdentity(state.configFolder.Text(), identity, error))
        {
            // Connected at the first frame's callbacks: the boot before it can outlast the
            // service's handshake limit when several games start at once.
            NetworkServices() = std::make_unique<NetworkPlatformServices>(
                online.lobbyHost, online.lobbyPort, online.lobbyKey, identity, state.profile.userId, name.Text(),
                std::string(), false);
            // What was earned offline, in the data folder, reaches the service at this log-in.
            NetworkServices()->CarryOfflineAchievements(OwnServices().GetAchievedNames());
        }
        else
        {
            std::fprintf(stderr, "vellmoor: %s; the lobby service is not reached\n", error.c_str());
        }
    }
    state.ready = true;
}

void StopPlatform()
{
    State() = PlatformState();
    NetworkServices().reset();
    OwnServices().Reset(0, std::string());
}

PlatformServices& GetPlatformServices()
{
    if (g_installedServices != nullptr)
    {
        return *g_installedServices;
    }
    return NetworkServices() ? static_cast<PlatformServices&>(*NetworkServices()) : OwnServices();
}

void SetPlatformServices(PlatformServices* services)
{
    g_installedServices = services;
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

const ProfileReport& GetProfileReport()
{
    return State().profileReport;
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
