// One slice of the tunnel with four sides. Its walls get their types from fixed values,
// random wall shapes or image data; an armed section hides its walls until the runner
// arrives and then flies them in, moving its gate onto the side the runner is on.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/core.h"
#include "engine/physics/physics.h"
#include "game/level/LevelImage.h"

namespace game {

class ColorChangeMaster;
class Wall;

class LevelSection : public engine::Component {
public:
    LevelSection() { SkipFrameSteps(); }
    std::vector<engine::Ref<engine::Transform>> wallSectionMeshes;  // side anchors, index = side
    std::vector<engine::Ref<Wall>> preAssignedWalls;
    engine::Ref<engine::BoxCollider> colliderComp;
    engine::Ref<ColorChangeMaster> colorChangerComp;
    engine::Ref<LevelSection> nextLevelSection;
    bool active = false;

    void SetWallColors(std::span<const int32_t> newWallTypes);
    // newWallTypes may be null: the pieces keep their template types.
    void ChooseRandomWalls(const std::vector<int32_t>* newWallTypes, bool hideWalls);
    void HideWalls();
    void SetWallsUsingData(const std::vector<SideColors>& wallData);
    void CreateColorChanger();
    void SetWallColorsAndChangeNextWallColors(std::vector<int32_t>& newWallTypes);
    static int GetPreviousWall(int currentWall) { return currentWall - 1 < 0 ? 3 : currentWall - 1; }
    static int GetNextWall(int currentWall) { return currentWall + 1 > 3 ? 0 : currentWall + 1; }

    // The wall shape (index into the builder's walls) each side got, -1 for none; for tools.
    const std::array<int, 4>& chosenShapes() const { return chosenShapes_; }

protected:
    void OnTriggerEnter(engine::Collider& other) override;

private:
    void BringWallsIn();
    void SetAnchorsLocalY(float y);

    std::array<int, 4> chosenShapes_{-1, -1, -1, -1};
};

}  // namespace game
