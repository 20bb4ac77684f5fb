#include "game/flow/DestroyTimer.h"

namespace game {

void DestroyTimer::OnStarted() {
    if (timer <= 0.0f) {
        DestroyObject();
        return;
    }
    Schedule("DestroyObject", timer, [this] { DestroyObject(); });
}

void DestroyTimer::DestroyObject() { engine().Destroy(gameObject()); }

}  // namespace game
