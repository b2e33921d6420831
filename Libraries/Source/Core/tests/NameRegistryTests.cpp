/*
 * Follows names from the construction of a HashedName through NameRegistry to the connected
 * delegates. Two recorders listen for different spans, and their logs show who was told what and
 * in which order. Both are disconnected before the test ends, because the registry is reached
 * through static calls while the recorders are locals.
 */
#include "Core/Delegate.h"
#include "Core/HashedName.h"
#include "Core/NameRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
struct Recorder
{
    std::vector<std::pair<std::string, uint64_t>> heard;
    void OnName(String text, uint64_t hash) { heard.emplace_back(text.Text(), hash); }
};

TEST(NameRegistry, AnnouncesNamesBuiltFromTextToConnectedListeners)
{
    EXPECT_FALSE(NameRegistry::HasListeners());
    HashedName quiet("nobody listens");
    EXPECT_EQ(quiet.Value(), HashText("nobody listens"));

    Recorder first;
    Recorder second;
    NameRegistry::Listener firstListener = MakeDelegate(&first, &Recorder::OnName);
    NameRegistry::Listener secondListener = MakeDelegate(&second, &Recorder::OnName);
    NameRegistry::Connect(firstListener);
    NameRegistry::Connect(secondListener);

    HashedName fromText("ShadowCamera");
    HashedName fromString(String("Game"));
    // Built from a number, so there is no text to announce; neither expected list contains it.
    [[maybe_unused]] HashedName fromValue(uint64_t{42});

    // Both delegates bind the same method and differ only in their object, so removal has to match
    // the object too.
    NameRegistry::Disconnect(firstListener);
    HashedName late("late");
    NameRegistry::Disconnect(secondListener);
    EXPECT_FALSE(NameRegistry::HasListeners());

    using Heard = std::vector<std::pair<std::string, uint64_t>>;
    EXPECT_EQ(first.heard, (Heard{{"ShadowCamera", 0xC4F76648421189BEull}, {"Game", HashText("Game")}}));
    EXPECT_EQ(second.heard, (Heard{{"ShadowCamera", 0xC4F76648421189BEull},
                                   {"Game", HashText("Game")},
                                   {"late", HashText("late")}}));
}
} // namespace
