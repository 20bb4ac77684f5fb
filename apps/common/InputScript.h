// A small script of pointer and key events at given game times, for the programs
// (--input, headless or in the window) and tests. One event per line:
//   <seconds> down <x> <y>     pointer goes down at pixel (x, y), origin bottom-left
//   <seconds> move <x> <y>
//   <seconds> up <x> <y>
//   <seconds> key R|S
//   <seconds> drag <dx> <dy> <duration>   the pointer moves by (dx, dy) pixels from where
//                              it is, evenly over duration seconds (0: at once); a
//                              later pointer event ends it where it was due by then
//   <seconds> press NAME       a tap on the interface element NAME (see engine/ui)
//   <seconds> slide NAME <v>   the slider NAME set to v
//   <seconds> type NAME TEXT   the text field NAME set to TEXT (the rest of the line)
// Blank lines and lines starting with '#' are ignored. Times must not decrease.
#pragma once

#include <string>
#include <vector>

#include "engine/input/input.h"

namespace host {

struct InputEvent {
    enum class Kind { Down, Move, Up, Key, Drag, Ui };
    double time = 0.0;
    Kind kind = Kind::Down;
    float x = 0.0f;
    float y = 0.0f;
    engine::Key key = engine::Key::R;
    float duration = 0.0f;  // drag
    engine::NamedUiAction ui;  // Ui
};

class InputScript {
public:
    // False with a message naming the line on a bad script.
    bool Parse(const std::string& text, std::string& error);
    bool Load(const std::string& path, std::string& error);
    // Feeds every event due at or before `time` (game seconds) that was not fed yet.
    void FeedUntil(double time, engine::Input& input);
    const std::vector<InputEvent>& events() const { return events_; }

private:
    std::vector<InputEvent> events_;
    std::size_t next_ = 0;
    // The drag under way: from where, by how much, over which game times.
    bool dragging_ = false;
    glm::vec2 dragFrom_{0.0f};
    glm::vec2 dragBy_{0.0f};
    double dragStart_ = 0.0;
    double dragEnd_ = 0.0;
};

}  // namespace host
