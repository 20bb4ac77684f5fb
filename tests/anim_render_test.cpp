// engine/anim and the render data: state machines, curves, renderer slots and overrides,
// particle effects, and the UI image's fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/core/core.h"
#include "engine/render/draw.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game_fixture.h"

namespace {

std::shared_ptr<engine::AnimatorController> Machine() {
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddFloat("speed", 2.0f);
    const int l = c->AddLayer("Base");
    const int idle = c->AddState(l, "Idle", 1.0f);
    const int run = c->AddState(l, "Run", 0.5f);
    c->OnTrigger(l, idle, run, "go", 0.2f);
    auto& back = c->AddTransition(l, run, idle, 0.0f);
    back.conditions.push_back({c->FindParameter("speed"), engine::AnimatorController::Condition::Mode::Less, 1.0f});
    return c;
}

class AnimTest : public testing_support::GameTest {};

TEST_F(AnimTest, TriggersWaitForATransitionAndTransitionsTakeTheirTime) {
    auto& a = engine.CreateObject("Model").AddComponent<engine::Animator>();
    a.SetController(Machine());
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Idle"));
    EXPECT_FLOAT_EQ(a.GetFloat("speed"), 2.0f);
    EXPECT_FLOAT_EQ(a.GetFloat(engine::Animator::StringToHash("speed")), 2.0f);  // by name or by hash
    a.SetTrigger("go");
    a.Update(0.1f);
    EXPECT_TRUE(a.IsInTransition(0));
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(a.GetNextStateInfo(0).IsName("Run"));
    EXPECT_FALSE(a.IsTriggerSet("go"));  // used up by the transition
    a.Update(0.25f);
    EXPECT_FALSE(a.IsInTransition(0));
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Run"));
    EXPECT_NEAR(a.GetCurrentStateInfo(0).normalizedTime, 0.25f / 0.5f, 1e-5f);
    // A float condition, with no duration: at once.
    a.SetFloat("speed", 0.5f);
    a.Update(0.01f);
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Idle"));
    // Unknown names are ignored.
    a.SetTrigger("nope");
    a.SetFloat("nope", 3.0f);
    EXPECT_EQ(a.GetFloat("nope"), 0.0f);
}

TEST(AnimationCurveTest, HermiteBetweenKeysClampedOutside) {
    const engine::AnimationCurve line = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 2.0f);
    EXPECT_FLOAT_EQ(line.Evaluate(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(line.Evaluate(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(line.Evaluate(3.0f), 2.0f);
    const engine::AnimationCurve ease = engine::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
    EXPECT_LT(ease.Evaluate(0.1f), 0.1f);  // slow start
    EXPECT_FALSE(engine::AnimationCurve());
    EXPECT_EQ(engine::AnimationCurve().Evaluate(0.5f), 0.0f);
}

TEST(RendererData, SlotsAndOverridesPerSlot) {
    testing_support::TempDir dir;
    testing_support::ResetProcessState(dir.path());
    engine::Engine e;
    auto& r = e.CreateObject("Mesh").AddComponent<engine::MeshRenderer>();
    auto a = engine::MakeMaterial("A", glm::vec4(1.0f));
    auto b = engine::MakeMaterial("B", glm::vec4(0.5f));
    EXPECT_EQ(r.materialCount(), 0u);
    EXPECT_EQ(r.material(), nullptr);
    r.SetMaterial(b, 1);  // grows the slots
    r.SetMaterial(a);
    ASSERT_EQ(r.materialCount(), 2u);
    EXPECT_EQ(r.material(0), a);
    EXPECT_EQ(r.material(1), b);
    EXPECT_EQ(r.propertyBlock(0), nullptr);

    engine::MaterialPropertyBlock block;
    r.GetPropertyBlock(block, 1);
    EXPECT_TRUE(block.empty());
    block.SetColor("Replace_Color", {0.0f, 1.0f, 0.0f, 1.0f});
    r.SetPropertyBlock(block, 1);
    r.SetPropertyBlock(block, 5);  // beyond the slots: ignored
    glm::vec4 c;
    EXPECT_EQ(r.propertyBlock(0), nullptr);
    ASSERT_NE(r.propertyBlock(1), nullptr);
    EXPECT_TRUE(r.propertyBlock(1)->GetColor("Replace_Color", c));
    EXPECT_EQ(c, glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(a->color, glm::vec4(1.0f));  // the shared material is untouched
    float f;
    EXPECT_FALSE(r.propertyBlock(1)->GetFloat("Replace_Color", f));
}

// The registry a drawing backend reads: renderers, emitters and cameras as they are
// switched on and off, whatever else shares their objects.
TEST(RenderRegistryLists, FollowActivationAndKeepTheMainCamera) {
    struct Idle : engine::EngineService {
        explicit Idle(engine::Engine&) {}
    };
    engine::Engine e;
    e.Service<Idle>();  // a service without activation hooks before the registry
    auto& registry = e.Service<engine::RenderRegistry>();
    engine::GameObject& a = e.CreateObject("a");
    engine::GameObject& b = e.CreateObject("b");
    engine::GameObject& c = e.CreateObject("c");
    auto& ma = a.AddComponent<engine::MeshRenderer>();
    auto& mb = b.AddComponent<engine::MeshRenderer>();
    auto& mc = c.AddComponent<engine::MeshRenderer>();
    c.AddComponent<engine::Renderer>();  // not a mesh: not drawn
    auto& fx = c.AddComponent<engine::ParticleEmitter>();
    auto& first = a.AddComponent<engine::Camera>();
    auto& second = b.AddComponent<engine::Camera>();
    const auto listed = [&] {
        std::vector<const engine::MeshRenderer*> m(registry.meshes().begin(), registry.meshes().end());
        std::sort(m.begin(), m.end());
        return m;
    };
    const auto sorted = [](std::vector<const engine::MeshRenderer*> m) {
        std::sort(m.begin(), m.end());
        return m;
    };
    EXPECT_EQ(listed(), sorted({&ma, &mb, &mc}));
    EXPECT_EQ(registry.emitters(), (std::vector<engine::ParticleEmitter*>{&fx}));
    EXPECT_EQ(registry.mainCamera(), &first);

    a.SetActive(false);  // the first one leaves; the last moves into its place
    EXPECT_EQ(listed(), sorted({&mb, &mc}));
    EXPECT_EQ(registry.mainCamera(), &second);
    mc.SetEnabled(false);
    EXPECT_EQ(listed(), sorted({&mb}));
    a.SetActive(true);
    mc.SetEnabled(true);
    EXPECT_EQ(listed(), sorted({&ma, &mb, &mc}));
    EXPECT_EQ(registry.mainCamera(), &second);  // activation order

    e.Destroy(b);
    e.Destroy(fx);
    EXPECT_EQ(listed(), sorted({&ma, &mc}));
    EXPECT_TRUE(registry.emitters().empty());
    EXPECT_EQ(registry.mainCamera(), &first);
}

// The tint property is whatever the settings name: an override of it is drawn in its tone
// and marked tinted; with no name (or another one) the material shows through.
TEST(DrawListTint, FollowsTheNamedProperty) {
    const glm::vec4 code{0.0f, 0.0f, 1.0f, 1.0f};
    const glm::vec4 tone{0.2f, 0.3f, 0.9f, 1.0f};
    const glm::vec4 base{0.5f, 0.5f, 0.5f, 1.0f};
    struct Case {
        const char* property;
        bool tinted;
    } cases[] = {{"Tint", true}, {"", false}, {"Other", false}};
    for (const Case& c : cases) {
        engine::Engine e;
        auto& registry = e.Service<engine::RenderRegistry>();
        e.renderSettings().tintTones = {{code, tone}};
        e.renderSettings().tintColorProperty = c.property;
        engine::GameObject& o = e.CreateObject("Body");
        o.transform().SetPosition({0.0f, 5.0f, -20.0f});  // in the default view
        auto& r = o.AddComponent<engine::MeshRenderer>();
        r.SetMaterial(engine::MakeMaterial("Body", base));
        engine::MaterialPropertyBlock block;
        block.SetColor("Tint", code);
        r.SetPropertyBlock(block, 0);
        engine::DrawList list;
        engine::BuildDrawList(registry, nullptr, 1.0f, list);
        const auto& boxes = list.opaque[static_cast<std::size_t>(engine::MeshShape::Box)];
        ASSERT_EQ(boxes.size(), 1u) << c.property;
        EXPECT_EQ(boxes[0].color, c.tinted ? tone : base) << c.property;
        EXPECT_EQ(boxes[0].params.z, c.tinted ? 1.0f : 0.0f) << c.property;
    }
}

TEST(ParticleData, LoopingEmitsUntilSwitchedOffThenDiesOut) {
    testing_support::TempDir dir;
    testing_support::ResetProcessState(dir.path());
    engine::Engine e;
    auto& fx = e.CreateObject("Exhaust").AddComponent<engine::ParticleEmitter>();
    fx.settings.rate = 60.0f;
    fx.settings.lifetime = 0.5f;
    fx.settings.maxParticles = 100;
    fx.SetLooping(true);
    for (int i = 0; i < 120; ++i) e.Step(1.0f / 60.0f);
    EXPECT_GT(fx.liveCount(), 20u);
    EXPECT_TRUE(fx.emitting());
    fx.SetLooping(false);
    for (int i = 0; i < 120; ++i) e.Step(1.0f / 60.0f);
    EXPECT_FALSE(fx.emitting());
    EXPECT_EQ(fx.liveCount(), 0u);
}

TEST(ParticleData, ParticlesInTheirObjectsFrameAreCarriedByItWorldOnesStay) {
    // Dust on a floor that turns: kept in the emitter's frame, a particle turns with the
    // floor's parent; in world space it stays where it was born.
    for (bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "world");
        testing_support::TempDir dir;
        testing_support::ResetProcessState(dir.path());
        engine::Engine e;
        auto& registry = e.Service<engine::RenderRegistry>();
        engine::GameObject& floor = e.CreateObject("Floor");
        engine::GameObject& puff = e.CreateObject("Puff", &floor.transform());
        puff.transform().SetLocalPosition({2.0f, 0.0f, 0.0f});
        auto& fx = puff.AddComponent<engine::ParticleEmitter>();
        fx.settings.burst = 1;
        fx.settings.maxParticles = 1;
        fx.settings.speed = 0.0f;
        fx.settings.lifetime = 10.0f;
        fx.settings.localSpace = local;
        e.Step(0.01f);
        ASSERT_EQ(fx.liveCount(), 1u);
        floor.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 0.0f, 1.0f)));
        e.Step(0.01f);
        engine::DrawList list;
        engine::BuildDrawList(registry, nullptr, 1.0f, list);
        ASSERT_EQ(list.particles.size(), 1u);
        const glm::vec3 expected = local ? glm::vec3(0.0f, 2.0f, 0.0f) : glm::vec3(2.0f, 0.0f, 0.0f);
        EXPECT_LT(glm::distance(list.particles[0].position, expected), 1e-4f);
        EXPECT_LT(glm::distance(fx.WorldPosition(fx.particles()[0]), expected), 1e-4f);
    }
}

// Twins for the tests of effects run only when someone looks: one is read every frame, the
// other rarely, and each change is done to both between frames `at` and `at + 1`.
struct TwinChange {
    const char* name;
    int at;
    void (*change)(engine::ParticleEmitter&);
    float dtAfter;  // the frame time from then on
};

// The changes any effect may meet between two looks, one case per input.
std::vector<TwinChange> TwinChanges() {
    return {
        {"nothing changes", 5, [](engine::ParticleEmitter&) {}, 1.0f / 60.0f},
        {"the frame time changes", 5, [](engine::ParticleEmitter&) {}, 1.0f / 30.0f},
        {"the drag changes", 4, [](engine::ParticleEmitter& fx) { fx.settings.drag = 0.2f; }, 1.0f / 60.0f},
        {"the gravity changes", 4, [](engine::ParticleEmitter& fx) { fx.settings.gravity = {1.0f, 0.0f, 0.0f}; }, 1.0f / 60.0f},
        {"the sizes change", 6, [](engine::ParticleEmitter& fx) { fx.settings.size = 0.5f; fx.settings.endSize = 2.0f; }, 1.0f / 60.0f},
        {"it plays again", 7, [](engine::ParticleEmitter& fx) { fx.Play(); }, 1.0f / 60.0f},
        {"it is stopped", 3, [](engine::ParticleEmitter& fx) { fx.Stop(); }, 1.0f / 60.0f},
        {"a frame of no time", 3, [](engine::ParticleEmitter&) {}, 0.0f},
        {"its storage is remade", 8, [](engine::ParticleEmitter& fx) { fx.settings.maxParticles = 40; fx.Prepare(); }, 1.0f / 60.0f},
        {"its object is switched off", 5, [](engine::ParticleEmitter& fx) { fx.gameObject().SetActive(false); }, 1.0f / 60.0f},
    };
}

// Nothing random shows (one direction, speed, colour and lifetime): twins made alike stay
// alike particle for particle; the particles differ by when they were born.
engine::ParticleEmitter& PlainEffect(engine::Engine& e, const char* name, float duration) {
    auto& fx = e.CreateObject(name).AddComponent<engine::ParticleEmitter>();
    fx.settings.maxParticles = 30;
    fx.settings.rate = 120.0f;
    fx.settings.burst = 3;
    fx.settings.duration = duration;
    fx.settings.lifetime = 0.3f;
    fx.settings.coneDegrees = 0.0f;
    fx.settings.speed = 2.0f;
    fx.settings.endSize = 0.5f;
    fx.settings.gravity = {0.0f, -9.0f, 0.0f};
    fx.settings.drag = 1.5f;
    return fx;
}

void ExpectTwinsAlike(engine::ParticleEmitter& watched, engine::ParticleEmitter& rare, int frame) {
    ASSERT_EQ(rare.liveCount(), watched.liveCount()) << "frame " << frame;
    for (std::size_t i = 0; i < watched.liveCount(); ++i) {
        const auto& a = watched.particles()[i];
        const auto& b = rare.particles()[i];
        EXPECT_TRUE(a.position == b.position && a.velocity == b.velocity && a.age == b.age && a.size == b.size && a.lifetime == b.lifetime)
            << "frame " << frame << " particle " << i;
    }
}

// Forty frames with the change on the way; the rare twin is read every ninth frame and at the end.
void RunTwins(engine::Engine& e, engine::ParticleEmitter& watched, engine::ParticleEmitter& rare, const TwinChange& c) {
    float dt = 1.0f / 60.0f;
    for (int frame = 0; frame < 40; ++frame) {
        if (frame == c.at) {
            c.change(watched);
            c.change(rare);
            dt = c.dtAfter;
        }
        e.Step(dt);
        (void)watched.liveCount();
        if (frame % 9 == 8) ExpectTwinsAlike(watched, rare, frame);
    }
    ExpectTwinsAlike(watched, rare, 40);
}

// A dying effect is run only when someone looks: whatever happens between two looks, a
// twin looked at every frame must read the same, particle for particle.
TEST(ParticleData, AnEffectLookedAtRarelyReadsAsOneLookedAtEveryFrame) {
    using Case = TwinChange;
    const std::vector<Case> cases = TwinChanges();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        testing_support::ResetProcessState(dir.path());
        engine::Engine e;
        engine::ParticleEmitter& watched = PlainEffect(e, "watched", 0.1f);
        engine::ParticleEmitter& rare = PlainEffect(e, "rare", 0.1f);
        for (int frame = 0; frame < 8; ++frame) e.Step(1.0f / 60.0f);  // emitted, and no longer emitting
        ASSERT_FALSE(watched.emitting());
        ASSERT_GT(watched.liveCount(), 3u);
        RunTwins(e, watched, rare, c);
    }
}

// While it emits, an effect ages its particles every frame but moves them only when someone
// looks: a twin looked at every frame must read the same, particle for particle, whatever
// changes on the way (each case one input of the moves, or of what is alive).
TEST(ParticleData, AnEmittingEffectLookedAtRarelyReadsAsOneLookedAtEveryFrame) {
    using Case = TwinChange;
    // Every input a dying effect has, and those of the emitting: its rate, its looping, and
    // a frame its gravity turns with.
    std::vector<Case> cases = TwinChanges();
    cases.push_back({"the rate changes", 6, [](engine::ParticleEmitter& fx) { fx.settings.rate = 20.0f; }, 1.0f / 60.0f});
    cases.push_back({"it stops looping", 3, [](engine::ParticleEmitter& fx) { fx.SetLooping(false); }, 1.0f / 60.0f});
    cases.push_back({"its gravity turns with its frame", 4,
                     [](engine::ParticleEmitter& fx) {
                         fx.settings.localSpace = true;
                         fx.transform().SetRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0.0f, 0.0f, 1.0f)));
                     },
                     1.0f / 60.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        testing_support::ResetProcessState(dir.path());
        engine::Engine e;
        // More would be alive than there is room for, so some are not born.
        engine::ParticleEmitter& watched = PlainEffect(e, "watched", 0.2f);
        engine::ParticleEmitter& rare = PlainEffect(e, "rare", 0.2f);
        watched.SetLooping(true);
        rare.SetLooping(true);
        RunTwins(e, watched, rare, c);
        EXPECT_GT(watched.particles().size(), 0u);
    }
}

TEST(ParticleData, ABurstOfAnySizeComesFromAnEmitterWithNothingToThrow) {
    // The finish's confetti and a ring's sparks: an emitter started with nothing to throw
    // is handed each burst's size, and a later switch-on throws nothing again.
    testing_support::TempDir dir;
    testing_support::ResetProcessState(dir.path());
    engine::Engine e;
    auto& fx = e.CreateObject("Sparks").AddComponent<engine::ParticleEmitter>();
    fx.settings.maxParticles = 10;
    fx.settings.lifetime = 10.0f;
    fx.settings.duration = 0.05f;
    e.Step(0.01f);
    EXPECT_EQ(fx.liveCount(), 0u);
    fx.PlayBurst(6);
    EXPECT_EQ(fx.liveCount(), 6u);
    EXPECT_EQ(fx.settings.burst, 0);
    fx.PlayBurst(20);  // no more than its storage
    EXPECT_EQ(fx.liveCount(), 10u);
    fx.Play();
    EXPECT_EQ(fx.liveCount(), 10u);
}

TEST(UiImage, FillIsClampedToZeroToOne) {
    engine::ui::Image img;
    for (auto [in, out] : {std::pair{-1.0f, 0.0f}, {0.25f, 0.25f}, {2.0f, 1.0f}, {NAN, 0.0f}}) {
        img.SetFillAmount(in);
        EXPECT_EQ(img.fillAmount(), out) << in;
    }
}

}  // namespace
