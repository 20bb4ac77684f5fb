// Switches the four screens on and off and forwards the in-round display's updates.
// The screens' own components (texts, bars, colours) arrive with the user interface;
// until then the display values are kept here so tools and tests can read them.
#pragma once

#include <string>

#include "engine/core/core.h"

namespace game {

class MenuManager : public engine::Component {
public:
    engine::Ref<engine::GameObject> menuMain;
    engine::Ref<engine::GameObject> menuGameplay;
    engine::Ref<engine::GameObject> menuGameOver;
    engine::Ref<engine::GameObject> menuGameComplete;

    void LoadMenuMain() { Show(menuMain); }
    void LoadMenuGameplay() { Show(menuGameplay); }
    void LoadMenuGameOver() { Show(menuGameOver); }
    void LoadMenuGameComplete() { Show(menuGameComplete); }
    void DisableGUI();

    void SetDebugMessage(const std::string& newMessage) { debugText_ = newMessage; }
    void SetLevelProgress(float newProgress) { levelProgress_ = newProgress; }
    void SetLevelScore();
    void SetCharacterScore();
    void SetColor();

    // What the screens show now.
    const std::string& debugText() const { return debugText_; }
    float levelProgress() const { return levelProgress_; }
    int levelScoreShown() const { return levelScoreShown_; }
    int fuelShown() const { return fuelShown_; }
    int colorShown() const { return colorShown_; }
    // The name of the one active screen, or "" when none is.
    std::string ActiveScreen() const;

private:
    static void Show(const engine::Ref<engine::GameObject>& screen) {
        if (screen) screen->SetActive(true);
    }

    std::string debugText_;
    float levelProgress_ = 0.0f;
    int levelScoreShown_ = 0;
    int fuelShown_ = 0;
    int colorShown_ = 0;
};

// The start screen; its button starts the round.
class MenuMain : public engine::Component {
public:
    void PressStart();
};

}  // namespace game
