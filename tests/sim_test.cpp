// The headless program as tools outside the project use it: its JSON summary, its
// level dump, its refusal of bad arguments, and its input scripts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "backends/headless/InputScript.h"
#include "game_fixture.h"

namespace {

struct Result {
    int status = -1;
    std::string lastLine;
};

Result RunSim(const std::string& args) {
    const std::string command = std::string(PRISM_SIM_PATH) + " " + args + " 2>/dev/null";
    Result r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    std::string out;
    while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    const auto cut = out.rfind('\n');
    r.lastLine = cut == std::string::npos ? out : out.substr(cut + 1);
    return r;
}

TEST(Sim, SummaryNamesTheSceneTheRoundAndEveryGameDataField) {
    testing_support::TempDir dir;
    const Result r = RunSim("--data-dir " + dir.path() + " --seconds 3.5 --press-start --level 2");
    ASSERT_EQ(r.status, 0);
    for (const char* part : {"\"scene\":\"LevelTexture\"", "\"frames\":210", "\"time\":", "\"round\":{", "\"gameStarted\":true",
                             "\"gameOver\":false", "\"bonusSectionActive\":false", "\"characterColor\":0", "\"characterScore\":",
                             "\"levelScore\":", "\"gameData\":{", "\"init\":false", "\"build\":1", "\"saveFilePath\":",
                             "\"gifNumber\":", "\"screenshotNumber\":", "\"screenshotResolution\":2", "\"screenShake\":10",
                             "\"vibrationsActive\":true", "\"soundsActive\":true", "\"musicVolume\":", "\"sfxVolume\":",
                             "\"playTime\":", "\"level\":2", "\"noAdsPurchased\":false"}) {
        EXPECT_NE(r.lastLine.find(part), std::string::npos) << part << " in " << r.lastLine;
    }
}

TEST(Sim, DumpsTheBuiltLevel) {
    testing_support::TempDir dir;
    const Result r = RunSim("--data-dir " + dir.path() + " --level-mode image --level 1 --dump-level");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.lastLine.front(), '{');
    for (const char* part : {"\"mode\":\"image\"", "\"sections\":[{\"z\":0,\"kind\":\"grid\",\"sides\":[{\"tiles\":[", "\"pads\":[",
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
    const std::string cases[] = {"--frames 0", "--frames ten", "--seconds -1", "--dt 2", "--level x", "--level-mode maze",
                                   "--platform amiga", "--bogus", "--data-dir", "--frames 5 --seconds 5",
                                   "--input " + dir.path() + "/missing.txt", "--input " + script};
    for (const std::string& args : cases) {
        EXPECT_EQ(RunSim(args).status, 2) << args;
    }
}

TEST(InputScriptTest, FeedsEventsWhenTheirTimeComes) {
    backends::headless::InputScript script;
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

TEST(InputScriptTest, BadLinesAreNamed) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    const Case cases[] = {{"x down 1 2", "line 1"},        {"0.1 down 1", "line 1"}, {"0.1 hop", "unknown event"},
                          {"0.2 up 1 1\n0.1 up 1 1", "line 2"}, {"0.1 key Q", "key R"},   {"-1 up 1 1", "line 1"}};
    for (const Case& c : cases) {
        backends::headless::InputScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << ": " << error;
    }
}

}  // namespace
