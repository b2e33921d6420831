#pragma once
// The platform services: the local user as the platform knows them (the profile read at start-up,
// the user's folders, the display name and the language) and PlatformServices, the one interface
// through which the game reaches identity, rooms (lobbies), peer packets, tickets, statistics and
// leaderboards. Main thread only.
//
// PlatformServices
// Provides: the user's id and names; lobbies of at most kMaxLobbyMembers public rooms, one per user,
// with data written by the owner and searched by filters; packets between members of one lobby,
// reliable and ordered per sender, held until the receiver accepts the sender's session; signed
// tickets that prove a member's identity in the current lobby; achievements and the statistics
// store; leaderboards where a service holds them.
// Callbacks and call results (the PlatformEventId values) are delivered only inside RunCallbacks,
// in the order they were raised; a call result whose handler was cancelled, and any notice of a
// lobby the user has left, never arrives.
// Does not: keep cloud files (they stay in the user's data folder), open an overlay, or block.
// A refused request (bad name, key, value, filter, lobby, size) changes nothing and is counted.

#include "Core/String.h"

#include <cstdint>
#include <functional>

// Reads the profile, or makes one with a new random user id when there is none, and makes the
// user's folders. Works offline and never fails while some home folder can be written; when none
// can, FatalError 2000 naming the folders and the causes. A profile that cannot be read is moved
// aside ("profile.damaged") and a new one written, with the user id it still names, else a new one;
// where no profile can be written, the run keeps its user id in memory and makes no data folder. A
// language that is none of the four is ignored. Each of these says so in one line on standard error.
// Then reads the online settings (OnlineSettings.h) and installs the process's PlatformServices for
// the profile's user.
void StartPlatform();
// Forgets the started state (for shutdown and tests).
void StopPlatform();
bool IsPlatformReady();

uint64_t GetUserId();
// $XDG_CONFIG_HOME/vellmoor (settings and profile) and $XDG_DATA_HOME/vellmoor/<user id> (the
// user's cloud files, a folder that may not exist), without a closing "/".
const String& GetConfigFolder();
const String& GetUserDataFolder();
// What start-up did with a profile that did not read as it stands, for the player to be told once.
struct ProfileReport
{
    enum Kind
    {
        kNone,
        kDamagedIdKept,   // moved aside; the user id it still named is kept
        kDamagedNewId,    // moved aside; it named no user id, a new one is made
        kLanguageIgnored, // its language is none of the four: ignored, the profile kept
    };
    Kind kind = kNone;
    String aside;       // where the damaged profile is kept
    String earlierData; // kDamagedNewId: where the earlier user id's progress lies
    String language;    // kLanguageIgnored: the value, as shown
};
const ProfileReport& GetProfileReport();
// The profile's display name (UTF-8); empty when it names none.
const String& GetProfileName();
// The login name of the user running the program (UTF-8); empty when the system knows none.
String GetLoginName();
// The profile's language, else LANG's (fr, de, es), else 1 English. 1 before StartPlatform.
int32_t GetPlatformLanguage();

// Callback and call-result ids.
namespace PlatformEventId
{
constexpr int32_t kValidateAuthTicketResponse = 143;
constexpr int32_t kLobbyEnter = 504;
constexpr int32_t kLobbyChatUpdate = 506;
constexpr int32_t kLobbyMatchList = 510;
constexpr int32_t kLobbyKicked = 512;
constexpr int32_t kLobbyCreated = 513;
constexpr int32_t kUserStatsReceived = 1101;
constexpr int32_t kUserStatsStored = 1102;
constexpr int32_t kLeaderboardFindResult = 1104;
constexpr int32_t kLeaderboardScoresDownloaded = 1105;
constexpr int32_t kLeaderboardScoreUploaded = 1106;
constexpr int32_t kP2PSessionRequest = 1202;
} // namespace PlatformEventId

// Result codes of created lobbies and statistics (1 OK).
constexpr int32_t kPlatformResultOk = 1;
constexpr int32_t kPlatformResultFail = 2;
constexpr int32_t kPlatformResultNoConnection = 3;
// Answers of a lobby entry.
constexpr int32_t kLobbyEnterSuccess = 1;
constexpr int32_t kLobbyEnterDoesNotExist = 2;
// Only private places are free, and the join did not carry the lobby's secret.
constexpr int32_t kLobbyEnterNotAllowed = 3;
constexpr int32_t kLobbyEnterFull = 4;
constexpr int32_t kLobbyEnterError = 5;
// Member state changes of kLobbyChatUpdate, as bits.
constexpr uint32_t kLobbyMemberEntered = 0x1;
constexpr uint32_t kLobbyMemberLeft = 0x2;
constexpr uint32_t kLobbyMemberDisconnected = 0x4;
// Lobby list filter comparisons: the lobby's value against the filter's.
constexpr int32_t kLobbyCompareAtMost = -2;
constexpr int32_t kLobbyCompareLess = -1;
constexpr int32_t kLobbyCompareEqual = 0;
constexpr int32_t kLobbyCompareGreater = 1;
constexpr int32_t kLobbyCompareAtLeast = 2;
constexpr int32_t kLobbyCompareNotEqual = 3;
constexpr int32_t kLobbyTypePublic = 2;
constexpr int32_t kMaxLobbyMembers = 4;
// BeginAuthSession's answers.
constexpr int32_t kAuthSessionOk = 0;
constexpr int32_t kAuthSessionInvalidTicket = 1;
constexpr int32_t kAuthSessionDuplicate = 2;
constexpr int32_t kAuthSessionInvalidVersion = 3;
constexpr int32_t kAuthSessionOtherLobby = 4;
constexpr int32_t kAuthSessionExpired = 5;
// The longest persona name, in code points.
constexpr uint32_t kMaxPersonaCodePoints = 32;

// A call in flight; 0 is no call.
using PlatformCall = uint64_t;

// One callback or call result; the fields its id does not use are 0.
struct PlatformEvent
{
    int32_t id = 0;
    PlatformCall call = 0;   // the call answered (call results only)
    int32_t result = 0;      // 143 response, 504 enter response, 513/1101/1102 result, 1104/1106 success
    uint64_t lobby = 0;      // 504, 506, 512, 513; 143 the lobby checked in
    uint64_t user = 0;       // 143 ticket holder, 506 member changed, 1202 requesting user, 1101/1102 user
    uint64_t changer = 0;    // 506 the user who made the change
    uint32_t stateChange = 0; // 506 bits
    uint32_t count = 0;      // 510 lobbies found, 1105 entries
    bool kickedDueToDisconnect = false; // 512
    uint64_t board = 0;      // 1104-1106
    uint64_t entries = 0;    // 1105
    int32_t score = 0;       // 1106
    int32_t globalRank = 0;  // 1106
    uint32_t gameId = 0;     // 1101, 1102
};

struct LeaderboardEntry
{
    uint64_t user = 0;
    int32_t globalRank = 0;
    int32_t score = 0;
    int32_t detailCount = 0;
};

enum class LogOnProblem : int32_t
{
    None = 0,        // logged on, logging on, or no service named
    Unreachable = 1, // not reached, or silent: the log-on is made again after a pause
    KeyMismatch = 2, // the service does not hold the key the online settings pin
    Refused = 3,     // the service refused the user (another key holds the id) or spoke nonsense
};

class PlatformServices
{
public:
    using Handler = std::function<void(const PlatformEvent&)>;

    virtual ~PlatformServices() = default;

    // Callbacks: every event of the id goes to the handler until it is unregistered. 0 for no handler.
    virtual uint32_t RegisterCallback(int32_t id, Handler handler) = 0;
    virtual void UnregisterCallback(uint32_t registration) = 0;
    // Call results: the answer to one call goes to its handler, once; a cancelled one never arrives.
    virtual void SetCallResult(PlatformCall call, Handler handler) = 0;
    virtual void CancelCallResult(PlatformCall call) = 0;
    // Delivers every callback and call result raised before it; the main loop calls it once a pass.
    virtual void RunCallbacks() = 0;

    // User and friends. GetSteamID is the profile's user id.
    virtual uint64_t GetSteamID() const = 0;
    virtual bool BLoggedOn() const = 0;
    // The log-on is still under way: not logged on yet, but requests made now wait for it.
    virtual bool IsLoggingOn() const { return false; }
    // Why the user is not logged on to an online service, once that is known.
    virtual LogOnProblem GetLogOnProblem() const { return LogOnProblem::None; }
    // The online service's "host:port"; empty without one.
    virtual String GetServiceAddress() const { return String(); }
    // A lobby service stands behind the rooms, boards and packets; false for one process alone.
    virtual bool HasLobbyService() const { return true; }
    // UTF-8, at most kMaxPersonaCodePoints code points; empty for a user the platform does not know.
    virtual String GetPersonaName() const = 0;
    virtual String GetFriendPersonaName(uint64_t user) const = 0;
    virtual uint32_t GetAppID() const = 0;

    // Tickets. The buffer receives the local user's ticket for the current lobby; 0 when it does not
    // fit or the user is in no lobby.
    virtual uint32_t GetAuthSessionTicket(void* buffer, uint32_t capacity, uint32_t& length) = 0;
    // kAuthSessionOk only for a well-formed, unexpired, correctly signed ticket for the current lobby
    // held by user; kValidateAuthTicketResponse (result 0) follows at the next RunCallbacks.
    virtual int32_t BeginAuthSession(const void* ticket, uint32_t length, uint64_t user) = 0;
    virtual void EndAuthSession(uint64_t user) = 0;
    virtual void CancelAuthTicket(uint32_t ticket) = 0;

    // Peer packets, only between members of one lobby. A user's first packet raises
    // kP2PSessionRequest at the receiver and waits there until AcceptP2PSessionWithUser.
    virtual bool SendP2PPacket(uint64_t receiver, const void* data, uint32_t length) = 0;
    // True when a packet waits; size is then its byte size.
    virtual bool IsP2PPacketAvailable(uint32_t& size) = 0;
    // A packet larger than the buffer is not read and stays waiting.
    virtual bool ReadP2PPacket(void* buffer, uint32_t capacity, uint32_t& length, uint64_t& sender) = 0;
    virtual bool AcceptP2PSessionWithUser(uint64_t user) = 0;
    virtual bool CloseP2PSessionWithUser(uint64_t user) = 0;
    // Whether the user is another member of the local user's current lobby.
    virtual bool IsRoomMember(uint64_t user) const = 0;

    // Matchmaking. Creating or joining leaves the current lobby first.
    virtual PlatformCall CreateLobby(int32_t type, int32_t maxMembers) = 0;
    virtual PlatformCall JoinLobby(uint64_t lobby) = 0;
    // With the lobby's secret (an invitation), a free private place is taken before a public one.
    virtual PlatformCall JoinLobbyWithSecret(uint64_t lobby, uint64_t secret) = 0;
    virtual void LeaveLobby(uint64_t lobby) = 0;
    // The owner's: the places the others may take (public, or private with the secret); the lobby
    // holds the owner and them. Members keep the places they hold.
    virtual bool SetLobbyPlaces(uint64_t lobby, int32_t publicPlaces, int32_t privatePlaces) = 0;
    // The owner's: the member is put out of the lobby and hears kLobbyKicked, not due to a disconnect.
    virtual bool RemoveLobbyMember(uint64_t lobby, uint64_t member) = 0;
    // The secret of the caller's own lobby, which its invitations carry; 0 unless the caller owns it.
    virtual uint64_t GetLobbyInvitationSecret(uint64_t lobby) const = 0;
    // Whether a member of the caller's lobby holds a private place (it joined with the secret).
    virtual bool IsLobbyMemberInvited(uint64_t lobby, uint64_t member) const = 0;
    // Kept for the next RequestLobbyList only.
    virtual void AddRequestLobbyListStringFilter(const char* key, const char* value, int32_t comparison) = 0;
    virtual PlatformCall RequestLobbyList() = 0;
    // The lobbies of the last list answered; 0 past its end.
    virtual uint64_t GetLobbyByIndex(int32_t index) const = 0;
    // "" for a key, lobby or text the platform does not hold.
    virtual String GetLobbyData(uint64_t lobby, const char* key) const = 0;
    // Owner only; an empty value removes the key.
    virtual bool SetLobbyData(uint64_t lobby, const char* key, const char* value) = 0;
    virtual uint64_t GetLobbyOwner(uint64_t lobby) const = 0;
    // Members, the caller among them, in order of arrival; only of the caller's own lobby.
    virtual int32_t GetNumLobbyMembers(uint64_t lobby) const = 0;
    virtual uint64_t GetLobbyMemberByIndex(uint64_t lobby, int32_t index) const = 0;

    // Statistics and achievements.
    virtual bool RequestCurrentStats() = 0;
    virtual bool GetAchievement(const char* name, bool& achieved) const = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    virtual bool StoreStats() = 0;

    // Leaderboards.
    virtual PlatformCall FindLeaderboard(const char* name) = 0;
    virtual int32_t GetLeaderboardEntryCount(uint64_t board) const = 0;
    virtual PlatformCall DownloadLeaderboardEntries(uint64_t board, int32_t request, int32_t start, int32_t end) = 0;
    virtual bool GetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, LeaderboardEntry& entry,
                                               int32_t* details, int32_t detailCount) = 0;
    virtual PlatformCall UploadLeaderboardScore(uint64_t board, int32_t method, int32_t score,
                                                const int32_t* details, int32_t detailCount) = 0;
};

// The process's services: those StartPlatform installed, or a set-in form (tests); before either, a
// form with no user that is not logged on.
PlatformServices& GetPlatformServices();
// Installs services (not owned); null restores the process's own.
void SetPlatformServices(PlatformServices* services);
