/*
 * Chains the boot steps so that each follows from the one before: the notification setup's
 * callback leads to attribution, which leads to the timed sequence in Loader. Without a
 * notification manager the chain begins at attribution, so the game still boots. The save is
 * loaded before the round controller is asked for the next level.
 */
#include "game/flow/Init.h"

#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "game/common/SceneNames.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/flow/NotificationManager.h"
#include "game/flow/RemoteConfig.h"

namespace game {

void Init::OnStarted() {
    if (NotificationManager* notifications = NotificationManager::instance.get()) {
        notifications->InitNotifications([this] { ConnectAttribution([this] { Loader(); }); });
    } else {
        engine::log::Warning("Notification manager not found");
        ConnectAttribution([this] { Loader(); });
    }
}

void Init::OnDeactivated() {
    StopAllSequences();
    CancelAll();
}

void Init::ConnectAttribution(const Callback& done) {
    engine::attribution::Obtain(engine::platform::AttributionApiKey());
    engine::attribution::OptIn();
    engine::attribution::Connect();
    if (done) done();
}

void Init::Loader() {
    loader_ = StartSequence(engine::Sequence()
                                .Wait(0.1f)
                                .Then(0.8f, [this] { InitAnalytics(); })
                                .Then(0.8f, [this] { Initialization(); })
                                .Then(0.2f, [this] { AnalyticsEvents(); })
                                .Then(0.8f, [this] { InitRemoteConfigs(); })
                                .Then(0.2f, [this] { ContinueToGame(); }));
}

void Init::InitAnalytics() {
    Zentrik::RemoteConfig::Init([] {});
    engine::analytics::Initialize();
}

void Init::Initialization() {
    // The flag is static, so a second pass through the boot scene keeps the progress in memory
    // instead of loading the file again.
    if (!GameData::init) return;
    GameData::init = false;
    GameData::build = 1;
    engine().clock().SetTargetFrameRate(60);
    engine().clock().SetTimeScale(1.0f);
    GameData::saveFilePath = GameData::SaveFilePathForPlatform();
    if (engine::platform::GroupOf(engine::platform::App().platform) == engine::platform::PlatformGroup::None) {
        engine::log::Error("Platform not found");
    }
    // Needs the path and build set above: loading reads that path and ends with a save that
    // records the running build. With an empty path it starts a new game held only in memory.
    GameData::LoadGameData();
    engine().audio().masterVolume = 1.0f;
}

void Init::AnalyticsEvents() { engine::analytics::DesignEvent("AppOpen"); }

void Init::InitRemoteConfigs() {
    GameController* gc = GameController::instance.get();
    if (!gc) return;
    gc->bannerActive = false;
    gc->bannerStart = 999;
    gc->interstitialActive = false;
    gc->interstitialStart = 999.0f;
}

void Init::ContinueToGame() {
    // The sequence takes time; if another scene has become active meanwhile, no level is loaded
    // from here.
    if (engine().activeSceneName() != kSceneInit) return;
    if (GameController* gc = GameController::instance.get()) gc->LoadNextLevel();
}

}  // namespace game
