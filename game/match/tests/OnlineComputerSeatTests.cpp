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

// The game's window stays a person's: the End turn button can end the seat's turn while its plan
// still thinks. That plan must go with its turn, or its thread thinks on into the next one and
// shares the host's evaluation budget with a computer seat's plan, which every peer must make alike.
TEST(OnlineComputerSeat, APlanGoesWithTheTurnItWasMadeFor)
{
    ControllerRig rig(2);
    ScriptedController& controller = rig.Start(kGameModeOnline, {kSlotLocalHuman, kSlotPublicOnline});
    controller.frameSeconds = 0.5f;
    MatchSession& session = rig.Session();
    OnlineComputerSeat seat(rig.game, 1);
    HeldPlans held;
    for (int frame = 0; frame < 10 && !seat.IsThinking(); ++frame)
    {
        controller.Update();
        seat.Update(controller);
    }
    ASSERT_TRUE(seat.IsThinking());
    ASSERT_EQ(session.GetCurrentPlayer(), 0u);
    EXPECT_TRUE(session.IsTurnTimerStopped());

    // The person's click on End turn.
    EndCurrentTurn(controller, true);
    for (int frame = 0; frame < 10 && session.GetCurrentPlayer() == 0; ++frame)
    {
        controller.Update();
        seat.Update(controller);
    }
    ASSERT_EQ(session.GetCurrentPlayer(), 1u);
    controller.Update();
    seat.Update(controller);
    EXPECT_FALSE(seat.IsThinking());
}
} // namespace

// While the computer plays the seat, the turn passes in the state a computer's turn uses: the
// person's End turn (and every other click or key) posts nothing between the plan's records.
TEST(OnlineComputerSeat, ThePersonsEndTurnIsNotReadWhileTheComputerPlaysTheSeat)
{
    for (const bool computerPlays : {false, true})
    {
        SCOPED_TRACE(computerPlays ? "computer plays" : "person plays");
        ControllerRig rig(2);
        ScriptedController& controller = rig.Start(kGameModeOnline, {kSlotLocalHuman, kSlotPublicOnline});
        controller.SetLocalTurnsPlayedByComputer(computerPlays);
        controller.frameSeconds = 0.5f;
        MatchSession& session = rig.Session();
        OnlineComputerSeat seat(rig.game, 1);
        HeldPlans held;
        for (int frame = 0; frame < 10 && !seat.IsThinking(); ++frame)
        {
            controller.Update();
            seat.Update(controller);
        }
        ASSERT_TRUE(seat.IsThinking());
        // The interaction state follows the turn's start a frame later.
        for (int frame = 0; frame < 3; ++frame)
        {
            controller.Update();
            seat.Update(controller);
        }
        ASSERT_EQ(session.GetCurrentPlayer(), 0u);
        EXPECT_EQ(controller.GetInteractionStateMachine()->GetCurrentIndex(),
                  computerPlays ? kInteractionIdle : kInteractionMoveUnits);

        rig.ui.GetReleasedSignal().Emit(String("btnEndTurn"));
        for (int frame = 0; frame < 10 && session.GetCurrentPlayer() == 0; ++frame)
        {
            controller.Update();
            seat.Update(controller);
        }
        EXPECT_EQ(session.GetCurrentPlayer(), computerPlays ? 0u : 1u);
    }
}
