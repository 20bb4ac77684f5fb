// The game in its real window, on the test command's virtual display (Mesa's software
// renderer): rounds driven by scripts, pictures read back from the window. Without a
// display these skip, except the check that the program says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "colour_vision.h"
#include "engine/image/image.h"
#include "game_fixture.h"
#include "sim_runner.h"

namespace {

bool HaveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

testing_support::CommandResult RunWindow(const std::string& args, const std::string& env = "") {
    return testing_support::RunCommand(env + std::string(PRISM_WINDOW_PATH) + " " + args + " 2>&1");
}

// Share of the picture's pixels (within a rectangle, y from the bottom) that pass a test.
template <class Test>
double Share(const engine::image::Image& img, Test test, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = img.width();
    if (y1 < 0) y1 = img.height();
    long long hits = 0, all = 0;
    for (int y = y0; y < y1; y += 2) {
        for (int x = x0; x < x1; x += 2) {
            const auto p = img.PixelBytes(x, y);
            hits += test(p[0], p[1], p[2]) ? 1 : 0;
            ++all;
        }
    }
    return all ? static_cast<double>(hits) / static_cast<double>(all) : 0.0;
}

bool Blue(int r, int g, int b) { return b > 150 && b > r + 60 && b > g + 30; }
bool Red(int r, int g, int b) { return r > 150 && r > g + 70 && r > b + 50; }
bool Green(int r, int g, int b) { return g > 120 && g > r + 50 && g > b + 30; }
bool Orange(int r, int g, int b) { return r > 220 && g > 120 && g < 200 && b < 90; }  // the screens' main button
// The exhaust's sparks, from yellow-orange to red; not the rings' pale yellow.
bool Spark(int r, int g, int b) { return r > 200 && b < 120 && r > g + 40; }
// The fuel bar's empty track: a near-black grey on the bar's own dark plate, unlike the
// plate and its rim (both dark blue), the fill and any floor.
bool Track(int r, int g, int b) { return r > 12 && r < 45 && std::abs(r - g) < 8 && b >= r && b - r < 14; }

// Contrast as the accessibility guidelines define it: relative luminances of the
// linearised sRGB channels, (lighter + 0.05) / (darker + 0.05).
double Luminance(const std::array<uint8_t, 4>& p) {
    auto lin = [](uint8_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(p[0]) + 0.7152 * lin(p[1]) + 0.0722 * lin(p[2]);
}
double Contrast(const std::array<uint8_t, 4>& a, const std::array<uint8_t, 4>& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The runner's silhouette edge against the floor beside it, in the run framing at 540 x 960
// (the runner stands at the middle, its body between 380 and 470 px from the bottom). On
// each row, from the floor 80 px out towards the runner: the first pixel that no longer
// passes for floor (tile grout does, at about 1.7:1) starts the silhouette, and the
// darkest of its first three pixels is the edge. Returns the share of edges at 3:1 or more.
double RunnerEdgeShare(const engine::image::Image& img, double* worst = nullptr) {
    int edges = 0, strong = 0;
    double low = 1e9;
    for (int y = 380; y < 470; y += 2) {
        for (int side : {-1, 1}) {
            const int x0 = img.width() / 2 + side * 80;
            const auto floor = img.PixelBytes(x0, y);
            for (int k = 0; k < 75; ++k) {
                const int x = x0 - side * k;
                if (Contrast(img.PixelBytes(x, y), floor) < 1.9) continue;
                double darkest = Luminance(img.PixelBytes(x, y));
                std::array<uint8_t, 4> edge = img.PixelBytes(x, y);
                for (int j = 1; j < 3; ++j) {
                    const auto p = img.PixelBytes(x - side * j, y);
                    if (Luminance(p) < darkest) darkest = Luminance(p), edge = p;
                }
                const double c = Contrast(edge, floor);
                low = std::min(low, c);
                ++edges;
                strong += c >= 3.0 ? 1 : 0;
                break;
            }
        }
    }
    if (worst) *worst = low;
    return edges >= 40 ? static_cast<double>(strong) / edges : 0.0;  // 40 of 90 rows: the runner is there
}

// The fuel bar's figures: its fill against the empty track, and its label against the
// plate behind it (the brightest pixel of the label's corner against its most common one).
struct FuelBarFigures {
    double fillOnTrack = 0.0;
    double labelOnPlate = 0.0;
};
FuelBarFigures MeasureFuelBar(const engine::image::Image& img) {
    FuelBarFigures f;
    const double s = img.width() / 540.0;
    int row = -1, best = 0;
    for (int y = 0; y < img.height() / 5; ++y) {
        int count = 0;
        for (int x = 0; x < img.width(); ++x) {
            const auto p = img.PixelBytes(x, y);
            count += Track(p[0], p[1], p[2]) ? 1 : 0;
        }
        if (count > best) best = count, row = y;
    }
    if (row < 0) return f;
    int trackStart = -1;
    for (int x = 0; x < img.width() && trackStart < 0; ++x) {
        const auto p = img.PixelBytes(x, row);
        if (Track(p[0], p[1], p[2])) trackStart = x;
    }
    const int barLeft = static_cast<int>(90 * s);
    if (trackStart > barLeft + 6) f.fillOnTrack = Contrast(img.PixelBytes(trackStart - 3, row), img.PixelBytes(trackStart + 3, row));
    // The label sits above the bar's left end.
    double brightest = 0.0;
    std::array<uint8_t, 4> text{};
    std::map<std::array<uint8_t, 4>, int> counts;
    for (int y = row + static_cast<int>(28 * s); y < row + static_cast<int>(52 * s); ++y) {
        for (int x = barLeft; x < barLeft + static_cast<int>(50 * s); ++x) {
            const auto p = img.PixelBytes(x, y);
            if (Luminance(p) > brightest) brightest = Luminance(p), text = p;
            ++counts[p];
        }
    }
    const auto plate = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
    if (plate != counts.end()) f.labelOnPlate = Contrast(text, plate->first);
    return f;
}

// Where the fuel bar's fill ends: the first track pixel along the bar's middle row, which
// is the row of the bottom fifth with the most track pixels.
int FuelFillEnd(const engine::image::Image& img) {
    int bestRow = -1, bestCount = 0;
    for (int y = 0; y < img.height() / 5; ++y) {
        int count = 0;
        for (int x = 0; x < img.width(); ++x) {
            const auto p = img.PixelBytes(x, y);
            count += Track(p[0], p[1], p[2]) ? 1 : 0;
        }
        if (count > bestCount) bestCount = count, bestRow = y;
    }
    if (bestRow < 0) return -1;
    for (int x = 0; x < img.width(); ++x) {
        const auto p = img.PixelBytes(x, bestRow);
        if (Track(p[0], p[1], p[2])) return x;
    }
    return -1;
}

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(PRISM_WINDOW_PATH).empty()) GTEST_SKIP() << "this build has no window program";
        if (!HaveDisplay()) GTEST_SKIP() << "no display: ./scripts/test runs these on a virtual one";
    }
    engine::image::Image Load(const std::string& path) {
        auto loaded = engine::image::LoadPng(path);
        EXPECT_TRUE(loaded.ok()) << path << ": " << loaded.detail;
        return loaded.image;
    }
    // Fixed frame time: the same script gives the same round on any machine.
    std::string Scripted(const char* dt = "0.0166667") const { return "--data-dir " + dir.path() + "/data --dt " + dt + " "; }
    testing_support::TempDir dir;
};

TEST(WindowNoDisplay, SaysSoInOneLineAndExitsWithTwo) {
    if (std::string(PRISM_WINDOW_PATH).empty()) GTEST_SKIP() << "this build has no window program";
    const auto r = RunWindow("--seconds 1", "env -u DISPLAY -u WAYLAND_DISPLAY ");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("no display"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("xvfb-run"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
}

TEST_F(Window, ARoundRunsThroughTheLitTunnel) {
    const std::string shot = dir.path() + "/run.png";
    const auto r = RunWindow(Scripted() + "--press-start --seconds 6 --summary --capture 5.5:" + shot);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.LastLine().find("\"scene\":\"LevelTexture\""), std::string::npos) << r.LastLine();
    EXPECT_NE(r.LastLine().find("\"gameStarted\":true"), std::string::npos) << r.LastLine();
    const auto img = Load(shot);
    ASSERT_EQ(img.width(), 540);
    ASSERT_EQ(img.height(), 960);
    // The floor of the first sections carries the runner's starting colour, blue.
    EXPECT_GT(Share(img, Blue, 0, 0, 540, 300), 0.5);
    // Light and fog shade it: the picture is not one flat colour.
    std::array<bool, 64> seen{};
    int kinds = 0;
    for (int y = 0; y < img.height(); y += 7) {
        for (int x = 0; x < img.width(); x += 7) {
            const auto p = img.PixelBytes(x, y);
            const int k = (p[0] >> 6) * 16 + (p[1] >> 6) * 4 + (p[2] >> 6);
            if (!seen[k]) kinds += (seen[k] = true);
        }
    }
    EXPECT_GE(kinds, 4);
}

TEST_F(Window, TheStartScreenShowsItsButton) {
    const std::string shot = dir.path() + "/start.png";
    const auto r = RunWindow(Scripted() + "--window 270x480 --seconds 4.5 --capture 4:" + shot);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto img = Load(shot);
    EXPECT_GT(Share(img, Orange, 0, 0, img.width(), img.height() / 2), 0.03);
}

TEST_F(Window, TheFuelBarFillsDuringTheRun) {
    const std::string early = dir.path() + "/early.png", later = dir.path() + "/later.png";
    const auto r = RunWindow(Scripted() + "--window 270x480 --press-start --seconds 9 --capture 3.6:" + early + " --capture 8.5:" + later);
    ASSERT_EQ(r.status, 0) << r.out;
    const int before = FuelFillEnd(Load(early));
    const int after = FuelFillEnd(Load(later));
    ASSERT_GT(before, 0);
    EXPECT_GT(after, before + 20) << "the fill ends at x " << before << ", then " << after;
}

TEST_F(Window, TheRunnerAndItsFuelBarReadOnEveryFloor) {
    // The autopilot's rounds of generated levels 1 and 2 put the runner, still blue, on a
    // floor of its own blue, a pale neutral one, a green and a red one at these moments.
    struct Moment {
        const char* floor;
        int level;
        const char* at;
    };
    const Moment moments[] = {{"blue", 1, "4"}, {"neutral", 1, "10"}, {"green", 1, "14"}, {"red", 2, "14"}};
    for (int level : {1, 2}) {
        std::string captures;
        for (const Moment& m : moments) {
            if (m.level == level) captures += std::string(" --capture ") + m.at + ":" + dir.path() + "/" + m.floor + ".png";
        }
        const auto r = RunWindow(Scripted() + "--bot --level " + std::to_string(level) + " --seconds 14.3" + captures);
        ASSERT_EQ(r.status, 0) << r.out;
    }
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.floor);
        const auto img = Load(dir.path() + "/" + m.floor + ".png");
        double worst = 0.0;
        EXPECT_GE(RunnerEdgeShare(img, &worst), 0.95) << "the weakest edge is " << worst << ":1";
        const FuelBarFigures bar = MeasureFuelBar(img);
        EXPECT_GE(bar.fillOnTrack, 3.0);
        EXPECT_GE(bar.labelOnPlate, 4.5);
    }
}

TEST_F(Window, AGapReadsFromTwoSecondsAhead) {
    // The second level image: at 4.6 s a gap across the floor lies about 25 units (2 s of
    // running) ahead, above the runner's head in the run framing (rows 380 to 440 from the
    // top at 540 x 960). Down three columns, a dark band there stands 3:1 or more against
    // the floor just before and just after it.
    const std::string shot = dir.path() + "/gap.png";
    const auto r = RunWindow(Scripted() + "--bot --level-mode image --level 1 --seconds 4.7 --capture 4.6:" + shot);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto img = Load(shot);
    for (int x : {200, 270, 340}) {
        SCOPED_TRACE(x);
        double best = 0.0;
        for (int y = img.height() - 440; y < img.height() - 380; ++y) {
            if (Luminance(img.PixelBytes(x, y)) >= 0.05) continue;
            int top = y;
            while (top < img.height() && Luminance(img.PixelBytes(x, top)) < 0.05) ++top;
            if (top - y >= 6) {
                const auto dark = img.PixelBytes(x, (y + top) / 2);
                best = std::max(best, std::min(Contrast(dark, img.PixelBytes(x, y - 3)), Contrast(dark, img.PixelBytes(x, top + 3))));
            }
            y = top;
        }
        EXPECT_GE(best, 3.0);
    }
}

TEST_F(Window, AWonRoundEndsOnTheLevelCompleteScreen) {
    // The autopilot plays the first image level through the bonus flight.
    const std::string shot = dir.path() + "/complete.png", flight = dir.path() + "/flight";
    // At 30 frames a second: the software renderer's cost is per frame, and nothing here
    // depends on the frame rate.
    const auto r = RunWindow(Scripted("0.0333333") + "--window 270x480 --bot --level-mode image --seconds 38 --summary --capture 12.5:" + flight +
                             "1.png --capture 13:" + flight + "2.png --capture 13.5:" + flight + "3.png --capture 37.5:" + shot);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.LastLine().find("\"level\":1,"), std::string::npos) << r.LastLine();
    // On the way, the rocket's exhaust trails warm sparks behind it. Three moments of the
    // flight, since where the sparks fly is random.
    double sparks = 0.0;
    for (const char* n : {"1", "2", "3"}) sparks += Share(Load(flight + n + ".png"), Spark);
    EXPECT_GT(sparks, 0.0015);
    // The fuel bar reads in the sky of the flight too.
    const FuelBarFigures bar = MeasureFuelBar(Load(flight + "1.png"));
    EXPECT_GE(bar.fillOnTrack, 3.0);
    EXPECT_GE(bar.labelOnPlate, 4.5);
    const auto img = Load(shot);
    EXPECT_GT(Share(img, Orange), 0.03);  // its continue button
}

// Pixels passing a test, in 4-connected pieces: each piece's box (y from the bottom).
struct Piece {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, count = 0;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};
template <class Test>
std::vector<Piece> Pieces(const engine::image::Image& img, Test test) {
    const int w = img.width(), h = img.height();
    std::vector<char> seen(static_cast<std::size_t>(w * h), 0);
    std::vector<Piece> pieces;
    std::vector<std::pair<int, int>> todo;
    auto passes = [&](int x, int y) {
        const auto p = img.PixelBytes(x, y);
        return test(p[0], p[1], p[2]);
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (seen[static_cast<std::size_t>(y * w + x)] || !passes(x, y)) continue;
            Piece piece{x, y, x, y, 0};
            todo.assign(1, {x, y});
            seen[static_cast<std::size_t>(y * w + x)] = 1;
            while (!todo.empty()) {
                const auto [px, py] = todo.back();
                todo.pop_back();
                ++piece.count;
                piece.x0 = std::min(piece.x0, px), piece.x1 = std::max(piece.x1, px);
                piece.y0 = std::min(piece.y0, py), piece.y1 = std::max(piece.y1, py);
                for (auto [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[static_cast<std::size_t>(ny * w + nx)] || !passes(nx, ny)) continue;
                    seen[static_cast<std::size_t>(ny * w + nx)] = 1;
                    todo.push_back({nx, ny});
                }
            }
            pieces.push_back(piece);
        }
    }
    return pieces;
}

// The rocket: its white body and its red trim.
bool RocketLook(int r, int g, int b) {
    return (std::min({r, g, b}) > 200 && b >= r - 10) || (r > 170 && g < 140 && b < 130 && r > g + 60);
}
// The rings' gold (the exhaust's yellow passes too; a ring is told by its hole).
bool Gold(int r, int g, int b) { return r > 190 && g > 140 && b < 150 && r - b > 80; }
// The finish band's glowing edges: a warm yellow, whatever the light makes of its green.
bool FinishGlow(int r, int g, int b) { return r > 200 && g > 150 && b < 150 && r - b > 80 && g - b > 60; }
// A flashed ring and its sparks, the rocket's body, a white text.
bool White(int r, int g, int b) { return std::min({r, g, b}) > 225; }
// The runner's colour parts in blue, not the violet of the flight's horizon.
bool RunnerBlue(int r, int g, int b) { return b > 190 && r < 100 && g < 95 && b - r > 120; }

double WidthShare(const Piece& p, const engine::image::Image& img) { return static_cast<double>(p.width()) / img.width(); }

// The win, in one round of the first image level at a phone's 390 px: the finish band ahead,
// its answer 0.1 s after the crossing, the rocket and the ring 50 units ahead at the
// flight's normal view, a ring's answer 0.1 s after it is passed, the multiplier beside the
// score, and the level-complete screen's texts clear of the celebrating runner.
TEST_F(Window, TheWinReadsFromTheFinishToTheLevelCompleteScreen) {
    struct Moment {
        const char* name;
        const char* at;
    };
    // At 30 frames a second the runner crosses the finish between 9.9 and 10.0 s, boards at
    // 11.9 s, has the first ring 50 units ahead at 12.15 s (the view still at 60 degrees,
    // no ring passed yet) and passes it at about 13.07 s; the flight ends near 17.3 s and
    // the level-complete screen follows 5 s later.
    const Moment moments[] = {{"tunnel", "5"},   {"beforeFinish", "9.85"}, {"afterFinish", "10.1"}, {"ringAhead", "12.15"},
                              {"beforeRing", "13"}, {"afterRing", "13.17"},  {"celebration", "21.5"}, {"complete", "24.5"}};
    std::string captures;
    for (const Moment& m : moments) captures += std::string(" --capture ") + m.at + ":" + dir.path() + "/" + m.name + ".png";
    const auto r = RunWindow(Scripted("0.0333333") + "--window 390x693 --bot --level-mode image --seconds 25" + captures);
    ASSERT_EQ(r.status, 0) << r.out;
    std::map<std::string, engine::image::Image> shot;
    for (const Moment& m : moments) shot[m.name] = Load(dir.path() + "/" + m.name + ".png");
    const engine::image::Image& tunnel = shot["tunnel"];
    const int w = tunnel.width(), h = tunnel.height();

    // The finish is seen coming: its glowing band at the end of the tunnel, 5 s before it.
    EXPECT_GT(Share(tunnel, FinishGlow), 0.001);
    // Crossing it throws confetti in the game's colours into the open sky above the floor.
    auto confetti = [&](const engine::image::Image& img) {
        return Share(img, [](int cr, int cg, int cb) { return Red(cr, cg, cb) || Green(cr, cg, cb); }, 0, h / 3, w, h * 4 / 5);
    };
    const double confettiBefore = confetti(shot["beforeFinish"]), confettiAfter = confetti(shot["afterFinish"]);
    std::printf("confetti share %.4f before the finish, %.4f 0.1 s after\n", confettiBefore, confettiAfter);
    EXPECT_GT(confettiAfter, 0.02);
    EXPECT_GT(confettiAfter, 5.0 * confettiBefore);

    // The rocket at 10% of the width or more, the ring 50 units ahead at 8% or more.
    // The rocket's body is the largest white piece below the display (the fins, darker in
    // their shade, are left out: the figure is the body's alone).
    Piece rocket;
    for (const Piece& p : Pieces(shot["ringAhead"], RocketLook)) {
        if (p.y1 < h * 3 / 4 && p.count > rocket.count) rocket = p;
    }
    Piece ring;
    for (const Piece& p : Pieces(shot["ringAhead"], Gold)) {
        const auto mid = shot["ringAhead"].PixelBytes((p.x0 + p.x1) / 2, (p.y0 + p.y1) / 2);
        const bool hollow = !Gold(mid[0], mid[1], mid[2]);
        const double aspect = static_cast<double>(p.width()) / p.height();
        if (hollow && aspect > 0.6 && aspect < 1.7 && p.width() > ring.width()) ring = p;
    }
    std::printf("rocket body %d px wide (%.1f%%), ring 50 units ahead %d px (%.1f%%) of %d\n", rocket.width(),
                100.0 * WidthShare(rocket, tunnel), ring.width(), 100.0 * WidthShare(ring, tunnel), w);
    EXPECT_GE(WidthShare(rocket, tunnel), 0.10);
    EXPECT_GE(WidthShare(ring, tunnel), 0.08);

    // Passing a ring: the gold ring around the rocket turns white and sparks (between the
    // display at the top and the fuel bar at the bottom).
    auto white = [&](const engine::image::Image& img) { return Share(img, White, 0, h / 4, w, h * 3 / 4); };
    const double whiteBefore = white(shot["beforeRing"]), whiteAfter = white(shot["afterRing"]);
    std::printf("white share %.4f before the ring, %.4f 0.1 s after\n", whiteBefore, whiteAfter);
    EXPECT_GT(whiteAfter, whiteBefore + 0.003);
    EXPECT_GT(whiteAfter, 1.5 * whiteBefore);

    // The multiplier on its badge right of the score: there in the flight, not in the tunnel.
    // The badge's place at this size: x 267 to 332, 90 to 137 px below the top.
    auto badge = [&](const engine::image::Image& img) { return Share(img, Orange, 270, h - 135, 330, h - 92); };
    EXPECT_LT(badge(tunnel), 0.05);
    EXPECT_GT(badge(shot["afterRing"]), 0.15);

    // The level-complete screen around the runner: its blue parts (cap to body, the face
    // between) in the celebration just before the screen; then no white text and no button
    // over them, while the texts stand above and the button below.
    const engine::image::Image& party = shot["celebration"];
    const engine::image::Image& done = shot["complete"];
    Piece runner{w, h, -1, -1, 0};
    for (const Piece& p : Pieces(party, RunnerBlue)) {
        if (p.count < w * h / 500) continue;  // not a stray pixel of the sky
        runner.x0 = std::min(runner.x0, p.x0), runner.x1 = std::max(runner.x1, p.x1);
        runner.y0 = std::min(runner.y0, p.y0), runner.y1 = std::max(runner.y1, p.y1);
        runner.count += p.count;
    }
    ASSERT_GT(runner.count, w * h / 50) << "the runner fills the celebration's framing";
    ASSERT_LT(runner.width(), w * 6 / 10);
    std::printf("runner from %d to %d px from the bottom, %d to %d across\n", runner.y0, runner.y1, runner.x0, runner.x1);
    EXPECT_LT(Share(done, White, runner.x0, runner.y0, runner.x1 + 1, runner.y1 + 1), 0.002);
    EXPECT_LT(Share(done, Orange, runner.x0, runner.y0, runner.x1 + 1, runner.y1 + 1), 0.002);
    EXPECT_GT(Share(done, White, 0, runner.y1 + 1, w, h), 0.01);
    EXPECT_GT(Share(done, Orange, 0, 0, w, runner.y0), 0.05);
}

// The mean of a figure of the pixels within a rectangle (y from the bottom).
template <class Figure>
double Mean(const engine::image::Image& img, Figure figure, int x0, int y0, int x1, int y1) {
    double sum = 0.0;
    long long all = 0;
    for (int y = y0; y < y1; y += 2) {
        for (int x = x0; x < x1; x += 2) {
            sum += figure(img.PixelBytes(x, y));
            ++all;
        }
    }
    return all ? sum / static_cast<double>(all) : 0.0;
}

TEST_F(Window, EveryEventOfARunAnswersOnScreenATenthOfASecondLater) {
    // At a phone's 390 x 844, two rounds: the autopilot on the fifth level image gains fuel
    // every 0.25 s from 3.05 s on (one at 5.05 s), lands at 6.45 s and turns the tunnel left
    // at 7.17 s; a
    // runner left alone on the third takes a green pad at 5.40 s and falls at 6.73 s. Each
    // answer is a figure of the frame 0.1 s after its event that must stand well above the
    // same figure of a frame just before it (y from the bottom; the runner stands near the
    // middle, its feet about 330 px up).
    using Image = engine::image::Image;
    struct Answer {
        const char* name;
        int round;  // 0 or 1, as below
        const char* before;
        const char* after;
        double (*figure)(const Image&);
        double rise;
    };
    static const Answer answers[] = {
        {"fuel gain: a spark at the fill's end", 0, "5.27", "5.15",
         [](const Image& i) { return Share(i, [](int r, int g, int b) { return std::min({r, g, b}) > 200; }, 40, 94, 350, 130); }, 0.004},
        {"fuel gain: the bar and its plate light up", 0, "5.27", "5.15",
         [](const Image& i) { return Share(i, [](int r, int g, int b) { return r > 150 && g > 150 && b > 200; }, 0, 54, 390, 174); }, 0.04},
        {"landing: dust at the feet", 0, "6.40", "6.55",
         [](const Image& i) {
             return Share(i, [](int r, int g, int b) { return std::min({r, g, b}) > 200 && std::abs(r - b) < 40; }, 110, 224, 280, 374);
         },
         0.03},
        {"turn: streaks on the side it turns to", 0, "7.15", "7.27",
         [](const Image& i) { return Share(i, [](int r, int g, int) { return r > 170 && g > 170; }, 0, 194, 130, 594); }, 0.02},
        {"pad: the screen flashes the new colour", 1, "5.35", "5.50",
         [](const Image& i) { return Mean(i, [](const std::array<uint8_t, 4>& p) { return double(p[1]) - double(p[2]); }, 120, 544, 270, 704); },
         20.0},
        {"pad: a burst of the new colour around the runner", 1, "5.35", "5.50",
         [](const Image& i) {
             return Share(i, [](int r, int g, int b) { return g > 220 && r > 130 && b > 110 && g - r > 35 && g - b > 35; }, 120, 284, 270, 484);
         },
         0.025},
        {"fall: the view dims", 1, "6.70", "6.83",
         [](const Image& i) { return 1.0 - Mean(i, [](const std::array<uint8_t, 4>& p) { return Luminance(p); }, 0, 194, 390, 694); }, 0.1},
    };
    const std::string rounds[] = {"--bot --level-mode image --level 4 --seconds 7.4", "--press-start --level-mode image --level 2 --seconds 6.9"};
    auto shot = [&](const char* at) { return dir.path() + "/at" + at + ".png"; };
    for (int round = 0; round < 2; ++round) {
        // Each moment once, in time order, as the window takes its captures.
        std::map<double, const char*> moments;
        for (const Answer& a : answers) {
            if (a.round != round) continue;
            for (const char* at : {a.before, a.after}) moments[std::stod(at)] = at;
        }
        std::string captures;
        for (const auto& [time, at] : moments) captures += std::string(" --capture ") + at + ":" + shot(at);
        const auto r = RunWindow(Scripted() + "--window 390x844 " + rounds[round] + captures);
        ASSERT_EQ(r.status, 0) << r.out;
    }
    for (const Answer& a : answers) {
        const double before = a.figure(Load(shot(a.before))), after = a.figure(Load(shot(a.after)));
        EXPECT_GE(after - before, a.rise) << a.name << ": " << before << " at " << a.before << " s, " << after << " at " << a.after << " s";
    }
}

TEST_F(Window, AnImageLevelShowsItsWallColours) {
    const std::string shot = dir.path() + "/image.png";
    // A small window: the colours do not depend on the size, the software renderer's time does.
    const auto r = RunWindow(Scripted() + "--window 270x480 --level-mode image --level 3 --seconds 4.5 --capture 4:" + shot);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto img = Load(shot);
    EXPECT_GT(Share(img, Red), 0.015);
    EXPECT_GT(Share(img, Green), 0.015);
    EXPECT_GT(Share(img, Blue), 0.015);
}

// What the dark under the tunnel and a wall piece's dark end look like on screen; not the
// interface's plates, which are lighter and bluer.
bool Void(int r, int g, int b) { return r < 30 && g < 30 && b > r + 15 && b < 60; }

// Grout along a line of pixels that crosses tiles at one depth (a floor row, a side wall's
// column): the pixels that stand 1.08:1 or more apart from the tile face (the line's most
// common colour), grouped into lines. Their number if they come evenly spaced (each gap
// within a fifth of the middle gap), else 0: a flat slab, fog or a stray shape give none.
int EvenGroutLines(const std::vector<std::array<uint8_t, 4>>& pixels) {
    std::map<std::array<uint8_t, 4>, int> counts;
    for (const auto& p : pixels) ++counts[p];
    const auto face = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    std::vector<double> centres;
    for (std::size_t i = 0; i < pixels.size();) {
        if (Contrast(pixels[i], face) < 1.08) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < pixels.size() && Contrast(pixels[j], face) >= 1.08) ++j;
        centres.push_back(0.5 * static_cast<double>(i + j - 1));
        i = j;
    }
    if (centres.size() < 2) return static_cast<int>(centres.size());
    std::vector<double> gaps;
    for (std::size_t i = 1; i < centres.size(); ++i) gaps.push_back(centres[i] - centres[i - 1]);
    std::vector<double> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double middle = sorted[sorted.size() / 2];
    for (double g : gaps) {
        if (std::abs(g - middle) > 0.2 * middle) return 0;
    }
    return static_cast<int>(centres.size());
}

TEST_F(Window, GeneratedWallsAreTiledAndNoStartScreenLooksIntoTheVoid) {
    // Generated level 0: its start screen, then 1.8 s into the run on the first sections'
    // blue. Image level 3: its start screen. Both start framings look back past the first
    // section's start, and below the menu (the bottom quarter, where the hint sits) they
    // must see floor.
    const std::string script = dir.path() + "/start.txt";
    std::ofstream(script) << "3.7 press ButtonStart\n";
    const std::string generated = dir.path() + "/generated-start.png", run = dir.path() + "/generated-run.png",
                      image = dir.path() + "/image-start.png";
    auto r = RunWindow(Scripted() + "--level 0 --seconds 5.6 --input " + script + " --capture 3.5:" + generated + " --capture 5.5:" + run);
    ASSERT_EQ(r.status, 0) << r.out;
    r = RunWindow(Scripted() + "--level-mode image --level 3 --seconds 3.6 --capture 3.5:" + image);
    ASSERT_EQ(r.status, 0) << r.out;
    for (const std::string& start : {generated, image}) {
        SCOPED_TRACE(start);
        const auto img = Load(start);
        EXPECT_LT(Share(img, Void, 0, 0, img.width(), img.height() / 4), 0.002);
    }
    // In the run at 540 x 960: a floor row above the runner's head, and a column down each
    // side wall beside the display, each at one depth, so the tiles come evenly spaced.
    const auto img = Load(run);
    std::vector<std::array<uint8_t, 4>> floorRow, leftWall, rightWall;
    for (int x = 60; x < 480; ++x) floorRow.push_back(img.PixelBytes(x, 509));
    for (int y = 519; y < 810; ++y) leftWall.push_back(img.PixelBytes(20, y)), rightWall.push_back(img.PixelBytes(520, y));
    EXPECT_GE(EvenGroutLines(floorRow), 6);
    EXPECT_GE(EvenGroutLines(leftWall), 4);
    EXPECT_GE(EvenGroutLines(rightWall), 4);
}

// One wall colour's region of a capture as a player with a deficiency sees it: the mean
// colour, and its fine texture as the mean lightness step between neighbouring pixels
// (marks raise it; the fog's slow gradient does not).
struct Region {
    int x0, y0, x1, y1;  // y from the bottom
};
struct Seen {
    glm::vec3 meanLab{0.0f};
    float texture = 0.0f;
};
Seen SeeRegion(const engine::image::Image& img, Region r, const testing_support::vision::Deficiency& d) {
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    std::vector<float> lightness;
    glm::vec3 mean(0.0f);
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            const glm::vec3 p(img.Pixel(x, y));
            lightness.push_back(testing_support::vision::SeenLab(p, d).x);
            mean += p;
        }
    }
    Seen s;
    s.meanLab = testing_support::vision::SeenLab(mean / static_cast<float>(w * h), d);
    float steps = 0.0f;
    for (int y = 0; y + 1 < h; ++y) {
        for (int x = 0; x + 1 < w; ++x) {
            const float l = lightness[static_cast<std::size_t>(y * w + x)];
            steps += std::abs(lightness[static_cast<std::size_t>(y * w + x + 1)] - l) + std::abs(lightness[static_cast<std::size_t>((y + 1) * w + x)] - l);
        }
    }
    s.texture = steps / (2.0f * static_cast<float>((w - 1) * (h - 1)));
    return s;
}

TEST_F(Window, TheWallColoursStayApartForEveryEyeWithAndWithoutPatterns) {
    // Image level 3 in play: a blue floor, red side walls and a green ceiling in one frame.
    // The second run switches the "Colour patterns" setting on in the settings panel first.
    const std::string plain = dir.path() + "/plain.png", patterned = dir.path() + "/patterned.png";
    // At the default window size: the marks are as many pixels wide as on a small phone.
    const std::string level = "--level-mode image --level 3 --seconds 6 ";
    auto r = RunWindow(Scripted() + level + "--press-start --capture 5.5:" + plain);
    ASSERT_EQ(r.status, 0) << r.out;
    r = RunWindow(Scripted() + level + "--press ButtonSettings --press ToggleColourPatterns --press ButtonSettingsClose --press ButtonStart --capture 5.5:" + patterned);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto off = Load(plain), on = Load(patterned);
    // Clear of the runner, the gap and the display.
    const Region regions[] = {{340, 160, 520, 280}, {10, 500, 100, 660}, {180, 900, 360, 950}};
    const char* names[] = {"blue floor", "red wall", "green ceiling"};
    for (const auto& d : testing_support::vision::Deficiencies()) {
        Seen o[3], p[3];
        for (int i = 0; i < 3; ++i) o[i] = SeeRegion(off, regions[i], d), p[i] = SeeRegion(on, regions[i], d);
        for (int i = 0; i < 3; ++i) {
            std::printf("%-12s %-13s texture %.2f plain, %.2f patterned\n", d.name, names[i], o[i].texture, p[i].texture);
            for (int j = i + 1; j < 3; ++j) {
                const float dOff = testing_support::vision::DeltaE(o[i].meanLab, o[j].meanLab);
                const float dOn = testing_support::vision::DeltaE(p[i].meanLab, p[j].meanLab);
                std::printf("%-12s %s / %s: Delta E %.1f plain, %.1f patterned\n", d.name, names[i], names[j], dOff, dOn);
                EXPECT_GE(dOff, 25.0f) << d.name << " " << names[i] << " / " << names[j];
                EXPECT_GE(dOn, 25.0f) << d.name << " " << names[i] << " / " << names[j] << " with patterns";
            }
        }
        // Blue is plain; red's stripes and green's dots give their walls a texture that
        // plain walls (tile borders, fog) do not have.
        EXPECT_LT(p[0].texture, 1.0f) << d.name;
        for (int i : {1, 2}) {
            EXPECT_GT(p[i].texture, 1.0f) << d.name << " " << names[i];
            EXPECT_GT(p[i].texture, 3.0f * o[i].texture) << d.name << " " << names[i];
            EXPECT_GT(p[i].texture, 3.0f * p[0].texture) << d.name << " " << names[i];
        }
    }
}

TEST_F(Window, TheScreenshotKeyRendersTheCameraAtTwiceTheWindowSize) {
    const std::string script = dir.path() + "/keys.txt";
    std::ofstream(script) << "4.0 key S\n";
    const auto r = RunWindow(Scripted() + "--window 270x480 --editor --seconds 4.5 --input " + script);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Screenshot captured"), std::string::npos) << r.out;
    const auto img = Load(dir.path() + "/data/User/Screenshots/Screenshot 000 - Prism Run - Version 0_1_0.png");
    EXPECT_EQ(img.width(), 540);
    EXPECT_EQ(img.height(), 960);
    // Not a blank picture: the tunnel's blue fills a good part of it.
    EXPECT_GT(Share(img, Blue), 0.2);
}

TEST_F(Window, ARecordingReplaysAsAnInputScript) {
    const std::string record = dir.path() + "/rec.txt";
    const auto r = RunWindow(Scripted() + "--frames 5 --record " + record);
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream in(record);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("# recorded input", 0), 0u) << first;
    const auto replay = RunWindow(Scripted() + "--frames 5 --input " + record);
    EXPECT_EQ(replay.status, 0) << replay.out;
}

// The recording alone replays a round in the window too: the start press is in it.
TEST_F(Window, ARecordedRoundReplaysAloneToTheSameSummary) {
    const std::string record = dir.path() + "/round.txt";
    const auto played = RunWindow(Scripted() + "--window 270x480 --bot --level 1 --seconds 6 --summary --record " + record);
    ASSERT_EQ(played.status, 0) << played.out;
    const auto replayed = RunWindow("--data-dir " + dir.path() + "/again --dt 0.0166667 --window 270x480 --level 1 --seconds 6 --summary --input " + record);
    ASSERT_EQ(replayed.status, 0) << replayed.out;
    EXPECT_EQ(testing_support::WithoutRunSpecifics(played.LastLine()), testing_support::WithoutRunSpecifics(replayed.LastLine()));
    EXPECT_NE(played.LastLine().find("\"gameStarted\":true"), std::string::npos) << played.LastLine();
    // At another frame time it would not be the same round: refused before a window opens.
    const auto other = RunWindow("--data-dir " + dir.path() + "/other --dt 0.02 --level 1 --seconds 6 --input " + record);
    EXPECT_EQ(other.status, 2) << other.out;
    EXPECT_NE(other.out.find("give --dt 0.0166667"), std::string::npos) << other.out;
}

TEST_F(Window, BadWindowOptionsAreRefused) {
    for (const char* args : {"--window 10x10", "--window wide", "--capture soon", "--capture 3:"}) {
        const auto r = RunWindow(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.out.find("usage: prismrun"), std::string::npos) << args;
    }
}

// Paced from the first frame: the boot sets the game's 60 fps only after a second and a
// half, and until then the window must not spin as fast as it can draw (Xvfb has no vsync).
TEST_F(Window, TheBootIsPacedBeforeTheGameSetsItsFrameRate) {
    const auto r = RunWindow("--data-dir " + dir.path() + "/data --seconds 1.2");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto at = r.out.find(" frames in ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const long long frames = std::atoll(r.out.c_str() + r.out.rfind(' ', at - 1) + 1);
    EXPECT_GT(frames, 0) << r.out;
    EXPECT_LE(frames, 90) << "60 fps for 1.2 s, and a little slack: " << r.out;
}

}  // namespace
