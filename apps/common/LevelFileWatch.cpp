#include "apps/common/LevelFileWatch.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "game/common/SceneNames.h"
#include "game/flow/GameController.h"
#include "game/flow/MenuManager.h"
#include "game/level/LevelController.h"

namespace host {
namespace {

// Long enough to outlast any round: the error stays until a good save clears it.
constexpr float kErrorShownSeconds = 1e6f;

// The message line is one line across the screen: a long error gets a smaller font, and a
// dark red that reads over the sky.
constexpr glm::vec4 kErrorColour{0.6f, 0.0f, 0.1f, 1.0f};
constexpr float kCharactersPerWidth = 0.45f;  // a character's advance, in font sizes
constexpr float kMessageWidth = 1000.0f;

engine::ui::Text* MessageText() {
    game::GameController* gc = game::GameController::instance.get();
    game::MenuManager* menu = gc ? gc->menuComp.get() : nullptr;
    return menu ? menu->debugText.get() : nullptr;
}

}  // namespace

LevelFileWatch::LevelFileWatch(std::string path) : file_(std::make_shared<game::LevelFile>(std::move(path))) {}

bool LevelFileWatch::LoadFirst() {
    lastPoll_ = std::chrono::steady_clock::now();
    return file_->Load();
}

void LevelFileWatch::OnSceneLoaded(const std::string& name) {
    if (name == game::kSceneLevel) ++levelLoads_;
}

void LevelFileWatch::Subscribe(engine::Engine& engine) {
    if (subscribed_) return;
    engine.sceneLoaded.Add(this, &LevelFileWatch::OnSceneLoaded);
    subscribed_ = true;
}

void LevelFileWatch::AfterFrame(engine::Engine& engine, const char* program) {
    Subscribe(engine);
    const game::LevelController* level = game::LevelController::instance.get();
    // The reloaded level's first frame: from the save (the file's time) to now.
    if (reloadAt_ >= 0 && levelLoads_ > reloadAt_ && level && level->started()) {
        reloadAt_ = -1;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - savedAt_).count();
        std::fprintf(stderr, "%s: %s reloaded, %lld ms from its save to the new level's first frame\n", program,
                     file_->shownName().c_str(), static_cast<long long>(ms));
    }
    // Each level load clears the message line: the error goes back up while it stands.
    if (levelLoads_ != shownAt_ && level) {
        shownAt_ = levelLoads_;
        if (!file_->error().empty()) ShowError();
    }

    const auto now = std::chrono::steady_clock::now();
    if (file_->path().empty() || now - lastPoll_ < std::chrono::duration<double>(kPollSeconds)) return;
    lastPoll_ = now;
    if (!file_->Changed()) return;
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(file_->path(), ec);
    // The save's age by the file clock, taken off the system clock's now (not every library has to_sys).
    const auto age = ec ? std::chrono::nanoseconds(0)
                        : std::chrono::duration_cast<std::chrono::nanoseconds>(std::filesystem::file_time_type::clock::now() - written);
    savedAt_ = std::chrono::system_clock::now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(age);
    if (file_->Load()) {
        Reload(engine);
    } else {
        std::fprintf(stderr, "%s: %s\n", program, file_->error().c_str());
        ShowError();
    }
}

void LevelFileWatch::UseBytes(engine::Engine& engine, const unsigned char* data, std::size_t size, const std::string& name,
                              const char* program) {
    Subscribe(engine);
    savedAt_ = std::chrono::system_clock::now();
    if (file_->LoadBytes(data, size, name)) {
        Reload(engine);
    } else {
        std::fprintf(stderr, "%s: %s\n", program, file_->error().c_str());
        ShowError();
    }
}

void LevelFileWatch::Reload(engine::Engine& engine) {
    game::GameController* gc = game::GameController::instance.get();
    if (engine::ui::Text* text = MessageText(); text && fontSize_ > 0.0f) {
        text->fontSize = fontSize_;
        text->SetColor(colour_);
    }
    // The level load clears the message line. During the boot the level scene is still to
    // come, and it takes the new picture then.
    reloadAt_ = levelLoads_;
    if (!gc || engine.activeSceneName() != game::kSceneLevel) return;
    gc->ResetGame();  // what R does
}

void LevelFileWatch::ShowError() {
    game::GameController* gc = game::GameController::instance.get();
    engine::ui::Text* text = MessageText();
    if (!gc || !text) return;
    if (fontSize_ <= 0.0f) {
        fontSize_ = text->fontSize;
        colour_ = text->color();
    }
    text->SetColor(kErrorColour);
    const std::string& message = file_->error();
    text->fontSize = std::min(fontSize_, kMessageWidth / (kCharactersPerWidth * static_cast<float>(message.size())));
    gc->ActivateDebugMessage(message, kErrorShownSeconds);
}

}  // namespace host
