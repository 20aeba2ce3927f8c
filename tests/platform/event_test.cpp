/*
 * Runs listeners that record their calls, then compares the record with the expected order. A
 * subscription lives as long as the Connection that Connect returned, unless Disconnect ends it
 * sooner or Release lets it outlast that object. The later tests cover lists changed from inside a
 * running call, events that die before or during a call, throwing listeners, and copied or moved
 * events.
 */
#include "platform/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/log.h"

namespace bramble::platform {
namespace {

TEST(Event, ListenersRunInConnectionOrderUntilTheirConnectionGoes) {
    Event<int, const std::string&> e;
    std::vector<std::string> calls;
    Connection a = e.Connect([&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
    {
        Connection b = e.Connect([&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
        e.Invoke(1, "x");
        EXPECT_TRUE(b.connected());
        EXPECT_EQ(e.listenerCount(), 2u);
    }
    e(2, "y");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1x", "a2y"}));

    a.Disconnect();
    EXPECT_FALSE(a.connected());
    e.Invoke(3, "z");
    EXPECT_EQ(calls.size(), 3u);

    // Moving a connection moves the subscription; Release hands it to the event.
    Connection moved = e.Connect([&](int, const std::string&) { calls.push_back("m"); });
    Connection target = std::move(moved);
    EXPECT_FALSE(moved.connected());
    EXPECT_TRUE(target.connected());
    {
        Connection kept = e.Connect([&](int, const std::string&) { calls.push_back("k"); });
        // kept is destroyed at the closing brace; without Release that would end the subscription
        // and "k" would be missing from the record below.
        kept.Release();
    }
    e.Invoke(4, "");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1x", "a2y", "m", "k"}));
}

TEST(Event, ChangesDuringACallTakeEffectSafely) {
    Event<> e;
    std::vector<std::string> calls;
    // These exist before the listeners because the lambdas capture them by reference and reassign
    // or disconnect them while the event is running.
    Connection second;
    Connection late;
    Connection self;
    Connection first = e.Connect([&] {
        calls.push_back("first");
        second.Disconnect();  // a later listener removed mid-call is not called
        late = e.Connect([&] { calls.push_back("late"); });
    });
    second = e.Connect([&] { calls.push_back("second"); });
    self = e.Connect([&] {
        calls.push_back("self");
        self.Disconnect();  // removing itself while running
    });
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "self"}));
    calls.clear();
    // If first stayed connected, the next call would run it again and replace the connection held
    // in late. The listener added during the first call runs only from the second one on.
    first.Disconnect();
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
}

TEST(Event, ConnectionsOutliveTheirEventHarmlessly) {
    Connection c;
    {
        auto e = std::make_unique<Event<>>();
        c = e->Connect([] {});
        EXPECT_TRUE(c.connected());
    }
    EXPECT_FALSE(c.connected());
    c.Disconnect();

    // A listener may destroy the event that calls it.
    auto owned = std::make_unique<Event<>>();
    int after = 0;
    Connection killer = owned->Connect([&] { owned.reset(); });
    Connection next = owned->Connect([&] { ++after; });
    owned->Invoke();
    EXPECT_EQ(owned, nullptr);
    // The call in progress still reaches the remaining listener although the event was destroyed
    // by the one before it.
    EXPECT_EQ(after, 1);
}

TEST(Event, GuardedCallsLogAndGoOnWhilePlainCallsPropagate) {
    Event<> e;
    int reached = 0;
    Connection bad = e.Connect([] { throw std::runtime_error("listener failed"); });
    Connection good = e.Connect([&] { ++reached; });
    log::Capture capture;
    e.InvokeGuarded();
    EXPECT_EQ(reached, 1);
    EXPECT_TRUE(capture.contains("listener failed"));
    EXPECT_THROW(e.Invoke(), std::runtime_error);
    // Still 1: the exception left Invoke at the first listener, so the second was not reached this
    // time.
    EXPECT_EQ(reached, 1);
}

TEST(Event, CopiesHaveNoListenersAndMovesKeepThem) {
    Event<> e;
    int calls = 0;
    Connection c = e.Connect([&] { ++calls; });
    Event<> copy = e;
    copy.Invoke();
    EXPECT_EQ(calls, 0);
    Event<> moved = std::move(e);
    moved.Invoke();
    EXPECT_EQ(calls, 1);
    // The connection was made on e, yet it controls the listener now held by moved.
    c.Disconnect();
    moved.Invoke();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace bramble::platform
