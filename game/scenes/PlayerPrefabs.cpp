/*
 * Builds the runner, its shared animator and the camera, and two fuel gauges kept only as data.
 * The Runner template makes a root with the capsule mover and the PlayerController, then
 * BuildModel hangs three interchangeable models under it and registers each with the player. A
 * model is put together from simple shapes; its coloured parts exist once per colour and are
 * switched by visibility, while the body is tinted. Materials and the animator controller are
 * function-level statics, made on first use and shared by all runners.
 */
#include "game/scenes/PlayerPrefabs.h"

#include <array>
#include <string>

#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/common/Colors.h"
#include "game/common/Tags.h"
#include "game/devtools/ScreenshotCapture.h"
#include "game/player/AssignPlayerAnim.h"
#include "game/player/CharacterColorUpdater.h"
#include "game/player/PlayerController.h"
#include "game/presentation/CameraController.h"
#include "game/scenes/Layers.h"
#include "game/scenes/Looks.h"
#include "game/scenes/MeshKit.h"

namespace game::prefabs {
namespace {

using engine::GameObject;
using engine::MeshShape;

// The runner's capsule: feet at the origin, radius 0.5, 2 tall. A turn pivots 1 above the
// feet; every point of this capsule lies within 1 of that pivot in the turning plane, so
// the wall that becomes the floor never sweeps through it.
constexpr float kRadius = 0.5f;
// The capsule's end spheres have their centres at 0.5 and 1.5, each 0.5 from the pivot at 1;
// adding the radius of 0.5 gives exactly 1. At a height of 2.2 the top would be 1.2 from the pivot
// and could sweep into the wall.
constexpr float kHeight = 2.0f;

const engine::MaterialRef& BodyMaterial() {
    // White, so the "Replace_Color" override alone gives the body its colour.
    static const engine::MaterialRef m = engine::MakeMaterial("Character", {1.0f, 1.0f, 1.0f, 1.0f});
    return m;
}
const engine::MaterialRef& SkinMaterial() {
    static const engine::MaterialRef m = engine::MakeMaterial("Character Skin", {1.0f, 0.85f, 0.72f, 1.0f});
    return m;
}
const engine::MaterialRef& DarkMaterial() {
    static const engine::MaterialRef m = engine::MakeMaterial("Character Dark", {0.18f, 0.2f, 0.28f, 1.0f});
    return m;
}
// One material per colour table entry, all made on the first call. The argument indexes the table
// directly, so it has to lie in 0 to kColorCount - 1.
const engine::MaterialRef& PartMaterial(int color) {
    static const std::array<engine::MaterialRef, kColorCount> m = [] {
        std::array<engine::MaterialRef, kColorCount> made;
        for (std::size_t c = 0; c < made.size(); ++c) {
            made[c] = engine::MakePatternedMaterial("Character " + TitleName(kColors[c].name), kColors[c].tone, looks::Surface(kColors[c].pattern));
        }
        return made;
    }();
    return m[static_cast<std::size_t>(color)];
}

GameObject& Part(engine::Engine& e, GameObject& parent, const std::string& name, MeshShape shape, glm::vec3 offset, glm::vec3 size,
                 const engine::MaterialRef& material) {
    GameObject& o = e.CreateObject(name, &parent.transform());
    AddShape(o, shape, offset, size, material).outline = true;
    return o;
}

// One coloured part in every colour: an object per colour, one shown at a time.
void ColourPart(engine::Engine& e, GameObject& model, CharacterColorUpdater& colors, const std::string& name, MeshShape shape,
                glm::vec3 offset, glm::vec3 size) {
    // PartsByColor gives pointers, so pushing through this copy still grows the lists they point
    // to. The classic look calls this function twice, so each colour's list ends up with a
    // backpack and a cap.
    const auto lists = colors.PartsByColor();
    for (int c = 0; c < kColorCount; ++c) {
        GameObject& o = Part(e, model, name + " " + TitleName(kColors[c].name), shape, offset, size, PartMaterial(c));
        // Colour 0 shows first, so a new model has one of each part visible instead of every
        // colour in the same place.
        o.SetActive(c == 0);
        lists[static_cast<std::size_t>(c)]->push_back(o);
    }
}

// The three looks: a classic runner with a backpack, a boxy robot with an antenna, and a
// round runner with a cone hat. The first renderer (the body) carries the colour override.
enum class Look { Classic, Robot, Round };

GameObject& BuildModel(engine::Engine& e, GameObject& characters, PlayerController& player, const char* name, Look look) {
    GameObject& model = e.CreateObject(name, &characters.transform());
    auto& anim = model.AddComponent<engine::Animator>();
    anim.SetController(CharacterAnimator());
    auto& colors = model.AddComponent<CharacterColorUpdater>();
    switch (look) {
        case Look::Classic:
            // Keep the body ahead of any new part: a part made before it would become the first
            // renderer and take the tint in its place.
            Part(e, model, "Body", MeshShape::Capsule, {0.0f, 0.85f, 0.0f}, {0.8f, 1.1f, 0.6f}, BodyMaterial());
            Part(e, model, "Head", MeshShape::Sphere, {0.0f, 1.7f, 0.0f}, {0.6f, 0.6f, 0.6f}, SkinMaterial());
            Part(e, model, "Eye L", MeshShape::Sphere, {-0.12f, 1.74f, 0.27f}, {0.09f, 0.13f, 0.06f}, DarkMaterial());
            Part(e, model, "Eye R", MeshShape::Sphere, {0.12f, 1.74f, 0.27f}, {0.09f, 0.13f, 0.06f}, DarkMaterial());
            // The legs reach down to 0.25 - 0.5 / 2 = 0, level with the capsule's feet; the
            // robot's wheel does the same with 0.22 - 0.44 / 2.
            Part(e, model, "Leg L", MeshShape::Capsule, {-0.18f, 0.25f, 0.0f}, {0.22f, 0.5f, 0.22f}, DarkMaterial());
            Part(e, model, "Leg R", MeshShape::Capsule, {0.18f, 0.25f, 0.0f}, {0.22f, 0.5f, 0.22f}, DarkMaterial());
            ColourPart(e, model, colors, "Backpack", MeshShape::Box, {0.0f, 1.0f, -0.4f}, {0.55f, 0.6f, 0.25f});
            ColourPart(e, model, colors, "Cap", MeshShape::Sphere, {0.0f, 1.9f, 0.02f}, {0.62f, 0.3f, 0.62f});
            break;
        case Look::Robot:
            Part(e, model, "Body", MeshShape::Box, {0.0f, 0.9f, 0.0f}, {0.85f, 0.9f, 0.6f}, BodyMaterial());
            Part(e, model, "Head", MeshShape::Box, {0.0f, 1.6f, 0.0f}, {0.6f, 0.45f, 0.5f}, DarkMaterial());
            Part(e, model, "Wheel", MeshShape::Cylinder, {0.0f, 0.22f, 0.0f}, {0.5f, 0.44f, 0.5f}, DarkMaterial());
            ColourPart(e, model, colors, "Visor", MeshShape::Box, {0.0f, 1.62f, 0.26f}, {0.45f, 0.14f, 0.04f});
            ColourPart(e, model, colors, "Antenna", MeshShape::Sphere, {0.0f, 2.0f, 0.0f}, {0.16f, 0.16f, 0.16f});
            break;
        case Look::Round:
            Part(e, model, "Body", MeshShape::Sphere, {0.0f, 0.8f, 0.0f}, {1.1f, 1.1f, 1.1f}, BodyMaterial());
            Part(e, model, "Eye L", MeshShape::Sphere, {-0.2f, 1.0f, 0.48f}, {0.16f, 0.2f, 0.1f}, DarkMaterial());
            Part(e, model, "Eye R", MeshShape::Sphere, {0.2f, 1.0f, 0.48f}, {0.16f, 0.2f, 0.1f}, DarkMaterial());
            Part(e, model, "Foot L", MeshShape::Sphere, {-0.25f, 0.12f, 0.1f}, {0.3f, 0.22f, 0.4f}, DarkMaterial());
            Part(e, model, "Foot R", MeshShape::Sphere, {0.25f, 0.12f, 0.1f}, {0.3f, 0.22f, 0.4f}, DarkMaterial());
            ColourPart(e, model, colors, "Hat", MeshShape::Cone, {0.0f, 1.6f, 0.0f}, {0.6f, 0.6f, 0.6f});
            break;
    }
    // These links have to be in place by the time a model is shown, because that is when it hands
    // itself over to the player.
    auto& assign = model.AddComponent<AssignPlayerAnim>();
    assign.playerComp = player;
    assign.animComp = anim;
    assign.colorComp = colors;
    player.characters.push_back(model);
    // Only the default model shows until the runner picks one: a model hands itself over
    // when it is shown, so the default must be the one that did.
    model.SetActive(look == Look::Classic);
    return model;
}

}  // namespace

std::shared_ptr<const engine::AnimatorController> CharacterAnimator() {
    static const std::shared_ptr<const engine::AnimatorController> shared = [] {
        auto c = std::make_shared<engine::AnimatorController>();
        // The transitions below refer to triggers by name, so a string changed here has to change
        // there too, and wherever the trigger is fired.
        c->AddTrigger("move");
        c->AddTrigger("air");
        c->AddTrigger("celebrate");
        c->AddFloat("gravity");
        const int layer = c->AddLayer("Base Layer");
        const int idle = c->AddState(layer, "Idle", 2.0f);
        const int move = c->AddState(layer, "Move", 0.6f);
        const int air = c->AddState(layer, "Air", 1.0f);
        const int celebrate = c->AddState(layer, "Celebrate", 1.2f);
        (void)idle;
        // All three transitions pass -1 as their source in place of a state index, and none leads
        // to Idle, so once a trigger has fired these rules do not bring the runner back to it.
        c->OnTrigger(layer, -1, celebrate, "celebrate", 0.15f);
        c->OnTrigger(layer, -1, air, "air", 0.1f);
        c->OnTrigger(layer, -1, move, "move", 0.1f);
        return c;
    }();
    return shared;
}

engine::Template Runner() {
    return engine::Template{"Player", [](engine::Engine& e) -> GameObject& {
                                GameObject& root = e.CreateObject("Player");
                                root.SetTag(kTagPlayer);
                                root.SetLayer(layers::kCharacter);
                                // The centre sits half the height up, at 1, so the capsule runs
                                // from 0 to 2 and the object's position is at the feet.
                                auto& mover = root.AddComponent<engine::CharacterMover>(kRadius, kHeight, glm::vec3(0.0f, kHeight * 0.5f, 0.0f));
                                // The mask holds only kSolid, so the runner's own layer,
                                // kCharacter, is not among those the mover collides with.
                                mover.SetCollisionMask(layers::Mask(layers::kSolid));
                                auto& player = root.AddComponent<PlayerController>();
                                player.charComp = mover;
                                GameObject& characters = e.CreateObject("characters", &root.transform());
                                // The order of these calls is the order of player.characters:
                                // classic 0, robot 1, round 2. A new look goes last if the others
                                // are to keep their index.
                                BuildModel(e, characters, player, "Runner Classic", Look::Classic);
                                BuildModel(e, characters, player, "Runner Robot", Look::Robot);
                                BuildModel(e, characters, player, "Runner Round", Look::Round);
                                return root;
                            }};
}

engine::GameObject& BuildCameraRig(engine::Engine& e) {
    GameObject& cam = e.CreateObject("Main Camera");
    cam.transform().SetPosition({0.0f, 6.0f, -10.0f});
    // The models face +z, with eyes in front and the backpack behind. For a view that way a
    // positive turn about x tips it down towards the runner, from 6 up and 10 behind.
    cam.transform().SetRotation(glm::angleAxis(glm::radians(15.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
    auto& camera = cam.AddComponent<engine::Camera>();
    camera.fieldOfView = CameraController::defaultZoom;
    auto& controller = cam.AddComponent<CameraController>();
    controller.cameraComp = camera;
    cam.AddComponent<ScreenshotCapture>().cameraComp = camera;
    return cam;
}

engine::GameObject& BuildFuelGauges(engine::Engine& e) {
    // The two tanks as data: the round's fuel bar on the screen shows the same fuel, so
    // these are not drawn (a second bar that stops with the run would only confuse).
    GameObject& root = e.CreateObject("Fuel Gauges");
    // No Canvas is added above these images, unlike those of the screens. Both tanks start empty,
    // and they are made in the order of their numbers, 0 then 1.
    for (int i = 0; i < 2; ++i) {
        GameObject& g = e.CreateObject("Fuel Gauge " + std::to_string(i), &root.transform());
        auto& image = g.AddComponent<engine::ui::Image>();
        image.receivesPresses = false;
        image.SetFillAmount(0.0f);
    }
    return root;
}

}  // namespace game::prefabs
