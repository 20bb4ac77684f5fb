// What the programs do with the interface: presses by element name as soon as the
// element shows, and the notification schedule as a closing JSON line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/core.h"

namespace host {

// Presses each name once, in order, through the interface's dispatcher: a press waits
// until its element is showing.
class PressQueue {
public:
    void Add(std::string element) { names_.push_back(std::move(element)); }
    // After a frame: queues the next press whose element shows, for the next frame; the
    // name queued, or nullptr.
    const std::string* Feed(engine::Engine& engine);
    bool done() const { return next_ >= names_.size(); }

private:
    std::vector<std::string> names_;
    std::size_t next_ = 0;
};

// [{"id":..,"title":..,"text":..,"fireTime":"YYYY-MM-DDTHH:MM:SS","status":"scheduled"}, ...]
std::string NotificationsJson();

}  // namespace host
