// The designer's loop in the window and the page: the picture given with --level-file is
// played, and read again whenever it changes on disk. A picture that decodes reloads the
// level the way R does (the window, the settings and the camera's framing stay); one that
// does not leaves the last good level playing, or an empty tunnel if there never was one,
// with the error on screen until the next good save.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "engine/core/core.h"
#include "game/level/LevelFile.h"

namespace host {

class LevelFileWatch {
public:
    // How often the file's size and time are looked at: a save shows within this (plus a
    // frame and the level's build).
    static constexpr double kPollSeconds = 0.1;

    explicit LevelFileWatch(std::string path);
    // Made before the engine it watches (and so outlives it): it never unsubscribes.
    // What the scene settings play: the last good picture.
    std::shared_ptr<const game::LevelFile> file() const { return file_; }
    // The first read, before the boot. False with error() when it did not decode.
    bool LoadFirst();
    const std::string& error() const { return file_->error(); }

    // After each frame. Polls the file (at most every kPollSeconds of real time) and
    // reloads the level on a good change; shows the error after every scene load while
    // one stands. Writes "<program>: ..." lines for each reload and error to standard error.
    void AfterFrame(engine::Engine& engine, const char* program);
    // For the page: a picture handed over in memory (dropped or picked), named `name`.
    void UseBytes(engine::Engine& engine, const unsigned char* data, std::size_t size, const std::string& name,
                  const char* program);

private:
    void Reload(engine::Engine& engine);
    void ShowError();
    void OnSceneLoaded(const std::string& name);
    void Subscribe(engine::Engine& engine);

    std::shared_ptr<game::LevelFile> file_;
    std::chrono::steady_clock::time_point lastPoll_{};
    bool subscribed_ = false;
    int levelLoads_ = 0;   // level scenes loaded so far
    int shownAt_ = 0;      // the load the error was last shown over
    int reloadAt_ = -1;    // a reload's first frame is timed once a later load has built
    float fontSize_ = 0;   // the message's own size and colour, given back when the error clears
    glm::vec4 colour_{1.0f};
    std::chrono::system_clock::time_point savedAt_{};
};

}  // namespace host
