#include "Core/Signal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// A listener that writes its name into a shared log when called, and can act on a signal then.
struct Listener
{
    Listener(std::string* log, char name)
        : m_log(log), m_name(name), m_delegate(MakeDelegate(this, &Listener::OnSignal))
    {
    }

    void OnSignal(int value)
    {
        *m_log += m_name;
        *m_log += static_cast<char>('0' + value);
        if (m_action)
        {
            m_action();
        }
    }

    std::string* m_log;
    char m_name;
    std::function<void()> m_action;
    SignalListener<int> m_delegate;
};

struct SignalTest : testing::Test
{
    std::string log;
    Signal<int> signal;
    Listener a{&log, 'A'};
    Listener b{&log, 'B'};
    Listener c{&log, 'C'};
};

enum class Emission
{
    Copy,
    Direct
};

void Send(Signal<int>& signal, Emission emission, int value)
{
    if (emission == Emission::Copy)
    {
        signal.Emit(value);
    }
    else
    {
        signal.EmitDirect(value);
    }
}

TEST_F(SignalTest, CallsInConnectionOrderAndDisconnectRemovesOne)
{
    for (Emission emission : {Emission::Copy, Emission::Direct})
    {
        log.clear();
        Send(signal, emission, 0); // no listeners: nothing called
        EXPECT_EQ(log, "");

        signal.Connect(a.m_delegate);
        signal.Connect(b.m_delegate);
        signal.Connect(a.m_delegate); // twice connected: called twice
        Send(signal, emission, 1);
        EXPECT_EQ(log, "A1B1A1");

        signal.Disconnect(a.m_delegate);
        Send(signal, emission, 2);
        EXPECT_EQ(log, "A1B1A1B2A2");

        signal.Disconnect(c.m_delegate); // not connected: nothing changes
        signal.Disconnect(a.m_delegate);
        signal.Disconnect(b.m_delegate);
        Send(signal, emission, 3);
        EXPECT_EQ(log, "A1B1A1B2A2");
        EXPECT_EQ(signal.GetListeners().Size(), 0u);
    }
}

// What each emission does when the first listener changes the list while it is being called.
TEST_F(SignalTest, ChangesDuringEmission)
{
    struct Case
    {
        const char* name;
        Emission emission;
        int change; // 0 A disconnects B, 1 A connects C, 2 A disconnects itself
        const char* firstEmission;
        const char* secondEmission;
    };
    const Case cases[] = {
        {"copy, disconnect other", Emission::Copy, 0, "A1B1", "A2"},
        {"copy, connect", Emission::Copy, 1, "A1B1", "A2B2C2"},
        {"copy, disconnect self", Emission::Copy, 2, "A1B1", "B2"},
        {"direct, disconnect other", Emission::Direct, 0, "A1", "A2"},
        {"direct, connect", Emission::Direct, 1, "A1B1C1", "A2B2C2"},
        {"direct, disconnect self", Emission::Direct, 2, "A1B1", "B2"},
    };
    for (const Case& c : cases)
    {
        Signal<int> local;
        log.clear();
        bool done = false;
        a.m_action = [&]
        {
            if (done)
            {
                return;
            }
            done = true;
            if (c.change == 0)
            {
                local.Disconnect(b.m_delegate);
            }
            else if (c.change == 1)
            {
                local.Connect(this->c.m_delegate);
            }
            else
            {
                local.Disconnect(a.m_delegate);
            }
        };
        local.Connect(a.m_delegate);
        local.Connect(b.m_delegate);
        Send(local, c.emission, 1);
        EXPECT_EQ(log, c.firstEmission) << c.name;
        log.clear();
        Send(local, c.emission, 2);
        EXPECT_EQ(log, c.secondEmission) << c.name;
    }
}

TEST_F(SignalTest, ListenerThatDiedWhileConnectedIsSkipped)
{
    for (Emission emission : {Emission::Copy, Emission::Direct})
    {
        log.clear();
        auto* doomed = new Listener(&log, 'D');
        signal.Connect(a.m_delegate);
        signal.Connect(doomed->m_delegate);
        signal.Connect(b.m_delegate);
        delete doomed; // released without disconnecting
        Send(signal, emission, 5);
        EXPECT_EQ(log, "A5B5");
        EXPECT_EQ(signal.GetListeners().Size(), 2u); // its entry is dropped
        signal.Disconnect(a.m_delegate);
        signal.Disconnect(b.m_delegate);
    }
}

TEST_F(SignalTest, ListenerDiesDuringEmission)
{
    // D is released by A's call: both walks see it gone and skip it.
    for (Emission emission : {Emission::Copy, Emission::Direct})
    {
        Signal<int> local;
        log.clear();
        auto* doomed = new Listener(&log, 'D');
        a.m_action = [&doomed]
        {
            delete doomed;
            doomed = nullptr;
        };
        local.Connect(a.m_delegate);
        local.Connect(doomed->m_delegate);
        local.Connect(c.m_delegate);
        Send(local, emission, 1);
        EXPECT_EQ(log, "A1C1");
        a.m_action = nullptr;
    }
}

TEST_F(SignalTest, ListenerMayDestroyTheSignal)
{
    for (Emission emission : {Emission::Copy, Emission::Direct})
    {
        log.clear();
        auto* owned = new Signal<int>;
        a.m_action = [&owned]
        {
            delete owned;
            owned = nullptr;
        };
        owned->Connect(a.m_delegate);
        owned->Connect(b.m_delegate);
        Send(*owned, emission, 1);
        // The copy still reaches B; the live walk stops with its list.
        EXPECT_EQ(log, emission == Emission::Copy ? "A1B1" : "A1");
        EXPECT_EQ(owned, nullptr);
        a.m_action = nullptr;
    }
}

TEST_F(SignalTest, NestedDirectEmission)
{
    int depth = 0;
    a.m_action = [&]
    {
        if (depth++ == 0)
        {
            signal.Disconnect(b.m_delegate);
            signal.EmitDirect(9);
            signal.Connect(b.m_delegate);
        }
    };
    signal.Connect(a.m_delegate);
    signal.Connect(b.m_delegate);
    signal.Connect(c.m_delegate);
    signal.EmitDirect(1);
    // Inner walk: A9 C9; outer then goes on with C, then the re-connected B.
    EXPECT_EQ(log, "A1A9C9C1B1");
}

// A class with two bases: a delegate to a member of the second base needs the object address adjusted.
struct First
{
    virtual ~First() = default;
    int m_first = 100;
};

struct Second
{
    virtual ~Second() = default;
    int Add(int x) { return m_second + x; }
    int Sum4(int a, int b, int c, int d) const { return m_second + a + b + c + d; }
    void Sum5(int a, int b, int c, int d, int e) { m_second += a + b + c + d + e; }
    int m_second = 20;
};

struct Both : First, Second
{
    int Total() { return m_first + m_second; }
};

TEST(Delegate, BindsObjectAndMemberFunction)
{
    Both both;
    SharedPtr<Delegate<int(int)>> add = MakeDelegate(&both, &Second::Add);
    EXPECT_EQ(add->Invoke(3), 23);

    SharedPtr<Delegate<int()>> total = MakeDelegate(&both, &Both::Total);
    EXPECT_EQ(total->Invoke(), 120);

    const Both& constBoth = both;
    SharedPtr<Delegate<int(int, int, int, int)>> sum4 = MakeDelegate(&constBoth, &Second::Sum4);
    EXPECT_EQ(sum4->Invoke(1, 2, 3, 4), 30);

    SharedPtr<Delegate<void(int, int, int, int, int)>> sum5 = MakeDelegate(&both, &Both::Sum5);
    sum5->Invoke(1, 1, 1, 1, 1);
    EXPECT_EQ(both.m_second, 25);

    // The delegate is the only thing the SharedPtr owns: the object is not deleted with it.
    WeakPtr<Delegate<int(int)>> weak(add);
    add = SharedPtr<Delegate<int(int)>>();
    EXPECT_TRUE(weak.IsExpired());
    EXPECT_EQ(both.m_first, 100);
}

TEST(Delegate, ServesAsListenerThroughTheBase)
{
    Both both;
    Signal<int, int, int, int, int> signal;
    SignalBase<int, int, int, int, int>& connectable = signal;
    SignalListener<int, int, int, int, int> listener = MakeDelegate(&both, &Second::Sum5);
    connectable.Connect(listener);
    signal.Emit(1, 2, 3, 4, 5);
    signal.EmitDirect(0, 0, 0, 0, 1);
    EXPECT_EQ(both.m_second, 36);
    connectable.Disconnect(listener);
    EXPECT_EQ(signal.GetListeners().Size(), 0u);
}

} // namespace
