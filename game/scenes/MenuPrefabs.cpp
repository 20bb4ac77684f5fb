/*
 * Builds the interface as a tree of objects in code and hands the controls to the components that
 * run it. BuildScreens makes one canvas, has a builder add each screen, links the parts that cross
 * screens and then gives the whole set to the MenuManager. Each builder adds its component before
 * the controls that are stored in its fields or bound to its methods. The screens and the settings
 * panel start hidden. The splash and the reminder planner are root objects of their own, made
 * apart from BuildScreens.
 */
#include "game/scenes/MenuPrefabs.h"

#include <string>

#include "game/flow/MenuGameComplete.h"
#include "game/flow/MenuGameOver.h"
#include "game/flow/MenuGameplay.h"
#include "game/flow/MenuMain.h"
#include "game/flow/MenuManager.h"
#include "game/flow/MenuSettings.h"
#include "game/common/Tuning.h"
#include "game/flow/NotificationManager.h"
#include "game/flow/ScreenFade.h"
#include "game/scenes/UiKit.h"

namespace game::prefabs {
namespace {

using namespace uikit;
using engine::GameObject;
using engine::ui::Align;
using engine::ui::Group;
using engine::ui::Image;
using engine::ui::Text;

// The screen fades in each time it is switched on, instead of a hard cut.
void FadesIn(GameObject& screen) {
    ScreenFade& fade = screen.AddComponent<ScreenFade>();
    fade.group = screen.AddComponent<Group>();
    fade.seconds = tuning::kScreenFadeSeconds;
}

// A centred bar with a fill child that is the gauge itself.
Image& Gauge(engine::Engine& e, GameObject& parent, const char* name, const char* fillName, glm::vec4 fillColor, glm::vec2 anchor,
             glm::vec2 position, glm::vec2 size, glm::vec4 trackColor = colors::kTrack) {
    // A dark frame around the track, so a bar in the runner's colour still reads over a
    // wall of that colour.
    const std::string frame = std::string(name) + "Frame";
    // The frame is made before the track, so it lies behind it. It is 14 larger in width and in
    // height: a bar of 560 x 40 gets a frame of 574 x 54.
    Decor(e, parent, frame.c_str(), colors::kGaugeFrame, anchor, position, size + glm::vec2(14.0f));
    Image& track = Decor(e, parent, name, trackColor, anchor, position, size);
    // The fill is a child of the track and stretches over it, so its zero size is only a
    // placeholder. BuildMenuGameplay finds the track again as the parent of the returned image, so
    // this nesting has to stay.
    Image& fill = Decor(e, track.gameObject(), fillName, fillColor, kCenter, {0, 0}, {0, 0});
    fill.Stretch();
    return fill;
}

// The rows hang from the top of the card at hand-set heights, the toggles 140 apart, so a new row
// means moving the ones after it.
GameObject& BuildSettings(engine::Engine& e, GameObject& parent) {
    GameObject& panel = Panel(e, parent, "MenuSettings");
    FadesIn(panel);
    Backdrop(e, panel, "Shade", colors::kShade);
    Image& card = Place<Image>(e, panel, "Card", kCenter, {0, 0}, {900, 1560});
    card.SetColor(colors::kCard);
    card.cornerRadius = kCardCorner;
    GameObject& c = card.gameObject();
    Label(e, c, "Title", "SETTINGS", 80, kTop, {0, -60}, {800, 110});

    MenuSettings& settings = panel.AddComponent<MenuSettings>();
    auto rowLabel = [&](const char* name, const char* text, float y) -> Text& {
        Text& t = Label(e, c, name, text, 54, kTopLeft, {60, y}, {460, 100});
        t.alignment = Align::Left;
        return t;
    };
    rowLabel("VibrationLabel", "VIBRATION", -220);
    settings.vibrationToggle = MakeToggle(e, c, "ToggleVibration", kTopRight, {-60, -220});
    rowLabel("SoundLabel", "SOUND", -360);
    settings.soundToggle = MakeToggle(e, c, "ToggleSound", kTopRight, {-60, -360});
    rowLabel("ColourPatternsLabel", "COLOUR PATTERNS", -500);
    settings.colourPatternsToggle = MakeToggle(e, c, "ToggleColourPatterns", kTopRight, {-60, -500});

    // A row is a label and a value at height y with the slider at y - 120, so music at -650 has
    // its slider at -770 and effects can start at -900. The last two parameters refer to fields of
    // the settings component, which are filled in here.
    auto volumeRow = [&](const char* labelName, const char* text, const char* valueName, const char* sliderName, float y,
                         engine::Ref<Text>& value, engine::Ref<engine::ui::Slider>& slider) {
        rowLabel(labelName, text, y);
        Text& v = Label(e, c, valueName, "0%", 54, kTopRight, {-60, y}, {300, 100});
        v.alignment = Align::Right;
        value = v;
        slider = MakeSlider(e, c, sliderName, static_cast<float>(MenuSettings::kMinVolume), static_cast<float>(MenuSettings::kMaxVolume), kTop, {0, y - 120}, {780, 64});
        // The slider's value is in decibels, and these two functions convert between it and the
        // handle's position, one in each direction. They have to undo each other, so change them
        // as a pair.
        slider->valueAtPosition = &MenuSettings::DecibelsAtPosition;
        slider->positionOfValue = &MenuSettings::PositionOfDecibels;
    };
    volumeRow("MusicLabel", "MUSIC", "MusicValue", "SliderMusic", -650, settings.musicValueText, settings.musicSlider);
    volumeRow("SfxLabel", "EFFECTS", "SfxValue", "SliderSfx", -900, settings.sfxValueText, settings.sfxSlider);
    // Screen shake from 0 (off, for players who get motion sick) to 10.
    rowLabel("ShakeLabel", "SCREEN SHAKE", -1150);
    Text& shakeValue = Label(e, c, "ShakeValue", "10", 54, kTopRight, {-60, -1150}, {300, 100});
    shakeValue.alignment = Align::Right;
    settings.screenShakeValueText = shakeValue;
    settings.screenShakeSlider = MakeSlider(e, c, "SliderShake", 0.0f, static_cast<float>(MenuSettings::kMaxScreenShake), kTop, {0, -1270}, {780, 64});
    // Little room is left on the 1560-high card: the last slider ends at 1270 + 64 = 1334 from the
    // top, and this button starts at 1560 - 60 - 150 = 1350.
    MakeButton(e, c, "ButtonSettingsClose", "DONE", colors::kAccent, kBottom, {0, 60}, {420, 150})
        .onClick.Add(Bind(settings, &MenuSettings::Close));

    // Wired only now, because each line goes through a reference that the rows above had to fill
    // first.
    settings.vibrationToggle->onValueChanged.Add(Bind(settings, &MenuSettings::SetVibrations));
    settings.soundToggle->onValueChanged.Add(Bind(settings, &MenuSettings::SetSounds));
    settings.colourPatternsToggle->onValueChanged.Add(Bind(settings, &MenuSettings::SetColourPatterns));
    settings.musicSlider->onValueChanged.Add(Bind(settings, &MenuSettings::SetMusicVolume));
    settings.sfxSlider->onValueChanged.Add(Bind(settings, &MenuSettings::SetSfxVolume));
    settings.screenShakeSlider->onValueChanged.Add(Bind(settings, &MenuSettings::SetScreenShake));
    // Switched off on its own, so that showing the start screen does not bring the panel up with
    // it.
    panel.SetActive(false);
    return panel;
}

GameObject& BuildMenuMain(engine::Engine& e, GameObject& canvas) {
    GameObject& screen = Panel(e, canvas, "MenuMain");
    FadesIn(screen);
    MenuMain& menu = screen.AddComponent<MenuMain>();

    // Texts over the tunnel sit on dark plates: white on the pale sky alone reads at 1.3:1.
    Group& title = MakeGroup(e, screen, "Title");
    Image& titlePlate = Decor(e, title.gameObject(), "TitlePlate", colors::kPlate, kTop, {0, -200}, {960, 450});
    titlePlate.cornerRadius = kCardCorner;
    Label(e, titlePlate.gameObject(), "TitleText", "PRISM RUN", 150, kTop, {0, -40}, {1000, 200});
    Label(e, titlePlate.gameObject(), "Tagline", "Match your colour. Mind the gaps.", 48, kTop, {0, -250}, {1000, 80});
    menu.levelText = Label(e, titlePlate.gameObject(), "LevelText", "LEVEL 1", 64, kTop, {0, -340}, {1000, 90});
    title.gameObject().GetComponent<engine::ui::Element>()->keepsToSafeArea = true;
    engine::ui::Button& play = MakeButton(e, screen, "ButtonStart", "PLAY", colors::kAccent, kBottom, {0, 420}, {600, 200});
    play.onClick.Add(Bind(menu, &MenuMain::PressStart));
    play.gameObject().GetComponent<engine::ui::Element>()->keepsToSafeArea = true;
    Group& hint = MakeGroup(e, screen, "Hint");
    hint.gameObject().GetComponent<engine::ui::Element>()->keepsToSafeArea = true;
    Image& hintPlate = Decor(e, hint.gameObject(), "HintPlate", colors::kPlate, kBottom, {0, 250}, {900, 100});
    Label(e, hintPlate.gameObject(), "HintText", "Drag to steer, release to jump", 48, kCenter, {0, 0}, {900, 100});
    // Top right: clear of the start button and of the developer menu's corners (left side).
    engine::ui::Button& gear = MakeGearButton(e, screen, "ButtonSettings", colors::kButton, kTopRight, {-30, -30}, 140);
    gear.onClick.Add(Bind(menu, &MenuMain::OpenSettings));
    gear.gameObject().GetComponent<engine::ui::Element>()->keepsToSafeArea = true;

    menu.guiItemsToHideWithCheats = {title, hint};
    // Made last, so the panel lies over the title, the hint and the buttons; a child of this
    // screen, so it disappears with it.
    menu.settingsPanel = BuildSettings(e, screen);
    return screen;
}

// Besides the screen, this hands the HUD component back through out: BuildScreens needs it for the
// game over screen's progress and for the MenuManager.
GameObject& BuildMenuGameplay(engine::Engine& e, GameObject& canvas, MenuGameplay*& out) {
    GameObject& screen = Panel(e, canvas, "MenuGameplay");
    FadesIn(screen);
    MenuGameplay& hud = screen.AddComponent<MenuGameplay>();

    // Top: level now, progress, level next.
    Group& top = MakeGroup(e, screen, "TopBar");
    GameObject& t = top.gameObject();
    // The bar ends 280 from the centre and the level badges begin at 370 - 110 / 2 = 315, so a
    // much longer bar would run into them.
    hud.levelProgress = Gauge(e, t, "ProgressTrack", "LevelProgress", colors::kText, kTop, {0, -170}, {560, 40});
    hud.levelProgress->SetFillAmount(0.0f);
    Image& current = Decor(e, t, "CurrentLevelBadge", MenuGameplay::ColorOf(0), kTop, {-370, -135}, {110, 110});
    hud.currentLevel = Label(e, current.gameObject(), "CurrentLevel", "1", 60, kCenter, {0, 0}, {110, 110});
    Image& next = Decor(e, t, "NextLevelBadge", colors::kPlate, kTop, {370, -135}, {110, 110});
    hud.nextLevel = Label(e, next.gameObject(), "NextLevel", "2", 60, kCenter, {0, 0}, {110, 110});

    Group& score = MakeGroup(e, screen, "ScoreBar");
    // On a plate: the sky behind it is too pale for white alone.
    Decor(e, score.gameObject(), "ScorePlate", colors::kPlate, kTop, {0, -250}, {360, 130});
    hud.levelScore = Label(e, score.gameObject(), "LevelScore", "0", 110, kTop, {0, -250}, {800, 130});
    // The flight's multiplier on a gold badge right of the score; shown from the boarding on.
    Group& multiplier = MakeGroup(e, score.gameObject(), "MultiplierBadge");
    multiplier.SetOpacity(0.0f);
    // The score plate ends 360 / 2 = 180 right of the centre and the badge starts at 290 - 180 / 2
    // = 200, which leaves a gap of 20.
    Image& badge = Decor(e, multiplier.gameObject(), "MultiplierPlate", colors::kAccent, kTop, {290, -250}, {180, 130});
    badge.cornerRadius = 40.0f;
    hud.multiplierText = Label(e, badge.gameObject(), "Multiplier", "x1", 96, kCenter, {0, 0}, {180, 130});
    hud.multiplierText->SetColor(colors::kInk);
    hud.multiplierGroup = multiplier;

    // Bottom: the fuel gauge in the runner's colour, on a dark plate of its own with a
    // near-black track, so a full bar and its label read over a floor of the same colour,
    // a pale floor and the flight's sky alike.
    Group& fuelBar = MakeGroup(e, screen, "FuelBar");
    GameObject& f = fuelBar.gameObject();
    // The halo of a fuel gain: around the plate, shown only while the bar pulses.
    Image& glow = Decor(e, f, "FuelGlow", colors::kInvisible, kBottom, {0, 104}, {850, 216});
    glow.cornerRadius = 60.0f;
    hud.fuelGlow = glow;
    Image& plate = Decor(e, f, "FuelPlate", colors::kHudPlate, kBottom, {0, 122}, {800, 180});
    plate.cornerRadius = 40.0f;
    Text& fuelLabel = Label(e, f, "FuelLabel", "FUEL", 40, kBottom, {0, 234}, {720, 60});
    fuelLabel.alignment = Align::Left;
    hud.fuel = Gauge(e, f, "FuelTrack", "Fuel", MenuGameplay::ColorOf(0), kBottom, {0, 160}, {720, 60}, colors::kFuelTrack);
    hud.fuel->SetFillAmount(0.0f);
    // Over the fill, as wide as the track and cut by their fill amounts: the spark, the
    // fill again up to where the spark starts (so the spark is its end), and the shine.
    GameObject& track = hud.fuel->transform().parent()->gameObject();
    auto overFill = [&](const char* name) -> Image& {
        Image& i = Decor(e, track, name, colors::kInvisible, kCenter, {0, 0}, {0, 0});
        i.Stretch();
        i.SetFillAmount(0.0f);
        return i;
    };
    // The order of these three calls matters: the second fill has to cover the beginning of the
    // spark, and the shine lies on top of both.
    hud.fuelSpark = overFill("FuelSpark");
    hud.fuelBeforeSpark = overFill("FuelBeforeSpark");
    hud.fuelShine = overFill("FuelShine");

    for (Group* g : {&top, &score, &fuelBar}) g->gameObject().GetComponent<engine::ui::Element>()->keepsToSafeArea = true;
    hud.fuelColors = {hud.fuel, engine::Ref<Image>(current)};
    hud.guiItemsToHideWithCheats = {top, score, fuelBar};
    out = &hud;
    return screen;
}

// The hudProgress field is not set here: the bar it refers to belongs to the gameplay screen, so
// BuildScreens links the two.
GameObject& BuildMenuGameOver(engine::Engine& e, GameObject& canvas) {
    GameObject& screen = Panel(e, canvas, "MenuGameOver");
    FadesIn(screen);
    MenuGameOver& menu = screen.AddComponent<MenuGameOver>();
    Backdrop(e, screen, "Shade", colors::kShade);
    menu.levelText = Label(e, screen, "GameOverLevel", "LEVEL 1", 60, kCenter, {0, 480}, {1000, 90});
    Label(e, screen, "Title", "FELL OUT!", 130, kCenter, {0, 340}, {1000, 180});
    Label(e, screen, "Subtitle", "Keep to the tunnel to reach the rocket", 48, kCenter, {0, 210}, {1000, 70});
    Label(e, screen, "GameOverScoreLabel", "SCORE", 50, kCenter, {0, 100}, {600, 70});
    menu.scoreText = Label(e, screen, "GameOverScore", "0", 110, kCenter, {0, 0}, {900, 130});
    menu.progressBar = Gauge(e, screen, "GameOverProgressTrack", "GameOverProgress", colors::kText, kCenter, {0, -120}, {560, 40});
    menu.progressText = Label(e, screen, "GameOverProgressText", "0% OF THE TUNNEL", 44, kCenter, {0, -190}, {1000, 70});
    MakeButton(e, screen, "ButtonRestart", "TRY AGAIN", colors::kAccent, kCenter, {0, -380}, {600, 200})
        .onClick.Add(Bind(menu, &MenuGameOver::Restart));
    return screen;
}

GameObject& BuildMenuGameComplete(engine::Engine& e, GameObject& canvas) {
    GameObject& screen = Panel(e, canvas, "MenuGameComplete");
    FadesIn(screen);
    MenuGameComplete& menu = screen.AddComponent<MenuGameComplete>();
    Backdrop(e, screen, "Shade", colors::kShade);
    // Laid out around the celebrating runner, who fills the middle of the screen (from
    // about 37% to 78% of its height, from the top): the texts above its head, the button
    // below its feet, over the rocket.
    Label(e, screen, "Title", "LEVEL COMPLETE", 90, kTop, {0, -120}, {1000, 130});
    Label(e, screen, "ScoreLabel", "SCORE", 46, kTop, {0, -260}, {600, 60});
    menu.score = Label(e, screen, "Score", "0", 140, kTop, {0, -315}, {900, 160});
    // Lies exactly over the score label, so the two would overprint if both held visible text;
    // this one starts empty while the other reads 0.
    menu.countingScore = Label(e, screen, "ScoreCounting", "", 140, kTop, {0, -315}, {900, 160});
    // The lowest of the upper texts: it ends 495 + 80 = 575 down the 1920-high layout, about 30%,
    // and so stays above the runner's 37%.
    menu.nextLevelText = Label(e, screen, "CompleteNextLevel", "NEXT: LEVEL 2", 56, kTop, {0, -495}, {1000, 80});
    // The button's top edge is 140 + 180 = 320 above the bottom, about 83% of the way down, and so
    // below the runner's 78%.
    MakeButton(e, screen, "ButtonContinue", "CONTINUE", colors::kAccent, kBottom, {0, 140}, {640, 180})
        .onClick.Add(Bind(menu, &MenuGameComplete::Continue));
    return screen;
}

}  // namespace

MenuManager& BuildScreens(engine::Engine& e, GameObject& root) {
    GameObject& canvas = e.CreateObject("Canvas", &root.transform());
    // Nothing that matters within the outer 5% of the screen (notches, rounded corners).
    canvas.AddComponent<engine::ui::Canvas>().edgeMargin = 0.05f;
    MenuGameplay* hud = nullptr;
    GameObject& menuMain = BuildMenuMain(e, canvas);
    GameObject& menuGameplay = BuildMenuGameplay(e, canvas, hud);
    GameObject& menuGameOver = BuildMenuGameOver(e, canvas);
    // Possible only once both screens exist: the game over screen gets a reference to the HUD's
    // own progress fill.
    if (MenuGameOver* over = menuGameOver.GetComponent<MenuGameOver>(); over && hud) over->hudProgress = hud->levelProgress;
    GameObject& menuGameComplete = BuildMenuGameComplete(e, canvas);
    // A child of the canvas rather than of a screen, so hiding the screens leaves it alone; made
    // after them, so it lies on top.
    Text& debug = Label(e, canvas, "DebugText", "", 48, kCenter, {0, 520}, {1000, 80});
    debug.SetColor({1.0f, 0.9f, 0.3f, 1.0f});
    // Only the screens are switched off. The canvas stays active, because the MenuManager added
    // below lives on it.
    for (GameObject* screen : {&menuMain, &menuGameplay, &menuGameOver, &menuGameComplete}) screen->SetActive(false);

    GameObject& eventSystem = e.CreateObject("EventSystem", &root.transform());
    eventSystem.AddComponent<engine::ui::EventSystem>();
    eventSystem.SetActive(false);

    MenuManager& menus = canvas.AddComponent<MenuManager>();
    menus.menuMain = menuMain;
    menus.menuGameplay = menuGameplay;
    menus.menuGameOver = menuGameOver;
    menus.menuGameComplete = menuGameComplete;
    menus.debugText = debug;
    menus.guiGameplayComp = hud;
    menus.eventSystem = eventSystem;
    return menus;
}

// A root object with a canvas of its own, so it can be shown before any of the screens are built.
engine::GameObject& BuildSplash(engine::Engine& e) {
    GameObject& root = e.CreateObject("Splash");
    root.AddComponent<engine::ui::Canvas>();
    Label(e, root, "SplashTitle", "PRISM RUN", 150, kCenter, {0, 120}, {1000, 200});
    Label(e, root, "SplashLoading", "Loading...", 48, kCenter, {0, -60}, {1000, 80});
    return root;
}

NotificationManager& BuildNotificationManager(engine::Engine& e) {
    NotificationManager& n = e.CreateObject("NotificationManager").AddComponent<NotificationManager>();
    n.automaticInitialization = false;  // the boot plans them
    // The four lists run in parallel: entry 0 is reminder_day with the first title and text at 24
    // hours, entry 1 is reminder_three_days at 3 x 24 = 72. A further reminder needs an entry in
    // each list, at the same position.
    n.notificationId = {"reminder_day", "reminder_three_days"};
    n.notificationTitle = {"Your runner is fuelled up", "The tunnel is turning without you"};
    n.notificationText = {"A new level is lined up. Tap in and keep your colour!",
                          "Blue, red or green: jump back in and see how far your fuel takes you."};
    n.notificationHours = {24, 72};
    return n;
}

}  // namespace game::prefabs
