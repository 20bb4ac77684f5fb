// One wall piece or image tile: a type (hidden, a colour, neutral) that sets its look and
// its contact volume. The runner reads the type of the piece it touches.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/core.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "game/common/Colors.h"

namespace game {

// Types 0 .. kColorCount - 1 are the colours; neutral comes right after them.
inline constexpr int kWallHidden = -1;
inline constexpr int kWallNeutral = kColorCount;
inline constexpr int kWallTypeCount = kColorCount + 1;  // the drawn types: the colours and neutral

class Wall : public engine::Component {
public:
    Wall() { SkipFrameSteps(); }
    engine::Ref<engine::BoxCollider> colliderComp;
    // In the engine's block pool: a tile's one mesh costs no heap block of its own.
    std::vector<engine::Ref<engine::MeshRenderer>, engine::PoolAllocator<engine::Ref<engine::MeshRenderer>>> meshes;

    // One look per drawn wall type, shared by every piece of a template (a level has
    // ten thousand tiles): a copy is one pointer, with no count to keep. The set itself
    // lives as long as the templates do (a static of theirs), never with a piece.
    // Empty: the pieces keep their look.
    class MaterialSet {
    public:
        using Looks = std::array<engine::MaterialRef, kWallTypeCount>;
        MaterialSet() = default;
        explicit MaterialSet(const Looks& kept) : set_(&kept) {}
        explicit MaterialSet(const Looks&&) = delete;  // a temporary would not outlive the pieces
        std::size_t size() const { return set_ ? set_->size() : 0; }
        const engine::MaterialRef& operator[](std::size_t type) const { return (*set_)[type]; }

    private:
        const Looks* set_ = nullptr;
    };
    MaterialSet materials;

    int32_t wallType() const { return wallType_; }
    void UpdateWallType(int newWallType, bool activateCollider);

private:
    void UpdateMeshes(int newMat);
    int32_t wallType_ = 0;
};

}  // namespace game
