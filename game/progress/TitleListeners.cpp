/*
 * Turns match events into lasting progress: the campaign streak, newly opened levels and titles,
 * written to the PlayerProgress that SaveManager hands out. ProgressListener supplies the shared
 * lookups, which give null or empty results when a service is missing. TitleListenerSet picks its
 * children once, at construction, from the game mode, campaign faction and player count, then
 * forwards wins and rank updates to them. Rank titles are granted by TitleRangeListener, the
 * others by a TitleUnlockListener for each title. Some title conditions read state that
 * NewMapsUnlockedListener writes, so the order in which listeners hear a win matters.
 */
#include "progress/MatchListeners.h"

#include "model/Board.h"
#include "model/LevelRecords.h"
#include "model/MatchSession.h"
#include "model/MatchSetup.h"
#include "model/MatchView.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/ScoreBoardTitleProperties.h"
#include "model/Scores.h"
#include "model/SessionProperties.h"
#include "model/Tile.h"
#include "progress/PlayerProgress.h"
#include "progress/SaveManager.h"

#include <cstdio>

namespace
{

// The title ids are split between two listeners: 0 to 7 go by combined rank, 8 to 13 by the boards
// for 2 to 4 players, and 14 to 24 by the conditions in ConditionHolds. kTitleVeteran has to stay
// the highest, because its condition loops over each id below it.
constexpr uint32_t kTitleAdmiral = 14;
constexpr uint32_t kTitleBaron = 15;
constexpr uint32_t kTitleChief = 16;
constexpr uint32_t kTitleEmperor = 17;
constexpr uint32_t kTitleExplorer = 18;
constexpr uint32_t kTitleNavigator = 19;
constexpr uint32_t kTitleTraveler = 20;
constexpr uint32_t kTitleRecruit = 21;
constexpr uint32_t kTitleCrusader = 22;
constexpr uint32_t kTitleMedalist = 23;
constexpr uint32_t kTitleVeteran = 24;
constexpr uint32_t kAchievementCount = 12;
constexpr int32_t kLastLesson = 11;
constexpr int32_t kFullStreak = 6;
constexpr int32_t kRankedGameType = 1;

// Zero while there is no campaign info, so the callers leave before they ask GetCampaignMaps for a
// list.
uint32_t CountCampaignMaps()
{
    return g_campaignInfo != nullptr ? static_cast<uint32_t>(GetCampaignMaps().Size()) : 0;
}

// Appends to its own copy of head, so the caller's string stays as it was. CheckTitles passes an
// opening quote as the separator and adds the closing one itself.
WideString JoinNotice(WideString head, const char16_t* separator, const WideString& tail)
{
    head.Append(separator);
    head.Append(tail);
    return head;
}

// Every campaign map of the faction holds a first place's points.
bool HoldsEveryFactionMap(const PlayerProgress& progress, Faction faction)
{
    const int32_t count = static_cast<int32_t>(CountCampaignMaps());
    // Tells "no map of this faction" from "each map passed". Without it an empty campaign would
    // grant the title.
    bool any = false;
    for (int32_t map = 0; map < count; ++map)
    {
        if (GetCampaignFaction(map) != faction)
        {
            continue;
        }
        any = true;
        if (progress.GetEmoPointsRewardedForLevel(map) != GetMaxPlacingPoints())
        {
            return false;
        }
    }
    return any;
}

} // namespace

// The local player is looked up once, here. Without a session it stays -1, which matches no valid
// player index, so the hooks that compare against it do nothing.
ProgressListener::ProgressListener(MatchView* match, const ProgressServices& services)
    : m_services(services), m_match(match), m_localPlayer(-1)
{
    const MatchSession* session = GetSession();
    if (session != nullptr)
    {
        m_localPlayer = FindLocalUserPlayer(*session);
    }
}

MatchSession* ProgressListener::GetSession() const
{
    return m_match != nullptr ? m_match->GetMatchSession() : nullptr;
}

// Asked for anew on each call instead of being kept, so a listener that outlives a change of
// record does not write to the old one. Null without a save manager.
PlayerProgress* ProgressListener::GetProgress() const
{
    SaveManager* saves = SaveManager::Instance();
    return saves != nullptr ? saves->GetPlayerProgress() : nullptr;
}

// The flag is shared by tiles and players: after one bad tile index, a bad player index from the
// same listener goes unprinted.
void ProgressListener::ReportBadIndex(const char* what, int32_t index)
{
    // A fault of whoever fired the hook; one line is enough to find it.
    if (!m_reported)
    {
        m_reported = true;
        std::fprintf(stderr, "vellmoor: progress listener ignored %s index %d\n", what,
                     static_cast<int>(index));
    }
}

// Returns null for an index off the board, and also when there is no session or board yet; both
// count as a bad index. The sign is tested before the cast, since -1 as unsigned would be a huge
// index.
Tile* ProgressListener::FindTile(int32_t index)
{
    const MatchSession* session = GetSession();
    const Board* board = session != nullptr ? session->GetBoard() : nullptr;
    if (board == nullptr || index < 0 || static_cast<uint32_t>(index) >= board->GetNumTiles())
    {
        ReportBadIndex("tile", index);
        return nullptr;
    }
    return board->GetTile(static_cast<uint32_t>(index));
}

bool ProgressListener::IsPlayer(int32_t index)
{
    const MatchSession* session = GetSession();
    if (session == nullptr || index < 0 || static_cast<uint32_t>(index) >= session->GetNumPlayers())
    {
        ReportBadIndex("player", index);
        return false;
    }
    return true;
}

bool ProgressListener::IsOwnedBy(const Tile& tile, int32_t player) const
{
    return tile.HasOwner() && tile.GetOwner() == player;
}

// Needs a session, which a tile obtained from FindTile implies. The battle is worked out from the
// number of soldiers the source's owner has set to move, not from those standing on the source,
// against the target's total. An ownerless source has no mover and predicts nothing.
bool ProgressListener::PredictsCapture(const Tile& source, const Tile& target) const
{
    const MatchSession* session = GetSession();
    if (!source.HasOwner() || source.GetOwner() < 0 ||
        static_cast<uint32_t>(source.GetOwner()) >= session->GetNumPlayers())
    {
        return false;
    }
    const Player* mover = session->GetPlayer(static_cast<uint32_t>(source.GetOwner()));
    const uint32_t outcome =
        ResolveBattle(mover->GetNumSoldiersToMove(), target.GetNumTotalSoldiers()).outcome;
    return outcome == 0 || outcome == 2;
}

// Without a notice service the text is dropped, and the unlock that goes with it still takes
// place.
void ProgressListener::QueueNotice(const WideString& text) const
{
    if (m_services.notices != nullptr)
    {
        m_services.notices->QueueNotification(text);
    }
}

WideString ProgressListener::GetText(const char* label) const
{
    return m_services.notices != nullptr ? m_services.notices->GetText(String(label)) : WideString(u"");
}

// Advances the streak only when the Empire maps are won in order. With the first Empire map at
// index 10 and a streak of 2, winning 12 gives 3, winning 10 starts again at 1, and winning 11 or
// 13 gives 0. Maps before the first Empire map leave the streak alone.
void NewMapsUnlockedListener::OnMatchWon(int32_t winner)
{
    PlayerProgress* progress = GetProgress();
    const MatchSession* session = GetSession();
    if (progress == nullptr || session == nullptr || GetMatch()->GetGameMode() != kGameModeCampaign ||
        winner != GetLocalPlayer())
    {
        return;
    }
    const int32_t map = session->GetCampaignMapIndex();
    const int32_t first = GetFirstCampaignMap(kFactionEmpire);
    const int32_t streak = progress->GetWinningStreakProgress();
    if (map < first)
    {
        return;
    }
    if (map == first)
    {
        progress->SetWinningStreakProgress(1);
    }
    else if (map == first + streak)
    {
        progress->SetWinningStreakProgress(streak + 1);
    }
    else
    {
        progress->SetWinningStreakProgress(0);
    }
}

// Unlike a win, which spares the streak on earlier maps, being eliminated clears it on whichever
// campaign map it happens.
void NewMapsUnlockedListener::OnPlayerEliminated(int32_t eliminating, int32_t eliminated)
{
    (void)eliminating;
    PlayerProgress* progress = GetProgress();
    if (progress != nullptr && GetMatch()->GetGameMode() == kGameModeCampaign &&
        eliminated == GetLocalPlayer())
    {
        progress->SetWinningStreakProgress(0);
    }
}

// Opens the maps that follow the current one as far as the summed points reach. It does not ask
// who won, so points earned earlier can open maps after a lost match too.
void NewMapsUnlockedListener::OnResultsShown()
{
    PlayerProgress* progress = GetProgress();
    const MatchSession* session = GetSession();
    if (progress == nullptr || session == nullptr || GetMatch()->GetGameMode() != kGameModeCampaign)
    {
        return;
    }
    if (CountCampaignMaps() == 0)
    {
        return;
    }
    const Vector<CampaignMap*>& maps = GetCampaignMaps();
    const int32_t count = static_cast<int32_t>(maps.Size());
    const uint32_t total = SumCampaignPoints(*progress);
    const int32_t current = session->GetCampaignMapIndex();
    int32_t last = current;
    // Stops at the first map that costs too much, even if a later one is cheaper. From map 3 with
    // 40 points, and maps 4, 5 and 6 asking 30, 40 and 55, last ends at 5. The test on i keeps a
    // negative map index out of the cast.
    for (int32_t i = current + 1; i >= 0 && i < count; ++i)
    {
        const CampaignMap* map = maps.At(static_cast<uint32_t>(i));
        if (map == nullptr || static_cast<uint32_t>(map->GetEmoPointsRequired()) > total)
        {
            break;
        }
        last = i;
    }
    for (int32_t j = current + 1; j <= last; ++j)
    {
        // At(j) cannot be null here, since the loop above stopped before the first null map.
        // Progress is kept by level index, which is not the campaign position j.
        const LevelMapProperties* level = maps.At(static_cast<uint32_t>(j))->GetLevel();
        if (level == nullptr || progress->IsLevelUnlocked(static_cast<uint32_t>(level->GetIndex())))
        {
            continue;
        }
        progress->UnlockLevel(static_cast<uint32_t>(level->GetIndex()));
        String label("Level_");
        label.Append(level->GetName());
        const WideString name = GetText(label.Text());
        QueueNotice(JoinNotice(GetText("Label_NewMapsUnlocked"), u"\n\n", name));
    }
}

// Also vouches for the record: ConditionHolds and UnlockTitle dereference GetProgress without a
// test of their own, so this check has to come first in OnMatchWon.
bool TitleUnlockListener::IsActive() const
{
    const PlayerProgress* progress = GetProgress();
    return progress != nullptr && !progress->IsTitleUnlocked(m_titleId);
}

void TitleUnlockListener::OnMatchWon(int32_t winner)
{
    if (IsActive() && winner == GetLocalPlayer() && ConditionHolds())
    {
        UnlockTitle();
    }
}

bool TitleUnlockListener::ConditionHolds() const
{
    const PlayerProgress& progress = *GetProgress();
    switch (m_titleId)
    {
    case kTitleAdmiral:
        return HoldsEveryFactionMap(progress, kFactionPirates);
    case kTitleBaron:
        return HoldsEveryFactionMap(progress, kFactionKartel);
    case kTitleChief:
        return HoldsEveryFactionMap(progress, kFactionKangaroo);
    case kTitleEmperor:
        return HoldsEveryFactionMap(progress, kFactionEmpire);
    // The number passed is one less than the player count for which TitleListenerSet adds the
    // title: Traveler is added for 2 players and asks with 1, Explorer for 3 with 2, Navigator for
    // 4 with 3. Change both places together.
    case kTitleExplorer:
        return AreLevelsUnlockedForPlayerCount(progress, 2);
    case kTitleNavigator:
        return AreLevelsUnlockedForPlayerCount(progress, 3);
    case kTitleTraveler:
        return AreLevelsUnlockedForPlayerCount(progress, 1);
    case kTitleRecruit:
        // The listener exists only in the last lesson; winning it is the condition.
        return true;
    // NewMapsUnlockedListener writes this streak on the same win, so it has to run first for the
    // sixth win in order to count at once. The match is exact: a streak of 7 does not pass.
    case kTitleCrusader:
        return progress.GetWinningStreakProgress() == kFullStreak;
    case kTitleMedalist:
        if (m_services.achievements == nullptr)
        {
            return false;
        }
        for (uint32_t id = 0; id < kAchievementCount; ++id)
        {
            if (!m_services.achievements->IsAchievementUnlocked(id))
            {
                return false;
            }
        }
        return true;
    // Needs each of the titles 0 to 23, the rank titles included.
    case kTitleVeteran:
        for (uint32_t id = 0; id < kTitleVeteran; ++id)
        {
            if (!progress.IsTitleUnlocked(id))
            {
                return false;
            }
        }
        return true;
    default:
        return false;
    }
}

void TitleUnlockListener::UnlockTitle()
{
    PlayerProgress& progress = *GetProgress();
    const WideString title =
        m_services.notices != nullptr ? m_services.notices->GetRankTitleText(m_titleId) : WideString(u"");
    QueueNotice(JoinNotice(GetText("Label_NewTitleUnlocked"), u"\n\n", title));
    // The first title a player earns this way is also put on show; a title already chosen is kept.
    // Titles granted by CheckTitles are unlocked without being selected.
    progress.UnlockTitle(m_titleId);
    if (!progress.HasTitleSelected())
    {
        progress.SelectTitle(static_cast<int32_t>(m_titleId));
    }
}

void TitleRangeListener::OnCombinedRankUpdated(int32_t rank, int32_t gamesPlayed)
{
    CheckTitles(0, 8, rank, gamesPlayed);
}

void TitleRangeListener::OnBoardRankUpdated(int32_t playerCount, int32_t rank, int32_t gamesPlayed)
{
    // The bounds keep the ids inside 8 to 13: two players give 8 and 9, three give 10 and 11, four
    // give 12 and 13. A count of 5 would run into title 14, which has a condition of its own.
    if (playerCount >= 2 && playerCount <= 4)
    {
        CheckTitles(8 + 2 * static_cast<uint32_t>(playerCount - 2), 2, rank, gamesPlayed);
    }
}

// Tests each id in the range separately, so one good rank can unlock several titles, each with its
// own notice. With a limit of 10, rank 10 passes and 11 does not; -1 turns into 4294967295 and
// fails.
void TitleRangeListener::CheckTitles(uint32_t first, uint32_t count, int32_t rank, int32_t gamesPlayed)
{
    PlayerProgress* progress = GetProgress();
    if (progress == nullptr)
    {
        return;
    }
    for (uint32_t id = first; id < first + count; ++id)
    {
        const int32_t index = static_cast<int32_t>(id);
        // Unsigned, as the board's ranks are: a negative rank is no rank at all.
        const bool inRange =
            static_cast<uint32_t>(rank) <= static_cast<uint32_t>(GetScoreBoardTitlePosition(index)) &&
            static_cast<uint32_t>(gamesPlayed) >=
                static_cast<uint32_t>(GetScoreBoardTitleMinimumMatches(index));
        if (!inRange || progress->IsTitleUnlocked(id))
        {
            continue;
        }
        const WideString title =
            m_services.notices != nullptr ? m_services.notices->GetRankTitleText(id) : WideString(u"");
        WideString text = JoinNotice(GetText("Label_NewTitleUnlocked"), u" '", title);
        text.Append(u"'");
        QueueNotice(text);
        progress->UnlockTitle(id);
    }
}

// Without a session the set stays empty and its hooks forward to nobody.
TitleListenerSet::TitleListenerSet(MatchView* match, const ProgressServices& services)
    : m_match(match), m_services(services)
{
    const MatchSession* session = match != nullptr ? match->GetMatchSession() : nullptr;
    if (session == nullptr)
    {
        return;
    }
    AddListener(kTitleMedalist);
    const GameMode mode = match->GetGameMode();
    if (mode == kGameModeCampaign)
    {
        switch (GetCampaignFaction(session->GetCampaignMapIndex()))
        {
        case kFactionKangaroo:
            AddListener(kTitleChief);
            break;
        case kFactionEmpire:
            AddListener(kTitleEmperor);
            AddListener(kTitleCrusader);
            break;
        case kFactionPirates:
            AddListener(kTitleAdmiral);
            break;
        case kFactionKartel:
            AddListener(kTitleBaron);
            break;
        default:
            break;
        }
        switch (session->GetNumPlayers())
        {
        case 2:
            AddListener(kTitleTraveler);
            break;
        case 3:
            AddListener(kTitleExplorer);
            break;
        case 4:
            AddListener(kTitleNavigator);
            break;
        default:
            break;
        }
    }
    else if (mode == kGameModeTutorial)
    {
        if (match->GetMapIndex() == kLastLesson)
        {
            AddListener(kTitleRecruit);
        }
    }
    else if (!GetSessionEnableRankedMatchCheckForTrophies() ||
             (mode == kGameModeOnline && match->GetGameType() == kRankedGameType))
    {
        // Not reached for campaign or tutorial matches. When the session's ranked check is off,
        // other modes get the rank titles too; when it is on, only online matches of the ranked
        // game type do.
        m_children.PushBack(SharedPtr<GameEventListener>(new TitleRangeListener(match, services)));
    }
    // Added last so that, with children called in list order, a title unlocked by an earlier child
    // on the same win already counts towards this one.
    AddListener(kTitleVeteran);
}

// Leaves out titles that are already unlocked. With no record to ask, the listener is added
// anyway, and its IsActive decides at each win.
void TitleListenerSet::AddListener(uint32_t titleId)
{
    const SaveManager* saves = SaveManager::Instance();
    const PlayerProgress* progress = saves != nullptr ? saves->GetPlayerProgress() : nullptr;
    if (progress != nullptr && progress->IsTitleUnlocked(titleId))
    {
        return;
    }
    m_children.PushBack(SharedPtr<GameEventListener>(new TitleUnlockListener(m_match, m_services, titleId)));
}

// Wins matter to the TitleUnlockListener children, the two rank hooks below to TitleRangeListener.
void TitleListenerSet::OnMatchWon(int32_t winner)
{
    ForwardToChildren(m_children, &GameEventListener::OnMatchWon, winner);
}

void TitleListenerSet::OnCombinedRankUpdated(int32_t rank, int32_t gamesPlayed)
{
    ForwardToChildren(m_children, &GameEventListener::OnCombinedRankUpdated, rank, gamesPlayed);
}

void TitleListenerSet::OnBoardRankUpdated(int32_t playerCount, int32_t rank, int32_t gamesPlayed)
{
    ForwardToChildren(m_children, &GameEventListener::OnBoardRankUpdated, playerCount, rank, gamesPlayed);
}
