// The screenshot key without a window: a stand-in device renders a known picture, so
// the names, the counter, the enlargement and the failures can be checked headless.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/image/image.h"
#include "engine/render/draw.h"
#include "game/devtools/ScreenshotCapture.h"
#include "game_fixture.h"

namespace {

using engine::log::Level;
namespace fs = std::filesystem;

// Stands in for the graphics device. It fills the camera's target with computed pixels and counts
// the calls, so a test can tell which of the two capture paths ran.
class FakeDevice : public engine::RenderDevice {
public:
    int screenWidth() const override { return 30; }
    int screenHeight() const override { return 20; }
    bool RenderCamera(engine::Camera& camera) override {
        engine::RenderTexture* t = camera.targetTexture;
        if (!t) return false;
        auto& px = t->mutablePixels();
        // Four bytes per pixel. The cast comes first so that the whole product is worked out in
        // size_t and not in int.
        px.assign(static_cast<std::size_t>(t->width()) * t->height() * 4, 0);
        for (std::size_t i = 0; i < px.size(); i += 4) {
            // Red follows the byte index and so varies across the picture: the pixel at byte 248
            // gets 248, the next one, at 252, gets 1.
            px[i] = static_cast<uint8_t>(i % 251);
            px[i + 3] = 255;
        }
        ++renders;
        return true;
    }
    bool CaptureScreenshot(const std::string& path) override {
        // Only notes the path and reports success. No file appears, so tests of this path look at
        // the list and not at the folder.
        captures.push_back(path);
        return true;
    }
    int renders = 0;
    std::vector<std::string> captures;
};

class Screenshots : public testing_support::GameTest {
protected:
    ~Screenshots() override { engine::platform::ResetApp(); }
    // The editor on platform code 0, its folders made as the game data makes them.
    void Editor(bool prepareFolders = true) {
        auto& app = engine::platform::App();
        app.platform = engine::platform::Platform::DesktopEditor;
        app.isEditor = true;
        app.productName = "Demo";
        app.version = "1.4.2";
        // The folders depend on the platform, so this has to come after the platform is set.
        if (prepareFolders) game::GameData::CheckDirectories();
        game::GameData::screenshotResolution = 2;
    }
    game::ScreenshotCapture& Make(bool engineCapture = false) {
        engine.Service<engine::RenderRegistry>().device = &device;
        engine::GameObject& o = engine.CreateObject("Main Camera");
        auto& cam = o.AddComponent<engine::Camera>();
        auto& tool = o.AddComponent<game::ScreenshotCapture>();
        tool.cameraComp = cam;
        tool.captureVortanMethod = engineCapture;
        // Lets one frame pass, so the tool has started before a test presses a key or reads
        // savePath.
        Frames(1);
        return tool;
    }
    void PressS() {
        // The key press takes effect in the frame that follows, so each call stands for one press.
        engine.input().PressKey(engine::Key::S);
        Frames(1);
    }
    std::string Folder() const { return dir.path() + "/User/Screenshots/"; }
    FakeDevice device;
};

TEST_F(Screenshots, ThreePressesWriteThreeNumberedPicturesAtTheChosenMultiple) {
    Editor();
    auto& tool = Make();
    EXPECT_EQ(tool.savePath(), Folder());
    for (int i = 0; i < 3; ++i) PressS();
    EXPECT_EQ(game::GameData::screenshotNumber, 3);
    EXPECT_EQ(engine::log::Count(Level::Info, "Screenshot captured"), 3);
    for (const char* name : {"Screenshot 000 - Demo - Version 1_4_2.png", "Screenshot 001 - Demo - Version 1_4_2.png",
                             "Screenshot 002 - Demo - Version 1_4_2.png"}) {
        const auto loaded = engine::image::LoadPng(Folder() + name);
        ASSERT_TRUE(loaded.ok()) << name;
        // The device is 30 by 20 and the chosen resolution is 2, which gives 60 by 40.
        EXPECT_EQ(loaded.image.width(), 60);
        EXPECT_EQ(loaded.image.height(), 40);
    }
}

TEST_F(Screenshots, ACounterThatWentBackSkipsThePicturesAlreadyTakenInsteadOfOverwritingThem) {
    Editor();
    auto& tool = Make();
    // Five pictures taken before the save was lost; number 6 by the other capture path.
    const std::string kept = "an earlier picture";
    for (int n : {0, 1, 2, 3, 4}) {
        ASSERT_TRUE(engine::platform::WriteFileAtomic(tool.FileName(n, false), kept.data(), kept.size()));
    }
    ASSERT_TRUE(engine::platform::WriteFileAtomic(tool.FileName(6, true), kept.data(), kept.size()));
    // The first press finds 0 to 4 taken, writes 5 and leaves the counter at 6. The second finds 6
    // taken under the other path's name, writes 7 and leaves it at 8.
    game::GameData::screenshotNumber = 0;
    PressS();
    PressS();
    for (int n : {0, 1, 2, 3, 4}) {
        std::string text;
        ASSERT_TRUE(engine::platform::ReadTextFile(tool.FileName(n, false), text));
        EXPECT_EQ(text, kept) << n;
    }
    EXPECT_TRUE(engine::image::LoadPng(tool.FileName(5, false)).ok());
    EXPECT_TRUE(engine::image::LoadPng(tool.FileName(7, false)).ok());
    EXPECT_EQ(game::GameData::screenshotNumber, 8);
}

// Numbers are padded to three digits but not cut, so 1000 keeps all four. Dots in the version
// become underscores.
TEST_F(Screenshots, FileNames) {
    Editor();
    auto& tool = Make();
    const struct {
        int number;
        bool engineCapture;
        const char* version;
        const char* name;
    } cases[] = {
        {7, false, "1.4.2", "Screenshot 007 - Demo - Version 1_4_2.png"},
        {7, true, "1.4.2", "Screenshot 007 (Vortan)  - Demo - Version 1_4_2.png"},
        {1000, false, "1.4.2", "Screenshot 1000 - Demo - Version 1_4_2.png"},
        {12, false, "beta", "Screenshot 012 - Demo - Version beta.png"},
    };
    for (const auto& c : cases) {
        // Changed after the tool has started, so FileName has to read the version at each call.
        engine::platform::App().version = c.version;
        EXPECT_EQ(tool.FileName(c.number, c.engineCapture), Folder() + c.name);
    }
}

TEST_F(Screenshots, TheEngineCaptureHandsTheNameToTheDevice) {
    Editor();
    Make(true);
    PressS();
    ASSERT_EQ(device.captures.size(), 1u);
    EXPECT_EQ(device.captures[0], Folder() + "Screenshot 000 (Vortan)  - Demo - Version 1_4_2.png");
    // The device's own capture replaces the camera rendering, so both must not happen for one
    // press.
    EXPECT_EQ(device.renders, 0);
    EXPECT_EQ(game::GameData::screenshotNumber, 1);
}

TEST_F(Screenshots, AMissingFolderWritesNothingAndKeepsTheCounter) {
    Editor(false);
    Make();
    PressS();
    EXPECT_TRUE(engine::log::Contains(Level::Error, "Save path does not exist"));
    // The counter moves only with a picture taken, so a failed press uses up no number.
    EXPECT_EQ(game::GameData::screenshotNumber, 0);
    EXPECT_EQ(device.renders, 0);
}

TEST_F(Screenshots, OutsideTheEditorOrOnAnotherPlatformSDoesNothing) {
    for (auto platform : {engine::platform::Platform::DesktopPlayer, engine::platform::Platform::Android}) {
        testing_support::ResetProcessState(dir.path());
        // Each platform gets an engine of its own, so the tool starts under that platform's
        // settings.
        engine::Engine local;
        auto& app = engine::platform::App();
        app.platform = platform;
        app.isEditor = false;
        game::GameData::CheckDirectories();
        local.Service<engine::RenderRegistry>().device = &device;
        auto& tool = local.CreateObject("Main Camera").AddComponent<game::ScreenshotCapture>();
        // The tool switches itself off during this step, before the key is pressed.
        local.Step(0.016f);
        local.input().PressKey(engine::Key::S);
        local.Step(0.016f);
        EXPECT_FALSE(tool.enabled());
        EXPECT_TRUE(tool.savePath().empty());
        EXPECT_EQ(device.renders, 0);
        EXPECT_EQ(game::GameData::screenshotNumber, 0);
    }
}

TEST_F(Screenshots, WithoutADrawingBackendNothingIsCounted) {
    Editor();
    auto& tool = Make();
    // Taken away only after Make has set it, so the tool is running normally when the press finds
    // no device.
    engine.Service<engine::RenderRegistry>().device = nullptr;
    PressS();
    EXPECT_TRUE(tool.enabled());
    EXPECT_EQ(game::GameData::screenshotNumber, 0);
    EXPECT_TRUE(fs::is_empty(Folder()));
}

}  // namespace
