#include "game/scenes/UiKit.h"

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

Image& Decor(engine::Engine& e, engine::GameObject& parent, const char* name, glm::vec4 color, glm::vec2 anchor, glm::vec2 position,
             glm::vec2 size) {
    Image& image = Place<Image>(e, parent, name, anchor, position, size);
    image.SetColor(color);
    image.receivesPresses = false;
    image.rounded = true;
    return image;
}

engine::ui::Button& MakeButton(engine::Engine& e, engine::GameObject& parent, const char* name, std::string label, glm::vec4 color,
                               glm::vec2 anchor, glm::vec2 position, glm::vec2 size, bool sound) {
    Image& face = Place<Image>(e, parent, name, anchor, position, size);
    face.SetColor(color);
    face.rounded = true;
    engine::ui::Button& button = face.gameObject().AddComponent<engine::ui::Button>();
    if (sound) button.pressSound = kButtonSound;
    if (!label.empty()) {
        Text& text = Label(e, face.gameObject(), "Label", std::move(label), size.y * 0.42f, kCenter, {0, 0}, {0, 0});
        text.Stretch();
    }
    return button;
}

engine::ui::Toggle& MakeToggle(engine::Engine& e, engine::GameObject& parent, const char* name, glm::vec2 anchor,
                               glm::vec2 position) {
    const glm::vec2 size{200.0f, 96.0f};
    Image& track = Place<Image>(e, parent, name, anchor, position, size);
    track.SetColor(colors::kTrack);
    track.rounded = true;
    Label(e, track.gameObject(), "Off", "OFF", 40.0f, kCenter, {0, 0}, size);
    engine::ui::Image& on = Decor(e, track.gameObject(), "On", colors::kOn, kCenter, {0, 0}, {0, 0});
    on.Stretch();
    Label(e, on.gameObject(), "Label", "ON", 40.0f, kCenter, {0, 0}, size);
    engine::ui::Toggle& toggle = track.gameObject().AddComponent<engine::ui::Toggle>();
    toggle.pressSound = kButtonSound;
    toggle.graphicOn = on.gameObject();
    return toggle;
}

engine::ui::Slider& MakeSlider(engine::Engine& e, engine::GameObject& parent, const char* name, float minValue, float maxValue,
                               glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    Image& track = Place<Image>(e, parent, name, anchor, position, size);
    track.SetColor(colors::kTrack);
    track.rounded = true;
    engine::ui::Image& fill = Decor(e, track.gameObject(), "Fill", colors::kButton, kCenter, {0, 0}, {0, 0});
    fill.Stretch();
    engine::ui::Slider& slider = track.gameObject().AddComponent<engine::ui::Slider>();
    slider.minValue = minValue;
    slider.maxValue = maxValue;
    slider.wholeNumbers = true;
    slider.fill = fill;
    slider.SetValueWithoutNotify(minValue);
    return slider;
}

engine::ui::TextField& MakeTextField(engine::Engine& e, engine::GameObject& parent, const char* name, bool password, glm::vec2 anchor,
                                     glm::vec2 position, glm::vec2 size) {
    Image& box = Place<Image>(e, parent, name, anchor, position, size);
    box.SetColor({1.0f, 1.0f, 1.0f, 0.9f});
    box.rounded = true;
    Text& text = Label(e, box.gameObject(), "Text", "", size.y * 0.5f, kCenter, {0, 0}, {0, 0});
    text.Stretch(24.0f);
    text.SetColor({0.1f, 0.1f, 0.2f, 1.0f});
    engine::ui::TextField& field = box.gameObject().AddComponent<engine::ui::TextField>();
    field.password = password;
    field.textComponent = text;
    return field;
}

engine::ui::Group& MakeGroup(engine::Engine& e, engine::GameObject& parent, const char* name) {
    return Panel(e, parent, name).AddComponent<engine::ui::Group>();
}

}  // namespace game::uikit
