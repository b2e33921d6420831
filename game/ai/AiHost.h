#pragma once
// What the computer opponent needs of the program that runs it: the brains, the lock its threads
// share, the planning limits and a record of the planning threads, which the host joins before it goes.

#include <cstdint>

class AiThreadJob;
class MotherBrain;
class Mutex;

class AiHost
{
public:
    // The evaluations of one online plan, the same on every peer.
    static constexpr int32_t kAiEvaluationBudget = 1300;

    virtual ~AiHost() = default;

    // The brain of a player index (null where there is none).
    virtual MotherBrain* GetBrain(uint32_t player) const = 0;
    virtual Mutex& GetAiMutex() = 0;
    virtual void SetAiTimeLimit(float seconds) = 0;
    virtual void SetAiEvaluationBudget(int32_t budget) = 0;
    virtual void SetOnlineAi(bool online) = 0;
    virtual void AddAiJob(AiThreadJob* job) = 0;
    virtual void RemoveAiJob(AiThreadJob* job) = 0;
    // True where a turn is planned within the frame that asks for it, with no thread, so that
    // every frame of a run repeats.
    virtual bool PlansWithinTheFrame() const { return false; }
};
