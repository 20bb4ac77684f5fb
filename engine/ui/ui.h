// engine/ui — the screen-space interface, the one layer every screen of the game is made
// of: elements as plain data that a backend draws, and the dispatcher that hit-tests
// presses against them.
//
// CANVAS AND LAYOUT
// A Canvas is the root of one interface tree: every scene object below it that carries an
// Element is laid out inside the element of its nearest ancestor (or the whole screen).
// Elements are authored in reference units of a phone held upright (referenceSize,
// 1080 x 1920 by default). The scale is the smaller of the two ratios screen / reference,
// so on a 9:16 phone one unit is one pixel, on a taller phone the width decides, and on a
// 16:9 desktop window the height does: nothing authored for the phone leaves the screen,
// while elements anchored to the edges stay on the edges.
//
// An element's rectangle, from its parent's rectangle P (pixels) and the scale s:
//   anchor box  = P spanned between anchorMin and anchorMax (fractions of P);
//   size        = the anchor box's size + size * s (so stretched anchors with size 0 fill P);
//   pivot point = the point of the anchor box at `pivot`, moved by position * s;
//   rectangle   = the box of that size that has its own `pivot` fraction at the pivot point.
// Pixels have the origin bottom-left and y up, like engine::Input. An element outside any
// canvas is plain data: it is neither laid out, listed for drawing nor hit-tested.
//
// SAFE AREA
// A phone's notch, rounded corners and home bar cover the screen's edges. The backend
// reports them (SetSafeInsets, pixels) and a canvas adds its own edgeMargin (a share of
// the screen's width on the left and right, of its height at the top and bottom); the
// larger of the two on each side is kept clear. An element with keepsToSafeArea is laid
// out in its parent's rectangle cut to that safe rectangle; the rest (backdrops) still
// reach the edges.
//
// WORLD-SPACE CANVASES
// A canvas with worldSpace set hangs in the scene: its tree is laid out around the point
// where the canvas object's world position appears through the main camera (engine/render's
// registry), scaled down with distance (full scale at worldScaleDistance). Behind the
// camera, or with no camera (headless runs), it lists nothing. Labels over objects use it.
//
// DRAWING (for a backend)
// Canvas::Layout(screen) computes every active element's rect() and opacity() (the
// product of the opacities of the Groups on it and its ancestors) and lists them in draw
// order: depth first in child order, so a later sibling is drawn over an earlier one.
// CollectDrawList brings every active canvas's layout up to date (lowest sortOrder first;
// see KEPT LAYOUTS) and returns one
// item per visible Image (a rectangle: colour with opacity applied, fill amount, corner
// radius; a partly filled image draws its full shape clipped at the fill line; pressed
// while its control is held down) and Text (content, pixel font size, alignment, colour). Items point into the elements: they are
// valid until the next frame step. Nothing else is needed to draw the interface.
//
// KEPT LAYOUTS
// A canvas is laid out again only when something its layout reads has changed. Most of
// that the canvas sees at once: an element or group switched on or off, added or
// destroyed (which also covers a child added or removed, whose elements go with it), a
// transform below the canvas moved or re-parented (its subtree version, which also sees
// children reordered), a group's opacity, the screen, the safe insets and the canvas's
// own settings. An element's layout fields are plain data, so their writes leave no
// trace: a canvas kept on the other grounds compares its elements' fields with the ones
// it laid out when a rect() is first read (the hit test, the draw list, a tool), and lays
// out again if any differ. On a screen-space canvas which elements are listed and their
// opacities never wait for that, and a rect read is always current. Texts, images and
// colours are read by CollectDrawList as it lists them: they are not part of the layout.
// A kept canvas costs its dispatch a compare of a few words, not a walk of its tree.
// A world-space canvas follows the camera: a dispatch leaves it, and it is laid out when
// it is next read (its elements(), a rect, FindElement, the hit test, the draw list), for
// the camera as it is then.
//
// INPUT
// An active EventSystem component is the dispatcher. At the start of every frame step,
// after the start phase and before any component's frame step, it brings the canvases'
// layout up to date for Input::screenSize() (see KEPT LAYOUTS), then routes the frame's
// pointer input:
//   - a press goes to the topmost element under the pointer that receives presses
//     (Element::receivesPresses, Images by default) on the topmost canvas; the press is
//     then claimed (engine/input), so the game never sees it, its drags or its release;
//   - the control (Button, Toggle, Slider, TextField) on that element's object, or on the
//     nearest ancestor that has one, handles it; a press on an element with no control is
//     claimed all the same (a panel shields what is under it);
//   - a button clicks and a toggle flips on release, if the release is still over the same
//     control; a slider follows the pointer from the press on; a text field takes the focus.
//     A press that began on the game stays the game's, even if released over a button.
//   - a Group with interactable false keeps its controls from acting (still shielding); a
//     Group with blocksPresses false lets presses through its elements.
// Named actions queued on the Input (NamedUiAction: press, slide, type) are carried out by
// the same rules at the element's centre: a named press reaches the element only if it is
// the topmost one there, as a finger's would. Unknown or covered names log a warning.
//
// Handlers run inside the dispatch, on the main thread. Nothing here allocates per frame
// once the interface is built, except a handler's own work.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/engine.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

namespace engine::ui {

struct Rect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
    glm::vec2 max() const { return min + size; }
    glm::vec2 center() const { return min + size * 0.5f; }
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
};

enum class Align { Left, Center, Right };

class Element;

namespace detail {
// Tells every canvas on this object or above it that its next layout must be made afresh:
// an element or group there was switched on or off, added or destroyed. An element that
// goes (switched off, or destroyed and soon freed) leaves their lists at once, as one read
// before the next layout must not meet it.
void ChangedInCanvases(const GameObject& object, const Element* gone = nullptr);
// The same for a group's opacity or presence, which also dims any canvas below it.
void GroupChanged(const GameObject& object);
// Grows with every GroupChanged: a canvas then multiplies the groups above it again.
// One interface per process, like the transforms' versions.
inline uint32_t groupChanges = 0;
}  // namespace detail

// The kinds (Component::kind()) ui marks its components with: a layout visits every
// interface object and finds its element and group by kind, and a change finds the
// canvases above it by kind, not by a type test per component. Render's kinds are 1 to 3.
inline constexpr uint8_t kKindElement = 8;
inline constexpr uint8_t kKindImage = 9;
inline constexpr uint8_t kKindText = 10;
inline constexpr uint8_t kKindGroup = 11;
inline constexpr uint8_t kKindCanvas = 12;

// A rectangle of the interface. On its own it draws nothing: a container or a press area.
class Element : public Component {
public:
    Element() {
        SkipFrameSteps();
        SetKind(kKindElement);
    }

    // Authored layout, in reference units (see above).
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 position{0.0f};
    glm::vec2 size{100.0f};
    bool receivesPresses = false;
    bool keepsToSafeArea = false;  // see SAFE AREA above

    // Anchors and pivot at one point of the parent (0,0 bottom-left .. 1,1 top-right).
    void AnchorAt(glm::vec2 point) { anchorMin = anchorMax = pivot = point; }
    // Fills the parent, inset by `inset` reference units on every side.
    void Stretch(float inset = 0.0f) {
        anchorMin = glm::vec2(0.0f);
        anchorMax = glm::vec2(1.0f);
        pivot = glm::vec2(0.5f);
        position = glm::vec2(0.0f);
        size = glm::vec2(-2.0f * inset);
    }

    // From the last layout, brought up to date first if a layout field changed since or
    // the canvas is a world-space one (see KEPT LAYOUTS).
    const Rect& rect() const {
        if (rectsUnchecked_) CheckRects(engine());
        return rect_;
    }
    float opacity() const {
        if (rectsUnchecked_) CheckRects(engine());
        return opacity_;
    }

protected:
    void OnActivated() override { detail::ChangedInCanvases(gameObject()); }
    void OnDeactivated() override { detail::ChangedInCanvases(gameObject(), this); }

private:
    friend class Canvas;
    friend class EventSystem;
    // The layout fields as the last layout read them.
    struct Fields {
        glm::vec2 anchorMin, anchorMax, pivot, position, size;
        bool keepsToSafeArea;
    };
    Fields Authored() const { return {anchorMin, anchorMax, pivot, position, size, keepsToSafeArea}; }
    static bool Same(const Fields& a, const Fields& b);
    static void CheckRects(Engine& engine);
    // Some canvas was kept at a dispatch without comparing its elements' fields.
    static inline bool rectsUnchecked_ = false;
    Rect rect_;
    float opacity_ = 1.0f;
    Fields laidOut_{};
};

// A tinted rectangle. Its fill amount (0..1, clamped on every write) shows that share of
// it, filled horizontally from the left: a gauge.
class Image : public Element {
public:
    Image() {
        receivesPresses = true;
        SetKind(kKindImage);
    }

    glm::vec4 color() const { return color_; }
    void SetColor(glm::vec4 c) { color_ = c; }
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f) { fillAmount_ = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : (f == f ? f : 0.0f)); }
    // Corner radius in reference units; 0 is square, half the shorter side or more is a
    // pill (or a circle). The draw list gives it in pixels, capped at half the shorter side.
    float cornerRadius = 0.0f;

private:
    glm::vec4 color_{1.0f};
    float fillAmount_ = 1.0f;
};

// A line of text in its rectangle. fontSize is in reference units.
class Text : public Element {
public:
    Text() { SetKind(kKindText); }
    const std::string& text() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }
    glm::vec4 color() const { return color_; }
    void SetColor(glm::vec4 c) { color_ = c; }
    float fontSize = 48.0f;
    Align alignment = Align::Center;

private:
    std::string text_;
    glm::vec4 color_{1.0f};
};

// An opacity for an object and everything below it; also switches its controls.
class Group : public Component {
public:
    Group() {
        SkipFrameSteps();
        SetKind(kKindGroup);
    }
    float opacity() const { return opacity_; }
    void SetOpacity(float a) {
        const float next = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : (a == a ? a : 0.0f));
        if (next == opacity_) return;
        opacity_ = next;
        detail::GroupChanged(gameObject());
    }
    bool interactable = true;
    bool blocksPresses = true;

protected:
    void OnActivated() override { detail::GroupChanged(gameObject()); }
    void OnDeactivated() override { detail::GroupChanged(gameObject()); }

private:
    float opacity_ = 1.0f;
};

// The base of the controls. The object (or one below it) carries the Element that is hit.
class Control : public Component {
public:
    Control() { SkipFrameSteps(); }
    bool interactable = true;
    // Played through engine/audio when the control acts; empty: silent.
    std::string pressSound;
    // Held down by a finger now (from the press to its release): its images draw pressed.
    bool pressed() const { return pressed_; }

protected:
    friend class EventSystem;
    virtual void PointerDown(glm::vec2 /*position*/, const Rect& /*area*/) {}
    virtual void PointerDrag(glm::vec2 /*position*/, const Rect& /*area*/) {}
    virtual void Click() {}
    void PlayPressSound() const;
    void OnDeactivated() override { pressed_ = false; }

private:
    bool pressed_ = false;
};

class Button : public Control {
public:
    Event<> onClick;

protected:
    void Click() override;
};

class Toggle : public Control {
public:
    Event<bool> onValueChanged;
    // Shown while on (a check mark, a knob); optional.
    Ref<GameObject> graphicOn;
    // Moved to +knobTravel (reference units along x) while on and -knobTravel while off; optional.
    // A flip slides it there over knobSeconds of frame time (0: at once); setting the
    // value quietly (showing a saved setting) puts it there at once.
    Ref<Element> knob;
    float knobTravel = 0.0f;
    float knobSeconds = 0.0f;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

protected:
    void Click() override;
    void OnActivated() override;
    void OnDeactivated() override;

public:
    // Engine only: one frame of the knob's slide.
    void SlideKnob(float dt);

private:
    bool isOn_ = false;
};

class Slider : public Control {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    // The slider's curve: the value at a share of its width (0..1), and the share a value
    // sits at. Both null: linear. The value stays the unit callers keep (a volume in
    // decibels, say) while the track shows what a player hears.
    float (*valueAtPosition)(float position) = nullptr;
    float (*positionOfValue)(float value) = nullptr;
    Event<float> onValueChanged;
    // Filled up to the value; optional.
    Ref<Image> fill;
    // Centred on the value's point of the slider's width; optional.
    Ref<Element> thumb;

    float value() const { return value_; }
    // The share of the width the value sits at (through the curve, if any).
    float normalizedValue() const;
    // Clamped to the range and, with wholeNumbers, rounded; handlers run only on a change.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);

protected:
    void PointerDown(glm::vec2 position, const Rect& area) override { PointerDrag(position, area); }
    void PointerDrag(glm::vec2 position, const Rect& area) override;

private:
    float Sanitize(float v) const;
    void Apply(float v, bool notify);
    float value_ = 0.0f;
};

// A single line of text input. A password field shows one dot per character, never the
// text; the text itself is only handed to onValueChanged.
class TextField : public Control {
public:
    Event<const std::string&> onValueChanged;
    // Shows the content (or the dots); optional.
    Ref<Text> textComponent;
    bool password = false;
    std::size_t characterLimit = 32;

    const std::string& text() const { return text_; }
    void SetText(std::string_view t);  // clipped to the limit; handlers run on a change
    void SetTextWithoutNotify(std::string_view t);
    bool focused() const { return focused_; }
    // What the field shows.
    std::string DisplayText() const;

protected:
    friend class EventSystem;
    void OnDeactivated() override { focused_ = false; }

private:
    void Refresh();
    std::string text_;
    bool focused_ = false;
};

class Canvas : public Component {
public:
    Canvas() {
        SkipFrameSteps();
        SetKind(kKindCanvas);
    }
    glm::vec2 referenceSize{1080.0f, 1920.0f};
    int sortOrder = 0;  // higher canvases are drawn over and hit before lower ones
    bool worldSpace = false;
    float worldScaleDistance = 20.0f;
    float edgeMargin = 0.0f;  // share of the screen kept clear on every side (see SAFE AREA)

    float ScaleFor(glm::vec2 screen) const;
    // Lays out every active element below the canvas for a screen of this many pixels.
    void Layout(glm::vec2 screen);
    // Lays out again only if something the last layout read has changed (see KEPT
    // LAYOUTS); the elements' layout fields are compared later, when a rect is read.
    void Refresh(glm::vec2 screen);
    // After a Refresh that kept the layout: lays out again if any element's layout fields
    // differ from the ones the last layout read.
    void CheckFields();
    // The active elements in draw order, from the last layout (a world-space canvas's
    // brought up to date first, see KEPT LAYOUTS).
    const std::vector<Element*>& elements() const {
        if (worldSpace && fieldsUnchecked_) const_cast<Canvas*>(this)->CheckFields();
        return elements_;
    }

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    friend class Element;
    friend void detail::ChangedInCanvases(const GameObject&, const Element*);
    // What the last layout read besides the elements' own fields, compared as bytes.
    struct Inputs {
        glm::vec2 screen{-1.0f};
        glm::vec4 safeInsets{0.0f};
        glm::vec2 referenceSize{0.0f};
        float edgeMargin = 0.0f;
        float opacityAbove = 1.0f;  // the groups on the canvas's object and above it
        uint32_t changes = 0;
        uint32_t subtreeVersion = 0;
        uint32_t laidOut = 0;  // a word, like the rest: no padding in the compare
    };
    float OpacityAbove() const;
    Inputs CurrentInputs(glm::vec2 screen) const;
    void LayoutBranch(Transform& t, const Rect& parent, float opacity, float scale);
    std::vector<Element*> elements_;
    std::size_t listed_ = 0;  // elements listed so far in this layout
    Rect safe_;  // of the last layout
    Inputs inputs_;
    glm::vec2 screen_{0.0f};  // of the last layout or refresh
    uint32_t changes_ = 0;    // see detail::ChangedInCanvases
    mutable uint32_t groupChangesSeen_ = 0;
    mutable float opacityAbove_ = 1.0f;  // as of groupChangesSeen_
    const glm::vec4* safeInsets_ = nullptr;  // the engine's, kept while active
    bool fieldsUnchecked_ = false;
};

// The dispatcher (see INPUT above).
class EventSystem : public Component {
public:
    EventSystem() { SkipFrameSteps(); }

    // The topmost element receiving presses at a pixel, or null.
    Element* HitTest(glm::vec2 pixel) const;
    // Carries out a named action now (the queued ones come here too). False, with a
    // warning, when the element is missing, hidden, covered or does not take the action.
    bool Press(std::string_view element);
    bool Slide(std::string_view element, float value);
    bool Type(std::string_view element, std::string_view text);
    TextField* focusedField() const { return focused_.get(); }

    // Engine only: one frame's dispatch.
    void Dispatch(Input& input);

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    Element* Reachable(std::string_view name) const;
    void Focus(TextField* field);
    void TypeInto(TextField& field, const std::string& typed);

    Ref<Element> pressedElement_;
    Ref<Control> pressedControl_;
    Ref<TextField> focused_;
    mutable std::vector<Canvas*> scratch_;  // reused every frame
};

// --- for backends, tools and tests ---

struct DrawItem {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    Rect rect;                      // pixels
    glm::vec4 color{1.0f};          // opacity applied to alpha
    float fillAmount = 1.0f;        // images: share filled from the left
    float cornerRadius = 0.0f;      // images, pixels
    bool pressed = false;           // images: part of a control held down now (drawn darker)
    const std::string* text = nullptr;  // texts
    float fontSize = 0.0f;          // texts, pixels
    Align alignment = Align::Center;
    const Element* element = nullptr;
};

// What covers the screen's edges, in pixels: x left, y bottom, z right, w top (see SAFE AREA).
void SetSafeInsets(Engine& engine, glm::vec4 leftBottomRightTop);
glm::vec4 SafeInsets(Engine& engine);

// Lays out every active canvas for the screen and lists what to draw, bottom to top.
void CollectDrawList(Engine& engine, glm::vec2 screen, std::vector<DrawItem>& out);
// The active canvases, lowest sortOrder first.
void ActiveCanvases(Engine& engine, std::vector<Canvas*>& out);
// The first element of that name that is active, or null (after the last layout).
Element* FindElement(Engine& engine, std::string_view name);

}  // namespace engine::ui
