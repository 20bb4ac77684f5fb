#include "engine/input/input.h"

namespace engine {

void Input::PointerDown(glm::vec2 position) {
    position_ = position;
    if (!held_) pressed_ = true;
    held_ = true;
}

void Input::PointerMove(glm::vec2 position) { position_ = position; }

void Input::PointerUp(glm::vec2 position) {
    position_ = position;
    if (held_) released_ = true;
    held_ = false;
}

void Input::EndFrame() {
    pressed_ = false;
    released_ = false;
    for (bool& k : keysDown_) k = false;
}

}  // namespace engine
