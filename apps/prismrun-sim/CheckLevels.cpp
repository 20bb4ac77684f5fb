/*
 * Checks level pictures and plays the ones that decode, in three passes over one list of Picture
 * records. The first loads each file and collects its findings. The second boots the game once,
 * headless, and lets the autopilot play a round per decoded picture; there the index next picks
 * the record a frame belongs to, and the frame callback moves it on when a round ends. The third
 * prints a JSON line per picture, writes maps if wanted and settles the exit status.
 */
#include "CheckLevels.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "apps/common/AppSetup.h"
#include "apps/common/LevelMap.h"
#include "apps/common/RunLog.h"
#include "backends/headless/HeadlessBackend.h"
#include "engine/audio/audio.h"
#include "engine/json/json.h"
#include "engine/log/log.h"
#include "game/GameApp.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/level/LevelCheck.h"
#include "game/level/LevelFile.h"
#include "tools/autopilot/Autopilot.h"

namespace sim {
namespace {

constexpr double kRoundTimeout = 180.0;  // game seconds: a round still going after this is stuck

// One picture's record, filled in stages: file and findings by the load, run and ran by the play.
// While ran is false, the map is drawn without a run.
struct Picture {
    std::string path;
    game::LevelFile file;
    std::vector<game::LevelFinding> findings;
    host::RunLog run;
    bool ran = false;
    double seconds = 0.0;  // the check's wall time, the run included
};

void WritePlace(engine::json::Writer& w, const char* key, const game::LevelPlace& p) {
    // A negative section means there is no place, so the key itself is left out rather than
    // written with an empty object.
    if (p.section < 0) return;
    w.Key(key).BeginObject();
    w.Key("section").Int(p.section);
    if (p.side >= 0) w.Key("side").Int(p.side);
    if (p.row >= 0) w.Key("row").Int(p.row);
    if (p.column >= 0) w.Key("column").Int(p.column);
    if (p.pixelX >= 0) w.Key("pixel").BeginArray().Int(p.pixelX).Int(p.pixelY).EndArray();
    w.EndObject();
}

void WriteFindings(engine::json::Writer& w, const char* key, const Picture& p, game::LevelFinding::Severity severity) {
    w.Key(key).BeginArray();
    for (const game::LevelFinding& f : p.findings) {
        if (f.severity != severity) continue;
        w.BeginObject();
        w.Key("kind").String(f.kind);
        w.Key("message").String(f.message);
        WritePlace(w, "at", f.place);
        WritePlace(w, "to", f.placeEnd);
        w.EndObject();
    }
    w.EndArray();
}

std::string Line(const Picture& p) {
    engine::json::Writer w;
    w.BeginObject();
    w.Key("file").String(p.path);
    const bool decodes = p.file.error().empty() && p.file.image();
    w.Key("decodes").Bool(decodes);
    if (!decodes) {
        w.Key("error").String(p.file.error());
        w.EndObject();
        return w.str();
    }
    w.Key("sections").Int(game::SectionCount(*p.file.image()));
    WriteFindings(w, "warnings", p, game::LevelFinding::Severity::Warning);
    WriteFindings(w, "design", p, game::LevelFinding::Severity::Design);
    w.Key("run").BeginObject();
    p.run.Write(w);
    w.EndObject();
    // Cut, not rounded, to whole milliseconds: 1.23456 becomes 1234.56, then 1234, then 1.234.
    w.Key("checkSeconds").Double(static_cast<double>(static_cast<long long>(p.seconds * 1000.0)) / 1000.0);
    w.EndObject();
    return w.str();
}

std::string MapPath(const host::ProgramOptions& options, const Picture& p) {
    // A single picture takes the --map value as the file name itself. With several it is a folder,
    // and levels/a.png goes to a.map.png inside it.
    if (options.checkLevels.size() == 1) return options.mapOut;
    return (std::filesystem::path(options.mapOut) / (std::filesystem::path(p.path).stem().string() + ".map.png")).string();
}

}  // namespace

int CheckLevels(const host::ProgramOptions& options) {
    using Clock = std::chrono::steady_clock;
    // The answer is the JSON; the game's log (a line per pad) would bury it.
    engine::log::SetEcho(false);
    std::vector<Picture> pictures;
    for (const std::string& path : options.checkLevels) {
        Picture& p = pictures.emplace_back(Picture{path, game::LevelFile(path), {}, {}, false, 0.0});
        const auto start = Clock::now();
        if (p.file.Load()) p.findings = game::CheckLevelPicture(*p.file.image());
        p.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Settled before the play, so a bad folder ends the command before any round is run. The
    // verdict is is_directory's, not the error code's, and a folder that was there already passes.
    if (options.checkLevels.size() > 1 && !options.mapOut.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.mapOut, ec);
        if (!std::filesystem::is_directory(options.mapOut)) {
            std::fprintf(stderr, "prismrun-sim: --map with several pictures names a folder; cannot make '%s'\n", options.mapOut.c_str());
            return 2;
        }
    }

    // One boot for every run, with a data folder of its own: the player's save is never touched.
    std::error_code ec;
    const std::filesystem::path data =
        std::filesystem::temp_directory_path(ec) / ("prismrun-check-" + std::to_string(static_cast<long long>(Clock::now().time_since_epoch().count())));
    host::DescribeApp(engine::platform::Platform::DesktopPlayer, data.string());
    engine::platform::CreateDirectories(data.string());
    engine::audio::Open(engine::audio::Output::Null);

    std::size_t next = 0;
    auto nextRunnable = [&] {
        while (next < pictures.size() && !pictures[next].file.image()) ++next;
        return next < pictures.size();
    };
    if (nextRunnable()) {
        // The scene settings and this function share this one LevelFile. Later rounds assign the
        // next picture into it, so the settings given at boot need no replacing.
        auto current = std::make_shared<game::LevelFile>(pictures[next].file);
        game::SceneSettings scenes;
        scenes.levelMode = game::LevelMode::Image;
        scenes.levelFile = current;
        engine::Engine engine;
        game::GameApp game(engine, scenes);
        game.Boot();
        tools::EngineInput input(engine);
        tools::Autopilot bot(engine, input);
        host::ProgramOptions botOptions;
        botOptions.bot = true;
        host::RoundDriver driver(botOptions);
        bool running = false;
        int framesSinceEnd = 0;
        auto started = Clock::now();
        backends::headless::Options run;
        run.frameTime = 1.0f / 60.0f;
        run.maxSeconds = 1e7;  // each round ends by itself or by its timeout
        backends::headless::Run(run, [&](float dt) {
            bot.BeforeFrame(dt);
            game.Frame(dt);
            Picture& p = pictures[next];
            if (driver.Press(engine)) {
                p.run.RoundStarted(engine.clock().time());
                running = true;
                return true;
            }
            if (!running) return true;
            p.run.AfterFrame(engine.clock().time());
            // Tested after AfterFrame and only while the round is open, so an ending seen in this
            // frame wins over the timeout.
            if (!p.run.over() && p.run.roundTime(engine.clock().time()) > kRoundTimeout) p.run.TimeOut();
            if (!p.run.over()) return true;
            // The count is 1 on the frame that finds the round over and 2 on the next, which
            // closes it. The run log thus gets one more AfterFrame past the end.
            if (++framesSinceEnd < 2) return true;
            framesSinceEnd = 0;
            running = false;
            p.ran = true;
            // Adds to the check time already there. The clock starts after the boot for the first
            // round and before the level load for later ones, so the boot is not counted and those
            // loads are.
            p.seconds += std::chrono::duration<double>(Clock::now() - started).count();
            ++next;
            if (!nextRunnable()) return false;
            *current = pictures[next].file;
            started = Clock::now();
            game::GameData::level = 0;
            bot.Reset();
            driver.NextRound();
            game::GameController::instance->LoadNextLevel();
            return true;
        });
        game.Quit();
    }
    std::filesystem::remove_all(data, ec);

    // 2 beats 1 and 1 beats 0, whatever the order of the pictures: a round not completed or a map
    // not written gives 1 only while status is still 0, and an undecoded picture overwrites either
    // with 2.
    int status = 0;
    for (const Picture& p : pictures) {
        std::printf("%s\n", Line(p).c_str());
        if (!p.file.image()) {
            status = 2;
            continue;
        }
        if (p.run.outcome() != host::RunLog::Outcome::Complete && status == 0) status = 1;
        if (!options.mapOut.empty()) {
            std::string error;
            if (!host::WriteLevelMap(MapPath(options, p), *p.file.image(), p.ran ? &p.run : nullptr, error)) {
                std::fprintf(stderr, "prismrun-sim: %s\n", error.c_str());
                if (status == 0) status = 1;
            }
        }
    }
    std::fflush(stdout);
    return status;
}

}  // namespace sim
