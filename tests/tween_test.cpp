// Tweens: the eases, the tick's timing, stopping, failures, scene unloads and the manager.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/core.h"
#include "engine/log/log.h"
#include "game/presentation/tween/Tween.h"
#include "game/presentation/tween/TweenManager.h"

using Zentrik::Tween;
using Zentrik::TweenManager;
using Ease = Zentrik::Tween::Ease;

namespace {

// Both texts are compared with the log, so they have to match what the tween code writes.
const char* const kNoManager = "Attempted to make Tween without a TweenManager, so making one first";
const char* const kCaught = "Caught An Exception in a tween, so it's being stopped.";

// What a tween reported, tick by tick.
struct Trace {
    int starts = 0;
    std::vector<std::pair<float, float>> updates;  // (value, elapsed)
    int completes = 0;
};

// The callbacks hold the trace by reference, so it must outlive the tween's last tick. Callers may
// drop the returned pointer, because the manager's list keeps the tween alive.
std::shared_ptr<Tween> Traced(Trace& trace) {
    auto t = Tween::Create();
    t->SetOnStart([&trace] { ++trace.starts; })
        .SetOnUpdate([&trace](float v, float e) { trace.updates.emplace_back(v, e); })
        .SetOnComplete([&trace] { ++trace.completes; });
    return t;
}

// A tween is live while the manager's list holds it. This reads through the instance, so a manager
// must exist.
bool Live(const std::shared_ptr<Tween>& t) {
    for (const auto& x : TweenManager::instance->tweens) {
        if (x == t) return true;
    }
    return false;
}

// Gives each test its own engine and an empty log, since the log is shared by the whole process
// and the tests count messages in it. No manager is made here, which lets some tests watch the
// first tween make one.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetEcho(false);
        engine::log::Clear();
    }
    TweenManager& MakeManager() { return engine.CreateObject("TweenManager").AddComponent<TweenManager>(); }

    engine::Engine engine;
};

// Adds a manager up front, for tests where its creation would only get in the way.
class WithManager : public TweenTest {
protected:
    void SetUp() override {
        TweenTest::SetUp();
        manager = &MakeManager();
    }
    TweenManager* manager = nullptr;
};

// ---------------------------------------------------------------- eases

struct EaseCase {
    Ease ease;
    float start, end, t, expected, tolerance;
};

TEST_F(WithManager, EasesFollowTheirCurves) {
    const EaseCase cases[] = {
        {Ease::Linear, 2, 6, 0.25f, 3.0f, 0},
        {Ease::InQuad, 2, 6, 0.5f, 3.0f, 0},
        // The game's out-curves are 2t^2 - t^3 and 2t^3 - t^4, not the textbook ones.
        {Ease::OutQuad, 0, 1, 0.5f, 0.375f, 0},
        {Ease::OutQuad, 2, 6, 0.5f, 3.5f, 0},
        {Ease::OutCubic, 0, 1, 0.5f, 0.1875f, 0},
        {Ease::OutCubic, 2, 6, 0.5f, 2.75f, 0},
        {Ease::InCubic, 2, 6, 0.5f, 2.5f, 0},
        {Ease::InOutQuad, 0, 1, 0.25f, 0.125f, 0},
        {Ease::InOutQuad, 0, 1, 0.5f, 0.5f, 0},
        {Ease::InOutQuad, 0, 1, 0.75f, 0.875f, 0},
        {Ease::InOutQuad, 2, 6, 0.75f, 5.5f, 0},
        {Ease::InOutCubic, 2, 6, 0.25f, 2.25f, 0},
        {Ease::InOutCubic, 2, 6, 0.75f, 5.75f, 0},
        {Ease::Exponential, 0, 1, 0.25f, 0.6439f, 1e-4f},
        {Ease::Exponential, 0, 1, 0.5f, 0.8808f, 1e-4f},
        {Ease::Exponential, 0, 1, 0.75f, 0.9679f, 1e-4f},
        {Ease::Exponential, 0, 1, 1.0f, 1.0f, 1e-6f},
        {Ease::Exponential, 2, 6, 1.0f, 6.0f, 1e-5f},
        // Not `start`: these report 0.
        {Ease::None, 3, 5, 0.5f, 0.0f, 0},
        {Ease::Custom, 3, 5, 0.5f, 0.0f, 0},
        {static_cast<Ease>(10), 3, 5, 0.5f, 0.0f, 0},
        {static_cast<Ease>(-1), 3, 5, 0.5f, 0.0f, 0},
    };
    // Most results are start + (end - start) * curve. For OutQuad at 0.5 the curve is 0.5 - 0.125
    // = 0.375, so 2 to 6 gives 3.5; for OutCubic it is 0.25 - 0.0625 = 0.1875, which gives 2.75.
    for (const EaseCase& c : cases) {
        auto tween = Tween::Create();
        tween->SetStart(c.start).SetEnd(c.end).SetEase(c.ease);
        SCOPED_TRACE("ease " + std::to_string(static_cast<int>(c.ease)) + " t " + std::to_string(c.t));
        // A tolerance of 0 selects the comparison that allows a few units in the last place; it
        // does not ask for exact equality.
        if (c.tolerance == 0) {
            EXPECT_FLOAT_EQ(tween->GetValue(c.t), c.expected);
        } else {
            EXPECT_NEAR(tween->GetValue(c.t), c.expected, c.tolerance);
        }
    }
}

TEST_F(WithManager, UnsetCustomAndUnknownEasesReportZeroOnEveryTick) {
    for (Ease ease : {Ease::None, Ease::Custom, static_cast<Ease>(42)}) {
        Trace trace;
        Traced(trace)->SetStart(3).SetEnd(5).SetTime(1).SetEase(ease);
        // Four ticks of 0.25 s fill the duration of 1 s. An ease without a curve still updates on
        // each tick and completes on time; only its value is 0.
        for (int i = 0; i < 4; ++i) engine.Step(0.25f);
        ASSERT_EQ(trace.updates.size(), 4u);
        for (const auto& u : trace.updates) EXPECT_EQ(u.first, 0.0f);
        EXPECT_EQ(trace.completes, 1);
    }
}

// ---------------------------------------------------------------- timing

TEST_F(WithManager, LinearReachesItsEndOnTheCompletingTick) {
    Trace trace;
    auto t = Traced(trace);
    // The first tick is halfway through 0.5 s: 1 + 0.5 * 0.5 = 1.25. The second reaches the end,
    // reports 1.5 and completes in the same tick, after which the tween has left the list.
    t->SetStart(1).SetEnd(1.5f).SetTime(0.5f).SetEase(Ease::Linear);
    engine.Step(0.25f);
    ASSERT_EQ(trace.updates.size(), 1u);
    EXPECT_FLOAT_EQ(trace.updates[0].first, 1.25f);
    EXPECT_EQ(trace.completes, 0);
    EXPECT_TRUE(Live(t));
    engine.Step(0.25f);
    ASSERT_EQ(trace.updates.size(), 2u);
    EXPECT_FLOAT_EQ(trace.updates[1].first, 1.5f);
    EXPECT_EQ(trace.completes, 1);
    EXPECT_FALSE(Live(t));
    engine.Step(0.25f);
    EXPECT_EQ(trace.updates.size(), 2u);
    EXPECT_EQ(trace.completes, 1);
}

TEST_F(WithManager, DelayHoldsUpdatesAndElapsedCountsFromItsEnd) {
    Trace trace;
    // Start and end are left at their defaults, which the values below show to be 0 and 1. The
    // first update comes at 0.75 s, where 0.25 s of the 0.75 s have passed: a third.
    Traced(trace)->SetTime(0.75f).SetDelay(0.5f).SetEase(Ease::Linear);
    // currentTime after each tick: 0.25, 0.5, 0.75, 1.0, 1.25
    for (int i = 0; i < 4; ++i) engine.Step(0.25f);
    EXPECT_EQ(trace.starts, 1);
    ASSERT_EQ(trace.updates.size(), 2u);  // none while elapsed <= 0
    EXPECT_FLOAT_EQ(trace.updates[0].second, 0.25f);
    EXPECT_FLOAT_EQ(trace.updates[0].first, 1.0f / 3.0f);
    EXPECT_EQ(trace.completes, 0);
    engine.Step(0.25f);
    ASSERT_EQ(trace.updates.size(), 3u);
    EXPECT_FLOAT_EQ(trace.updates[2].first, 1.0f);
    EXPECT_FLOAT_EQ(trace.updates[2].second, 0.75f);
    EXPECT_EQ(trace.completes, 1);
    EXPECT_EQ(trace.starts, 1);
}

TEST_F(WithManager, TicksThatAddNoTimeRepeatOnStart) {
    Trace trace;
    Traced(trace)->SetEase(Ease::Linear);
    engine.clock().SetTimeScale(0);
    for (int i = 0; i < 3; ++i) engine.Step(0.1f);
    // At time scale 0 a tick adds nothing, so the tween still stands at its beginning and reports
    // its start again. The first tick that adds time reports it once more, which makes 4, and the
    // tick after that does not.
    EXPECT_EQ(trace.starts, 3);
    EXPECT_TRUE(trace.updates.empty());
    engine.clock().SetTimeScale(1);
    engine.Step(0.1f);
    engine.Step(0.1f);
    EXPECT_EQ(trace.starts, 4);
    EXPECT_EQ(trace.updates.size(), 2u);
}

TEST_F(WithManager, ZeroDurationCompletesOnTheFirstTick) {
    struct Case {
        float timeScale;
        std::size_t updates;
    };
    // With time running, elapsed / 0 is infinite and clamps to 1, so the end value is reported
    // once. With time stopped, elapsed stays 0 and no update comes, yet the tween still completes.
    for (Case c : {Case{1.0f, 1u}, Case{0.0f, 0u}}) {
        engine.clock().SetTimeScale(c.timeScale);
        Trace trace;
        auto t = Traced(trace);
        t->SetStart(2).SetEnd(4).SetTime(0).SetEase(Ease::Linear);
        engine.Step(0.1f);
        ASSERT_EQ(trace.updates.size(), c.updates);
        if (c.updates) {
            EXPECT_FLOAT_EQ(trace.updates[0].first, 4.0f);  // +inf clamped to 1
        }
        EXPECT_EQ(trace.completes, 1);
        EXPECT_FALSE(Live(t));
    }
}

// ---------------------------------------------------------------- stopping

TEST_F(WithManager, StopEndsOnlyThatTweenWithoutCompleting) {
    Trace stopped, other;
    auto t = Traced(stopped);
    t->SetTime(1).SetEase(Ease::Linear);
    Traced(other)->SetTime(1).SetEase(Ease::Linear);
    engine.Step(0.25f);
    t->Stop();
    // A second Stop must change nothing: the other tween is still in the list afterwards.
    t->Stop();
    EXPECT_EQ(manager->tweens.size(), 1u);
    for (int i = 0; i < 5; ++i) engine.Step(0.25f);
    EXPECT_EQ(stopped.updates.size(), 1u);
    EXPECT_EQ(stopped.completes, 0);
    EXPECT_EQ(other.completes, 1);
}

TEST_F(WithManager, SceneUnloadStopsEveryTweenAndKeepsTheManager) {
    engine.RegisterScene("A", [](engine::Engine&) {});
    engine.RegisterScene("B", [](engine::Engine&) {});
    engine.LoadScene("A");
    engine.Step(0.1f);
    Trace a, b;
    Traced(a)->SetTime(1).SetEase(Ease::Linear);
    // This tween is still in its delay when the scene goes, so the unload has to stop waiting
    // tweens as well as running ones.
    Traced(b)->SetTime(1).SetDelay(0.5f).SetEase(Ease::Linear);
    engine.Step(0.1f);
    engine.LoadScene("B");
    engine.Step(0.1f);
    ASSERT_TRUE(TweenManager::instance);
    EXPECT_EQ(TweenManager::instance.get(), manager);
    EXPECT_TRUE(manager->tweens.empty());
    // The one update is from the step before the load: the list is emptied before the tweens could
    // tick again.
    EXPECT_EQ(a.updates.size(), 1u);
    EXPECT_EQ(a.completes + b.completes, 0);
}

// A callback that throws ends its own tween after that tick; the others run on.
TEST_F(WithManager, FailingCallbackStopsOnlyItsTween) {
    enum class Where { Start, Update, Complete };
    struct Case {
        Where where;
        bool stdException;
        bool debug;
    };
    const Case cases[] = {
        {Where::Start, true, true},
        {Where::Update, false, false},
        {Where::Update, true, true},
        {Where::Complete, true, false},
    };
    for (const Case& c : cases) {
        engine::log::Clear();
        manager->debug = c.debug;
        // Throwing an int as well as a standard exception shows that the tick catches whatever a
        // callback throws.
        auto fail = [isStd = c.stdException] {
            if (isStd) throw std::runtime_error("broken");
            throw 7;
        };
        Trace bad, good;
        auto t = Traced(bad);
        // A duration of 0.1 s ends within the first step of 0.25 s, so the failing completion
        // callback runs in that step as the others do.
        t->SetTime(c.where == Where::Complete ? 0.1f : 1.0f).SetEase(Ease::Linear);
        // Setting a callback again replaces the one from Traced, so the new one counts the call
        // itself before it throws.
        if (c.where == Where::Start) {
            t->SetOnStart([&bad, fail] {
                ++bad.starts;
                fail();
            });
        } else if (c.where == Where::Update) {
            t->SetOnUpdate([&bad, fail](float v, float e) {
                bad.updates.emplace_back(v, e);
                fail();
            });
        } else {
            t->SetOnComplete([&bad, fail] {
                ++bad.completes;
                fail();
            });
        }
        Traced(good)->SetTime(1).SetEase(Ease::Linear);

        engine.Step(0.25f);
        EXPECT_FALSE(Live(t));
        engine.Step(0.25f);
        EXPECT_EQ(bad.starts, 1);
        // The remaining steps of the failing tick are skipped.
        EXPECT_EQ(bad.updates.size(), c.where == Where::Start ? 0u : 1u);
        EXPECT_EQ(bad.completes, c.where == Where::Complete ? 1 : 0);
        EXPECT_EQ(good.updates.size(), 2u);
        // The message is logged only while the manager's debug flag is set, and then as
        // information, not as an error.
        EXPECT_EQ(engine::log::Count(engine::log::Level::Info, kCaught), c.debug ? 1 : 0);
        EXPECT_FALSE(engine::log::Contains(engine::log::Level::Error, kCaught));
        // The good tween is still running and refers to a trace that ends with this pass, so it
        // must leave the list before the next case steps the engine.
        manager->tweens.clear();
    }
}

// Five tweens; the stopper's first update stops others. Ticks run from the last index down.
TEST_F(WithManager, CallbackStoppingOtherTweensDuringTheTick) {
    struct Case {
        int stopper;
        std::vector<int> stops;
        std::vector<int> ticks;  // updates per tween in that frame
    };
    const Case cases[] = {
        {4, {0, 1}, {0, 0, 1, 1, 1}},
        {4, {0, 1, 2}, {0, 0, 0, 1, 1}},  // the list shrinks below the loop's index
        {4, {3}, {1, 1, 1, 0, 1}},
        {2, {3, 4}, {1, 1, 1, 1, 1}},  // already ticked this frame
        {2, {0, 1, 2, 3, 4}, {0, 0, 1, 1, 1}},
    };
    // In the first case tween 4 ticks first and removes 0 and 1, so 2, 3 and 4 slide down two
    // places; still, each of them ticks exactly once. In the last case 4, 3 and 2 have ticked
    // before the stop, and 1 and 0 never do.
    for (const Case& c : cases) {
        // Tweens left from the case before refer to its counters, so they have to go first.
        manager->tweens.clear();
        std::vector<std::shared_ptr<Tween>> all;
        int counts[5] = {};
        for (int i = 0; i < 5; ++i) {
            all.push_back(Tween::Create());
            all.back()->SetTime(10).SetOnUpdate([&counts, i](float, float) { ++counts[i]; });
        }
        all[c.stopper]->SetOnUpdate([&, i = c.stopper](float, float) {
            // Only the first update stops the others, so the second frame shows the plain effect
            // of the first.
            if (counts[i]++ == 0) {
                for (int s : c.stops) all[s]->Stop();
            }
        });
        engine.Step(0.1f);
        EXPECT_EQ(std::vector<int>(counts, counts + 5), c.ticks) << "stopper " << c.stopper;
        engine.Step(0.1f);
        // In the next frame a tween still in the list gains exactly one update and a stopped one
        // gains none.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(counts[i] - c.ticks[i], Live(all[i]) ? 1 : 0) << "tween " << i;
    }
}

TEST_F(WithManager, TweenMadeDuringTheTickFirstTicksNextFrame) {
    int inner = 0;
    std::shared_ptr<Tween> made;
    Tween::Create()->SetTime(10).SetOnUpdate([&](float, float) {
        // Without this guard the outer tween would make another one on each tick.
        if (made) return;
        made = Tween::Create();
        made->SetTime(10).SetOnUpdate([&inner](float, float) { ++inner; });
    });
    engine.Step(0.1f);
    EXPECT_EQ(inner, 0);
    engine.Step(0.1f);
    EXPECT_EQ(inner, 1);
}

// A tween owned only by the list may stop itself or swap its callback from inside it.
TEST_F(WithManager, CallbackMayStopOrReplaceItsOwnTween) {
    int before = 0, after = 0, replaced = 0;
    Tween* self = nullptr;
    {
        auto t = Tween::Create();
        // A plain pointer is used because capturing the shared one would make the tween own
        // itself, and the list would no longer be its only owner.
        self = t.get();
        const std::string big(64, 'x');  // keeps the lambda out of small-buffer storage
        t->SetTime(10).SetOnUpdate([self, big, &before, &after, &replaced](float, float) {
            ++before;
            self->SetOnUpdate([&replaced](float, float) { ++replaced; });
            // This reads a captured value after the callback was replaced. The running callback
            // and its captures must therefore stay alive until the call returns.
            after += big.size() == 64 ? 1 : 0;
        });
    }
    engine.Step(0.1f);
    engine.Step(0.1f);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(replaced, 1);

    int steps = 0;
    {
        auto t = Tween::Create();
        Tween* raw = t.get();
        t->SetTime(10).SetOnUpdate([raw, &steps](float, float) {
            raw->Stop();
            // Stop has just removed the tween from the list that owned it, yet the capture is
            // still used here, so the tick must keep the tween alive until its callback is done.
            ++steps;
        });
    }
    engine.Step(0.1f);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(manager->tweens.size(), 1u);  // the replaced one above
}

// ---------------------------------------------------------------- the manager

TEST_F(TweenTest, FirstTweenWithoutManagerMakesExactlyOne) {
    ASSERT_FALSE(TweenManager::instance);
    Trace a, b;
    Traced(a)->SetTime(1).SetEase(Ease::Linear);
    Traced(b)->SetTime(1).SetEase(Ease::Linear);
    // The first tween finds no manager, reports it and makes one; the second finds that one, so
    // there is one message and one object.
    EXPECT_EQ(engine::log::Count(engine::log::Level::Error, kNoManager), 1);
    EXPECT_EQ(engine.objectCount(), 1u);
    engine::GameObject* object = engine.FindObject("TweenManager");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetComponent<TweenManager>(), TweenManager::instance.get());
    engine.Step(0.25f);
    EXPECT_EQ(a.updates.size(), 1u);
    EXPECT_EQ(b.updates.size(), 1u);

    // A destroyed manager counts as absent: the next tween makes a new one.
    engine.Destroy(*object);
    EXPECT_FALSE(TweenManager::instance);
    Tween::Create();
    EXPECT_EQ(engine::log::Count(engine::log::Level::Error, kNoManager), 2);
    // The destroyed object is gone from the count, so only the new manager's is left.
    EXPECT_EQ(engine.objectCount(), 1u);
}

TEST_F(TweenTest, TweensMadeWhileASceneBuildsShareOneManager) {
    int updates = 0;
    engine.RegisterScene("Level", [&updates](engine::Engine&) {
        for (int i = 0; i < 2; ++i) Tween::Create()->SetTime(1).SetOnUpdate([&updates](float, float) { ++updates; });
    });
    engine.LoadScene("Level");
    engine.Step(0.1f);
    engine.Step(0.1f);
    EXPECT_EQ(engine::log::Count(engine::log::Level::Error, kNoManager), 1);
    EXPECT_EQ(engine.objectCount(), 1u);
    ASSERT_TRUE(TweenManager::instance);
    EXPECT_EQ(TweenManager::instance->tweens.size(), 2u);
    // Two tweens with two updates each: those made while the scene was being built already tick in
    // the first step.
    EXPECT_EQ(updates, 4);
}

TEST_F(TweenTest, SecondManagerRemovesOnlyItsOwnComponent) {
    TweenManager& first = MakeManager();
    engine::GameObject& other = engine.CreateObject("Other");
    other.AddComponent<TweenManager>();
    EXPECT_EQ(TweenManager::instance.get(), &first);
    EXPECT_FALSE(other.destroyed());
    EXPECT_EQ(other.GetComponent<TweenManager>(), nullptr);
    // The manager that removed itself must leave no handler behind on the unload event, so only
    // the first one's remains.
    EXPECT_EQ(engine.sceneUnloaded.size(), 1u);
    EXPECT_TRUE(first.gameObject().keptAcrossLoads());
    EXPECT_FALSE(other.keptAcrossLoads());

    // A destroyed manager leaves the scene-unload event, so a later unload cannot reach it.
    engine.Destroy(first.gameObject());
    EXPECT_EQ(engine.sceneUnloaded.size(), 0u);
    engine.RegisterScene("A", [](engine::Engine&) {});
    engine.LoadScene("A");
    engine.Step(0.1f);
    // The second load unloads the first scene while no manager exists. The test passes if no
    // handler of the destroyed one is called.
    engine.LoadScene("A");
    engine.Step(0.1f);
}

}  // namespace
