#include "game/presentation/tween/TweenManager.h"

#include <utility>

namespace Zentrik {

void TweenManager::OnCreated() {
    if (instance && instance.get() != this) {
        // A manager already runs: only this component goes, its object stays.
        engine().Destroy(*this);
        return;
    }
    instance = this;
    gameObject().KeepAcrossLoads();
    engine().sceneUnloaded.Add(this, &TweenManager::OnSceneUnload);
    subscribed_ = true;
    tweens.reserve(64);
}

void TweenManager::OnDestroyed() {
    // The engine's event would otherwise call into freed memory.
    if (subscribed_) engine().sceneUnloaded.Remove(this, &TweenManager::OnSceneUnload);
    subscribed_ = false;
}

void TweenManager::Register(std::shared_ptr<Tween> tween) {
    // Stamped with the current pass: a tween made during a pass first ticks in the next.
    tween->tickedPass_ = pass_;
    tweens.push_back(std::move(tween));
}

void TweenManager::Tick() {
    const uint64_t pass = ++pass_;
    std::size_t i = tweens.size();
    while (i > 0) {
        --i;
        // Callbacks may have stopped other tweens: never read past the end. Removals only
        // move tweens down, so every one not yet ticked is still at or below i; the ones
        // already ticked that slid down are skipped by their stamp.
        if (i >= tweens.size()) {
            if (tweens.empty()) break;
            i = tweens.size() - 1;
        }
        Tween& tween = *tweens[i];
        if (tween.tickedPass_ == pass) continue;
        tween.tickedPass_ = pass;
        // Keeps the tween alive while it removes itself from the list during its tick.
        const std::shared_ptr<Tween> keep = tweens[i];
        keep->Update();
    }
}

void TweenManager::OnSceneUnload(const std::string& /*scene*/) {
    std::size_t i = tweens.size();
    while (i > 0) {
        --i;
        if (i >= tweens.size()) {
            if (tweens.empty()) break;
            i = tweens.size() - 1;
        }
        Tween& tween = *tweens[i];
        if (tween.GetDestroyOnLoad()) tween.Stop();
    }
}

}  // namespace Zentrik
