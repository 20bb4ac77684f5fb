/*
 * Turns pointer events into a held state and pressed and released flags that last until EndFrame,
 * so a tap within one frame still shows both.
 */
#include "engine/input/input.h"

namespace engine {

void Input::SetScreenSize(glm::vec2 size) {
    if (size.x >= 1.0f && size.y >= 1.0f) screenSize_ = size;
}

void Input::PointerDown(glm::vec2 position) {
    position_ = position;
    if (!held_) pressed_ = true;
    held_ = true;
}

void Input::PointerMove(glm::vec2 position) { position_ = position; }

void Input::PointerUp(glm::vec2 position) {
    position_ = position;
    // A release with no press before it raises no flag.
    if (held_) released_ = true;
    held_ = false;
}

void Input::EndFrame() {
    pressed_ = false;
    released_ = false;
    // A claimed press stays the interface's until the pointer is up.
    if (!held_) claimed_ = false;
    keysClaimed_ = false;
    for (bool& k : keysDown_) k = false;
    typed_.clear();
    uiActions_.clear();
}

}  // namespace engine
