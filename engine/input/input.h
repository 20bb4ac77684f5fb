// Pointer and key input as the game reads it during one frame. A backend (window,
// browser) or a script (tests, the headless program) feeds it before each frame step;
// the "this frame" flags are cleared when the step ends.
//
// THE INTERFACE GOES FIRST
// The interface's dispatcher (engine/ui, EventSystem) looks at every frame's input before
// any component's frame step. When a press lands on an interface element, the dispatcher
// claims the pointer: from then until the pointer is up, PointerPressed/Held/Released
// answer false, so a press on a button never also steers or jumps the runner. While a
// text field has the focus it claims the keys too (typing "r" into a field is no reset).
// The dispatcher reads the unclaimed state through the Raw* queries; game code never does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

enum class Key { R, S, Count };

// An interface action by element name, queued by tests and scripts and carried out by the
// dispatcher as a finger would: a press at the element's centre, a slider set, typing.
struct NamedUiAction {
    enum class Kind { Press, Slide, Type };
    Kind kind = Kind::Press;
    std::string element;
    float value = 0.0f;  // Slide
    std::string text;    // Type (replaces the field's text)
};

class Input {
public:
    // Queries, valid during a frame step. Positions are in pixels, origin bottom-left, y up.
    bool PointerPressed() const { return pressed_ && !claimed_; }    // went down this frame
    bool PointerHeld() const { return held_ && !claimed_; }          // is down
    bool PointerReleased() const { return released_ && !claimed_; }  // went up this frame
    glm::vec2 PointerPosition() const { return position_; }
    bool KeyDown(Key key) const { return !keysClaimed_ && keysDown_[static_cast<int>(key)]; }

    // The screen in pixels; the interface lays itself out for it. A backend sets it on
    // every resize; until then it is a phone held upright.
    glm::vec2 screenSize() const { return screenSize_; }
    void SetScreenSize(glm::vec2 size);

    // Feeding, by a backend or a script, between frame steps.
    void PointerDown(glm::vec2 position);
    void PointerMove(glm::vec2 position);
    void PointerUp(glm::vec2 position);
    void PressKey(Key key) { keysDown_[static_cast<int>(key)] = true; }
    // Text typed since the last frame; '\b' erases one character.
    void TypeText(std::string_view text) { typed_ += text; }
    void QueueUiAction(NamedUiAction action) { uiActions_.push_back(std::move(action)); }

    // The dispatcher's side (engine/ui).
    bool RawPointerPressed() const { return pressed_; }
    bool RawPointerHeld() const { return held_; }
    bool RawPointerReleased() const { return released_; }
    void ClaimPointer() { claimed_ = true; }
    bool pointerClaimed() const { return claimed_; }
    void ClaimKeys() { keysClaimed_ = true; }
    const std::string& typedText() const { return typed_; }
    std::vector<NamedUiAction>& uiActions() { return uiActions_; }

    // Called by the engine at the end of each frame step.
    void EndFrame();

private:
    bool pressed_ = false;
    bool held_ = false;
    bool released_ = false;
    bool claimed_ = false;
    bool keysClaimed_ = false;
    glm::vec2 position_{0.0f, 0.0f};
    glm::vec2 screenSize_{1080.0f, 1920.0f};
    bool keysDown_[static_cast<int>(Key::Count)] = {};
    std::string typed_;
    std::vector<NamedUiAction> uiActions_;
};

}  // namespace engine
