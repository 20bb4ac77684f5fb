// Level images: what pixels mean, how a side's block becomes tiles and pads, loading PNG
// files (and refusing bad ones), the level list, and the shipped levels themselves.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/checksum/checksum.h"
#include "engine/image/image.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "game/level/LevelData.h"
#include "game/level/LevelImage.h"
#include "game_fixture.h"

// The writer only makes fixtures; static, so it cannot clash with any other copy of stb.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;
namespace image = engine::image;
namespace elog = engine::log;
using game::DecodeSide;
using game::DecodeTilePixel;
using game::LevelData;
using game::SideColors;

namespace {

using Rgba8 = std::array<uint8_t, 4>;

// Fixture pixels by letter, as the level tool writes them: upper case opaque, lower case
// translucent (alpha 128); B blue, R red, G green, N neutral (magenta), '.' black, '_'
// translucent black.
Rgba8 Letter(char c) {
    const bool pad = (c >= 'a' && c <= 'z') || c == '_';
    const uint8_t a = pad ? 128 : 255;
    switch (c) {
        case 'B': case 'b': return {0, 0, 255, a};
        case 'R': case 'r': return {255, 0, 0, a};
        case 'G': case 'g': return {0, 255, 0, a};
        case 'N': case 'n': return {255, 0, 255, a};
        case '_': return {0, 0, 0, a};
        default: return {0, 0, 0, 255};
    }
}

glm::vec4 Frac(Rgba8 p) { return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f}; }

// A side whose row `row` is `pixels` (8 letters) and everything else opaque blue.
SideColors SideWithRow(int row, const std::string& pixels) {
    SideColors side;
    side.fill(Frac(Letter('B')));
    for (int c = 0; c < 8; ++c) side[static_cast<std::size_t>(8 * row + c)] = Frac(Letter(pixels[static_cast<std::size_t>(c)]));
    return side;
}

// RGBA bytes, top row first, from a function of (x, y counted from the bottom).
std::vector<uint8_t> Pixels(int w, int h, const std::function<Rgba8(int, int)>& at) {
    std::vector<uint8_t> out;
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            const Rgba8 p = at(x, h - 1 - row);
            out.insert(out.end(), p.begin(), p.end());
        }
    return out;
}

std::vector<unsigned char> EncodePng(int w, int h, const std::vector<uint8_t>& rgba) {
    std::vector<unsigned char> out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* v = static_cast<std::vector<unsigned char>*>(ctx);
            v->insert(v->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

void Put(const std::string& path, const std::vector<unsigned char>& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(engine::platform::WriteFileAtomic(path, bytes.data(), bytes.size())) << path;
}

void PutText(const std::string& path, const std::string& text) {
    Put(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// A PNG written by hand around `raw` (filter bytes and RGBA rows), whatever size the
// header claims: for files that lie about their size.
std::vector<unsigned char> HandmadePng(uint32_t w, uint32_t h, std::vector<unsigned char> raw) {
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<unsigned char>& body) {
        const uint32_t n = static_cast<uint32_t>(body.size());
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<unsigned char>(n >> (8 * i)));
        const std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        const uint32_t crc = engine::Crc32(out.data() + start, out.size() - start);
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<unsigned char>(crc >> (8 * i)));
    };
    std::vector<unsigned char> header;
    for (uint32_t v : {w, h})
        for (int i = 3; i >= 0; --i) header.push_back(static_cast<unsigned char>(v >> (8 * i)));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, not interlaced
    int size = 0;
    unsigned char* z = stbi_zlib_compress(raw.data(), static_cast<int>(raw.size()), &size, 9);
    const std::vector<unsigned char> compressed(z, z + size);
    STBIW_FREE(z);
    chunk("IHDR", header);
    chunk("IDAT", compressed);
    chunk("IEND", {});
    return out;
}

std::vector<unsigned char> SolidPng(int w, int h, char letter = 'B') {
    return EncodePng(w, h, Pixels(w, h, [&](int, int) { return Letter(letter); }));
}

std::vector<std::string> Lines(elog::Level level) {
    std::vector<std::string> out;
    for (const auto& e : elog::Entries())
        if (e.level == level) out.push_back(e.text);
    return out;
}

bool ErrorMentions(const std::string& a, const std::string& b = {}) {
    for (const auto& text : Lines(elog::Level::Error))
        if (text.find(a) != std::string::npos && text.find(b) != std::string::npos) return true;
    return false;
}

class LevelImageTest : public ::testing::Test {
protected:
    LevelImageTest() {
        elog::SetEcho(false);
        elog::Clear();
    }
    std::string Path(const std::string& name) const { return dir.path() + "/" + name; }

    testing_support::TempDir dir;
};

// --- one pixel ----------------------------------------------------------------------

TEST(LevelImageDecode, PixelTable) {
    struct Case {
        Rgba8 px;
        int type, pad;
    };
    const Case cases[] = {
        {{0, 0, 255, 255}, 0, 0},     {{255, 0, 0, 255}, 1, 0},   {{0, 255, 0, 255}, 2, 0},
        {{255, 0, 255, 255}, 3, 0},   {{0, 0, 0, 255}, -1, 0},    {{255, 255, 0, 255}, 1, 0},
        {{255, 255, 255, 255}, 3, 0}, {{0, 255, 0, 128}, 2, 3},   {{0, 0, 0, 128}, -1, 1},
        {{0, 1, 0, 255}, 2, 0},       {{0, 0, 1, 254}, 0, 1},     {{255, 0, 0, 254}, 1, 2},
        {{255, 0, 255, 128}, 3, 1},   {{1, 1, 0, 0}, 1, 2},       {{0, 255, 255, 1}, 0, 1},
    };
    for (const auto& c : cases) {
        const auto d = DecodeTilePixel(Frac(c.px));
        EXPECT_EQ(d.wallType, c.type) << int(c.px[0]) << "," << int(c.px[1]) << "," << int(c.px[2]) << "," << int(c.px[3]);
        EXPECT_EQ(d.padValue, c.pad) << int(c.px[0]) << "," << int(c.px[1]) << "," << int(c.px[2]) << "," << int(c.px[3]);
    }
}

// --- one side -----------------------------------------------------------------------

TEST_F(LevelImageTest, WorkedExampleGivesThreePadsRightToLeft) {
    const auto d = DecodeSide(SideWithRow(0, "bbrR.ggg"));
    const std::array<int, 8> row0{0, 0, 1, 1, -1, 2, 2, 2};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(d.wallTypes[static_cast<std::size_t>(c)], row0[static_cast<std::size_t>(c)]) << c;
    for (int k = 8; k < 64; ++k) EXPECT_EQ(d.wallTypes[static_cast<std::size_t>(k)], 0) << k;

    ASSERT_EQ(d.pads.size(), 3u);
    struct Want {
        int color, width;
        float x;
    };
    const Want want[] = {{2, 3, 5.0f}, {1, 1, -3.0f}, {0, 2, -6.0f}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.pads[i].color, want[i].color) << i;
        EXPECT_EQ(d.pads[i].width, want[i].width) << i;
        EXPECT_EQ(d.pads[i].localPosition, glm::vec3(want[i].x, 0.0f, -8.0f)) << i;
    }
    EXPECT_EQ(Lines(elog::Level::Info), (std::vector<std::string>{"7", "2", "1"}));
}

TEST_F(LevelImageTest, RunsStopAtOpaquePixelsOtherValuesAndNeverJoinRows) {
    struct Pad {
        int color, width, leftColumn;
    };
    struct Case {
        std::string row;
        std::vector<Pad> pads;  // creation order: right to left
    };
    const std::vector<Case> cases = {
        {"gggggggg", {{2, 8, 0}}},
        {"BBBrgBBB", {{2, 1, 4}, {1, 1, 3}}},
        {"bnBBBBBB", {{0, 2, 0}}},            // blue and neutral share pad value 1
        {"_bRRRRRR", {{0, 2, 0}}},            // so does a translucent hole
        {"ggGggRRR", {{2, 2, 3}, {2, 2, 0}}}, // an opaque pixel of the same colour cuts the run
        {"BBBBBBBB", {}},
    };
    for (const auto& c : cases) {
        const auto d = DecodeSide(SideWithRow(3, c.row));
        ASSERT_EQ(d.pads.size(), c.pads.size()) << c.row;
        for (std::size_t i = 0; i < c.pads.size(); ++i) {
            const auto& p = d.pads[i];
            const auto& w = c.pads[i];
            EXPECT_EQ(p.color, w.color) << c.row << " pad " << i;
            EXPECT_EQ(p.width, w.width) << c.row << " pad " << i;
            EXPECT_EQ(p.leftColumn, w.leftColumn) << c.row << " pad " << i;
            EXPECT_EQ(p.row, 3) << c.row;
            EXPECT_EQ(p.localPosition, glm::vec3(float(2 * w.leftColumn + w.width - 8), 0.0f, -2.0f)) << c.row;
        }
    }
    // Blue over a blue tile and a neutral tile.
    const auto d = DecodeSide(SideWithRow(3, "bnBBBBBB"));
    EXPECT_EQ(d.wallTypes[24], 0);
    EXPECT_EQ(d.wallTypes[25], 3);

    // A column of pads in rows 0..7: eight pads, top row first, never one tall pad.
    SideColors column;
    column.fill(Frac(Letter('R')));
    for (int r = 0; r < 8; ++r) column[static_cast<std::size_t>(8 * r + 2)] = Frac(Letter('r'));
    const auto col = DecodeSide(column);
    ASSERT_EQ(col.pads.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(col.pads[static_cast<std::size_t>(i)].row, 7 - i);
        EXPECT_EQ(col.pads[static_cast<std::size_t>(i)].width, 1);
    }
}

TEST_F(LevelImageTest, AlphaJustBelowOnePlacesAPad) {
    SideColors side;
    side.fill(Frac({0, 0, 255, 255}));
    EXPECT_TRUE(DecodeSide(side).pads.empty());
    side[10] = Frac({0, 0, 255, 254});
    const auto d = DecodeSide(side);
    ASSERT_EQ(d.pads.size(), 1u);
    EXPECT_EQ(d.pads[0].tile, 10);
    EXPECT_EQ(d.pads[0].color, 0);
}

// --- the picture ----------------------------------------------------------------------

TEST_F(LevelImageTest, RowsCountFromTheBottomAndBlocksFollowTheLayout) {
    // Bottom section blue, top section red; one green marker per block at known spots;
    // an exact odd colour in the ignored column 32 to show values arrive untouched.
    const auto rgba = Pixels(33, 20, [](int x, int y) -> Rgba8 {
        if (x == 32 && y == 3) return {1, 2, 3, 254};
        if ((x == 0 && y == 0) || (x == 8 + 1 && y == 2) || (x == 24 + 7 && y == 8 + 7)) return Letter('G');
        if (y >= 16) return Letter('N');  // rows above the last full section
        return Letter(y < 8 ? 'B' : 'R');
    });
    Put(Path("rows.png"), EncodePng(33, 20, rgba));
    const auto loaded = image::LoadPng(Path("rows.png"));
    ASSERT_TRUE(loaded.ok()) << loaded.detail;
    const auto& img = loaded.image;
    EXPECT_EQ(img.width(), 33);
    EXPECT_EQ(img.height(), 20);
    EXPECT_EQ(game::SectionCount(img), 2);
    EXPECT_EQ(img.PixelBytes(32, 3), (Rgba8{1, 2, 3, 254}));
    EXPECT_EQ(img.PixelBytes(0, 19), Letter('N'));

    const auto s0side0 = game::ReadSideColors(img, 0, 0);
    EXPECT_EQ(s0side0[0], Frac(Letter('G')));
    EXPECT_EQ(s0side0[1], Frac(Letter('B')));
    const auto s0side1 = game::ReadSideColors(img, 0, 1);
    EXPECT_EQ(s0side1[8 * 2 + 1], Frac(Letter('G')));  // k = 8 r + c
    EXPECT_EQ(s0side1[8 * 1 + 2], Frac(Letter('B')));
    const auto s1side3 = game::ReadSideColors(img, 1, 3);
    EXPECT_EQ(s1side3[63], Frac(Letter('G')));
    EXPECT_EQ(s1side3[0], Frac(Letter('R')));
}

TEST_F(LevelImageTest, PadsStopAtTheSideEdge) {
    const auto rgba = Pixels(32, 8, [](int x, int y) { return Letter(y == 0 && (x == 7 || x == 8) ? 'g' : 'G'); });
    Put(Path("edge.png"), EncodePng(32, 8, rgba));
    const auto img = game::LoadLevelImage(Path("edge.png"), "levels/edge.png");
    ASSERT_NE(img, nullptr);
    const auto side0 = DecodeSide(game::ReadSideColors(*img, 0, 0));
    const auto side1 = DecodeSide(game::ReadSideColors(*img, 0, 1));
    ASSERT_EQ(side0.pads.size(), 1u);
    ASSERT_EQ(side1.pads.size(), 1u);
    EXPECT_EQ(side0.pads[0].width, 1);
    EXPECT_EQ(side0.pads[0].localPosition.x, 7.0f);
    EXPECT_EQ(side1.pads[0].width, 1);
    EXPECT_EQ(side1.pads[0].localPosition.x, -7.0f);
}

TEST_F(LevelImageTest, BadFilesAreRefusedWithTheReason) {
    const auto good = SolidPng(32, 16);
    auto truncated = good;
    truncated.resize(good.size() / 2);
    auto damaged = good;
    damaged[good.size() - 20] ^= 0x5A;  // inside the image data: its checksum no longer matches
    const std::vector<unsigned char> jpeg{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1};

    Put(Path("narrow.png"), SolidPng(20, 16));
    // Small files that would take gigabytes: a tall picture, and a "zlib bomb" whose data
    // inflates to far more than its 32 x 8 header asks for.
    Put(Path("tall.png"), HandmadePng(32, 80000, std::vector<unsigned char>(8, 0)));
    Put(Path("wide.png"), HandmadePng(100000, 8, std::vector<unsigned char>(8, 0)));
    Put(Path("bomb.png"), HandmadePng(32, 8, std::vector<unsigned char>(1u << 20, 0)));
    {
        // A valid picture stretched to 1 GiB without using the disk.
        auto huge = good;
        Put(Path("huge.png"), huge);
        fs::resize_file(Path("huge.png"), 1ull << 30);
    }
    Put(Path("truncated.png"), truncated);
    Put(Path("damaged.png"), damaged);
    Put(Path("photo.png"), jpeg);
    Put(Path("empty.png"), {});
    fs::create_directories(Path("folder.png"));

    struct Case {
        std::string file;
        image::LoadError error;  // None: a readable PNG the level rules refuse
        std::string message;
    };
    const Case cases[] = {
        {"absent.png", image::LoadError::Missing, "Level image 'levels/absent.png' is missing"},
        {"photo.png", image::LoadError::NotPng, "Level image 'levels/photo.png' is not a PNG file"},
        {"empty.png", image::LoadError::NotPng, "Level image 'levels/empty.png' is not a PNG file"},
        {"truncated.png", image::LoadError::Corrupt, "Level image 'levels/truncated.png' is corrupt"},
        {"damaged.png", image::LoadError::Corrupt, "Level image 'levels/damaged.png' is corrupt"},
        {"folder.png", image::LoadError::Unreadable, "Level image 'levels/folder.png' cannot be read"},
        {"narrow.png", image::LoadError::None, "Level image 'levels/narrow.png' is narrower than 32 pixels (20)"},
        {"tall.png", image::LoadError::TooLarge,
         "Level image 'levels/tall.png' is too large: the image is 32 x 80000 pixels, over the limit of 256 x 4096"},
        {"wide.png", image::LoadError::TooLarge,
         "Level image 'levels/wide.png' is too large: the image is 100000 x 8 pixels, over the limit of 256 x 4096"},
        {"bomb.png", image::LoadError::Corrupt,
         "Level image 'levels/bomb.png' is corrupt: the image data inflates beyond the declared size"},
        {"huge.png", image::LoadError::TooLarge,
         "Level image 'levels/huge.png' is too large: the file is over the limit of 1048576 bytes"},
    };
    for (const auto& c : cases) {
        elog::Clear();
        EXPECT_EQ(image::LoadPng(Path(c.file), game::kLevelImageLimits).error, c.error) << c.file;
        EXPECT_EQ(game::LoadLevelImage(Path(c.file), "levels/" + c.file), nullptr) << c.file;
        const auto errors = Lines(elog::Level::Error);
        ASSERT_EQ(errors.size(), 1u) << c.file;
        EXPECT_EQ(errors[0].rfind(c.message, 0), 0u) << errors[0];
    }
    elog::Clear();
    Put(Path("good.png"), good);
    const auto img = game::LoadLevelImage(Path("good.png"), "levels/good.png");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->height(), 16);
    EXPECT_TRUE(elog::Entries().empty());
}

// --- the level list -------------------------------------------------------------------

TEST_F(LevelImageTest, ListLoadsSafeEntriesInOrderAndRefusesTheRest) {
    const std::string levels = Path("assets/levels");
    Put(levels + "/one.png", SolidPng(32, 8, 'B'));
    Put(levels + "/sub/two.png", SolidPng(32, 16, 'R'));
    Put(levels + "/three.png", SolidPng(32, 24, 'G'));
    Put(Path("outside.png"), SolidPng(32, 32));
    fs::create_symlink(Path("outside.png"), levels + "/link.png");
    // A byte-order mark, as some editors write, must not hide the first entry.
    PutText(levels + "/levels.txt",
            "\xEF\xBB\xBFone.png\n"
            "# a comment, then a blank line\n"
            "\n"
            "../outside.png\n"
            "/etc/passwd\n"
            "a\\b.png\n"
            "sub/\n"
            "link.png\n"
            "missing.png\n"
            "  sub/two.png   # the second\r\n"
            "sub/../one.png\n"
            "three.png");

    const LevelData data = LevelData::Load(Path("assets"));
    // Every entry keeps its index, so a broken one cannot shift the levels after it.
    EXPECT_EQ(data.levelNames, (std::vector<std::string>{"one.png", "../outside.png", "/etc/passwd", "a\\b.png", "sub/",
                                                         "link.png", "missing.png", "sub/two.png", "sub/../one.png",
                                                         "three.png"}));
    ASSERT_EQ(data.levels.size(), 10u);
    EXPECT_EQ(data.LoadedCount(), 3);
    for (std::size_t i = 0; i < data.levels.size(); ++i) EXPECT_EQ(data.levels[i] != nullptr, i == 0 || i == 7 || i == 9) << i;
    EXPECT_EQ(data.levels[7]->height(), 16);

    for (const char* entry : {"../outside.png", "/etc/passwd", "a\\b.png", "sub/", "link.png", "sub/../one.png"})
        EXPECT_TRUE(ErrorMentions(std::string("Level list entry '") + entry + "'", "refused")) << entry;
    EXPECT_TRUE(ErrorMentions("Level image 'levels/missing.png' is missing"));
    EXPECT_EQ(Lines(elog::Level::Error).size(), 7u);

    // Level n plays entry n mod 10, also for negative n; a broken entry gives no image.
    const struct {
        int level, index;
    } picks[] = {{0, 0}, {7, 7}, {17, 7}, {9, 9}, {-1, 9}, {-10, 0}, {6, 6}, {-2147483647 - 1, 2}};
    for (const auto& p : picks) {
        EXPECT_EQ(data.IndexForLevel(p.level), p.index) << p.level;
        EXPECT_EQ(data.ImageForLevel(p.level), data.levels[static_cast<std::size_t>(p.index)]) << p.level;
    }
    EXPECT_EQ(data.ShownNameForLevel(16), "levels/missing.png");
    EXPECT_EQ(LevelData{}.ImageForLevel(3), nullptr);
}

TEST_F(LevelImageTest, AListNamingOneFileManyTimesKeepsOneDecodedCopy) {
    const std::string levels = Path("assets/levels");
    Put(levels + "/big.png", SolidPng(32, 64, 'B'));
    Put(levels + "/other.png", SolidPng(32, 8, 'R'));
    std::string list;
    for (int i = 0; i < 100; ++i) list += i % 2 ? "./big.png\n" : "big.png\n";
    list += "other.png\n";
    const LevelData data = LevelData::LoadList(levels, list);
    ASSERT_EQ(data.levels.size(), 101u);
    EXPECT_EQ(data.LoadedCount(), 101);
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(data.levels[i].get(), data.levels[0].get()) << i;
    EXPECT_NE(data.levels[100].get(), data.levels[0].get());
    // The list and its images hold the one copy; no entry has its own.
    EXPECT_EQ(data.levels[0].use_count(), 100);
}

TEST_F(LevelImageTest, ListThatLeadsOutOfTheLevelsFolderIsNotRead) {
    const std::string levels = Path("assets/levels");
    Put(levels + "/one.png", SolidPng(32, 8));
    PutText(Path("elsewhere.txt"), "one.png\nsecret line\n");
    fs::create_symlink(Path("elsewhere.txt"), levels + "/levels.txt");

    const LevelData data = LevelData::Load(Path("assets"));
    EXPECT_TRUE(data.levels.empty());
    EXPECT_TRUE(ErrorMentions("Level list 'levels/levels.txt' is refused: it resolves outside the levels folder"));
    for (const auto& e : elog::Entries()) EXPECT_EQ(e.text.find("secret"), std::string::npos) << e.text;
}

TEST_F(LevelImageTest, AFifoAsTheListIsNotAListAndNeverHangsTheStart) {
    ::alarm(20);
    fs::create_directories(Path("assets/levels"));
    ASSERT_EQ(::mkfifo(Path("assets/levels/levels.txt").c_str(), 0644), 0);
    const LevelData data = LevelData::Load(Path("assets"));
    ::alarm(0);
    EXPECT_TRUE(data.levels.empty());
    EXPECT_TRUE(ErrorMentions("Level list 'levels/levels.txt' is not a regular file"));
}

TEST_F(LevelImageTest, HugeNamesAreCutInMessages) {
    const std::string levels = Path("assets/levels");
    const std::string huge(1u << 20, 'x');
    const LevelData data = LevelData::LoadList(levels, huge + ".png\n/" + huge + "\n");
    ASSERT_EQ(data.levels.size(), 2u);
    const auto errors = Lines(elog::Level::Error);
    ASSERT_EQ(errors.size(), 2u);
    for (const auto& text : errors) EXPECT_LT(text.size(), 200u) << text.substr(0, 200);
}

TEST_F(LevelImageTest, MissingListGivesNoLevels) {
    const LevelData data = LevelData::Load(Path("nowhere"));
    EXPECT_TRUE(data.levels.empty());
    EXPECT_TRUE(ErrorMentions("Level list 'levels/levels.txt' is missing"));
}

// --- the shipped levels ---------------------------------------------------------------

TEST_F(LevelImageTest, ShippedLevelsAllLoadAndDecode) {
    std::string list;
    ASSERT_TRUE(engine::platform::ReadTextFile(std::string(PRISM_ASSETS_DIR) + "/levels/levels.txt", list));
    const LevelData data = LevelData::Load(PRISM_ASSETS_DIR);
    EXPECT_TRUE(Lines(elog::Level::Error).empty()) << Lines(elog::Level::Error).front();
    ASSERT_GE(data.levels.size(), 12u);

    bool longest = false;
    for (std::size_t i = 0; i < data.levels.size(); ++i) {
        const auto& img = *data.levels[i];
        const std::string& name = data.levelNames[i];
        EXPECT_GE(img.width(), 32) << name;
        EXPECT_EQ(img.height() % 8, 0) << name;
        const int sections = game::SectionCount(img);
        EXPECT_GE(sections, 5) << name;
        EXPECT_LE(sections, 40) << name;
        longest = longest || sections == 40;
        for (int s = 0; s < sections; ++s) {
            for (int side = 0; side < 4; ++side) {
                const auto colors = game::ReadSideColors(img, s, side);
                const auto d = DecodeSide(colors);
                for (int k = 0; k < 64; ++k) {
                    const int t = d.wallTypes[static_cast<std::size_t>(k)];
                    EXPECT_TRUE(t >= -1 && t <= 3) << name << " section " << s << " side " << side << " tile " << k;
                    // The start (two sections) and the finish are solid all round.
                    if (s < 2 || s == sections - 1) {
                        EXPECT_NE(t, -1) << name << " section " << s << " side " << side << " tile " << k;
                    }
                }
                for (const auto& pad : d.pads) EXPECT_TRUE(pad.color >= 0 && pad.color <= 2) << name;
            }
        }
    }
    EXPECT_TRUE(longest) << "one level has 40 sections";
}

}  // namespace
