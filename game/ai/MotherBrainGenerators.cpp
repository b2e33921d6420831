/*
 * Produces the candidate moves of one step: RunStep notes the current player in m_me, then runs
 * the generators one after another on the same unchanged state, and each adds to out. Attacks are
 * found by enumeration. A First function sets up the first split of soldiers or choice of tiles,
 * and its Next partner steps through the others until it returns false, so they are used in
 * do-while loops. Sequences go to m_brain for trial and scoring, or are played on a copy and
 * scored here. Loops poll IsCancelled, which can cut the enumeration short.
 */
#include "ai/MotherBrainGenerators.h"

#include "ai/AiTileSetAnalysis.h"
#include "ai/MotherBrainGeneratorHelpers.h"

#include <algorithm>

using namespace generators;

// Fills the entries from the left, each up to its cap. With caps 2, 3, 1 and a total of 4 the
// result is 2, 2, 0. Returns false if the caps add up to less than total; a total of 0 succeeds
// with all zeros.
bool MotherBrainGenerators::FirstDistribution(uint32_t total, const std::vector<uint32_t>& caps,
                                              std::vector<uint32_t>& out)
{
    out.assign(caps.size(), 0);
    uint32_t left = total;
    for (size_t i = 0; i < caps.size(); ++i)
    {
        out[i] = std::min(caps[i], left);
        left -= out[i];
    }
    return left == 0;
}

// Steps to the next split with the same sum. It finds the first entry that has room and something
// to its left, moves one unit there, and packs the rest of the left part from the start again.
// With caps 2, 3, 1 the split 2, 2, 0 is followed by 1, 3, 0, then 2, 1, 1, then 1, 2, 1 and 0, 3,
// 1, after which it returns false. dist must have the size of caps and come from FirstDistribution
// or an earlier call.
bool MotherBrainGenerators::NextDistribution(const std::vector<uint32_t>& caps, std::vector<uint32_t>& dist)
{
    uint32_t before = dist.empty() ? 0 : dist[0];
    for (size_t i = 1; i < dist.size(); ++i)
    {
        if (dist[i] < caps[i] && before > 0)
        {
            ++dist[i];
            // One unit has gone to entry i. The rest always fits, as the entries on the left held
            // one more before.
            uint32_t left = before - 1;
            for (size_t k = 0; k < i; ++k)
            {
                dist[k] = std::min(caps[k], left);
                left -= dist[k];
            }
            return true;
        }
        before += dist[i];
    }
    return false;
}

// Sets one unit aside for each entry, distributes the rest under caps lowered by one, then adds
// the units back. Caps 3 and 2 with a total of 4 become caps 2 and 1 with a total of 2, giving 2,
// 0 and finally 3, 1. Fails if total is smaller than the number of entries or if a cap is 0.
bool MotherBrainGenerators::FirstDistributionAtLeastOne(uint32_t total, const std::vector<uint32_t>& caps,
                                                        std::vector<uint32_t>& out)
{
    if (total < caps.size())
    {
        return false;
    }
    std::vector<uint32_t> reduced(caps.size());
    for (size_t i = 0; i < caps.size(); ++i)
    {
        if (caps[i] == 0)
        {
            return false;
        }
        reduced[i] = caps[i] - 1;
    }
    if (!FirstDistribution(total - static_cast<uint32_t>(caps.size()), reduced, out))
    {
        return false;
    }
    for (uint32_t& value : out)
    {
        ++value;
    }
    return true;
}

// Each cap and each entry must be at least 1, or the unsigned subtraction wraps; a successful
// FirstDistributionAtLeastOne ensures that. The units are added back even when there is no next
// split, so dist is then left as it was.
bool MotherBrainGenerators::NextDistributionAtLeastOne(const std::vector<uint32_t>& caps,
                                                       std::vector<uint32_t>& dist)
{
    std::vector<uint32_t> reduced(caps.size());
    for (size_t i = 0; i < caps.size(); ++i)
    {
        reduced[i] = caps[i] - 1;
        --dist[i];
    }
    const bool more = NextDistribution(reduced, dist);
    for (uint32_t& value : dist)
    {
        ++value;
    }
    return more;
}

void MotherBrainGenerators::FirstCombination(uint32_t k, std::vector<uint32_t>& out)
{
    out.resize(k);
    for (uint32_t i = 0; i < k; ++i)
    {
        out[i] = i;
    }
}

// Advances the lowest index that can grow without reaching its successor, or n for the last one,
// and resets those below it. For n = 4 and two indices the order is 0 1, 0 2, 1 2, 0 3, 1 3, 2 3.
// The indices stay strictly ascending, which the successor test relies on.
bool MotherBrainGenerators::NextCombination(uint32_t n, std::vector<uint32_t>& combination)
{
    const size_t k = combination.size();
    for (size_t i = 0; i < k; ++i)
    {
        const uint32_t limit = i + 1 < k ? combination[i + 1] : n;
        if (combination[i] + 1 < limit)
        {
            ++combination[i];
            for (size_t j = 0; j < i; ++j)
            {
                combination[j] = static_cast<uint32_t>(j);
            }
            return true;
        }
    }
    return false;
}

void MotherBrainGenerators::RunStep(const AiWorldState& s, std::vector<Candidate>& out)
{
    // Must come first, as the generators below read m_me instead of taking the player as an
    // argument.
    m_me = static_cast<uint32_t>(s.GetCurrentPlayer());
    AiTileSetAnalysis& sa = s.GetAnalysis();
    SingleMoves(s, out);
    Defence(s, out);
    CarrierRaids(s, out);
    CarrierElimination(s, out);
    CarrierStrikes(s, out);
    const TileSet& outside = sa.GetPlayerSet(kTilesJustOutsideRegionBorderOf, m_me);
    for (uint32_t b = outside.First(); b != TileSet::kEnd && !m_brain.IsCancelled(); b = outside.Next(b))
    {
        // Own neighbours of b with active soldiers, and their sum. The three attack generators
        // share this list, so each of them can reach b on foot from these tiles.
        std::vector<Force> forces;
        uint32_t total = 0;
        for (uint32_t n : Neighbours(s, b))
        {
            const AiTile& tile = s.GetTile(n);
            if (tile.owner == m_me && tile.activeSoldiers > 0)
            {
                forces.push_back({n, tile.activeSoldiers});
                total += tile.activeSoldiers;
            }
        }
        AttackWithHarvester(s, b, forces, total, out);
        AttackAndHold(s, b, forces, total, out);
        AttackAndPushOn(s, b, forces, total, out);
    }
    ShellFire(s, out);
    ShellBarrages(s, out);
    Construction(s, out);
    ForEach(sa.GetPlayerSet(kTilesOwnedBy, m_me), [&](uint32_t a) {
        if (!m_brain.IsCancelled() && s.GetTile(a).harvesterActive != 0)
        {
            PowerHarvest(s, a, out);
        }
    });
}

// Tries one soldier from each tile with active ones to each other tile that m_me owns in its
// projection, so not to tiles it is set to lose.
void MotherBrainGenerators::SingleMoves(const AiWorldState& s, std::vector<Candidate>& out)
{
    const TileSet& sources = s.GetAnalysis().GetUnitSet(kTilesWithActiveSoldiersOf, m_me);
    const TileSet& targets = Projected(s, m_me).GetAnalysis().GetPlayerSet(kTilesOwnedBy, m_me);
    for (uint32_t b = sources.First(); b != TileSet::kEnd && !m_brain.IsCancelled(); b = sources.Next(b))
    {
        ForEach(targets, [&](uint32_t c) {
            if (c != b && !m_brain.IsCancelled())
            {
                m_brain.TryCandidate(Make(kAiMoveSoldiers, 1, b, c), s, out);
            }
        });
    }
}

// For each tile that the projection lists as undefendable, tries to bring in just enough soldiers
// to exceed a threat d by one. They are bought on the spot, moved from up to five reserve tiles,
// or both.
void MotherBrainGenerators::Defence(const AiWorldState& s, std::vector<Candidate>& out)
{
    AiTileSetAnalysis& sa = s.GetAnalysis();
    const TileSet& undefendable = Projected(s, m_me).GetAnalysis().GetBoardSet(kTilesUndefendableByActivePlayer);
    const int32_t credits = s.GetPlayer(m_me).credits;
    for (uint32_t g = undefendable.First(); g != TileSet::kEnd; g = undefendable.Next(g))
    {
        const AiTile& tile = s.GetTile(g);
        for (int pass = 0; pass < 2 && !m_brain.IsCancelled(); ++pass)
        {
            // The first pass guards against the carrier threat, the second against the enemy
            // threat to this tile.
            const int32_t d = pass == 0 ? sa.GetCarrierThreat(m_me) : sa.GetEnemyThreat(g);
            const int32_t soldiers = tile.soldiers;
            if (d <= 0 || soldiers >= 16)
            {
                continue;
            }
            std::vector<Force> reserves;
            int32_t R = 0;
            ForEach(sa.GetTileSet(kTilesReachableOnFoot, g), [&](uint32_t r) {
                const AiTile& reserve = s.GetTile(r);
                if (r != g && reserve.owner == m_me && reserve.activeSoldiers > 0)
                {
                    reserves.push_back({r, reserve.activeSoldiers});
                    R += reserve.activeSoldiers;
                }
            });
            // Soldiers that can still be bought here: none without an active barrack, otherwise
            // limited by 16 on the tile and 8 bought. With 10 soldiers and 3 already bought, h is
            // min(6, 5) = 5.
            const int32_t h =
                tile.barrackActive != 0 ? std::max(0, std::min(16 - soldiers, 8 - tile.soldiersBought)) : 0;
            if (!(d < soldiers + h + R && d < 16))
            {
                continue;
            }
            const uint32_t maxK = std::min<uint32_t>(static_cast<uint32_t>(reserves.size()), 5);
            for (uint32_t k = 1; k <= maxK && !m_brain.IsCancelled(); ++k)
            {
                std::vector<uint32_t> combination;
                FirstCombination(k, combination);
                do
                {
                    int32_t T = 0;
                    std::vector<uint32_t> caps;
                    for (uint32_t index : combination)
                    {
                        T += static_cast<int32_t>(reserves[index].count);
                        caps.push_back(reserves[index].count);
                    }
                    // Groups of three or more reserves are tried only if they hold at least 40
                    // active soldiers together, which limits the number of combinations. The
                    // continue jumps to the loop condition, so NextCombination still runs.
                    if (!((k < 3 || T > 39) && d < T + soldiers + h))
                    {
                        continue;
                    }
                    // N soldiers are missing, of which n are bought and N - n moved. With d = 7, 4
                    // soldiers, h = 3 and 5 credits, N is 4 and top is min(4, 3, 2) = 2, so buying
                    // 0, 1 or 2 is paired with moving 4, 3 or 2. If the tile already holds more
                    // than d, N is 0 or less and nothing is offered.
                    const int32_t N = d - soldiers + 1;
                    const int32_t top = std::min(std::min(N, h), credits / 2);
                    for (int32_t n = 0; n <= top && !m_brain.IsCancelled(); ++n)
                    {
                        if (n < N)
                        {
                            std::vector<uint32_t> dist;
                            // Each chosen reserve must send at least one soldier; splits that
                            // leave one idle belong to a smaller group. If fewer soldiers than
                            // reserves are needed, this n is skipped.
                            if (!FirstDistributionAtLeastOne(static_cast<uint32_t>(N - n), caps, dist))
                            {
                                continue;
                            }
                            do
                            {
                                std::vector<AiAction> sequence;
                                if (n > 0)
                                {
                                    sequence.push_back(Make(kAiBuildSoldiers, static_cast<uint32_t>(n), g, 0));
                                }
                                for (size_t i = 0; i < combination.size(); ++i)
                                {
                                    sequence.push_back(
                                        Make(kAiMoveSoldiers, dist[i], reserves[combination[i]].tile, g));
                                }
                                m_brain.TrySequence(sequence, s, out);
                            } while (!m_brain.IsCancelled() && NextDistributionAtLeastOne(caps, dist));
                        }
                        else if (n > 0)
                        {
                            // Reached when n equals N, so the purchase alone closes the gap and no
                            // reserve has to move.
                            m_brain.TrySequence({Make(kAiBuildSoldiers, static_cast<uint32_t>(n), g, 0)}, s, out);
                        }
                    }
                } while (!m_brain.IsCancelled() && NextCombination(static_cast<uint32_t>(reserves.size()), combination));
            }
        }
    }
}

// Flies soldiers by taxi to an enemy tile without a harvester and builds one there. Needs more
// than 4 credits and an active taxi. The force matches the defenders, or is one soldier for an
// empty tile, and sources at distance 1 or less are left out.
void MotherBrainGenerators::CarrierRaids(const AiWorldState& s, std::vector<Candidate>& out)
{
    AiTileSetAnalysis& sa = s.GetAnalysis();
    const AiPlayer& me = s.GetPlayer(m_me);
    const TileSet& sources = sa.GetUnitSet(kTilesWithActiveSoldiersOf, m_me);
    ForEach(sa.GetBoardSet(kTilesAlive), [&](uint32_t t) {
        const AiTile& target = s.GetTile(t);
        if (m_brain.IsCancelled() || target.owner == 0 || target.owner == m_me || target.hasHarvester != 0 ||
            me.credits <= 4 || me.activeTaxis <= 0)
        {
            return;
        }
        const uint32_t need = target.soldiers != 0 ? target.soldiers : 1;
        ForEach(sources, [&](uint32_t c) {
            if (m_brain.IsCancelled() || Distance(s, c, t) <= 1 || s.GetTile(c).activeSoldiers < need)
            {
                return;
            }
            const std::vector<AiAction> sequence = {Make(kAiUseTaxi, need, c, t), Make(kAiBuildHarvester, 1, t, 0)};
            AiWorldState copy(s);
            for (const AiAction& action : sequence)
            {
                // Both steps must succeed from this source, or no candidate is made for it.
                if (!AiAction::Apply(action, copy))
                {
                    return;
                }
            }
            // Scored as if the raided tile still belonged to its owner, idle.
            AiTile& raided = copy.GetTile(t);
            raided.owner = target.owner;
            raided.activeSoldiers = 0;
            raided.harvesterActive = 0;
            raided.barrackActive = 0;
            raided.cannonActive = 0;
            raided.shellsReady = 0;
            raided.soldiersBought = 0;
            // The tile was changed by hand and not through an action, so the analysis is reset
            // before Evaluate reads the copy.
            copy.ResetAnalysis();
            Candidate candidate;
            candidate.actions = sequence;
            candidate.score = m_brain.Evaluate(copy);
            out.push_back(std::move(candidate));
        });
    });
}

// Covers all targets by backtracking: it sends as many soldiers as fit from one force to one open
// target, then calls itself for those still open. A force of 5 facing needs of 3 and 2 sends 3,
// then 2, and the complete sequence is tried. On return, forces, targets and sequence are as they
// were. The search starts over from the first force at each level, so the same moves can turn up
// in another order.
void MotherBrainGenerators::AssignCarriers(const AiWorldState& s, std::vector<Force>& forces,
                                           std::vector<Force>& targets, int32_t taxis,
                                           std::vector<AiAction>& sequence, std::vector<Candidate>& out)
{
    for (Force& force : forces)
    {
        if (force.count == 0)
        {
            continue;
        }
        for (Force& target : targets)
        {
            if (target.count == 0 || m_brain.IsCancelled())
            {
                continue;
            }
            const uint32_t g = std::min(force.count, target.count);
            const bool neighbours = Distance(s, force.tile, target.tile) == 1;
            sequence.push_back(Make(neighbours ? kAiMoveSoldiers : kAiUseTaxi, g, force.tile, target.tile));
            // Neighbours walk and use no taxi. This cannot drop below zero: CarrierElimination
            // starts with at least one taxi, and the recursion below requires at least one per
            // open target.
            const int32_t taxisLeft = neighbours ? taxis : taxis - 1;
            force.count -= g;
            target.count -= g;
            int32_t open = 0;
            for (const Force& t : targets)
            {
                open += t.count != 0 ? 1 : 0;
            }
            if (open == 0)
            {
                m_brain.TrySequence(sequence, s, out);
            }
            else if (taxisLeft >= open)
            {
                AssignCarriers(s, forces, targets, taxisLeft, sequence, out);
            }
            // Undo this assignment so that the next target is tried from the same starting point.
            force.count += g;
            target.count += g;
            sequence.pop_back();
        }
    }
}

// Looks for a way to strike all tiles with constructables of one opponent within a single
// sequence.
void MotherBrainGenerators::CarrierElimination(const AiWorldState& s, std::vector<Candidate>& out)
{
    AiTileSetAnalysis& sa = s.GetAnalysis();
    const int32_t taxis = s.GetPlayer(m_me).activeTaxis;
    if (taxis <= 0)
    {
        return;
    }
    std::vector<Force> forces;
    ForEach(sa.GetUnitSet(kTilesWithActiveSoldiersOf, m_me),
            [&](uint32_t t) { forces.push_back({t, s.GetTile(t).activeSoldiers}); });
    // Only the five largest forces take part, which bounds the recursion in AssignCarriers. The
    // stable sort keeps tiles with equal counts in set order.
    std::stable_sort(forces.begin(), forces.end(), [](const Force& a, const Force& b) { return a.count > b.count; });
    if (forces.size() > 5)
    {
        forces.resize(5);
    }
    const PlayerList& players = sa.GetPlayerList();
    for (uint32_t c = players.First(); c != PlayerList::kEnd && !m_brain.IsCancelled(); c = players.Next(c))
    {
        if (c == m_me)
        {
            continue;
        }
        const TileSet& now = sa.GetPlayerSet(kTilesWithConstructablesOf, c);
        const TileSet& later = Projected(s, c).GetAnalysis().GetPlayerSet(kTilesWithConstructablesOf, c);
        for (int round = 0; round < 2; ++round)
        {
            const TileSet& set = round == 0 ? now : later;
            // The projected tiles of c get a round of their own only if their number differs from
            // the current one and is not zero.
            if (round == 1 && (set.Count() == now.Count() || set.IsEmpty()))
            {
                break;
            }
            std::vector<Force> targets;
            ForEach(set, [&](uint32_t t) {
                const uint32_t soldiers = s.GetTile(t).soldiers;
                targets.push_back({t, soldiers != 0 ? soldiers : 1});
            });
            // More targets than taxis ends only this round. A projected set that is smaller may
            // still fit in the next one.
            if (targets.empty() || targets.size() > static_cast<size_t>(taxis))
            {
                continue;
            }
            std::vector<AiAction> sequence;
            AssignCarriers(s, forces, targets, taxis, sequence, out);
        }
    }
}

// Tries taxi landings on each tile with layers that m_me does not own, from sources more than one
// tile away.
void MotherBrainGenerators::CarrierStrikes(const AiWorldState& s, std::vector<Candidate>& out)
{
    AiTileSetAnalysis& sa = s.GetAnalysis();
    if (s.GetPlayer(m_me).activeTaxis <= 0)
    {
        return;
    }
    const TileSet& sources = sa.GetUnitSet(kTilesWithActiveSoldiersOf, m_me);
    const uint32_t count = s.GetNumMapTiles();
    for (uint32_t b = 0; b < count && !m_brain.IsCancelled(); ++b)
    {
        const AiTile& target = s.GetTile(b);
        if (target.layers == 0 || target.owner == m_me)
        {
            continue;
        }
        const int32_t threat = sa.GetEnemyThreat(b);
        // Enough to match the defenders and then outnumber the threat to the tile. A threat of 4
        // with 2 soldiers there needs 4 + 2 + 1 = 7; with no threat, 3 defenders need just 3.
        int32_t need = threat + target.soldiers + (threat > 0 ? 1 : 0);
        if (need == 0)
        {
            need = 1;
        }
        ForEach(sources, [&](uint32_t c) {
            const int32_t f = s.GetTile(c).activeSoldiers;
            if (m_brain.IsCancelled() || Distance(s, c, b) <= 1 || f < need)
            {
                return;
            }
            // The whole force is offered only if the smaller landing was accepted and would leave
            // soldiers behind.
            if (m_brain.TryCandidate(Make(kAiUseTaxi, static_cast<uint32_t>(need), c, b), s, out) && f > need)
            {
                m_brain.TryCandidate(Make(kAiUseTaxi, static_cast<uint32_t>(f), c, b), s, out);
            }
        });
    }
}

// Takes tile b from its neighbours with exactly as many soldiers as it holds, at least one, and
// then builds a harvester there. b must be an opponent's tile without a harvester and still alive
// in the projection of m_me. Of all splits over the forces, the one with the best score after the
// moves is used.
void MotherBrainGenerators::AttackWithHarvester(const AiWorldState& s, uint32_t b, const std::vector<Force>& forces,
                                                uint32_t total, std::vector<Candidate>& out)
{
    const AiTile& target = s.GetTile(b);
    if (target.layers == 0 || total < target.soldiers)
    {
        return;
    }
    if (target.hasHarvester != 0 || target.owner == 0 || target.owner == m_me || s.GetPlayer(m_me).credits <= 4 ||
        !Projected(s, m_me).GetAnalysis().GetBoardSet(kTilesAlive).Contains(b))
    {
        return;
    }
    std::vector<uint32_t> caps;
    for (const Force& force : forces)
    {
        caps.push_back(force.count);
    }
    std::vector<uint32_t> dist;
    if (!FirstDistribution(std::max<uint32_t>(target.soldiers, 1), caps, dist))
    {
        return;
    }
    bool found = false;
    float best = 0.0f;
    std::vector<AiAction> bestMoves;
    do
    {
        std::vector<AiAction> moves;
        for (size_t i = 0; i < forces.size(); ++i)
        {
            if (dist[i] > 0)
            {
                moves.push_back(Make(kAiMoveSoldiers, dist[i], forces[i].tile, b));
            }
        }
        AiWorldState copy(s);
        bool legal = true;
        for (const AiAction& move : moves)
        {
            // After the first refused move the others are not applied, and the split is dropped.
            // The continue below still goes on to the next one.
            legal = legal && AiAction::Apply(move, copy);
        }
        if (!legal)
        {
            continue;
        }
        const float score = m_brain.Evaluate(copy);
        if (!found || score > best)
        {
            found = true;
            best = score;
            bestMoves = moves;
        }
    } while (!m_brain.IsCancelled() && NextDistribution(caps, dist));
    if (!found)
    {
        return;
    }
    // The score is taken from s with a harvester on b and five credits fewer, without playing the
    // moves, so b keeps its owner in it. The check for more than 4 credits above keeps the balance
    // from going negative.
    AiWorldState copy(s);
    copy.GetTile(b).hasHarvester = 1;
    copy.GetPlayer(m_me).credits -= 5;
    copy.ResetAnalysis();
    Candidate candidate;
    candidate.actions = bestMoves;
    candidate.actions.push_back(Make(kAiBuildHarvester, 1, b, 0));
    candidate.score = m_brain.Evaluate(copy);
    out.push_back(std::move(candidate));
}

void MotherBrainGenerators::TryWithBuilds(const AiWorldState& s, uint32_t b, const std::vector<AiAction>& sequence,
                                          std::vector<Candidate>& out)
{
    // An empty sequence (taking an empty tile, nothing to push on to) is tried as well.
    if (!m_brain.TrySequence(sequence, s, out))
    {
        return;
    }
    // TryCandidateAfter needs the state in which the sequence has been played. TrySequence has
    // accepted it by now, so the results of the replay are not checked. Each building is then
    // offered as a follow-up on b.
    AiWorldState after(s);
    for (const AiAction& action : sequence)
    {
        AiAction::Apply(action, after);
    }
    for (uint32_t type : {kAiBuildBarrack, kAiBuildCannon, kAiBuildHarvester})
    {
        m_brain.TryCandidateAfter(Make(type, 1, b, 0), after, out, sequence);
    }
}

// Takes b with adjacent forces and brings in reserves from at least two tiles away, so that the
// tile holds out against the enemy threat. Each split over both groups goes to TryWithBuilds.
void MotherBrainGenerators::AttackAndHold(const AiWorldState& s, uint32_t b, const std::vector<Force>& forces,
                                          uint32_t total, std::vector<Candidate>& out)
{
    AiTileSetAnalysis& sa = s.GetAnalysis();
    const AiTile& target = s.GetTile(b);
    if (target.layers == 0 || total < target.soldiers)
    {
        return;
    }
    std::vector<Force> reserves;
    uint32_t R = 0;
    ForEach(sa.GetTileSet(kTilesReachableOnFoot, b), [&](uint32_t r) {
        const AiTile& tile = s.GetTile(r);
        if (tile.owner == m_me && tile.activeSoldiers > 0 && Distance(s, r, b) >= 2)
        {
            reserves.push_back({r, tile.activeSoldiers});
            R += tile.activeSoldiers;
        }
    });
    const int32_t threat = sa.GetEnemyThreat(b);
    // Total to send: 3 defenders and a threat of 5 make 3 + 5 + 1 = 9. More than 16 is given up.
    const uint32_t hold =
        std::max<uint32_t>(static_cast<uint32_t>(target.soldiers + threat + (threat > 0 ? 1 : 0)), 1);
    if (total + R < hold || hold > 16)
    {
        return;
    }
    std::vector<uint32_t> forceCaps;
    for (const Force& force : forces)
    {
        forceCaps.push_back(force.count);
    }
    std::vector<uint32_t> reserveCaps;
    for (const Force& reserve : reserves)
    {
        reserveCaps.push_back(reserve.count);
    }
    // g is the share of the adjacent forces. It is at least the number of defenders, so that they
    // can match these without the reserves, and at least what the reserves cannot supply. With
    // hold = 9, R = 4, total = 6 and 3 defenders, g runs from 5 to 6 and the reserves send 4 or 3.
    const uint32_t low = std::max<uint32_t>(hold > R ? hold - R : 0, target.soldiers);
    const uint32_t high = std::min(hold, total);
    for (uint32_t g = low; g <= high && !m_brain.IsCancelled(); ++g)
    {
        const uint32_t rest = hold > g ? hold - g : 0;
        std::vector<uint32_t> forceDist;
        if (!FirstDistribution(g, forceCaps, forceDist))
        {
            continue;
        }
        do
        {
            std::vector<uint32_t> reserveDist;
            if (!FirstDistribution(rest, reserveCaps, reserveDist))
            {
                // rest does not depend on the split of the forces, so another split could not
                // help.
                break;
            }
            do
            {
                std::vector<AiAction> sequence;
                // The adjacent forces move first, since b has to be taken before the reserves
                // follow.
                for (size_t i = 0; i < forces.size(); ++i)
                {
                    if (forceDist[i] > 0)
                    {
                        sequence.push_back(Make(kAiMoveSoldiers, forceDist[i], forces[i].tile, b));
                    }
                }
                for (size_t i = 0; i < reserves.size(); ++i)
                {
                    if (reserveDist[i] > 0)
                    {
                        sequence.push_back(Make(kAiMoveSoldiers, reserveDist[i], reserves[i].tile, b));
                    }
                }
                TryWithBuilds(s, b, sequence, out);
            } while (!m_brain.IsCancelled() && NextDistribution(reserveCaps, reserveDist));
        } while (!m_brain.IsCancelled() && NextDistribution(forceCaps, forceDist));
    }
}

// Handles one enemy neighbour of b per level, from index next on, and goes through the ways to
// match its soldiers from own tiles around it. At the end of the list the full sequence goes to
// TryWithBuilds. used and sequence are shared by all levels, and each level restores them before
// returning.
void MotherBrainGenerators::PushOn(const AiWorldState& s, uint32_t b, const std::vector<uint32_t>& targets,
                                   size_t next, std::vector<uint32_t>& used, std::vector<AiAction>& sequence,
                                   std::vector<Candidate>& out)
{
    if (m_brain.IsCancelled())
    {
        return;
    }
    if (next == targets.size())
    {
        TryWithBuilds(s, b, sequence, out);
        return;
    }
    const uint32_t enemy = targets[next];
    std::vector<uint32_t> tiles;
    std::vector<uint32_t> caps;
    for (uint32_t n : Neighbours(s, enemy))
    {
        const AiTile& tile = s.GetTile(n);
        if (tile.owner == m_me && tile.activeSoldiers > 0)
        {
            tiles.push_back(n);
            // s does not change during the search, so used tells how many soldiers earlier moves
            // of the sequence took. With 6 active and 4 used, 2 are left. The comparison keeps the
            // unsigned subtraction from wrapping.
            caps.push_back(tile.activeSoldiers > used[n] ? tile.activeSoldiers - used[n] : 0);
        }
    }
    std::vector<uint32_t> dist;
    // If one enemy cannot be matched, the whole branch ends without a candidate; there is no
    // partial push.
    if (!FirstDistribution(s.GetTile(enemy).soldiers, caps, dist))
    {
        return;
    }
    do
    {
        // Remembers where this level's moves begin, so that resize can cut them off again after
        // the recursion.
        const size_t mark = sequence.size();
        for (size_t i = 0; i < tiles.size(); ++i)
        {
            if (dist[i] > 0)
            {
                sequence.push_back(Make(kAiMoveSoldiers, dist[i], tiles[i], enemy));
                used[tiles[i]] += dist[i];
            }
        }
        PushOn(s, b, targets, next + 1, used, sequence, out);
        for (size_t i = 0; i < tiles.size(); ++i)
        {
            used[tiles[i]] -= dist[i];
        }
        sequence.resize(mark);
    } while (!m_brain.IsCancelled() && NextDistribution(caps, dist));
}

// Takes b with exactly as many soldiers as defend it, then uses what is left to strike each
// occupied neighbour of b that m_me does not own. With 6 soldiers next to both tiles, 3 defenders
// on b and 2 on the neighbour, 3 go to b and 2 to the neighbour. An undefended b gets no soldiers,
// so the sequence may start out empty.
void MotherBrainGenerators::AttackAndPushOn(const AiWorldState& s, uint32_t b, const std::vector<Force>& forces,
                                            uint32_t total, std::vector<Candidate>& out)
{
    const AiTile& target = s.GetTile(b);
    if (target.layers == 0 || total < target.soldiers)
    {
        return;
    }
    std::vector<uint32_t> targets;
    for (uint32_t n : Neighbours(s, b))
    {
        const AiTile& tile = s.GetTile(n);
        if (tile.owner != m_me && tile.soldiers > 0)
        {
            targets.push_back(n);
        }
    }
    std::vector<uint32_t> caps;
    for (const Force& force : forces)
    {
        caps.push_back(force.count);
    }
    std::vector<uint32_t> dist;
    if (!FirstDistribution(target.soldiers, caps, dist))
    {
        return;
    }
    // Indexed by tile number, not by position in forces, because PushOn also draws on tiles that
    // are not next to b.
    std::vector<uint32_t> used(kAiMaxTiles, 0);
    do
    {
        std::vector<AiAction> sequence;
        for (size_t i = 0; i < forces.size(); ++i)
        {
            if (dist[i] > 0)
            {
                sequence.push_back(Make(kAiMoveSoldiers, dist[i], forces[i].tile, b));
                used[forces[i].tile] += dist[i];
            }
        }
        // Without occupied neighbours, PushOn goes straight to TryWithBuilds with the moves onto
        // b.
        PushOn(s, b, targets, 0, used, sequence, out);
        // Take back this split's share, so that used is all zero again before the next one.
        for (size_t i = 0; i < forces.size(); ++i)
        {
            used[forces[i].tile] -= dist[i];
        }
    } while (!m_brain.IsCancelled() && NextDistribution(caps, dist));
}
