// The floating effect where the rocket passes a ring: rises at 25 units per second and
// is gone after 3 seconds.
#pragma once

#include "engine/core/core.h"

namespace game {

class MultiplierFX : public engine::Component {
public:
    static constexpr float moveSpeed = 25.0f;

protected:
    void OnStarted() override {
        Schedule("DestroyObject", 3.0f, [this] { engine().Destroy(gameObject()); });
    }
    void OnFrame() override {
        engine::Transform& t = transform();
        t.SetPosition(t.position() + glm::vec3(0.0f, moveSpeed * engine().clock().deltaTime(), 0.0f));
    }
};

}  // namespace game
