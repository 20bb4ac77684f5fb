// The developer menu's panels: the two invisible unlock corners, the password screen and
// the menu itself, on a canvas above the screens.
#include "game/devtools/CheatController.h"
#include "game/scenes/MenuPrefabs.h"
#include "game/scenes/UiKit.h"

namespace game::prefabs {
namespace {

using namespace uikit;
using engine::GameObject;

// Shared by the password screen and the menu. At an alpha of 0.88 about an eighth of the game
// behind still shows through.
constexpr glm::vec4 kDevShade{0.02f, 0.02f, 0.06f, 0.88f};
constexpr glm::vec4 kDevButton{0.35f, 0.35f, 0.45f, 1.0f};

}  // namespace

// Builds three sibling panels under one canvas object and wires their controls to a single
// CheatController. The controller is on the canvas object, not on a panel, so switching panels off
// does not switch it off too. Only the unlock panel is left active at the end.
CheatController& BuildCheatMenu(engine::Engine& e, GameObject& root) {
    GameObject& menu = e.CreateObject("CheatMenu", &root.transform());
    menu.AddComponent<engine::ui::Canvas>().sortOrder = 10;

    // The unlock corners: top left and bottom left, clear of the start and settings buttons.
    GameObject& unlock = Panel(e, menu, "CheatMenuUnlock");
    engine::ui::Button& corner0 = MakeButton(e, unlock, "CheatUnlock0", "", colors::kInvisible, kTopLeft, {0, 0}, {180, 180}, false);
    engine::ui::Button& corner1 = MakeButton(e, unlock, "CheatUnlock1", "", colors::kInvisible, kBottomLeft, {0, 0}, {180, 180}, false);

    GameObject& password = Panel(e, menu, "CheatMenuPassword");
    Backdrop(e, password, "Shade", kDevShade);
    Label(e, password, "Title", "DEVELOPER MENU", 80, kCenter, {0, 320}, {1000, 120});
    engine::ui::TextField& field = MakeTextField(e, password, "CheatPasswordField", true, kCenter, {0, 120}, {640, 130});
    field.characterLimit = 16;
    engine::ui::Button& confirm = MakeButton(e, password, "CheatPasswordConfirm", "OK", colors::kButton, kCenter, {0, -100}, {400, 150});
    engine::ui::Button& closePassword = MakeButton(e, password, "CheatPasswordClose", "CLOSE", kDevButton, kCenter, {0, -300}, {400, 130});

    GameObject& main = Panel(e, menu, "CheatMenuMain");
    Backdrop(e, main, "Shade", kDevShade);
    Label(e, main, "Title", "CHEATS", 80, kTop, {0, -110}, {900, 110});
    // Rows are placed by hand from the top edge, with y growing more negative downwards. Each
    // label is 190 below the last and its slider 90 below the label: -250 and -340, then -440 and
    // -530.
    auto label = [&](const char* name, const char* text, float y) -> engine::ui::Text& {
        return Label(e, main, name, text, 48, kTop, {0, y}, {900, 80});
    };
    // Sliders start at 0 while most labels start at 1, so the maximum is one less than the number
    // of choices: 4 gives the five values 0 to 4.
    auto slider = [&](const char* name, float max, float y) -> engine::ui::Slider& {
        return MakeSlider(e, main, name, 0.0f, max, kTop, {0, y}, {820, 64});
    };

    // Created before the rows below, because they bind their events to it and store their texts in
    // it.
    CheatController& cheat = menu.AddComponent<CheatController>();
    cheat.cheatMenuUnlock = unlock;
    cheat.cheatMenuPassword = password;
    cheat.cheatMenuMain = main;
    cheat.cheatThemeText = label("CheatThemeText", "THEME: 1", -250);
    slider("CheatSliderTheme", 4, -340).onValueChanged.Add(Bind(cheat, &CheatController::CheatUpdateTheme));
    cheat.cheatCharacterText = label("CheatCharacterText", "CHARACTER: SPACE", -440);
    slider("CheatSliderCharacter", 2, -530).onValueChanged.Add(Bind(cheat, &CheatController::CheatUpdateCharacter));
    cheat.cheatLevelText = label("CheatLevelText", "LEVEL: 1", -630);
    engine::ui::Slider& level = slider("CheatSliderLevel", 99, -720);
    level.onValueChanged.Add(Bind(cheat, &CheatController::CheatLoadNewLevel));
    // The only slider the controller keeps a reference to; the others just report their changes.
    cheat.cheatLevelSlider = level;
    cheat.cheatMarketingLevelText = label("CheatMarketingLevelText", "UA LEVEL: 1", -820);
    slider("CheatSliderMarketingLevel", 9, -910).onValueChanged.Add(Bind(cheat, &CheatController::CheatLoadNewMarketingLevel));

    // The pair is centred 500 apart and each is 460 wide, which leaves a gap of 40 between them.
    MakeButton(e, main, "CheatToggleGUI", "GAMEPLAY GUI", colors::kButton, kTop, {-250, -1030}, {460, 130})
        .onClick.Add(Bind(cheat, &CheatController::CheatUpdateGameplayGUI));
    MakeButton(e, main, "CheatRestart", "RESTART", colors::kButton, kTop, {250, -1030}, {460, 130})
        .onClick.Add(Bind(cheat, &CheatController::CheatRestart));

    // One row per ad format. The member pointers say which controller method the button calls and
    // which field receives the status text, so a new format needs a row here plus those two
    // members.
    struct AdTest {
        const char* button;
        const char* text;
        const char* status;
        void (CheatController::*action)();
        engine::Ref<engine::ui::Text> CheatController::*label;
        float x;
    };
    const AdTest ads[] = {
        {"CheatBanner", "BANNER", "BannerStatus", &CheatController::ShowAdBanner, &CheatController::bannerStatus, -330},
        {"CheatInterstitial", "INTERSTITIAL", "InterstitialStatus", &CheatController::ShowAdInterstitial,
         &CheatController::interstitialStatus, 0},
        {"CheatRewarded", "REWARDED", "RewardedStatus", &CheatController::ShowAdRewarded, &CheatController::rewardedStatus, 330},
    };
    for (const AdTest& ad : ads) {
        MakeButton(e, main, ad.button, ad.text, kDevButton, kTop, {ad.x, -1200}, {310, 120}).onClick.Add(Bind(cheat, ad.action));
        // Reads as cheat.*(ad.label): the row picks the field. For the REWARDED row, the text
        // placed at x 330 under its button is stored in rewardedStatus.
        cheat.*ad.label = Label(e, main, ad.status, "", 36, kTop, {ad.x, -1330}, {310, 60});
    }
    MakeButton(e, main, "CheatClose", "CLOSE", colors::kAccent, kBottom, {0, 120}, {500, 150})
        .onClick.Add(Bind(cheat, &CheatController::CloseCheatMenu));

    // A lambda rather than Bind, because the handler needs to be told which corner was pressed: 0
    // for the top, 1 for the bottom. It holds a Ref and tests it, so a click after the controller
    // is destroyed does nothing.
    corner0.onClick.Add([c = engine::Ref<CheatController>(cheat)] {
        if (c) c->CheatUnlockButtonPressed(0);
    });
    corner1.onClick.Add([c = engine::Ref<CheatController>(cheat)] {
        if (c) c->CheatUnlockButtonPressed(1);
    });
    // Typing and confirming are separate: each change goes to CheatPasswordEntered, and only the
    // OK button runs CheatCheckPassword.
    field.onValueChanged.Add(Bind(cheat, &CheatController::CheatPasswordEntered));
    cheat.cheatPasswordField = field;
    confirm.onClick.Add(Bind(cheat, &CheatController::CheatCheckPassword));
    closePassword.onClick.Add(Bind(cheat, &CheatController::CloseCheatMenu));
    // Closed as authored, also where the object is built outside a scene load.
    password.SetActive(false);
    // Switched off last, when their controls are built and wired, so the controller has only to
    // activate a panel to show it.
    main.SetActive(false);
    return cheat;
}

}  // namespace game::prefabs
