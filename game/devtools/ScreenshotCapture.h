// The developer's screenshot key: in the desktop editor, S saves a numbered PNG into
// the data folder's User/Screenshots, either as the screen shows it or rendered from the
// game camera at GameData.screenshotResolution times the screen size. A number whose file
// is already there is skipped: a picture is never written over.
#pragma once

#include <string>

#include "engine/core/core.h"
#include "engine/render/render.h"

namespace game {

class ScreenshotCapture : public engine::Component {
public:
    // Scene settings.
    engine::Ref<engine::Camera> cameraComp;
    bool captureVortanMethod = false;

    const std::string& screenshotName() const { return screenshotName_; }
    const std::string& savePath() const { return savePath_; }

    void CaptureScreenshot();
    // The file a capture writes for this number (the two paths differ in their suffix).
    std::string FileName(int number, bool engineCapture) const;

protected:
    void OnStarted() override;
    void OnFrame() override;

private:
    std::string screenshotName_;
    std::string savePath_;
};

}  // namespace game
