#pragma once
// The carrier of a move by air: flies to the source tile (phase 0), picks the soldiers up (1), flies to
// the target tile (2), sets them down (3) and flies away (4). The pick-up and drop-off callbacks fire
// exactly once each, in that order, however long the frames are: a frame that spans several phases
// passes through each of them.

#include "Core/Delegate.h"
#include "Core/SharedPtr.h"
#include "Core/Vector3.h"

#include <cstdint>

class ClipPlayer;
class MatchController;
class SceneNode;
class Tile;

enum TaxiPhase : int32_t
{
    kTaxiFlyingToSource = 0,
    kTaxiPickingUp = 1,
    kTaxiFlyingWithSoldiers = 2,
    kTaxiSettingDown = 3,
    kTaxiFlyingAway = 4,
};

class TaxiVisual
{
public:
    using Callback = SharedPtr<Delegate<void()>>;

    // Seconds of the approach and of the departure.
    static constexpr float kApproachSeconds = 1.5f;
    static constexpr float kDepartureSeconds = 1.5f;
    // Height above the tiles at which the carrier arrives and leaves.
    static constexpr float kCruiseHeight = 20.0f;

    TaxiVisual(MatchController* controller, SceneNode* container, const Tile& source, const Tile& target,
               int32_t player, const Callback& pickUp, const Callback& dropOff);
    ~TaxiVisual();
    TaxiVisual(const TaxiVisual&) = delete;
    TaxiVisual& operator=(const TaxiVisual&) = delete;

    void Start() { m_started = true; }
    void Update(float seconds);

    int32_t GetPhase() const { return m_phase; }
    bool IsFinished() const { return m_finished; }
    Vector3 GetPosition() const;
    Vector3 GetVelocity() const;
    Vector3 GetSetDownPoint() const { return m_targetPoint; }
    // Seconds played of the current phase.
    float GetPhaseTime() const;
    float GetPhaseDuration(int32_t phase) const { return m_durations[phase]; }
    int32_t GetPlayer() const { return m_player; }

private:
    float PhaseStart(int32_t phase) const;

    Vector3 m_sourcePoint;
    Vector3 m_targetPoint;
    int32_t m_player;
    Callback m_pickUp;
    Callback m_dropOff;
    ClipPlayer* m_pickUpClip;
    ClipPlayer* m_setDownClip;
    float m_durations[5];
    float m_time = 0.0f;
    int32_t m_phase = kTaxiFlyingToSource;
    bool m_started = false;
    bool m_finished = false;
};
