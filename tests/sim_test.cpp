// The headless program as tools outside the project use it: its JSON summary, its
// level dump, its refusal of bad arguments, and its input scripts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "apps/common/InputScript.h"
#include "game_fixture.h"
#include "sim_runner.h"

namespace {

using testing_support::RunSim;
using Result = testing_support::SimResult;


TEST(Sim, SummaryNamesTheSceneTheRoundAndEveryGameDataField) {
    testing_support::TempDir dir;
    const Result r = RunSim("--data-dir " + dir.path() + " --seconds 3.5 --press-start --level 2");
    ASSERT_EQ(r.status, 0);
    for (const char* part : {"\"scene\":\"LevelTexture\"", "\"frames\":210", "\"time\":", "\"round\":{", "\"gameStarted\":true",
                             "\"gameOver\":false", "\"bonusSectionActive\":false", "\"characterColor\":0", "\"characterScore\":",
                             "\"levelScore\":", "\"gameData\":{", "\"init\":false", "\"build\":1", "\"saveFilePath\":",
                             "\"gifNumber\":", "\"screenshotNumber\":", "\"screenshotResolution\":2", "\"screenShake\":10",
                             "\"vibrationsActive\":true", "\"soundsActive\":true", "\"musicVolume\":", "\"sfxVolume\":",
                             "\"playTime\":", "\"level\":2", "\"noAdsPurchased\":false", "\"peakRssKiB\":"}) {
        EXPECT_NE(r.lastLine.find(part), std::string::npos) << part << " in " << r.lastLine;
    }
}

TEST(Sim, ReportsTheRunnerAndAScriptedDragSteersIt) {
    testing_support::TempDir dir;
    const std::string script = dir.path() + "/drag.txt";
    std::ofstream(script) << "# hold, then drag 200 px to the right over 0.2 s\n3.2 down 270 100\n3.25 drag 200 0 0.2\n";
    const Result r = RunSim("--data-dir " + dir.path() + " --press-start --seconds 4.2 --input " + script);
    ASSERT_EQ(r.status, 0);
    for (const char* part : {"\"runner\":{\"position\":[", "\"active\":true", "\"inAir\":false", "\"isInSpaceship\":false",
                             "\"yaw\":39.9", "\"level\":{\"turns\":0,\"canRotateLevel\":true}"}) {
        EXPECT_NE(r.lastLine.find(part), std::string::npos) << part << " in " << r.lastLine;
    }
}

TEST(Sim, DumpsTheBuiltLevel) {
    testing_support::TempDir dir;
    const Result r = RunSim("--data-dir " + dir.path() + " --level-mode image --level 1 --dump-level");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.lastLine.front(), '{');
    for (const char* part : {"\"mode\":\"image\"", "\"sections\":[{\"z\":0,\"kind\":\"grid\",\"sides\":[{\"tiles\":[", "\"pads\":[{\"section\":",
                             "\"levelFinishPos\":[", "\"spaceship\":[", "\"rings\":[["}) {
        EXPECT_NE(r.lastLine.find(part), std::string::npos) << part;
    }
    const Result generated = RunSim("--data-dir " + dir.path() + " --level 1 --dump-level");
    EXPECT_NE(generated.lastLine.find("\"kind\":\"blank\",\"sides\":[{\"type\":"), std::string::npos);
    EXPECT_NE(generated.lastLine.find("\"gate\":true"), std::string::npos);
}

TEST(Sim, BadArgumentsExitWithStatus2) {
    testing_support::TempDir dir;
    const std::string script = dir.path() + "/bad.txt";
    std::ofstream(script) << "0.5 down 10\n";
    // Frame times that round to 0 as a float would make --seconds run forever.
    const std::string cases[] = {"--frames 0", "--frames ten", "--seconds -1", "--dt 2", "--dt 1e-50 --seconds 1",
                                   "--dt 1e-46 --seconds 1", "--dt 4.9e-324 --seconds 1", "--dt 0.00009", "--level x",
                                   "--level-mode maze", "--platform amiga", "--bogus", "--data-dir",
                                   "--frames 5 --seconds 5", "--input " + dir.path() + "/missing.txt",
                                   "--input " + script, "--input " + dir.path()};
    for (const std::string& args : cases) {
        EXPECT_EQ(RunSim(args).status, 2) << args;
    }
}

TEST(InputScriptTest, FeedsEventsWhenTheirTimeComes) {
    host::InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("# a drag then a release\n0.1 down 100 200\n0.2 move 150 200\n\n0.3 up 150 200\n0.3 key R\n", error))
        << error;
    engine::Input input;
    script.FeedUntil(0.05, input);
    EXPECT_FALSE(input.PointerHeld());
    script.FeedUntil(0.1, input);
    EXPECT_TRUE(input.PointerPressed());
    input.EndFrame();
    script.FeedUntil(0.25, input);
    EXPECT_TRUE(input.PointerHeld());
    EXPECT_FALSE(input.PointerPressed());
    EXPECT_EQ(input.PointerPosition(), glm::vec2(150, 200));
    script.FeedUntil(0.3, input);
    EXPECT_TRUE(input.PointerReleased());
    EXPECT_TRUE(input.KeyDown(engine::Key::R));
}

TEST(InputScriptTest, DragMovesEvenlyAndAnEventFinishesItFirst) {
    host::InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("0 down 100 50\n0.1 drag 40 -20 0.4\n0.3 up 0 0\n0.4 down 10 10\n0.5 drag 5 0 0\n", error)) << error;
    engine::Input input;
    script.FeedUntil(0.1, input);
    EXPECT_EQ(input.PointerPosition(), glm::vec2(100, 50));
    script.FeedUntil(0.2, input);
    EXPECT_NEAR(input.PointerPosition().x, 110.0f, 1e-3f);
    EXPECT_NEAR(input.PointerPosition().y, 45.0f, 1e-3f);
    script.FeedUntil(0.3, input);  // the release comes where the drag was due by then
    EXPECT_TRUE(input.PointerReleased());
    EXPECT_EQ(input.PointerPosition(), glm::vec2(0, 0));
    script.FeedUntil(0.5, input);  // a drag of no duration moves at once
    EXPECT_EQ(input.PointerPosition(), glm::vec2(15, 10));
}

TEST(InputScriptTest, BadLinesAreNamed) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    const Case cases[] = {{"x down 1 2", "line 1"},        {"0.1 down 1", "line 1"}, {"0.1 hop", "unknown event"},
                          {"0.2 up 1 1\n0.1 up 1 1", "line 2"}, {"0.1 key Q", "key R"},   {"-1 up 1 1", "line 1"},
                          {"0.1 drag 1 2", "drag <dx>"}, {"0.1 drag 1 2 -1", "seconds >= 0"},
                          {"0.1 press", "press <element>"}, {"0.1 press A B", "line 1"}, {"0.1 slide S x", "slide <element> <value>"},
                          // Beyond a float's range, as a literal inf is.
                          {"0.1 down 1e39 5", "line 1"}, {"0.1 move 5 -1e39", "line 1"}, {"0.1 down inf 5", "line 1"},
                          {"0.1 drag 1e39 0 1", "line 1"}, {"0.1 drag 1 0 1e39", "line 1"}};
    for (const Case& c : cases) {
        host::InputScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << ": " << error;
    }
    // A word quoted back is cut, not echoed whole.
    host::InputScript script;
    std::string error;
    EXPECT_FALSE(script.Parse("0.1 " + std::string(1u << 20, 'z'), error));
    EXPECT_LT(error.size(), 200u);
    EXPECT_TRUE(script.Parse("0.1 down 3.4e38 1e-39\n", error)) << error;
}

// Started straight (fork and exec, no shell between) from a parent that holds far more
// memory than a short run needs: the figure is the run's own. getrusage's peak survives
// exec, so it would report the parent's.
TEST(Sim, PeakMemoryIsTheRunsOwnNotItsParents) {
    constexpr std::size_t kParentBytes = std::size_t{384} << 20;
    std::vector<char> held(kParentBytes, 1);  // written, so resident
    testing_support::TempDir dir;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO);
        execl(PRISM_SIM_PATH, PRISM_SIM_PATH, "--data-dir", dir.path().c_str(), "--frames", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    const auto at = text.rfind("\"peakRssKiB\":");
    ASSERT_NE(at, std::string::npos) << text;
    const long long kib = std::atoll(text.c_str() + at + 13);
    EXPECT_GT(kib, 0);
    EXPECT_LT(kib, static_cast<long long>(kParentBytes / 1024 * 2 / 3)) << "the parent holds " << kParentBytes / 1024 << " KiB";
    EXPECT_EQ(held[kParentBytes / 2], 1);
}

// A range shared out to processes prints its rows in level order; these first levels play
// alike from any start, so they are the rows one process prints.
TEST(Sim, JobsPlayARangeInLevelOrder) {
    testing_support::TempDir a, b;
    auto rows = [](const std::string& args) {
        const auto r = testing_support::RunCommand(std::string(PRISM_SIM_PATH) + " " + args + " 2>/dev/null");
        EXPECT_EQ(r.status, 0) << args;
        std::string out = r.out;
        // All but the closing line, which names the data folder and the process's figures.
        if (!out.empty()) out.pop_back();
        out.erase(out.rfind('\n') + 1);
        return out;
    };
    const std::string alone = rows("--data-dir " + a.path() + " --bot --levels 0-2");
    const std::string shared = rows("--data-dir " + b.path() + " --bot --levels 0-2 --jobs 2");
    EXPECT_EQ(shared, alone);
    EXPECT_NE(alone.find("{\"level\":2,"), std::string::npos) << alone;
    for (const char* args : {"--jobs 2", "--jobs 0 --bot --levels 0-1", "--bot --levels 0-1 --jobs 2 --seconds 5",
                             "--bot --levels 0-1 --jobs 2 --record x.txt"}) {
        EXPECT_EQ(RunSim(args).status, 2) << args;
    }
}

}  // namespace
