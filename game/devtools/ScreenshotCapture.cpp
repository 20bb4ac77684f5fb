#include "game/devtools/ScreenshotCapture.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/image/image.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "engine/render/draw.h"
#include "game/flow/GameData.h"

namespace game {

void ScreenshotCapture::OnStarted() {
    const auto& app = engine::platform::App();
    if (!app.isEditor) {
        SetEnabled(false);
        return;
    }
    screenshotName_ = "Screenshot ";
    const char sep = engine::platform::DirectorySeparator();
    savePath_ = app.dataPath + sep + "User" + sep + "Screenshots" + sep;
    // Only the editor build with platform code 0 keeps the tool.
    if (app.platform != engine::platform::Platform::DesktopEditor) SetEnabled(false);
}

void ScreenshotCapture::OnFrame() {
    if (engine().input().KeyDown(engine::Key::S)) CaptureScreenshot();
}

std::string ScreenshotCapture::FileName(int number, bool engineCapture) const {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    std::string version = engine::platform::App().version;
    std::replace(version.begin(), version.end(), '.', '_');
    return savePath_ + screenshotName_ + digits + (engineCapture ? " (Vortan)  - " : " - ") + engine::platform::App().productName +
           " - Version " + version + ".png";
}

void ScreenshotCapture::CaptureScreenshot() {
    if (!engine::platform::DirectoryExists(savePath_)) {
        engine::log::Error("Save path does not exist");
        return;
    }
    engine::RenderRegistry* registry = engine().FindService<engine::RenderRegistry>();
    engine::RenderDevice* device = registry ? registry->device : nullptr;
    if (!device) {
        // Headless runs draw nothing, so there is nothing to capture.
        engine::log::Warning("Screenshot needs a window: nothing is drawn");
        return;
    }
    // The counter lives in the save, which may be older than the pictures (a damaged save, a
    // kill before the next save): the next number whose file is not there yet, so a picture
    // already taken is never written over.
    int number = GameData::screenshotNumber;
    while (engine::platform::PathExists(FileName(number, true)) || engine::platform::PathExists(FileName(number, false))) {
        if (number == INT_MAX) {
            engine::log::Error("Screenshot could not be written");
            return;
        }
        ++number;
    }
    if (captureVortanMethod) {
        if (!device->CaptureScreenshot(FileName(number, true))) {
            engine::log::Error("Screenshot could not be captured");
            return;
        }
    } else {
        engine::Camera* camera = cameraComp.get();
        // A save from an older build may hold no multiplier; the screen size is the least.
        const int scale = std::max(1, GameData::screenshotResolution);
        const long long w = static_cast<long long>(device->screenWidth()) * scale;
        const long long h = static_cast<long long>(device->screenHeight()) * scale;
        if (!camera || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
            engine::log::Error("Screenshot could not be rendered");
            return;
        }
        engine::RenderTexture target(static_cast<int>(w), static_cast<int>(h), 24);
        camera->targetTexture = &target;
        const bool rendered = camera->Render();
        camera->targetTexture = nullptr;
        if (!rendered) {
            engine::log::Error("Screenshot could not be rendered");
            return;
        }
        const engine::image::Image picture(target.width(), target.height(), std::move(target.mutablePixels()));
        const std::vector<uint8_t> png = engine::image::EncodePng(picture);
        if (png.empty() || !engine::platform::WriteFileAtomic(FileName(number, false), png.data(), png.size())) {
            engine::log::Error("Screenshot could not be written");
            return;
        }
    }
    GameData::screenshotNumber = number + 1;
    engine::log::Info("Screenshot captured");
}

}  // namespace game
