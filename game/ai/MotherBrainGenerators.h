#pragma once
// The candidate generators of one planning step of the MotherBrain, in their fixed order.
#include "ai/MotherBrain.h"

#include <cstdint>
#include <vector>

class MotherBrainGenerators
{
public:
    explicit MotherBrainGenerators(MotherBrain& brain) : m_brain(brain) {}

    void RunStep(const AiWorldState& s, std::vector<Candidate>& out);
    void RunEvacuation(const AiWorldState& s, std::vector<Candidate>& out);

    // Enumerations, public for their tests. A distribution fills the sources in order up to their
    // caps; Next moves one unit onto the first source that can take it while those before it hold
    // something. First is false when the caps cannot hold the total.
    static bool FirstDistribution(uint32_t total, const std::vector<uint32_t>& caps, std::vector<uint32_t>& out);
    static bool NextDistribution(const std::vector<uint32_t>& caps, std::vector<uint32_t>& dist);
    // The same with at least one unit on every source.
    static bool FirstDistributionAtLeastOne(uint32_t total, const std::vector<uint32_t>& caps,
                                            std::vector<uint32_t>& out);
    static bool NextDistributionAtLeastOne(const std::vector<uint32_t>& caps, std::vector<uint32_t>& dist);
    static void FirstCombination(uint32_t k, std::vector<uint32_t>& out);
    static bool NextCombination(uint32_t n, std::vector<uint32_t>& combination);

private:
    struct Force
    {
        uint32_t tile;
        uint32_t count;
    };

    void SingleMoves(const AiWorldState& s, std::vector<Candidate>& out);
    void Defence(const AiWorldState& s, std::vector<Candidate>& out);
    void CarrierRaids(const AiWorldState& s, std::vector<Candidate>& out);
    void CarrierElimination(const AiWorldState& s, std::vector<Candidate>& out);
    void AssignCarriers(const AiWorldState& s, std::vector<Force>& forces, std::vector<Force>& targets,
                        int32_t taxis, std::vector<AiAction>& sequence, std::vector<Candidate>& out);
    void CarrierStrikes(const AiWorldState& s, std::vector<Candidate>& out);
    void AttackWithHarvester(const AiWorldState& s, uint32_t b, const std::vector<Force>& forces, uint32_t total,
                             std::vector<Candidate>& out);
    void AttackAndHold(const AiWorldState& s, uint32_t b, const std::vector<Force>& forces, uint32_t total,
                       std::vector<Candidate>& out);
    void AttackAndPushOn(const AiWorldState& s, uint32_t b, const std::vector<Force>& forces, uint32_t total,
                         std::vector<Candidate>& out);
    void PushOn(const AiWorldState& s, uint32_t b, const std::vector<uint32_t>& targets, size_t next,
                std::vector<uint32_t>& used, std::vector<AiAction>& sequence, std::vector<Candidate>& out);
    void TryWithBuilds(const AiWorldState& s, uint32_t b, const std::vector<AiAction>& sequence,
                       std::vector<Candidate>& out);
    void ShellFire(const AiWorldState& s, std::vector<Candidate>& out);
    void ShellBarrages(const AiWorldState& s, std::vector<Candidate>& out);
    uint32_t Barrage(const AiWorldState& s, const AiWorldState& target, uint32_t player, uint32_t skipTotal,
                     std::vector<Candidate>& out);
    void Construction(const AiWorldState& s, std::vector<Candidate>& out);
    void PowerHarvest(const AiWorldState& s, uint32_t a, std::vector<Candidate>& out);

    MotherBrain& m_brain;
    uint32_t m_me = 0;
};
