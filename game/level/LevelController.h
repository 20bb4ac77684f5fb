// The level scene's builder and the owner of the tunnel: builds the whole level at once
// from the saved level number (generator, level image or hand-placed sections), reports
// the runner's progress, and turns the tunnel a quarter turn on request.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/core.h"
#include "game/common/Tuning.h"
#include "game/level/LevelData.h"

namespace Zentrik {
class Tween;
}

namespace game {

class LevelSection;

class LevelController : public engine::Component {
public:
    static inline engine::Ref<LevelController> instance;

    engine::Ref<engine::Transform> levelSectionsParent;
    engine::Ref<engine::Transform> planetsParent;
    engine::Ref<engine::Transform> rotateController;
    engine::Ref<engine::GameObject> spaceship;
    std::shared_ptr<const LevelImage> levelTexture;
    std::shared_ptr<const LevelData> levelData;
    engine::Template levelSectionSolid;
    engine::Template levelSectionBlank;
    engine::Template levelSectionFinish;
    engine::Template levelSectionGrid;
    engine::Template colorChanger;
    std::vector<engine::Template> walls;
    engine::Template spaceshipReferenceObject;
    engine::Template planet;
    engine::Template ring;
    bool generateLevel = true;
    bool dontSetup = false;
    std::vector<engine::Ref<LevelSection>> beginngingLevelSections;
    std::vector<engine::Ref<LevelSection>> middleLevelSections;
    std::vector<engine::Ref<LevelSection>> endLevelSections;
    static constexpr int levelSectionSize = tuning::kGeneratedSectionLength;
    engine::Ref<engine::Transform> player;

    bool canRotateLevel() const { return canRotateLevel_; }
    const std::shared_ptr<Zentrik::Tween>& rotateTween() const { return rotateTween_; }
    glm::vec3 levelFinishPos{0.0f};
    float leveldistance = 0.0f;

    static int ReturnWallTypeDependingOnPreviousWallType(bool clockwise, int previousWallType);
    std::vector<int32_t> GetWallTypes(const std::vector<int32_t>* previousWallType);

    void AssignPlayer(engine::Transform* newPlayer) { player = newPlayer; }
    engine::GameObject* GetSpaceship() const { return spaceship.get(); }
    void CreatePlanetToCollideWith(glm::vec3 spaceshipPos);

    void RotateLevelLeft() { RotateLevel(90.0f); }
    void RotateLevelRight() { RotateLevel(-90.0f); }
    float GetRotateControllerPosX() const;

    // What was built, in tunnel order, and the rings; for tools and tests.
    const std::vector<engine::Ref<LevelSection>>& builtSections() const { return builtSections_; }
    const std::vector<engine::Ref<engine::GameObject>>& builtRings() const { return builtRings_; }
    float Progress() const;
    int turnsCompleted() const { return turnsCompleted_; }

protected:
    void OnCreated() override;
    void OnActivated() override;
    void OnStarted() override;
    void OnFrame() override;
    void OnDeactivated() override;
    void OnDestroyed() override;

private:
    engine::GameObject& GenerateLevelSection(const engine::Template& newSection, glm::vec3 newPos, glm::quat newRot);
    void GenerateLevel();
    void InitCustom();
    void SkipBrokenLevel();
    void InitNonGeneratedLevel();
    void CreateSpaceship(float z);
    // The ring field, starting at section fieldSection (counted in sections of sectionLength).
    void CreateRings(int fieldSection, int sectionLength);
    void RotateLevel(float newRotate);
    void ListenStart();
    void ListenRestart() {}
    void ListenGameOver() {}
    void ListenGameComplete();

    bool canRotateLevel_ = false;
    int turnsCompleted_ = 0;
    std::shared_ptr<Zentrik::Tween> rotateTween_;
    std::vector<engine::Ref<LevelSection>> builtSections_;
    std::vector<engine::Ref<engine::GameObject>> builtRings_;
};

}  // namespace game
