#pragma once
// Small hand-made matches for the rule tests: rule records installed with chosen values, and a
// session whose board starts as open sea until a test raises land on it.

#include "GamePropertiesFixture.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/MatchTypes.h"

#include <cstdlib>
#include <initializer_list>

// The rule records with round test values, installed for the lifetime of the object.
class RulesConfig : public ScopedGameProperties
{
public:
    RulesConfig()
    {
        session.m_maximumTaxies = 3;
        session.m_maximumTaxiesInTurn = 1;
        tile.m_maximumSoldiers = 16;
        harvester.m_price = 10;
        taxi.m_price = 25;
        barrack.m_price = 15;
        barrack.m_maximumSoldiersInTurn = 4;
        cannon.m_price = 20;
        cannon.m_shellPrice = 2;
        cannon.m_maximumShells = 5;
        cannon.m_maximumShellsInTurn = 3;
        cannon.m_minimumRange = 2;
        cannon.m_maximumRange = 3;
        soldier.m_price = 3;
        soldier.m_freeRoamingRange = 2;
    }
};

constexpr int kNoOwner = -1;

// A session of numPlayers local players (player i of faction i) on a board of open sea.
class TestMatch
{
public:
    TestMatch(uint32_t columns, uint32_t rows, uint32_t numPlayers = 2, GameMode gameMode = kGameModeLocal)
        : m_session(new MatchSession(gameMode, numPlayers))
    {
        for (uint32_t i = 0; i < numPlayers; ++i)
        {
            m_session->AddPlayer(i, WideString(u"player"), static_cast<Faction>(i), kPlayerLocalHuman, false, false,
                                 0);
        }
        m_session->SetBoard(new Board(columns, rows, nullptr));
    }

    ~TestMatch()
    {
        if (m_owned)
        {
            delete m_session;
        }
    }

    TestMatch(const TestMatch&) = delete;
    TestMatch& operator=(const TestMatch&) = delete;

    // Hands the session to its controller; the helper still reaches it.
    MatchSession* Release()
    {
        m_owned = false;
        return m_session;
    }

    MatchSession& Session() { return *m_session; }
    Board& GetBoard() { return *m_session->GetBoard(); }
    Tile& At(uint32_t index) { return *m_session->GetBoard()->GetTile(index); }
    Player& GetPlayer(uint32_t index) { return *m_session->GetPlayer(index); }

    // Makes the tile standing land with the given layers and owner.
    Tile& Land(uint32_t index, int owner = kNoOwner, uint32_t layers = 1)
    {
        Tile& tile = At(index);
        tile.SetState(kTileStanding);
        tile.SetNumLayers(layers);
        if (owner != kNoOwner)
        {
            tile.SetOwner(owner);
        }
        return tile;
    }

    void LandAll(int owner = kNoOwner, uint32_t layers = 1)
    {
        for (uint32_t i = 0; i < GetBoard().GetNumTiles(); ++i)
        {
            Land(i, owner, layers);
        }
    }

    void Sink(std::initializer_list<uint32_t> indices)
    {
        for (uint32_t i : indices)
        {
            At(i).Collapse();
        }
    }

private:
    MatchSession* m_session;
    bool m_owned = true;
};

// Hex distance between two cells of the grid (odd columns sit half a tile lower), worked out in
// cube coordinates independently of the board's index arithmetic.
inline int HexDistance(const Board& board, uint32_t a, uint32_t b)
{
    const int rows = static_cast<int>(board.GetNumRows());
    const int ac = static_cast<int>(a) / rows;
    const int ar = static_cast<int>(a) % rows;
    const int bc = static_cast<int>(b) / rows;
    const int br = static_cast<int>(b) % rows;
    const int ax = ac;
    const int az = ar - (ac - (ac & 1)) / 2;
    const int bx = bc;
    const int bz = br - (bc - (bc & 1)) / 2;
    const int dx = std::abs(ax - bx);
    const int dz = std::abs(az - bz);
    const int dy = std::abs((-ax - az) - (-bx - bz));
    return dx > dy ? (dx > dz ? dx : dz) : (dy > dz ? dy : dz);
}
