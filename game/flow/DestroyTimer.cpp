#include "game/flow/DestroyTimer.h"

namespace game {

void DestroyTimer::OnStarted() { StartTimer(); }

void DestroyTimer::OnActivated() {
    // A recycled effect shown again: a new lifetime. (Any other timer switched off before
    // its time stays switched off for good, as the object then outlives it.)
    if (recycle && started()) StartTimer();
}

void DestroyTimer::StartTimer() {
    if (timer <= 0.0f) {
        DestroyObject();
        return;
    }
    Schedule("DestroyObject", timer, [this] { DestroyObject(); });
}

void DestroyTimer::DestroyObject() {
    if (recycle) {
        gameObject().SetActive(false);
    } else {
        engine().Destroy(gameObject());
    }
}

}  // namespace game
