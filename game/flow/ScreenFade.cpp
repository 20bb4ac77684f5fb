/*
 * Restarts the fade at each activation, then advances it frame by frame until its time is up.
 */
#include "game/flow/ScreenFade.h"

#include <algorithm>

namespace game {

void ScreenFade::OnActivated() {
    elapsed_ = 0.0f;
    Show();
}

void ScreenFade::OnFrame() {
    if (elapsed_ >= seconds) return;
    elapsed_ += engine().clock().unscaledDeltaTime();
    Show();
}

void ScreenFade::Show() {
    if (!group) return;
    const float t = seconds > 0.0f ? std::clamp(elapsed_ / seconds, 0.0f, 1.0f) : 1.0f;
    // A quarter of the time gives about 0.16, half gives 0.5.
    group->SetOpacity(t * t * (3.0f - 2.0f * t));  // eased at both ends
}

}  // namespace game
