// Building blocks of the game's interface, shared by the screens and the developer menu:
// the look (colours, sizes) in one place, and bindings that test their target first.
#pragma once

#include <functional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/core.h"
#include "engine/ui/ui.h"

namespace game::uikit {

namespace colors {
inline constexpr glm::vec4 kText{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 kShade{0.05f, 0.06f, 0.16f, 0.62f};   // backdrops behind panels
inline constexpr glm::vec4 kCard{0.12f, 0.13f, 0.28f, 1.0f};     // panels: opaque, nothing shows through
inline constexpr glm::vec4 kPlate{0.06f, 0.07f, 0.2f, 0.72f};     // behind texts over the tunnel
inline constexpr glm::vec4 kTrack{1.0f, 1.0f, 1.0f, 0.25f};      // empty bars and tracks
inline constexpr glm::vec4 kGaugeFrame{0.06f, 0.08f, 0.2f, 0.45f}; // the dark rim around a bar
inline constexpr glm::vec4 kAccent{1.0f, 0.62f, 0.11f, 1.0f};    // the main button of a screen
inline constexpr glm::vec4 kButton{0.18f, 0.42f, 1.0f, 1.0f};    // other buttons (#2F6BFF)
inline constexpr glm::vec4 kOn{0.1f, 0.62f, 0.32f, 1.0f};        // a toggle that is on (#1A9E52)
inline constexpr glm::vec4 kOff{0.3f, 0.32f, 0.5f, 1.0f};        // a toggle that is off
inline constexpr glm::vec4 kKnob{1.0f, 1.0f, 1.0f, 1.0f};        // a toggle's knob, a slider's thumb
inline constexpr glm::vec4 kInk{0.1f, 0.08f, 0.2f, 1.0f};         // text on light faces (the accent)
inline constexpr glm::vec4 kInvisible{1.0f, 1.0f, 1.0f, 0.0f};
inline constexpr glm::vec4 kHudPlate{0.05f, 0.06f, 0.16f, 0.9f};  // behind the fuel bar: its label reads on any floor
inline constexpr glm::vec4 kFuelTrack{0.1f, 0.1f, 0.12f, 1.0f};   // near black, under every fill colour by 3:1 or more
}  // namespace colors

inline constexpr float kPill = 1000.0f;  // a corner radius that rounds any button fully
inline constexpr float kCardCorner = 56.0f;

// Reference layout points (the canvas is 1080 x 1920 units, a phone held upright).
inline constexpr glm::vec2 kTop{0.5f, 1.0f};
inline constexpr glm::vec2 kCenter{0.5f, 0.5f};
inline constexpr glm::vec2 kBottom{0.5f, 0.0f};
inline constexpr glm::vec2 kTopLeft{0.0f, 1.0f};
inline constexpr glm::vec2 kTopRight{1.0f, 1.0f};
inline constexpr glm::vec2 kBottomLeft{0.0f, 0.0f};

// The sound every visible button and toggle makes.
inline constexpr const char* kButtonSound = "button";

// A new object under `parent` with element T anchored at `anchor`.
template <class T>
T& Place(engine::Engine& e, engine::GameObject& parent, const char* name, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    engine::GameObject& o = e.CreateObject(name, &parent.transform());
    T& element = o.AddComponent<T>();
    element.AnchorAt(anchor);
    element.position = position;
    element.size = size;
    return element;
}

// A plain container filling its parent.
engine::GameObject& Panel(engine::Engine& e, engine::GameObject& parent, const char* name);
// A full-size tinted image that shields what is under it from presses.
engine::ui::Image& Backdrop(engine::Engine& e, engine::GameObject& parent, const char* name, glm::vec4 color);
engine::ui::Text& Label(engine::Engine& e, engine::GameObject& parent, const char* name, std::string text, float fontSize,
                        glm::vec2 anchor, glm::vec2 position, glm::vec2 size);
// An image that shows but takes no presses (bars, badges).
engine::ui::Image& Decor(engine::Engine& e, engine::GameObject& parent, const char* name, glm::vec4 color, glm::vec2 anchor,
                         glm::vec2 position, glm::vec2 size);
// A pill-shaped button with a centred label sized to fit; silent when `sound` is false.
engine::ui::Button& MakeButton(engine::Engine& e, engine::GameObject& parent, const char* name, std::string label,
                               glm::vec4 color, glm::vec2 anchor, glm::vec2 position, glm::vec2 size, bool sound = true);
engine::ui::Toggle& MakeToggle(engine::Engine& e, engine::GameObject& parent, const char* name, glm::vec2 anchor,
                               glm::vec2 position);
engine::ui::Slider& MakeSlider(engine::Engine& e, engine::GameObject& parent, const char* name, float minValue, float maxValue,
                               glm::vec2 anchor, glm::vec2 position, glm::vec2 size);
engine::ui::TextField& MakeTextField(engine::Engine& e, engine::GameObject& parent, const char* name, bool password,
                                     glm::vec2 anchor, glm::vec2 position, glm::vec2 size);
// A round button with a cog drawn from circles: no glyph a font might lack.
engine::ui::Button& MakeGearButton(engine::Engine& e, engine::GameObject& parent, const char* name, glm::vec4 color,
                                   glm::vec2 anchor, glm::vec2 position, float diameter);
// A group with an opacity around a new container.
engine::ui::Group& MakeGroup(engine::Engine& e, engine::GameObject& parent, const char* name);

// A handler that calls `method` on `target` while the target lives.
template <class T, class... A>
std::function<void(A...)> Bind(T& target, void (T::*method)(A...)) {
    engine::Ref<T> ref(target);
    return [ref, method](A... args) {
        if (T* t = ref.get()) (t->*method)(args...);
    };
}

}  // namespace game::uikit
