/*
 * Builds the level when the controller starts, from random draws, a picture or sections already
 * placed in the scene, then measures the run and turns the tunnel while it is played. All three
 * builders seed the shared generator with the level number first, so the order and number of draws
 * decide the layout. They leave behind the finish position and the distance, which the progress
 * sent to the game controller is worked out from. Tunnel sections hang from one parent, so a turn
 * only has to roll that parent around a pivot set at the player. One instance is shared, and the
 * functions at the end let sections read its templates through it.
 */
#include "game/level/LevelController.h"

#include <climits>

#include <glm/gtc/quaternion.hpp>

#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/random/random.h"
#include "game/common/Rotations.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/level/LevelPieces.h"
#include "game/level/LevelSection.h"
#include "game/level/LevelTemplates.h"
#include "game/level/TunnelGeometry.h"
#include "game/level/Wall.h"
#include "game/presentation/RunFeedback.h"
#include "game/presentation/tween/Tween.h"

namespace game {

// ---------------------------------------------------------------- lifecycle

void LevelController::OnCreated() {
    // A second controller removes its own object and leaves the first one in place.
    if (instance) {
        engine().Destroy(gameObject());
        return;
    }
    instance = this;
}

void LevelController::OnDestroyed() {
    // A duplicate also passes through here when it is destroyed, and must not clear the instance
    // that belongs to the first controller.
    if (instance == this) instance.Reset();
}

void LevelController::OnActivated() {
    // Without a game controller at this moment nothing is subscribed, and the level gets no start
    // or finish events until it is activated again.
    if (GameController* gc = GameController::instance.get()) {
        gc->onStart.Add(this, &LevelController::ListenStart);
        gc->onRestart.Add(this, &LevelController::ListenRestart);
        gc->onGameOver.Add(this, &LevelController::ListenGameOver);
        gc->onGameComplete.Add(this, &LevelController::ListenGameComplete);
    }
}

void LevelController::OnDeactivated() {
    if (GameController* gc = GameController::instance.get()) {
        gc->onStart.Remove(this, &LevelController::ListenStart);
        gc->onRestart.Remove(this, &LevelController::ListenRestart);
        gc->onGameOver.Remove(this, &LevelController::ListenGameOver);
        gc->onGameComplete.Remove(this, &LevelController::ListenGameComplete);
    }
}

void LevelController::OnStarted() {
    canRotateLevel_ = true;
    // generateLevel wins over dontSetup when both are set; with neither, the sections already
    // placed in the scene are used.
    if (generateLevel) {
        GenerateLevel();
    } else if (dontSetup) {
        InitCustom();
        return;  // an image level's tiles all take part from the start
    } else {
        InitNonGeneratedLevel();
    }
    // The walls that fly in while the level is played take part from then on: room for
    // them now, so running through the level allocates nothing.
    if (levelSectionsParent) engine::PhysicsOf(engine()).MakeRoomFor(levelSectionsParent->gameObject());
}

void LevelController::OnFrame() {
    const GameController* gc = GameController::instance.get();
    // Progress is sent only during a running round, so the value set by ListenStart is the first
    // one a round shows.
    if (gc && gc->gameStarted() && !gc->gameOver()) GameController::instance->SetLevelProgress(Progress());
}

float LevelController::Progress() const {
    const float z = player ? player->position().z : 0.0f;
    // Distance covered over total distance. With a distance of 200 and the finish at z = 200, a
    // player at z = 50 has 150 left, giving (200 - 150) / 200 = 0.25. The result is not clamped:
    // it passes 1 beyond the finish.
    return (leveldistance - (levelFinishPos.z - z)) / leveldistance;
}

void LevelController::ListenStart() {
    GameController* gc = GameController::instance.get();
    if (gc) gc->SetLevelProgress(0.0f);
    // Measured again from where the player really stands, so that progress begins at exactly 0;
    // the distance set while building only serves until then.
    if (player) leveldistance = levelFinishPos.z - player->position().z;
}

void LevelController::ListenGameComplete() {
    if (GameController* gc = GameController::instance.get()) gc->SetLevelProgress(1.0f);
}

// ---------------------------------------------------------------- wall types

int LevelController::ReturnWallTypeDependingOnPreviousWallType(bool clockwise, int previousWallType) {
    // Clockwise steps a type down by one, counter-clockwise up by one, round the drawn types.
    if (previousWallType < 0 || previousWallType >= kWallTypeCount) {
        engine::log::Error("Previous wall type not found");
        return kWallNeutral;
    }
    // Stepping down adds kWallTypeCount - 1 instead of subtracting 1, because the remainder of a
    // negative number is negative in C++. Type 0 clockwise thus becomes kWallTypeCount - 1, and
    // the highest type counter-clockwise becomes 0.
    return (previousWallType + (clockwise ? kWallTypeCount - 1 : 1)) % kWallTypeCount;
}

// Without a previous set, draws four different types; with one, moves all sides a single step in
// the same drawn direction. Different types stay different under a common step, so a section
// following a mixed one is mixed too. Sides missing from a shorter previous set keep type 0.
std::vector<int32_t> LevelController::GetWallTypes(const std::vector<int32_t>* previousWallType) {
    std::vector<int32_t> types(4, 0);
    if (!previousWallType) {
        engine::random::Range(0, kWallTypeCount);  // drawn and discarded, so the sequence matches the level format
        // Marks the types already given to a side. The redraw below ends only if there are at
        // least four types, and it uses a varying number of draws, so all later draws of the level
        // depend on it.
        bool taken[kWallTypeCount] = {};
        for (int side = 0; side < 4; ++side) {
            int t = engine::random::Range(0, kWallTypeCount);
            while (taken[t]) t = engine::random::Range(0, kWallTypeCount);
            taken[t] = true;
            types[static_cast<std::size_t>(side)] = t;
        }
        return types;
    }
    // One draw decides for all four sides; a draw per side could give two sides the same type and
    // would shift the rest of the sequence.
    const bool clockwise = engine::random::Range(0, 100) < 50;
    for (std::size_t i = 0; i < 4 && i < previousWallType->size(); ++i) {
        types[i] = ReturnWallTypeDependingOnPreviousWallType(clockwise, (*previousWallType)[i]);
    }
    return types;
}

// ---------------------------------------------------------------- building

engine::GameObject& LevelController::GenerateLevelSection(const engine::Template& newSection, glm::vec3 newPos,
                                                          glm::quat newRot) {
    engine::GameObject& section = engine().Instantiate(newSection, newPos, newRot, levelSectionsParent.get());
    // The section's height is set to zero relative to its parent, whatever height the parent has;
    // x and z stay as placed.
    glm::vec3 local = section.transform().localPosition();
    local.y = 0.0f;
    section.transform().SetLocalPosition(local);
    section.SetActive(true);
    if (LevelSection* s = section.GetComponent<LevelSection>()) builtSections_.push_back(s);
    return section;
}

void LevelController::CreateSpaceship(float z) {
    // A ship that is already assigned is kept, so calling this again makes no second one. The new
    // ship hangs from the tunnel's parent and therefore turns with it unless its own roll is
    // countered, as RotateLevel does.
    if (spaceship || !spaceshipReferenceObject) return;
    engine::GameObject& ship = engine().Instantiate(spaceshipReferenceObject, {0.0f, 0.0f, z}, kIdentityRotation, levelSectionsParent.get());
    glm::vec3 local = ship.transform().localPosition();
    local.y = 0.0f;
    ship.transform().SetLocalPosition(local);
    spaceship = ship;
}

void LevelController::CreateRings(int fieldSection, int sectionLength) {
    if (!ring) return;
    // The field's start is in units, while the spacing grows with the section number: ring n
    // stands at firstZ + n * spacing, so ring 0 is exactly at the start of the field.
    const float firstZ = static_cast<float>(fieldSection * sectionLength);
    // The further in the field starts, the further apart its rings.
    const float spacing = static_cast<float>(fieldSection * tuning::kRingSpacingPerSection);
    constexpr float kSpread = tuning::kRingSpreadHalfWidth;
    for (int n = 0; n < tuning::kRingCount; ++n) {
        const float z = firstZ + static_cast<float>(n) * spacing;
        // x is drawn before y, after all draws for the sections. Swapping the two, or adding a
        // draw earlier in the build, moves the rings of existing levels.
        const float x = engine::random::Range(-kSpread, kSpread);
        const float y = engine::random::Range(-kSpread, kSpread);
        engine::GameObject& r = engine().Instantiate(ring, {x, y, z}, kIdentityRotation, planetsParent.get());
        if (BonusRing* rc = r.GetComponentInChildren<BonusRing>()) rc->InitializeRing();
        builtRings_.push_back(r);
    }
}

void LevelController::GenerateLevel() {
    // Must come before the first draw, so that a level number gives the same level on each build.
    engine::random::Seed(GameData::level);
    const GameController* gc = GameController::instance.get();
    const std::vector<int32_t> runnerColor(4, gc ? gc->characterColor() : 0);

    // Three solid sections around z = 0 carry the runner's own colour on all four sides, so the
    // round opens on matching walls whichever side is run on.
    for (float z : {-tunnel::kGeneratedSectionLength, 0.0f, tunnel::kGeneratedSectionLength}) {
        engine::GameObject& s = GenerateLevelSection(levelSectionSolid, {0.0f, 0.0f, z}, kIdentityRotation);
        if (LevelSection* section = s.GetComponent<LevelSection>()) section->SetWallColors(runnerColor);
    }

    // The upper end is excluded, so this gives 8 or 9 middle sections.
    const int count = engine::random::Range(8, 10);
    std::vector<int32_t> types = GetWallTypes(nullptr);
    LevelSection* previous = nullptr;
    // Numbers 0 and 1 are taken by the solid sections above. With count = 8 the middle sections
    // are 2 to 9, colour changers go into 4 and 8, the closing solid section is 10 and the finish
    // is 11.
    for (int i = 2; i <= count + 1; ++i) {
        engine::GameObject& s = GenerateLevelSection(levelSectionBlank, {0.0f, 0.0f, static_cast<float>(i * levelSectionSize)}, kIdentityRotation);
        LevelSection* section = s.GetComponent<LevelSection>();
        if (!section) continue;
        section->ChooseRandomWalls(&types, true);
        // The types step on only after this section has used them, so neighbouring sections differ
        // by one step on each side.
        types = GetWallTypes(&types);
        if (i % 4 == 0) section->CreateColorChanger();
        // Links run forward through the middle sections only; the opening, closing and finish
        // sections are not part of the chain.
        if (previous) previous->nextLevelSection = section;
        previous = section;
    }

    engine::GameObject& last = GenerateLevelSection(levelSectionSolid, {0.0f, 0.0f, static_cast<float>((count + 2) * levelSectionSize)}, kIdentityRotation);
    if (LevelSection* section = last.GetComponent<LevelSection>()) section->HideWalls();
    const int finishSection = count + 3;
    engine::GameObject& finish = GenerateLevelSection(levelSectionFinish, {0.0f, 0.0f, static_cast<float>(finishSection * levelSectionSize)}, kIdentityRotation);
    if (LevelSection* section = finish.GetComponent<LevelSection>()) section->HideWalls();

    // The finish line lies one section length beyond the finish section's position. With count = 8
    // the distance below is 1 + 11 + 1 = 13 sections.
    levelFinishPos = finish.transform().position() + glm::vec3(0.0f, 0.0f, tunnel::kGeneratedSectionLength);
    // Until the round starts: from the first section's start (one section before z = 0) to the finish's end.
    leveldistance = static_cast<float>((1 + finishSection + 1) * levelSectionSize);
    const int rocketSection = finishSection + tuning::kRocketSectionsPastFinish;
    CreateSpaceship(static_cast<float>(rocketSection * levelSectionSize));
    CreateRings(rocketSection + tuning::kRingFieldSectionsPastRocketGenerated, levelSectionSize);
}

void LevelController::InitCustom() {
    engine::random::Seed(GameData::level);
    if (levelData && !levelData->levels.empty()) {
        // The list's picture replaces any texture assigned beforehand; with no list, or an empty
        // one, the assigned texture is used.
        levelTexture = levelData->ImageForLevel(GameData::level);
        // The entry keeps its place in the list; its level is left empty rather than another's.
        if (!levelTexture) {
            engine::log::Error("Level " + std::to_string(GameData::level) + " builds nothing: its image '" +
                               levelData->ShownNameForLevel(GameData::level) + "' did not load");
            SkipBrokenLevel();
            return;
        }
    }
    if (!levelTexture) return;

    const int count = SectionCount(*levelTexture);
    LevelSection* previous = nullptr;
    std::vector<SideColors> sides(4);  // one section's blocks at a time
    for (int i = 0; i < count; ++i) {
        // The last section of the picture uses the finish template but still gets its tiles from
        // the picture; a picture with one section is just a finish.
        const engine::Template& t = i == count - 1 ? levelSectionFinish : levelSectionGrid;
        engine::GameObject& s = GenerateLevelSection(t, {0.0f, 0.0f, static_cast<float>(i * tuning::kImageSectionLength)}, kIdentityRotation);
        LevelSection* section = s.GetComponent<LevelSection>();
        if (!section) continue;
        for (int side = 0; side < 4; ++side) sides[static_cast<std::size_t>(side)] = ReadSideColors(*levelTexture, i, side);
        // Runs before the next pass overwrites the shared side blocks.
        section->SetWallsUsingData(sides);
        if (previous) previous->nextLevelSection = section;
        previous = section;
    }
    // Sections are centred on multiples of their length, so the tunnel ends half a section past
    // the last position. Ten sections of 16 units put the last at 144 and the finish at 9.5 * 16 =
    // 152.
    levelFinishPos = glm::vec3(0.0f, 0.0f, (static_cast<float>(count) - 0.5f) * tunnel::kImageSectionLength);
    leveldistance = levelFinishPos.z;
    const int rocketSection = (count - 1) + tuning::kRocketSectionsPastFinish;  // the finish is the last section
    CreateSpaceship(static_cast<float>(rocketSection * tuning::kImageSectionLength));
    CreateRings(rocketSection + tuning::kRingFieldSectionsPastRocketImage, tuning::kImageSectionLength);
}

void LevelController::SkipBrokenLevel() {
    // A broken picture of the shipped list must not hold the player at its level for good:
    // the level number moves on to the next entry that loaded, which the next round plays.
    const int count = static_cast<int>(levelData->levels.size());
    // Tries the following count - 1 level numbers: with 5 entries at level 7, that is 8 to 11.
    // Comparing with INT_MAX - step keeps the addition from overflowing. If none has an image, the
    // level number stays unchanged.
    for (int step = 1; step < count && GameData::level <= INT_MAX - step; ++step) {
        if (!levelData->ImageForLevel(GameData::level + step)) continue;
        const int from = GameData::level;
        // Only the number changes here; the current scene stays without a tunnel.
        GameData::level = from + step;
        engine::log::Error("Level " + std::to_string(from) + " is skipped: the next round plays level " +
                           std::to_string(GameData::level));
        return;
    }
}

// Nothing is instantiated for the tunnel: the listed sections are coloured, hidden and recorded in
// running order, and empty entries are passed over.
void LevelController::InitNonGeneratedLevel() {
    engine::random::Seed(GameData::level);
    const GameController* gc = GameController::instance.get();
    const std::vector<int32_t> runnerColor(4, gc ? gc->characterColor() : 0);
    for (const auto& s : beginngingLevelSections) {
        if (LevelSection* section = s.get()) {
            section->SetWallColors(runnerColor);
            builtSections_.push_back(section);
        }
    }
    std::vector<int32_t> types = GetWallTypes(nullptr);
    for (const auto& s : middleLevelSections) {
        LevelSection* section = s.get();
        if (!section) continue;
        // Colours are set before hiding, and the types step on only for sections that exist, so an
        // empty entry uses up no draw.
        section->SetWallColors(types);
        section->HideWalls();
        types = GetWallTypes(&types);
        builtSections_.push_back(section);
    }
    for (const auto& s : endLevelSections) {
        if (LevelSection* section = s.get()) {
            section->HideWalls();
            builtSections_.push_back(section);
        }
    }
    if (!endLevelSections.empty() && endLevelSections.back()) {
        levelFinishPos = endLevelSections.back()->transform().position() + glm::vec3(0.0f, 0.0f, tunnel::kGeneratedSectionLength);
    }
    // Counts the middle and end sections plus one more: 8 middle and 2 end sections make 11
    // section lengths.
    leveldistance = static_cast<float>((middleLevelSections.size() + endLevelSections.size()) * levelSectionSize + levelSectionSize);
    if (!spaceship) engine::log::Error("No spaceship assigned in non-generated level");
    engine::log::Error("Create bonus section planets");
}

void LevelController::CreatePlanetToCollideWith(glm::vec3 spaceshipPos) {
    if (!planet) return;
    // The planet is placed straight ahead of the given position along z, under the same holder as
    // the rings.
    engine::GameObject& p = engine().Instantiate(planet, spaceshipPos + glm::vec3(0.0f, 0.0f, tuning::kPlanetDistanceAhead), kIdentityRotation, planetsParent.get());
    if (BonusPlanet* pc = p.GetComponentInChildren<BonusPlanet>()) pc->InitializePlanet(tuning::kPlanetMultiplier, tuning::kPlanetScale);
}

// ---------------------------------------------------------------- rotation

float LevelController::GetRotateControllerPosX() const { return rotateController ? rotateController->position().x : 0.0f; }

void LevelController::RotateLevel(float newRotate) {
    if (!player) {
        engine::log::Error("Player not assigned");
        return;
    }
    // A call during a running turn is dropped, not queued: it returns before the vibration, sound
    // and feedback, and the flag is set again only when the turn completes.
    if (!canRotateLevel_ || !rotateController || !levelSectionsParent) return;
    if (GameController* gc = GameController::instance.get()) gc->VibratePeek();
    // Heard from the wall that becomes the floor: a turn by a positive angle brings the left one down.
    engine::audio::PlayAt("turn", player->position() + glm::vec3(newRotate > 0.0f ? -3.0f : 3.0f, 0.0f, 0.0f));
    canRotateLevel_ = false;
    if (RunFeedback* fx = RunFeedback::instance.get()) fx->Turn(newRotate > 0.0f);
    // The pivot moves to the player before the tunnel is attached to it; the other way round,
    // moving the pivot would drag the tunnel along.
    rotateController->SetPosition(player->position() + glm::vec3(0.0f, 1.0f, 0.0f));
    levelSectionsParent->SetParent(rotateController.get(), true);
    // Two tweens must not write the pivot's roll at the same time.
    if (rotateTween_) {
        rotateTween_->Stop();
        rotateTween_.reset();
    }
    // Each turn continues from the pivot's present roll, and the end is not wrapped: a turn of 90
    // from 270 runs to 360 and not back to 0.
    const float start = rotateController->eulerAngles().z;
    // The callbacks hold this reference and test it before use, so a tween that outlives the
    // controller does nothing.
    engine::Ref<LevelController> self(this);
    rotateTween_ = Zentrik::Tween::Create();
    rotateTween_->SetStart(start)
        .SetEnd(start + newRotate)
        .SetTime(tuning::kQuarterTurnSeconds)
        .SetEase(Zentrik::Tween::Ease::Linear)
        .SetOnUpdate([self](float v, float) {
            LevelController* lc = self.get();
            if (!lc) return;
            if (lc->rotateController) lc->rotateController->SetRotation(Roll(v));
            // The rocket and the ring field stay upright while the tunnel turns around them.
            if (lc->spaceship) lc->spaceship->transform().SetLocalRotation(Roll(-v));
            // The opposite local roll cancels what comes from the turning parent: at v = 90 the
            // tunnel adds 90 and the local -90 brings the sum back to 0.
            if (lc->planetsParent) lc->planetsParent->SetLocalRotation(Roll(-v));
        })
        .SetOnComplete([self] {
            LevelController* lc = self.get();
            if (!lc) return;
            // The tunnel leaves the pivot again, so the next turn can move the pivot without
            // moving the tunnel.
            if (lc->levelSectionsParent) lc->levelSectionsParent->SetParent(&lc->transform(), true);
            lc->rotateTween_.reset();
            lc->canRotateLevel_ = true;
            ++lc->turnsCompleted_;
            if (lc->player) {
                // The runner is told last, when the tunnel is back under the controller, the turn
                // is counted and a new turn is allowed, so it may ask for one from here.
                if (TunnelRunner* pc = lc->player->gameObject().GetComponent<TunnelRunner>()) pc->AfterRotate();
            }
        });
}

// ---------------------------------------------------------------- what sections read of the builder

const std::vector<engine::Template>* level_templates::Walls() {
    // Null while there is no controller, so callers must check. The pointer leads into the
    // controller's own member and must not be kept beyond its life.
    const LevelController* level = LevelController::instance.get();
    return level ? &level->walls : nullptr;
}

const engine::Template* level_templates::ColorChanger() {
    const LevelController* level = LevelController::instance.get();
    return level ? &level->colorChanger : nullptr;
}

int level_templates::NextWallType(bool clockwise, int previousWallType) {
    // Needs no controller instance, since the step depends on its arguments alone.
    return LevelController::ReturnWallTypeDependingOnPreviousWallType(clockwise, previousWallType);
}

}  // namespace game
