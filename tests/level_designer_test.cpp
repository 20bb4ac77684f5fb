// The level designer's loop: a picture of one's own read safely and kept when a save goes
// wrong, what the check finds in it and where, the map, and the headless program's
// --level-file and --check-level as a designer runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "apps/common/LevelMap.h"
#include "apps/common/ProgramOptions.h"
#include "engine/image/image.h"
#include "game/common/Colors.h"
#include "game/level/LevelCheck.h"
#include "game/level/LevelData.h"
#include "game/level/LevelFile.h"
#include "game_fixture.h"
#include "sim_runner.h"

namespace fs = std::filesystem;

namespace {

using Rgba = std::array<uint8_t, 4>;
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kHole{0, 0, 0, 255};

// A level picture drawn in tunnel terms: rows count from the start (the picture's bottom).
class Drawing {
public:
    explicit Drawing(int sections, int extraRows = 0, int width = 32)
        : width_(width), rows_(sections * 8 + extraRows), px_(static_cast<std::size_t>(width * rows_), kBlue) {}
    Drawing& Tile(int side, int row, int column, Rgba c) {
        px_[static_cast<std::size_t>(row * width_ + 8 * side + column)] = c;
        return *this;
    }
    // Rows [from, to] of a side, every column.
    Drawing& Rows(int side, int from, int to, Rgba c) {
        for (int r = from; r <= to; ++r)
            for (int col = 0; col < 8; ++col) Tile(side, r, col, c);
        return *this;
    }
    Drawing& AllSides(int from, int to, Rgba c) {
        for (int side = 0; side < 4; ++side) Rows(side, from, to, c);
        return *this;
    }
    engine::image::Image Image() const {
        std::vector<uint8_t> rgba;
        for (int y = rows_ - 1; y >= 0; --y)  // file order: the top row first
            for (int x = 0; x < width_; ++x)
                for (uint8_t b : px_[static_cast<std::size_t>(y * width_ + x)]) rgba.push_back(b);
        return engine::image::Image(width_, rows_, std::move(rgba));
    }
    std::vector<uint8_t> Png() const { return engine::image::EncodePng(Image()); }
    void Save(const std::string& path) const {
        const auto png = Png();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

private:
    int width_;
    int rows_;
    std::vector<Rgba> px_;
};

std::vector<game::LevelFinding> Findings(const Drawing& d, const std::string& kind) {
    std::vector<game::LevelFinding> out;
    for (auto& f : game::CheckLevelPicture(d.Image()))
        if (f.kind == kind) out.push_back(f);
    return out;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---------------------------------------------------------------- the check, from the pixels

TEST(LevelCheck, ASolidBlueLevelHasNothingToSay) {
    EXPECT_TRUE(game::CheckLevelPicture(Drawing(6).Image()).empty());
}

TEST(LevelCheck, PixelsThatMeanOtherThanTheyLookAreNamedWithTheirPlace) {
    struct Case {
        Rgba pixel;
        const char* says;  // empty: no warning
    };
    const Case cases[] = {
        {{200, 40, 40, 255}, "looks like a red wall but is a neutral wall"},  // a soft brush's blue
        {{3, 3, 3, 255}, "looks like a hole but is a neutral wall"},
        {{0, 0, 0, 0}, "is fully transparent, which places a blue pad over a hole"},
        {{0, 0, 255, 250}, "is nearly opaque (alpha 250)"},
        {{0, 0, 255, 128}, ""},    // a pad as meant
        {{255, 255, 0, 255}, ""},  // red decides before green, as it looks
        {{0, 1, 0, 255}, "looks like a hole but is a green wall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // Section 1, side 2, row 3, column 4 of a 6-section picture: pixel x 20, 36 rows from the top.
        const auto found = Findings(Drawing(6).Tile(2, 8 + 3, 4, c.pixel), "pixel");
        if (!*c.says) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NE(found[0].message.find(c.says), std::string::npos) << found[0].message;
        EXPECT_NE(found[0].message.find("section 1, side 2, row 3, column 4 (pixel 20, 36 from the top left)"), std::string::npos)
            << found[0].message;
        EXPECT_EQ(found[0].place.pixelX, 20);
        EXPECT_EQ(found[0].place.pixelY, 36);
    }
}

TEST(LevelCheck, PixelWarningsStopAtTheLimitAndSayHowManyMore) {
    Drawing d(6);
    d.AllSides(0, 47, {0, 0, 0, 0});  // an erased picture: 1,536 transparent pixels
    const auto found = Findings(d, "pixel");
    ASSERT_EQ(found.size(), static_cast<std::size_t>(game::kMaxPixelWarnings + 1));
    EXPECT_EQ(found.back().message, std::to_string(6 * 8 * 32 - game::kMaxPixelWarnings) + " more pixels like these are not listed");
}

TEST(LevelCheck, SizesOutsideWhatLevelsUseAreWarnings) {
    EXPECT_EQ(Findings(Drawing(6, 3), "height").at(0).message, "The picture is 51 rows high, not a multiple of 8: its top 3 rows are ignored");
    EXPECT_EQ(Findings(Drawing(6, 0, 40), "width").size(), 1u);
    EXPECT_EQ(Findings(Drawing(3), "sections").at(0).message, "The level has 3 sections; our levels have 5 to 40");
    EXPECT_EQ(Findings(Drawing(41), "sections").size(), 1u);
    EXPECT_TRUE(Findings(Drawing(40), "sections").empty());
}

TEST(LevelCheck, AGapIsReportedOnlyWhenNoJumpCrossesItAndNoWallLeadsRound) {
    ASSERT_EQ(game::LongestJumpRows(), 6);  // "a jump carries about 12 units, 6 rows", as the level guide says
    struct Case {
        int gapRows;
        bool leftWall;  // side 1 solid all along
        bool warned;
    };
    for (const Case c : {Case{6, false, false}, Case{7, false, true}, Case{12, true, false}}) {
        SCOPED_TRACE(c.gapRows);
        // Only the floor (and maybe the left wall): the runner has nowhere else to go.
        Drawing d(8);
        for (int side = 1; side < 4; ++side)
            if (side != 1 || !c.leftWall) d.Rows(side, 0, 63, kHole);
        d.Rows(0, 24, 24 + c.gapRows - 1, kHole);
        const auto gaps = Findings(d, "gap");
        ASSERT_EQ(gaps.size(), c.warned ? 1u : 0u);
        EXPECT_EQ(Findings(d, "no-way").size(), c.warned ? 1u : 0u);
        if (!c.warned) continue;
        EXPECT_EQ(gaps[0].place.section, 3);
        EXPECT_EQ(gaps[0].place.side, 0);
        EXPECT_EQ(gaps[0].place.row, 0);
        EXPECT_EQ(gaps[0].placeEnd.row, 6);
        EXPECT_NE(gaps[0].message.find("A gap of 7 rows on side 0 from section 3, side 0, row 0 to section 3, side 0, row 6"), std::string::npos);
    }
}

TEST(LevelCheck, ASectionWithNoFloorOnAnySideIsNamed) {
    Drawing d(8);
    d.AllSides(3 * 8, 3 * 8 + 7, kHole);
    const auto found = Findings(d, "no-floor");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].place.section, 3);
    EXPECT_EQ(Findings(d, "no-way").at(0).place.section, 2);  // the furthest a runner gets
}

TEST(LevelCheck, AStretchNoPadMakesUsableLeavesTheTankEmpty) {
    // Two blue sections, then ten red ones: a blue runner's tank runs dry in the red.
    Drawing dry(12);
    dry.AllSides(16, 95, kRed);
    const auto found = Findings(dry, "fuel");
    ASSERT_EQ(found.size(), 1u);
    // The 10 fuel of the blue run-up last 48 rows of red: empty from row 63 to the end.
    EXPECT_EQ(found[0].place.section, 7);
    EXPECT_EQ(found[0].place.row, 7);
    EXPECT_EQ(found[0].placeEnd.section, 11);
    EXPECT_EQ(found[0].placeEnd.row, 7);
    // A pad across the floor before the red: a blue one gives nothing new, a red one fills the tank.
    Drawing padded = dry;
    for (int col = 0; col < 8; ++col) padded.Tile(0, 15, col, {0, 0, 255, 128});
    EXPECT_EQ(Findings(padded, "fuel").size(), 1u);
    for (int col = 0; col < 8; ++col) padded.Tile(0, 15, col, {255, 0, 0, 128});
    EXPECT_TRUE(Findings(padded, "fuel").empty());
}

TEST(LevelMap, AFortySectionLevelFitsTenEightyPixelsWithTilesOfThreeEachWay) {
    Drawing d(40);
    d.Tile(0, 0, 0, kRed);  // the start's first tile, at the bottom left
    const engine::image::Image map = host::DrawLevelMap(d.Image(), nullptr);
    EXPECT_LE(map.height(), host::kMapHeight);
    // The red tile fills a 3 x 3 block whose bottom-left pixel is the map's lowest tile row.
    const int bottom = map.height() - 1 - 12;  // the bottom margin
    // Red as the map draws it: the colour table's tone.
    const glm::vec4 tone = game::kColors[1].tone;
    auto isRed = [&](const std::array<uint8_t, 4>& p) {
        return std::abs(p[0] - tone.r * 255.0f) < 8.0f && std::abs(p[1] - tone.g * 255.0f) < 8.0f && std::abs(p[2] - tone.b * 255.0f) < 8.0f;
    };
    int redRows = 0, redColumns = 0;
    for (int y = bottom - 5; y <= bottom + 1; ++y) redRows += isRed(map.PixelBytes(12 + 1, map.height() - 1 - y)) ? 1 : 0;
    for (int x = 10; x <= 18; ++x) redColumns += isRed(map.PixelBytes(x, 12 + 1)) ? 1 : 0;
    EXPECT_GE(redRows, 3);
    EXPECT_GE(redColumns, 3);
}

// ---------------------------------------------------------------- reading a designer's file

class LevelFileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (fs::path(dir.path()) / name).string(); }
    testing_support::TempDir dir;
};

TEST_F(LevelFileTest, BadFilesAreRefusedWithTheReasonAndTheirName) {
    Drawing(6).Save(Path("good.png"));
    const auto good = Drawing(6).Png();
    WriteBytes(Path("cut.png"), std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)));
    WriteBytes(Path("text.png"), {'h', 'e', 'l', 'l', 'o'});
    Drawing(6, 0, 20).Save(Path("narrow.png"));
    Drawing(0, 7).Save(Path("short.png"));
    std::vector<uint8_t> huge(game::kLevelImageLimits.maxFileBytes + 1, 0);
    std::copy(good.begin(), good.begin() + 8, huge.begin());
    WriteBytes(Path("huge.png"), huge);
    fs::create_directory(Path("folder.png"));
    struct Case {
        const char* name;
        const char* error;
    };
    for (const Case c : {Case{"missing.png", "Level image 'missing.png' is missing"},
                         Case{"folder.png", "Level image 'folder.png' is a folder, not a picture"},
                         Case{"text.png", "Level image 'text.png' is not a PNG file"},
                         Case{"cut.png", "Level image 'cut.png' is corrupt (or not completely saved): "},
                         Case{"narrow.png", "Level image 'narrow.png' is narrower than 32 pixels (20)"},
                         Case{"short.png", "Level image 'short.png' has no whole section: it is 7 rows high"},
                         Case{"huge.png", "Level image 'huge.png' is too large"}}) {
        game::LevelFile file(Path(c.name));
        EXPECT_FALSE(file.Load()) << c.name;
        EXPECT_EQ(file.error().rfind(c.error, 0), 0u) << file.error();
        EXPECT_EQ(file.image(), nullptr);
    }
    game::LevelFile file(Path("good.png"));
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.image()->height(), 48);
    EXPECT_TRUE(file.error().empty());
}

TEST_F(LevelFileTest, ALinkOutOfItsFolderIsRefused) {
    fs::create_directory(Path("inside"));
    Drawing(6).Save(Path("outside.png"));
    fs::create_symlink(Path("outside.png"), Path("inside/level.png"));
    game::LevelFile file(Path("inside/level.png"));
    EXPECT_FALSE(file.Load());
    EXPECT_NE(file.error().find("a link that leads out of its folder"), std::string::npos) << file.error();
}

TEST_F(LevelFileTest, ABadSaveKeepsTheLastGoodPictureUntilTheNextGoodOne) {
    const std::string path = Path("my.png");
    Drawing(6).Save(path);
    game::LevelFile file(path);
    ASSERT_TRUE(file.Load());
    const auto first = file.image();
    EXPECT_FALSE(file.Changed());

    WriteBytes(path, {0x89, 'P', 'N', 'G'});  // an editor caught half way through its save
    EXPECT_TRUE(file.Changed());
    EXPECT_FALSE(file.Load());
    EXPECT_EQ(file.image(), first);
    EXPECT_FALSE(file.error().empty());
    EXPECT_FALSE(file.Changed());

    Drawing(8).Save(path);
    EXPECT_TRUE(file.Changed());
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.image()->height(), 64);
    EXPECT_TRUE(file.error().empty());
}

// ---------------------------------------------------------------- the programs

std::string Sim() { return PRISM_SIM_PATH; }

TEST_F(LevelFileTest, TheHeadlessProgramPlaysThePictureAndTheSaveKeepsItsLevel) {
    Drawing(6).Save(Path("my.png"));
    const std::string data = " --data-dir " + Path("data");
    // The autopilot finishes it: the round's level moves on, the save's does not.
    const auto played = testing_support::RunSim("--level-file " + Path("my.png") + data + " --bot --level 4 --seconds 30");
    ASSERT_EQ(played.status, 0);
    EXPECT_NE(played.lastLine.find("\"level\":5"), std::string::npos) << played.lastLine;
    const auto next = testing_support::RunSim(data + " --seconds 4");
    EXPECT_NE(next.lastLine.find("\"level\":0"), std::string::npos) << next.lastLine;

    const auto dump = testing_support::RunSim("--level-file " + Path("my.png") + data + " --dump-level");
    EXPECT_EQ(std::count(dump.lastLine.begin(), dump.lastLine.end(), 'z'), 6) << "six sections: " << dump.lastLine;

    const auto bad = testing_support::RunCommand(Sim() + " --level-file " + Path("none.png") + data + " 2>&1");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.LastLine(), "prismrun-sim: Level image 'none.png' is missing");
}

TEST_F(LevelFileTest, CheckLevelAnswersWithOneLinePerPictureAndItsExitStatus) {
    Drawing(6).Save(Path("good.png"));
    Drawing broken(8);
    broken.AllSides(24, 31, kHole);
    broken.Save(Path("broken.png"));
    WriteBytes(Path("notes.png"), {'n', 'o', 't', 'e', 's'});

    const auto good = testing_support::RunCommand(Sim() + " --check-level " + Path("good.png") + " --map " + Path("good.map.png"));
    EXPECT_EQ(good.status, 0);
    for (const char* part : {"\"decodes\":true", "\"sections\":6", "\"warnings\":[]", "\"design\":[]", "\"outcome\":\"complete\"",
                             "\"fell\":null", "\"fuelAtFinish\":", "\"lowestFuel\":{", "\"jumps\":", "\"turns\":0", "\"rings\":",
                             "\"colours\":[]", "\"checkSeconds\":"})
        EXPECT_NE(good.out.find(part), std::string::npos) << part << " in " << good.out;
    std::ifstream map(Path("good.map.png"), std::ios::binary);
    std::vector<unsigned char> png((std::istreambuf_iterator<char>(map)), {});
    EXPECT_TRUE(engine::image::DecodePng(png.data(), png.size()).ok());

    const auto fell = testing_support::RunCommand(Sim() + " --check-level " + Path("good.png") + " " + Path("broken.png") +
                                                  " --map " + Path("maps"));
    EXPECT_EQ(fell.status, 1);
    EXPECT_EQ(std::count(fell.out.begin(), fell.out.end(), '\n'), 2);
    EXPECT_NE(fell.LastLine().find("\"outcome\":\"fell\",\"fell\":{\"section\":3,"), std::string::npos) << fell.LastLine();
    EXPECT_NE(fell.LastLine().find("\"kind\":\"no-floor\""), std::string::npos);
    EXPECT_TRUE(fs::exists(Path("maps/good.map.png")));
    EXPECT_TRUE(fs::exists(Path("maps/broken.map.png")));

    const auto refused = testing_support::RunCommand(Sim() + " --check-level " + Path("broken.png") + " " + Path("notes.png"));
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.LastLine().find("\"decodes\":false,\"error\":\"Level image 'notes.png' is not a PNG file\""), std::string::npos)
        << refused.LastLine();
}

// Every shipped level, checked the way a designer checks one: it decodes, the autopilot
// finishes it, and its tank never sits empty for more than 3 s. One run per level, in the
// debug build only (the sanitizer build has run the same code paths above).
TEST(ShippedLevels, EachDecodesCanBeFinishedAndNeverLeavesTheTankEmptyForLong) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "one autopilot run per level is the debug build's";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "one autopilot run per level is the debug build's";
#endif
#endif
    const std::string levels = std::string(PRISM_ASSETS_DIR) + "/levels";
    const game::LevelData data = game::LevelData::Load(PRISM_ASSETS_DIR);
    ASSERT_FALSE(data.levelNames.empty());
    std::string args;
    for (const std::string& name : data.levelNames) args += " " + levels + "/" + name;
    const auto r = testing_support::RunCommand(Sim() + " --check-level" + args);
    std::istringstream lines(r.out);
    std::string line;
    std::size_t i = 0;
    const std::regex empty(R"("longestEmptyTank":\{"seconds":([0-9.]+),"section":([0-9]+))");
    while (std::getline(lines, line)) {
        ASSERT_LT(i, data.levelNames.size());
        SCOPED_TRACE(data.levelNames[i++]);
        EXPECT_NE(line.find("\"decodes\":true"), std::string::npos) << line;
        EXPECT_NE(line.find("\"outcome\":\"complete\""), std::string::npos) << line;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, empty)) << line;
        EXPECT_LE(std::stod(m[1]), 3.0) << "the tank sits empty from section " << m[2];
    }
    EXPECT_EQ(i, data.levelNames.size());
    EXPECT_EQ(r.status, 0);
}

}  // namespace

namespace {

// The window reads the picture again when it is saved: a broken first save shows its error,
// the next good one reloads the level. Paced in real time, since the file is polled so.
TEST_F(LevelFileTest, TheWindowReloadsThePictureWhenItIsSaved) {
    if (std::string(PRISM_WINDOW_PATH).empty()) GTEST_SKIP() << "this build has no window program";
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: ./scripts/test runs these on a virtual one";
    const std::string picture = Path("my.png");
    const auto png = Drawing(6).Png();
    WriteBytes(picture, std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2)));  // half-saved
    Drawing(6).Save(Path("next.png"));
    // Saved again once the level shows (the boot takes 2.9 s).
    const auto r = testing_support::RunCommand("(sleep 4; mv " + Path("next.png") + " " + picture + ") & timeout 60 " + PRISM_WINDOW_PATH +
                                               " --data-dir " + Path("data") + " --level-file " + picture + " --seconds 6 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    const auto error = r.out.find("prismrun: Level image 'my.png' is corrupt (or not completely saved)");
    const auto reloaded = r.out.find("prismrun: my.png reloaded, ");
    EXPECT_NE(error, std::string::npos) << r.out;
    EXPECT_NE(reloaded, std::string::npos) << r.out;
    EXPECT_LT(error, reloaded);
}

}  // namespace

namespace {

TEST(LevelDesignerOptions, BadCombinationsAreRefusedWithWhatToDoInstead) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // empty: accepted
    };
    const Case cases[] = {
        {{"--check-level", "a.png", "b.png", "--map", "maps"}, ""},
        {{"--level-file", "my.png", "--bot", "--level", "3"}, ""},
        {{"--check-level"}, "--check-level needs at least one picture"},
        {{"--check-level", "--map", "m.png"}, "--check-level needs at least one picture"},
        {{"--map", "m.png"}, "--map goes with --check-level (in the window, M writes the map)"},
        {{"--check-level", "a.png", "--bot"}, "--check-level runs the autopilot on its own pictures"},
        {{"--level-file", "my.png", "--level-mode", "generator"}, "--level-file plays a picture: --level-mode generator does not go with it"},
        {{"--level-file", ""}, "--level-file needs a picture"},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv{const_cast<char*>("prismrun-sim")};
        for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        host::ProgramOptions options;
        std::string error;
        const bool ok = host::ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
        SCOPED_TRACE(c.error);
        EXPECT_EQ(ok, !*c.error);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    host::ProgramOptions options;
    std::string error;
    const char* argv[] = {"prismrun-sim", "--check-level", "a.png", "b.png", "--map", "maps"};
    ASSERT_TRUE(host::ParseOptions(6, const_cast<char**>(argv), options, error));
    EXPECT_EQ(options.checkLevels, (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(options.mapOut, "maps");
}

}  // namespace
