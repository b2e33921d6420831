// The computer that plays the local person's seat of an online match.

#include "ControllerTestSupport.h"
#include "ai/AiThreadJob.h"
#include "events/TurnEvents.h"
#include "match/OnlineComputerSeat.h"

#include <gtest/gtest.h>

namespace
{
// Plans stay "thinking" while held, whatever their thread does; released however the test ends.
struct HeldPlans
{
    HeldPlans() { SetAiPlansHeldForTesting(true); }
    ~HeldPlans() { SetAiPlansHeldForTesting(false); }
    HeldPlans(const HeldPlans&) = delete;
    HeldPlans& operator=(const HeldPlans&) = delete;
};

// A two-seat online match whose local seat has its computer, plans held; the frames step the window
// and the seat together. Started, it has run until the seat's first plan thinks.
struct SeatRig
{
    explicit SeatRig(bool localTurnsPlayedByComputer)
        : controller(Started(rig, localTurnsPlayedByComputer)), session(rig.Session()), seat(rig.game, 1)
    {
        Frames(10, [this] { return !seat.IsThinking(); });
    }

    // At most `frames` frames, while `going` holds.
    template <typename Going> void Frames(int frames, Going going)
    {
        for (int frame = 0; frame < frames && going(); ++frame)
        {
            controller.Update();
            seat.Update(controller);
        }
    }

    static ScriptedController& Started(ControllerRig& rig, bool localTurnsPlayedByComputer)
    {
        ScriptedController& controller = rig.Start(kGameModeOnline, {kSlotLocalHuman, kSlotPublicOnline});
        controller.SetLocalTurnsPlayedByComputer(localTurnsPlayedByComputer);
        controller.frameSeconds = 0.5f;
        return controller;
    }

    ControllerRig rig{2};
    ScriptedController& controller;
    MatchSession& session;
    OnlineComputerSeat seat;
    HeldPlans held;
};

// The game's window stays a person's: the End turn button can end the seat's turn while its plan
// still thinks. That plan must go with its turn, or its thread thinks on into the next one and
// shares the host's evaluation budget with a computer seat's plan, which every peer must make alike.
TEST(OnlineComputerSeat, APlanGoesWithTheTurnItWasMadeFor)
{
    SeatRig r(false);
    ASSERT_TRUE(r.seat.IsThinking());
    ASSERT_EQ(r.session.GetCurrentPlayer(), 0u);
    EXPECT_TRUE(r.session.IsTurnTimerStopped());

    // The person's click on End turn.
    EndCurrentTurn(r.controller, true);
    r.Frames(10, [&] { return r.session.GetCurrentPlayer() == 0; });
    ASSERT_EQ(r.session.GetCurrentPlayer(), 1u);
    r.Frames(1, [] { return true; });
    EXPECT_FALSE(r.seat.IsThinking());
}
} // namespace

// While the computer plays the seat, the turn passes in the state a computer's turn uses: the
// person's End turn (and every other click or key) posts nothing between the plan's records.
TEST(OnlineComputerSeat, ThePersonsEndTurnIsNotReadWhileTheComputerPlaysTheSeat)
{
    for (const bool computerPlays : {false, true})
    {
        SCOPED_TRACE(computerPlays ? "computer plays" : "person plays");
        SeatRig r(computerPlays);
        ASSERT_TRUE(r.seat.IsThinking());
        // The interaction state follows the turn's start a frame later.
        r.Frames(3, [] { return true; });
        ASSERT_EQ(r.session.GetCurrentPlayer(), 0u);
        EXPECT_EQ(r.controller.GetInteractionStateMachine()->GetCurrentIndex(),
                  computerPlays ? kInteractionIdle : kInteractionMoveUnits);

        r.rig.ui.GetReleasedSignal().Emit(String("btnEndTurn"));
        r.Frames(10, [&] { return r.session.GetCurrentPlayer() == 0; });
        EXPECT_EQ(r.session.GetCurrentPlayer(), computerPlays ? 0u : 1u);
    }
}
