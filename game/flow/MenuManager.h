// Switches the four screens on and off and forwards the in-round display's updates; also
// owns the one-line debug text. The screens decide nothing about the round: the round
// controller says which screen to show, and the screens' buttons call back into it.
#pragma once

#include <string>

#include "engine/core/core.h"
#include "engine/ui/ui.h"

namespace game {

class MenuGameplay;

class MenuManager : public engine::Component {
public:
    engine::Ref<engine::GameObject> menuMain;
    engine::Ref<engine::GameObject> menuGameplay;
    engine::Ref<engine::GameObject> menuGameOver;
    engine::Ref<engine::GameObject> menuGameComplete;
    engine::Ref<engine::ui::Text> debugText;
    engine::Ref<MenuGameplay> guiGameplayComp;
    engine::Ref<engine::GameObject> eventSystem;

    // None of these hides the other screens: the round controller calls DisableGUI first.
    void LoadMenuMain() { Show(menuMain); }
    void LoadMenuGameplay() { Show(menuGameplay); }
    void LoadMenuGameOver() { Show(menuGameOver); }
    void LoadMenuGameComplete() { Show(menuGameComplete); }
    void DisableGUI();

    void SetDebugMessage(const std::string& newMessage);
    void SetLevelProgress(float newProgress);
    void SetLevelScore();
    void SetCharacterScore();
    void SetColor();
    // The bonus flight's multiplier, shown beside the score from the boarding on.
    void SetMultiplier(int multiplier);

    // The name of the first active screen, or "" when none is (tools and tests).
    std::string ActiveScreen() const;

protected:
    void OnStarted() override;

private:
    static void Show(const engine::Ref<engine::GameObject>& screen) {
        if (screen) screen->SetActive(true);
    }
};

}  // namespace game
