#include "game/scenes/BonusPrefabs.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/common/Tags.h"
#include "game/player/PlanetController.h"
#include "game/player/RingController.h"
#include "game/player/SpaceshipController.h"
#include "game/scenes/Layers.h"
#include "game/scenes/MeshKit.h"

namespace game::prefabs {
namespace {

using engine::GameObject;
using engine::MeshShape;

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
    s.rate = 110.0f;
    s.duration = 1.0f;
    s.lifetime = 0.45f;
    s.lifetimeSpread = 0.1f;
    s.speed = 9.0f;
    s.speedSpread = 2.0f;
    s.coneDegrees = 12.0f;
    s.size = 0.7f;
    s.endSize = 0.1f;
    s.colors = {{1.0f, 0.85f, 0.3f, 1.0f}, {1.0f, 0.55f, 0.2f, 1.0f}, {1.0f, 0.95f, 0.7f, 1.0f}};
    fx.SetLooping(true);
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
                                volume.SetCentre({0.0f, 1.5f, 0.0f});
                                volume.SetRadius(2.0f);

                                // The model lies along +z: body, nose, fins, a window.
                                GameObject& model = e.CreateObject("Model", &root.transform());
                                model.transform().SetLocalPosition({0.0f, 1.5f, 0.0f});
                                model.transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
                                AddShape(model, MeshShape::Capsule, {0.0f, 0.0f, 0.0f}, {1.6f, 4.4f, 1.6f}, RocketBody());
                                AddShape(model, MeshShape::Cone, {0.0f, 2.6f, 0.0f}, {1.2f, 1.2f, 1.2f}, RocketTrim());
                                AddShape(model, MeshShape::Sphere, {0.0f, 1.0f, -0.7f}, {0.6f, 0.6f, 0.3f}, RocketWindow());
                                for (int i = 0; i < 4; ++i) {
                                    GameObject& fin = e.CreateObject("Fin", &model.transform());
                                    fin.transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f * static_cast<float>(i)), glm::vec3(0.0f, 1.0f, 0.0f)));
                                    AddShape(fin, MeshShape::Box, {0.0f, -1.7f, 0.95f}, {0.12f, 1.0f, 0.7f}, RocketTrim());
                                }

                                GameObject& seat = e.CreateObject("playerCelebratePos", &root.transform());
                                // On top of the rocket, facing the way it flew: the celebration's
                                // camera waits ahead of it, so the runner faces the player.
                                seat.transform().SetLocalPosition({0.0f, 2.3f, -0.4f});

                                GameObject& exhaust = e.CreateObject("rocketExhaustFX", &root.transform());
                                exhaust.transform().SetLocalPosition({0.0f, 1.5f, -2.4f});
                                exhaust.transform().SetLocalRotation(glm::angleAxis(glm::radians(-90.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
                                Exhaust(exhaust.AddComponent<engine::ParticleEmitter>());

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
                                auto& volume = root.AddComponent<engine::SphereCollider>();
                                volume.SetTrigger(true);
                                volume.SetRadius(2.5f);
                                GameObject& mesh = e.CreateObject("Mesh", &root.transform());
                                AddShape(mesh, MeshShape::Torus, {0.0f, 0.0f, 0.0f}, {5.0f, 5.0f, 0.6f},
                                      engine::MakeMaterial("Ring", {1.0f, 0.85f, 0.2f, 1.0f}, 0.5f));
                                root.AddComponent<RingController>().mesh = mesh.transform();
                                return root;
                            }};
}

engine::Template Planet() {
    return engine::Template{"Planet", [](engine::Engine& e) -> GameObject& {
                                static const std::vector<engine::MaterialRef> looks = {
                                    engine::MakeMaterial("Planet Violet", {0.6f, 0.42f, 0.95f, 1.0f}),
                                    engine::MakeMaterial("Planet Coral", {1.0f, 0.55f, 0.45f, 1.0f}),
                                    engine::MakeMaterial("Planet Teal", {0.25f, 0.8f, 0.78f, 1.0f}),
                                };
                                GameObject& root = e.CreateObject("Planet");
                                root.SetTag(kTagPlanet);
                                auto& volume = root.AddComponent<engine::SphereCollider>();
                                volume.SetTrigger(true);
                                volume.SetRadius(0.5f);
                                GameObject& mesh = e.CreateObject("Mesh", &root.transform());
                                auto& renderer = AddShape(mesh, MeshShape::Sphere, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, looks[0]);
                                GameObject& canvas = e.CreateObject("Canvas", &root.transform());
                                auto& labelCanvas = canvas.AddComponent<engine::ui::Canvas>();
                                labelCanvas.worldSpace = true;
                                labelCanvas.worldScaleDistance = 60.0f;
                                GameObject& label = e.CreateObject("Multiplier Text", &canvas.transform());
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

}  // namespace game::prefabs
