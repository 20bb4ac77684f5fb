// prismrun in the browser: the whole game on one page. The data folder is the browser's
// persistent storage, so progress and settings survive closing the tab; the game boots
// once that storage has been read. A level picture dropped on the page (or picked with its
// button) is played from then on, as --level-file plays one in the window. With ?bot=1 in the address the autopilot plays each
// round once it has been started, through the page's own pointer path (tests, demos).
//
// The page's body carries what tests read: data-screen (the menu screen showing),
// data-level (the saved level number), data-start-screen-ms (when the start screen first
// showed, in ms since the page began loading), data-first-frame-ms (the game's first
// frame; the page's own card, set in data-first-picture-ms, shows until then) and
// data-storage.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/common/AppSetup.h"
#include "backends/browser/BrowserBackend.h"
#include "backends/browser/Storage.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "game/GameApp.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/flow/MenuManager.h"
#include "game/level/LevelImage.h"
#include "tools/autopilot/Autopilot.h"

namespace {

// The mount point of the browser's storage; the save goes to <it>/Data/savedata.dat.
constexpr const char* kDataFolder = "/prismrun";
constexpr const char* kFontPath = "/assets/fonts/Comfortaa-Bold.ttf";
constexpr const char* kAssetsDir = "/assets";

// The autopilot's pointer takes the page's pointer path, as a finger's would.
class PagePointer final : public tools::InputSink {
public:
    void Down(glm::vec2 p) override { backends::browser::PointerDown(p); }
    void Move(glm::vec2 p) override { backends::browser::PointerMove(p); }
    void Up(glm::vec2 p) override { backends::browser::PointerUp(p); }
};

struct Page {
    engine::Engine engine;
    std::unique_ptr<game::GameApp> game;
    PagePointer pointer;
    tools::Autopilot bot{engine, pointer};
    bool botPlays = false;
    bool booted = false;
    bool startScreenSeen = false;
    backends::browser::StorageState storage = backends::browser::StorageState::Loading;
    bool firstFrameSeen = false;
    std::string screen;
    int level = -1;
    game::SceneSettings scenes;
    host::LevelFileWatch picture{""};  // a dropped level picture, once there is one
    bool playsPicture = false;
};

Page& page() {
    static Page p;
    return p;
}

// The player's setting decides, as for every pulse the game asks for; stopping the motor
// is always allowed.
void PlayPulse(engine::haptics::Pulse pulse, engine::haptics::Pattern pattern) {
    if (pulse == engine::haptics::Pulse::Cancel || game::GameData::vibrationsActive) backends::browser::Vibrate(pattern);
}

void ReportPage() {
    Page& p = page();
    const game::GameController* gc = game::GameController::instance.get();
    const game::MenuManager* menus = gc ? gc->menuComp.get() : nullptr;
    const std::string screen = menus ? menus->ActiveScreen() : "";
    if (screen != p.screen) {
        p.screen = screen;
        backends::browser::SetPageState("screen", screen);
        if (!p.startScreenSeen && menus && menus->menuMain && menus->menuMain->activeInHierarchy()) {
            p.startScreenSeen = true;
            backends::browser::SetPageState("startScreenMs", std::to_string(static_cast<long long>(emscripten_performance_now())));
        }
    }
    if (!game::GameData::init && game::GameData::level != p.level) {
        p.level = game::GameData::level;
        backends::browser::SetPageState("level", std::to_string(p.level));
    }
}

// A level picture handed to the page: from then on the level scene plays it (the save
// keeps its level), and each new one reloads the level as R does.
void TakeLevelPicture() {
    Page& p = page();
    std::vector<unsigned char> bytes;
    std::string name;
    bool tooLarge = false;
    if (!backends::browser::TakeDroppedFile(game::kLevelImageLimits.maxFileBytes, bytes, name, tooLarge)) return;
    if (!p.playsPicture) {
        p.playsPicture = true;
        p.scenes.levelMode = game::LevelMode::Image;
        p.scenes.levelFile = p.picture.file();
        game::GameData::keepSavedLevel = true;
        game::RegisterScenes(p.engine, p.scenes);
    }
    if (tooLarge) bytes.assign(game::kLevelImageLimits.maxFileBytes + 1, 0);  // refused by size, with its name
    p.picture.UseBytes(p.engine, bytes.data(), bytes.size(), name, "prismrun-web");
}

void Frame(float dt) {
    Page& p = page();
    if (!p.booted) {
        const backends::browser::StorageState storage = backends::browser::Storage();
        if (storage == backends::browser::StorageState::Loading) return;
        backends::browser::SetPageState("storage", backends::browser::StorageStateName(storage));
        p.booted = true;
        p.storage = storage;
        p.game->Boot();
        // From here the game shows its own title card while it boots.
        backends::browser::ShowStatus("");
    }
    if (p.botPlays) p.bot.BeforeFrame(dt);
    p.game->Frame(dt);
    TakeLevelPicture();
    if (p.playsPicture) p.picture.AfterFrame(p.engine, "prismrun-web");
    backends::browser::StorageAfterFrame();
    const backends::browser::StorageState storage = backends::browser::Storage();
    if (storage != p.storage) {
        p.storage = storage;
        backends::browser::SetPageState("storage", backends::browser::StorageStateName(storage));
    }
    if (!p.firstFrameSeen) {
        // The game's own card is drawn from this frame: the page takes its stand-in away.
        p.firstFrameSeen = true;
        backends::browser::SetPageState("firstFrameMs", std::to_string(static_cast<long long>(emscripten_performance_now())));
    }
    ReportPage();
}

}  // namespace

int main() {
    host::DescribeApp(engine::platform::Platform::Browser, kDataFolder);
    backends::browser::MountStorage(kDataFolder);
    engine::haptics::SetPlayer(PlayPulse);

    Page& p = page();
    p.botPlays = backends::browser::QueryParameter("bot") == "1";
    p.scenes.assetsDir = kAssetsDir;
    p.game = std::make_unique<game::GameApp>(p.engine, p.scenes);
    host::OpenDeviceSound();

    backends::browser::Options options;
    options.fontPath = kFontPath;
    backends::browser::Hooks hooks;
    hooks.frame = Frame;
    std::string message;
    if (!backends::browser::Start(p.engine, options, hooks, message)) {
        engine::log::Error(message);
        backends::browser::ShowStatus(message);
        return 1;
    }
    return 0;
}
