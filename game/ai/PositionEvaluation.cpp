/*
 * Scores each player's position and turns the scores into one player's winning chance.
 * PositionValue settles the cases with no contest, computes the cannon danger once for the whole
 * board, then calls PlayerStrength for each player still in play and compares the results. Two
 * views of the board are mixed throughout: the state as it stands, and a player's projected state,
 * which supplies islands and some threat sets. Most parts of a strength are squashed by a sigmoid,
 * so further gains of one kind count for less and less.
 */
#include "ai/PositionEvaluation.h"

#include "ai/AiMath.h"
#include "ai/AiTileSetAnalysis.h"

namespace
{
const AiWorldState& Projected(const AiWorldState& state, uint32_t player)
{
    return state.GetAnalysis().GetProjectedState(player);
}

// Walks test < kEnd rather than != kEnd: the links are bytes, and the bound lets the optimiser
// see that every member indexes the tile arrays.
template <typename F> void ForEach(const TileSet& set, F f)
{
    for (uint32_t t = set.First(); t < TileSet::kEnd; t = set.Next(t))
    {
        f(t);
    }
}

// The factors the current player's undefendable and soldier-undefendable tiles carry.
void ApplyActivePlayerFactors(AiTileSetAnalysis& analysis, uint32_t tile, float& value)
{
    if (analysis.GetBoardSet(kTilesUndefendableByActivePlayer).Contains(tile))
    {
        value *= analysis.GetBoardSet(kTilesRetakableByActivePlayer).Contains(tile) ? 0.9f : 0.7f;
    }
    if (analysis.GetBoardSet(kTilesSoldierUndefendableByActivePlayer).Contains(tile))
    {
        value *= analysis.GetBoardSet(kTilesSoldierRetakableByActivePlayer).Contains(tile) ? 0.9f : 0.7f;
    }
}
} // namespace

// Gives each tile the weight of the strongest enemy cannon that threatens it, from 0 for none up
// to 1. A cannon's weight has a part for loaded shells (G) and a part for the cannon itself (H),
// both cut when the cannon is likely to be lost.
CannonDanger ComputeCannonDanger(const AiWorldState& s)
{
    CannonDanger danger;
    AiTileSetAnalysis& sa = s.GetAnalysis();
    const uint32_t current = static_cast<uint32_t>(s.GetCurrentPlayer());
    const PlayerList& players = sa.GetPlayerList();
    for (uint32_t e = players.First(); e != PlayerList::kEnd; e = players.Next(e))
    {
        // The current player's cannons are judged on the state as it stands, the others' on their
        // own projection. Shells and tile owners come from the real state for all of them.
        const AiWorldState& r = e == current ? s : Projected(s, e);
        AiTileSetAnalysis& ra = r.GetAnalysis();
        ForEach(ra.GetUnitSet(kTilesWithCannonsOf, e), [&](uint32_t E) {
            float G = s.GetTile(E).shells != 0 ? 0.5f : 0.0f;
            float I;
            float H;
            if (ra.GetBoardSet(kTilesSafe).Contains(E))
            {
                I = 0.7f;
                H = 0.5f;
            }
            else
            {
                // A loaded cannon on a safe tile weighs 0.5 + 0.5 = 1.0, on an unsafe one 0.35 +
                // 0.25 = 0.6, and if it is also dying 0.245 + 0.125 = 0.37.
                G = G * 0.7f;
                I = 0.7f;
                H = 0.25f;
            }
            if (ra.GetPlayerSet(kTilesDyingOwnedBy, e).Contains(E))
            {
                G *= I;
                H *= 0.5f;
            }
            // Each threat that holds takes another 0.7, so all three leave about 0.34 of the
            // weight.
            const bool threatened[3] = {ra.GetPlayerSet(kTilesCriticalOwnedBy, e).Contains(E),
                                        ra.GetPlayerSet(kTilesUnderCannonThreatFor, e).Contains(E),
                                        ra.GetPlayerSet(kTilesUnderShellThreatFor, e).Contains(E)};
            for (bool held : threatened)
            {
                if (held)
                {
                    G *= 0.7f;
                    H *= 0.7f;
                }
            }
            if (e == current && sa.GetBoardSet(kTilesUndefendableByActivePlayer).Contains(E))
            {
                const float k = sa.GetBoardSet(kTilesRetakableByActivePlayer).Contains(E) ? 0.9f : 0.7f;
                G *= k;
                H *= k;
            }
            G = G + H;
            ForEach(sa.GetTileSet(kTilesUnderCannonThreat, E), [&](uint32_t t) {
                // Keeps the maximum, not the sum, so several weak cannons on one tile do not add
                // up. The owner's own tiles are passed over.
                if (s.GetTile(t).owner != e && danger.tiles[t] < G)
                {
                    danger.tiles[t] = G;
                }
            });
        });
    }
    return danger;
}

// Adds up land, islands, income, soldiers, carriers, cannons and credits for one player. The
// danger must come from ComputeCannonDanger for the same state, as it is indexed by tile. Unlike
// there, the projection is used here even for the current player.
float PlayerStrength(const AiWorldState& s, uint32_t p, const CannonDanger& danger)
{
    AiTileSetAnalysis& sa = s.GetAnalysis();
    const AiWorldState& q = Projected(s, p);
    AiTileSetAnalysis& qa = q.GetAnalysis();
    const bool isCurrent = static_cast<int32_t>(p) == s.GetCurrentPlayer();
    const PlayerList& players = sa.GetPlayerList();

    // The largest carrier count held by one other player. It is compared below with how many tiles
    // hold soldiers or constructables, as a measure of how many could be hit at once.
    int32_t m = 0;
    for (uint32_t o = players.First(); o != PlayerList::kEnd; o = players.Next(o))
    {
        if (o != p && s.GetPlayer(o).taxis > m)
        {
            m = s.GetPlayer(o).taxis;
        }
    }

    const TileSet& dying = sa.GetPlayerSet(kTilesDyingOwnedBy, p);
    const TileSet& safe = sa.GetBoardSet(kTilesSafe);
    const TileSet& barracks = sa.GetUnitSet(kTilesWithBarracksOf, p);
    const DistanceCache& distances = s.GetMap()->GetDistances();

    // Islands of the projected state: each seed starts a run of the island list.
    float islandsA = 0.0f;
    float islandsB = 0.0f;
    const TileSet& seeds = qa.GetBoardSet(kTilesIslandSeeds);
    const TileSet& islands = qa.GetBoardSet(kTilesIslands);
    for (uint32_t seed = seeds.First(); seed < TileSet::kEnd; seed = seeds.Next(seed))
    {
        // The walk below follows the island list's links, so a seed that is not in the list cannot
        // start one.
        if (!islands.Contains(seed))
        {
            continue;
        }
        float vSum = 0.0f;
        float safeSum = 0.0f;
        float barrackSum = 0.0f;
        bool any = false;
        for (uint32_t J = seed; J < TileSet::kEnd; J = islands.Next(J))
        {
            // The next seed marks the start of another island, which ends this run.
            if (J != seed && seeds.Contains(J))
            {
                break;
            }
            const AiTile& tile = s.GetTile(J);
            if (tile.owner != p)
            {
                continue;
            }
            any = true;
            // Full danger costs a fifth of a tile's worth, dying another fifth: danger 0.5 gives
            // 0.9, and 0.72 if the tile is dying.
            float v = ((1.0f - danger.tiles[J]) * 0.2f + 0.8f) * (dying.Contains(J) ? 0.8f : 1.0f);
            if (isCurrent)
            {
                ApplyActivePlayerFactors(sa, J, v);
            }
            vSum += v;
            if (safe.Contains(J))
            {
                safeSum += v;
            }
            if (tile.hasBarrack != 0)
            {
                const uint32_t island = qa.GetIslandNumber(J);
                // Finds the nearest other barrack on the same island. Close barracks add little:
                // at distance 1 the worth is 0.15, at distance 3 it is 10.05, and a barrack alone
                // on its island gets the full 15.
                uint32_t y = kAiUnreachable;
                ForEach(barracks, [&](uint32_t other) {
                    if (other != J && qa.GetIslandNumber(other) == island)
                    {
                        const uint32_t d = distances.GetDistance(J, other);
                        if (d < y)
                        {
                            y = d;
                        }
                    }
                });
                float b = y != kAiUnreachable ? (1.0f - 0.99f / static_cast<float>(y)) * 15.0f : 15.0f;
                if (!safe.Contains(J))
                {
                    b *= 0.75f;
                }
                if (dying.Contains(J))
                {
                    b *= 0.37f;
                }
                if (isCurrent)
                {
                    ApplyActivePlayerFactors(sa, J, b);
                }
                barrackSum += b * (1.0f - 0.4f * danger.tiles[J]);
            }
        }
        if (any)
        {
            // Squashed per island here and again over all islands in the final sum, so barracks
            // spread over islands gain more than the same worth piled on one.
            islandsA += (AiSigmoid(0.01f * barrackSum) - 0.5f) * 480.0f;
            // The last term removes what the two sigmoids give for empty sums, so an island worth
            // nothing adds exactly 0.
            islandsB += 0.25f * AiSigmoid(4.0f * vSum - 4.0f) + AiSigmoid(4.0f * safeSum - 4.0f) -
                        1.25f * AiSigmoid(-4.0f);
        }
    }

    // A dying tile counts for 0.3 of a tile: 10 owned with 2 of them dying give (10 - 1.4) * 1.1 =
    // 9.46 before the island part.
    const float land = (static_cast<float>(sa.GetPlayerSet(kTilesOwnedBy, p).Count()) -
                        0.7f * static_cast<float>(dying.Count())) *
                           1.1f +
                       (AiSigmoid(2.0f * islandsB) - 0.5f) * 400.0f;

    float income = static_cast<float>(sa.GetHarvestYield(p)) * 1.9f;
    if (isCurrent)
    {
        const float hA = static_cast<float>(sa.GetBoardSet(kTilesUndefendableByActivePlayer).CountHarvesters(s));
        const float hB = static_cast<float>(sa.GetBoardSet(kTilesRetakableByActivePlayer).CountHarvesters(s));
        const float hC =
            static_cast<float>(sa.GetBoardSet(kTilesSoldierUndefendableByActivePlayer).CountHarvesters(s));
        const float hD =
            static_cast<float>(sa.GetBoardSet(kTilesSoldierRetakableByActivePlayer).CountHarvesters(s));
        const float hP = static_cast<float>(sa.GetUnitSet(kTilesWithHarvestersOf, p).CountHarvesters(s));
        // Lowers income by the share of harvesters at risk, with retakable ones counted half. With
        // 3 harvesters, 1 undefendable, the factor is 1 - 0.7 / 3.1, about 0.77; if that one is
        // retakable, about 0.89. The 0.1 avoids a division by zero when there are none.
        income *= 1.0f - ((hC + (hA - 0.5f * hB)) - 0.5f * hD) * 0.7f / (hP + 0.1f);
    }

    const TileSet& withSoldiers = sa.GetUnitSet(kTilesWithSoldiersOf, p);
    const TileSet& ownedProjected = qa.GetPlayerSet(kTilesOwnedBy, p);
    const TileSet& borderProjected = qa.GetPlayerSet(kTilesOnRegionBorderOf, p);
    const TileSet& reaching = sa.GetPlayerSet(kTilesReachingNonDyingBy, p);
    const TileSet& destruction = sa.GetPlayerSet(kTilesUnderDestructionThreatFor, p);
    float soldiersSum = 0.0f;
    ForEach(withSoldiers, [&](uint32_t X) {
        // Soldiers on a tile the projection loses keep a tenth of their worth. The 0.999 barely
        // changes the score but ranks a border tile above an otherwise equal inner one.
        float d = ownedProjected.Contains(X) ? 1.0f : 0.1f;
        if (!borderProjected.Contains(X))
        {
            d *= 0.999f;
        }
        if (!reaching.Contains(X))
        {
            d *= 0.5f;
        }
        soldiersSum += static_cast<float>(s.GetTile(X).soldiers) * 5.0f * (destruction.Contains(X) ? d * 0.9f : d);
    });
    float soldiers = (AiSigmoid(0.01f * soldiersSum) - 0.5f) * 400.0f;
    // A penalty when a rival has at least as many carriers as there are tiles with soldiers: 2
    // carriers against 2 tiles cost 10, against 3 nothing.
    if (!(static_cast<uint32_t>(m) < withSoldiers.Count()))
    {
        soldiers -= 10.0f;
    }

    // Not recentred by 0.5 as the other terms are, so a player without carriers still gets half of
    // the 400.
    const float carriers = AiSigmoid(1.5f * static_cast<float>(s.GetPlayer(p).taxis)) * 400.0f;

    float cannonsB = 0.0f;
    float cannonsC = 0.0f;
    const TileSet& critical = sa.GetPlayerSet(kTilesCriticalOwnedBy, p);
    const TileSet& cannonThreatQ = qa.GetPlayerSet(kTilesUnderCannonThreatFor, p);
    const TileSet& shellThreatQ = qa.GetPlayerSet(kTilesUnderShellThreatFor, p);
    // Each cannon has a worth of its own (b) and one that counts only while it holds shells (c).
    // An unsafe, dying cannon starts from b = 4.69 and c = 7.35 before the threats.
    ForEach(sa.GetUnitSet(kTilesWithCannonsOf, p), [&](uint32_t C) {
        float c;
        float b;
        if (safe.Contains(C))
        {
            c = 15.0f;
            b = 18.75f;
        }
        else
        {
            c = 10.5f;
            b = 9.375f;
        }
        if (dying.Contains(C))
        {
            c *= 0.7f;
            b *= 0.5f;
        }
        const bool held[4] = {critical.Contains(C), cannonThreatQ.Contains(C), shellThreatQ.Contains(C),
                              destruction.Contains(C)};
        for (bool h : held)
        {
            if (h)
            {
                c *= 0.7f;
                b *= 0.7f;
            }
        }
        if (isCurrent)
        {
            ApplyActivePlayerFactors(sa, C, c);
            ApplyActivePlayerFactors(sa, C, b);
        }
        cannonsB += b;
        if (s.GetTile(C).shells != 0)
        {
            cannonsC += c;
        }
    });

    const float credits = (AiSigmoid(0.025f * static_cast<float>(s.GetPlayer(p).credits)) - 0.5f) * 160.0f;
    const float constructables =
        static_cast<uint32_t>(m) < sa.GetPlayerSet(kTilesWithConstructablesOf, p).Count() ? 10.0f : 0.0f;
    // The scale brings sums in the hundreds down to a few units, the range in which the sigmoid in
    // PositionValue still tells players apart.
    return 0.005f * (cannonsC + cannonsB + carriers + (AiSigmoid(0.01f * islandsA) - 0.5f) * 720.0f + land +
                     income + credits + soldiers + constructables);
}

float PositionValue(const AiWorldState& s, uint32_t a)
{
    AiTileSetAnalysis& sa = s.GetAnalysis();
    const PlayerList& players = sa.GetPlayerList();
    // Must come before the membership test, which would otherwise give 0 to everyone on a board
    // with no players left.
    if (players.IsEmpty())
    {
        return 1.0f;
    }
    if (!players.Contains(a))
    {
        return 0.0f;
    }
    if (players.Count() == 1)
    {
        return 1.0f;
    }
    const CannonDanger danger = ComputeCannonDanger(s);
    float strength[kAiMaxPlayerSlots] = {};
    const uint32_t current = static_cast<uint32_t>(s.GetCurrentPlayer());
    for (uint32_t d = players.First(); d != PlayerList::kEnd; d = players.Next(d))
    {
        // A player gone from its own projection keeps strength 0, yet still enters the comparison
        // below as a rival.
        if (d == current || Projected(s, d).GetAnalysis().GetPlayerList().Contains(d))
        {
            strength[d] = PlayerStrength(s, d, danger);
        }
    }
    const uint32_t count = s.GetPlayerCount();
    float sum = 0.0f;
    float product = 1.0f;
    for (uint32_t i = 1; i < count && i < kAiMaxPlayerSlots; ++i)
    {
        if (i == a)
        {
            continue;
        }
        // The rival's strength is raised by 15 percent, so equals do not come out even: 2 against
        // 2 gives 2 - 2.3 = -0.3, below one half.
        const float x = AiSigmoid(strength[a] - 1.15f * strength[i]);
        sum += x;
        product *= x;
    }
    // The product weighs twice the sum, so one strong rival pulls the result down even if the rest
    // are weak. With a count of 3, which includes slot 0, and a single rival at x = 0.5, the
    // result is (0.5 / 3 + 1) / 3, about 0.39.
    return (sum / static_cast<float>(count) + 2.0f * product) / 3.0f;
}
