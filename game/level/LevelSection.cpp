/*
 * Fills the sides of a tunnel section and, for an armed one, stages their arrival. The side
 * anchors tie it together: wall pieces, surfaces and the gate hang below them, so hiding or moving
 * an anchor carries its contents along. HideWalls arms the section, and contact with the player
 * then runs BringWallsIn, which disarms it, places and recolours the gate, and starts the fly-in.
 * A gate has to exist before that contact to take part, and recolouring reaches only walls
 * recorded in preAssignedWalls.
 */
#include "game/level/LevelSection.h"

#include "engine/log/log.h"
#include "engine/random/random.h"
#include "game/common/Rotations.h"
#include "game/common/Tags.h"
#include "game/flow/GameController.h"
#include "game/level/ColorChangeMaster.h"
#include "game/level/LevelSurface.h"
#include "game/level/LevelTemplates.h"
#include "game/level/Wall.h"
#include "game/presentation/tween/Tween.h"

namespace game {

// Pairs walls and types by index and stops at the shorter list; a null wall is skipped without
// shifting the others.
void LevelSection::SetWallColors(std::span<const int32_t> newWallTypes) {
    for (std::size_t i = 0; i < preAssignedWalls.size() && i < newWallTypes.size(); ++i) {
        if (Wall* w = preAssignedWalls[i].get()) w->UpdateWallType(newWallTypes[i], true);
    }
}

void LevelSection::ChooseRandomWalls(const std::vector<int32_t>* newWallTypes, bool hideWalls) {
    const std::vector<engine::Template>* walls = level_templates::Walls();
    if (!walls || walls->empty()) return;
    // An empty list is sized to the anchors up front, so index stays equal to side even where an
    // anchor or a piece's Wall is missing. A list that already has entries is left as it is.
    const bool record = preAssignedWalls.empty();
    if (record) preAssignedWalls.assign(wallSectionMeshes.size(), nullptr);
    for (std::size_t i = 0; i < wallSectionMeshes.size() && i < 4; ++i) {
        // Drawn before the anchor check, so a missing anchor still uses up one random number and
        // the later sides' draws do not shift.
        const int r = engine::random::Range(0, static_cast<int32_t>(walls->size()));
        engine::Transform* anchor = wallSectionMeshes[i].get();
        if (!anchor) continue;
        engine::GameObject& piece =
            engine().Instantiate((*walls)[static_cast<std::size_t>(r)], anchor->position(), anchor->rotation(), anchor);
        piece.transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
        piece.transform().SetLocalRotation(kIdentityRotation);
        chosenShapes_[i] = r;
        Wall* wall = piece.GetComponent<Wall>();
        if (record) preAssignedWalls[i] = wall;
        if (newWallTypes && wall && i < newWallTypes->size()) wall->UpdateWallType((*newWallTypes)[i], true);
    }
    if (hideWalls) HideWalls();
}

void LevelSection::HideWalls() {
    // Both halves of arming are needed: the collider reports the contact, and OnTriggerEnter
    // ignores it unless active is set.
    active = true;
    if (engine::BoxCollider* c = colliderComp.get()) c->SetEnabled(true);
    for (const auto& anchor : wallSectionMeshes) {
        if (engine::Transform* a = anchor.get()) a->gameObject().SetActive(false);
    }
}

void LevelSection::SetWallsUsingData(const std::vector<SideColors>& wallData) {
    for (std::size_t i = 0; i < wallSectionMeshes.size() && i < wallData.size(); ++i) {
        engine::Transform* anchor = wallSectionMeshes[i].get();
        if (!anchor) continue;
        // The surface sits on the anchor or on the frame under it that carries the tiles.
        if (LevelSurface* surface = anchor->gameObject().GetComponentInChildren<LevelSurface>()) {
            surface->InsertColorData(wallData[i]);
        }
    }
}

void LevelSection::CreateColorChanger() {
    const engine::Template* colorChanger = level_templates::ColorChanger();
    if (!colorChanger || !*colorChanger || wallSectionMeshes.empty() || !wallSectionMeshes[0]) return;
    engine::GameObject& gate = engine().Instantiate(*colorChanger, wallSectionMeshes[0].get());
    gate.transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
    gate.transform().SetLocalRotation(kIdentityRotation);
    colorChangerComp = gate.GetComponent<ColorChangeMaster>();
    // Its pads' colours are chosen while the level is played: their room is made now.
    if (ColorChangeMaster* g = colorChangerComp.get()) g->colors.reserve(g->colorChangers.size());
}

// Works in the caller's vector, which ends up holding the last section's types. One draw per step
// turns the whole set the same way. The chain has to end in null, or the loop would not finish.
void LevelSection::SetWallColorsAndChangeNextWallColors(std::vector<int32_t>& newWallTypes) {
    LevelSection* section = this;
    // A loop rather than recursion: a long chain must not grow the stack.
    while (section) {
        section->SetWallColors(newWallTypes);
        LevelSection* next = section->nextLevelSection.get();
        if (!next) return;
        const bool clockwise = engine::random::Range(0, 100) < 50;
        for (int32_t& type : newWallTypes) type = level_templates::NextWallType(clockwise, type);
        section = next;
    }
}

void LevelSection::OnTriggerEnter(engine::Collider& other) {
    if (active && other.gameObject().CompareTag(kTagPlayer)) BringWallsIn();
}

void LevelSection::SetAnchorsLocalY(float y) {
    for (const auto& anchor : wallSectionMeshes) {
        if (engine::Transform* a = anchor.get()) a->SetLocalPosition({0.0f, y, 0.0f});
    }
}

// Disarming comes first, so a further contact cannot restart the fly-in. Without a collider
// nothing happens and the section stays armed.
void LevelSection::BringWallsIn() {
    if (!colliderComp) return;
    active = false;
    colliderComp->SetEnabled(false);

    if (ColorChangeMaster* gate = colorChangerComp.get()) {
        int side = -1;
        for (std::size_t i = 0; i < wallSectionMeshes.size() && i < 4; ++i) {
            const engine::Transform* a = wallSectionMeshes[i].get();
            if (!a) continue;
            const float y = a->position().y;
            // World heights at rest in an unturned tunnel are 0.5, -4, 15.5 and 20 for sides 0 to
            // 3, so side 0 is found. This has to run before the tween lowers the anchors: at local
            // y -4 the floor's would be at -3.5 and fail the test.
            if (y > 0.0f && y < 15.0f) {
                side = static_cast<int>(i);
                break;
            }
        }
        if (side < 0) {
            engine::log::Error("Could not move color changer to a new wall");
        } else {
            engine::Transform& g = gate->transform();
            g.SetParent(wallSectionMeshes[static_cast<std::size_t>(side)].get(), true);
            g.SetLocalPosition({0.0f, 0.0f, 0.0f});
            g.SetLocalRotation(kIdentityRotation);
            // Called before RightColor and LeftColor are read, so the neighbouring walls match
            // what the gate shows afterwards.
            gate->ChangeColor();
            const GameController* gc = GameController::instance.get();
            std::array<int32_t, 4> types;
            // The side opposite the gate keeps this neutral type. With side 0, the array becomes
            // runner's colour, left colour, neutral, right colour, since the previous side wraps
            // to 3.
            types.fill(kWallNeutral);
            types[static_cast<std::size_t>(side)] = gc ? gc->characterColor() : 0;
            types[static_cast<std::size_t>(GetPreviousWall(side))] = gate->RightColor();
            types[static_cast<std::size_t>(GetNextWall(side))] = gate->LeftColor();
            SetWallColors(types);
        }
    }

    for (const auto& anchor : wallSectionMeshes) {
        if (engine::Transform* a = anchor.get()) a->gameObject().SetActive(true);
    }

    // The callbacks run after this call returns, so they hold a Ref and check it instead of
    // capturing this.
    engine::Ref<LevelSection> self(this);
    // Local y points into the tunnel, so the walls come from 4 units outside; halfway, at 0.375 s,
    // they are at -2.
    Zentrik::Tween::Create()
        ->SetStart(-4.0f)
        .SetEnd(0.0f)
        .SetTime(0.75f)
        .SetEase(Zentrik::Tween::Ease::Linear)
        .SetOnStart([self] {
            if (LevelSection* s = self.get()) s->SetAnchorsLocalY(-4.0f);
        })
        .SetOnUpdate([self](float v, float) {
            if (LevelSection* s = self.get()) s->SetAnchorsLocalY(v);
        })
        .SetOnComplete([self] {
            if (LevelSection* s = self.get()) s->SetAnchorsLocalY(0.0f);
        });
}

}  // namespace game
