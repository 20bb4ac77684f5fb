// The browser backend: the game on the page's canvas with a WebGL 2 context (the GL
// renderer the window draws with, backends/gl), driven from the browser's animation
// frames through the same frame callback as the headless and window backends.
//
// What a caller relies on:
// - The pointer is the first touch, or the mouse's left button: pixels of the canvas's
//   drawing buffer, origin bottom-left, as on the desktop. Further fingers are ignored
//   until the first one lifts. The page does not scroll, zoom or select while playing.
// - The canvas's drawing buffer follows its size on the page times devicePixelRatio.
// - A hidden tab or a page without focus is paused: no frame runs, no time passes for the
//   game and the sound is paused. A lost WebGL context pauses too; when the browser gives
//   it back the renderer is built again and the game redraws.
// - The page's body says whether the game is paused (data-paused, "1" or "0").
// - Start returns at once; frames run from the browser's event loop until the page closes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/platform.h"

namespace backends::browser {

struct Options {
    std::string canvas = "#canvas";
    std::string fontPath;
};

struct Hooks {
    // One frame of the game (dt seconds). Runs only while the game is not paused.
    std::function<void(float dt)> frame;
};

// False, with a one-line reason for the page, when there is no WebGL 2 to draw with.
bool Start(engine::Engine& engine, const Options& options, const Hooks& hooks, std::string& message);

// The way the page's own pointer arrives, for a player that is not a finger (the
// autopilot): the same path as touches and the mouse.
void PointerDown(glm::vec2 pixels);
void PointerMove(glm::vec2 pixels);
void PointerUp(glm::vec2 pixels);

// The page around the canvas.
// The loading line's text; empty hides it.
void ShowStatus(const std::string& text);
// A data-* attribute on the page's body, for tests and tools reading the page.
void SetPageState(const char* key, const std::string& value);
// A query parameter of the page's address ("" when absent).
std::string QueryParameter(const char* name);

// navigator.vibrate with the pattern, where the browser has it and the player has touched
// the page (browsers refuse vibration before that).
void Vibrate(engine::haptics::Pattern pattern);

// A file the player dropped on the page or picked with its "Level picture" button, taken
// once: false when there is none. Over maxBytes, `tooLarge` is set and only the name comes.
bool TakeDroppedFile(std::size_t maxBytes, std::vector<unsigned char>& bytes, std::string& name, bool& tooLarge);

}  // namespace backends::browser
