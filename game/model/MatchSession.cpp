#include "model/MatchSession.h"

#include "model/ActionTargets.h"
#include "model/Board.h"
#include "model/MatchController.h"
#include "model/Rules.h"

struct MatchSessionState
{
    MatchController* controller = nullptr;
    uint32_t currentPlayer = 0;
    // The turn does not run until a turn starts.
    uint32_t timerStopped = 1;
    Vector<SharedPtr<Player>> players;
    Board* board = nullptr;
    Vector<uint32_t>* outOfRangeTiles = nullptr;
    ActionTargetSet* actionTargets = nullptr;
    Vector<uint8_t>* tileFlags = nullptr;
    uint64_t matchIdentifier = 0;
    int32_t campaignMapIndex = 0;
    uint8_t campaignResultStored = 0;
    int32_t savedCampaignResult = 0;
    MatchSession* handle = nullptr;
    float turnTimeLeft = 0.0f;
};

MatchSession::MatchSession(MatchController* controller, uint32_t numPlayers) : m_state(new MatchSessionState())
{
    m_state->controller = controller;
    m_state->handle = this;
    m_state->players.Reserve(numPlayers);
    m_state->players.Resize(numPlayers);
}

MatchSession::~MatchSession()
{
    delete m_state->board;
    delete m_state->outOfRangeTiles;
    delete m_state->actionTargets;
    delete m_state->tileFlags;
    delete m_state;
}

MatchController* MatchSession::GetController() const
{
    return m_state->controller;
}

Player* MatchSession::AddPlayer(uint32_t slot, const WideString& name, Faction faction, PlayerType type,
                                bool localUser, bool host, int32_t friendNumber)
{
    Player* player = new Player(static_cast<int32_t>(slot), name, faction, type, localUser, host, friendNumber);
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

void MatchSession::SetBoard(Board* board)
{
    if (board != m_state->board)
    {
        delete m_state->board;
        m_state->board = board;
    }
    // Starts at zero; RecordCollapsedTiles fills it.
    Vector<uint8_t>* flags = new Vector<uint8_t>();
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
    return m_state->controller != nullptr && m_state->controller->GetGameMode() == kGameModeCampaign;
}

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

void MatchSession::ShowRangeInfo(uint32_t tileIndex, uint32_t rangeType)
{
    ActionTargetSet* targets = ::GetActionTargets(*this, *m_state->board->GetTile(tileIndex), rangeType);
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

void MatchSession::ComputeOutOfRangeTilesForTargets(const Player& player)
{
    ComputeOutOfRangeTiles(player, m_state->actionTargets);
}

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
    m_state->outOfRangeTiles = nullptr;
}

void MatchSession::ControlTurnTimer(uint32_t mode)
{
    if (mode == 2)
    {
        const TimeLimit limit = m_state->controller->GetTimeLimit();
        if (limit != kTimeLimitUnlimited)
        {
            m_state->turnTimeLeft = static_cast<float>(GetTurnDuration(limit));
        }
        return;
    }
    // A plain switch, not a count: any blocking action's end lets the timer run again.
    m_state->timerStopped = mode;
}

bool MatchSession::IsTurnTimerStopped() const
{
    return m_state->timerStopped != 0;
}

float MatchSession::GetTurnTimeLeft() const
{
    return m_state->turnTimeLeft;
}
