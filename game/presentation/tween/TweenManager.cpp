#include "game/presentation/tween/TweenManager.h"

#include <utility>

#include "engine/log/log.h"
#include "game/presentation/tween/Tween.h"

namespace Zentrik {

// A tween's dealings with the live list are written here, next to the list, so that the
// tween's own file needs nothing of the manager (the manager's header includes the tween's).

std::shared_ptr<Tween> Tween::Create() {
    // From the engine's block pool: a turn or a fly-in starts a tween and allocates nothing.
    auto tween = std::allocate_shared<Tween>(engine::PoolAllocator<Tween>(), Key{});
    TweenManager* manager = TweenManager::instance.get();
    if (!manager) {
        engine::log::Error("Attempted to make Tween without a TweenManager, so making one first");
        manager = &engine::Engine::Get().CreateObject("TweenManager").AddComponent<TweenManager>();
        // While a template or scene is being built the component is told it was created
        // only later; claim the place now so that the next tween makes no second manager.
        if (!TweenManager::instance) TweenManager::instance = manager;
    }
    manager->Register(tween);
    return tween;
}

void Tween::Stop() {
    TweenManager* manager = TweenManager::instance.get();
    if (!manager) return;
    auto& list = manager->tweens;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == this) {
            // May release the last owner: nothing of this tween is touched afterwards.
            list.erase(it);
            return;
        }
    }
}

bool Tween::FailuresLogged() {
    const TweenManager* manager = TweenManager::instance.get();
    return manager && manager->debug;
}

// ---------------------------------------------------------------- the manager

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
