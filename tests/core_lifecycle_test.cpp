// The engine's lifecycle order, scene loads, kept objects and destroyed references.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include "engine/core/core.h"
#include "engine/log/log.h"

using engine::Component;
using engine::Engine;
using engine::GameObject;
using engine::Handle;
using engine::Ref;

namespace {

// Log shared by the recorders, scene handlers and services of the lifecycle tests. Each hook
// appends one entry as it runs, and a test compares the whole vector, so a missing, doubled or
// misplaced call fails as surely as a wrong one. Being global, it can be written by a handler
// whose object is already on its way out.
std::vector<std::string> g_calls;

// Writes one entry "id.step" for each hook the engine calls. The id goes in front so that several
// recorders in one test can be told apart, and the order between them read from the log.
class Recorder : public Component {
public:
    explicit Recorder(std::string id) : id_(std::move(id)) {}
    std::string id_;

protected:
    void OnCreated() override { g_calls.push_back(id_ + ".created"); }
    void OnActivated() override { g_calls.push_back(id_ + ".activated"); }
    void OnStarted() override { g_calls.push_back(id_ + ".started"); }
    void OnFrame() override { g_calls.push_back(id_ + ".frame"); }
    void OnAfterFrame() override { g_calls.push_back(id_ + ".after"); }
    void OnDeactivated() override { g_calls.push_back(id_ + ".deactivated"); }
    void OnDestroyed() override { g_calls.push_back(id_ + ".destroyed"); }
    void OnQuit() override { g_calls.push_back(id_ + ".quit"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    // The log and g_calls outlive a single test while the engine member is new for each one, so
    // both are emptied here. Otherwise the error search in UnknownSceneIsAnError could match an
    // entry left by an earlier test, and every exact comparison of g_calls would start from
    // leftovers.
    void SetUp() override {
        engine::log::SetEcho(false);
        engine::log::Clear();
        g_calls.clear();
    }
    Engine engine;
};

TEST_F(LifecycleTest, ComponentRunsEveryStepInOrder) {
    GameObject& o = engine.CreateObject("a");
    o.AddComponent<Recorder>("a");
    // Creation and activation have already run inside AddComponent. This step adds the start, then
    // the frame and after-frame calls; the second step adds only the last two, since a component
    // starts once.
    engine.Step(0.1f);
    engine.Step(0.1f);
    o.SetActive(false);
    engine.Destroy(o);
    // Nothing of this reaches "a": a destroyed component is not told about quitting, so the
    // expected list ends with "a.destroyed".
    engine.Quit();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.created", "a.activated", "a.started", "a.frame", "a.after", "a.frame",
                                                 "a.after", "a.deactivated", "a.destroyed"}));
}

TEST_F(LifecycleTest, TemplateCopyIsCreatedAfterItsFieldsAreSet) {
    struct Field : Component {
        int value = 0;
        // Three outcomes can be told apart: -1 means the hook never ran, 0 that it ran inside
        // AddComponent before the field was set, and 7 that Instantiate held it back until the
        // build function had returned.
        int seenAtCreation = -1;
        void OnCreated() override { seenAtCreation = value; }
    };
    engine::Template t{"thing", [](Engine& e) -> GameObject& {
                           GameObject& root = e.CreateObject("thing");
                           root.AddComponent<Field>().value = 7;
                           return root;
                       }};
    GameObject& parent = engine.CreateObject("parent");
    GameObject& copy = engine.Instantiate(t, {1, 2, 3}, glm::quat(1, 0, 0, 0), &parent.transform());
    EXPECT_EQ(copy.GetComponent<Field>()->seenAtCreation, 7);
    EXPECT_EQ(copy.transform().parent(), &parent.transform());
    EXPECT_EQ(copy.transform().position(), glm::vec3(1, 2, 3));
}

// Only creation is independent of the parent's state. The child is created at once, but activation
// waits until every ancestor is on, and the start waits for the first step after that, where it
// still comes before the child's first frame.
TEST_F(LifecycleTest, InactiveParentDefersActivationAndStart) {
    GameObject& parent = engine.CreateObject("p");
    parent.SetActive(false);
    GameObject& child = engine.CreateObject("c", &parent.transform());
    child.AddComponent<Recorder>("c");
    engine.Step(0.1f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.created"}));
    parent.SetActive(true);
    engine.Step(0.1f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.created", "c.activated", "c.started", "c.frame", "c.after"}));
    EXPECT_TRUE(child.activeInHierarchy());
}

TEST_F(LifecycleTest, SceneLoadOrderKeepsObjectsMarkedToSurvive) {
    engine::Event<const std::string&>* loaded = &engine.sceneLoaded;
    loaded->Add([](const std::string& n) { g_calls.push_back("loaded:" + n); });
    engine.sceneUnloaded.Add([](const std::string& n) { g_calls.push_back("unloaded:" + n); });
    engine.RegisterScene("One", [](Engine& e) {
        // AddComponent returns the component, so gameObject() leads back to the object that is to
        // be marked. This one is made before "old" and "new", which is why its calls come first in
        // each pass of the later frame.
        e.CreateObject("kept").AddComponent<Recorder>("kept").gameObject().KeepAcrossLoads();
        e.CreateObject("old").AddComponent<Recorder>("old");
    });
    engine.RegisterScene("Two", [](Engine& e) { e.CreateObject("new").AddComponent<Recorder>("new"); });
    engine.LoadScene("One");
    engine.Step(0.1f);
    // Drops what loading "One" logged, so that the comparison below covers the change of scene and
    // nothing else.
    g_calls.clear();
    engine.LoadScene("Two");
    EXPECT_EQ(engine.activeSceneName(), "One");  // takes effect next frame
    engine.Step(0.1f);
    EXPECT_EQ(engine.activeSceneName(), "Two");
    // The whole change happens inside one step: the old scene is switched off and destroyed, its
    // unloading announced, the new one built and activated, and its loading announced. Only then
    // do starts and frames run. All frame calls come before the first after-frame call, and "kept"
    // gets no second creation or start.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"old.deactivated", "old.destroyed", "unloaded:One", "new.created",
                                                 "new.activated", "loaded:Two", "new.started", "kept.frame", "new.frame",
                                                 "kept.after", "new.after"}));
    EXPECT_NE(engine.FindObject("kept"), nullptr);
    EXPECT_EQ(engine.FindObject("old"), nullptr);
}

TEST_F(LifecycleTest, UnknownSceneIsAnError) {
    EXPECT_FALSE(engine.LoadScene("Nowhere"));
    EXPECT_TRUE(engine::log::Contains(engine::log::Level::Error, "Scene not found: Nowhere"));
}

TEST_F(LifecycleTest, ReferencesTestAbsentOnceDestroyed) {
    GameObject& o = engine.CreateObject("o");
    Recorder& r = o.AddComponent<Recorder>("r");
    GameObject& other = engine.CreateObject("other");
    Recorder& lone = other.AddComponent<Recorder>("lone");
    Ref<GameObject> objRef(o);
    Ref<Recorder> compRef(r);
    Ref<engine::Transform> trRef(o.transform());
    Ref<Recorder> loneRef(lone);
    // References to the object, to its component and to its transform must all turn absent here,
    // before any step has run. Code later in the same frame depends on that to notice the loss.
    engine.Destroy(o);
    EXPECT_FALSE(objRef);
    EXPECT_FALSE(compRef);
    EXPECT_FALSE(trRef);
    engine.Step(0.1f);  // memory is released now; the references must still test absent
    EXPECT_FALSE(objRef);
    // The new object may take over storage the old one gave back. A reference to the old component
    // must not come to life for it.
    engine.CreateObject("reuses a slot");
    EXPECT_FALSE(compRef);
    engine.Destroy(lone);  // one component only
    EXPECT_FALSE(loneRef);
    EXPECT_NE(engine.FindObject("other"), nullptr);
}

TEST_F(LifecycleTest, TagsSetByTextOrLookedUpOnceAreTheSame) {
    // An object's tag is one shared copy per text, however it was set; a text seen last
    // time is not taken for another that only shares its length or its start.
    const engine::GameObject::Tag wall = engine::GameObject::Tag::Of("Wall");
    GameObject& a = engine.CreateObject("a");
    GameObject& b = engine.CreateObject("b");
    EXPECT_EQ(a.tag(), "Untagged");
    struct Step {
        const char* text;  // null: the tag looked up once
        const char* expected;
    };
    // Each step follows a text chosen to trip a shortcut. "Wale" has the length and the first
    // three letters of "Wall", "Wal" is its beginning, and "Walls" continues it. The null entry
    // goes back to the tag looked up earlier, after another text has been used in between.
    const Step steps[] = {{"Wall", "Wall"}, {"Wale", "Wale"}, {nullptr, "Wall"}, {"Wal", "Wal"}, {"Walls", "Walls"}, {"Untagged", "Untagged"}};
    for (const Step& s : steps) {
        if (s.text) {
            a.SetTag(s.text);
            b.SetTag(std::string(s.text));  // a text that does not outlive the call
        } else {
            a.SetTag(wall);
            b.SetTag(wall);
        }
        EXPECT_EQ(a.tag(), s.expected);
        // Compares addresses, not texts: both objects must refer to the same stored copy, although
        // one got the tag from a literal and the other from a temporary string.
        EXPECT_EQ(&a.tag(), &b.tag()) << s.expected;
        EXPECT_TRUE(a.CompareTag(s.expected));
    }
}

TEST_F(LifecycleTest, DestroyAfterDelayUsesGameTime) {
    GameObject& o = engine.CreateObject("o");
    Ref<GameObject> ref(o);
    engine.Destroy(o, 0.5f);
    // Four steps bring game time to 0.4 s, short of the 0.5 s delay, so the object is still there.
    // The fifth reaches 0.5 s and the object goes within that same step.
    for (int i = 0; i < 4; ++i) engine.Step(0.1f);
    EXPECT_TRUE(ref);
    engine.Step(0.1f);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, ComponentMayDestroyItsOwnObjectWhileCreated) {
    struct SelfDestroyer : Component {
        // This runs inside AddComponent, so the object is already destroyed when that call
        // returns. The test therefore ignores the returned component and checks only through the
        // reference and the object count.
        void OnCreated() override { engine().Destroy(gameObject()); }
    };
    GameObject& o = engine.CreateObject("o");
    Ref<GameObject> ref(o);
    o.AddComponent<SelfDestroyer>();
    engine.Step(0.1f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(engine.objectCount(), 0u);
}

TEST_F(LifecycleTest, ReparentKeepsWorldPoseOrLocalValues) {
    GameObject& a = engine.CreateObject("a");
    a.transform().SetPosition({10, 0, 0});
    a.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    GameObject& b = engine.CreateObject("b");
    b.transform().SetPosition({10, 5, 0});
    // With true the world pose stays and the local values are worked out anew. The parent stands
    // at (10, 0, 0), turned 90 degrees about z, so its x axis points along world y. The world
    // offset (0, 5, 0) becomes (5, 0, 0) in its space.
    b.transform().SetParent(&a.transform(), true);
    EXPECT_NEAR(glm::distance(b.transform().position(), glm::vec3(10, 5, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(b.transform().localPosition(), glm::vec3(5, 0, 0)), 0.0f, 1e-5f);
    GameObject& c = engine.CreateObject("c");
    c.transform().SetLocalPosition({1, 0, 0});
    // With false the local values stay and the world pose changes: (1, 0, 0) along the parent's
    // turned x axis is one unit up in y, which gives (10, 1, 0).
    c.transform().SetParent(&a.transform(), false);
    EXPECT_NEAR(glm::distance(c.transform().position(), glm::vec3(10, 1, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(a.transform().eulerAngles().z, 90.0f, 1e-3f);
}

TEST_F(LifecycleTest, FindsComponentsDepthFirstInChildOrder) {
    GameObject& root = engine.CreateObject("root");
    GameObject& first = engine.CreateObject("first", &root.transform());
    GameObject& deep = engine.CreateObject("deep", &first.transform());
    GameObject& second = engine.CreateObject("second", &root.transform());
    deep.AddComponent<Recorder>("deep");
    second.AddComponent<Recorder>("second");
    // A search level by level would meet "second" first, since it is a direct child. Going down
    // the first branch before the next one finds "deep".
    EXPECT_EQ(root.GetComponentInChildren<Recorder>()->id_, "deep");
    first.SetActive(false);
    // Passing false leaves out inactive objects. "deep" is on by its own switch but lies under
    // "first", which is off, so the whole branch is passed over.
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(false)->id_, "second");
}

TEST_F(LifecycleTest, QuitReachesEveryLiveComponent) {
    GameObject& a = engine.CreateObject("a");
    a.AddComponent<Recorder>("a");
    GameObject& b = engine.CreateObject("b");
    b.AddComponent<Recorder>("b");
    b.SetActive(false);
    a.AddComponent<Recorder>("a2");  // creation order, not the order of the objects
    // Destroyed with no step in between, so its memory has not been released when Quit runs. It
    // must be skipped all the same, while "b", whose object is merely off, is still told.
    engine.Destroy(a.AddComponent<Recorder>("gone"));
    g_calls.clear();
    engine.Quit();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.quit", "b.quit", "a2.quit"}));
}

TEST_F(LifecycleTest, AnObjectWithManyComponentsKeepsThemInOrderAsSomeGo) {
    GameObject& o = engine.CreateObject("o");
    std::vector<Recorder*> added;
    for (const char* id : {"c0", "c1", "c2", "c3", "c4", "c5", "c6"}) added.push_back(&o.AddComponent<Recorder>(id));
    Ref<Recorder> kept(added[6]);
    engine.Destroy(*added[1]);
    engine.Destroy(*added[4]);
    engine.Step(0.1f);  // the destroyed ones leave the list
    std::vector<std::string> ids;
    // The cast holds because only recorders were added to this object; a component of another kind
    // in the list would make it invalid.
    for (const auto& c : o.components()) ids.push_back(static_cast<Recorder&>(*c).id_);
    EXPECT_EQ(ids, (std::vector<std::string>{"c0", "c2", "c3", "c5", "c6"}));
    EXPECT_EQ(kept.get(), added[6]);
    o.AddComponent<Recorder>("c7");
    // Seven were added and two destroyed, which leaves five. The new one is the sixth and has to
    // sit at the end, at place 5, rather than fill one of the gaps.
    EXPECT_EQ(o.components().size(), 6u);
    EXPECT_EQ(static_cast<Recorder&>(*o.components()[5]).id_, "c7");
}


TEST_F(LifecycleTest, ComponentsWithoutFrameStepsAreSkippedButOtherwiseLive) {
    struct Quiet : Recorder {
        // Takes the component out of the frame and after-frame passes only. Its start still comes
        // with the first step, and switching the object off is still reported, as the expected
        // list shows.
        Quiet() : Recorder("q") { SkipFrameSteps(); }
    };
    GameObject& o = engine.CreateObject("o");
    o.AddComponent<Quiet>();
    engine.Step(0.1f);
    o.SetActive(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"q.created", "q.activated", "q.started", "q.deactivated"}));
}


// A component asleep is passed by; one woken or switched by an earlier one's frame step
// runs in that same frame when it comes later in the order, as if every one were visited.
TEST_F(LifecycleTest, AsleepComponentsArePassedByAndThoseWokenFurtherOnRunTheSameFrame) {
    struct Step : Component {
        explicit Step(std::string id) : id(std::move(id)) {}
        std::string id;
        std::function<void()> action;  // run in its own frame step, once
        void Sleep(bool asleep) { SetFrameAsleep(asleep); }
        void OnFrame() override {
            g_calls.push_back(id);
            // The action is moved out and the member emptied before the call. It therefore runs
            // once, and it could arm a new action for the next frame without that being wiped when
            // it returns.
            if (action) std::exchange(action, nullptr)();
        }
    };
    GameObject& o = engine.CreateObject("o");
    Step& a = o.AddComponent<Step>("a");
    Step& b = o.AddComponent<Step>("b");
    GameObject& other = engine.CreateObject("other");
    Step& c = other.AddComponent<Step>("c");
    // Gets the starts out of the way, so that each row of the table below deals with an ordinary
    // frame.
    engine.Step(0.1f);
    struct Frame {
        const char* what;
        std::function<void()> before;  // between frames
        std::vector<std::string> runs;
    };
    // The rows build on each other, so their order matters: c, put to sleep in the ninth row, is
    // still asleep in the last. A change made by an earlier component counts for those after it in
    // the same frame, while one already passed waits for the next. A component added during a
    // frame first runs in the following one. Once b has destroyed a, no later row may touch a.
    const std::vector<Frame> frames = {
        {"all awake", [] {}, {"a", "b", "c"}},
        {"b asleep", [&] { b.Sleep(true); }, {"a", "c"}},
        {"a wakes b, further on", [&] { a.action = [&] { b.Sleep(false); }; }, {"a", "b", "c"}},
        {"b puts c to sleep, further on", [&] { b.action = [&] { c.Sleep(true); }; }, {"a", "b"}},
        {"b wakes a, already passed", [&] { a.Sleep(true); b.action = [&] { a.Sleep(false); c.Sleep(false); }; }, {"b", "c"}},
        {"a is awake again", [] {}, {"a", "b", "c"}},
        {"a switches c's object off", [&] { a.action = [&] { other.SetActive(false); }; }, {"a", "b"}},
        {"b switches it on again", [&] { b.action = [&] { other.SetActive(true); }; }, {"a", "b", "c"}},
        {"c sleeps, a adds d", [&] { c.Sleep(true); a.action = [&] { other.AddComponent<Step>("d"); }; }, {"a", "b"}},
        {"d starts", [] {}, {"a", "b", "d"}},
        {"b destroys a", [&] { b.action = [&] { engine.Destroy(a); }; }, {"a", "b", "d"}},
        {"a is gone", [] {}, {"b", "d"}},
    };
    for (const Frame& f : frames) {
        // This only prepares: it sets sleep flags between frames or hands a component an action.
        // Those actions run within the step below, in the middle of the pass over the components.
        f.before();
        g_calls.clear();
        engine.Step(0.1f);
        EXPECT_EQ(g_calls, f.runs) << f.what;
    }
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveParentReachesDeepDescendants) {
    GameObject& off = engine.CreateObject("off");
    off.SetActive(false);
    GameObject& root = engine.CreateObject("root");
    GameObject& mid = engine.CreateObject("mid", &root.transform());
    GameObject& hidden = engine.CreateObject("hidden", &mid.transform());
    hidden.SetActive(false);
    GameObject& deep = engine.CreateObject("deep", &mid.transform());
    deep.AddComponent<Recorder>("deep");
    engine.Step(0.1f);
    g_calls.clear();
    // The change must travel two levels down, through "mid", to reach "deep". No step follows, so
    // both entries expected below are logged inside the SetParent calls themselves.
    root.transform().SetParent(&off.transform());
    EXPECT_FALSE(deep.activeInHierarchy());
    root.transform().SetParent(nullptr);
    EXPECT_TRUE(deep.activeInHierarchy());
    // This object was switched off by itself, so bringing the root back out must not switch it on
    // along with its neighbours.
    EXPECT_FALSE(hidden.activeInHierarchy());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"deep.deactivated", "deep.activated"}));
}


// A component with nothing to be told: no lifecycle step of its own, no frame steps.
struct Inert : Component {
    Inert() { SkipFrameSteps(); }
    void Arm(float delay) {
        // The callback captures nothing. A call that outlived its component would therefore show
        // up as an entry in g_calls instead of reaching into released memory.
        Schedule("ring", delay, [] { g_calls.push_back("inert.ring"); });
    }
};

// Hears what the engine tells services.
struct Listener : engine::EngineService {
    explicit Listener(Engine&) {}
    // The kind is part of the entry, so a call for an unmarked component would also be seen, under
    // another number.
    void OnComponentActivated(Component& c) override { g_calls.push_back("service.on:" + std::to_string(c.kind())); }
    void OnComponentDeactivated(Component& c) override { g_calls.push_back("service.off:" + std::to_string(c.kind())); }
};

TEST_F(LifecycleTest, ComponentsWithNothingToBeToldStartAsTheirObjectIsFirstActive) {
    GameObject& on = engine.CreateObject("on");
    Inert& now = on.AddComponent<Inert>();
    // No step has run yet. With no start hook to call, such a component counts as started as soon
    // as its object is active, whereas a Recorder waits for the next step.
    EXPECT_TRUE(now.started());
    GameObject& off = engine.CreateObject("off");
    off.SetActive(false);
    Inert& later = off.AddComponent<Inert>();
    engine.Step(0.1f);
    EXPECT_FALSE(later.started());
    off.SetActive(true);
    EXPECT_TRUE(later.started());
    EXPECT_TRUE(later.isActiveAndEnabled());
    Ref<Inert> ref(now);
    engine.Destroy(on);
    EXPECT_FALSE(ref);
    // Reading the component after its destruction works here because memory is released only at
    // the next step, and none runs in between.
    EXPECT_TRUE(now.destroyed());
}

TEST_F(LifecycleTest, ADelayedCallOfAComponentWithNothingToBeToldIsCancelledWithIt) {
    GameObject& o = engine.CreateObject("o");
    Inert& inert = o.AddComponent<Inert>();
    engine.Step(0.1f);
    // Switching off and on before anything is armed checks that the engine does not settle for
    // good on having nothing to tell this component. Once a call is armed, the next switch-off has
    // to cancel it.
    o.SetActive(false);  // nothing to tell yet
    o.SetActive(true);
    inert.Arm(0.05f);
    o.SetActive(false);  // now its call must go
    engine.Step(0.1f);
    EXPECT_TRUE(g_calls.empty());
    o.SetActive(true);
    // The counterpart: with the object left on, the same 0.05 s delay falls within the 0.1 s step
    // and the call rings. This shows that the silence above came from the cancelling and not from
    // a call that would never have run.
    inert.Arm(0.05f);
    engine.Step(0.1f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"inert.ring"}));
}

TEST_F(LifecycleTest, ServicesHearOnlyComponentsMarkedWithAKind) {
    struct Marked : Component {
        Marked() { SetKind(7); }
    };
    // The service has to exist before the components are added, or it would miss the activation of
    // the marked one.
    engine.Service<Listener>();
    GameObject& o = engine.CreateObject("o");
    o.AddComponent<Inert>();
    o.AddComponent<Recorder>("plain");
    o.AddComponent<Marked>();
    o.SetActive(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"plain.created", "plain.activated", "service.on:7", "plain.deactivated",
                                                 "service.off:7"}));
}


// Services are found by a slot per type: each engine keeps its own, a base type finds a
// derived service, and a service looked for before it exists is found once it does.
TEST_F(LifecycleTest, EachEngineFindsItsOwnServicesByTypeOrBase) {
    struct Base : engine::EngineService {
        explicit Base(Engine&) {}
    };
    struct Derived : Base {
        explicit Derived(Engine& e) : Base(e) {}
    };
    struct Other : engine::EngineService {
        explicit Other(Engine& e) : owner(&e) {}
        Engine* owner;
    };
    // A failed lookup must not be remembered: the same lookup succeeds two lines further down,
    // once the service has been made.
    EXPECT_EQ(engine.FindService<Other>(), nullptr);
    Other& mine = engine.Service<Other>();
    EXPECT_EQ(engine.FindService<Other>(), &mine);
    EXPECT_EQ(&engine.Service<Other>(), &mine);
    Derived& derived = engine.Service<Derived>();
    // Service makes what it cannot find, so this also shows that no separate Base is created while
    // a derived service can stand in for it.
    EXPECT_EQ(&engine.Service<Base>(), static_cast<Base*>(&derived)) << "the derived one serves for its base";
    EXPECT_EQ(engine.FindService<Base>(), static_cast<Base*>(&derived));
    {
        // Both engines use the same types, so a lookup that remembered its result per type alone
        // would hand out the first engine's service here. The inner block also ends the second
        // engine before the first is asked again.
        Engine second;
        EXPECT_EQ(second.FindService<Other>(), nullptr) << "the first engine's is not the second's";
        Other& theirs = second.Service<Other>();
        EXPECT_NE(&theirs, &mine);
        EXPECT_EQ(theirs.owner, &second);
        EXPECT_EQ(&second.Service<Other>(), &theirs);
    }
    EXPECT_EQ(&engine.Service<Other>(), &mine);
    EXPECT_EQ(mine.owner, &engine);
}

// World poses are kept between two changes of any transform; every change shows at once.
TEST_F(LifecycleTest, WorldPosesFollowEveryChangeAtOnce) {
    GameObject& a = engine.CreateObject("a");
    GameObject& b = engine.CreateObject("b", &a.transform());
    GameObject& c = engine.CreateObject("c", &b.transform());
    c.transform().SetLocalPosition({0, 0, 1});
    EXPECT_EQ(c.transform().position(), glm::vec3(0, 0, 1));
    // The pose of c was read just above and may be kept, so this move two levels up has to make it
    // out of date. The same goes for the scale below, which stretches c's local z from 1 to 2.
    a.transform().SetLocalPosition({5, 0, 0});
    EXPECT_EQ(c.transform().position(), glm::vec3(5, 0, 1));
    b.transform().SetLocalScale(glm::vec3(2.0f));
    EXPECT_EQ(c.transform().position(), glm::vec3(5, 0, 2));
    GameObject& d = engine.CreateObject("d");
    d.transform().SetLocalPosition({0, 3, 0});
    // The locals of b are kept, scale 2 included, so c lands at d's (0, 3, 0) plus (0, 0, 2).
    b.transform().SetParent(&d.transform(), false);
    EXPECT_EQ(c.transform().position(), glm::vec3(0, 3, 2));
    EXPECT_EQ(c.transform().localToWorld()[3], glm::vec4(0, 3, 2, 1));
    // A new object where a destroyed one was is asked afresh.
    for (int i = 0; i < 4; ++i) {
        GameObject& parent = engine.CreateObject("p");
        parent.transform().SetLocalPosition({static_cast<float>(i), 0, 0});
        GameObject& child = engine.CreateObject("child", &parent.transform());
        // Each round uses another x. In round 2 the child must read (2, 0, 0); a pose left over
        // from round 1 would give (1, 0, 0).
        EXPECT_EQ(child.transform().position(), glm::vec3(static_cast<float>(i), 0, 0)) << i;
        engine.Destroy(parent);
    }
}

// A kept world matrix must follow every change on its chain, and only that: each case
// asks first (so the matrices are kept), changes one thing, and compares with the product
// of the local matrices made afresh.
TEST_F(LifecycleTest, KeptWorldMatricesFollowEveryChangeOnTheirChain) {
    struct Chain {
        GameObject* root;
        GameObject* mid;
        GameObject* leaf;
        GameObject* other;
    };
    const glm::quat turn = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1.0f, 2.0f, 0.5f)));
    const std::vector<std::pair<const char*, std::function<void(Chain&)>>> cases = {
        {"the leaf's local position", [](Chain& c) { c.leaf->transform().SetLocalPosition({1, 2, 3}); }},
        {"the mid's local rotation", [&](Chain& c) { c.mid->transform().SetLocalRotation(turn); }},
        {"the root's local scale", [](Chain& c) { c.root->transform().SetLocalScale({2, 1, 3}); }},
        {"the root's local position", [](Chain& c) { c.root->transform().SetLocalPosition({-4, 0, 9}); }},
        {"the mid's world position", [](Chain& c) { c.mid->transform().SetPosition({7, 7, 7}); }},
        {"the root's world rotation", [&](Chain& c) { c.root->transform().SetRotation(turn); }},
        {"the mid under another, keeping its pose", [](Chain& c) { c.mid->transform().SetParent(&c.other->transform(), true); }},
        {"the mid under another, keeping its locals", [](Chain& c) { c.mid->transform().SetParent(&c.other->transform(), false); }},
        {"the root under another", [](Chain& c) { c.root->transform().SetParent(&c.other->transform(), false); }},
        {"the leaf straight under the root", [](Chain& c) { c.leaf->transform().SetParent(&c.root->transform(), false); }},
        {"the mid taken out", [](Chain& c) { c.mid->transform().SetParent(nullptr, false); }},
        {"only another object moves", [](Chain& c) { c.other->transform().SetLocalPosition({0, 50, 0}); }},
    };
    // The yardstick: it climbs from the object to the top and multiplies each parent's local
    // matrix on from the left, using no kept world matrix. The comparisons with it are exact, and
    // rounding depends on the order of multiplication, so an engine that grouped the products
    // differently could fail in the last digits.
    const auto fresh = [](const engine::Transform& t) {
        glm::mat4 m = t.localMatrix();
        for (const engine::Transform* p = t.parent(); p; p = p->parent()) m = p->localMatrix() * m;
        return m;
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        Chain c{&engine.CreateObject("root"), nullptr, nullptr, &engine.CreateObject("other")};
        c.mid = &engine.CreateObject("mid", &c.root->transform());
        c.leaf = &engine.CreateObject("leaf", &c.mid->transform());
        c.root->transform().SetLocalPosition({1, 0, 0});
        c.mid->transform().SetLocalPosition({0, 2, 0});
        c.mid->transform().SetLocalScale({1, 2, 1});
        c.leaf->transform().SetLocalPosition({0, 0, 3});
        c.other->transform().SetLocalPosition({5, 5, 5});
        c.other->transform().SetLocalRotation(glm::angleAxis(1.1f, glm::vec3(0, 1, 0)));
        // These reads fill what the engine keeps. Without them the matrices would first be made
        // after the change, and one that wrongly stayed valid would go unnoticed.
        for (GameObject* o : {c.leaf, c.mid}) {
            EXPECT_EQ(o->transform().localToWorld(), fresh(o->transform()));
            EXPECT_EQ(o->transform().worldToLocal(), glm::inverse(fresh(o->transform())));
        }
        (void)c.leaf->transform().position();
        // A root's matrix is kept as well (its children's positions are a product by it).
        EXPECT_EQ(c.root->transform().worldToLocal(), glm::inverse(fresh(c.root->transform())));
        change(c);
        for (GameObject* o : {c.leaf, c.mid}) {
            EXPECT_EQ(o->transform().localToWorld(), fresh(o->transform())) << o->name();
            EXPECT_EQ(o->transform().worldToLocal(), glm::inverse(fresh(o->transform()))) << o->name();
        }
        EXPECT_EQ(c.root->transform().localToWorld(), fresh(c.root->transform()));
        EXPECT_EQ(c.root->transform().worldToLocal(), glm::inverse(fresh(c.root->transform())));
        const engine::Transform& mid = c.mid->transform();
        // With a parent, the position is the parent's world matrix applied to the local position.
        // In the case that takes the mid out there is no parent, and the local position is the
        // world position.
        EXPECT_EQ(mid.position(), mid.parent() ? glm::vec3(fresh(*mid.parent()) * glm::vec4(mid.localPosition(), 1.0f)) : mid.localPosition());
        EXPECT_EQ(c.leaf->transform().TransformPoint({1, 1, 1}), glm::vec3(fresh(c.leaf->transform()) * glm::vec4(1, 1, 1, 1)));
        engine.Destroy(*c.root);
        engine.Destroy(*c.other);
        engine.Step(0.1f);
    }
    // A chain deeper than the kept ones still follows a change at its top.
    std::vector<GameObject*> deep{&engine.CreateObject("d0")};
    // Eleven children, each one unit above its parent, put the last at y = 11. Moving the top
    // object by 3 in x must then show at the far end.
    for (int i = 1; i < 12; ++i) {
        deep.push_back(&engine.CreateObject("d", &deep.back()->transform()));
        deep.back()->transform().SetLocalPosition({0, 1, 0});
    }
    EXPECT_EQ(deep.back()->transform().position(), glm::vec3(0, 11, 0));
    deep.front()->transform().SetLocalPosition({3, 0, 0});
    EXPECT_EQ(deep.back()->transform().position(), glm::vec3(3, 11, 0));
    EXPECT_EQ(deep.back()->transform().InverseTransformPoint({3, 11, 0}), glm::vec3(0, 0, 0));
    // One kept while its chain was short no longer holds once the chain grows past the kept depth.
    GameObject& shortOne = engine.CreateObject("short", &deep[1]->transform());
    EXPECT_EQ(shortOne.transform().InverseTransformPoint({3, 1, 0}), glm::vec3(0, 0, 0));
    // The inverse asked for above belongs to the place (3, 1, 0). Now the object hangs under the
    // last of the deep chain, and after the top has gone back to zero it stands at (0, 11, 0). The
    // old inverse would turn that point into (-3, 10, 0) instead of zero.
    shortOne.transform().SetParent(&deep.back()->transform(), false);
    deep.front()->transform().SetLocalPosition({0, 0, 0});
    EXPECT_EQ(shortOne.transform().InverseTransformPoint({0, 11, 0}), glm::vec3(0, 0, 0));
    EXPECT_EQ(shortOne.transform().position(), glm::vec3(0, 11, 0));
}

TEST_F(LifecycleTest, ObjectsAHandlerAddsToTheLeavingSceneGoWithIt) {
    // Deactivated after its parent's subtree has been reached, it hangs a new child on the root.
    struct Spawner : Component {
        void OnDeactivated() override {
            Engine& e = engine();
            // By now the root is already off, so the new object is created but never activated,
            // and later destroyed without a deactivation. The unload must still find it, although
            // it was added after the switching off had begun.
            GameObject& late = e.CreateObject("late", &transform().root());
            late.AddComponent<Recorder>("late");
        }
    };
    engine.RegisterScene("One", [](Engine& e) {
        GameObject& root = e.CreateObject("root");
        GameObject& mid = e.CreateObject("mid", &root.transform());
        e.CreateObject("leaf", &mid.transform()).AddComponent<Spawner>();
    });
    // An empty scene, so that an object count of zero afterwards means that everything from the
    // first one is gone.
    engine.RegisterScene("Two", [](Engine&) {});
    engine.LoadScene("One");
    engine.Step(0.1f);
    engine.LoadScene("Two");
    engine.Step(0.1f);
    EXPECT_EQ(engine.FindObject("late"), nullptr);
    EXPECT_EQ(engine.objectCount(), 0u);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"late.created", "late.destroyed"}));  // born under a switched-off root
}


TEST_F(LifecycleTest, ACallArmedOnALeavingSilentObjectByAnotherHandlerGoesWithIt) {
    // Destroyed before the tiles after it, it gives one of them a delayed call: that tile
    // must then be freed with the rest at the end, not as the quiet ones are.
    struct Armer : Component {
        Inert* target = nullptr;
        // The target is still alive at this point, although its scene is being torn down. With a
        // delay of zero the call would ring in the next step if it survived, which is why the test
        // takes one more step before looking at g_calls.
        void OnDestroyed() override { target->Arm(0.0f); }
    };
    engine.RegisterScene("One", [](Engine& e) {
        GameObject& root = e.CreateObject("root");
        Armer& armer = e.CreateObject("armer", &root.transform()).AddComponent<Armer>();
        // Each round overwrites the target, so the last of the three tiles is the one that gets
        // armed.
        for (int i = 0; i < 3; ++i) armer.target = &e.CreateObject("tile", &root.transform()).AddComponent<Inert>();
    });
    engine.RegisterScene("Two", [](Engine&) {});
    engine.LoadScene("One");
    engine.Step(0.1f);
    engine.LoadScene("Two");
    engine.Step(0.1f);
    engine.Step(0.1f);
    EXPECT_EQ(engine.objectCount(), 0u);
    EXPECT_TRUE(g_calls.empty());
}


TEST_F(LifecycleTest, AHandlerThatWakesTheLeavingSceneKeepsItsObjectsUntilTheUnloadEnds) {
    // Switched off, it switches its root back on, so it is switched off again as it is
    // destroyed, after the quiet tiles: they must still be there to be read.
    struct Waker : Component {
        Inert* tile = nullptr;
        void OnDeactivated() override {
            // Runs twice. At the first switch-off the tile is still alive; the second comes after
            // the tile was destroyed, and reading its flag then requires that its memory is held
            // until the unload ends.
            g_calls.push_back(tile->destroyed() ? "tile gone" : "tile here");
            transform().root().gameObject().SetActive(true);
        }
    };
    engine.RegisterScene("One", [](Engine& e) {
        GameObject& root = e.CreateObject("root");
        Inert* tile = nullptr;
        for (int i = 0; i < 3; ++i) tile = &e.CreateObject("tile", &root.transform()).AddComponent<Inert>();
        e.CreateObject("waker", &root.transform()).AddComponent<Waker>().tile = tile;
    });
    engine.RegisterScene("Two", [](Engine&) {});
    engine.LoadScene("One");
    engine.Step(0.1f);
    engine.LoadScene("Two");
    engine.Step(0.1f);
    EXPECT_EQ(engine.objectCount(), 0u);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"tile here", "tile gone"}));
}

TEST_F(LifecycleTest, AnObjectMadeInPlaceStandsAsOneMovedThere) {
    // Under a plain root and under a turned, scaled chain: the same local and world pose,
    // and the counts that tell caches of a change (its own and the world's) move as well.
    GameObject& root = engine.CreateObject("root");
    GameObject& turned = engine.CreateObject("turned", &root.transform());
    turned.transform().SetLocalRotation(glm::angleAxis(glm::radians(35.0f), glm::normalize(glm::vec3(1, 2, 3))));
    turned.transform().SetLocalScale(glm::vec3(2.0f, 0.5f, 1.5f));
    GameObject& deep = engine.CreateObject("deep", &turned.transform());
    deep.transform().SetLocalPosition(glm::vec3(4, -1, 7));
    struct Case {
        GameObject* parent;
        glm::vec3 local;
    };
    const Case cases[] = {{&root, glm::vec3(1, 2, 3)}, {&deep, glm::vec3(-2, 0.25f, 9)}, {&deep, glm::vec3(0.0f)}};
    for (const Case& c : cases) {
        // Taken before the object is made, because creating it in place must move the world's
        // count on its own, without a later position change to do it.
        const uint32_t world = engine::Transform::anyVersion();
        GameObject& made = engine.CreateObject("made", c.parent->transform(), c.local);
        EXPECT_NE(engine::Transform::anyVersion(), world);
        GameObject& moved = engine.CreateObject("moved", &c.parent->transform());
        // The two-step way serves as the model. The versions compared below must come out equal
        // too, even in the case with a zero position, so making in place has to count its changes
        // just as creating and then moving does.
        moved.transform().SetLocalPosition(c.local);
        const engine::Transform& a = made.transform();
        const engine::Transform& b = moved.transform();
        EXPECT_EQ(a.parent(), b.parent());
        EXPECT_EQ(a.localPosition(), b.localPosition());
        EXPECT_EQ(a.position(), b.position());
        EXPECT_EQ(a.localToWorld(), b.localToWorld());
        EXPECT_EQ(a.version(), b.version());
        EXPECT_EQ(a.subtreeVersion(), b.subtreeVersion());
        EXPECT_EQ(made.activeInHierarchy(), moved.activeInHierarchy());
        // The two objects are the last children of this parent, in the order they were made, so
        // the first of them has to be next to last.
        EXPECT_EQ(&c.parent->transform().child(c.parent->transform().childCount() - 2), &a);
    }
}

TEST(Handles, GivenBackInARunAsOneByOne) {
    // A run gives back what Release would, in the same order: the same handles test
    // absent, the count grows alike and the free list hands the same slots out again,
    // with a null, a stale and an unknown handle among them, repeats, and a run longer
    // than the free list has room for.
    namespace handles = engine::handles;
    // Negative numbers, so that they cannot be mistaken for a place in the set.
    constexpr int kNull = -1, kStale = -2, kUnknown = -3, kAll = -4;
    struct Case {
        const char* name;
        std::vector<int> order;  // places in a set of fresh handles, or one of the above
        // Decides whether the variant for handles known to be alive may be tried: that one skips
        // the test for dead ones, so a repeat, a null or a stale handle would break its
        // precondition.
        bool liveOnce;           // every one alive when given back
    };
    const Case cases[] = {
        {"in order", {0, 1, 2, 3}, true},
        {"backwards with repeats", {3, 1, 3, 0, 1}, false},
        {"among handles that are not alive", {kNull, 0, kStale, 1, kUnknown, 2, kStale}, false},
        {"more than the free list has room for", {kAll}, true},
    };
    struct Outcome {
        std::vector<bool> alive;
        uint32_t released = 0;
        // Holds places in the set instead of raw slot numbers, because two runs may draw different
        // slots from the shared table and could not be compared otherwise.
        std::vector<std::pair<std::size_t, uint32_t>> handedOut;  // place in the set, generations on
        bool operator==(const Outcome&) const = default;
    };
    enum class Way { OneByOne, InARun, KnownAlive };
    // Plays one case from start to end: draws fresh handles, gives them back in the chosen way,
    // notes what changed, and draws as many again to learn the order of the free list. At the end
    // it returns everything, so that the next run finds no handles still held.
    const auto run = [](const std::vector<int>& order, std::size_t count, Way way) {
        std::vector<Handle> set(count);
        for (Handle& h : set) h = handles::Acquire();
        std::vector<Handle> given;
        for (int place : order) {
            if (place == kAll) {
                given.insert(given.end(), set.begin(), set.end());
            } else if (place == kNull) {
                given.push_back(Handle{});
            } else if (place == kStale) {
                // The slot is real but the generation is not the current one, so giving it back
                // must change nothing, even though set[0] itself is alive or has just been
                // released.
                given.push_back(Handle{set[0].index, set[0].generation + 7});
            } else if (place == kUnknown) {
                given.push_back(Handle{static_cast<uint32_t>(handles::detail::g_table.size + 100), 1});
            } else {
                given.push_back(set[static_cast<std::size_t>(place)]);
            }
        }
        // The count belongs to the whole process, and other tests add to it too, so only the
        // difference means anything.
        const uint32_t before = handles::ReleaseCount();
        if (way == Way::OneByOne) {
            for (Handle h : given) handles::Release(h);
        } else {
            // The run ends with this block, so it is finished before the count and the liveness
            // are read below.
            handles::ReleaseRun r;
            for (Handle h : given) way == Way::InARun ? r.Release(h) : r.ReleaseLive(h);
        }
        Outcome out;
        out.released = handles::ReleaseCount() - before;
        for (Handle h : set) out.alive.push_back(handles::Alive(h));
        // Only as many as were really released: with the order 3, 1, 3, 0, 1 that is three,
        // because the repeats do not count. Drawing more would bring in slots that have nothing to
        // do with this case.
        std::vector<Handle> again(out.released);
        for (Handle& h : again) h = handles::Acquire();
        for (Handle h : again) {
            std::size_t place = 0;
            while (place < set.size() && set[place].index != h.index) ++place;
            // A slot from outside the set gets the place just past the end and a difference of
            // zero, so it shows in the comparison without reading beyond the vector.
            out.handedOut.emplace_back(place, place < set.size() ? h.generation - set[place].generation : 0);
        }
        for (Handle h : again) handles::Release(h);
        // Frees what the case never gave back, such as place 2 in the one with repeats. The others
        // are stale by now, and releasing them again has no effect.
        for (Handle h : set) handles::Release(h);
        return out;
    };
    for (const Case& c : cases) {
        // The run first: drawn from a drained free list, the longest case must grow it.
        const std::size_t count = c.order == std::vector<int>{kAll} ? handles::detail::g_table.freeCapacity + 2 : 4;
        // The count is fixed before this call and used for every way. The run may enlarge the free
        // list, so working the size out again for the next one could give a different number of
        // handles.
        const Outcome batch = run(c.order, count, Way::InARun);
        const Outcome single = run(c.order, count, Way::OneByOne);
        // Two runs that both released nothing would also compare equal; this rules that out.
        EXPECT_GT(single.released, 0u) << c.name;
        EXPECT_TRUE(batch == single) << c.name;
        // Handles known to be alive (each once, none dead) skip the test and come to the same.
        if (c.liveOnce) {
            EXPECT_TRUE(run(c.order, count, Way::KnownAlive) == single) << c.name;
        }
    }
}

}  // namespace
