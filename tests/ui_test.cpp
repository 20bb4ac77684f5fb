// engine/ui: layout across screen shapes, opacity, the draw list, and the dispatcher:
// topmost element first, presses claimed from the game, controls, named actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/core.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"

namespace {

using namespace engine::ui;

// A probe that records the pointer as game code sees it.
class PointerProbe : public engine::Component {
public:
    int presses = 0, releases = 0, heldFrames = 0;
    std::function<void()> duringStep;  // run once, in the next frame step

protected:
    void OnFrame() override {
        if (duringStep) std::exchange(duringStep, nullptr)();
        const engine::Input& in = engine().input();
        presses += in.PointerPressed();
        releases += in.PointerReleased();
        heldFrames += in.PointerHeld();
    }
};

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        engine::log::SetEcho(false);
        engine::log::Clear();
        canvasObject = &engine.CreateObject("Canvas");
        canvas = &canvasObject->AddComponent<Canvas>();
        system = &engine.CreateObject("EventSystem").AddComponent<EventSystem>();
        probe = &engine.CreateObject("Runner").AddComponent<PointerProbe>();
    }
    template <class T>
    T& Add(const char* name, glm::vec2 anchor, glm::vec2 position, glm::vec2 size, engine::GameObject* parent = nullptr) {
        engine::GameObject& o = engine.CreateObject(name, &(parent ? parent : canvasObject)->transform());
        T& e = o.AddComponent<T>();
        e.AnchorAt(anchor);
        e.position = position;
        e.size = size;
        return e;
    }
    Button& AddButton(const char* name, glm::vec2 anchor, glm::vec2 position, glm::vec2 size, int& clicks) {
        Image& face = Add<Image>(name, anchor, position, size);
        Button& b = face.gameObject().AddComponent<Button>();
        b.onClick.Add([&clicks] { ++clicks; });
        return b;
    }
    void Step() { engine.Step(1.0f / 60.0f); }
    void Tap(glm::vec2 p) {
        engine.input().PointerDown(p);
        Step();
        engine.input().PointerUp(p);
        Step();
    }

    engine::Engine engine;
    engine::GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    EventSystem* system = nullptr;
    PointerProbe* probe = nullptr;
};

TEST_F(UiTest, AnchoredElementsKeepToTheirEdgesOnPhoneAndDesktopScreens) {
    Element& corner = Add<Element>("Corner", {1, 1}, {-70, -70}, {140, 140});
    Element& center = Add<Element>("Center", {0.5f, 0.5f}, {0, 100}, {600, 200});
    Element& bar = Add<Element>("Bar", {0.5f, 0}, {0, 170}, {720, 60});
    Element& child = Add<Element>("Child", {0, 0}, {10, 0}, {50, 50}, &center.gameObject());
    Element& full = Add<Element>("Full", {0, 0}, {0, 0}, {0, 0});
    full.Stretch(20);

    struct Case {
        glm::vec2 screen;
        float scale;
    } cases[] = {{{1080, 1920}, 1.0f}, {{540, 960}, 0.5f}, {{1080, 2340}, 1.0f}, {{1920, 1080}, 0.5625f}};
    for (const Case& c : cases) {
        canvas->Layout(c.screen);
        const float s = c.scale;
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        EXPECT_FLOAT_EQ(canvas->ScaleFor(c.screen), s);
        // The corner button stays in the corner, inset by the same scaled amount.
        EXPECT_FLOAT_EQ(corner.rect().max().x, c.screen.x - 70 * s);
        EXPECT_FLOAT_EQ(corner.rect().max().y, c.screen.y - 70 * s);
        EXPECT_FLOAT_EQ(corner.rect().size.x, 140 * s);
        EXPECT_FLOAT_EQ(center.rect().center().x, c.screen.x / 2);
        EXPECT_FLOAT_EQ(center.rect().center().y, c.screen.y / 2 + 100 * s);
        EXPECT_FLOAT_EQ(bar.rect().min.y, 170 * s);
        EXPECT_FLOAT_EQ(child.rect().min.x, center.rect().min.x + 10 * s);
        EXPECT_FLOAT_EQ(full.rect().size.x, c.screen.x - 40 * s);
        EXPECT_FLOAT_EQ(full.rect().size.y, c.screen.y - 40 * s);
        // Nothing authored for the phone leaves the screen.
        for (const Element* e : canvas->elements()) {
            EXPECT_GE(e->rect().min.x, 0.0f);
            EXPECT_LE(e->rect().max().x, c.screen.x + 1e-3f);
        }
    }
}

// Whatever is changed between two frame steps, through any property or the hierarchy, the
// next step's layout shows it (the guard for any cache of the layout).
TEST_F(UiTest, EveryChangeShowsInTheNextLayout) {
    engine::GameObject& otherParent = engine.CreateObject("Other", &canvasObject->transform());
    Element& other = otherParent.AddComponent<Element>();
    other.AnchorAt({0, 0});
    other.size = {200, 200};
    Element& box = Add<Element>("Box", {0.5f, 0.5f}, {0, 0}, {100, 100});
    Group& group = box.gameObject().AddComponent<Group>();
    SetSafeInsets(engine, {0, 0, 0, 300});  // a notch over the top 300 pixels
    struct Change {
        const char* what;
        std::function<void()> apply;
        Rect rect;
        float opacity;
    };
    const Change changes[] = {
        {"position", [&] { box.position = {10, 20}; }, {{500, 930}, {100, 100}}, 1.0f},
        {"size", [&] { box.size = {300, 100}; }, {{400, 930}, {300, 100}}, 1.0f},
        {"pivot", [&] { box.pivot = {0, 0}; }, {{550, 980}, {300, 100}}, 1.0f},
        {"anchors", [&] { box.anchorMin = box.anchorMax = {0, 0}; }, {{10, 20}, {300, 100}}, 1.0f},
        {"stretched", [&] { box.Stretch(10); }, {{10, 10}, {1060, 1900}}, 1.0f},
        {"safe area", [&] { box.keepsToSafeArea = true; }, {{10, 10}, {1060, 1600}}, 1.0f},
        {"group opacity", [&] { group.SetOpacity(0.5f); }, {{10, 10}, {1060, 1600}}, 0.5f},
        {"parent", [&] { box.transform().SetParent(&otherParent.transform(), false); }, {{10, 10}, {180, 180}}, 0.5f},
        {"screen", [&] { engine.input().SetScreenSize({540, 960}); }, {{5, 5}, {90, 90}}, 0.5f},
    };
    for (const Change& c : changes) {
        c.apply();
        Step();
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(box.rect().min.x, c.rect.min.x);
        EXPECT_FLOAT_EQ(box.rect().min.y, c.rect.min.y);
        EXPECT_FLOAT_EQ(box.rect().size.x, c.rect.size.x);
        EXPECT_FLOAT_EQ(box.rect().size.y, c.rect.size.y);
        EXPECT_FLOAT_EQ(box.opacity(), c.opacity);
    }
    // Hidden (its object, or its element switched off), it is not laid out; shown, it is again.
    auto listed = [&] { return std::find(canvas->elements().begin(), canvas->elements().end(), &box) != canvas->elements().end(); };
    ASSERT_TRUE(listed());
    box.gameObject().SetActive(false);
    Step();
    EXPECT_FALSE(listed());
    box.gameObject().SetActive(true);
    box.SetEnabled(false);
    Step();
    EXPECT_FALSE(listed());
    box.SetEnabled(true);
    Step();
    EXPECT_TRUE(listed());
}

// What the interface shows after a step: the listed elements in draw order, their rects
// and opacities, and the draw list.
struct Shown {
    std::vector<const Element*> order;
    std::vector<Rect> rects;
    std::vector<float> opacities;
    std::vector<DrawItem> draws;
    std::vector<std::string> texts;  // copied: a draw item points at the live text
};

Shown ShownNow(engine::Engine& engine, const Canvas& canvas) {
    Shown s;
    // The list first: reading a rect may bring the layout up to date.
    s.order.assign(canvas.elements().begin(), canvas.elements().end());
    for (const Element* e : s.order) {
        s.rects.push_back(e->rect());
        s.opacities.push_back(e->opacity());
    }
    CollectDrawList(engine, engine.input().screenSize(), s.draws);
    for (const DrawItem& d : s.draws) s.texts.push_back(d.text ? *d.text : "");
    return s;
}

bool SameRect(const Rect& a, const Rect& b) { return a.min == b.min && a.size == b.size; }

bool SameShown(const Shown& a, const Shown& b) {
    if (a.order != b.order || a.opacities != b.opacities || a.texts != b.texts || a.draws.size() != b.draws.size()) return false;
    for (std::size_t i = 0; i < a.rects.size(); ++i) {
        if (!SameRect(a.rects[i], b.rects[i])) return false;
    }
    for (std::size_t i = 0; i < a.draws.size(); ++i) {
        const DrawItem &x = a.draws[i], &y = b.draws[i];
        if (x.kind != y.kind || !SameRect(x.rect, y.rect) || x.color != y.color || x.fillAmount != y.fillAmount ||
            x.cornerRadius != y.cornerRadius || x.fontSize != y.fontSize || x.element != y.element)
            return false;
    }
    return true;
}

// A layout kept from step to step shows the same as one made afresh, whatever changed in
// between: each input the layout or the draw list reads, changed alone between two steps
// (each case changes what is shown, and the next step matches a fresh layout).
TEST_F(UiTest, AKeptLayoutShowsWhatAFreshOneWouldAfterEveryChange) {
    engine::GameObject& holder = engine.CreateObject("Holder");
    canvasObject->transform().SetParent(&holder.transform(), false);
    Group& above = holder.AddComponent<Group>();
    Element& panel = Add<Element>("Panel", {0.5f, 0.5f}, {0, 0}, {600, 600});
    panel.keepsToSafeArea = true;
    Group& panelGroup = panel.gameObject().AddComponent<Group>();
    panelGroup.SetOpacity(0.8f);
    Image& box = Add<Image>("Box", {0, 0}, {60, 60}, {100, 100}, &panel.gameObject());
    Text& label = Add<Text>("Label", {0.5f, 1}, {0, -50}, {400, 80}, &panel.gameObject());
    label.SetText("LABEL");
    engine::GameObject& container = engine.CreateObject("Container", &panel.transform());
    Add<Image>("Inner", {1, 1}, {-40, -40}, {80, 80}, &container);
    engine::GameObject* added = nullptr;
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"a parent's position reaches its children", [&] { panel.position = {50, -40}; }},
        {"a parent's size", [&] { panel.size = {700, 500}; }},
        {"a child added", [&] { added = &Add<Image>("Added", {0.5f, 0.5f}, {0, 0}, {50, 50}, &panel.gameObject()).gameObject(); }},
        {"a child destroyed", [&] { engine.Destroy(*added); }},
        {"children reordered", [&] {
             box.transform().SetParent(&holder.transform(), false);  // back in as the last child
             box.transform().SetParent(&panel.transform(), false);
         }},
        {"an object without an element switched off", [&] { container.SetActive(false); }},
        {"and on again", [&] { container.SetActive(true); }},
        {"an element added to an object with children", [&] { container.AddComponent<Element>().AnchorAt({0, 0}); }},
        {"an element switched off", [&] { box.SetEnabled(false); }},
        {"and on again", [&] { box.SetEnabled(true); }},
        {"a text's content", [&] { label.SetText("CHANGED"); }},
        {"a font size", [&] { label.fontSize = 30; }},
        {"an image's colour and fill", [&] {
             box.SetColor({0, 1, 0, 1});
             box.SetFillAmount(0.3f);
         }},
        {"a corner radius", [&] { box.cornerRadius = 20; }},
        {"the safe insets", [&] { SetSafeInsets(engine, {0, 0, 0, 400}); }},
        {"the canvas's edge margin", [&] { canvas->edgeMargin = 0.2f; }},
        {"the canvas's reference size", [&] { canvas->referenceSize = {540, 960}; }},
        {"a group above the canvas", [&] { above.SetOpacity(0.5f); }},
        {"a group inside destroyed", [&] { engine.Destroy(panelGroup); }},
        {"a group added inside", [&] { box.gameObject().AddComponent<Group>().SetOpacity(0.25f); }},
        {"the screen", [&] { engine.input().SetScreenSize({720, 1280}); }},
    };
    Step();
    Shown before = ShownNow(engine, *canvas);
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        Step();
        const Shown kept = ShownNow(engine, *canvas);
        canvas->Layout(engine.input().screenSize());
        const Shown fresh = ShownNow(engine, *canvas);
        EXPECT_FALSE(SameShown(kept, before)) << "the case changes nothing shown";
        EXPECT_TRUE(SameShown(kept, fresh));
        before = fresh;
    }

    // A button moved between steps, with no pointer event meanwhile, is hit where it is now.
    int clicks = 0;
    Button& button = AddButton("Button", {0.5f, 0}, {0, 150}, {200, 100}, clicks);
    Step();
    Step();
    button.gameObject().GetComponent<Image>()->position = {0, 400};
    Step();
    Tap({360, 400 * canvas->ScaleFor({720, 1280})});
    EXPECT_EQ(clicks, 1);
}

// Between two steps the canvases' lists are the last layout's; a tool reading them then (the
// sim's press queue asks FindElement for a button before each frame) must never meet an
// element freed since, nor one switched off.
TEST_F(UiTest, AListReadBetweenStepsHoldsNoElementGoneSince) {
    Image& stays = Add<Image>("Stays", {0.5f, 0.5f}, {0, 0}, {100, 100});
    Image& freed = Add<Image>("Freed", {0.5f, 0.5f}, {0, 150}, {100, 100});
    Image& hidden = Add<Image>("Hidden", {0.5f, 0.5f}, {0, -150}, {100, 100});
    Image& child = Add<Image>("Child", {0.5f, 0.5f}, {0, 0}, {50, 50}, &hidden.gameObject());
    Step();
    ASSERT_EQ(canvas->elements().size(), 4u);
    const Element* gone[] = {&freed, &hidden, &child};
    // Done by the game during a step, after the dispatch has laid the canvas out.
    probe->duringStep = [&] {
        engine.Destroy(freed.gameObject());
        hidden.gameObject().SetActive(false);  // its child goes with it
    };
    Step();  // the destroyed object is freed at the end of this step
    for (const Element* e : canvas->elements()) {
        for (const Element* g : gone) EXPECT_NE(e, g);
    }
    EXPECT_EQ(engine::ui::FindElement(engine, "Stays"), &stays);
    EXPECT_EQ(engine::ui::FindElement(engine, "Freed"), nullptr);
    EXPECT_EQ(engine::ui::FindElement(engine, "Child"), nullptr);
}

TEST_F(UiTest, DrawListHasVisibleImagesAndTextsInDrawOrderWithGroupOpacity) {
    engine::GameObject& groupObject = engine.CreateObject("Group", &canvasObject->transform());
    groupObject.AddComponent<Element>().Stretch();
    Group& group = groupObject.AddComponent<Group>();
    Image& back = Add<Image>("Back", {0.5f, 0.5f}, {0, 0}, {400, 400}, &groupObject);
    back.SetColor({1, 0, 0, 1});
    back.SetFillAmount(0.25f);
    Text& label = Add<Text>("Label", {0.5f, 0.5f}, {0, 0}, {400, 100}, &groupObject);
    label.SetText("HELLO");
    label.fontSize = 80;
    Add<Text>("Empty", {0.5f, 0.5f}, {0, 0}, {10, 10});
    Image& invisible = Add<Image>("Invisible", {0, 0}, {0, 0}, {10, 10});
    invisible.SetColor({1, 1, 1, 0});

    group.SetOpacity(0.5f);
    std::vector<DrawItem> items;
    CollectDrawList(engine, {540, 960}, items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, DrawItem::Kind::Image);
    EXPECT_EQ(items[0].color, glm::vec4(1, 0, 0, 0.5f));
    EXPECT_FLOAT_EQ(items[0].fillAmount, 0.25f);
    EXPECT_FLOAT_EQ(items[0].rect.size.x, 200.0f);
    EXPECT_EQ(items[1].kind, DrawItem::Kind::Text);
    EXPECT_EQ(*items[1].text, "HELLO");
    EXPECT_FLOAT_EQ(items[1].fontSize, 40.0f);

    group.SetOpacity(0.0f);  // hidden, and so are its descendants
    CollectDrawList(engine, {540, 960}, items);
    EXPECT_TRUE(items.empty());
    groupObject.SetActive(false);
    group.SetOpacity(1.0f);
    CollectDrawList(engine, {540, 960}, items);
    EXPECT_TRUE(items.empty());
}

// Groups on the canvas's own object and above it dim the whole tree; a group that is
// destroyed no longer counts, and only an object's first group does.
TEST_F(UiTest, GroupsOnAndAboveTheCanvasDimEveryElement) {
    engine::GameObject& holder = engine.CreateObject("Holder");
    canvasObject->transform().SetParent(&holder.transform(), false);
    Group& outer = holder.AddComponent<Group>();
    Group& own = canvasObject->AddComponent<Group>();
    Group& second = canvasObject->AddComponent<Group>();  // not the first: ignored
    second.SetOpacity(0.1f);
    const Image& face = Add<Image>("Face", {0.5f, 0.5f}, {0, 0}, {100, 100});
    outer.SetOpacity(0.5f);
    own.SetOpacity(0.5f);
    Step();
    EXPECT_FLOAT_EQ(face.opacity(), 0.25f);
    engine.Destroy(own);
    Step();
    EXPECT_FLOAT_EQ(face.opacity(), 0.05f) << "the second group is the first one now";
    engine.Destroy(second);
    Step();
    EXPECT_FLOAT_EQ(face.opacity(), 0.5f);
}

TEST_F(UiTest, PressOnAButtonNeverReachesTheGameAndPressElsewhereDoes) {
    int clicks = 0;
    AddButton("Button", {0.5f, 0.5f}, {0, 0}, {200, 200}, clicks);
    const glm::vec2 onButton{540, 960}, offButton{100, 100};

    // Down, drag off and back, up: the whole press is the interface's.
    engine.input().PointerDown(onButton);
    Step();
    engine.input().PointerMove(offButton);
    Step();
    engine.input().PointerMove(onButton);
    engine.input().PointerUp(onButton);
    Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(probe->presses + probe->releases + probe->heldFrames, 0);

    // A tap within one frame is claimed too.
    engine.input().PointerDown(onButton);
    engine.input().PointerUp(onButton);
    Step();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(probe->presses, 0);

    // Elsewhere the game gets the press, even when released over the button.
    engine.input().PointerDown(offButton);
    Step();
    engine.input().PointerMove(onButton);
    engine.input().PointerUp(onButton);
    Step();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(probe->presses, 1);
    EXPECT_EQ(probe->releases, 1);

    // Pressed on the button, released off it: no click, still claimed.
    engine.input().PointerDown(onButton);
    Step();
    engine.input().PointerUp(offButton);
    Step();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(probe->releases, 1);
}

TEST_F(UiTest, TheTopmostElementTakesThePressAndGroupsSwitchControls) {
    int lower = 0, upper = 0;
    AddButton("Lower", {0.5f, 0.5f}, {0, 0}, {400, 400}, lower);
    Button& top = AddButton("Upper", {0.5f, 0.5f}, {0, 0}, {200, 200}, upper);
    Tap({540, 960});
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(lower, 0);
    Tap({540 + 150, 960});  // only the lower one is there
    EXPECT_EQ(lower, 1);

    // A higher canvas wins over a later element of a lower one.
    engine::GameObject& overlay = engine.CreateObject("Overlay");
    overlay.AddComponent<Canvas>().sortOrder = 5;
    engine::GameObject& shieldObject = engine.CreateObject("Shield", &overlay.transform());
    shieldObject.AddComponent<Image>().Stretch();
    Tap({540, 960});
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(probe->presses, 0);  // the shield claims it
    EXPECT_FALSE(system->Press("Upper"));
    EXPECT_TRUE(engine::log::Contains(engine::log::Level::Warning, "Interface element Upper is covered by Shield"));
    shieldObject.AddComponent<Group>().blocksPresses = false;
    Tap({540, 960});
    EXPECT_EQ(upper, 2);

    // A non-interactable group keeps its controls still, yet shields the game.
    top.gameObject().AddComponent<Group>().interactable = false;
    Tap({540, 960});
    EXPECT_EQ(upper, 2);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(probe->presses, 0);
}

TEST_F(UiTest, NamedActionsGoThroughTheDispatcher) {
    int clicks = 0;
    Button& button = AddButton("ButtonStart", {0.5f, 0.5f}, {0, 0}, {200, 200}, clicks);
    Image& track = Add<Image>("Slider", {0.5f, 0}, {0, 200}, {800, 60});
    Slider& slider = track.gameObject().AddComponent<Slider>();
    slider.minValue = 0;
    slider.maxValue = 10;
    slider.wholeNumbers = true;
    std::vector<float> values;
    slider.onValueChanged.Add([&](float v) { values.push_back(v); });
    Image& box = Add<Image>("Field", {0.5f, 1}, {0, -200}, {600, 100});
    TextField& field = box.gameObject().AddComponent<TextField>();
    Text& shown = Add<Text>("Shown", {0.5f, 0.5f}, {0, 0}, {600, 100}, &box.gameObject());
    field.textComponent = shown;
    field.password = true;
    field.characterLimit = 8;
    std::string typed;
    field.onValueChanged.Add([&](const std::string& t) { typed = t; });

    engine.input().QueueUiAction({engine::NamedUiAction::Kind::Press, "ButtonStart", 0, {}});
    engine.input().QueueUiAction({engine::NamedUiAction::Kind::Slide, "Slider", 6.6f, {}});
    engine.input().QueueUiAction({engine::NamedUiAction::Kind::Slide, "Slider", 42.0f, {}});
    engine.input().QueueUiAction({engine::NamedUiAction::Kind::Type, "Field", 0, "abcd123456"});
    Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(values, (std::vector<float>{7, 10}));  // rounded, then clamped
    EXPECT_EQ(typed, "abcd1234");                     // clipped to the limit
    EXPECT_EQ(shown.text(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_EQ(system->focusedField(), &field);
    EXPECT_EQ(probe->presses, 0);

    // Typing goes to the focused field.
    engine.input().TypeText("\b\bX");
    Step();
    EXPECT_EQ(typed, "abcd12X");

    // Missing or hidden elements are refused with a warning.
    button.gameObject().SetActive(false);
    Step();
    EXPECT_FALSE(system->Press("ButtonStart"));
    EXPECT_FALSE(system->Press("Nothing"));
    EXPECT_TRUE(engine::log::Contains(engine::log::Level::Warning, "No interface element to press: Nothing"));

    // A real drag moves the slider from the press on.
    const Rect r = track.rect();
    engine.input().PointerDown({r.min.x, r.center().y});
    Step();
    EXPECT_EQ(slider.value(), 0.0f);
    engine.input().PointerMove({r.min.x + r.size.x * 0.31f, r.center().y});
    Step();
    EXPECT_EQ(slider.value(), 3.0f);
    engine.input().PointerUp({r.min.x + r.size.x * 0.31f, r.center().y});
    Step();
    EXPECT_EQ(probe->presses, 0);
    EXPECT_EQ(system->focusedField(), nullptr);  // a press elsewhere takes the focus away
}

// Keys reach the game unless a text field has the focus.
class KeyProbe : public engine::Component {
public:
    int resets = 0;

protected:
    void OnFrame() override { resets += engine().input().KeyDown(engine::Key::R); }
};

TEST_F(UiTest, AFocusedTextFieldKeepsKeysFromTheGame) {
    KeyProbe& keys = engine.CreateObject("Keys").AddComponent<KeyProbe>();
    Image& box = Add<Image>("Field", {0.5f, 0.5f}, {0, 0}, {600, 100});
    box.gameObject().AddComponent<TextField>();
    engine.input().PressKey(engine::Key::R);
    Step();
    EXPECT_EQ(keys.resets, 1);
    Tap({540, 960});
    engine.input().PressKey(engine::Key::R);
    engine.input().TypeText("r");
    Step();
    EXPECT_EQ(keys.resets, 1);
    EXPECT_EQ(box.gameObject().GetComponent<TextField>()->text(), "r");
}

TEST_F(UiTest, TogglesFlipAndSlidersFillQuietlyWhenSetWithoutNotify) {
    Image& track = Add<Image>("Toggle", {0.5f, 0.5f}, {0, 0}, {200, 100});
    Toggle& toggle = track.gameObject().AddComponent<Toggle>();
    engine::GameObject& knob = engine.CreateObject("Knob", &track.transform());
    knob.AddComponent<Image>().receivesPresses = false;
    toggle.graphicOn = knob;
    toggle.SetIsOnWithoutNotify(false);
    std::vector<bool> changes;
    toggle.onValueChanged.Add([&](bool on) { changes.push_back(on); });
    Tap({540, 960});
    Tap({540, 960});
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(knob.activeSelf());

    Image& sliderTrack = Add<Image>("Slider", {0.5f, 0}, {0, 100}, {800, 60});
    Slider& slider = sliderTrack.gameObject().AddComponent<Slider>();
    engine::GameObject& fillObject = engine.CreateObject("Fill", &sliderTrack.transform());
    slider.fill = fillObject.AddComponent<Image>();
    slider.maxValue = 4;
    int notified = 0;
    slider.onValueChanged.Add([&](float) { ++notified; });
    slider.SetValueWithoutNotify(3);
    EXPECT_FLOAT_EQ(slider.fill->fillAmount(), 0.75f);
    slider.SetValue(3);  // no change, no handler
    EXPECT_EQ(notified, 0);
}

// The controls' own looks: a button is drawn pressed only while a finger holds it, a
// toggle's knob sits at its on or off end, a slider's thumb and fill follow its curve.
TEST_F(UiTest, ControlsShowWhatTheFingerDoes) {
    int clicks = 0;
    AddButton("Button", {0.5f, 0.5f}, {0, 0}, {200, 200}, clicks);
    auto pressedNow = [&] {
        std::vector<DrawItem> items;
        CollectDrawList(engine, {1080, 1920}, items);
        for (const DrawItem& i : items) {
            if (i.element && i.element->gameObject().name() == "Button") return i.pressed;
        }
        return false;
    };
    EXPECT_FALSE(pressedNow());
    engine.input().PointerDown({540, 960});
    Step();
    EXPECT_TRUE(pressedNow());
    engine.input().PointerMove({100, 100});  // dragged off: still held, still pressed
    Step();
    EXPECT_TRUE(pressedNow());
    engine.input().PointerUp({100, 100});
    Step();
    EXPECT_FALSE(pressedNow());
    EXPECT_EQ(clicks, 0);

    Image& track = Add<Image>("Toggle", {0.5f, 0.2f}, {0, 0}, {200, 100});
    Image& knob = Add<Image>("Knob", {0.5f, 0.5f}, {0, 0}, {80, 80}, &track.gameObject());
    Toggle& toggle = track.gameObject().AddComponent<Toggle>();
    toggle.knob = knob;
    toggle.knobTravel = 50.0f;
    toggle.SetIsOnWithoutNotify(false);
    EXPECT_EQ(knob.position.x, -50.0f);
    Step();  // laid out
    Tap(track.rect().center());
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(knob.position.x, 50.0f);
    // A sliding knob moves across over its time, by frame time.
    toggle.knobSeconds = 0.2f;
    toggle.gameObject().SetActive(false);
    toggle.gameObject().SetActive(true);
    Tap(track.rect().center());
    Step();
    EXPECT_FALSE(toggle.isOn());
    EXPECT_GT(knob.position.x, -50.0f);
    EXPECT_LT(knob.position.x, 50.0f);
    for (int i = 0; i < 12; ++i) Step();
    EXPECT_EQ(knob.position.x, -50.0f);

    // A square-law curve: a quarter of the value at half the width.
    Image& bar = Add<Image>("Slider", {0.5f, 0.8f}, {0, 0}, {800, 60});
    Image& thumb = Add<Image>("Thumb", {0.0f, 0.5f}, {0, 0}, {90, 90}, &bar.gameObject());
    Slider& slider = bar.gameObject().AddComponent<Slider>();
    slider.minValue = 0.0f;
    slider.maxValue = 100.0f;
    slider.thumb = thumb;
    slider.valueAtPosition = [](float t) { return 100.0f * t * t; };
    slider.positionOfValue = [](float v) { return std::sqrt(v / 100.0f); };
    Step();
    const Rect r = bar.rect();
    engine.input().PointerDown({r.min.x + r.size.x * 0.5f, r.center().y});
    Step();
    engine.input().PointerUp({r.min.x + r.size.x * 0.5f, r.center().y});
    Step();
    EXPECT_NEAR(slider.value(), 25.0f, 0.01f);
    EXPECT_NEAR(slider.normalizedValue(), 0.5f, 1e-4f);
    EXPECT_NEAR(thumb.anchorMin.x, 0.5f, 1e-4f);
    slider.SetValue(81.0f);
    EXPECT_NEAR(thumb.anchorMax.x, 0.9f, 1e-4f);
}

// The safe area: elements that keep to it stay clear of both the reported insets and the
// canvas's own margin, whichever is larger on each side; the rest still reach the edges.
TEST_F(UiTest, ElementsKeepClearOfTheSafeAreaAndTheEdgeMargin) {
    canvas->edgeMargin = 0.05f;
    Image& corner = Add<Image>("Corner", {1.0f, 1.0f}, {0, 0}, {100, 100});
    corner.keepsToSafeArea = true;
    Image& backdrop = Add<Image>("Backdrop", {0.5f, 0.5f}, {0, 0}, {0, 0});
    backdrop.Stretch();
    Step();
    // 5% of 1080 x 1920: 54 from the right, 96 from the top.
    EXPECT_FLOAT_EQ(corner.rect().max().x, 1080.0f - 54.0f);
    EXPECT_FLOAT_EQ(corner.rect().max().y, 1920.0f - 96.0f);
    SetSafeInsets(engine, {0.0f, 30.0f, 20.0f, 140.0f});  // a notch deeper than the margin
    Step();
    EXPECT_FLOAT_EQ(corner.rect().max().x, 1080.0f - 54.0f);
    EXPECT_FLOAT_EQ(corner.rect().max().y, 1920.0f - 140.0f);
    EXPECT_FLOAT_EQ(backdrop.rect().size.y, 1920.0f);
    SetSafeInsets(engine, {std::nanf(""), -5.0f, 0.0f, 0.0f});  // nonsense counts as none
    EXPECT_EQ(SafeInsets(engine), glm::vec4(0.0f));
}

}  // namespace
