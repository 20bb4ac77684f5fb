#include "apps/common/LevelFileWatch.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "game/common/SceneNames.h"
#include "game/flow/GameController.h"
#include "game/level/LevelController.h"

namespace host {
namespace {

// Long enough to outlast any round: the error stays until a good save clears it.
constexpr float kErrorShownSeconds = 1e6f;

const void* CurrentLevel() { return game::LevelController::instance.get(); }

}  // namespace

LevelFileWatch::LevelFileWatch(std::string path) : file_(std::make_shared<game::LevelFile>(std::move(path))) {}

bool LevelFileWatch::LoadFirst() {
    lastPoll_ = std::chrono::steady_clock::now();
    return file_->Load();
}

void LevelFileWatch::AfterFrame(engine::Engine& engine, const char* program) {
    const void* level = CurrentLevel();
    // The reloaded level's first frame: from the save (the file's time) to now.
    if (timing_ && level && level != reloadedFrom_ && game::LevelController::instance->started()) {
        timing_ = false;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - savedAt_).count();
        std::fprintf(stderr, "%s: %s reloaded, %lld ms from its save to the new level's first frame\n", program,
                     file_->shownName().c_str(), static_cast<long long>(ms));
    }
    if (level && level != shownFor_) {
        shownFor_ = level;
        if (!file_->error().empty()) ShowError(engine);
    }

    const auto now = std::chrono::steady_clock::now();
    if (file_->path().empty() || now - lastPoll_ < std::chrono::duration<double>(kPollSeconds)) return;
    lastPoll_ = now;
    if (!file_->Changed()) return;
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(file_->path(), ec);
    savedAt_ = ec ? std::chrono::system_clock::now() : std::chrono::file_clock::to_sys(written);
    if (file_->Load()) {
        Reload(engine);
    } else {
        std::fprintf(stderr, "%s: %s\n", program, file_->error().c_str());
        ShowError(engine);
    }
}

void LevelFileWatch::UseBytes(engine::Engine& engine, const unsigned char* data, std::size_t size, const char* program) {
    savedAt_ = std::chrono::system_clock::now();
    if (file_->LoadBytes(data, size, file_->shownName())) {
        Reload(engine);
    } else {
        std::fprintf(stderr, "%s: %s\n", program, file_->error().c_str());
        ShowError(engine);
    }
}

void LevelFileWatch::Reload(engine::Engine& engine) {
    game::GameController* gc = game::GameController::instance.get();
    // During the boot the level scene is still to come, and it takes the new picture then.
    if (!gc || engine.activeSceneName() != game::kSceneLevel) return;
    reloadedFrom_ = CurrentLevel();
    timing_ = true;
    gc->ResetGame();  // what R does
}

void LevelFileWatch::ShowError(engine::Engine&) {
    if (game::GameController* gc = game::GameController::instance.get()) gc->ActivateDebugMessage(file_->error(), kErrorShownSeconds);
}

}  // namespace host
