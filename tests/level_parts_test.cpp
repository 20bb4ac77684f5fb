// Wall pieces, pads, gates and sections on their own, built from the game's templates.
#include <algorithm>

#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "game/flow/GameController.h"
#include "game/level/ColorChangeMaster.h"
#include "game/level/ColorChanger.h"
#include "game/level/LevelController.h"
#include "game/level/LevelSection.h"
#include "game/level/TunnelGeometry.h"
#include "game/level/TunnelVoid.h"
#include "game/level/Wall.h"
#include "game/scenes/FlowPrefabs.h"
#include "game/scenes/LevelPrefabs.h"
#include "game_fixture.h"

using engine::log::Level;
using game::ColorChangeMaster;
using game::ColorChanger;
using game::GameController;
using game::LevelSection;
using game::Wall;

namespace {

// Fixture for the tests below: a game controller and a level that generates nothing, so a test
// holds just the pieces it instantiates itself. The level still gets the wall pieces and the gate
// template.
class LevelPartsTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        game::prefabs::BuildGameController(engine);
        game::prefabs::BuildTweenManager(engine);
        gc = GameController::instance.get();
        engine::GameObject& levelObject = engine.CreateObject("Level");
        auto& level = levelObject.AddComponent<game::LevelController>();
        // These fields are set before the Step below, so the level is already configured when its
        // first frame runs.
        level.generateLevel = false;
        level.dontSetup = true;  // build nothing on its own
        level.walls = game::prefabs::WallPieces();
        level.colorChanger = game::prefabs::ColorChangerGate();
        engine.Step(1.0f / 60.0f);
    }
    // Takes the second template of the list and dereferences its Wall unchecked, so that entry
    // must exist and carry a Wall on its root object. The engine owns the instance; the reference
    // is borrowed.
    Wall& NewPiece() { return *engine.Instantiate(game::prefabs::WallPieces()[1], nullptr).GetComponent<Wall>(); }
    // Places the section at the world origin with the identity rotation (glm::quat takes w first).
    // Tests rely on this when they give runner positions as plain world coordinates.
    LevelSection& NewSection(const engine::Template& t) {
        return *engine.Instantiate(t, {0, 0, 0}, glm::quat(1, 0, 0, 0)).GetComponent<LevelSection>();
    }
    // Borrowed from the singleton; set in SetUp and not owned here.
    GameController* gc = nullptr;
};

// One piece goes through all the types in turn, so what each step expects depends on the state the
// step before left behind.
TEST_F(LevelPartsTest, WallTypesSetLookAndContact) {
    Wall& w = NewPiece();
    w.UpdateWallType(2, true);
    EXPECT_TRUE(w.colliderComp->enabled());
    EXPECT_EQ(w.meshes[0]->material(), w.materials[2]);
    w.UpdateWallType(3, true);  // neutral: drawn, no contact
    EXPECT_FALSE(w.colliderComp->enabled());
    EXPECT_EQ(w.meshes[0]->material(), w.materials[3]);
    // There is no material for type 7. The number is stored all the same, while the look stays
    // that of type 3 and the contact must not come back on.
    w.UpdateWallType(7, true);
    EXPECT_TRUE(engine::log::Contains(Level::Error, "Wall type not found"));
    EXPECT_FALSE(w.colliderComp->enabled());
    EXPECT_EQ(w.meshes[0]->material(), w.materials[3]);  // look unchanged
    EXPECT_EQ(w.wallType(), 7);
    // Type -1 hides the object. The later 0 is recorded as the type but doesn't reactivate it, so
    // wallType() alone doesn't tell whether a piece is shown.
    w.UpdateWallType(-1, true);
    w.UpdateWallType(0, true);  // a hole stays a hole
    EXPECT_EQ(w.wallType(), 0);
    EXPECT_FALSE(w.gameObject().activeSelf());
}

// Two tiles of one plate: `a` carries the shared contact volume and look, `b` points at
// them too and has a volume and a look of its own for the cases that give it those.
struct PlatePair {
    // All these pointers are borrowed: the objects and components belong to the engine that
    // BuildPlatePair was given.
    Wall* a = nullptr;
    Wall* b = nullptr;
    engine::BoxCollider* sharedContact = nullptr;
    engine::MeshRenderer* sharedLook = nullptr;
    engine::BoxCollider* ownContact = nullptr;
    engine::MeshRenderer* ownLook = nullptr;
};

// Returns one of two sets of four looks, indexed by wall type 0 to 3; set must be 0 or 1. The
// table is static so that repeated calls hand out the same materials and looks from separately
// built pairs can be compared.
const Wall::MaterialSet::Looks& TestLooks(int set) {
    static const Wall::MaterialSet::Looks kLooks[2] = {
        {engine::MakeMaterial("A0", {0, 0, 1, 1}), engine::MakeMaterial("A1", {1, 0, 0, 1}), engine::MakeMaterial("A2", {0, 1, 0, 1}),
         engine::MakeMaterial("A3", {1, 1, 1, 1})},
        {engine::MakeMaterial("B0", {0, 0, 1, 1}), engine::MakeMaterial("B1", {1, 0, 0, 1}), engine::MakeMaterial("B2", {0, 1, 0, 1}),
         engine::MakeMaterial("B3", {1, 1, 1, 1})},
    };
    return kLooks[set];
}

PlatePair BuildPlatePair(engine::Engine& e) {
    PlatePair p;
    engine::GameObject& first = e.CreateObject("Tile 0");
    engine::GameObject& second = e.CreateObject("Tile 1");
    p.sharedContact = &first.AddComponent<engine::BoxCollider>();
    p.sharedContact->SetTrigger(true);
    p.sharedLook = &first.AddComponent<engine::MeshRenderer>();
    p.ownContact = &second.AddComponent<engine::BoxCollider>();
    p.ownContact->SetTrigger(true);
    p.ownLook = &second.AddComponent<engine::MeshRenderer>();
    // Both renderers start on look 0, so typing a tile 1, 2 or 3 visibly changes the material.
    for (engine::MeshRenderer* look : {p.sharedLook, p.ownLook}) look->SetMaterial(TestLooks(0)[0]);
    p.a = &first.AddComponent<Wall>();
    p.b = &second.AddComponent<Wall>();
    // Both tiles are wired to the first tile's volume and renderer, so typing either one changes
    // the same shared state. The second tile's own components stay unreferenced until a case's
    // change hooks them up.
    for (Wall* w : {p.a, p.b}) {
        w->materials = Wall::MaterialSet(TestLooks(0));
        w->colliderComp = *p.sharedContact;
        w->meshes.push_back(*p.sharedLook);
    }
    return p;
}

TEST_F(LevelPartsTest, TileTypedLikeItsPlateEndsAsUpdateWallTypeLeavesIt) {
    // Each case sets up a pair, types `a` (as the plate's first tile is typed), then `b`
    // once through the shortcut and once through UpdateWallType: every change that the
    // shortcut must not skip is one row, and both ways must leave the same state.
    struct Case {
        const char* what;
        int aType;
        int bType;
        // Applied to the fresh pair before any typing; null keeps the default wiring. The lambdas
        // capture nothing, which lets them convert to this plain function pointer.
        void (*change)(PlatePair&);
    };
    // The first rows differ in types, the later ones in wiring. In "plate typed another colour"
    // the shared look goes from A0 to A1 through `a` and must end at A2 through `b`, so the
    // shortcut can't assume the plate is already right.
    const Case cases[] = {
        {"same colour", 2, 2, nullptr},
        {"same neutral", 3, 3, nullptr},
        {"plate typed another colour", 1, 2, nullptr},
        {"unknown type", 7, 7, nullptr},
        {"hidden", -1, -1, nullptr},
        {"other looks", 2, 2, [](PlatePair& p) { p.b->materials = Wall::MaterialSet(TestLooks(1)); }},
        {"own contact volume", 1, 1, [](PlatePair& p) { p.b->colliderComp = *p.ownContact; }},
        {"no contact volume", 1, 1, [](PlatePair& p) { p.b->colliderComp = {}; }},
        {"own look", 2, 2,
         [](PlatePair& p) {
             p.b->meshes.clear();
             p.b->meshes.push_back(*p.ownLook);
         }},
        {"a second look", 2, 2, [](PlatePair& p) { p.b->meshes.push_back(*p.ownLook); }},
    };
    // Everything typing may touch, for both the shared and the own components. The defaulted
    // operator compares all the fields, so a new field joins the check by itself.
    struct Outcome {
        int type;
        bool active, sharedOn, ownOn;
        engine::MaterialRef sharedLook, ownLook;
        int errors;
        bool operator==(const Outcome&) const = default;
    };
    for (const Case& c : cases) {
        Outcome outcome[2];
        for (int way = 0; way < 2; ++way) {
            // The error count is part of the outcome, so the log must start empty for each way;
            // otherwise the second way would also count errors from the first.
            engine::log::Clear();
            PlatePair p = BuildPlatePair(engine);
            // Starts the own volume off, so that in the "own contact volume" row a forgotten
            // switch-on shows up as a different ownOn.
            p.ownContact->SetEnabled(false);
            if (c.change) c.change(p);
            p.a->UpdateWallType(c.aType, true);
            // Way 0 is the shortcut and way 1 the reference. The shortcut takes `a` as its model,
            // so `a` has to be typed first.
            if (way == 0) p.b->UpdateWallTypeAs(*p.a, c.bType);
            else p.b->UpdateWallType(c.bType, true);
            outcome[way] = {p.b->wallType(), p.b->gameObject().activeSelf(), p.sharedContact->enabled(), p.ownContact->enabled(),
                            p.sharedLook->material(), p.ownLook->material(), engine::log::Count(Level::Error, "Wall type not found")};
        }
        EXPECT_TRUE(outcome[0] == outcome[1]) << c.what;
        // Checked separately, because two ways that agree could still agree on a wrong type.
        EXPECT_EQ(outcome[0].type, c.bType) << c.what;
    }
}

TEST_F(LevelPartsTest, PadTakesColourWidthAndPosts) {
    engine::GameObject& pad = engine.Instantiate(game::prefabs::ColorChangerPad(), nullptr);
    ColorChanger& c = *pad.GetComponentInChildren<ColorChanger>();
    // The second argument is half the width: 3 gives an x scale of 6 and posts at -3 and 3.
    c.SetNewColorChanger(2, 3.0f);
    EXPECT_EQ(c.colorChange(), 2);
    EXPECT_EQ(c.transform().localScale(), glm::vec3(6, 1, 1));
    EXPECT_EQ(c.leftStand->localPosition(), glm::vec3(-3, 0, 0));
    EXPECT_EQ(c.rightStand->localPosition(), glm::vec3(3, 0, 0));
    // Each post has a child per colour, and just the one at the chosen index may be active.
    for (engine::Transform* stand : {c.leftStand.get(), c.rightStand.get()}) {
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(stand->child(i).gameObject().activeSelf(), i == 2);
    }
    EXPECT_EQ(c.planeRenderer->material(), c.planeMaterials[2]);
}

TEST_F(LevelPartsTest, GateTakesTheColoursTheRunnerLacksOnce) {
    // For each runner colour, the other two of 0 to 2 in ascending order, left then right. Runner
    // 1 leaves 0 and 2.
    const int expected[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    for (int runner = 0; runner < 3; ++runner) {
        gc->UpdateCharacterColor(runner);
        ColorChangeMaster& gate = *engine.Instantiate(game::prefabs::ColorChangerGate(), nullptr).GetComponent<ColorChangeMaster>();
        gate.ChangeColor();
        EXPECT_EQ(gate.LeftColor(), expected[runner][0]);
        EXPECT_EQ(gate.RightColor(), expected[runner][1]);
        // The runner changes colour after the gate has chosen. Going from 0 to 1, a second choice
        // would put 0 on the left instead of the 1 already there.
        gc->UpdateCharacterColor((runner + 1) % 3);
        gate.ChangeColor();  // fixed once
        EXPECT_EQ(gate.LeftColor(), expected[runner][0]);
    }
}

TEST_F(LevelPartsTest, GateFixesItsColoursQuarterOfASecondAfterShowing) {
    engine::GameObject& a = engine.Instantiate(game::prefabs::ColorChangerGate(), nullptr);
    engine::GameObject& b = engine.Instantiate(game::prefabs::ColorChangerGate(), nullptr);
    Run(0.1);
    b.SetActive(false);  // deactivated in time: never fixes its colours by itself
    // Gate `a` has now been up for 0.4 seconds, past the quarter second, while `b` was switched
    // off after 0.1.
    Run(0.3);
    EXPECT_TRUE(a.GetComponent<ColorChangeMaster>()->colorChosen);
    EXPECT_FALSE(b.GetComponent<ColorChangeMaster>()->colorChosen);
}

TEST_F(LevelPartsTest, RandomWallsKeepAListedSectionsWalls) {
    LevelSection& solid = NewSection(game::prefabs::SectionSolid());
    // A copy, not a reference, so the list from before the call is there to compare with.
    const auto listed = solid.preAssignedWalls;
    const std::vector<int32_t> types{2, 2, 2, 2};
    solid.ChooseRandomWalls(&types, false);
    EXPECT_EQ(solid.preAssignedWalls, listed);
    std::vector<Wall*> pieces;
    solid.wallSectionMeshes[0]->gameObject().GetComponentsInChildren(pieces);
    // Asserted rather than expected, since the next line indexes the second piece. The first is
    // the one already under the anchor.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[1]->wallType(), 2);  // the new piece is typed all the same

    LevelSection& blank = NewSection(game::prefabs::SectionBlank());
    blank.SetWallColors(types);  // nothing listed yet: nothing happens
    blank.ChooseRandomWalls(&types, true);
    EXPECT_EQ(blank.preAssignedWalls.size(), 4u);
    EXPECT_TRUE(blank.active);
    for (const auto& anchor : blank.wallSectionMeshes) EXPECT_FALSE(anchor->gameObject().activeSelf());
}

TEST_F(LevelPartsTest, GateOnAnySideColoursTheSidesAroundIt) {
    struct Case {
        int side;                 // where the runner is
        std::vector<int> types;   // runner colour 0: left pad 1, right pad 2
    };
    // Seen from the runner's side, the next side (wrapping after 3) takes the left pad's colour,
    // the opposite side turns neutral 3, and the side before takes the right pad's colour. For
    // side 3 that puts 1 on side 0, 3 on side 1 and 2 on side 2, while side 3 itself is 0.
    const Case cases[] = {{0, {0, 1, 3, 2}}, {3, {1, 3, 2, 0}}};
    for (const Case& c : cases) {
        LevelSection& s = NewSection(game::prefabs::SectionSolid());
        s.CreateColorChanger();
        // Turn the section so that side c.side is the floor.
        s.transform().SetRotation(glm::inverse(game::tunnel::SideRotation(c.side)));
        // Moves the side's origin to the world origin: the rotated origin plus its own negative is
        // zero. The rotation must be set first, because this line reads it.
        s.transform().SetPosition(-(s.transform().rotation() * game::tunnel::SideOrigin(c.side)));
        s.HideWalls();
        engine::GameObject& runner = engine.CreateObject("Runner");
        runner.SetTag("Player");
        runner.AddComponent<engine::CharacterMover>(0.5f, 2.0f, glm::vec3(0, 1, 0));
        runner.transform().SetPosition({0, 0.5f, 5});
        engine.Step(1.0f / 60.0f);
        // The section is no longer active once it has handled the entry. Without that the checks
        // below would say nothing, hence the assert.
        ASSERT_FALSE(s.active) << c.side;
        EXPECT_EQ(s.colorChangerComp->transform().parent(), s.wallSectionMeshes[static_cast<std::size_t>(c.side)].get());
        std::vector<int> types;
        for (const auto& w : s.preAssignedWalls) types.push_back(w->wallType());
        EXPECT_EQ(types, c.types) << c.side;
        // A second entry changes nothing.
        runner.transform().SetPosition({0, 0.5f, 40});
        // This step runs with the runner outside, so that coming back to z 5 counts as a fresh
        // entry rather than a continued stay.
        engine.Step(1.0f / 60.0f);
        gc->UpdateCharacterColor(2);
        runner.transform().SetPosition({0, 0.5f, 5});
        engine.Step(1.0f / 60.0f);
        types.clear();
        for (const auto& w : s.preAssignedWalls) types.push_back(w->wallType());
        EXPECT_EQ(types, c.types) << c.side;
        // The expected types assume runner colour 0, so it is restored before the next case; the
        // runner and section are removed so they can't affect it either.
        gc->UpdateCharacterColor(0);
        engine.Destroy(runner);
        engine.Destroy(s.gameObject());
    }
}

TEST_F(LevelPartsTest, NoSideInTheBandLeavesTheGateWhereItIs) {
    LevelSection& s = NewSection(game::prefabs::SectionSolid());
    s.CreateColorChanger();
    s.transform().SetPosition({0, 20, 0});  // every anchor far above the band
    s.HideWalls();
    engine::GameObject& runner = engine.CreateObject("Runner");
    runner.SetTag("Player");
    runner.AddComponent<engine::CharacterMover>(0.5f, 2.0f, glm::vec3(0, 1, 0));
    // The runner is lifted along with the section, ending 5 above its origin, so it still enters
    // although no side lies in the band.
    runner.transform().SetPosition({0, 25, 5});
    engine.Step(1.0f / 60.0f);
    // The entry is used up even when no side is found; the gate stays on anchor 0, where it was
    // created.
    EXPECT_FALSE(s.active);
    EXPECT_TRUE(engine::log::Contains(Level::Error, "Could not move color changer to a new wall"));
    EXPECT_EQ(s.colorChangerComp->transform().parent(), s.wallSectionMeshes[0].get());
    EXPECT_EQ(s.preAssignedWalls[0]->wallType(), 0);  // types untouched
}

TEST_F(LevelPartsTest, StandingRunnerTouchesTheWallItStandsOn) {
    struct Contacts : engine::Component {
        int walls = 0;
        // Adds up wall contacts over all the steps, so the total grows while the runner stands
        // still.
        void OnTriggerStay(engine::Collider& other) override { walls += other.gameObject().CompareTag("Wall") ? 1 : 0; }
    };
    NewSection(game::prefabs::SectionSolid());
    engine::GameObject& runner = engine.CreateObject("Runner");
    auto& mover = runner.AddComponent<engine::CharacterMover>(0.5f, 2.0f, glm::vec3(0, 1, 0));
    Contacts& contacts = runner.AddComponent<Contacts>();
    runner.transform().SetPosition({0, 0.3f, 10});
    // Up to 1.0 of downward movement in small moves, well over the 0.3 starting height, so the
    // runner settles on the floor before contacts are checked.
    for (int i = 0; i < 10; ++i) mover.Move({0, -0.1f, 0});
    ASSERT_TRUE(mover.isGrounded());
    Run(0.2);
    EXPECT_GT(contacts.walls, 0);
    // The probes hit the side walls on the solid layer.
    engine::RaycastHit hit;
    // The ray runs from x -7.2 to -8.2, so the wall face at -8 is hit 0.8 along it.
    EXPECT_TRUE(engine::PhysicsOf(engine).Raycast({-7.2f, 1.0f, 10.0f}, {-1, 0, 0}, 1.0f, gc->GetLayerMaskSolid(), hit));
    EXPECT_NEAR(hit.point.x, -8.0f, 1e-3f);
}

}  // namespace

namespace {

// The void follows the runner along the tunnel with whatever slab its object has now: a
// slab replaced mid-round is the one shown and moved, and the flight hides it.
TEST_F(LevelPartsTest, TheVoidShowsAndHidesTheSlabItsObjectHasNow) {
    engine::GameObject& runner = engine.CreateObject("Runner");
    engine::GameObject& voidObject = engine.CreateObject("Void");
    auto& dark = voidObject.AddComponent<game::TunnelVoid>();
    dark.follow = &runner.transform();
    engine::MeshRenderer* slab = &voidObject.AddComponent<engine::MeshRenderer>();
    runner.transform().SetPosition({1.0f, 4.0f, 10.0f});
    engine.Step(1.0f / 60.0f);
    // The void copies x, adds its lead to z, and keeps its own depth in y whatever the runner's
    // height.
    EXPECT_EQ(voidObject.transform().position(), glm::vec3(1.0f, dark.depth, 10.0f + dark.aheadOfFollowed));
    struct Case {
        const char* what;
        bool replaceSlab;
        bool flight;
        bool shown;
    };
    // The rows run in order on the same objects and build on each other: the flight begun in the
    // third row is still on in the fourth.
    const Case cases[] = {
        {"running", false, false, true},
        {"a new slab", true, false, true},
        {"the flight", false, true, false},
        {"a new slab in the flight", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.replaceSlab) {
            engine.Destroy(*slab);
            // A frame passes between removing the old slab and adding the new one, so the void
            // must also get through the gap.
            engine.Step(1.0f / 60.0f);
            slab = &voidObject.AddComponent<engine::MeshRenderer>();
            // The new slab starts in the opposite state to the expected one, so the check passes
            // only if the void itself switches it.
            slab->SetEnabled(!c.shown);
        }
        if (c.flight) gc->StartBonusSection();
        runner.transform().SetPosition({-2.0f, 1.0f, 30.0f});
        engine.Step(1.0f / 60.0f);
        EXPECT_EQ(slab->enabled(), c.shown);
        if (c.shown) {
            EXPECT_EQ(voidObject.transform().position(), glm::vec3(-2.0f, dark.depth, 30.0f + dark.aheadOfFollowed));
        }
    }
}

}  // namespace
