// Delayed calls, timed sequences, events and the shared random generator.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/log/log.h"
#include "engine/random/random.h"

using engine::Component;
using engine::Engine;
using engine::GameObject;

namespace {

// Adds nothing to Component: the delayed calls and sequences under test are started and cancelled
// through the component that owns them, so the tests need one to attach.
struct Host : Component {};

// Each test gets its own engine with one object and one component on it. Callbacks append to
// calls, so a comparison checks both which ones ran and in what order.
class TimersTest : public ::testing::Test {
protected:
    void SetUp() override { engine::log::SetEcho(false); }
    // Steps whole frames. With the default dt a frame is a tenth of a second, so Run(3) moves the
    // clock by about 0.3 s.
    void Run(int frames, float dt = 0.1f) {
        for (int i = 0; i < frames; ++i) engine.Step(dt);
    }
    // Members initialise in declaration order, and object and host are references obtained through
    // engine, so engine has to stay first.
    Engine engine;
    GameObject& object = engine.CreateObject("host");
    Host& host = object.AddComponent<Host>();
    std::vector<std::string> calls;
};

TEST_F(TimersTest, DelayedCallsRunByNameAndCanBeCancelled) {
    host.Schedule("A", 0.25f, [&] { calls.push_back("A"); });
    host.Schedule("B", 0.15f, [&] { calls.push_back("B"); });
    host.Schedule("C", 0.15f, [&] { calls.push_back("C"); });
    EXPECT_TRUE(host.IsScheduled("A"));
    host.Cancel("C");
    // At 0.2 s B (0.15) is due, C is cancelled and A (0.25) still waits. The third frame reaches
    // 0.3 s and runs A, after which its name no longer counts as scheduled.
    Run(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"B"}));
    Run(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"B", "A"}));
    EXPECT_FALSE(host.IsScheduled("A"));
}

TEST_F(TimersTest, DelayedCallsFollowGameTime) {
    host.Schedule("A", 0.5f, [&] { calls.push_back("A"); });
    // At scale 0 the ten frames add no game time, so all of the 0.5 s delay is left and takes five
    // more frames at scale 1.
    engine.clock().SetTimeScale(0.0f);
    Run(10);
    EXPECT_TRUE(calls.empty());
    engine.clock().SetTimeScale(1.0f);
    Run(5);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(TimersTest, BecomingInactiveCancelsCallsAndSequences) {
    host.Schedule("A", 0.1f, [&] { calls.push_back("A"); });
    host.StartSequence(engine::Sequence().Then(0.1f, [&] { calls.push_back("step"); }));
    // No frame runs between the two switches, so the cancelling must happen in SetActive itself.
    // Being active again does not bring back the call or the sequence, though both would be due at
    // 0.1 s.
    object.SetActive(false);
    object.SetActive(true);
    Run(5);
    EXPECT_TRUE(calls.empty());
}

TEST_F(TimersTest, ACallMayScheduleItselfAgainForALaterFrame) {
    // The lambda refers to this local variable by reference, so tick must outlive the last
    // scheduled call. The third run sees a size of 3 and stops the chain.
    std::function<void()> tick = [&] {
        calls.push_back("tick");
        if (calls.size() < 3) host.Schedule("tick", 0.0f, tick);
    };
    host.Schedule("tick", 0.0f, tick);
    Run(1);
    EXPECT_EQ(calls.size(), 1u);  // not again within the same frame
    Run(5);
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(TimersTest, SequenceWaitsBeforeEachStepAndCatchesUpInLongFrames) {
    // Delays add up: 0.1 + 0.8 puts "one" at 0.9 s, and another 0.2 puts "two" at 1.1 s. The long
    // step ends at 1.9 s, which finishes the sequence and its id stops running.
    const int id = host.StartSequence(engine::Sequence()
                                          .Wait(0.1f)
                                          .Then(0.8f, [&] { calls.push_back("one"); })
                                          .Then(0.2f, [&] { calls.push_back("two"); }));
    Run(8);  // 0.8 s
    EXPECT_TRUE(calls.empty());
    Run(1);  // 0.9 s
    EXPECT_EQ(calls, (std::vector<std::string>{"one"}));
    EXPECT_TRUE(host.SequenceRunning(id));
    engine.Step(1.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(host.SequenceRunning(id));

    calls.clear();
    host.StartSequence(engine::Sequence().Then(0.1f, [&] { calls.push_back("a"); }).Then(0.1f, [&] { calls.push_back("b"); }));
    engine.Step(1.0f);  // both steps fell due in one frame: in order
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
}

TEST_F(TimersTest, LoopingSequenceRunsUntilStopped) {
    // One round lasts 0.2 s, so ten frames (1.0 s) give five puffs, the fifth falling due on the
    // last frame.
    const int id = host.StartSequence(engine::Sequence().Then(0.2f, [&] { calls.push_back("puff"); }).Loop());
    Run(10);
    EXPECT_EQ(calls.size(), 5u);
    host.StopSequence(id);
    Run(10);
    EXPECT_EQ(calls.size(), 5u);
}

// The frame step skips its timer pass while nothing can be due: every way a sooner call or
// step can appear while a later one waits must still be heard, in its own frame.
TEST_F(TimersTest, ASoonerCallOrStepIsHeardWhileALaterOneWaits) {
    struct Case {
        const char* name;
        std::function<void()> add;  // after 0.3 s, with a call due at 1.0 s waiting
        std::vector<std::string> byHalfSecond;
    };
    const Case cases[] = {
        {"a call", [this] { host.Schedule("soon", 0.1f, [this] { calls.push_back("soon"); }); }, {"soon"}},
        {"a sequence", [this] { host.StartSequence(engine::Sequence().Then(0.1f, [this] { calls.push_back("step"); })); }, {"step"}},
        {"a call that schedules another",
         [this] {
             // A zero delay set from inside a call waits for the next frame, so "first" and
             // "second" take one each of the two frames before the comparison.
             host.Schedule("first", 0.0f, [this] {
                 calls.push_back("first");
                 host.Schedule("second", 0.0f, [this] { calls.push_back("second"); });
             });
         },
         {"first", "second"}},
        {"an engine-level destroy",
         [this] {
             // The destroy is timed by the engine, not by host. It falls due in the first frame
             // and the check at 0.15 s in the second, so the lookup comes after the object is
             // gone.
             engine.Destroy(engine.CreateObject("doomed"), 0.1f);
             host.Schedule("check", 0.15f, [this] { calls.push_back(engine.FindObject("doomed") ? "kept" : "gone"); });
         },
         {"gone"}},
        {"the waiting call cancelled, a sooner one set",
         [this] {
             // Reuses the name of the waiting call, so the new, shorter delay must count and not
             // the cancelled 1.0 s.
             host.Cancel("late");
             host.Schedule("late", 0.1f, [this] { calls.push_back("late, sooner"); });
         },
         {"late, sooner"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        host.CancelAll();
        host.StopAllSequences();
        // calls is already cleared here, so anything left from the previous case that still ran in
        // this frame would show up in the comparison below.
        Run(1);
        host.Schedule("late", 1.0f, [this] { calls.push_back("late"); });
        Run(3);
        c.add();
        // Three frames before the addition and two after it make 0.5 s, half of the waiting call's
        // delay.
        Run(2);
        EXPECT_EQ(calls, c.byHalfSecond);
        // Brings the total to 1.3 s, past the 1.0 s at which "late" is due.
        Run(8);
        // The case that cancels the original "late" ends with "late, sooner" instead; it is
        // recognised by the word in its name.
        if (std::string(c.name).find("cancelled") == std::string::npos) {
            EXPECT_EQ(calls.back(), "late") << "the waiting one still comes";
        }
    }
}

TEST(EventTest, RaisesInOrderAndSurvivesRemovalDuringRaise) {
    struct Listener {
        std::vector<int>* log;
        int id;
        void On() { log->push_back(id); }
    };
    std::vector<int> log;
    engine::Event<> ev;
    Listener a{&log, 1}, b{&log, 2}, c{&log, 3};
    ev.Add(&a, &Listener::On);
    // Declared before the Add because the lambda captures it by reference. By the time Raise runs
    // the lambda, it holds the id that Add returned.
    int selfRemoving = 0;
    selfRemoving = ev.Add([&] {
        log.push_back(9);
        ev.Remove(selfRemoving);
        ev.Remove(&c, &Listener::On);  // another, not yet called
        ev.Add(&b, &Listener::On);      // first called by the next raise
    });
    ev.Add(&c, &Listener::On);
    // Listener 1 runs, then the lambda logs 9 and changes the list: c is skipped although its turn
    // had not come, and b waits. The next raise therefore gives 1, 2.
    ev.Raise();
    EXPECT_EQ(log, (std::vector<int>{1, 9}));
    log.clear();
    ev.Raise();
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    ev.Remove(&a, &Listener::On);
    ev.Remove(&b, &Listener::On);
    EXPECT_TRUE(ev.empty());
    ev.Raise();  // empty: nothing
}

TEST(RandomTest, SameSeedSameSequenceOnEveryPlatform) {
    engine::random::Generator g(42);
    // Pinned values: the algorithm must not change under any compiler or library.
    const uint32_t expected[4] = {g.NextU32(), g.NextU32(), g.NextU32(), g.NextU32()};
    // A braced list is evaluated left to right, so expected holds the draws in order and a second
    // generator with the same seed must repeat them.
    engine::random::Generator again(42);
    for (uint32_t e : expected) EXPECT_EQ(again.NextU32(), e);
    // Checked against an independent implementation of xoshiro128** seeded by splitmix32.
    engine::random::Generator seeded(7);
    EXPECT_EQ(seeded.NextU32(), 1004282400u);
    // Taken from the same generator after the raw draw above, so the order of these two checks
    // matters.
    EXPECT_EQ(seeded.Range(0, 100), 51);
    EXPECT_EQ(engine::random::Generator(0).Range(0, 4), 3);
}

TEST(RandomTest, IntegerDrawsExcludeTheUpperEndFloatDrawsStayWithinBothEnds) {
    engine::random::Generator g(3);
    // Comparing the whole set at the end shows that each of 0 to 3 turned up and that 4 never did.
    // The fixed seed makes the outcome the same on every run.
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = g.Range(8, 10);
        ASSERT_TRUE(v == 8 || v == 9) << v;
        seen.insert(g.Range(0, 4));
        // The float arguments select the other overload, whose upper end is allowed, hence LE and
        // not LT below.
        const float f = g.Range(-8.5f, 8.5f);
        ASSERT_GE(f, -8.5f);
        ASSERT_LE(f, 8.5f);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(g.Range(5, 5), 5);  // an empty range gives its lower end
    EXPECT_EQ(g.Range(2.0f, 2.0f), 2.0f);
}

}  // namespace
