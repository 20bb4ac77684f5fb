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
//   <seconds> start            the start button, pressed at once before that frame, the
//                              way --press-start presses it (only while it shows)
// Blank lines and lines starting with '#' are ignored. Times must not decrease.
//
// A recording (InputRecorder) opens with what the run it came from was played with, so a
// replay can say when it does not match, before its first event:
//   format 2                   the script's format (a script without it is format 1)
//   level N                    the level the round started on
//   level-mode generator|image|placed
//   dt S|varying               the fixed frame time; varying: a window at its own pace
// Only the lines given are matched; a script without them plays as it is.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/input/input.h"

namespace host {

struct InputEvent {
    enum class Kind { Down, Move, Up, Key, Drag, Ui, Start };
    double time = 0.0;
    Kind kind = Kind::Down;
    float x = 0.0f;
    float y = 0.0f;
    engine::Key key = engine::Key::R;
    float duration = 0.0f;  // drag
    engine::NamedUiAction ui;  // Ui
};

// The run a recording was made in. Empty fields: not named, nothing to match.
struct RecordedRun {
    static constexpr int kFormat = 2;  // what this program writes and reads
    int format = 1;                    // 1: no header
    bool hasLevel = false;
    int level = 0;
    std::string levelMode;  // empty: not named
    bool hasDt = false;     // false: not named, or "varying"
    bool dtVarying = false;
    float dt = 0.0f;
};

// Whether a run can replay a recording: false with the reason (and what to give instead)
// when the level mode or frame time differ. `dt` 0: the run has no fixed frame time.
bool MatchesRun(const RecordedRun& recorded, const std::string& levelMode, float dt, std::string& why);
// The same for the level, once the run knows it.
bool MatchesLevel(const RecordedRun& recorded, int level, std::string& why);

class InputScript {
public:
    // False with a message naming the line on a bad script.
    bool Parse(const std::string& text, std::string& error);
    bool Load(const std::string& path, std::string& error);
    // Feeds every event due at or before `time` (game seconds) that was not fed yet.
    // `fed` sees each event as it goes in, a drag as the moves it makes; a start event is
    // carried out by `fed` alone (none: start events are skipped).
    void FeedUntil(double time, engine::Input& input, const std::function<void(const InputEvent&)>& fed = {});
    // Whether FeedUntil(time) would feed anything: an event due by then or a drag under way.
    bool HasDue(double time) const { return dragging_ || (next_ < events_.size() && events_[next_].time <= time + 1e-9); }
    const std::vector<InputEvent>& events() const { return events_; }
    const RecordedRun& recorded() const { return recorded_; }

private:
    // A header line ("format 2", "level 5", ...): true when `w` is one; false with `error`
    // set when it is one but wrong.
    bool ParseHeader(const std::vector<std::string>& w, const std::string& where, std::string& error);
    std::vector<InputEvent> events_;
    RecordedRun recorded_;
    std::size_t next_ = 0;
    // The drag under way: from where, by how much, over which game times.
    bool dragging_ = false;
    glm::vec2 dragFrom_{0.0f};
    glm::vec2 dragBy_{0.0f};
    double dragStart_ = 0.0;
    double dragEnd_ = 0.0;
};

}  // namespace host
