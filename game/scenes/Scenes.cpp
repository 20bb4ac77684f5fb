#include "game/scenes/Scenes.h"

#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/common/Rotations.h"
#include "game/flow/Init.h"
#include "game/flow/MenuSettings.h"
#include "game/level/LevelController.h"
#include "game/level/LevelData.h"
#include "game/level/LevelFile.h"
#include "game/level/LevelSection.h"
#include "game/level/TunnelEntrance.h"
#include "game/level/TunnelGeometry.h"
#include "game/level/TunnelVoid.h"
#include "game/player/PlayerController.h"
#include "game/scenes/BonusPrefabs.h"
#include "game/scenes/FeedbackPrefabs.h"
#include "game/scenes/FlowPrefabs.h"
#include "game/scenes/LevelPrefabs.h"
#include "game/scenes/Looks.h"
#include "game/scenes/MenuPrefabs.h"
#include "game/scenes/MeshKit.h"
#include "game/scenes/PlayerPrefabs.h"

#ifndef PRISM_ASSETS_DIR
#define PRISM_ASSETS_DIR "assets"
#endif

namespace game {
namespace {

// "Init": the boot. The controller, its screens and the tween manager are made here and
// kept for the whole run.
void BuildInitScene(engine::Engine& e) {
    prefabs::BuildTweenManager(e);
    prefabs::BuildGameController(e);
    prefabs::BuildNotificationManager(e);
    prefabs::BuildSplash(e);
    e.CreateObject("Init").AddComponent<Init>();
}

// The level list is read once per process; every level scene shares it.
std::shared_ptr<const LevelData> SharedLevelData(const std::string& assetsDir) {
    static std::string loadedFrom;
    static std::shared_ptr<const LevelData> data;
    if (!data || loadedFrom != assetsDir) {
        data = std::make_shared<const LevelData>(LevelData::Load(assetsDir));
        loadedFrom = assetsDir;
    }
    return data;
}

// The hand-placed tunnel of the placed mode: two plain sections, four to recolour,
// a closing section and the finish, with a rocket waiting beyond it.
void PlaceSections(engine::Engine& e, LevelController& level) {
    engine::Transform* parent = level.levelSectionsParent.get();
    constexpr float kLength = tunnel::kGeneratedSectionLength;
    float z = -kLength;
    auto place = [&](const engine::Template& t) -> LevelSection* {
        engine::GameObject& s = e.Instantiate(t, {0.0f, 0.0f, z}, kIdentityRotation, parent);
        z += kLength;
        return s.GetComponent<LevelSection>();
    };
    for (int i = 0; i < 2; ++i) level.beginngingLevelSections.push_back(place(prefabs::SectionSolid()));
    for (int i = 0; i < 4; ++i) level.middleLevelSections.push_back(place(prefabs::SectionSolid()));
    level.endLevelSections.push_back(place(prefabs::SectionSolid()));
    level.endLevelSections.push_back(place(prefabs::SectionFinish()));
    engine::GameObject& ship = e.Instantiate(prefabs::Spaceship(), {0.0f, 0.0f, z + kLength}, kIdentityRotation, parent);
    level.spaceship = ship;
}

// "LevelTexture": the game scene. It carries its own controller and tween manager so it
// also runs on its own; coming from "Init" these copies give way to the kept ones.
void BuildLevelScene(engine::Engine& e, const SceneSettings& settings) {
    prefabs::BuildTweenManager(e);
    prefabs::BuildGameController(e);
    e.fog().end = 120.0f;
    MenuSettings::ShowColourPatterns(e, MenuSettings::ColourPatternsSaved());

    engine::GameObject& levelRoot = e.CreateObject("Level");
    engine::GameObject& pivot = e.CreateObject("RotateController", &levelRoot.transform());
    engine::GameObject& sections = e.CreateObject("LevelSections", &levelRoot.transform());
    sections.AddComponent<engine::PhysicsFrame>();
    // The ring field hangs under the tunnel so it follows every turn; the turn counter-rolls it.
    engine::GameObject& planets = e.CreateObject("Planets", &sections.transform());

    LevelController& level = levelRoot.AddComponent<LevelController>();
    level.levelSectionsParent = sections.transform();
    level.planetsParent = planets.transform();
    level.rotateController = pivot.transform();
    level.levelSectionSolid = prefabs::SectionSolid();
    level.levelSectionBlank = prefabs::SectionBlank();
    level.levelSectionGrid = prefabs::SectionGrid();
    level.colorChanger = prefabs::ColorChangerGate();
    level.walls = prefabs::WallPieces();
    level.spaceshipReferenceObject = prefabs::Spaceship();
    level.planet = prefabs::Planet();
    level.ring = prefabs::Ring();

    glm::vec3 runnerStart{0.0f, 0.0f, -26.0f};
    switch (settings.levelMode) {
        case LevelMode::Generator:
            level.generateLevel = true;
            level.levelSectionFinish = prefabs::SectionFinish();
            break;
        case LevelMode::Image:
            level.generateLevel = false;
            level.dontSetup = true;
            level.levelSectionFinish = prefabs::SectionGridFinish();
            // A designer's picture is played whatever the level number; without one it builds nothing.
            if (settings.levelFile) level.levelTexture = settings.levelFile->image();
            else level.levelData = SharedLevelData(settings.assetsDir.empty() ? std::string(PRISM_ASSETS_DIR) : settings.assetsDir);
            runnerStart = {0.0f, 0.0f, 0.0f};
            break;
        case LevelMode::Placed:
            level.generateLevel = false;
            level.dontSetup = false;
            level.levelSectionFinish = prefabs::SectionFinish();
            PlaceSections(e, level);
            break;
    }
    prefabs::BuildFlightScenery(e, planets.transform());
    // Behind the first section, what the start framing sees below the menu: after the
    // controller, so the level it copies is built by then.
    e.CreateObject("Tunnel Entrance", &sections.transform()).AddComponent<TunnelEntrance>();
    prefabs::BuildCameraRig(e);
    // The run's effects in the tunnel's frame, made with the level so a running frame makes none.
    prefabs::BuildRunFeedback(e, sections.transform());
    engine::GameObject& gauges = prefabs::BuildFuelGauges(e);
    engine::GameObject& runner = e.Instantiate(prefabs::Runner(), runnerStart, kIdentityRotation);
    if (PlayerController* player = runner.GetComponent<PlayerController>()) {
        for (engine::Transform* g : gauges.transform().children()) player->fuelGauges.push_back(g->gameObject().GetComponent<engine::ui::Image>());
    }
    // The dark under the tunnel: wide enough for either side after a turn, long enough
    // for a gap 25 units ahead and the view back at the start.
    engine::GameObject& voidBelow = e.CreateObject("Tunnel Void");
    engine::MeshRenderer& slab = prefabs::AddShape(voidBelow, engine::MeshShape::Plane, {0.0f, 0.0f, 0.0f}, {120.0f, 120.0f, 1.0f},
                                                   engine::MakeMaterial("Void", looks::kVoid));
    slab.ignoresFog = true;
    TunnelVoid& darkness = voidBelow.AddComponent<TunnelVoid>();
    darkness.follow = runner.transform();
    voidBelow.transform().SetPosition({runnerStart.x, darkness.depth, runnerStart.z + darkness.aheadOfFollowed});
    voidBelow.transform().SetRotation(Pitch(90.0f));  // the plane's quad turned to lie flat
}

}  // namespace

bool ParseLevelMode(std::string_view text, LevelMode& out) {
    if (text == "generator") out = LevelMode::Generator;
    else if (text == "image") out = LevelMode::Image;
    else if (text == "placed") out = LevelMode::Placed;
    else return false;
    return true;
}

const char* LevelModeName(LevelMode mode) {
    switch (mode) {
        case LevelMode::Generator: return "generator";
        case LevelMode::Image: return "image";
        case LevelMode::Placed: return "placed";
    }
    return "generator";
}

void RegisterScenes(engine::Engine& engine, const SceneSettings& settings) {
    engine.RegisterScene(kSceneInit, BuildInitScene);
    engine.RegisterScene(kSceneLevel, [settings](engine::Engine& e) { BuildLevelScene(e, settings); });
}

}  // namespace game
