/*
 * Builds the objects that drive the game's flow and the recipes for its short-lived effects.
 * BuildGameController makes one root object, has the screens built on it, then adds the controller
 * and hands it the menus, the layer masks and three effect templates. A template is a name with a
 * function that builds the object when it is run, so storing one in the controller creates nothing
 * yet. The dust and confetti recipes share one helper and differ in their lifetime and particle
 * settings, while the multiplier is a text label on a world-space canvas.
 */
#include "game/scenes/FlowPrefabs.h"

#include "engine/render/render.h"
#include "engine/ui/ui.h"

#if PRISM_DEVELOPER_MENU
#include "game/devtools/CheatController.h"
#endif
#include "game/flow/DestroyTimer.h"
#include "game/flow/DontDestroy.h"
#include "game/flow/GameController.h"
#include "game/flow/MenuManager.h"
#include "game/player/MultiplierFX.h"
#include "game/player/MultiplierLabel.h"
#include "game/presentation/AudioController.h"
#include "game/presentation/tween/TweenManager.h"
#include "game/scenes/Layers.h"
#include "game/scenes/MenuPrefabs.h"

namespace game::prefabs {
namespace {

// An effect that destroys itself after `lifetime`, with an optional particle burst.
engine::Template EffectTemplate(const char* name, float lifetime, void (*look)(engine::ParticleEmitter::Settings&) = nullptr) {
    // The lambda copies the pointer in `name`, not the characters, so the string must outlive the
    // template; the literals passed below do.
    return engine::Template{name, [name, lifetime, look](engine::Engine& e) -> engine::GameObject& {
                                engine::GameObject& root = e.CreateObject(name);
                                root.AddComponent<DestroyTimer>().timer = lifetime;
                                // With no `look`, the object gets only its timer and no emitter.
                                if (look) look(root.AddComponent<engine::ParticleEmitter>().settings);
                                return root;
                            }};
}

// A soft puff of dust at the runner's feet.
void DustPuff(engine::ParticleEmitter::Settings& s) {
    s.maxParticles = 8;
    s.burst = 6;
    s.duration = 0.1f;
    s.lifetime = 0.45f;
    s.lifetimeSpread = 0.1f;
    s.speed = 1.6f;
    s.speedSpread = 0.5f;
    s.coneDegrees = 70.0f;
    s.size = 0.35f;
    s.endSize = 1.8f;
    s.drag = 3.0f;
    s.colors = {{0.95f, 0.94f, 0.98f, 0.8f}, {0.85f, 0.84f, 0.9f, 0.7f}};
    s.localSpace = true;  // it stays on its floor when the tunnel turns
}

// Confetti in the game's colours, thrown up and falling back.
void ConfettiBurst(engine::ParticleEmitter::Settings& s) {
    s.maxParticles = 80;
    s.burst = 80;
    s.duration = 0.1f;
    s.lifetime = 2.2f;
    s.lifetimeSpread = 0.5f;
    s.speed = 9.0f;
    s.speedSpread = 3.0f;
    s.coneDegrees = 35.0f;
    s.size = 0.22f;
    s.endSize = 1.0f;
    s.gravity = {0.0f, -9.0f, 0.0f};
    s.drag = 1.2f;
    s.colors = {{0.18f, 0.42f, 1.0f, 1.0f}, {1.0f, 0.23f, 0.31f, 1.0f}, {0.13f, 0.83f, 0.42f, 1.0f}, {1.0f, 0.85f, 0.25f, 1.0f}};
}

}  // namespace

// The puff's duration, lifetime and spread add up to 0.1 + 0.45 + 0.1 = 0.65, which fits in the
// 1.0 given to the timer. Raise both together, or the object goes while dust still shows.
engine::Template CloudFx() { return EffectTemplate("FX Cloud", 1.0f, DustPuff); }
// Here the sum is 0.1 + 2.2 + 0.5 = 2.8, close under the 3.0 of the timer.
engine::Template ConfettiBurstFx() { return EffectTemplate("FX Confetti Burst", 3.0f, ConfettiBurst); }
// It rises and times itself out: no destroy timer of its own.
engine::Template MultiplierFx() {
    return engine::Template{"FX Multiplier", [](engine::Engine& e) -> engine::GameObject& {
                                engine::GameObject& root = e.CreateObject("FX Multiplier");
                                root.AddComponent<MultiplierFX>();
                                auto& canvas = root.AddComponent<engine::ui::Canvas>();
                                canvas.worldSpace = true;
                                canvas.worldScaleDistance = 30.0f;
                                engine::GameObject& label = e.CreateObject("Multiplier Text", &root.transform());
                                auto& text = label.AddComponent<engine::ui::Text>();
                                text.fontSize = 120.0f;
                                text.size = {400.0f, 160.0f};
                                text.SetColor({1.0f, 0.9f, 0.35f, 1.0f});
                                // The label component sits on the root but writes to the text on
                                // the child, so the text has to be made first.
                                root.AddComponent<MultiplierLabel>().text = text;
                                return root;
                            }};
}

engine::GameObject& BuildGameController(engine::Engine& e) {
    engine::GameObject& root = e.CreateObject("GameController");
    root.AddComponent<DontDestroy>();

    // The screens and the developer menu: engine/ui objects built in MenuPrefabs.
    MenuManager& menus = BuildScreens(e, root);
#if PRISM_DEVELOPER_MENU
    CheatController& cheat = BuildCheatMenu(e, root);
#endif

    GameController& gc = root.AddComponent<GameController>();
#if PRISM_DEVELOPER_MENU
    // `cheat` exists only under the same switch as this line, so the two blocks must keep the same
    // condition.
    gc.cheatComp = cheat;
#endif
    gc.menuComp = menus;
    // These are bit masks, not layer numbers: Mask(8) gives 1 << 8 = 256 and Mask(9) gives 512. A
    // bare 8 would be the bit of layer 3.
    gc.layerMaskSolid = layers::Mask(layers::kSolid);
    gc.layerMaskCharacter = layers::Mask(layers::kCharacter);
    gc.fxCloud = CloudFx();
    gc.fxConfettiBurst = ConfettiBurstFx();
    gc.fxMultiplier = MultiplierFx();
    root.AddComponent<AudioController>();
    return root;
}

engine::GameObject& BuildTweenManager(engine::Engine& e) {
    engine::GameObject& root = e.CreateObject("TweenManager");
    root.AddComponent<Zentrik::TweenManager>();
    return root;
}

}  // namespace game::prefabs
