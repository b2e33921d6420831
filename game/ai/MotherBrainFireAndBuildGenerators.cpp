// The generators of shell fire, construction, power harvests and evacuation.

#include "ai/MotherBrainGenerators.h"

#include "ai/AiTileSetAnalysis.h"
#include "ai/MotherBrainGeneratorHelpers.h"

#include <algorithm>

using namespace generators;

// Turns a world state into candidate actions for the acting player: shell fire, building and
// buying, power harvests, and moves off tiles about to be lost. The generators walk tile sets from
// the state's analysis, often next to those of a projected state. They either hand single actions
// to m_brain.TryCandidate or play a sequence on a copy, score it with Evaluate and append it to
// out; trial actions go onto copies, not onto s. m_me must hold the acting player: RunEvacuation
// sets it itself, the other generators expect it to be set. Loops poll IsCancelled, so out may
// hold only some of the candidates.
void MotherBrainGenerators::ShellFire(const AiWorldState& s, std::vector<Candidate>& out)
{
    AiTileSetAnalysis& sa = s.GetAnalysis();
    const TileSet& shells = sa.GetUnitSet(kTilesWithActiveShellsOf, m_me);
    const TileSet& alive = sa.GetBoardSet(kTilesAlive);
    for (uint32_t B = shells.First(); B != TileSet::kEnd && !m_brain.IsCancelled(); B = shells.Next(B))
    {
        const uint32_t ready = s.GetTile(B).shellsReady;
        ForEach(alive, [&](uint32_t C) {
            if (m_brain.IsCancelled())
            {
                return;
            }
            // A single shell is tried at each living tile, own tiles included; the larger salvos
            // below are only for tiles of others.
            m_brain.TryCandidate(Make(kAiUseShells, 1, B, C), s, out);
            const uint32_t D = s.GetTile(C).owner;
            if (D == m_me)
            {
                return;
            }
            const uint32_t L = s.GetTile(C).layers;
            // A salvo with one shell per layer. One layer is skipped because the single shell
            // above covers it; with L = 3, tile B needs at least 3 ready shells.
            if (L > 1 && ready >= L)
            {
                m_brain.TryCandidate(Make(kAiUseShells, L, B, C), s, out);
            }
            const uint32_t projectedLayers = Projected(s, D).GetTile(C).layers;
            // The owner's projection may show another layer count, so a salvo of that size is
            // tried too. With 3 layers now and 2 projected, both 3 and 2 shells are offered; equal
            // counts would only repeat the action above.
            if (projectedLayers > 1 && projectedLayers != L && ready >= projectedLayers)
            {
                m_brain.TryCandidate(Make(kAiUseShells, projectedLayers, B, C), s, out);
            }
        });
    }
}

// Aims at all tiles with constructables that player holds in targetState and goes through the
// splits of the needed shells over the firing tiles. Targets come from targetState, but the shots
// are played on s. Returns the number of shells needed, or 0 if that is more than are ready. The
// caller passes this number back as skipTotal, so a second run with the same need is not repeated.
uint32_t MotherBrainGenerators::Barrage(const AiWorldState& s, const AiWorldState& targetState, uint32_t player,
                                        uint32_t skipTotal, std::vector<Candidate>& out)
{
    AiTileSetAnalysis& sa = s.GetAnalysis();
    std::vector<uint32_t> shellTiles;
    std::vector<uint32_t> caps;
    uint32_t ready = 0;
    ForEach(sa.GetUnitSet(kTilesWithActiveShellsOf, m_me), [&](uint32_t t) {
        shellTiles.push_back(t);
        caps.push_back(s.GetTile(t).shellsReady);
        ready += s.GetTile(t).shellsReady;
    });
    std::vector<Force> targets;
    uint32_t H = 0;
    bool dropped = false;
    ForEach(targetState.GetAnalysis().GetPlayerSet(kTilesWithConstructablesOf, player), [&](uint32_t t) {
        // ForEach cannot be left early, so the flag makes the remaining calls return at once.
        if (dropped)
        {
            return;
        }
        const AiTile& tile = targetState.GetTile(t);
        uint32_t h = tile.layers;
        // One shell per started group of five soldiers if the layers allow it, otherwise one per
        // layer, as for an empty tile. With 3 layers, 8 soldiers give (8 + 4) / 5 = 2 shells,
        // while 16 soldiers give 4, so h stays 3.
        const uint32_t bySoldiers = (tile.soldiers + 4u) / 5u;
        if (bySoldiers != 0 && bySoldiers <= tile.layers)
        {
            h = bySoldiers;
        }
        H += h;
        // The barrage is all or nothing: if the ready shells cannot cover each target, it is given
        // up.
        if (H > ready)
        {
            dropped = true;
            return;
        }
        targets.push_back({t, h});
    });
    if (dropped || H == 0 || H == skipTotal)
    {
        return dropped ? 0 : H;
    }
    std::vector<uint32_t> dist;
    if (!FirstDistribution(H, caps, dist) || m_brain.IsCancelled())
    {
        return H;
    }
    do
    {
        std::vector<AiAction> list;
        std::vector<Force> needs = targets;
        size_t target = 0;
        for (size_t i = 0; i < shellTiles.size(); ++i)
        {
            // Shells are poured over the targets in order, and target carries on from one firing
            // tile to the next. With shares 2 and 1 and needs 1 and 2, the first tile fires once
            // at each target and the second tile fires at the second target.
            uint32_t share = dist[i];
            while (share > 0 && target < needs.size())
            {
                const uint32_t fire = std::min(share, needs[target].count);
                if (fire > 0)
                {
                    list.push_back(Make(kAiUseShells, fire, shellTiles[i], needs[target].tile));
                }
                share -= fire;
                needs[target].count -= fire;
                if (needs[target].count == 0)
                {
                    ++target;
                }
            }
        }
        AiWorldState copy(s);
        Candidate candidate;
        for (const AiAction& action : list)
        {
            // An action that cannot be applied is left out and the rest is still scored, so a
            // candidate may hold fewer shots than list.
            if (AiAction::Apply(action, copy))
            {
                candidate.actions.push_back(action);
            }
        }
        if (!candidate.actions.empty())
        {
            candidate.score = m_brain.Evaluate(copy);
            out.push_back(std::move(candidate));
        }
    } while (!m_brain.IsCancelled() && NextDistribution(caps, dist));
    return H;
}

void MotherBrainGenerators::ShellBarrages(const AiWorldState& s, std::vector<Candidate>& out)
{
    AiTileSetAnalysis& sa = s.GetAnalysis();
    const PlayerList& players = sa.GetPlayerList();
    for (uint32_t c = players.First(); c != PlayerList::kEnd && !m_brain.IsCancelled(); c = players.Next(c))
    {
        if (c == m_me)
        {
            continue;
        }
        const uint32_t first = Barrage(s, s, c, 0, out);
        // The first run aims at what c holds now, the second at what it holds in the projection of
        // m_me. The second needs c to be in the player list of its own projection.
        if (Projected(s, c).GetAnalysis().GetPlayerList().Contains(c))
        {
            Barrage(s, Projected(s, m_me), c, first, out);
        }
    }
}

// Walks the tiles m_me owns in its projection, so nothing is offered on a tile it is set to lose.
// Harvesters and shells are tried on each of them, the other builds only where lasting holds.
void MotherBrainGenerators::Construction(const AiWorldState& s, std::vector<Candidate>& out)
{
    AiTileSetAnalysis& sa = s.GetAnalysis();
    const AiWorldState& projected = Projected(s, m_me);
    const TileSet& dying = sa.GetBoardSet(kTilesDying);
    bool taxiOffered = false;
    ForEach(projected.GetAnalysis().GetPlayerSet(kTilesOwnedBy, m_me), [&](uint32_t ch) {
        if (m_brain.IsCancelled())
        {
            return;
        }
        // A tile in the dying set still passes if its projection shows more than one layer.
        const bool lasting = !dying.Contains(ch) || projected.GetTile(ch).layers > 1;
        if (lasting)
        {
            m_brain.TryCandidate(Make(kAiBuildBarrack, 1, ch, 0), s, out);
            m_brain.TryCandidate(Make(kAiBuildCannon, 1, ch, 0), s, out);
        }
        if (s.GetTile(ch).barrackActive != 0 && lasting)
        {
            m_brain.TryCandidate(Make(kAiBuildSoldiers, 1, ch, 0), s, out);
            if (!taxiOffered)
            {
                // Set before the try, so taxis are offered at one tile only, even if that try is
                // refused.
                taxiOffered = true;
                m_brain.TryCandidate(Make(kAiBuildTaxies, 1, ch, 0), s, out);
            }
        }
        m_brain.TryCandidate(Make(kAiBuildHarvester, 1, ch, 0), s, out);
        m_brain.TryCandidate(Make(kAiBuildShells, 1, ch, 0), s, out);
    });
}

// Offers the harvest of tile a alone, then searches for moves that save soldiers from tiles the
// harvest would kill. The search is greedy: each round adds the one move that gives the best score
// with the harvest played last.
void MotherBrainGenerators::PowerHarvest(const AiWorldState& s, uint32_t a, std::vector<Candidate>& out)
{
    const AiAction harvest = Make(kAiPowerHarvest, 1, a, 0);
    AiWorldState after(s);
    if (!AiAction::Apply(harvest, after))
    {
        return;
    }
    float best = m_brain.Evaluate(after);
    out.push_back(Candidate{{harvest}, best});

    AiTileSetAnalysis& sa = s.GetAnalysis();
    const TileSet& aliveAfter = after.GetAnalysis().GetBoardSet(kTilesAlive);
    std::vector<uint32_t> doomed;
    ForEach(sa.GetPlayerSet(kTilesOwnedBy, m_me), [&](uint32_t t) {
        if (!aliveAfter.Contains(t) && s.GetTile(t).activeSoldiers > 0)
        {
            doomed.push_back(t);
        }
    });
    if (doomed.empty())
    {
        return;
    }
    const AiWorldState& projected = Projected(s, m_me);
    std::vector<uint32_t> refuges;
    for (uint32_t f : doomed)
    {
        for (uint32_t n : Neighbours(s, f))
        {
            // A refuge touches a doomed tile, is not doomed itself and still has layers in the
            // projection. The last test keeps a tile next to two doomed ones from being listed
            // twice.
            if (std::find(doomed.begin(), doomed.end(), n) == doomed.end() && projected.GetTile(n).layers > 0 &&
                std::find(refuges.begin(), refuges.end(), n) == refuges.end())
            {
                refuges.push_back(n);
            }
        }
    }
    // Holds the moves chosen so far without the harvest, which is played only in the trials, after
    // the soldiers have left.
    AiWorldState running(s);
    std::vector<AiAction> moves;
    while (!m_brain.IsCancelled())
    {
        bool found = false;
        AiAction bestMove{};
        for (size_t i = 0; i < doomed.size() && !m_brain.IsCancelled(); ++i)
        {
            const uint32_t f = doomed[i];
            for (size_t j = 0; j < refuges.size() && !m_brain.IsCancelled(); ++j)
            {
                const uint32_t t = refuges[j];
                // Counts come from s; only the two checks below look at running and so at earlier
                // moves. With 14 soldiers on t and 5 active on f, room and u are both 2. A
                // negative u becomes 0 before the cast and is then skipped.
                const int32_t room = 16 - static_cast<int32_t>(s.GetTile(t).soldiers);
                const int32_t u = std::min<int32_t>(s.GetTile(f).activeSoldiers, room);
                const AiAction move = Make(kAiMoveSoldiers, static_cast<uint32_t>(std::max(u, 0)), f, t);
                if (u <= 0 || !AiAction::IsAffordable(move, running) || !AiAction::IsLegal(move, running))
                {
                    continue;
                }
                AiWorldState trial(running);
                AiAction::Apply(move, trial);
                AiAction::Apply(harvest, trial);
                const float score = m_brain.Evaluate(trial);
                // best starts at the score of the bare harvest and is kept between rounds, so each
                // added move must strictly raise it. That ends the search.
                if (score > best)
                {
                    best = score;
                    bestMove = move;
                    found = true;
                }
            }
        }
        if (!found)
        {
            break;
        }
        moves.push_back(bestMove);
        AiAction::Apply(bestMove, running);
    }
    if (moves.empty())
    {
        return;
    }
    const float movesOnly = m_brain.Evaluate(running);
    AiAction::Apply(harvest, running);
    const float withHarvest = m_brain.Evaluate(running);
    // The sequence is kept only if the harvest adds to the score of the moves alone.
    if (withHarvest > movesOnly)
    {
        Candidate candidate;
        candidate.actions = moves;
        candidate.actions.push_back(harvest);
        candidate.score = withHarvest;
        out.push_back(std::move(candidate));
    }
}

// An entry point of its own. For each own tile with active soldiers that is not alive in the
// projection, it tries one soldier and then all active ones towards each tile just outside the
// region border.
void MotherBrainGenerators::RunEvacuation(const AiWorldState& s, std::vector<Candidate>& out)
{
    m_me = static_cast<uint32_t>(s.GetCurrentPlayer());
    AiTileSetAnalysis& sa = s.GetAnalysis();
    const TileSet& aliveLater = Projected(s, m_me).GetAnalysis().GetBoardSet(kTilesAlive);
    const TileSet& outside = sa.GetPlayerSet(kTilesJustOutsideRegionBorderOf, m_me);
    ForEach(sa.GetPlayerSet(kTilesOwnedBy, m_me), [&](uint32_t ch) {
        const uint32_t active = s.GetTile(ch).activeSoldiers;
        if (m_brain.IsCancelled() || aliveLater.Contains(ch) || active == 0)
        {
            return;
        }
        ForEach(outside, [&](uint32_t b) {
            if (m_brain.IsCancelled())
            {
                return;
            }
            m_brain.TryCandidate(Make(kAiMoveSoldiers, 1, ch, b), s, out);
            if (active > 1)
            {
                m_brain.TryCandidate(Make(kAiMoveSoldiers, active, ch, b), s, out);
            }
        });
    });
}
