#include "MessageTestRig.h"

#include <gtest/gtest.h>

#include <memory>

using namespace MessageTest;

TEST(MessageRouter, ANewRouterHasTheFourteenTypesAtFourBits)
{
    RouterRig rig;
    EXPECT_EQ(rig.router.GetRegistry().GetTypeCount(), 14u);
    EXPECT_EQ(rig.router.GetRegistry().GetIndexWidth(), 4u);
}

// Two routers, a listener on every type of each: a host change on the first reaches only the
// first's host-change listener; an ack that nobody hears is read and dropped.
TEST(MessageRouter, AMessageReachesOnlyItsOwnTypeOnItsOwnRouter)
{
    RouterRig first;
    RouterRig second;
    Recorder onFirst(first.router);
    Recorder onSecond(second.router);
    first.connection->offered = {{0x5C, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00}};
    first.router.Update();
    second.router.Update();
    EXPECT_EQ(onFirst.heard, (std::vector<uint32_t>{12}));
    EXPECT_TRUE(onSecond.heard.empty());

    RouterRig unheard;
    unheard.connection->offered = {{0x0D}, {0x0D}};
    unheard.router.Update();
    EXPECT_EQ(unheard.connection->offered.size(), 1u);
    EXPECT_EQ(unheard.router.GetRegistry().GetDroppedCount(), 0u);
}

TEST(MessageRouter, ListenersRunInConnectionOrderAndExpiredOnesAreSkipped)
{
    RouterRig rig;
    std::vector<int> calls;
    struct Listener
    {
        std::vector<int>* calls;
        int name;
        void On(const AckMessage&) { calls->push_back(name); }
    };
    Listener a{&calls, 1};
    Listener b{&calls, 2};
    MessageRouter::Listener<AckMessage> first = MakeDelegate(&a, &Listener::On);
    auto second = std::make_unique<MessageRouter::Listener<AckMessage>>(MakeDelegate(&b, &Listener::On));
    rig.router.Connect<AckMessage>(first);
    rig.router.Connect<AckMessage>(*second);
    rig.connection->offered = {{0x0D}, {0x0D}};
    rig.router.Update();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    // The owner of the second listener is gone (as a replaced endpoint), and nobody disconnected it.
    second.reset();
    rig.router.Update();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
}

TEST(MessageRouter, AfterItsOnlyListenerIsGoneNothingIsCalled)
{
    RouterRig rig;
    auto recorder = std::make_unique<Recorder>(rig.router);
    recorder.reset();
    rig.connection->offered = {{0x5C, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00}};
    rig.router.Update();
    EXPECT_TRUE(rig.connection->offered.empty());
}

TEST(MessageRouter, QueuedDatagramsGoWithTheRouter)
{
    auto connection = new NetTest::ScriptedConnection();
    const SharedPtr<DatagramConnection> shared(connection);
    {
        MessageRouter router(OwnedPtr<MessageRegistry>(new MessageRegistry(shared)));
        router.Send(AckMessage());
    }
    EXPECT_TRUE(connection->sent.empty());
}

// A listener may drop the router it is called from (its peer's last reference, say): the update
// that emitted returns without touching the router or its registry again, and what the listener
// queued on it is discarded unsent, as with any router destroyed with datagrams queued. Run under
// the address sanitiser, a touch of the freed registry fails this test.
TEST(MessageRouter, AListenerMayDestroyTheRouterThatCallsIt)
{
    auto* connection = new NetTest::ScriptedConnection();
    const SharedPtr<DatagramConnection> shared(connection);
    auto router = std::make_unique<MessageRouter>(OwnedPtr<MessageRegistry>(new MessageRegistry(shared)));
    struct Dropper
    {
        std::unique_ptr<MessageRouter>* router;
        int calls = 0;
        void On(const AckMessage&)
        {
            ++calls;
            (*router)->Send(AckMessage());
            router->reset();
        }
    };
    Dropper dropper{&router};
    const MessageRouter::Listener<AckMessage> listener = MakeDelegate(&dropper, &Dropper::On);
    router->Connect<AckMessage>(listener);
    connection->offered = {{0x0D}, {0x0D}};
    router->Update();
    EXPECT_EQ(router, nullptr);
    EXPECT_EQ(dropper.calls, 1);
    EXPECT_TRUE(connection->sent.empty());
    EXPECT_EQ(connection->offered.size(), 1u);
}
