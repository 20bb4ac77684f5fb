// Building levels: the generator's determinism and rules, the image layout, the
// hand-placed mode, gates, fly-in, the quarter turn and the finish line.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/random/random.h"
#include "engine/render/render.h"
#include "game/common/Tuning.h"
#include "game/devtools/LevelDump.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/level/ColorChangeMaster.h"
#include "game/level/FinishLineFX.h"
#include "game/level/FlightScenery.h"
#include "game/level/LevelController.h"
#include "game/level/LevelData.h"
#include "game/level/LevelSection.h"
#include "game/level/LevelSurface.h"
#include "game/level/TunnelGeometry.h"
#include "game/level/Wall.h"
#include "game/player/PlayerController.h"
#include "game/scenes/Scenes.h"
#include "game_fixture.h"

using engine::log::Level;
using game::GameController;
using game::GameData;
using game::LevelController;
using game::LevelSection;

namespace {

class LevelTest : public testing_support::GameTest {
protected:
    void Load(game::LevelMode mode, int level) {
        LoadLevelScene(level, mode, 1);
        lc = LevelController::instance.get();
        ASSERT_NE(lc, nullptr);
        gc = GameController::instance.get();
        runner = engine.FindObject("Player");
        ASSERT_NE(runner, nullptr);
    }
    std::vector<LevelSection*> Sections() const {
        std::vector<LevelSection*> out;
        for (const auto& s : lc->builtSections()) out.push_back(s.get());
        return out;
    }
    static std::vector<int> Types(const LevelSection& s) {
        std::vector<int> t;
        for (const auto& w : s.preAssignedWalls) t.push_back(w ? w->wallType() : -99);
        return t;
    }
    LevelController* lc = nullptr;
    GameController* gc = nullptr;
    engine::GameObject* runner = nullptr;
};

std::string DumpOf(int level) {
    testing_support::TempDir dir;
    testing_support::ResetProcessState(dir.path());
    engine::Engine e;
    GameData::level = level;
    game::RegisterScenes(e);
    e.LoadScene("LevelTexture");
    e.Step(1.0f / 60.0f);
    return game::DumpLevelJson(*LevelController::instance, "generator");
}

TEST(LevelDeterminism, OneLevelNumberAlwaysGivesTheSameTunnel) {
    const std::string a = DumpOf(5);
    const std::string b = DumpOf(5);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, DumpOf(6));
}

TEST_F(LevelTest, GeneratedLevelFollowsTheRules) {
    for (int level : {0, 1, 2, 3, 4, 17}) {
        SCOPED_TRACE(level);
        Load(game::LevelMode::Generator, level);
        const auto sections = Sections();
        const int count = static_cast<int>(sections.size()) - 5;  // three solid, closing solid, finish
        EXPECT_TRUE(count == 8 || count == 9) << count;
        for (int i = 0; i < count; ++i) {
            const LevelSection& s = *sections[static_cast<std::size_t>(3 + i)];
            const float z = s.transform().localPosition().z;
            EXPECT_FLOAT_EQ(z, static_cast<float>((i + 2) * 30));
            EXPECT_TRUE(s.active);  // armed and hidden
            std::vector<int> types = Types(s);
            std::sort(types.begin(), types.end());
            EXPECT_EQ(types, (std::vector<int>{0, 1, 2, 3}));  // one side of each type
            EXPECT_EQ(static_cast<bool>(s.colorChangerComp), z == 120.0f || z == 240.0f) << z;
            if (i > 0) {
                EXPECT_EQ(sections[static_cast<std::size_t>(2 + i)]->nextLevelSection.get(), &s);
            }
        }
        for (int i : {0, 1, 2}) EXPECT_EQ(Types(*sections[static_cast<std::size_t>(i)]), (std::vector<int>(4, 0)));
        EXPECT_FLOAT_EQ(lc->levelFinishPos.z, static_cast<float>((count + 4) * 30));
        EXPECT_FLOAT_EQ(lc->GetSpaceship()->transform().position().z, static_cast<float>(count * 30 + 150));
        ASSERT_EQ(lc->builtRings().size(), 40u);
        const float step = static_cast<float>(count * 5 + 35);
        for (std::size_t n = 0; n < 40; ++n) {
            const glm::vec3 p = lc->builtRings()[n]->transform().position();
            EXPECT_FLOAT_EQ(p.z, static_cast<float>(count * 30 + 210) + static_cast<float>(n) * step);
            EXPECT_LE(std::abs(p.x), 8.5f);
            EXPECT_LE(std::abs(p.y), 8.5f);
        }
        engine.LoadScene("Init");  // a clean slate for the next level
        engine.RegisterScene("Init", [](engine::Engine&) {});
        engine.Step(1.0f / 60.0f);
    }
}

TEST(WallTypeDrift, StepsEveryTypeTheSameWay) {
    engine::log::SetEcho(false);
    const int cw[4] = {3, 0, 1, 2};
    const int ccw[4] = {1, 2, 3, 0};
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(LevelController::ReturnWallTypeDependingOnPreviousWallType(true, t), cw[t]);
        EXPECT_EQ(LevelController::ReturnWallTypeDependingOnPreviousWallType(false, t), ccw[t]);
    }
    engine::log::Clear();
    EXPECT_EQ(LevelController::ReturnWallTypeDependingOnPreviousWallType(true, 7), 3);
    EXPECT_TRUE(engine::log::Contains(Level::Error, "Previous wall type not found"));
}

TEST_F(LevelTest, SectionsFlyInWhenTheRunnerArrives) {
    Load(game::LevelMode::Generator, 2);
    LevelSection* s = Sections()[3];
    ASSERT_TRUE(s->active);
    for (const auto& a : s->wallSectionMeshes) {
        EXPECT_FALSE(a->gameObject().activeSelf());
        a->SetLocalPosition({1.5f, 0.0f, 2.5f});  // off their resting place: the fly-in must put them back
    }
    runner->transform().SetPosition({0.0f, 0.0f, s->transform().position().z + 2.0f});
    engine.Step(1.0f / 60.0f);  // the physics step sees the runner inside
    EXPECT_FALSE(s->active);
    for (const auto& a : s->wallSectionMeshes) EXPECT_TRUE(a->gameObject().activeInHierarchy());
    engine.Step(1.0f / 60.0f);
    for (const auto& a : s->wallSectionMeshes) {
        const glm::vec3 p = a->localPosition();
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_LT(p.y, 0.0f);
        EXPECT_GT(p.y, -4.0f);
    }
    // From -4 to 0 in 0.75 s, evenly: a frame's step is 4 / 45, the walls are two steps
    // up from -4 here (the frame of the entry and this one) and rest 45 frames after it.
    constexpr float kStep = 4.0f / 45.0f;
    const float first = s->wallSectionMeshes[0]->localPosition().y;
    EXPECT_NEAR(first, -4.0f + 2.0f * kStep, 0.25f * kStep);
    int frames = 1;
    for (float last = first; frames < 120 && s->wallSectionMeshes[0]->localPosition().y < 0.0f; ++frames) {
        engine.Step(1.0f / 60.0f);
        const float y = s->wallSectionMeshes[0]->localPosition().y;
        if (y < 0.0f) {
            EXPECT_NEAR(y - last, kStep, 1e-3f) << "frame " << frames;
        }
        last = y;
    }
    EXPECT_NEAR(frames, 45, 1);
    Run(0.8);
    for (const auto& a : s->wallSectionMeshes) EXPECT_EQ(a->localPosition(), glm::vec3(0.0f));
}

}  // namespace

namespace {

// ---------------------------------------------------------------- image mode

class ImageLevelTest : public LevelTest {
protected:
    // An image of the given height with a solid blue floor, neutral walls and ceiling.
    static std::shared_ptr<const game::LevelImage> Picture(int height) {
        std::vector<uint8_t> rgba(static_cast<std::size_t>(32 * height * 4), 255);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < 32; ++x) {
                uint8_t* p = &rgba[static_cast<std::size_t>(((height - 1 - y) * 32 + x) * 4)];
                const bool floor = x < 8;
                p[0] = floor ? 0 : 255;
                p[1] = 0;
                p[2] = 255;
                p[3] = 255;
            }
        }
        return std::make_shared<const game::LevelImage>(32, height, std::move(rgba));
    }
    void LoadImages(std::vector<std::shared_ptr<const game::LevelImage>> images, int level,
                    std::vector<std::string> names = {}) {
        auto data = std::make_shared<game::LevelData>();
        data->levels = std::move(images);
        data->levelNames = std::move(names);
        GameData::level = level;
        game::SceneSettings settings;
        settings.levelMode = game::LevelMode::Image;
        game::RegisterScenes(engine, settings);
        // The scene's own list is swapped for the test's before the level builds.
        engine.sceneLoaded.Add([data](const std::string&) {
            if (LevelController* l = LevelController::instance.get()) l->levelData = data;
        });
        engine.LoadScene("LevelTexture");
        engine.Step(1.0f / 60.0f);
        lc = LevelController::instance.get();
        ASSERT_NE(lc, nullptr);
    }
};

TEST_F(ImageLevelTest, FortyRowsGiveFiveSections) {
    LoadImages({Picture(40)}, 0);
    const auto sections = Sections();
    ASSERT_EQ(sections.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(sections[i]->transform().position().z, 16.0f * static_cast<float>(i));
        EXPECT_EQ(sections[i]->gameObject().name(), i == 4 ? "Section Finish" : "Section Grid");
        EXPECT_FALSE(sections[i]->active);  // image sections are visible from the start
    }
    EXPECT_FLOAT_EQ(lc->levelFinishPos.z, 72.0f);
    EXPECT_FLOAT_EQ(lc->GetSpaceship()->transform().position().z, 96.0f);
    ASSERT_EQ(lc->builtRings().size(), 40u);
    EXPECT_FLOAT_EQ(lc->builtRings()[0]->transform().position().z, 160.0f);
    EXPECT_FLOAT_EQ(lc->builtRings()[1]->transform().position().z, 210.0f);
}

TEST_F(ImageLevelTest, SevenRowsBuildNoSectionsButStillTheRings) {
    LoadImages({Picture(7)}, 0);
    EXPECT_TRUE(Sections().empty());
    EXPECT_FLOAT_EQ(lc->levelFinishPos.z, -8.0f);
    EXPECT_FLOAT_EQ(lc->GetSpaceship()->transform().position().z, 16.0f);
    ASSERT_EQ(lc->builtRings().size(), 40u);
    EXPECT_FLOAT_EQ(lc->builtRings()[0]->transform().position().z, 80.0f);
    EXPECT_FLOAT_EQ(lc->builtRings()[1]->transform().position().z, 105.0f);
}

TEST_F(ImageLevelTest, LevelNumberPicksTheImageModuloTheList) {
    LoadImages({Picture(8), Picture(16), Picture(24)}, 4);
    EXPECT_EQ(Sections().size(), 2u);  // the second image
}

TEST_F(ImageLevelTest, AnEntryThatDidNotLoadBuildsNothingAndKeepsTheLaterLevelsInPlace) {
    // As the list loader leaves a broken entry: in its place, without an image.
    const std::vector<std::string> names = {"a.png", "broken.png", "c.png"};
    LoadImages({Picture(8), nullptr, Picture(24)}, 4, names);
    EXPECT_TRUE(Sections().empty());
    EXPECT_TRUE(engine::log::Contains(Level::Error, "Level 4 builds nothing: its image 'levels/broken.png' did not load"));

    LoadImages({Picture(8), nullptr, Picture(24)}, 5, names);
    EXPECT_EQ(Sections().size(), 3u);  // entry 2, as if entry 1 had loaded
}

TEST_F(ImageLevelTest, ABrokenEntryOfTheListIsSkippedSoTheNextRoundPlaysTheNextLevelThatLoaded) {
    const auto a = Picture(8);
    const struct {
        std::vector<std::shared_ptr<const game::LevelImage>> images;
        int level, next;
    } cases[] = {
        {{a, nullptr, a}, 4, 5},
        {{a, nullptr, nullptr}, 1, 3},  // past the end of the list, round to its first entry
        {{nullptr, nullptr}, 0, 0},     // nothing loaded: nothing to skip to
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        engine::log::Clear();
        LoadImages(c.images, c.level);
        EXPECT_TRUE(Sections().empty());
        EXPECT_EQ(GameData::level, c.next);
        const std::string said =
            "Level " + std::to_string(c.level) + " is skipped: the next round plays level " + std::to_string(c.next);
        EXPECT_EQ(engine::log::Contains(Level::Error, said), c.next != c.level);
    }
}

TEST_F(ImageLevelTest, TilesTakeTheirPixelTypes) {
    LoadImages({Picture(16)}, 0);
    const auto sections = Sections();
    ASSERT_EQ(sections.size(), 2u);
    const game::LevelSurface* floor = sections[0]->wallSectionMeshes[0]->gameObject().GetComponentInChildren<game::LevelSurface>();
    const game::LevelSurface* wall = sections[0]->wallSectionMeshes[1]->gameObject().GetComponentInChildren<game::LevelSurface>();
    ASSERT_TRUE(floor && wall);
    ASSERT_EQ(floor->tiles.size(), 64u);
    EXPECT_EQ(floor->tiles[0]->wallType(), 0);
    EXPECT_EQ(wall->tiles[63]->wallType(), 3);
    // Tile k sits at column k mod 8 and row k div 8 of its side: check one in world space.
    const glm::vec3 p = floor->tiles[8 * 2 + 3]->transform().position();
    EXPECT_NEAR(p.x, game::tunnel::TileX(3), 1e-4f);
    EXPECT_NEAR(p.z, game::tunnel::TileZ(2), 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
}

// The runner stands on the tiles' plates: solid under every tile but the holes, and a ray
// that meets a plate finds a tile of the type under it (the autopilot reads it so).
TEST_F(ImageLevelTest, PlatesLieUnderEveryTileButTheHolesAndCarryItsType) {
    // Per side a mix of types and holes (tile 0 of side 1 among them); side 3 all neutral.
    const auto typeOf = [](int side, int k) {
        if (side == 3) return 3;
        if ((k * 7 + side) % 5 == 0) return -1;
        return (k / 3 + side) % 4;
    };
    std::vector<uint8_t> rgba(32 * 8 * 4, 255);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 32; ++x) {
            static const uint8_t kColours[5][3] = {{0, 0, 0}, {0, 0, 255}, {255, 0, 0}, {0, 255, 0}, {255, 0, 255}};
            const uint8_t* c = kColours[typeOf(x / 8, 8 * y + x % 8) + 1];
            uint8_t* p = &rgba[static_cast<std::size_t>(((7 - y) * 32 + x) * 4)];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
        }
    }
    LoadImages({std::make_shared<const game::LevelImage>(32, 8, std::move(rgba))}, 0);
    const auto sections = Sections();
    ASSERT_EQ(sections.size(), 1u);
    const uint32_t solid = GameController::instance->GetLayerMaskSolid();
    for (int side = 0; side < 4; ++side) {
        const auto* surface = sections[0]->wallSectionMeshes[static_cast<std::size_t>(side)]->gameObject().GetComponentInChildren<game::LevelSurface>();
        ASSERT_TRUE(surface && surface->tiles.size() == 64u);
        for (int k = 0; k < 64; ++k) {
            SCOPED_TRACE("side " + std::to_string(side) + " tile " + std::to_string(k));
            const engine::Transform& tile = surface->tiles[static_cast<std::size_t>(k)]->transform();
            const glm::vec3 inward = tile.up();
            engine::RaycastHit hit;
            const bool met = engine::PhysicsOf(engine).Raycast(tile.position() + inward, -inward, 2.0f, solid, hit);
            ASSERT_EQ(met, typeOf(side, k) != -1);
            if (!met) {
                EXPECT_FALSE(surface->tiles[static_cast<std::size_t>(k)]->colliderComp);  // a hole has nothing
                continue;
            }
            const game::Wall* under = hit.collider->gameObject().GetComponent<game::Wall>();
            ASSERT_NE(under, nullptr);
            EXPECT_EQ(under->wallType(), typeOf(side, k));
            EXPECT_NEAR(hit.distance, 1.0f, 1e-4f);
            // Its contact volume and its look are its plate's: over the tile, on a tile of
            // its type, drawn in that type's look and switched as that type says.
            const game::Wall& wall = *surface->tiles[static_cast<std::size_t>(k)];
            const engine::BoxCollider* contact = wall.colliderComp.get();
            ASSERT_TRUE(contact && contact->isTrigger());
            EXPECT_EQ(contact->gameObject().GetComponent<game::Wall>()->wallType(), typeOf(side, k));
            EXPECT_EQ(contact->enabled(), typeOf(side, k) != 3);
            const glm::vec3 fromCarrier = tile.localPosition() - contact->transform().localPosition() - contact->centre();
            EXPECT_LE(std::abs(fromCarrier.x), contact->size().x * 0.5f - 0.5f);
            EXPECT_LE(std::abs(fromCarrier.z), contact->size().z * 0.5f - 0.5f);
            ASSERT_EQ(wall.meshes.size(), 1u);
            const engine::MeshRenderer* look = wall.meshes[0].get();
            ASSERT_TRUE(look && look->enabled());
            EXPECT_EQ(&look->gameObject(), &contact->gameObject());
            EXPECT_EQ(look->material(), wall.materials[static_cast<std::size_t>(typeOf(side, k))]);
            EXPECT_EQ(look->size.x, contact->size().x);
            EXPECT_EQ(look->size.z, contact->size().z);
        }
    }
    const auto* neutral = sections[0]->wallSectionMeshes[3]->gameObject().GetComponentInChildren<game::LevelSurface>();
    EXPECT_EQ(neutral->plates().size(), 1u);  // a side of one type is one plate
}

// The rectangles of a side cover every tile that is not a hole exactly once, each of one
// type; a side all of one drawn type is one rectangle over the whole side.
TEST(SolidRectsTest, CoverEachTileOnceWithOneType) {
    struct Case {
        const char* what;
        std::array<int32_t, 64> types;
        int rects;  // expected count, or -1: only the cover is checked
    };
    const auto filled = [](int32_t type) {
        std::array<int32_t, 64> t;
        t.fill(type);
        return t;
    };
    const auto with = [](std::array<int32_t, 64> t, int k, int32_t type) {
        t[static_cast<std::size_t>(k)] = type;
        return t;
    };
    std::array<int32_t, 64> stripes;
    for (int k = 0; k < 64; ++k) stripes[static_cast<std::size_t>(k)] = (k / 8) % 2;
    const Case cases[] = {
        {"all blue", filled(0), 1},
        {"all red", filled(1), 1},
        {"all green", filled(2), 1},
        {"all neutral", filled(3), 1},
        {"all holes", filled(-1), 0},
        {"first tile a hole", with(filled(2), 0, -1), -1},
        {"last tile another colour", with(filled(0), 63, 1), -1},
        {"a middle tile another colour", with(filled(3), 27, 0), -1},
        {"rows in turn", stripes, 8},
    };
    for (const Case& c : cases) {
        std::array<game::TileRect, 64> rects;
        const int count = game::SolidRects(c.types, rects);
        if (c.rects >= 0) {
            EXPECT_EQ(count, c.rects) << c.what;
        }
        std::array<int, 64> covered{};
        for (int i = 0; i < count; ++i) {
            const game::TileRect& r = rects[static_cast<std::size_t>(i)];
            const int32_t type = c.types[static_cast<std::size_t>(r.first)];
            ASSERT_LE(r.first % 8 + r.columns, 8) << c.what;
            ASSERT_LE(r.first / 8 + r.rows, 8) << c.what;
            for (int row = 0; row < r.rows; ++row) {
                for (int col = 0; col < r.columns; ++col) {
                    const int k = r.first + 8 * row + col;
                    ++covered[static_cast<std::size_t>(k)];
                    EXPECT_EQ(c.types[static_cast<std::size_t>(k)], type) << c.what << " tile " << k;
                }
            }
        }
        for (int k = 0; k < 64; ++k) {
            EXPECT_EQ(covered[static_cast<std::size_t>(k)], c.types[static_cast<std::size_t>(k)] == -1 ? 0 : 1) << c.what << " tile " << k;
        }
    }
}

// Behind the start the first section's sides go on, as a look: every box that starts a
// side is drawn on 16 units backwards in its own look, a hole stays a hole, and nothing
// there can be touched.
struct EntranceBox {
    glm::vec3 low, high;  // world corners
    const engine::MeshRenderer* look;
};
std::vector<EntranceBox> EntranceBoxes(engine::Engine& engine) {
    std::vector<EntranceBox> out;
    engine::GameObject* entrance = engine.FindObject("Tunnel Entrance");
    if (!entrance) return out;
    std::vector<engine::MeshRenderer*> looks;
    entrance->GetComponentsInChildren<engine::MeshRenderer>(looks);
    for (const engine::MeshRenderer* m : looks) {
        const glm::vec3 a = m->transform().TransformPoint(m->offset - 0.5f * m->size);
        const glm::vec3 b = m->transform().TransformPoint(m->offset + 0.5f * m->size);
        out.push_back({glm::min(a, b), glm::max(a, b), m});
    }
    std::vector<engine::BoxCollider*> volumes;
    entrance->GetComponentsInChildren<engine::BoxCollider>(volumes);
    EXPECT_TRUE(volumes.empty());
    return out;
}

TEST_F(ImageLevelTest, TheEntranceDrawsTheFirstRowOnBackwards) {
    // One section: the floor's first row blue in columns 0-3, a hole in 4-5, red in 6-7;
    // the rest of the floor blue, the other sides neutral.
    std::vector<uint8_t> rgba(32 * 8 * 4, 255);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = &rgba[static_cast<std::size_t>(((7 - y) * 32 + x) * 4)];
            const bool hole = y == 0 && (x == 4 || x == 5), red = y == 0 && (x == 6 || x == 7);
            p[0] = x >= 8 || red ? 255 : 0;
            p[1] = 0;
            p[2] = hole || red ? 0 : 255;
        }
    }
    LoadImages({std::make_shared<const game::LevelImage>(32, 8, std::move(rgba))}, 0);
    const auto& materials = Sections()[0]->wallSectionMeshes[0]->gameObject().GetComponentInChildren<game::Wall>()->materials;
    std::vector<EntranceBox> floor;
    int walls = 0;
    for (const EntranceBox& b : EntranceBoxes(engine)) {
        EXPECT_NEAR(b.low.z, -24.0f, 1e-3f);
        EXPECT_NEAR(b.high.z, -8.0f, 1e-3f);
        EXPECT_GT(b.look->tilePitch, 0.0f);
        if (b.high.y < 0.01f) floor.push_back(b);
        else walls += b.look->material() == materials[3] ? 1 : 0;
    }
    EXPECT_EQ(walls, 3);  // the two side walls and the ceiling, one neutral plate each
    std::sort(floor.begin(), floor.end(), [](const EntranceBox& a, const EntranceBox& b) { return a.low.x < b.low.x; });
    ASSERT_EQ(floor.size(), 2u);
    EXPECT_NEAR(floor[0].low.x, -8.0f, 1e-3f);
    EXPECT_NEAR(floor[0].high.x, 0.0f, 1e-3f);
    EXPECT_EQ(floor[0].look->material(), materials[0]);
    EXPECT_NEAR(floor[1].low.x, 4.0f, 1e-3f);
    EXPECT_NEAR(floor[1].high.x, 8.0f, 1e-3f);
    EXPECT_EQ(floor[1].look->material(), materials[1]);
}

TEST_F(LevelTest, TheEntranceGoesOnFromAGeneratedLevelsFirstSection) {
    Load(game::LevelMode::Generator, 5);
    const LevelSection& first = *Sections()[0];
    const auto boxes = EntranceBoxes(engine);
    ASSERT_EQ(boxes.size(), 4u);
    for (const EntranceBox& b : boxes) {
        EXPECT_NEAR(b.low.z, -46.0f, 1e-3f);
        EXPECT_NEAR(b.high.z, -30.0f, 1e-3f);
        EXPECT_EQ(b.look->material(), first.preAssignedWalls[0]->meshes[0]->material());  // the runner's colour
    }
}

TEST(ShippedLevels, EveryImageBuilds) {
    const auto data = std::make_shared<game::LevelData>(game::LevelData::Load(PRISM_ASSETS_DIR));
    ASSERT_GE(data->levels.size(), 12u);
    for (std::size_t n = 0; n < data->levels.size(); ++n) {
        SCOPED_TRACE(data->levelNames[n]);
        testing_support::TempDir dir;
        testing_support::ResetProcessState(dir.path());
        engine::Engine e;
        GameData::level = static_cast<int>(n);
        game::SceneSettings settings;
        settings.levelMode = game::LevelMode::Image;
        game::RegisterScenes(e, settings);
        e.sceneLoaded.Add([data](const std::string&) { LevelController::instance->levelData = data; });
        e.LoadScene("LevelTexture");
        e.Step(1.0f / 60.0f);
        const LevelController& lc = *LevelController::instance;
        EXPECT_EQ(static_cast<int>(lc.builtSections().size()), game::SectionCount(*data->levels[n]));
        EXPECT_EQ(lc.builtSections().back()->gameObject().name(), "Section Finish");
        EXPECT_EQ(lc.builtRings().size(), 40u);
        EXPECT_FALSE(engine::log::Contains(Level::Error, "Wall type not found"));
    }
}

// ---------------------------------------------------------------- placed mode

TEST_F(LevelTest, PlacedModeRecoloursTheMiddleSections) {
    Load(game::LevelMode::Placed, 3);
    ASSERT_EQ(lc->middleLevelSections.size(), 4u);
    for (const auto& s : lc->beginngingLevelSections) EXPECT_EQ(Types(*s), (std::vector<int>(4, 0)));
    for (const auto& s : lc->middleLevelSections) {
        std::vector<int> types = Types(*s);
        std::sort(types.begin(), types.end());
        EXPECT_EQ(types, (std::vector<int>{0, 1, 2, 3}));
        EXPECT_TRUE(s->active);
    }
    for (const auto& s : lc->endLevelSections) EXPECT_TRUE(s->active);
    EXPECT_FLOAT_EQ(lc->levelFinishPos.z, lc->endLevelSections.back()->transform().position().z + 30.0f);
    EXPECT_TRUE(engine::log::Contains(Level::Error, "Create bonus section planets"));
    EXPECT_FALSE(engine::log::Contains(Level::Error, "No spaceship assigned in non-generated level"));
    EXPECT_TRUE(lc->builtRings().empty());
}

// ---------------------------------------------------------------- rotation

class RotationTest : public LevelTest {
protected:
    void SetUp() override { Load(game::LevelMode::Generator, 1); }
    float PivotRoll() const { return lc->rotateController->eulerAngles().z; }
};

TEST_F(RotationTest, OneTurnAtATime) {
    runner->transform().SetPosition({-6.5f, 0.0f, 5.0f});
    lc->RotateLevelLeft();
    lc->RotateLevelLeft();  // dropped: a turn is running
    EXPECT_FALSE(lc->canRotateLevel());
    EXPECT_FLOAT_EQ(lc->GetRotateControllerPosX(), -6.5f);
    EXPECT_EQ(lc->levelSectionsParent->parent(), lc->rotateController.get());
    Run(0.4);
    EXPECT_TRUE(lc->canRotateLevel());
    EXPECT_NEAR(PivotRoll(), 90.0f, 1e-3f);
    EXPECT_EQ(lc->levelSectionsParent->parent(), &lc->transform());
    // The pivot stays where the turn put it, one above the runner, until the next turn.
    EXPECT_FLOAT_EQ(lc->GetRotateControllerPosX(), -6.5f);
    EXPECT_TRUE(runner->GetComponent<game::PlayerController>()->IsScheduled("CheckAnimationAfterRotation"));
    // The turn never carries the runner along; only the settling step after it may lower it a little.
    const glm::vec3 after = runner->transform().position();
    EXPECT_FLOAT_EQ(after.x, -6.5f);
    EXPECT_FLOAT_EQ(after.z, 5.0f);
    EXPECT_NEAR(after.y, 0.0f, 0.3f);
    // The sections keep the pose the turn gave them.
    const glm::quat r = lc->levelSectionsParent->rotation();
    EXPECT_NEAR(glm::degrees(glm::angle(r)), 90.0f, 1e-3f);
}

TEST_F(RotationTest, RightTurnFromZeroAndRollsAccumulate) {
    lc->RotateLevelRight();
    engine.Step(1.0f / 60.0f);
    EXPECT_LT(lc->rotateController->rotation().z, 0.0f);  // heading for -90
    Run(0.4);
    EXPECT_NEAR(PivotRoll(), 270.0f, 1e-3f);  // -90 as the engine reports it
    lc->RotateLevelLeft();
    Run(0.4);
    EXPECT_NEAR(std::fmod(PivotRoll(), 360.0f), 0.0f, 1e-3f);
}

TEST_F(RotationTest, NoRunnerNoTurn) {
    lc->AssignPlayer(nullptr);
    lc->RotateLevelLeft();
    EXPECT_TRUE(engine::log::Contains(Level::Error, "Player not assigned"));
    EXPECT_TRUE(lc->canRotateLevel());
}

TEST_F(RotationTest, VibratesOncePerTurn) {
    engine::haptics::Reset();
    GameData::vibrationsActive = true;
    lc->RotateLevelLeft();
    lc->RotateLevelLeft();
    EXPECT_EQ(engine::haptics::Recorded().size(), 1u);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- turns, gates, drift

// The runner as the turns see it: it stands on the floor, drifts to a side wall until the
// wall probe (1 unit) would fire, asks for the turn, and settles on the new floor.
class TurningTest : public LevelTest {
protected:
    void SetUp() override { Load(game::LevelMode::Generator, 4); }

    void StandOnFloor() {
        auto& mover = *runner->GetComponent<engine::CharacterMover>();
        mover.Move({0.0f, -0.3f, 0.0f});  // as the runner does after a turn
        for (int i = 0; i < 120 && !mover.isGrounded(); ++i) mover.Move({0.0f, -0.05f, 0.0f});
        ASSERT_TRUE(mover.isGrounded()) << "no floor under the runner";
    }
    // One quarter turn towards `left`, with the runner `late` past the probe's reach.
    void Turn(bool left, float late) {
        glm::vec3 p = runner->transform().position();
        // The walls are 8 either side of the tunnel's middle; find it from the floor's anchor.
        const float middle = FloorSideMiddleX();
        p.x = middle + (left ? -1.0f : 1.0f) * (7.0f + late);
        runner->transform().SetPosition(p);
        if (left) lc->RotateLevelLeft(); else lc->RotateLevelRight();
        Run(0.4);
        ASSERT_TRUE(lc->canRotateLevel());
        StandOnFloor();
    }
    // The floor side is the one whose inward normal points up; its middle is its frame's
    // origin shifted back from the anchor.
    int FloorSide(const LevelSection& s) const {
        for (int i = 0; i < 4; ++i) {
            if (s.wallSectionMeshes[static_cast<std::size_t>(i)]->up().y > 0.9f) return i;
        }
        return -1;
    }
    float FloorSideMiddleX() const {
        const LevelSection& s = *Sections()[0];
        const engine::Transform& anchor = *s.wallSectionMeshes[static_cast<std::size_t>(FloorSide(s))];
        return anchor.TransformPoint(game::tunnel::kAnchorToSurface).x;
    }
    std::vector<int> AnchorsInGateBand(const LevelSection& s) const {
        std::vector<int> sides;
        for (int i = 0; i < 4; ++i) {
            const float y = s.wallSectionMeshes[static_cast<std::size_t>(i)]->position().y;
            if (y > 0.0f && y < 15.0f) sides.push_back(i);
        }
        return sides;
    }
    LevelSection* FirstGateSection() const {
        for (LevelSection* s : Sections()) {
            if (s->colorChangerComp) return s;
        }
        return nullptr;
    }
};

TEST_F(TurningTest, OnlyTheFloorAnchorIsInTheGateBandAfterAnyTurns) {
    StandOnFloor();
    engine::random::Generator dice(99);
    const int checkpoints[] = {0, 1, 2, 3, 30};
    int turns = 0;
    for (int target : checkpoints) {
        while (turns < target) {
            Turn(dice.Range(0, 2) == 0, dice.Range(0.0f, 0.13f));
            ++turns;
        }
        SCOPED_TRACE(testing::Message() << turns << " turns");
        for (LevelSection* s : Sections()) {
            const std::vector<int> band = AnchorsInGateBand(*s);
            ASSERT_EQ(band.size(), 1u);
            EXPECT_EQ(band[0], FloorSide(*s));
        }
    }
    EXPECT_GT(runner->transform().position().y, 0.5f);  // the turns lifted the tunnel a little
    EXPECT_LT(runner->transform().position().y, 4.0f);
}

TEST_F(TurningTest, GateMovesToTheSideTheRunnerIsOn) {
    StandOnFloor();
    LevelSection* gateSection = FirstGateSection();
    ASSERT_NE(gateSection, nullptr);
    Turn(true, 0.05f);
    Turn(true, 0.1f);
    Turn(false, 0.0f);
    const int floor = FloorSide(*gateSection);
    EXPECT_EQ(floor, 1);
    gc->UpdateCharacterColor(2);
    glm::vec3 p = runner->transform().position();
    p.z = gateSection->transform().position().z + 3.0f;
    runner->transform().SetPosition(p);
    engine.Step(1.0f / 60.0f);
    ASSERT_FALSE(gateSection->active);
    game::ColorChangeMaster* gate = gateSection->colorChangerComp.get();
    EXPECT_EQ(gate->transform().parent(), gateSection->wallSectionMeshes[1].get());
    EXPECT_EQ(gate->LeftColor(), 0);
    EXPECT_EQ(gate->RightColor(), 1);
    // Floor keeps the runner's colour; left of it the left pad's, right the right pad's, ceiling neutral.
    EXPECT_EQ(Types(*gateSection), (std::vector<int>{1, 2, 0, 3}));
}

TEST_F(TurningTest, RingsStayLinedUpWithTheRocket) {
    StandOnFloor();
    auto offsets = [&] {
        std::vector<glm::vec2> v;
        const glm::vec3 ship = lc->GetSpaceship()->transform().position();
        for (const auto& r : lc->builtRings()) {
            const glm::vec3 p = r->transform().position();
            v.push_back({p.x - ship.x, p.y - ship.y});
        }
        return v;
    };
    const auto before = offsets();
    engine::random::Generator dice(7);
    for (int i = 0; i < 9; ++i) Turn(dice.Range(0, 2) == 0, 0.1f);
    const auto after = offsets();
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(glm::distance(before[i], after[i]), 0.0f, 1e-2f) << i;
    // The rocket stays upright.
    EXPECT_NEAR(lc->GetSpaceship()->transform().up().y, 1.0f, 1e-4f);
}

// ---------------------------------------------------------------- finish line

class FinishTest : public LevelTest {
protected:
    void SetUp() override {
        Load(game::LevelMode::Generator, 0);
        engine.fog().end = 40.0f;
        gc->StartGame();
    }
    void CrossTheLine(engine::GameObject& who) {
        who.transform().SetPosition({0.0f, 0.5f, lc->levelFinishPos.z - 1.0f});
        engine.Step(1.0f / 60.0f);
    }
};

TEST_F(FinishTest, RunnerStartsTheBonusSectionAndTheFogRecedes) {
    CrossTheLine(*runner);  // the fog's tween takes its first tick in this frame
    EXPECT_TRUE(gc->bonusSectionActive());
    EXPECT_EQ(runner->GetComponent<game::PlayerController>()->spaceship.get(), &lc->GetSpaceship()->transform());
    Frames(29);
    EXPECT_NEAR(engine.fog().end, 145.0f, 0.01f);
    Run(0.6);
    EXPECT_FLOAT_EQ(engine.fog().end, 250.0f);
}

TEST_F(FinishTest, AfterGameOverOrForOthersNothingHappens) {
    engine::GameObject& other = engine.CreateObject("Stranger");
    other.AddComponent<engine::CharacterMover>(0.5f, 2.0f, glm::vec3(0.0f, 1.0f, 0.0f));
    CrossTheLine(other);
    EXPECT_FALSE(gc->bonusSectionActive());
    gc->CallGameOver(2.5f);
    CrossTheLine(*runner);
    EXPECT_FALSE(gc->bonusSectionActive());
    Run(1.0);
    EXPECT_FLOAT_EQ(engine.fog().end, 40.0f);
}

// The band across the tunnel at the finish: on all four sides, nothing of it to touch, and
// its answer (confetti off every side, a flash of its edges) for the runner alone, once.
TEST_F(FinishTest, TheBandAnswersTheRunnerOnlyAndHasNothingToTouch) {
    engine::GameObject* line = engine.FindObject("Finish Line");
    ASSERT_NE(line, nullptr);
    game::FinishLineFX& fx = *line->GetComponent<game::FinishLineFX>();
    ASSERT_EQ(fx.bursts.size(), 12u);
    ASSERT_EQ(fx.glows.size(), 8u);
    const engine::MaterialRef look = fx.glows[0]->material();
    for (const auto& burst : fx.bursts) {
        EXPECT_EQ(burst->liveCount(), 0u);
        std::vector<engine::Collider*> colliders;
        burst->transform().parent()->gameObject().GetComponentsInChildren<engine::Collider>(colliders);
        EXPECT_TRUE(colliders.empty());
    }
    engine::GameObject& other = engine.CreateObject("Stranger");
    other.AddComponent<engine::CharacterMover>(0.5f, 2.0f, glm::vec3(0.0f, 1.0f, 0.0f));
    CrossTheLine(other);
    EXPECT_FALSE(fx.crossed());
    CrossTheLine(*runner);
    EXPECT_TRUE(fx.crossed());
    for (const auto& burst : fx.bursts) EXPECT_GT(burst->liveCount(), 0u);
    for (const auto& glow : fx.glows) EXPECT_EQ(glow->material(), fx.flashMaterial);
    Run(fx.flashSeconds + 0.05);
    for (const auto& glow : fx.glows) EXPECT_EQ(glow->material(), look);
}

TEST_F(FinishTest, AfterGameOverTheBandStaysStill) {
    gc->CallGameOver(2.5f);
    CrossTheLine(*runner);
    const game::FinishLineFX& fx = *engine.FindObject("Finish Line")->GetComponent<game::FinishLineFX>();
    EXPECT_FALSE(fx.crossed());
    for (const auto& burst : fx.bursts) EXPECT_EQ(burst->liveCount(), 0u);
}

// ---------------------------------------------------------------- the flight's sky

// Planets and stars lie beyond anywhere the rocket's volume can go (its square of
// positions, turned any way with the tunnel), have nothing to collide with, and the dusk
// of the flight gives way to daylight in the next scene.
TEST_F(LevelTest, TheFlightSkyIsOutOfTheRocketsReachAndItsDuskEndsWithTheScene) {
    for (game::LevelMode mode : {game::LevelMode::Generator, game::LevelMode::Image}) {
        Load(mode, 3);
        engine::GameObject* root = engine.FindObject("Flight Scenery");
        ASSERT_NE(root, nullptr);
        const game::FlightScenery& sky = *root->GetComponent<game::FlightScenery>();
        ASSERT_TRUE(sky.built());
        EXPECT_EQ(sky.pieceCount(), static_cast<std::size_t>(sky.planetCount + sky.starCount));
        EXPECT_EQ(root->transform().parent(), lc->planetsParent.get());
        const float reach = game::tuning::kRocketPositionLimit * std::sqrt(2.0f) +
                            lc->GetSpaceship()->GetComponent<engine::SphereCollider>()->radius();
        std::vector<engine::Collider*> colliders;
        root->GetComponentsInChildren<engine::Collider>(colliders);
        EXPECT_TRUE(colliders.empty());
        std::vector<engine::MeshRenderer*> looks;
        root->GetComponentsInChildren<engine::MeshRenderer>(looks);
        ASSERT_FALSE(looks.empty());
        float nearest = 1e9f;
        const float rocketZ = lc->GetSpaceship()->transform().localPosition().z;
        for (const engine::MeshRenderer* m : looks) {
            // The piece's centre (a planet's, for its ring) in the ring field's frame.
            const engine::Transform* piece = &m->transform();
            if (piece->parent() != &root->transform()) piece = piece->parent();
            const glm::vec3 at = piece->localPosition();
            EXPECT_GE(at.z, rocketZ);
            nearest = std::min(nearest, glm::length(glm::vec2(at.x, at.y)) - 0.5f * std::max(m->size.x, m->size.y));
        }
        EXPECT_GT(nearest, reach);
        gc->StartGame();
        gc->StartBonusSection();
        Run(sky.duskSeconds + 0.1);
        EXPECT_EQ(engine.fog().color, sky.duskHorizon);
        EXPECT_EQ(engine.renderSettings().skyTop, sky.duskTop);
    }
    const glm::vec4 day = engine.FindObject("Flight Scenery")->GetComponent<game::FlightScenery>()->dayHorizon;
    engine.LoadScene("LevelTexture");
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(engine.fog().color, day);
}

}  // namespace
