#include "app/DevelopmentMatch.h"

#include "Core/Linux/PerformanceCounter.h"
#include "Core/Random.h"
#include "app/CommandLineOptions.h"
#include "app/Game.h"
#include "events/EventQueue.h"
#include "lobby/OnlineQueue.h"
#include "lobby/OnlineSystem.h"
#include "model/GeneralProperties.h"
#include "model/LevelRecords.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Rules.h"
#include "online/GameSetup.h"
#include "progress/SaveManager.h"
#include "ui/ScreenManager.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// The headless runner's turn limit.
constexpr uint32_t kMaxTurns = 200;

bool ParseUnsigned(const String& text, uint64_t maximum, uint64_t& value)
{
    const char* c = text.Text();
    if (*c == '\0')
    {
        return false;
    }
    uint64_t result = 0;
    for (; *c != '\0'; ++c)
    {
        if (*c < '0' || *c > '9')
        {
            return false;
        }
        result = result * 10 + static_cast<uint64_t>(*c - '0');
        if (result > maximum)
        {
            return false;
        }
    }
    value = result;
    return true;
}

// The counter every timer reads in a fixed-step run: where the real one stood at the start, plus
// whole steps. Every step is the same count (1/30 s to the nearest count), so a timer's deltas do not
// depend on how many passes went before it was made.
std::atomic<int64_t> g_fixedBase{0};
std::atomic<int64_t> g_fixedSteps{0};

int64_t FixedStepCounts()
{
    return std::llround(static_cast<double>(GetPerformanceFrequency()) * kFixedStepSeconds);
}

int64_t ReadFixedStepCounter()
{
    return g_fixedBase.load() + g_fixedSteps.load() * FixedStepCounts();
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

bool ReadDevelopmentMatchOptions(DevelopmentMatchOptions& options, String& error)
{
    options = DevelopmentMatchOptions();
    options.requested = CommandLineOptions::Has(String("match"));
    const bool room = CommandLineOptions::Has(String("room"));
    if (options.requested && (room || CommandLineOptions::Has(String("quickmatch"))))
    {
        error = String("--match does not go with --room or --quickmatch");
        return false;
    }
    const String* level = CommandLineOptions::Get(String("level"));
    const String* seats = CommandLineOptions::Get(String("seats"));
    const String* seed = CommandLineOptions::Get(String("seed"));
    const String* fixed = CommandLineOptions::Get(String("fixed"));
    const String* report = CommandLineOptions::Get(String("report"));
    if (!options.requested)
    {
        // A room takes level and seats too.
        if ((!room && (level != nullptr || seats != nullptr)) || seed != nullptr || fixed != nullptr ||
            report != nullptr)
        {
            error = String("level, seats, seed, fixed and report go with --match (level and seats also with --room)");
            return false;
        }
        return true;
    }
    uint64_t number = 0;
    if (level == nullptr || !ParseUnsigned(*level, 1000, number))
    {
        error = String("--match needs level=N, a level index");
        return false;
    }
    options.level = static_cast<int32_t>(number);
    if (seats == nullptr)
    {
        error = String("--match needs seats=S,S,... with human or a computer ai0, ai1 or ai2 per seat");
        return false;
    }
    const std::string list = seats->Text();
    size_t start = 0;
    while (true)
    {
        const size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item == "human")
        {
            options.seats.push_back(kHumanSeat);
        }
        else if (item.size() != 3 || item[0] != 'a' || item[1] != 'i' || item[2] < '0' || item[2] > '2')
        {
            error = String(
                ("seats takes human, ai0, ai1 or ai2 per seat, separated by commas, not '" + list + "'").c_str());
            return false;
        }
        else
        {
            options.seats.push_back(item[2] - '0');
        }
        if (comma == std::string::npos)
        {
            break;
        }
        start = comma + 1;
    }
    if (options.seats.size() < 2 || options.seats.size() > 4)
    {
        error = String("seats needs 2 to 4 seats");
        return false;
    }
    if (seed != nullptr)
    {
        if (!ParseUnsigned(*seed, 0xFFFFFFFFull, number))
        {
            error = String("seed takes a number 0 to 4294967295");
            return false;
        }
        options.seed = number;
    }
    if (fixed != nullptr)
    {
        if (!ParseUnsigned(*fixed, 1, number))
        {
            error = String("fixed takes 0 or 1");
            return false;
        }
        options.fixedSteps = number == 1;
    }
    if (report != nullptr)
    {
        if (!ParseUnsigned(*report, 1, number))
        {
            error = String("report takes 0 or 1");
            return false;
        }
        options.report = number == 1;
    }
    return true;
}

bool ReadDevelopmentQueueRequest(QueueRequest& request, String& error)
{
    const bool quickMatch = CommandLineOptions::Has(String("quickmatch"));
    const bool room = CommandLineOptions::Has(String("room"));
    const char* const searchWords[] = {"type", "players", "map", "faction"};
    if (quickMatch && room)
    {
        error = String("--quickmatch does not go with --room");
        return false;
    }
    for (const char* word : searchWords)
    {
        const bool roomWord = std::strcmp(word, "type") == 0;
        if (CommandLineOptions::Has(String(word)) && !quickMatch && !(room && roomWord))
        {
            error = String("type, players, map and faction go with --quickmatch (type also with --room)");
            return false;
        }
    }
    if (room)
    {
        for (const char* word : {"players", "map", "faction"})
        {
            if (CommandLineOptions::Has(String(word)))
            {
                error = String("players, map and faction go with --quickmatch, not --room");
                return false;
            }
        }
    }
    const QueueRequest::Kind kind =
        quickMatch ? QueueRequest::Kind::QuickMatch : room ? QueueRequest::Kind::Room : QueueRequest::Kind::None;
    std::string problem;
    const bool ok = ReadQueueRequest(
        kind,
        [](const char* key) -> const char* {
            const String* value = CommandLineOptions::Get(String(key));
            return value != nullptr ? value->Text() : nullptr;
        },
        request, problem);
    if (!ok)
    {
        error = String(problem.c_str());
    }
    return ok;
}

bool ReadDevelopmentSeatLevel(int32_t& level, String& error)
{
    level = -1;
    const String* value = CommandLineOptions::Get(String("ai"));
    if (value == nullptr)
    {
        return true;
    }
    // An input script can take the game into an online game room through its menus as well.
    const bool online = CommandLineOptions::Has(String("quickmatch")) || CommandLineOptions::Has(String("room")) ||
                        CommandLineOptions::Has(String("input"));
    if (!online || CommandLineOptions::Has(String("match")))
    {
        error = String("--ai goes with --quickmatch, --room or --input, not --match");
        return false;
    }
    uint64_t number = 0;
    if (!ParseUnsigned(*value, 2, number))
    {
        error = String("--ai takes a computer level 0, 1 or 2, as --ai=1");
        return false;
    }
    level = static_cast<int32_t>(number);
    return true;
}

DevelopmentQueue::DevelopmentQueue(const QueueRequest& request, Game& game) : m_request(request), m_game(game) {}

DevelopmentQueue::~DevelopmentQueue() = default;

void DevelopmentQueue::Update()
{
    OnlineQueue* queue = OnlineQueue::Instance();
    OnlineSystem* online = m_game.GetOnlineSystem();
    if (m_runner != nullptr || queue == nullptr || online == nullptr || m_game.GetState() != kGameStateFrontEnd)
    {
        return;
    }
    m_runner = std::make_unique<QueueRequestRunner>(m_request, *online, *queue, m_game.GetSelectedTitle());
    m_runner->Start();
}

DevelopmentMatch::DevelopmentMatch(const DevelopmentMatchOptions& options, Game& game, std::FILE* out, std::FILE* err)
    : m_options(options), m_game(game), m_out(out), m_err(err)
{
    m_game.SetRepeatablePlans(true);
    // The menus are passed by: no intro to skip, no splash to enter.
    m_game.SkipFrontEnd();
    if (m_options.fixedSteps)
    {
        m_game.SetPlansWithinTheFrame(true);
        // The steps go on from the real reading, so running timers see no jump.
        SetPerformanceCounterReader(nullptr);
        g_fixedBase.store(ReadPerformanceCounter());
        g_fixedSteps.store(0);
        SetPerformanceCounterReader(ReadFixedStepCounter);
    }
}

DevelopmentMatch::~DevelopmentMatch()
{
    if (m_options.fixedSteps)
    {
        SetPerformanceCounterReader(nullptr);
        m_game.SetPlansWithinTheFrame(false);
    }
}

bool DevelopmentMatch::CheckLevel()
{
    m_checked = true;
    const Vector<LevelMapProperties*>& levels = GetLevels();
    if (m_options.level < 0 || static_cast<size_t>(m_options.level) >= levels.Size())
    {
        std::fprintf(m_err, "vellmoor: level %d is not a level (there are %zu)\n", m_options.level, levels.Size());
        m_exitStatus = kExitStatusUsage;
        m_game.RequestQuit();
        return false;
    }
    const LevelMapProperties* level = levels[static_cast<uint32_t>(m_options.level)];
    if (level != nullptr && static_cast<size_t>(level->GetNumPlayers()) != m_options.seats.size())
    {
        std::fprintf(m_err, "vellmoor: level %d is for %d players, but seats gives %zu\n", m_options.level,
                     static_cast<int>(level->GetNumPlayers()), m_options.seats.size());
        m_exitStatus = kExitStatusUsage;
        m_game.RequestQuit();
        return false;
    }
    return true;
}

void DevelopmentMatch::Start()
{
    m_started = true;
    if (g_levelsInfo == nullptr)
    {
        std::fprintf(m_err, "vellmoor: the root package holds no level list\n");
        m_exitStatus = 1;
        m_game.RequestQuit();
        return;
    }
    if (!m_checked && !CheckLevel())
    {
        return;
    }
    Vector<int32_t> order;
    GameSetup* setup = CreateComputerMatchSetup(m_options.level, m_options.seats, order);
    // The theme and the start time come from the match identifier, as every peer draws them.
    Core::srand(static_cast<uint32_t>(m_options.seed));
    const int32_t theme = RandomInt(0, 2);
    const float startTime = RandomFloat(0.0f, GetGeneralDayNightCycleDuration());
    OwnedPtr<MatchController> match;
    m_game.MakeMatchController(match, setup, order, 0, MatchSetupRecord{kGameModeLocal, theme, startTime}, true,
                               m_options.seed, 0, 0, 0);
    if (match.Get() == nullptr || !match->IsConstructed())
    {
        std::fprintf(m_err, "vellmoor: level %d does not make a match for %zu players\n", m_options.level,
                     m_options.seats.size());
        m_exitStatus = 1;
        m_game.RequestQuit();
        return;
    }
    m_transcript = std::make_unique<MatchTranscript>(*match, m_options.seats, 0, false, m_out, m_err);
    m_startSeconds = Now();
    m_game.StartMatch(match);
}

void DevelopmentMatch::Update()
{
    if (m_options.fixedSteps)
    {
        g_fixedSteps.fetch_add(1);
    }
    // As soon as the root package is in, not after the rest of the boot: a level or seat count
    // that does not fit is said at once.
    if (!m_checked && g_levelsInfo != nullptr && !CheckLevel())
    {
        return;
    }
    if (m_exitStatus != 0)
    {
        return;
    }
    switch (m_game.GetState())
    {
    case kGameStateFrontEnd:
        if (!m_started)
        {
            // The progress is read as the front end would; the match waits for it and for any
            // dialog the read brought.
            SaveManager* saves = SaveManager::Instance();
            if (saves != nullptr && !m_loadAsked)
            {
                saves->LoadPlayerProgress();
                m_loadAsked = true;
            }
            if (saves == nullptr || !saves->IsBusy())
            {
                Start();
            }
        }
        else if (m_left || m_entered)
        {
            // Out of the match by any road (the pause menu's quit, the results): there is no main
            // menu to go to yet.
            m_game.RequestQuit();
        }
        break;
    case kGameStateInMatch:
    {
        MatchController* match = m_game.GetMatchController();
        if (m_transcript == nullptr || match == nullptr || m_left)
        {
            break;
        }
        m_entered = true;
        ++m_matchUpdates;
        // The timing runs wait for this line.
        if (!m_noted)
        {
            std::fputs("Match started.\n", m_err);
            m_noted = true;
        }
        const bool limit = m_transcript->AfterUpdate(m_game, kMaxTurns);
        // Each turn's line as it ends, for whoever watches the run.
        if (m_out != nullptr)
        {
            std::fflush(m_out);
        }
        const MatchSession& session = *match->GetMatchSession();
        if (!m_told && (limit || (IsMatchOver(session) && match->GetEventQueue()->IsCurrentPlayerIdle())))
        {
            TellResult();
            m_turnLimit = limit;
        }
        // A match won shows its results, and the player leaves from there; a match stopped at the
        // turn limit, or one without a results screen, is left at once. A fixed-step run, which
        // nobody watches, leaves once the results have been shown.
        const ScreenManager* screens = m_game.GetScreenManager();
        const bool results = screens != nullptr && screens->GetScreen(kScreenPostGameFinished) != nullptr;
        const bool shown = results && screens->IsActive() &&
                           screens->GetCurrentScreen() == kScreenPostGameFinished;
        if (m_told && (m_turnLimit || !results || (m_options.fixedSteps && shown)))
        {
            m_left = true;
            match->Exit(kExitToMainMenu);
        }
        break;
    }
    default:
        // Left before the result was told (the results' return came first, or the pause menu's
        // quit): the match is still there until this pass's update, so the last line is told now.
        if (m_entered && !m_told && m_game.GetMatchController() != nullptr)
        {
            TellResult();
        }
        break;
    }
}

void DevelopmentMatch::TellResult()
{
    m_transcript->Finish();
    if (m_out != nullptr)
    {
        std::fprintf(m_out, ",\"seconds\":%.3f,\"ai_seconds_max\":%.3f}\n", Now() - m_startSeconds,
                     m_transcript->GetAiSecondsMax());
        std::fflush(m_out);
    }
    m_told = true;
}
