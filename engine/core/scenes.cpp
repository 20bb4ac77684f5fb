// Scenes: registering their builders, and a load (the old scene unloaded, the new one
// built) at the start of the frame step after it was asked for.
#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/walk_ahead.h"
#include "engine/log/log.h"

namespace engine {

// A name already registered keeps its entry and gets the new builder, so names stay unique and the
// load can stop at the first match.
void Engine::RegisterScene(std::string name, SceneBuilder builder) {
    for (auto& s : scenes_) {
        if (s.name == name) {
            s.builder = std::move(builder);
            return;
        }
    }
    scenes_.push_back(SceneEntry{std::move(name), std::move(builder)});
}

bool Engine::HasScene(std::string_view name) const {
    return std::any_of(scenes_.begin(), scenes_.end(), [&](const SceneEntry& s) { return s.name == name; });
}

bool Engine::LoadScene(std::string_view name) {
    if (!HasScene(name)) {
        log::Error("Scene not found: " + std::string(name));
        return false;
    }
    // A second request before the load runs replaces the first: only the last name asked for is
    // built.
    pendingScene_ = std::string(name);
    hasPendingScene_ = true;
    return true;
}

void Engine::PerformSceneLoad() {
    // Cleared before any callback runs: a LoadScene call from the builder or an event handler sets
    // it again, and clearing it later would lose that request.
    hasPendingScene_ = false;
    const std::string next = pendingScene_;
    const std::string old = activeScene_;

    std::vector<GameObject*> leaving;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        // Slots can be null, so the one ahead is tested before its fields are addressed; these two
        // are read by the test below.
        if (i + kAhead < objects_.size() && objects_[i + kAhead]) {
            const GameObject& ahead = *objects_[i + kAhead];
            Prefetch(&ahead.destroyed_);
            Prefetch(&ahead.transform_.parent_);
        }
        GameObject* o = objects_[i].get();
        if (o && !o->destroyed_ && !o->transform_.parent_ && !o->keepAcrossLoads_) leaving.push_back(o);
    }
    UnloadTrees(leaving);
    FreeDestroyed();
    for (auto& s : services_) s->AfterSceneUnload();
    if (!old.empty()) sceneUnloaded.Raise(old);

    activeScene_ = next;
    for (auto& s : scenes_) {
        if (s.name == next) {
            // Registering can reallocate scenes_ or replace this very builder while it runs; the
            // break then leaves the loop before its iterators are used again.
            SceneBuilder builder = s.builder;  // the builder may register scenes
            BeginBatch();
            builder(*this);
            EndBatch();
            break;
        }
    }
    sceneLoaded.Raise(activeScene_);
}

}  // namespace engine
