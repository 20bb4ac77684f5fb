#include "game/presentation/RunFeedback.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

#include "game/common/Colors.h"
#include "game/common/Tuning.h"
#include "game/flow/GameController.h"

namespace game {
namespace {

// A streak's sweep: it reaches across its length over this long, one after another.
constexpr float kStreakReachSeconds = 0.12f;
constexpr float kStreakStagger = 0.02f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

void RunFeedback::OnCreated() {
    if (!instance) instance = this;
}

void RunFeedback::OnStarted() {
    // The round controller outlives the level: its clouds are made again with each level,
    // in this one's tunnel.
    if (GameController* gc = GameController::instance.get()) gc->PrepareCloudFX(tunnelFrame.get());
}

void RunFeedback::OnDestroyed() {
    if (instance == this) instance.Reset();
}

engine::ParticleEmitter* RunFeedback::Take(const std::vector<engine::Ref<engine::ParticleEmitter>>& pool, std::size_t& next) {
    if (pool.empty()) return nullptr;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        engine::ParticleEmitter* e = pool[(next + i) % pool.size()].get();
        if (e && !e->gameObject().activeSelf()) {
            next = (next + i + 1) % pool.size();
            return e;
        }
    }
    engine::ParticleEmitter* oldest = pool[next % pool.size()].get();
    next = (next + 1) % pool.size();
    return oldest;
}

void RunFeedback::Show(engine::ParticleEmitter& emitter, glm::vec3 at, glm::quat rotation) {
    engine::GameObject& o = emitter.gameObject();
    o.transform().SetPosition(at);
    o.transform().SetRotation(rotation);
    // Switched on again from the start: a fresh burst, and its timer switches it off.
    if (o.activeSelf()) o.SetActive(false);
    o.SetActive(true);
}

void RunFeedback::Pad(int color, glm::vec3 at) {
    if (!IsColor(color)) return;
    const glm::vec4 tone = kColors[color].tone;
    flashColor_ = tone;
    flashAge_ = 0.0f;
    if (engine::ParticleEmitter* burst = Take(bursts, nextBurst_)) {
        auto& colors = burst->settings.colors;
        if (colors.size() >= 2) {
            colors[0] = tone;
            colors[1] = glm::vec4(glm::mix(glm::vec3(tone), glm::vec3(1.0f), 0.55f), 1.0f);
        }
        Show(*burst, at + glm::vec3(0.0f, 1.0f, 0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    Paint();
}

void RunFeedback::Landing(glm::vec3 at, glm::quat rotation) {
    if (engine::ParticleEmitter* d = Take(dust, nextDust_)) Show(*d, at, rotation);
}

void RunFeedback::Turn(bool toLeft) {
    turnLeft_ = toLeft;
    turnAge_ = 0.0f;
    Paint();
}

void RunFeedback::Fall() {
    if (fallAge_ < kIdle) return;  // once per round: it holds until the game-over screen
    fallAge_ = 0.0f;
    Paint();
}

float RunFeedback::flashStrength() const {
    if (flashAge_ >= tuning::kPadFlashSeconds) return 0.0f;
    const float k = 1.0f - flashAge_ / tuning::kPadFlashSeconds;
    return k * std::sqrt(k);
}

float RunFeedback::turnStrength() const {
    if (turnAge_ >= tuning::kTurnStreakSeconds) return 0.0f;
    // In fast, out slowly.
    const float x = turnAge_ / tuning::kTurnStreakSeconds;
    return x < 0.15f ? x / 0.15f : (1.0f - x) / 0.85f;
}

float RunFeedback::dimStrength() const {
    if (fallAge_ >= kIdle) return 0.0f;
    // Quick at first, so the fall reads at once, then easing into the hold.
    return std::sqrt(Clamp01(fallAge_ / tuning::kFallDimSeconds));
}

void RunFeedback::OnFrame() {
    const float dt = engine().clock().deltaTime();
    const bool busy = flashAge_ < tuning::kPadFlashSeconds || turnAge_ < tuning::kTurnStreakSeconds || fallAge_ < tuning::kFallDimSeconds;
    if (!busy && painted_) return;
    if (flashAge_ < kIdle) flashAge_ += dt;
    if (turnAge_ < kIdle) turnAge_ += dt;
    if (fallAge_ < kIdle) fallAge_ = std::min(fallAge_ + dt, tuning::kFallDimSeconds);
    Paint();
    painted_ = !busy;
}

void RunFeedback::Paint() {
    // Their canvas is off while nothing shows, so the interface's layout passes it by.
    const bool showing = flashStrength() > 0.0f || turnStrength() > 0.0f || fallAge_ < kIdle;
    if (engine::ui::Canvas* c = canvas.get(); c && c->enabled() != showing) c->SetEnabled(showing);
    if (engine::ui::Image* f = flash.get()) f->SetColor(glm::vec4(glm::vec3(flashColor_), tuning::kPadFlashOpacity * flashStrength()));
    if (engine::ui::Image* d = dim.get()) {
        glm::vec4 c = d->color();
        c.a = tuning::kFallDimOpacity * dimStrength();
        d->SetColor(c);
    }
    const float sweep = turnStrength();
    for (int side = 0; side < 2; ++side) {
        const bool shown = (side == 0) == turnLeft_ && sweep > 0.0f;
        const auto& streaks = side == 0 ? streaksLeft : streaksRight;
        for (std::size_t i = 0; i < streaks.size(); ++i) {
            engine::ui::Image* s = streaks[i].get();
            if (!s) continue;
            // Each streak reaches out a moment after the one before and fades with the rest.
            const float reach = Clamp01((turnAge_ - kStreakStagger * static_cast<float>(i)) / kStreakReachSeconds);
            s->SetFillAmount(shown ? reach : 0.0f);
            glm::vec4 c = s->color();
            c.a = shown ? 0.8f * sweep : 0.0f;
            s->SetColor(c);
        }
    }
}

}  // namespace game
