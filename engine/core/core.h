// engine/core — scene objects, components, references, events, delayed calls, scenes,
// the frame step and the engine's settings (engine/core/settings.h). This is the one
// header game code includes for them.
//
// THE LIFECYCLE
//
// A component is told, in this order over its life:
//   OnCreated      when it is added to an object — for objects built by a template or a
//                  scene builder, once the whole hierarchy is built (fields set), in build
//                  order. Runs even if the object is inactive.
//   OnActivated    right after OnCreated when the component is enabled and its object is
//                  active in the hierarchy; later each time it becomes so again.
//   OnStarted      once, at the start of the first frame step in which it is active
//                  (before its first OnFrame).
//   OnFrame        every frame step while active and started.
//   OnAfterFrame   every frame step after all OnFrame steps and due delayed calls.
//   OnTriggerEnter / OnTriggerStay   from the physics service, before the OnFrame steps.
//   OnDeactivated  when it stops being active (disabled, object or an ancestor
//                  deactivated, or destroyed). Its delayed calls and sequences are then cancelled.
//   OnDestroyed    when it or its object is destroyed. References test absent from then on.
//   OnQuit         when the application quits (Engine::Quit), for every live component.
//
// The engine calls only the steps a component's class overrides. A component with no
// OnStarted and no frame steps counts as started as soon as it is first active. One with
// none of OnCreated, OnActivated, OnStarted, OnDeactivated, OnDestroyed, no frame steps
// and no kind (a level's tiles) is told nothing: it counts as created (and, on an active
// object, started) the moment it is added, and activation walks pass its object by.
//
// One frame step, Engine::Step(dt):
//   1. the clock advances (scaled and unscaled time);
//   2. a pending scene load runs: the old scene's objects (all but those kept across
//      loads) are deactivated, then destroyed; sceneUnloaded(old name) is raised; the new
//      scene is built and its components created and activated; sceneLoaded(new name);
//   3. start phase: OnStarted for every component activated since the last one;
//   4. services: the interface's dispatch (engine/ui: presses reach buttons and are claimed
//      from the game), physics (trigger enter and stay);
//   5. OnFrame of every active, started component, in creation order (components created
//      during this pass are first stepped next frame);
//   6. delayed calls and sequence steps whose time has come, by due time;
//   7. OnAfterFrame, in creation order;
//   8. destroyed objects are freed; the input's "this frame" flags are cleared.
//
// Destroying is immediate for everything the game can observe (callbacks run, references
// test absent); memory is released at the end of the step, so a component may destroy
// its own object and return safely. Objects and components live in a block pool
// (engine/core/block_pool.h): a level is built from a few large slabs, and what a level
// frees the next one reuses. Nothing here blocks or loops: a backend (headless,
// window, browser) calls Step once per frame.
#pragma once

#include "engine/core/block_pool.h"
#include "engine/core/engine.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/sequence.h"
