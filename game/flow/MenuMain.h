// The start screen: its button starts the round; a gear opens the settings; it shows the
// level about to be played.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "engine/ui/ui.h"

namespace game {

class MenuMain : public engine::Component {
public:
    std::vector<engine::Ref<engine::ui::Group>> guiItemsToHideWithCheats;
    engine::Ref<engine::GameObject> settingsPanel;
    engine::Ref<engine::ui::Text> levelText;  // "LEVEL n", counted from 1 like the in-round display

    void PressStart();
    void OpenSettings();

protected:
    void OnActivated() override;
};

}  // namespace game
