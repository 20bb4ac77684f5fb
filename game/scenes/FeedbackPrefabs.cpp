#include "game/scenes/FeedbackPrefabs.h"

#include <string>
#include <vector>

#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/flow/DestroyTimer.h"
#include "game/presentation/RunFeedback.h"
#include "game/scenes/UiKit.h"

namespace game::prefabs {
namespace {

using namespace uikit;
using engine::GameObject;
using engine::ui::Image;

constexpr int kBurstPool = 3;  // pads come at most a few a second
constexpr int kDustPool = 3;

// A burst in the new colour around the runner's chest (the colours are set at each pad).
void PadBurst(engine::ParticleEmitter::Settings& s) {
    s.maxParticles = 28;
    s.burst = 28;
    s.duration = 0.05f;
    s.lifetime = 0.55f;
    s.lifetimeSpread = 0.12f;
    s.speed = 6.5f;
    s.speedSpread = 2.0f;
    s.coneDegrees = 180.0f;
    s.size = 0.42f;
    s.endSize = 0.45f;
    s.drag = 3.5f;
    s.colors = {glm::vec4(1.0f), glm::vec4(1.0f)};
}

// A low ring of dust thrown out along the floor from the feet.
void LandingDust(engine::ParticleEmitter::Settings& s) {
    s.maxParticles = 22;
    s.burst = 22;
    s.duration = 0.05f;
    s.lifetime = 0.5f;
    s.lifetimeSpread = 0.1f;
    s.speed = 6.0f;
    s.speedSpread = 1.5f;
    s.coneDegrees = 84.0f;
    s.size = 0.45f;
    s.endSize = 2.4f;
    s.drag = 5.0f;
    s.colors = {{0.96f, 0.95f, 0.99f, 0.9f}, {0.86f, 0.85f, 0.92f, 0.8f}};
}

// `count` switched-off effects under the tunnel's frame; each switches itself off again
// when its particles are gone, to be shown again.
void Pool(engine::Engine& e, engine::Transform& frame, const char* name, int count, float lifetime,
          void (*look)(engine::ParticleEmitter::Settings&), std::vector<engine::Ref<engine::ParticleEmitter>>& out) {
    for (int i = 0; i < count; ++i) {
        GameObject& o = e.CreateObject(std::string(name) + " " + std::to_string(i), &frame);
        DestroyTimer& timer = o.AddComponent<DestroyTimer>();
        timer.timer = lifetime;
        timer.recycle = true;
        auto& emitter = o.AddComponent<engine::ParticleEmitter>();
        look(emitter.settings);
        emitter.settings.localSpace = true;  // carried with the tunnel through a turn
        emitter.Prepare();
        o.SetActive(false);
        out.push_back(emitter);
    }
}

// Streaks along one side of the screen, at the runner's height: thin pills of a few lengths.
void Streaks(engine::Engine& e, GameObject& parent, bool left, std::vector<engine::Ref<Image>>& out) {
    struct Line {
        float y, length, thickness;
    };
    static constexpr Line kLines[] = {{-60, 320, 24}, {80, 440, 18}, {-200, 380, 16}, {210, 260, 20}, {-330, 280, 14}};
    const glm::vec2 anchor = left ? glm::vec2(0.0f, 0.5f) : glm::vec2(1.0f, 0.5f);
    int i = 0;
    for (const Line& l : kLines) {
        const std::string name = std::string(left ? "TurnStreakLeft" : "TurnStreakRight") + std::to_string(i++);
        Image& streak = Decor(e, parent, name.c_str(), {1.0f, 1.0f, 1.0f, 0.0f}, anchor, {left ? 30.0f : -30.0f, l.y}, {l.length, l.thickness});
        streak.SetFillAmount(0.0f);
        out.push_back(streak);
    }
}

}  // namespace

engine::GameObject& BuildRunFeedback(engine::Engine& e, engine::Transform& tunnelFrame) {
    GameObject& root = e.CreateObject("Run Feedback");
    // Under the in-round display: its texts stay readable through a flash or the dimming.
    engine::ui::Canvas& canvas = root.AddComponent<engine::ui::Canvas>();
    canvas.sortOrder = -1;
    RunFeedback& fx = root.AddComponent<RunFeedback>();
    fx.tunnelFrame = tunnelFrame;
    fx.canvas = canvas;
    Image& dim = Decor(e, root, "FallDim", {0.02f, 0.02f, 0.08f, 0.0f}, kCenter, {0, 0}, {0, 0});
    dim.Stretch();
    dim.cornerRadius = 0.0f;
    fx.dim = dim;
    Image& flash = Decor(e, root, "PadFlash", {1.0f, 1.0f, 1.0f, 0.0f}, kCenter, {0, 0}, {0, 0});
    flash.Stretch();
    flash.cornerRadius = 0.0f;
    fx.flash = flash;
    Streaks(e, root, true, fx.streaksLeft);
    Streaks(e, root, false, fx.streaksRight);
    // The canvas is laid out once on the level's first frame (its lists take their size
    // then), and the feedback switches it off until something shows.
    Pool(e, tunnelFrame, "FX Pad Burst", kBurstPool, 0.8f, PadBurst, fx.bursts);
    Pool(e, tunnelFrame, "FX Landing Dust", kDustPool, 0.7f, LandingDust, fx.dust);
    return root;
}

}  // namespace game::prefabs
