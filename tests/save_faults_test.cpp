// Saves under faults: every step of an atomic save failing in turn, a full disk, and
// real processes killed in the middle of saving. Each time the previous save (or the
// new one) must be there, readable, with no temporary file left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/core.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "game/GameApp.h"
#include "game/flow/DataZentrik.h"
#include "game/flow/GameController.h"
#include "game/flow/MenuMain.h"
#include "game/flow/MenuManager.h"
#include "game/flow/GameData.h"
#include "game_fixture.h"

namespace fs = std::filesystem;
namespace platform = engine::platform;
namespace elog = engine::log;
using game::DataZentrik;
using game::GameData;

namespace {

std::vector<unsigned char> Bytes(const std::string& path) {
    std::vector<unsigned char> out;
    platform::ReadFile(path, out);
    return out;
}

// The save folder's files other than the save itself (temporaries, leftovers).
std::vector<std::string> Strays(const std::string& save) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(fs::path(save).parent_path())) {
        if (e.path().string() != save) out.push_back(e.path().filename().string());
    }
    return out;
}

std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const auto& e : elog::Entries())
        if (e.level == elog::Level::Error) out.push_back(e.text);
    return out;
}

// What the boot does with the save file, in a process state reset for `dataDir`.
void Boot(const std::string& dataDir) {
    testing_support::ResetProcessState(dataDir);
    GameData::init = false;
    GameData::build = 1;
    GameData::saveFilePath = GameData::SaveFilePathForPlatform();
    GameData::LoadGameData();
}

int LevelOnDisk(const std::string& path) {
    DataZentrik r;
    if (DataZentrik::Decode(Bytes(path), r) != DataZentrik::DecodeResult::Ok) return -1;
    return r.level;
}

class SaveFaultTest : public ::testing::Test {
protected:
    SaveFaultTest() { Boot(dir.path()); }
    ~SaveFaultTest() override {
        platform::ClearWriteFaults();
        GameData::ResetToProcessStart();
    }
    testing_support::TempDir dir;
};

TEST_F(SaveFaultTest, EachFailingStepKeepsAReadableSaveLogsOnceAndTheNextSaveSucceeds) {
    const struct {
        platform::WriteStep step;
        int error;
        const char* reason;
        bool oldKept;  // false: the failure comes after the new file is in place
    } cases[] = {
        {platform::WriteStep::CreateTemporary, ENOSPC, "the temporary file cannot be created: no space left on device", true},
        {platform::WriteStep::Write, ENOSPC, "the data cannot be written: no space left on device", true},
        {platform::WriteStep::Flush, EIO, "the data cannot be flushed to the device: input/output error", true},
        {platform::WriteStep::Rename, EIO, "the temporary file cannot replace the old one: input/output error", true},
        {platform::WriteStep::SyncFolder, EIO, "the folder cannot be synced: input/output error", false},
    };
    const std::string path = GameData::saveFilePath;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        GameData::level = 5;
        GameData::SaveGameData();
        const auto previous = Bytes(path);
        ASSERT_EQ(LevelOnDisk(path), 5);

        elog::Clear();
        platform::InjectWriteFault(c.step, c.error);
        GameData::level = 6;
        GameData::SaveGameData();

        const auto errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("Save file cannot be written: " + path + " (" + c.reason, 0), 0u) << errors[0];
        if (c.oldKept) {
            EXPECT_EQ(Bytes(path), previous);
            EXPECT_NE(errors[0].find("the old file is kept as it was"), std::string::npos) << errors[0];
        } else {
            EXPECT_EQ(LevelOnDisk(path), 6);
        }
        EXPECT_TRUE(Strays(path).empty()) << Strays(path).front();
        EXPECT_EQ(GameData::level, 6);  // the game's own state plays on

        elog::Clear();
        GameData::SaveGameData();
        EXPECT_TRUE(Errors().empty()) << Errors().front();
        EXPECT_EQ(LevelOnDisk(path), 6);
    }
}

// A disk that fills up between two saves: the old save stays, an error says why, and once
// there is room again the next save goes through. Returns what went wrong, or "".
std::string FullDiskScenario(const std::string& dataDir, const std::function<bool()>& fill,
                             const std::function<void()>& makeRoom) {
    Boot(dataDir);
    const std::string path = GameData::saveFilePath;
    GameData::level = 3;
    GameData::SaveGameData();
    if (LevelOnDisk(path) != 3) return "the first save did not go through";
    const auto before = Bytes(path);
    if (!fill()) return "the disk could not be filled";

    elog::Clear();
    GameData::level = 4;
    GameData::SaveGameData();
    const auto errors = Errors();
    if (errors.size() != 1) return "expected one error, got " + std::to_string(errors.size());
    if (errors[0].find("no space left on device") == std::string::npos ||
        errors[0].find("the old file is kept as it was") == std::string::npos)
        return "the error does not say the disk is full and the save kept: " + errors[0];
    if (Bytes(path) != before) return "the old save changed";
    if (!Strays(path).empty()) return "a stray file was left: " + Strays(path).front();

    makeRoom();
    elog::Clear();
    GameData::SaveGameData();
    if (!Errors().empty()) return "the save after making room failed: " + Errors().front();
    if (LevelOnDisk(path) != 4) return "the save after making room did not write the new level";
    return "";
}

TEST_F(SaveFaultTest, AFullDiskKeepsTheOldSaveAndSaysSo) {
    // A real full disk where the machine allows it: a tiny tmpfs, mounted in a private
    // mount namespace of a child process, so nothing leaks to the machine.
    if (::geteuid() == 0) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(out[0]);
            const std::string mountPoint = dir.path() + "/tiny";
            fs::create_directories(mountPoint);
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
                _exit(77);
            const std::string filler = mountPoint + "/filler";
            const std::string failure = FullDiskScenario(
                mountPoint,
                [&] {
                    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
                    const std::vector<char> block(4096, 'f');
                    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
                    }
                    const bool full = errno == ENOSPC;
                    ::close(fd);
                    return full;
                },
                [&] { ::unlink(filler.c_str()); });
            if (::write(out[1], failure.data(), failure.size()) < 0) _exit(1);
            _exit(failure.empty() ? 0 : 1);
        }
        ::close(out[1]);
        std::string failure;
        char buffer[256];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) failure.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) != 77) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << failure;
            EXPECT_EQ(failure, "");
            std::printf("full disk: a 64 KiB tmpfs\n");
            return;
        }
    }
    std::printf("full disk: no tmpfs can be mounted here, the file layer's \"no space\" instead\n");
    // No tmpfs to fill here: the file layer reports "no space" as a full disk would.
    const std::string failure = FullDiskScenario(
        dir.path() + "/seam",
        [] {
            platform::InjectWriteFault(platform::WriteStep::Write, ENOSPC, 1000);
            return true;
        },
        [] { platform::ClearWriteFaults(); });
    EXPECT_EQ(failure, "");
}

TEST(SaveFaultGame, AFullDiskWhenALevelIsWonKeepsTheGameGoingAndTheOldSave) {
    struct Disarm {
        ~Disarm() { platform::ClearWriteFaults(); }
    } disarm;
    testing_support::TempDir dir;
    testing_support::ResetProcessState(dir.path());
    engine::Engine engine;
    game::GameApp app(engine);
    app.Boot();
    for (int i = 0; i < 178; ++i) app.Frame(1.0f / 60.0f);
    ASSERT_EQ(engine.activeSceneName(), "LevelTexture");
    const std::string path = GameData::saveFilePath;
    const auto before = Bytes(path);
    ASSERT_EQ(LevelOnDisk(path), 0);

    platform::InjectWriteFault(platform::WriteStep::Write, ENOSPC, 1000);
    elog::Clear();
    game::GameController* gc = game::GameController::instance.get();
    gc->menuComp->menuMain->GetComponent<game::MenuMain>()->PressStart();
    gc->StartBonusSection();
    gc->CallGameComplete(5.0f);
    gc->BonusSectionComplete(2);
    for (int i = 0; i < 306; ++i) app.Frame(1.0f / 60.0f);

    // One error for the one save the win made; the round ends as usual.
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no space left on device"), std::string::npos) << errors[0];
    EXPECT_EQ(gc->menuComp->ActiveScreen(), "MenuGameComplete");
    EXPECT_EQ(GameData::level, 1);
    EXPECT_EQ(Bytes(path), before);
    EXPECT_TRUE(Strays(path).empty());

    // The next level loads and builds; once there is room the progress is saved.
    gc->LoadNextLevel();
    for (int i = 0; i < 5; ++i) app.Frame(1.0f / 60.0f);
    EXPECT_EQ(engine.activeSceneName(), "LevelTexture");
    platform::ClearWriteFaults();
    app.Quit();
    EXPECT_EQ(LevelOnDisk(path), 1);
    GameData::ResetToProcessStart();
}

// A child saves in a loop with changing values and is killed with SIGKILL at a random
// moment, over and over. After every kill the file must hold one whole record the child
// wrote, and the next start must leave no temporary file.
TEST_F(SaveFaultTest, SavesKilledAtRandomMomentsNeverLoseOrBreakTheFile) {
    constexpr int kTrials = 1000;
    const std::string path = GameData::saveFilePath;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayMicros(0, 1500);
    int lastLevel = LevelOnDisk(path);
    int broken = 0, lost = 0, temporariesLeft = 0, temporariesStayed = 0;

    for (int trial = 0; trial < kTrials; ++trial) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // Every record is self-consistent (gifNumber and playTime follow level), so a
            // file mixing two saves would show.
            for (int n = 1; n < 1000000; ++n) {
                GameData::level = lastLevel + n;
                GameData::gifNumber = lastLevel + n;
                GameData::playTime = static_cast<float>(lastLevel + n) * 0.5f;
                GameData::SaveGameData();
                if (n == 1 && ::write(ready[1], "s", 1) != 1) _exit(1);
            }
            _exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(delayMicros(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ASSERT_TRUE(started) << "trial " << trial;

        DataZentrik r;
        const auto bytes = Bytes(path);
        if (DataZentrik::Decode(bytes, r) != DataZentrik::DecodeResult::Ok || r.gifNumber != r.level ||
            r.playTime != static_cast<float>(r.level) * 0.5f) {
            ++broken;
            break;
        }
        // At least the child's first save, which finished before it said so.
        if (r.level <= lastLevel) ++lost;
        lastLevel = r.level;

        temporariesLeft += Strays(path).empty() ? 0 : 1;
        platform::RemoveStaleTemporaryFiles(path);  // what the next start does
        temporariesStayed += Strays(path).empty() ? 0 : 1;
    }
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(temporariesStayed, 0);
    RecordProperty("temporaries_left_by_kills", temporariesLeft);
    std::printf("%d kills: %d broken, %d lost, %d left a temporary file (all removed at the next start)\n", kTrials,
                broken, lost, temporariesLeft);
}

}  // namespace
