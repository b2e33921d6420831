#include "model/MatchSession.h"

#include "Core/PausableTimer.h"
#include "model/ActionTargets.h"
#include "model/Board.h"
#include "model/BuildMenu.h"
#include "model/Rules.h"
#include "model/SessionProperties.h"
#include "model/StepTable.h"

// The raw pointers for the board, the two selection results and the tile flags are owned by the
// session, but this structure has no destructor that frees them; ~MatchSession does so. A new
// owning raw pointer needs a matching delete there.
struct MatchSessionState
{
    MatchSessionState(GameMode match, MatchSession* session) : mode(match), buildMenu(session) {}

    GameMode mode;
    // Points at the null display instead of being null, so the turn methods call it without a
    // check. It is borrowed, and must outlive its use here or be removed with ClearDisplay.
    SessionDisplay* display = &NullSessionDisplay::Instance();
    const PausableTimer* matchTimer = nullptr;
    uint32_t currentPlayer = 0;
    uint32_t previousPlayer = 0;
    uint32_t roundCounter = 0;
    uint8_t overlayText1Shown = 0;
    uint8_t overlayText2Shown = 0;
    int32_t lastIncome = 0;
    // The timer does not run until a turn starts.
    uint32_t timerStopped = 1;
    Vector<SharedPtr<Player>> players;
    uint32_t turnCounter = 0;
    uint8_t overlayText3Shown = 0;
    Board* board = nullptr;
    Vector<uint32_t>* outOfRangeTiles = nullptr;
    ActionTargetSet* actionTargets = nullptr;
    SharedPtr<DebugMenu> debugMenu;
    String overlayTexts[3];
    float turnTimeLeft = 0.0f;
    // One byte per board tile, allocated by SetBoard; null before that.
    Vector<uint8_t>* tileFlags = nullptr;
    BuildMenu buildMenu;
    uint8_t endPending = 0;
    uint8_t visualsFlag = 0;
    int32_t cameraView = 0;
    MatchSession* handle = nullptr;
    uint8_t ratingsStored = 0;
    SkillRating ratingBefore;
    SkillRating ratingAfter;
    uint64_t matchIdentifier = 0;
    uint8_t settingsSavePending = 0;
    uint8_t startTurnVibration = 0;
    uint8_t startTurnVibrationEnabled = 0;
    int32_t campaignMapIndex = 0;
    uint8_t spareFlag = 0;
    String tutorialInfoText;
    String tutorialWarningText;
    uint8_t campaignResultStored = 0;
    int32_t savedCampaignResult = 0;
    uint8_t tutorialSceneFlag = 1;
};

NullSessionDisplay& NullSessionDisplay::Instance()
{
    // Built on the first call and shared by all sessions, which works because the null display has
    // no state.
    static NullSessionDisplay instance;
    return instance;
}

MatchSession::MatchSession(GameMode mode, uint32_t numPlayers) : m_state(new MatchSessionState(mode, this))
{
    m_state->handle = this;
    m_state->players.Reserve(numPlayers);
    // Gives every slot an empty pointer at once, so AddPlayer can fill the slots in any order.
    // Until then GetPlayer returns null for a slot.
    m_state->players.Resize(numPlayers);
}

MatchSession::~MatchSession()
{
    // These go before the state, since the pointers to them are stored in it. Pointers still null
    // are fine to delete.
    delete m_state->board;
    delete m_state->outOfRangeTiles;
    delete m_state->actionTargets;
    delete m_state->tileFlags;
    delete m_state;
}

GameMode MatchSession::GetGameMode() const
{
    return m_state->mode;
}

void MatchSession::SetDisplay(SessionDisplay& display)
{
    m_state->display = &display;
}

void MatchSession::ClearDisplay()
{
    m_state->display = &NullSessionDisplay::Instance();
}

void MatchSession::SetMatchTimer(const PausableTimer* timer)
{
    m_state->matchTimer = timer;
}

Player* MatchSession::AddPlayer(uint32_t slot, const WideString& name, Faction faction, PlayerType type,
                                bool localUser, bool host, int32_t friendNumber)
{
    Player* player =
        new Player(static_cast<int32_t>(slot), name, faction, type, localUser, host, friendNumber);
    // The slot's shared pointer owns the player; the returned raw pointer is only borrowed and
    // does not keep it alive once the slot is replaced. The slot must be below the player count
    // given to the constructor.
    m_state->players.At(slot) = SharedPtr<Player>(player);
    return player;
}

Player* MatchSession::GetPlayer(uint32_t index) const
{
    return m_state->players.At(index).Get();
}

bool MatchSession::IsValidPlayerIndex(uint32_t index) const
{
    return index < GetNumPlayers();
}

uint32_t MatchSession::GetNumPlayers() const
{
    return static_cast<uint32_t>(m_state->players.Size());
}

const SharedPtr<Player>* MatchSession::PlayersBegin() const
{
    return m_state->players.Begin();
}

const SharedPtr<Player>* MatchSession::PlayersEnd() const
{
    return m_state->players.End();
}

uint32_t MatchSession::GetCurrentPlayer() const
{
    return m_state->currentPlayer;
}

void MatchSession::SetCurrentPlayer(uint32_t index)
{
    m_state->currentPlayer = index;
}

uint32_t MatchSession::GetNextPlayer() const
{
    return GetNextPlayer(m_state->currentPlayer);
}

// Finds the position of the player whose index is from, then walks the vector circularly to the
// first player not eliminated. With four players, from 2 and player 3 eliminated, step 1 looks at
// position 3 and step 2 at (2 + 2) % 4 = 0, so the result is 0.
uint32_t MatchSession::GetNextPlayer(uint32_t from) const
{
    const Vector<SharedPtr<Player>>& players = m_state->players;
    const uint32_t count = static_cast<uint32_t>(players.Size());
    uint32_t position = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (static_cast<uint32_t>(players.At(i)->GetIndex()) == from)
        {
            position = i;
            break;
        }
    }
    // Steps run from 1 to count - 1, so the starting player is not tested; it is returned below
    // when nobody else is left.
    for (uint32_t step = 1; step < count; ++step)
    {
        const Player& candidate = *players.At((position + step) % count);
        if (!candidate.IsEliminated())
        {
            return static_cast<uint32_t>(candidate.GetIndex());
        }
    }
    return from;
}

// The tutorial pays a flat amount. Other modes look the number of standing tiles up in the income
// step table, so they need a board, and the result changes when tiles collapse.
int32_t MatchSession::ComputeTurnIncome() const
{
    if (m_state->mode == kGameModeTutorial)
    {
        return GetSessionTutorialTurnIncome();
    }
    return LookUpStepTable(GetSessionTurnIncome(), m_state->board->CountStandingTiles());
}

void MatchSession::RefreshTurnIncome()
{
    m_state->lastIncome = ComputeTurnIncome();
    m_state->display->ShowTurnIncome(m_state->lastIncome);
}

// A refill only sets the time left and neither starts nor stops the timer, so a new turn needs a
// separate run call. The other two modes are stored directly as the stopped flag: run is 0, stop
// is 1.
void MatchSession::ControlTurnTimer(uint32_t mode, TimeLimit limit)
{
    if (mode == kTurnTimerRefill)
    {
        // Unlimited has no duration to look up; the time left keeps its old value.
        if (limit != kTimeLimitUnlimited)
        {
            m_state->turnTimeLeft = static_cast<float>(GetTurnDuration(limit));
        }
        return;
    }
    // A plain switch, not a count: any blocking action's end lets the timer run again.
    m_state->timerStopped = mode;
}

void MatchSession::SetTurnTimeLeft(float seconds)
{
    m_state->turnTimeLeft = seconds;
}

void MatchSession::SetEndPending(bool pending)
{
    m_state->endPending = pending ? 1 : 0;
}

void MatchSession::CountTurn()
{
    ++m_state->turnCounter;
}

// The round is recognised by the index falling: passing from 3 to 0 adds one, from 0 to 2 does
// not. A turn passed back to the same player, when all others are out, is not lower and adds no
// round. The turn counter is left to CountTurn.
void MatchSession::PassTurnTo(uint32_t next)
{
    MatchSessionState& s = *m_state;
    s.previousPlayer = s.currentPlayer;
    s.currentPlayer = next;
    if (next < s.previousPlayer)
    {
        ++s.roundCounter;
    }
}

// Readies the board for the given player's turn. Buildings and the per-turn build counts are reset
// only on that player's tiles, while soldiers become active again on every owned tile, the
// opponents' included. Needs a board and a player in the slot.
void MatchSession::RefreshTilesForTurn(uint32_t playerIndex)
{
    SessionDisplay& display = *m_state->display;
    Board& board = *m_state->board;
    const int32_t owner = static_cast<int32_t>(playerIndex);
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        Tile& tile = *board.GetTile(i);
        if (!tile.HasOwner())
        {
            continue;
        }
        if (tile.GetOwner() == owner)
        {
            if (tile.HasBarrack())
            {
                tile.SetBarrackActive(true);
                tile.SetSoldiersBuiltThisTurn(0);
            }
            if (tile.HasCannon())
            {
                tile.SetCannonActive(true);
                // Restores the shells before the display call, which reads the active count back
                // from the tile.
                tile.SetNumActiveShells(tile.GetNumTotalShells());
                display.ShowTileActiveShells(tile.GetIndex(), tile.GetNumActiveShells());
                tile.SetShellsBuiltThisTurn(0);
            }
            if (tile.HasHarvester())
            {
                tile.SetHarvesterActive(true);
            }
        }
        // Outside the owner test on purpose of the rule above: a tile held by another player gets
        // its active soldiers refilled too.
        tile.SetNumActiveSoldiers(tile.GetNumTotalSoldiers());
        display.ShowTileActiveSoldiers(tile.GetIndex(), tile.GetNumActiveSoldiers());
    }
    Player& player = *GetPlayer(playerIndex);
    player.SetNumActiveTaxis(player.GetNumTaxis());
    player.SetTaxisBuiltThisTurn(0);
}

uint32_t MatchSession::GetTurnNumber() const
{
    return m_state->turnCounter;
}

uint32_t MatchSession::GetRoundNumber() const
{
    return m_state->roundCounter;
}

uint32_t MatchSession::GetPreviousPlayer() const
{
    return m_state->previousPlayer;
}

float MatchSession::GetTurnTimeLeft() const
{
    return m_state->turnTimeLeft;
}

bool MatchSession::IsTurnTimerStopped() const
{
    return m_state->timerStopped != 0;
}

bool MatchSession::IsEndPending() const
{
    return m_state->endPending != 0;
}

int32_t MatchSession::GetLastIncome() const
{
    return m_state->lastIncome;
}

BuildMenu& MatchSession::GetBuildMenu() const
{
    return m_state->buildMenu;
}

void MatchSession::OpenDebugMenu(const SharedPtr<DebugMenu>& menu)
{
    m_state->debugMenu = menu;
}

void MatchSession::CloseDebugMenu()
{
    // Assigning an empty pointer drops the session's reference; the menu lives on if someone else
    // still holds one.
    m_state->debugMenu = SharedPtr<DebugMenu>();
}

const SharedPtr<DebugMenu>& MatchSession::GetDebugMenu() const
{
    return m_state->debugMenu;
}

bool MatchSession::HasDebugMenu() const
{
    return m_state->debugMenu.Get() != nullptr;
}

float MatchSession::GetMatchTime() const
{
    return m_state->matchTimer != nullptr ? m_state->matchTimer->GetTime() : 0.0f;
}

void MatchSession::SetCameraView(int32_t view)
{
    m_state->cameraView = view;
}

int32_t MatchSession::GetCameraView() const
{
    return m_state->cameraView;
}

void MatchSession::ClearVisualsFlag()
{
    m_state->visualsFlag = 0;
}

bool MatchSession::GetVisualsFlag() const
{
    return m_state->visualsFlag != 0;
}

void MatchSession::StoreRatings(const SkillRating& before, const SkillRating& after)
{
    m_state->ratingBefore = before;
    m_state->ratingAfter = after;
    // Tells stored ratings from the default-built ones that both getters return before this call.
    m_state->ratingsStored = 1;
}

bool MatchSession::HasStoredRatings() const
{
    return m_state->ratingsStored != 0;
}

SkillRating MatchSession::GetRatingBefore() const
{
    return m_state->ratingBefore;
}

SkillRating MatchSession::GetRatingAfter() const
{
    return m_state->ratingAfter;
}

void MatchSession::SetSettingsSavePending(bool pending)
{
    m_state->settingsSavePending = pending ? 1 : 0;
}

bool MatchSession::GetSettingsSavePending() const
{
    return m_state->settingsSavePending != 0;
}

bool MatchSession::GetStartTurnVibration() const
{
    return m_state->startTurnVibration != 0;
}

void MatchSession::SetStartTurnVibration(bool on)
{
    m_state->startTurnVibration = on ? 1 : 0;
}

bool MatchSession::GetStartTurnVibrationEnabled() const
{
    return m_state->startTurnVibrationEnabled != 0;
}

const String& MatchSession::GetTutorialInfoText() const
{
    return m_state->tutorialInfoText;
}

void MatchSession::SetTutorialInfoText(const String& text)
{
    m_state->tutorialInfoText = text;
}

const String& MatchSession::GetWarningText() const
{
    return m_state->tutorialWarningText;
}

void MatchSession::SetWarningText(const String& text)
{
    m_state->tutorialWarningText = text;
}

bool MatchSession::GetTutorialSceneFlag() const
{
    return m_state->tutorialSceneFlag != 0;
}

void MatchSession::SetTutorialSceneFlag(bool on)
{
    m_state->tutorialSceneFlag = on ? 1 : 0;
}

const String& MatchSession::GetOverlayText(uint32_t which) const
{
    // Maps 1 to 3 onto entries 0 to 2, so 2 reads entry 1. Any other number, such as 0 or 7, reads
    // the first entry instead of running off the array.
    return m_state->overlayTexts[which >= 1 && which <= 3 ? which - 1 : 0];
}

namespace Session
{
// Like the two checks below, this dereferences the player, so the slot must be valid and filled.
bool IsLocalPlayer(const MatchSession& session, uint32_t player)
{
    return session.GetPlayer(player)->GetType() == kPlayerLocalHuman;
}

bool IsOnlinePlayer(const MatchSession& session, uint32_t player)
{
    return session.GetPlayer(player)->GetType() == kPlayerRemoteHuman;
}

bool IsComputerPlayer(const MatchSession& session, uint32_t player)
{
    return session.GetPlayer(player)->GetType() == kPlayerComputer;
}
} // namespace Session

void MatchSession::SetBoard(Board* board)
{
    // Setting the board already held must not delete it. The flags below are still rebuilt, so
    // such a call clears them all.
    if (board != m_state->board)
    {
        delete m_state->board;
        m_state->board = board;
    }
    // Starts at zero; RecordCollapsedTiles fills it.
    Vector<uint8_t>* flags = new Vector<uint8_t>();
    // A null board is accepted and leaves an empty flag list, not a null one.
    const uint32_t count = board != nullptr ? board->GetNumTiles() : 0;
    flags->Reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        flags->PushBack(0);
    }
    delete m_state->tileFlags;
    m_state->tileFlags = flags;
}

Board* MatchSession::GetBoard() const
{
    return m_state->board;
}

bool MatchSession::HasBoard() const
{
    return m_state->board != nullptr;
}

void MatchSession::SetMatchIdentifier(uint64_t id)
{
    m_state->matchIdentifier = id;
}

uint64_t MatchSession::GetMatchIdentifier() const
{
    return m_state->matchIdentifier;
}

void MatchSession::SetCampaignMap(int32_t index)
{
    m_state->campaignMapIndex = index;
    m_state->campaignResultStored = 1;
}

void MatchSession::SetSavedCampaignResult(int32_t points)
{
    m_state->savedCampaignResult = points;
}

int32_t MatchSession::GetCampaignMapIndex() const
{
    return m_state->campaignMapIndex;
}

int32_t MatchSession::GetSavedCampaignResult() const
{
    return m_state->savedCampaignResult;
}

bool MatchSession::IsCampaign() const
{
    return m_state->mode == kGameModeCampaign;
}

// Takes a snapshot that overwrites every flag, including those cleared since the last one. It
// needs a board; the flag list matches because SetBoard sized it from the same tile count.
void MatchSession::RecordCollapsedTiles()
{
    Board* board = m_state->board;
    for (uint32_t i = 0; i < board->GetNumTiles(); ++i)
    {
        m_state->tileFlags->At(i) = board->GetTile(i)->GetState() == kTileCollapsed ? 1 : 0;
    }
}

bool MatchSession::IsTileFlagged(uint32_t index) const
{
    return m_state->tileFlags->At(index) != 0;
}

void MatchSession::ClearTileFlag(uint32_t index)
{
    m_state->tileFlags->At(index) = 0;
}

// Replaces the selection's targets with those of the given tile and range type, and owns the
// resulting set. A null result simply leaves the session without targets.
void MatchSession::ShowRangeInfo(uint32_t tileIndex, uint32_t rangeType)
{
    // The leading :: is needed because the member of the same name hides the free function.
    ActionTargetSet* targets = ::GetActionTargets(*this, *m_state->board->GetTile(tileIndex), rangeType);
    // Soldiers cannot go by taxi when the current player has no active one, so those targets are
    // taken out again.
    if (targets != nullptr && rangeType == kRangeSoldierMovement &&
        GetPlayer(m_state->currentPlayer)->GetNumActiveTaxis() == 0)
    {
        RemoveTaxiTargets(*targets);
    }
    delete m_state->actionTargets;
    m_state->actionTargets = targets;
}

bool MatchSession::IsActionTarget(uint32_t tileIndex) const
{
    return m_state->actionTargets != nullptr && m_state->actionTargets->Contains(tileIndex);
}

const ActionTargetSet* MatchSession::GetActionTargets() const
{
    return m_state->actionTargets;
}

bool MatchSession::HasActionTargets() const
{
    return m_state->actionTargets != nullptr;
}

void MatchSession::ClearActionTargets()
{
    delete m_state->actionTargets;
    m_state->actionTargets = nullptr;
}

// Lists the standing tiles that are neither the player's source tile nor among the targets; null
// targets exclude nothing. With five tiles, tile 1 collapsed, source 0 and targets holding only 2,
// the list is 3 and 4.
void MatchSession::ComputeOutOfRangeTiles(const Player& player, const ActionTargetSet* targets)
{
    Vector<uint32_t>* list = new Vector<uint32_t>();
    const Board* board = m_state->board;
    const Tile* source = player.GetSourceTile();
    for (uint32_t i = 0; i < board->GetNumTiles(); ++i)
    {
        const Tile* tile = board->GetTile(i);
        if (tile->GetState() == kTileStanding && tile != source &&
            (targets == nullptr || !targets->Contains(tile->GetIndex())))
        {
            list->PushBack(tile->GetIndex());
        }
    }
    delete m_state->outOfRangeTiles;
    m_state->outOfRangeTiles = list;
}

// Uses the set left by the last ShowRangeInfo, so that call comes first. Without a set, all
// standing tiles but the source are listed.
void MatchSession::ComputeOutOfRangeTilesForTargets(const Player& player)
{
    ComputeOutOfRangeTiles(player, m_state->actionTargets);
}

// Null when nothing has been computed. The pointer is good only until the next compute or clear,
// which deletes the list.
const Vector<uint32_t>* MatchSession::GetOutOfRangeTiles() const
{
    return m_state->outOfRangeTiles;
}

bool MatchSession::HasOutOfRangeTiles() const
{
    return m_state->outOfRangeTiles != nullptr;
}

void MatchSession::ClearOutOfRangeTiles()
{
    delete m_state->outOfRangeTiles;
    // Null means no list at all; a computed but empty list still counts as present in
    // HasOutOfRangeTiles.
    m_state->outOfRangeTiles = nullptr;
}
