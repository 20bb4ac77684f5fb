// Pointer and key input as the game reads it during one frame. A backend (window,
// browser) or a script (tests, the headless program) feeds it before each frame step;
// the "this frame" flags are cleared when the step ends.
#pragma once

#include <glm/vec2.hpp>

namespace engine {

enum class Key { R, S, Count };

class Input {
public:
    // Queries, valid during a frame step. Positions are in pixels, origin bottom-left, y up.
    bool PointerPressed() const { return pressed_; }    // went down this frame
    bool PointerHeld() const { return held_; }          // is down
    bool PointerReleased() const { return released_; }  // went up this frame
    glm::vec2 PointerPosition() const { return position_; }
    bool KeyDown(Key key) const { return keysDown_[static_cast<int>(key)]; }

    // Feeding, by a backend or a script, between frame steps.
    void PointerDown(glm::vec2 position);
    void PointerMove(glm::vec2 position);
    void PointerUp(glm::vec2 position);
    void PressKey(Key key) { keysDown_[static_cast<int>(key)] = true; }

    // Called by the engine at the end of each frame step.
    void EndFrame();

private:
    bool pressed_ = false;
    bool held_ = false;
    bool released_ = false;
    glm::vec2 position_{0.0f, 0.0f};
    bool keysDown_[static_cast<int>(Key::Count)] = {};
};

}  // namespace engine
