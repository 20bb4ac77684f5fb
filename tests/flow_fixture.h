// The game scene with the kept round controller, its screens and the developer menu, and
// helpers that act on the interface by element name through the dispatcher.
#pragma once

#include "engine/ui/ui.h"
#include "game/devtools/CheatController.h"
#include "game/flow/GameController.h"
#include "game/flow/MenuManager.h"
#include "game/scenes/FlowPrefabs.h"
#include "game_fixture.h"

namespace testing_support {

class FlowTest : public GameTest {
protected:
    void SetUp() override {
        game::GameData::saveFilePath = game::GameData::SaveFilePathForPlatform();
        engine.RegisterScene("Init", [](engine::Engine& e) { game::prefabs::BuildGameController(e); });
        engine.RegisterScene("LevelTexture", [](engine::Engine& e) { game::prefabs::BuildGameController(e); });
        engine.LoadScene("LevelTexture");
        Step();
        gc = game::GameController::instance.get();
        ASSERT_NE(gc, nullptr);
        menus = gc->menuComp.get();
        cheat = dynamic_cast<game::CheatController*>(gc->GetCheatController());
    }
    void Step() { engine.Step(1.0f / 60.0f); }
    // Each action is carried out at the start of the next frame, as a tap would be.
    void Press(const char* name) { Act({engine::NamedUiAction::Kind::Press, name, 0.0f, {}}); }
    void Slide(const char* name, float value) { Act({engine::NamedUiAction::Kind::Slide, name, value, {}}); }
    void Type(const char* name, const char* text) { Act({engine::NamedUiAction::Kind::Type, name, 0.0f, text}); }
    void Act(engine::NamedUiAction a) {
        engine.input().QueueUiAction(std::move(a));
        Step();
    }
    bool Showing(const char* name) { return engine::ui::FindElement(engine, name) != nullptr; }
    // Showing and the topmost element at its centre: a finger there would press it.
    bool OnTop(const char* name) {
        const engine::ui::Element* e = engine::ui::FindElement(engine, name);
        const auto* system = Find<engine::ui::EventSystem>("EventSystem");
        return e && system && system->HitTest(e->rect().center()) == e;
    }
    template <class T>
    T* Find(const char* name) {
        engine::GameObject* o = engine.FindObject(name);
        return o ? o->GetComponent<T>() : nullptr;
    }

    game::GameController* gc = nullptr;
    game::MenuManager* menus = nullptr;
    game::CheatController* cheat = nullptr;
};

}  // namespace testing_support
