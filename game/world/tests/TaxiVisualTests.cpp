// The carrier's pick-up and drop-off moments fire once each, in order, whatever the frame lengths.

#include "Core/Delegate.h"
#include "model/Tile.h"
#include "world/TaxiVisual.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Moments
{
    void PickUp() { log += "P"; }
    void DropOff() { log += "D"; }
    std::string log;
};

TEST(TaxiVisual, EachMomentFiresOnceWhateverTheFrames)
{
    for (float frame : {1.0f / 144.0f, 1.0f / 30.0f, 0.9f, 100.0f})
    {
        SCOPED_TRACE(frame);
        Tile source(0, TilePosition{0, 0});
        Tile target(5, TilePosition{3, 2});
        Moments moments;
        TaxiVisual taxi(nullptr, nullptr, source, target, 0, MakeDelegate(&moments, &Moments::PickUp),
                        MakeDelegate(&moments, &Moments::DropOff));
        // Nothing moves before the start.
        taxi.Update(frame);
        EXPECT_EQ(taxi.GetPhase(), kTaxiFlyingToSource);
        taxi.Start();
        int frames = 0;
        for (; !taxi.IsFinished() && frames < 100000; ++frames)
        {
            taxi.Update(frame);
            EXPECT_EQ(moments.log.size() >= 1, taxi.GetPhase() >= kTaxiFlyingWithSoldiers || taxi.IsFinished());
        }
        EXPECT_TRUE(taxi.IsFinished());
        EXPECT_EQ(moments.log, "PD");
        EXPECT_EQ(taxi.GetPhase(), kTaxiFlyingAway);
        taxi.Update(frame);
        EXPECT_EQ(moments.log, "PD");
    }
}
} // namespace
