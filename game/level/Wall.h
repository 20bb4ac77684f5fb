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
    // The renderers, in order. A tile has one (its plate's): it is kept in the piece
    // itself, so ten thousand tiles take no block for their lists; a piece with more keeps
    // them all in a block of the engine's pool.
    class MeshList {
    public:
        using value_type = engine::Ref<engine::MeshRenderer>;
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        const value_type* begin() const { return size_ > 1 ? more_.data() : &one_; }
        const value_type* end() const { return begin() + size_; }
        const value_type& operator[](std::size_t i) const { return begin()[i]; }
        value_type& operator[](std::size_t i) { return size_ > 1 ? more_[i] : one_; }
        void push_back(const value_type& mesh) {
            if (size_ == 0) {
                one_ = mesh;
            } else {
                if (size_ == 1) more_.push_back(one_);
                more_.push_back(mesh);
            }
            ++size_;
        }
        void clear() {
            one_ = {};
            more_.clear();
            size_ = 0;
        }

    private:
        value_type one_;                       // the only one, while there is one
        engine::PoolVector<value_type> more_;  // all of them, once there are two
        uint32_t size_ = 0;
    };
    MeshList meshes;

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
        friend bool operator==(MaterialSet a, MaterialSet b) { return a.set_ == b.set_; }

    private:
        const Looks* set_ = nullptr;
    };
    MaterialSet materials;

    int32_t wallType() const { return wallType_; }
    void UpdateWallType(int newWallType, bool activateCollider);
    // What UpdateWallType(newWallType, true) comes to for a tile whose look and contact
    // volume are shared with `done`, a tile of the same looks that has just been given
    // the same drawn type by it: everything they share is set, only the type is its own.
    // (An image side types ten thousand tiles in a level, most of them in a few plates.)
    void UpdateWallTypeAs(const Wall& done, int newWallType);

private:
    void UpdateMeshes(int newMat);
    int32_t wallType_ = 0;
};

}  // namespace game
