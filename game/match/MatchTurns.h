#pragma once
// The turn driving of a running match: the turn start with its income and the computer's turn, the
// end of a turn, and each frame's timer step with the countdown sounds and the time-out. It is also
// the HUD on which the session shows its turn changes.

#include "Core/SharedPtr.h"
#include "model/MatchSession.h"

#include <cstdint>

class MatchController;
class SoundContainer;

// Which timer sound a frame of the countdown plays (at most one).
enum CountdownSound : int32_t
{
    kCountdownNone = 0,
    kCountdownTick = 1,
    kCountdownClock20 = 2,
};

// The first whole second i = 1..10 with old >= i and new <= i gives a tick; otherwise crossing 20
// gives the clock-20 sound.
CountdownSound ChooseCountdownSound(float oldTime, float newTime);

class MatchTurns final : public SessionDisplay
{
public:
    // Made with each session the controller takes; shows the session's changes on the controller's HUD.
    MatchTurns(MatchController& controller, MatchSession& session);
    ~MatchTurns() override;
    MatchTurns(const MatchTurns&) = delete;
    MatchTurns& operator=(const MatchTurns&) = delete;

    // The turn cycle (main thread; called by the turn actions and the controller).
    void StartTurn();
    void EndTurn();
    // Per frame: timer step, countdown sounds and the time-out.
    void Update();

    // The container that plays the sound (the cash sound for kCountdownNone).
    const SoundContainer& GetTimerSound(CountdownSound sound) const;

    void ShowTurnIncome(int32_t income) override;
    void ShowTileActiveSoldiers(uint32_t tile, uint32_t count) override;
    void ShowTileActiveShells(uint32_t tile, uint32_t count) override;

private:
    void PayTurnIncome(Player& player);
    void PlayCountdownSounds(float oldTime, float newTime);

    MatchController& m_controller;
    MatchSession& m_session;
    SharedPtr<SoundContainer> m_clock20Sound;
    SharedPtr<SoundContainer> m_countdownSound;
    SharedPtr<SoundContainer> m_cashSound;
};
