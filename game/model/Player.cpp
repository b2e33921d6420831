/*
 * Holds the parts of a player that need more than a plain assignment: capping the purse and taxis,
 * owning the skill ratings, and searching the board for the player's harvesters.
 */
#include "model/Player.h"

#include "model/Board.h"
#include "model/SessionProperties.h"

Player::Player(int32_t index, const WideString& name, Faction faction, PlayerType type, bool localUser,
               bool host, int32_t friendNumber)
    : m_index(index), m_name(name), m_faction(faction), m_type(type), m_localUser(localUser ? 1 : 0),
      m_host(host ? 1 : 0), m_friendNumber(friendNumber)
{
}

Player::~Player()
{
    delete m_skillRatings;
}

void Player::SetCredits(uint32_t credits)
{
    // The value is unsigned, so callers must check the funds before subtracting: 5 - 10 would wrap
    // round and be stored as 999.
    m_credits = credits < kMaximumCredits ? credits : kMaximumCredits;
}

void Player::SetNumTaxis(uint32_t taxis)
{
    const uint32_t maximum = static_cast<uint32_t>(GetSessionMaximumTaxies());
    m_taxis = taxis < maximum ? taxis : maximum;
}

void Player::SetFocussedTile(Tile* tile, int32_t focusType)
{
    m_focussedTile = tile;
    m_tileFocusType = focusType;
}

void Player::SetSkillRatings(const SkillRatings& ratings)
{
    // Copying before deleting keeps this correct even when the argument refers to the player's own
    // current ratings.
    SkillRatings* copy = new SkillRatings(ratings);
    delete m_skillRatings;
    m_skillRatings = copy;
}

void Player::CollectHarvesterTiles(const Board& board, Vector<Tile*>& out) const
{
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        Tile* tile = board.GetTile(i);
        // The owner is read only after HasOwner confirms there is one.
        if (tile->HasOwner() && tile->GetOwner() == m_index && tile->HasHarvester())
        {
            out.PushBack(tile);
        }
    }
}
