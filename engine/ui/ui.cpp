/*
 * Lays out the interface's canvases, turns them into a list of things to draw, and routes pointer,
 * typed and by-name input to the controls on them. The per-engine service holds what they share:
 * live canvases, dispatchers, sliding toggles and the safe insets. Before each frame it moves the
 * knobs, then lets one dispatcher refresh the canvases and handle input, in that order, so hits
 * are tested on a current layout. A refresh whose inputs are unchanged keeps the old layout and
 * leaves element fields, which callers write directly, to be compared when rects are next needed
 * by a hit test or the draw list.
 */
#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/render/draw.h"

namespace engine::ui {
namespace {

// Keeps the live canvases and dispatchers of one engine, and runs the dispatch before the
// frame steps.
class UiService final : public EngineService {
public:
    explicit UiService(Engine& engine) : engine_(engine) {}

    // Knobs move by unscaled time, so they still slide while the time scale is 0. Only the first
    // live dispatcher runs. Returning right after it also matters because its handlers may add or
    // remove dispatchers, which would invalidate this loop's iterator.
    void BeforeFrame() override {
        for (const Ref<Toggle>& t : toggles) {
            if (Toggle* toggle = t.get()) toggle->SlideKnob(engine_.clock().unscaledDeltaTime());
        }
        for (const Ref<EventSystem>& e : eventSystems) {
            if (EventSystem* system = e.get()) {
                system->Dispatch(engine_.input());
                return;
            }
        }
    }

    // In order of activation, which decides between canvases of equal sortOrder.
    std::vector<Ref<Canvas>> canvases;
    // The active canvases, lowest sortOrder first, with the orders they were sorted by:
    // made again when a canvas comes or goes or an order changed, not every frame.
    struct Sorted {
        // A plain pointer that is followed without a null check, so the list must be emptied when
        // a canvas goes; Canvas::OnDeactivated does that.
        Canvas* canvas;
        int sortOrder;
    };
    std::vector<Sorted> sorted;
    bool canvasesChanged = true;
    std::vector<Ref<EventSystem>> eventSystems;
    std::vector<Ref<Toggle>> toggles;  // those with a sliding knob
    glm::vec4 safeInsets{0.0f};

    static void Add(auto& list, auto* item) { list.emplace_back(item); }
    // Drops dead references along with the item, so the lists do not gather them. Removing an item
    // that was never added does no harm.
    static void Remove(auto& list, auto* item) {
        list.erase(std::remove_if(list.begin(), list.end(), [item](const auto& r) { return !r || r.get() == item; }), list.end());
    }

private:
    Engine& engine_;
};

UiService& Service(Engine& engine) { return engine.Service<UiService>(); }

const std::vector<UiService::Sorted>& SortedCanvases(Engine& engine) {
    UiService& s = Service(engine);
    bool same = !s.canvasesChanged;
    // Catches a sortOrder written directly, which sets no flag: a list sorted by 0 and 5 is made
    // again once the second canvas reads 7.
    for (std::size_t i = 0; same && i < s.sorted.size(); ++i) same = s.sorted[i].canvas->sortOrder == s.sorted[i].sortOrder;
    if (!same) {
        // As ActiveCanvases sorts them (stable), with each one's order beside it.
        s.sorted.clear();
        for (const Ref<Canvas>& c : s.canvases) {
            if (Canvas* canvas = c.get(); canvas && canvas->isActiveAndEnabled()) s.sorted.push_back({canvas, canvas->sortOrder});
        }
        for (std::size_t i = 1; i < s.sorted.size(); ++i) {
            // The strict comparison keeps equals in activation order: A(1), B(0), C(1) becomes B,
            // A, C.
            for (std::size_t j = i; j > 0 && s.sorted[j - 1].sortOrder > s.sorted[j].sortOrder; --j) std::swap(s.sorted[j - 1], s.sorted[j]);
        }
        s.canvasesChanged = false;
    }
    return s.sorted;
}

// GetComponent<Group>() by the kind every Group carries, without a type test per component.
const Group* FirstGroup(const GameObject& o) {
    for (const auto& c : o.components()) {
        if (!c->destroyed() && c->kind() == kKindGroup) return static_cast<const Group*>(c.get());
    }
    return nullptr;
}


// The control that handles a press on this element: its own object's, or the nearest ancestor's.
Control* ControlOf(const Element& element) {
    for (Transform* t = &element.transform(); t; t = t->parent()) {
        GameObject& o = t->gameObject();
        // A disabled control is passed over and the walk goes on upwards, but one that is merely
        // not interactable is returned. It then keeps the press to itself instead of handing it to
        // a control further out.
        if (auto* c = o.GetComponent<Control>(); c && c->enabled()) return c;
        // Tested after the control, so a control on the canvas object itself is still found, but
        // none beyond it.
        if (o.GetComponent<Canvas>()) break;
    }
    return nullptr;
}

// False when the control or a Group above it is switched off.
bool CanAct(const Control& control) {
    if (!control.interactable || !control.isActiveAndEnabled()) return false;
    // Unlike ControlOf, this walk does not stop at the canvas: a group above the canvas can switch
    // the control off too.
    for (Transform* t = &control.transform(); t; t = t->parent()) {
        if (const auto* g = t->gameObject().GetComponent<Group>(); g && !g->interactable) return false;
    }
    return true;
}

bool BlocksPresses(const Element& element) {
    // One group with blocksPresses off, on the element's own object or anywhere above it, is
    // enough to let presses through.
    for (Transform* t = &element.transform(); t; t = t->parent()) {
        if (const auto* g = t->gameObject().GetComponent<Group>(); g && !g->blocksPresses) return false;
    }
    return true;
}

// Highest sort order first; among equals, the later one.
void CanvasesTopFirst(Engine& engine, std::vector<Canvas*>& out) {
    ActiveCanvases(engine, out);
    // Orders A(0), B(1), C(1) come out as C, B, A, the reverse of the order they are drawn in.
    std::reverse(out.begin(), out.end());
}

}  // namespace

// ---------------------------------------------------------------- controls

void Control::PlayPressSound() const {
    if (!pressSound.empty()) audio::Play(pressSound);
}

void Button::Click() {
    PlayPressSound();
    onClick.Raise();
}

void Toggle::SetIsOn(bool on) {
    // Setting the same state again raises nothing, so a handler may write the state back without
    // looping.
    if (on == isOn_) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Raise(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    if (graphicOn) graphicOn->SetActive(on);
    if (knob) knob->position.x = on ? knobTravel : -knobTravel;
}

void Toggle::Click() {
    PlayPressSound();
    // SetIsOn puts the knob at its end position at once, so the old position has to be read first.
    // It is put back below, and SlideKnob carries it across in the following frames.
    const float from = knob ? knob->position.x : 0.0f;
    SetIsOn(!isOn_);
    // The knob slides from where it was instead of jumping.
    if (knob && knobSeconds > 0.0f) knob->position.x = from;
}

void Toggle::SlideKnob(float dt) {
    Element* k = knob.get();
    if (!k) return;
    const float target = isOn_ ? knobTravel : -knobTravel;
    // The way from one end to the other is twice knobTravel and takes knobSeconds. With a travel
    // of 10, 0.2 seconds and a dt of 0.05 the step is 5, so -10 reaches 10 in four calls. Without
    // a duration the step is large enough to arrive at once, and the min and max below stop it at
    // the target.
    const float step = knobSeconds > 0.0f ? 2.0f * std::abs(knobTravel) * dt / knobSeconds : 1e9f;
    k->position.x = k->position.x < target ? std::min(target, k->position.x + step) : std::max(target, k->position.x - step);
}

void Toggle::OnActivated() {
    // Read at activation only: knob and knobSeconds must be set before then for the toggle to be
    // slid.
    if (knob && knobSeconds > 0.0f) UiService::Add(Service(engine()).toggles, this);
}

void Toggle::OnDeactivated() {
    UiService::Remove(Service(engine()).toggles, this);
    Control::OnDeactivated();
    if (knob) knob->position.x = isOn_ ? knobTravel : -knobTravel;  // shown settled next time
}

float Slider::normalizedValue() const {
    if (positionOfValue) {
        // A custom mapping may give infinity or NaN for some values; those count as the left end
        // so that no anchor or fill receives them.
        const float t = positionOfValue(value_);
        return std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
    }
    const float span = maxValue - minValue;
    // Linear: with a range of 10 to 30, a value of 15 gives 0.25. An empty or reversed range gives
    // 0 and avoids the division.
    return span > 0.0f ? (value_ - minValue) / span : 0.0f;
}

float Slider::Sanitize(float v) const {
    // NaN has to be replaced before the clamp, which would let it through. A maxValue below
    // minValue is treated as equal to it, since clamp needs ordered bounds.
    if (!std::isfinite(v)) v = minValue;
    v = std::clamp(v, minValue, std::max(minValue, maxValue));
    if (wholeNumbers) v = std::round(v);
    return v;
}

// Every change of value comes through here. The fill and thumb are updated even if the value is
// the same, as the range may have changed, and before the event, so a handler sees the slider
// already settled.
void Slider::Apply(float v, bool notify) {
    const float next = Sanitize(v);
    const bool changed = next != value_;
    value_ = next;
    if (fill) fill->SetFillAmount(normalizedValue());
    if (thumb) {
        // With both anchors at the same fraction the thumb is pinned to that point of its parent's
        // width, and the middle pivot centres it there.
        thumb->anchorMin.x = thumb->anchorMax.x = normalizedValue();
        thumb->pivot.x = 0.5f;
    }
    if (changed && notify) onValueChanged.Raise(value_);
}

void Slider::SetValue(float v) { Apply(v, true); }
void Slider::SetValueWithoutNotify(float v) { Apply(v, false); }

void Slider::PointerDrag(glm::vec2 position, const Rect& area) {
    // An area with no width, such as one not laid out yet, would divide by zero below.
    if (area.size.x <= 0.0f) return;
    const float t = std::clamp((position.x - area.min.x) / area.size.x, 0.0f, 1.0f);
    // A pointer at 150 on an area starting at 100 and 200 wide gives t = 0.25, which is 2.5 on a
    // range of 0 to 10. Whichever way the value is made, SetValue clamps and rounds it.
    SetValue(valueAtPosition ? valueAtPosition(t) : minValue + t * (maxValue - minValue));
}

void TextField::SetText(std::string_view t) {
    // Compared after the limit has been applied, so typing into a full field raises no event.
    const std::string before = text_;
    SetTextWithoutNotify(t);
    if (text_ != before) onValueChanged.Raise(text_);
}

void TextField::SetTextWithoutNotify(std::string_view t) {
    // The limit is counted in bytes here, as size() and substr do.
    text_.assign(t.substr(0, std::min(t.size(), characterLimit)));
    Refresh();
}

std::string TextField::DisplayText() const {
    if (!password) return text_;
    std::string dots;
    // Bytes of the form 10xxxxxx continue a UTF-8 character: the two bytes C3 A9 give one bullet,
    // for C3.
    for (unsigned char c : text_) {
        if ((c & 0xC0) != 0x80) dots += "\xE2\x80\xA2";  // one bullet per character, not per byte
    }
    return dots;
}

void TextField::Refresh() {
    if (textComponent) textComponent->SetText(DisplayText());
}

// ---------------------------------------------------------------- canvas and layout

float Canvas::ScaleFor(glm::vec2 screen) const {
    if (referenceSize.x <= 0.0f || referenceSize.y <= 0.0f) return 1.0f;
    // The smaller ratio lets the whole reference area fit: a reference of 1920x1080 on a 1280x1080
    // screen gives 0.667, not 1.
    return std::min(screen.x / referenceSize.x, screen.y / referenceSize.y);
}

void detail::ChangedInCanvases(const GameObject& object, const Element* gone) {
    // Goes all the way up instead of stopping at the nearest canvas, because an outer canvas lays
    // out and lists the elements of canvases nested in it as well.
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            if (c->kind() != kKindCanvas) continue;
            Canvas& canvas = *static_cast<Canvas*>(c.get());
            ++canvas.changes_;
            // Taken out at once, as the list holds plain pointers that may be walked before the
            // next layout.
            if (gone) std::erase(canvas.elements_, gone);
        }
    }
}

void detail::GroupChanged(const GameObject& object) {
    // Two signals for two directions: the global count makes canvases below the group work out the
    // opacity above them again, while the walk upwards reaches the canvases that contain the
    // group.
    ++groupChanges;
    ChangedInCanvases(object);
}

float Canvas::OpacityAbove() const {
    float opacity = 1.0f;
    // Begins at the canvas's own object. LayoutBranch leaves that object's group out, so it is not
    // multiplied in twice.
    for (Transform* t = &transform(); t; t = t->parent()) {
        if (const Group* g = FirstGroup(t->gameObject())) opacity *= g->opacity();
    }
    return opacity;
}

// Gathers what a layout depends on apart from the elements' own fields. The result is compared
// byte by byte with the one kept from the last layout, so anything new that affects layout belongs
// in here, and Inputs must have no padding bytes that could differ.
Canvas::Inputs Canvas::CurrentInputs(glm::vec2 screen) const {
    Inputs now;
    now.screen = screen;
    now.safeInsets = safeInsets_ ? *safeInsets_ : Service(engine()).safeInsets;
    now.referenceSize = referenceSize;
    now.edgeMargin = edgeMargin;
    if (groupChangesSeen_ != detail::groupChanges) {
        // Only a change of some group anywhere sends the canvas up its chain again.
        groupChangesSeen_ = detail::groupChanges;
        opacityAbove_ = OpacityAbove();
    }
    now.opacityAbove = opacityAbove_;
    now.changes = changes_;
    now.subtreeVersion = transform().subtreeVersion();
    // Tells a real record from one that was reset, which must not match and force a stale layout
    // to be kept.
    now.laidOut = 1;
    return now;
}

void Canvas::Refresh(glm::vec2 screen) {
    if (isActiveAndEnabled()) {
        const Inputs now = CurrentInputs(screen);
        if (worldSpace || std::memcmp(&now, &inputs_, sizeof now) == 0) {
            // Kept, or left to the next read: the fields no version counts are compared then.
            screen_ = screen;
            // The first flag makes this canvas's CheckFields do its work; the second, shared by
            // all elements, tells HitTest that some canvas still needs checking.
            fieldsUnchecked_ = true;
            Element::rectsUnchecked_ = true;
            return;
        }
    }
    Layout(screen);
}

bool Element::Same(const Fields& a, const Fields& b) {
    // As bytes: a -0 or a NaN written over its twin counts as a change, as it may lay out differently.
    return std::memcmp(&a.anchorMin, &b.anchorMin, sizeof a.anchorMin) == 0 &&
           std::memcmp(&a.anchorMax, &b.anchorMax, sizeof a.anchorMax) == 0 &&
           std::memcmp(&a.pivot, &b.pivot, sizeof a.pivot) == 0 &&
           std::memcmp(&a.position, &b.position, sizeof a.position) == 0 &&
           std::memcmp(&a.size, &b.size, sizeof a.size) == 0 && a.keepsToSafeArea == b.keepsToSafeArea;
}

void Element::CheckRects(Engine& engine) {
    // One flag stands for all canvases, so it may be cleared here only because every live canvas
    // is checked in the same pass.
    rectsUnchecked_ = false;
    for (const Ref<Canvas>& c : Service(engine).canvases) {
        if (Canvas* canvas = c.get()) canvas->CheckFields();
    }
}

void Canvas::CheckFields() {
    if (!fieldsUnchecked_) return;
    fieldsUnchecked_ = false;
    if (worldSpace) {
        // The camera may have moved without any input here changing, so there is nothing to
        // compare: a world-space canvas is laid out once after each refresh.
        Layout(screen_);
        return;
    }
    if (!inputs_.laidOut) return;
    const Inputs now = CurrentInputs(inputs_.screen);
    if (std::memcmp(&now, &inputs_, sizeof now) != 0) {
        // Changed since the refresh (an element may even be gone): not one to compare.
        Layout(inputs_.screen);
        return;
    }
    // Finds direct writes that raise no count, such as Slider::Apply moving its thumb's anchors.
    for (const Element* e : elements_) {
        if (!Element::Same(e->Authored(), e->laidOut_)) {
            // The same elements, listed in place: a caller walking elements() stays valid.
            Layout(inputs_.screen);
            return;
        }
    }
}

void Canvas::Layout(glm::vec2 screen) {
    fieldsUnchecked_ = false;
    // Reset first, so that the early returns below leave no record of a finished layout behind.
    inputs_ = Inputs{};
    screen_ = screen;
    // The old list stays in place while LayoutBranch overwrites it from the front; the resize at
    // the end cuts off what is left over.
    listed_ = 0;
    if (!isActiveAndEnabled()) {
        elements_.clear();
        return;
    }
    // A world-space canvas follows the camera: it is never kept, so it keeps no inputs.
    if (!worldSpace) inputs_ = CurrentInputs(screen);
    float scale = ScaleFor(screen);
    Rect full{{0.0f, 0.0f}, screen};
    {
        const glm::vec4 insets = glm::max(Service(engine()).safeInsets, glm::vec4(0.0f));
        const glm::vec2 margin = screen * std::clamp(edgeMargin, 0.0f, 0.25f);
        // The larger of inset and margin counts, not their sum. On a screen 1000 wide with an
        // edgeMargin of 0.05 and a left inset of 80, the safe area runs from 80 to 950.
        const glm::vec2 lo = glm::max(glm::vec2(insets.x, insets.y), margin);
        const glm::vec2 hi = glm::max(glm::vec2(insets.z, insets.w), margin);
        safe_ = Rect{lo, glm::max(screen - lo - hi, glm::vec2(0.0f))};
    }
    if (worldSpace) {
        // Where the canvas appears through the main camera; nothing when out of sight.
        const RenderRegistry* registry = engine().FindService<RenderRegistry>();
        const Camera* camera = registry ? registry->mainCamera() : nullptr;
        if (!camera || screen.x <= 0.0f || screen.y <= 0.0f) {
            elements_.clear();
            return;
        }
        const glm::vec4 clip = camera->ProjectionMatrix(screen.x / screen.y) * camera->ViewMatrix() * glm::vec4(transform().position(), 1.0f);
        // At or behind the near plane the division by w below would mirror the position or blow it
        // up.
        if (clip.w <= camera->nearClip) {
            elements_.clear();
            return;
        }
        const glm::vec2 ndc(clip.x / clip.w, clip.y / clip.w);
        // A rect without size at the projected point: anchors all fall on that point, so only
        // position and size place the topmost elements. An ndc.x of 0.5 on a screen 800 wide lands
        // at 600.
        full = Rect{{(ndc.x + 1.0f) * 0.5f * screen.x, (ndc.y + 1.0f) * 0.5f * screen.y}, {0.0f, 0.0f}};
        // Shrinks with distance: a worldScaleDistance of 10 seen from 20 away halves the scale.
        // The clamp keeps far canvases legible and near ones from filling the screen.
        scale *= std::clamp(worldScaleDistance / clip.w, 0.25f, 2.0f);
    }
    LayoutBranch(transform(), full, OpacityAbove(), scale);
    elements_.resize(listed_);
}

// Lists parents before their children and siblings in order. The draw list relies on that order,
// and HitTest walks it backwards.
void Canvas::LayoutBranch(Transform& t, const Rect& parent, float opacity, float scale) {
    GameObject& o = t.gameObject();
    if (!o.activeInHierarchy()) return;
    // An object without an enabled element hands its parent's rect on unchanged.
    Rect inner = parent;
    if (&t != &transform()) {
        // The object's first group and first element, as GetComponent would find them.
        const Group* g = nullptr;
        Element* e = nullptr;
        for (const auto& c : o.components()) {
            if (c->destroyed()) continue;
            const uint8_t kind = c->kind();
            if (kind == kKindGroup && !g) g = static_cast<const Group*>(c.get());
            if ((kind == kKindElement || kind == kKindImage || kind == kKindText) && !e) e = static_cast<Element*>(c.get());
        }
        if (g) opacity *= g->opacity();
        if (e && e->enabled()) {
            Rect p = parent;
            // Narrows the parent's rect to its overlap with the safe area. Children follow through
            // this element's rect and need no flag of their own.
            if (e->keepsToSafeArea && !worldSpace) {
                const glm::vec2 lo = glm::max(parent.min, safe_.min), hi = glm::min(parent.max(), safe_.max());
                p = Rect{lo, glm::max(hi - lo, glm::vec2(0.0f))};
            }
            const glm::vec2 a0 = p.min + p.size * e->anchorMin;
            const glm::vec2 a1 = p.min + p.size * e->anchorMax;
            // The anchors span a share of the parent and size is added to it. In a parent 400 wide
            // at scale 2, anchors 0 to 1 with a size of -20 give a width of 360, while both
            // anchors at 0.5 with a size of 100 give 200.
            const glm::vec2 size = glm::max(a1 - a0 + e->size * scale, glm::vec2(0.0f));
            // Continuing with both anchors and the pivot at 0.5 and a position of 20, the pivot
            // lands at 200 + 40 = 240, and the rect 200 wide starts at 140.
            const glm::vec2 pivotPoint = a0 + (a1 - a0) * e->pivot + e->position * scale;
            e->rect_ = Rect{pivotPoint - e->pivot * size, size};
            e->opacity_ = opacity;
            // The copy CheckFields compares against later, so it must be taken from the same
            // values the rect was made from.
            e->laidOut_ = e->Authored();
            // Written in place: a layout that lists the same elements leaves the list as it was.
            if (listed_ < elements_.size()) {
                elements_[listed_] = e;
            } else {
                elements_.push_back(e);
            }
            ++listed_;
            inner = e->rect_;
        }
    }
    for (Transform* child : t.children()) LayoutBranch(*child, inner, opacity, scale);
}

void Canvas::OnActivated() {
    UiService& service = Service(engine());
    UiService::Add(service.canvases, this);
    service.canvasesChanged = true;
    // Lets CurrentInputs read the insets on every refresh without looking up the service.
    safeInsets_ = &service.safeInsets;
    inputs_ = Inputs{};  // laid out afresh: nothing below it was counted while it was off
}
void Canvas::OnDeactivated() {
    UiService& service = Service(engine());
    UiService::Remove(service.canvases, this);
    service.canvasesChanged = true;
    service.sorted.clear();  // none of them is used before it is made again
    safeInsets_ = nullptr;
}

void SetSafeInsets(Engine& engine, glm::vec4 leftBottomRightTop) {
    // Anything but a finite, non-negative inset counts as none.
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(leftBottomRightTop[i]) || leftBottomRightTop[i] < 0.0f) leftBottomRightTop[i] = 0.0f;
    }
    Service(engine).safeInsets = leftBottomRightTop;  // each canvas compares it at its next refresh
}

glm::vec4 SafeInsets(Engine& engine) { return Service(engine).safeInsets; }

void ActiveCanvases(Engine& engine, std::vector<Canvas*>& out) {
    out.clear();
    for (const Ref<Canvas>& c : Service(engine).canvases) {
        if (Canvas* canvas = c.get(); canvas && canvas->isActiveAndEnabled()) out.push_back(canvas);
    }
    // Insertion sort: stable, and no buffer to allocate for the handful of canvases.
    for (std::size_t i = 1; i < out.size(); ++i) {
        for (std::size_t j = i; j > 0 && out[j - 1]->sortOrder > out[j]->sortOrder; --j) std::swap(out[j - 1], out[j]);
    }
}

// Items come out back to front: lowest canvas first, and within a canvas in list order, so a later
// item is painted over an earlier one.
void CollectDrawList(Engine& engine, glm::vec2 screen, std::vector<DrawItem>& out) {
    out.clear();
    static std::vector<Canvas*> canvases;  // reused: a backend asks every frame (main thread only)
    ActiveCanvases(engine, canvases);
    for (Canvas* canvas : canvases) {
        canvas->Refresh(screen);
        // Refresh may only have postponed the comparison of fields; it has to be done before the
        // rects are read below.
        canvas->CheckFields();
        const float scale = canvas->ScaleFor(screen);
        for (const Element* e : canvas->elements()) {
            if (e->opacity() <= 0.0f) continue;
            DrawItem item;
            item.rect = e->rect();
            item.element = e;
            if (e->kind() == kKindImage) {
                const auto* image = static_cast<const Image*>(e);
                item.kind = DrawItem::Kind::Image;
                item.color = image->color();
                item.fillAmount = image->fillAmount();
                const float half = 0.5f * std::min(item.rect.size.x, item.rect.size.y);
                // No more than half the shorter side: a 40x20 image with a scaled radius of 16
                // gets 10.
                item.cornerRadius = std::clamp(image->cornerRadius * scale, 0.0f, half);
            } else if (e->kind() == kKindText) {
                const auto* text = static_cast<const Text*>(e);
                if (text->text().empty()) continue;
                item.kind = DrawItem::Kind::Text;
                item.color = text->color();
                // Points at the element's own string, as item.element points at the element: the
                // list is to be used before either changes.
                item.text = &text->text();
                item.fontSize = text->fontSize * scale;
                item.alignment = text->alignment;
            } else {
                // A plain element takes part in layout and hit tests but draws nothing.
                continue;
            }
            item.color.a *= e->opacity();
            if (item.color.a <= 0.0f) continue;
            // Only for what is drawn: finding the control walks up the hierarchy.
            if (item.kind == DrawItem::Kind::Image) {
                // As the control is looked for upwards, images nested inside a pressed button show
                // as pressed too.
                const Control* control = ControlOf(*e);
                item.pressed = control && control->pressed();
            }
            out.push_back(item);
        }
    }
}

Element* FindElement(Engine& engine, std::string_view name) {
    std::vector<Canvas*> canvases;
    CanvasesTopFirst(engine, canvases);
    for (Canvas* canvas : canvases) {
        // Where names repeat, the topmost canvas wins, and within it the element listed first.
        for (Element* e : canvas->elements()) {
            if (e->gameObject().name() == name && e->gameObject().activeInHierarchy()) return e;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- dispatcher

void EventSystem::OnActivated() { UiService::Add(Service(engine()).eventSystems, this); }

void EventSystem::OnDeactivated() {
    UiService::Remove(Service(engine()).eventSystems, this);
    // Otherwise the control would go on being drawn as pressed, since no release will reach this
    // dispatcher.
    if (Control* held = pressedControl_.get()) held->pressed_ = false;
    pressedElement_.Reset();
    pressedControl_.Reset();
    Focus(nullptr);
}

Element* EventSystem::HitTest(glm::vec2 pixel) const {
    // Before walking the lists: bringing a rect up to date may lay a canvas out again.
    if (Element::rectsUnchecked_) Element::CheckRects(engine());
    CanvasesTopFirst(engine(), scratch_);
    for (Canvas* canvas : scratch_) {
        const auto& list = canvas->elements();
        // Backwards, so what is drawn last is hit first. An element needs no control to be hit, so
        // a plain panel covers what lies beneath it.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            Element* e = *it;
            if (!e->receivesPresses || !e->isActiveAndEnabled() || !e->rect().Contains(pixel)) continue;
            if (BlocksPresses(*e)) return e;
        }
    }
    return nullptr;
}

void EventSystem::Focus(TextField* field) {
    if (TextField* old = focused_.get(); old && old != field) old->focused_ = false;
    focused_ = field;
    if (field) field->focused_ = true;
}

// Edits a copy and sets it once, so a frame's typing raises at most one event: "b", backspace, "c"
// typed after "a" goes from "a" straight to "ac".
void EventSystem::TypeInto(TextField& field, const std::string& typed) {
    std::string next = field.text();
    for (char c : typed) {
        if (c == '\b') {
            // Erase one whole character, continuation bytes included.
            while (!next.empty() && (static_cast<unsigned char>(next.back()) & 0xC0) == 0x80) next.pop_back();
            if (!next.empty()) next.pop_back();
        } else if (c == '\n' || c == '\r') {
            // Enter ends the editing: what was typed before it is kept, the rest is dropped.
            Focus(nullptr);
            break;
        } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
            // Bytes from 0x80 up pass as parts of UTF-8 characters; without the unsigned cast they
            // could be negative and fail the test.
            next += c;
        }
    }
    field.SetText(next);
}

void EventSystem::Dispatch(Input& input) {
    for (const auto& s : SortedCanvases(engine())) s.canvas->Refresh(input.screenSize());

    // Actions by name first: they stand for taps made before this frame's pointer input.
    // Moved out, since a handler may queue more (those wait for the next frame).
    if (!input.uiActions().empty()) {
        std::vector<NamedUiAction> actions;
        actions.swap(input.uiActions());
        for (const NamedUiAction& a : actions) {
            switch (a.kind) {
                case NamedUiAction::Kind::Press: Press(a.element); break;
                case NamedUiAction::Kind::Slide: Slide(a.element, a.value); break;
                case NamedUiAction::Kind::Type: Type(a.element, a.text); break;
            }
            // A handler may have switched screens: lay out again for the next action.
            for (const auto& s : SortedCanvases(engine())) s.canvas->Refresh(input.screenSize());
        }
        if (!isActiveAndEnabled()) return;  // a handler switched the dispatcher off
    }

    const glm::vec2 p = input.PointerPosition();
    if (input.RawPointerPressed()) {
        // Lets go of an earlier press whose release never arrived, so no two controls are held at
        // once.
        if (Control* held = pressedControl_.get()) held->pressed_ = false;
        pressedElement_.Reset();
        pressedControl_.Reset();
        if (Element* hit = HitTest(p)) {
            // Claimed for any element hit, even one with no control that can act.
            input.ClaimPointer();
            pressedElement_ = hit;
            Control* control = ControlOf(*hit);
            if (control && CanAct(*control)) {
                pressedControl_ = control;
                control->pressed_ = true;
                Focus(dynamic_cast<TextField*>(control));
                control->PointerDown(p, hit->rect());
            } else {
                Focus(nullptr);
            }
        } else {
            Focus(nullptr);
        }
    }
    if (input.pointerClaimed()) {
        // Read afresh through the references, as PointerDown may have run handlers that removed
        // either one.
        Element* area = pressedElement_.get();
        Control* control = pressedControl_.get();
        // Not in the frame of the press itself, where PointerDown has already been given this
        // position.
        if (control && area && input.RawPointerHeld() && !input.RawPointerPressed()) control->PointerDrag(p, area->rect());
        if (input.RawPointerReleased()) {
            // Checked again, since the control may have been switched off while it was held.
            if (control && area && CanAct(*control)) {
                Element* over = HitTest(p);
                // The release may be over a different element as long as it leads to the same
                // control: pressing a button's label and letting go on its background is a click,
                // sliding off the button is not.
                if (over && ControlOf(*over) == control) control->Click();
            }
            if (control) control->pressed_ = false;
            pressedElement_.Reset();
            pressedControl_.Reset();
        }
    }

    if (TextField* field = focused_.get()) {
        if (!field->isActiveAndEnabled()) {
            Focus(nullptr);
        } else {
            // Keys are claimed as long as a field has focus, even in frames without typing. A
            // field focused by a press earlier in this call already receives this frame's text.
            input.ClaimKeys();
            if (!input.typedText().empty()) TypeInto(*field, input.typedText());
        }
    }
}

Element* EventSystem::Reachable(std::string_view name) const {
    Element* target = FindElement(engine(), name);
    if (!target) {
        log::Warning("No interface element to press: " + std::string(name));
        return nullptr;
    }
    Element* top = HitTest(target->rect().center());
    Control* want = ControlOf(*target);
    // Tested at the target's centre, as a tap would be. Another element on top is accepted if it
    // belongs to the same control, such as a label lying over its button.
    if (top != target && !(top && want && ControlOf(*top) == want)) {
        log::Warning("Interface element " + std::string(name) + " is covered" +
                     (top ? " by " + top->gameObject().name() : std::string(" or takes no presses")));
        return nullptr;
    }
    return target;
}

bool EventSystem::Press(std::string_view name) {
    Element* target = Reachable(name);
    if (!target) return false;
    Control* control = ControlOf(*target);
    if (!control || !CanAct(*control)) {
        // As with a real press on something that cannot act, the text field loses focus.
        Focus(nullptr);
        return false;
    }
    const glm::vec2 c = target->rect().center();
    Focus(dynamic_cast<TextField*>(control));
    control->PointerDown(c, target->rect());
    control->Click();
    return true;
}

bool EventSystem::Slide(std::string_view name, float value) {
    Element* target = Reachable(name);
    if (!target) return false;
    auto* slider = dynamic_cast<Slider*>(ControlOf(*target));
    if (!slider || !CanAct(*slider)) {
        log::Warning("Interface element " + std::string(name) + " is no slider that can move");
        return false;
    }
    // The value is in the slider's own units, not a fraction from 0 to 1, and is clamped. The
    // result is true even if nothing changed.
    slider->SetValue(value);
    return true;
}

bool EventSystem::Type(std::string_view name, std::string_view text) {
    Element* target = Reachable(name);
    if (!target) return false;
    auto* field = dynamic_cast<TextField*>(ControlOf(*target));
    if (!field || !CanAct(*field)) {
        log::Warning("Interface element " + std::string(name) + " is no text field that takes typing");
        return false;
    }
    Focus(field);
    // Replaces the whole text, where TypeInto edits it, and does not treat backspace or Enter
    // specially. The field keeps the focus afterwards.
    field->SetText(text);
    return true;
}

}  // namespace engine::ui
