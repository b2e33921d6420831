#pragma once
// Carries out a player's prepared move of soldiers, on foot along an arc or by carrier, and applies the
// arrival rule (reinforcement, capture or battle) at the moment they land. The move is checked against
// the rules when it begins; an illegal one is skipped alike on every peer.

#include "Audio/SoundContainer.h"
#include "Core/OwnedPtr.h"
#include "Core/PausableTimer.h"
#include "Core/SharedPtr.h"
#include "Core/Vector3.h"
#include "events/GameAction.h"

#include <cstdint>

class MoveUnitsCommand;
class Player;
class ShellFlightPath;
class TaxiVisual;
class Tile;

class MoveUnitsAction : public GameAction
{
public:
    explicit MoveUnitsAction(MoveUnitsCommand& event);
    ~MoveUnitsAction() override;
    void Begin() override;
    void Update() override;

    MoveUnitsCommand& GetEvent() const { return m_event; }
    bool IsByCarrier() const { return m_byCarrier != 0; }
    // Null on foot or before Begin.
    TaxiVisual* GetTaxiVisual() const { return m_taxi.Get(); }
    // Whether the move was refused by the rules when it began.
    bool WasSkipped() const { return m_skipped; }
    // The walk's or the carrier's landing has happened.
    bool HasLanded() const { return m_landed; }

    // Carrier callbacks.
    void OnPickUp();
    void OnDropOff();

private:
    bool IsLegal(const Player& player) const;
    void BeginOnFoot();
    void BeginByCarrier();
    void Depart();
    void Land();
    void UpdateOnFoot();
    void UpdateByCarrier();
    void FollowCarrier(float seconds);
    Vector3 TilePoint(const Tile& tile) const;

    int32_t m_flightChannel = 0;
    MoveUnitsCommand& m_event;
    uint8_t m_byCarrier;
    OwnedPtr<TaxiVisual> m_taxi;
    SharedPtr<SoundContainer1D> m_flightSound;
    float m_cameraDistance = -1.0f;
    float m_cameraPhaseTime = 0.0f;
    OwnedPtr<PausableTimer> m_flightTimer;
    OwnedPtr<PausableTimer> m_walkTimer;
    int32_t m_followPhase = 5;
    // The camera glide: duration, start and end speed, start and end point.
    float m_glideDuration = 0.0f;
    float m_glideStartSpeed = 0.0f;
    float m_glideEndSpeed = 0.0f;
    Vector3 m_glideStart;
    Vector3 m_glideEnd;
    bool m_glideRunning = false;
    bool m_followFinished = false;
    OwnedPtr<ShellFlightPath> m_walkPath;
    Vector3 m_trailPosition;
    uint32_t m_walkChannel = 0;
    SharedPtr<SoundContainer3D> m_walkSound;
    int32_t m_sourceTile = -1;
    int32_t m_targetTile = -1;
    bool m_skipped = false;
    bool m_landed = false;
    bool m_departed = false;
};

// The distance a glide has covered after t seconds: it starts at speed p and ends at speed q, covering
// distance d in duration T (a slowing glide cruises at p first, a quickening one cruises at q last).
float GetGlideDistance(float t, float duration, float startSpeed, float endSpeed, float distance);
