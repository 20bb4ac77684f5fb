/*
 * Builds the ready-made widgets of the interface as objects under a caller's parent, and hands
 * back a reference to the component the caller goes on to configure. Pressable widgets start from
 * one image made with Place; the button, toggle, slider or text field component is then added to
 * that same object. Their inner parts are children made with Label or Decor and are wired into the
 * component's fields before its starting value is set. Sizes and positions are in canvas units,
 * and children given a zero size are stretched over their parent afterwards.
 */
#include "game/scenes/UiKit.h"

#include <algorithm>
#include <cmath>

namespace game::uikit {

using engine::ui::Image;
using engine::ui::Text;

engine::GameObject& Panel(engine::Engine& e, engine::GameObject& parent, const char* name) {
    engine::GameObject& o = e.CreateObject(name, &parent.transform());
    o.AddComponent<engine::ui::Element>().Stretch();
    return o;
}

Image& Backdrop(engine::Engine& e, engine::GameObject& parent, const char* name, glm::vec4 color) {
    engine::GameObject& o = e.CreateObject(name, &parent.transform());
    Image& image = o.AddComponent<Image>();
    image.Stretch();
    image.SetColor(color);
    return image;
}

Text& Label(engine::Engine& e, engine::GameObject& parent, const char* name, std::string text, float fontSize, glm::vec2 anchor,
            glm::vec2 position, glm::vec2 size) {
    Text& label = Place<Text>(e, parent, name, anchor, position, size);
    label.SetText(std::move(text));
    label.fontSize = fontSize;
    label.SetColor(colors::kText);
    return label;
}

// The pill radius turns a square size into a circle, which the toggle's knob, the slider's thumb
// and the gear's parts rely on. Presses are switched off so that a part lying over a control
// doesn't take them from it.
Image& Decor(engine::Engine& e, engine::GameObject& parent, const char* name, glm::vec4 color, glm::vec2 anchor, glm::vec2 position,
             glm::vec2 size) {
    Image& image = Place<Image>(e, parent, name, anchor, position, size);
    image.SetColor(color);
    image.receivesPresses = false;
    image.cornerRadius = kPill;
    return image;
}

engine::ui::Button& MakeButton(engine::Engine& e, engine::GameObject& parent, const char* name, std::string label, glm::vec4 color,
                               glm::vec2 anchor, glm::vec2 position, glm::vec2 size, bool sound) {
    Image& face = Place<Image>(e, parent, name, anchor, position, size);
    face.SetColor(color);
    face.cornerRadius = kPill;
    engine::ui::Button& button = face.gameObject().AddComponent<engine::ui::Button>();
    if (sound) button.pressSound = kButtonSound;
    // An empty label makes no text object, which the gear button uses; it also keeps the length
    // out of the division below when it is zero.
    if (!label.empty()) {
        // A glyph is about 0.62 em wide in the bold faces we use: long labels get smaller.
        const float fit = 0.8f * size.x / (0.62f * static_cast<float>(label.size()));
        // The smaller of two sizes wins. On a 400 by 100 button, 10 characters would fit at about
        // 51.6, so the height's 42 is used; 20 characters fit only at about 25.8. The fit has to
        // be worked out before the label is moved away here.
        Text& text = Label(e, face.gameObject(), "Label", std::move(label), std::min(size.y * 0.42f, fit), kCenter, {0, 0}, {0, 0});
        text.Stretch();
        // White on the orange accent reads at 2:1; dark ink reads at over 7:1.
        if (color == colors::kAccent) text.SetColor(colors::kInk);
    }
    return button;
}

engine::ui::Toggle& MakeToggle(engine::Engine& e, engine::GameObject& parent, const char* name, glm::vec2 anchor,
                               glm::vec2 position) {
    // A switch: a pill that turns green when on, and a white knob at its off or on end.
    const glm::vec2 size{200.0f, 100.0f};
    const float knob = 80.0f;
    Image& track = Place<Image>(e, parent, name, anchor, position, size);
    track.SetColor(colors::kOff);
    track.cornerRadius = kPill;
    engine::ui::Image& on = Decor(e, track.gameObject(), "On", colors::kOn, kCenter, {0, 0}, {0, 0});
    on.Stretch();
    engine::ui::Image& knobImage = Decor(e, track.gameObject(), "Knob", colors::kKnob, kCenter, {0, 0}, {knob, knob});
    engine::ui::Toggle& toggle = track.gameObject().AddComponent<engine::ui::Toggle>();
    toggle.pressSound = kButtonSound;
    toggle.graphicOn = on.gameObject();
    toggle.knob = knobImage;
    // Half of 200 - 100 gives 50, the distance from the track's centre to the centre of either
    // rounded end. The 80-unit knob then keeps a 10-unit margin at the end.
    toggle.knobTravel = (size.x - size.y) * 0.5f;
    toggle.knobSeconds = 0.2f;
    toggle.SetIsOnWithoutNotify(false);
    return toggle;
}

engine::ui::Slider& MakeSlider(engine::Engine& e, engine::GameObject& parent, const char* name, float minValue, float maxValue,
                               glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    Image& track = Place<Image>(e, parent, name, anchor, position, size);
    track.SetColor(colors::kTrack);
    track.cornerRadius = kPill;
    engine::ui::Image& fill = Decor(e, track.gameObject(), "Fill", colors::kButton, kCenter, {0, 0}, {0, 0});
    fill.Stretch();
    // A round thumb on the value's point, larger than the track: what a finger grabs.
    const float thumbSize = size.y * 1.5f;
    // Anchored at the middle of the track's left edge, unlike the centred fill.
    engine::ui::Image& thumb = Decor(e, track.gameObject(), "Thumb", colors::kKnob, {0.0f, 0.5f}, {0, 0}, {thumbSize, thumbSize});
    engine::ui::Slider& slider = track.gameObject().AddComponent<engine::ui::Slider>();
    slider.minValue = minValue;
    slider.maxValue = maxValue;
    slider.wholeNumbers = true;
    slider.fill = fill;
    slider.thumb = thumb;
    // The range is set first, so the starting value is the lower end of this slider's own range.
    slider.SetValueWithoutNotify(minValue);
    return slider;
}

engine::ui::TextField& MakeTextField(engine::Engine& e, engine::GameObject& parent, const char* name, bool password, glm::vec2 anchor,
                                     glm::vec2 position, glm::vec2 size) {
    Image& box = Place<Image>(e, parent, name, anchor, position, size);
    box.SetColor({1.0f, 1.0f, 1.0f, 0.9f});
    box.cornerRadius = 24.0f;
    Text& text = Label(e, box.gameObject(), "Text", "", size.y * 0.5f, kCenter, {0, 0}, {0, 0});
    // The inset equals the box's corner radius, keeping the text clear of the rounded corners.
    text.Stretch(24.0f);
    // Replaces the white that Label gives, which would vanish on the nearly white box.
    text.SetColor({0.1f, 0.1f, 0.2f, 1.0f});
    engine::ui::TextField& field = box.gameObject().AddComponent<engine::ui::TextField>();
    field.password = password;
    field.textComponent = text;
    return field;
}

engine::ui::Button& MakeGearButton(engine::Engine& e, engine::GameObject& parent, const char* name, glm::vec4 color,
                                   glm::vec2 anchor, glm::vec2 position, float diameter) {
    engine::ui::Button& button = MakeButton(e, parent, name, "", color, anchor, position, {diameter, diameter});
    engine::GameObject& face = button.gameObject();
    const float teeth = diameter * 0.17f, ring = diameter * 0.3f;
    for (int i = 0; i < 8; ++i) {
        // Eight steps of 0.785398 radians, 45 degrees each, make one full turn.
        const float a = static_cast<float>(i) * 0.785398f;
        Decor(e, face, "Tooth", colors::kText, kCenter, {ring * std::cos(a), ring * std::sin(a)}, {teeth, teeth});
    }
    // For a diameter of 100 the wheel's radius is 25 and the teeth, 17 wide and centred 30 out,
    // span 21.5 to 38.5. They overlap the wheel, so no gap shows, and stay inside the face's
    // radius of 50.
    Decor(e, face, "Wheel", colors::kText, kCenter, {0, 0}, {diameter * 0.5f, diameter * 0.5f});
    // Takes the face's colour so that it looks like a hole through the wheel; a later change of
    // the face's colour doesn't reach it.
    Decor(e, face, "Hub", color, kCenter, {0, 0}, {diameter * 0.2f, diameter * 0.2f});
    return button;
}

engine::ui::Group& MakeGroup(engine::Engine& e, engine::GameObject& parent, const char* name) {
    return Panel(e, parent, name).AddComponent<engine::ui::Group>();
}

}  // namespace game::uikit
