/*
 * Assembles the bonus flight's objects out of simple engine shapes. The rocket, ring and planet
 * are templates whose functions build a fresh object whenever they run: a tagged root with a
 * trigger sphere, child objects for the visible parts, then a controller that is handed references
 * to those parts. The flight scenery is built directly under a given parent instead, and its
 * component receives only materials and sky colours. Materials are static locals, created on first
 * use and shared by later copies. What happens on a hit or a pass is left to the controllers.
 */
#include "game/scenes/BonusPrefabs.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/common/Tags.h"
#include "game/common/Tuning.h"
#include "game/level/FlightScenery.h"
#include "game/player/PlanetController.h"
#include "game/player/RingController.h"
#include "game/player/SpaceshipController.h"
#include "game/scenes/Layers.h"
#include "game/scenes/Looks.h"
#include "game/scenes/MeshKit.h"

namespace game::prefabs {
namespace {

using engine::GameObject;
using engine::MeshShape;

// The Model object takes this as its scale. The seat and the exhaust hang on the root instead, so
// their offsets, like the flame's speed and size, multiply by it by hand; a new part outside Model
// has to do the same.
constexpr float kModelScale = tuning::kRocketModelScale;

// Created at the first call rather than during static initialisation, and kept until the program
// ends, so every rocket built shares this one material. The other material functions here work the
// same way.
const engine::MaterialRef& RocketBody() {
    static const engine::MaterialRef m = engine::MakeMaterial("Rocket", {0.96f, 0.96f, 1.0f, 1.0f});
    return m;
}
const engine::MaterialRef& RocketTrim() {
    static const engine::MaterialRef m = engine::MakeMaterial("Rocket Trim", {1.0f, 0.36f, 0.3f, 1.0f});
    return m;
}
const engine::MaterialRef& RocketWindow() {
    static const engine::MaterialRef m = engine::MakeMaterial("Rocket Window", {0.35f, 0.75f, 1.0f, 1.0f}, 0.4f);
    return m;
}

// The flame behind the rocket: a steady stream while it burns.
void Exhaust(engine::ParticleEmitter& fx) {
    auto& s = fx.settings;
    s.maxParticles = 90;
    // At 110 a second and about 0.45 s of life, some 50 particles are alive at once (110 * 0.45 =
    // 49.5), which stays under the cap of 90. Raising the rate or the lifetime uses up that
    // margin.
    s.rate = 110.0f;
    s.duration = 1.0f;
    s.lifetime = 0.45f;
    s.lifetimeSpread = 0.1f;
    // Speed and starting size follow the model's scale, so the flame keeps its proportion to the
    // rocket. The speed spread and the end size are fixed and do not grow with it.
    s.speed = 9.0f * kModelScale;
    s.speedSpread = 2.0f;
    s.coneDegrees = 12.0f;
    s.size = 0.5f * kModelScale;
    s.endSize = 0.1f;
    s.colors = {{1.0f, 0.85f, 0.3f, 1.0f}, {1.0f, 0.55f, 0.2f, 1.0f}, {1.0f, 0.95f, 0.7f, 1.0f}};
    fx.SetLooping(true);
}

const engine::MaterialRef& RingGold() {
    static const engine::MaterialRef m = engine::MakeMaterial("Ring", {1.0f, 0.85f, 0.2f, 1.0f}, 0.5f);
    return m;
}
const engine::MaterialRef& RingFlash() {
    static const engine::MaterialRef m = engine::MakeMaterial("Ring Flash", {1.0f, 1.0f, 0.92f, 1.0f}, 1.0f);
    return m;
}

// A ring of sparks bursting out of the rim in its plane, the moment the rocket passes.
void RingSparks(engine::ParticleEmitter& fx, float radius) {
    auto& s = fx.settings;
    // Equal to the sparkCount that Ring() sets, so one whole burst fits under the cap. Change the
    // two together.
    s.maxParticles = 64;
    s.burst = 0;  // thrown when the ring is passed (RingController::sparkCount)
    s.duration = 0.05f;
    s.lifetime = 0.7f;
    s.lifetimeSpread = 0.15f;
    // Tied to the rim, so a larger ring bursts proportionally faster: a radius of 5 would give a
    // speed of 60 with a spread of 5.
    s.speed = radius * 12.0f;
    s.speedSpread = radius;
    s.coneDegrees = 180.0f;
    s.size = 1.3f;
    s.endSize = 0.2f;
    s.drag = 2.5f;
    s.colors = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.94f, 1.0f}, {1.0f, 0.95f, 0.6f, 1.0f}};
}

}  // namespace

engine::Template Spaceship() {
    return engine::Template{"Spaceship", [](engine::Engine& e) -> GameObject& {
                                GameObject& root = e.CreateObject("Spaceship");
                                root.SetTag(kTagSpaceship);
                                root.SetLayer(layers::kCharacter);
                                root.AddComponent<engine::KinematicBody>();
                                auto& volume = root.AddComponent<engine::SphereCollider>();
                                volume.SetTrigger(true);
                                // Centred 1.5 up, where the Model object also sits, so the volume
                                // surrounds the middle of the rocket. The radius does not use
                                // kModelScale: drawing the rocket larger leaves its reach for
                                // boarding, rings and planets as it was.
                                volume.SetCentre({0.0f, 1.5f, 0.0f});
                                volume.SetRadius(2.0f);

                                // The model lies along +z: body, nose, fins, a window. Drawn large, so
                                // the rocket reads in the flight's framing 35 units behind it.
                                GameObject& model = e.CreateObject("Model", &root.transform());
                                model.transform().SetLocalPosition({0.0f, 1.5f, 0.0f});
                                // The shapes below are laid out upright along y. This quarter turn
                                // sends local +y to the root's +z and local -z to up, so the cone
                                // at y 2.6 becomes the nose and the fins at y -1.7 end up at the
                                // tail.
                                model.transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
                                model.transform().SetLocalScale(glm::vec3(kModelScale));
                                AddShape(model, MeshShape::Capsule, {0.0f, 0.0f, 0.0f}, {1.6f, 4.4f, 1.6f}, RocketBody());
                                AddShape(model, MeshShape::Cone, {0.0f, 2.6f, 0.0f}, {1.2f, 1.2f, 1.2f}, RocketTrim());
                                // After the model's turn, y 1.0 and z -0.7 mean 1.0 forward and
                                // 0.7 up (before scaling), so the window is on the upper side,
                                // towards the nose.
                                AddShape(model, MeshShape::Sphere, {0.0f, 1.0f, -0.7f}, {0.6f, 0.6f, 0.3f}, RocketWindow());
                                // The box has the same offset in each fin, 1.7 towards the tail
                                // and 0.95 outwards. Turning its parent by 0, 90, 180 and 270
                                // degrees about the long axis is what spreads the four around the
                                // body.
                                for (int i = 0; i < 4; ++i) {
                                    GameObject& fin = e.CreateObject("Fin", &model.transform());
                                    fin.transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f * static_cast<float>(i)), glm::vec3(0.0f, 1.0f, 0.0f)));
                                    AddShape(fin, MeshShape::Box, {0.0f, -1.7f, 0.95f}, {0.12f, 1.0f, 0.7f}, RocketTrim());
                                }

                                // A child of the root, not of the model, so whoever is placed here
                                // takes on neither the model's quarter turn nor its scale. The 0.8
                                // is half the body's width of 1.6: at a scale of 2 the seat would
                                // be 1.5 + 1.6 = 3.1 up and 0.8 back.
                                GameObject& seat = e.CreateObject("playerCelebratePos", &root.transform());
                                // On top of the rocket, facing the way it flew: the celebration's
                                // camera waits ahead of it, so the runner faces the player.
                                seat.transform().SetLocalPosition({0.0f, 1.5f + 0.8f * kModelScale, -0.4f * kModelScale});

                                GameObject& exhaust = e.CreateObject("rocketExhaustFX", &root.transform());
                                // The body is 4.4 long, so its tail ends 2.2 behind the middle;
                                // 2.4 starts the flame just clear of it.
                                exhaust.transform().SetLocalPosition({0.0f, 1.5f, -2.4f * kModelScale});
                                // Turns local +y to the root's -z, the opposite way to the model's
                                // turn, so that it points out behind the tail.
                                exhaust.transform().SetLocalRotation(glm::angleAxis(glm::radians(-90.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
                                Exhaust(exhaust.AddComponent<engine::ParticleEmitter>());

                                // Added once the parts exist, since it needs references to them.
                                // While a template is being built a component is told of its
                                // creation only later, so fields filled in here are set by then.
                                auto& ship = root.AddComponent<SpaceshipController>();
                                ship.playerCelebratePos = seat.transform();
                                ship.rocketExhaustFX = exhaust;
                                return root;
                            }};
}

engine::Template Ring() {
    return engine::Template{"Ring", [](engine::Engine& e) -> GameObject& {
                                GameObject& root = e.CreateObject("Ring");
                                root.SetTag(kTagRing);
                                // It counts within the radius it is drawn with.
                                constexpr float kRadius = tuning::kRingRadius;
                                // A sphere, not a flat disc: the volume also reaches one radius in
                                // front of and behind the plane of the ring.
                                auto& volume = root.AddComponent<engine::SphereCollider>();
                                volume.SetTrigger(true);
                                volume.SetRadius(kRadius);
                                GameObject& mesh = e.CreateObject("Mesh", &root.transform());
                                auto& torus = AddShape(mesh, MeshShape::Torus, {0.0f, 0.0f, 0.0f}, {2.0f * kRadius, 2.0f * kRadius, 0.6f}, RingGold());
                                // Passed, it flashes white and throws sparks outwards around its rim.
                                GameObject& sparks = e.CreateObject("Ring Sparks", &root.transform());
                                auto& sparkEmitter = sparks.AddComponent<engine::ParticleEmitter>();
                                RingSparks(sparkEmitter, kRadius);
                                RingController& ring = root.AddComponent<RingController>();
                                ring.mesh = mesh.transform();
                                ring.meshRenderer = torus;
                                // The ring is built in RingGold; the flash look is only handed
                                // over, for the controller to put on meshRenderer.
                                ring.flashMaterial = RingFlash();
                                ring.sparks = sparkEmitter;
                                ring.sparkCount = 64;
                                return root;
                            }};
}

engine::Template Planet() {
    return engine::Template{"Planet", [](engine::Engine& e) -> GameObject& {
                                // Made with the first planet and shared by those that follow: each
                                // planet gets references to the same three materials, not
                                // materials of its own.
                                static const std::vector<engine::MaterialRef> looks = {
                                    engine::MakeMaterial("Planet Violet", {0.6f, 0.42f, 0.95f, 1.0f}),
                                    engine::MakeMaterial("Planet Coral", {1.0f, 0.55f, 0.45f, 1.0f}),
                                    engine::MakeMaterial("Planet Teal", {0.25f, 0.8f, 0.78f, 1.0f}),
                                };
                                GameObject& root = e.CreateObject("Planet");
                                root.SetTag(kTagPlanet);
                                auto& volume = root.AddComponent<engine::SphereCollider>();
                                volume.SetTrigger(true);
                                // Half of the mesh's size of 1 below, so the trigger and the drawn
                                // sphere coincide. Change one and the other has to follow.
                                volume.SetRadius(0.5f);
                                GameObject& mesh = e.CreateObject("Mesh", &root.transform());
                                // looks[0] is only the look it is built with; the controller gets
                                // the renderer and the whole set below.
                                auto& renderer = AddShape(mesh, MeshShape::Sphere, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, looks[0]);
                                // Hung on the root beside the mesh, so turning or scaling
                                // planetMesh leaves the label alone.
                                GameObject& canvas = e.CreateObject("Canvas", &root.transform());
                                auto& labelCanvas = canvas.AddComponent<engine::ui::Canvas>();
                                labelCanvas.worldSpace = true;
                                labelCanvas.worldScaleDistance = 60.0f;
                                GameObject& label = e.CreateObject("Multiplier Text", &canvas.transform());
                                // No wording is set here; the controller gets the text as
                                // multiplierText.
                                auto& text = label.AddComponent<engine::ui::Text>();
                                text.fontSize = 110.0f;
                                text.size = {400.0f, 160.0f};
                                auto& planet = root.AddComponent<PlanetController>();
                                planet.planetMesh = mesh.transform();
                                planet.colliderComp = volume;
                                planet.rendererComp = renderer;
                                planet.planetMaterials = looks;
                                planet.canvasTransform = canvas.transform();
                                planet.multiplierText = text;
                                return root;
                            }};
}

// Creates no planets or stars itself: it makes the root, gives FlightScenery its materials and
// returns. The material sets are static, so building the scenery again for another level reuses
// them.
engine::GameObject& BuildFlightScenery(engine::Engine& e, engine::Transform& parent) {
    // Planet tones apart from the rings' gold and the exhaust's warm sparks.
    static const std::vector<engine::MaterialRef> planets = {
        engine::MakeMaterial("Scenery Violet", Hex(0x9A6CF2)),
        engine::MakeMaterial("Scenery Teal", Hex(0x3CC9C0)),
        engine::MakeMaterial("Scenery Pink", Hex(0xF28DC4)),
        engine::MakeMaterial("Scenery Sand", Hex(0xE8C9A0)),
    };
    static const engine::MaterialRef ring = engine::MakeMaterial("Scenery Planet Ring", Hex(0xC4B5F2), 0.3f);
    static const engine::MaterialRef star = engine::MakeMaterial("Scenery Star", Hex(0xFFFFFF), 1.0f);
    GameObject& root = e.CreateObject("Flight Scenery", &parent);
    FlightScenery& sky = root.AddComponent<FlightScenery>();
    sky.planetMaterials = planets;
    sky.planetRingMaterial = ring;
    sky.starMaterial = star;
    // Both ends of the change of sky are passed as matching triples (horizon, top, below), day
    // from the normal sky and dusk from the flight's own colours, so the component needs no colour
    // constants.
    sky.dayHorizon = looks::kSkyHorizon;
    sky.dayTop = looks::kSkyTop;
    sky.dayBelow = looks::kSkyBelow;
    sky.duskHorizon = looks::kFlightHorizon;
    sky.duskTop = looks::kFlightTop;
    sky.duskBelow = looks::kFlightBelow;
    return root;
}

}  // namespace game::prefabs
