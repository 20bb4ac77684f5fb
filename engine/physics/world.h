// Internal to engine/physics: the collider registry, the pose caches, the broad phase and
// the step.
//
// Registry. A collider that starts taking part waits in a batch that the next sync places
// (frame, node, shape, cells) all at once, so a level built in one frame sizes each grid
// once; one that stops taking part leaves at once for every query, and its cells and node
// are let go at the next sync, all leavers together (when most colliders left, as at a
// scene unload, the whole index is dropped and the few that stay join again). Movers
// take their place at once. Every query syncs first.
//
// Poses. Every collider that is not a mover hangs in a tree of nodes, one node per
// transform between the collider's object and its frame (the nearest active PhysicsFrame
// above it, or the world). A node caches its transform's pose in the frame. Each sync
// walks the trees from their roots and descends only where Transform::subtreeVersion()
// moved, so unchanged branches cost one comparison; a changed local pose refreshes the
// node and everything below it, a changed parent re-registers the colliders below it.
// Movers are few and move every frame: their world pose is recomputed when their chain of
// transforms changed since their shape was made (a move makes its own), as is a frame's
// matrix. A sync with nothing changed anywhere since the last one (Transform::anyVersion,
// the handles let go, nothing registered or left) returns at once.
//
// Broad phase. Each frame hashes its colliders' bounds (in frame space) into cells of
// kCellSize; colliders spanning too many cells go to a short list tested by every query.
// A query from world space is transformed into each frame once. The step's moving bodies
// and a mover's solids ask about the same cells frame after frame: what those cells hold
// is kept per asker while the grid's membership stays (QueryMemo).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x3.hpp>
#include <glm/mat4x4.hpp>

#include "engine/core/core.h"
#include "engine/physics/geometry.h"

namespace engine {
class Collider;
class CharacterMover;
class KinematicBody;
class PhysicsFrame;
struct RaycastHit;
}  // namespace engine

namespace engine::physics_detail {

inline constexpr uint32_t kNone = 0xFFFFFFFFu;
inline constexpr uint8_t kNoLayer = 0xFF;
inline constexpr uint32_t LayerBit(uint8_t layer) { return layer == kNoLayer ? 0u : 1u << layer; }

// Storage that grows by whole pages and never moves what it holds: a level that outgrows
// it costs one more page, not a copy of everything (with both copies in memory at once).
// clear() keeps the pages for the next level.
template <class T, std::size_t kPage = 256>
class PagedVector {
public:
    T& operator[](std::size_t i) { return pages_[i / kPage][i % kPage]; }
    const T& operator[](std::size_t i) const { return pages_[i / kPage][i % kPage]; }
    std::size_t size() const { return size_; }
    T& emplace_back() {
        if (size_ == pages_.size() * kPage) pages_.push_back(std::make_unique<T[]>(kPage));
        T& t = (*this)[size_++];
        t = T{};
        return t;
    }
    void clear() { size_ = 0; }
    // Pages for n items, taken now: growing up to n then takes none.
    void reserve(std::size_t n) {
        pages_.reserve((n + kPage - 1) / kPage);
        while (pages_.size() * kPage < n) pages_.push_back(std::make_unique<T[]>(kPage));
    }

private:
    std::vector<std::unique_ptr<T[]>> pages_;
    std::size_t size_ = 0;
};

// A slot of `storage`: the last one let go if there is one, else a new one at its end.
template <class T, std::size_t kPage>
uint32_t TakeSlot(PagedVector<T, kPage>& storage, std::vector<uint32_t>& freed) {
    if (!freed.empty()) {
        const uint32_t i = freed.back();
        freed.pop_back();
        return i;
    }
    storage.emplace_back();
    return static_cast<uint32_t>(storage.size() - 1);
}

// A transform and those above it, each with its version, as they stood when something was
// made from its world matrix (a product of their local values alone): while every one
// reads the same, that matrix still holds and need not be made again.
struct ChainSeen {
    static constexpr int kDepth = 8;  // deeper chains are never taken as unchanged
    const Transform* t[kDepth] = {};
    uint32_t version[kDepth] = {};
    int depth = -1;  // -1: nothing seen yet

    bool Same(const Transform* x) const {
        int i = 0;
        for (; x; x = x->parent(), ++i) {
            if (i >= depth || t[i] != x || version[i] != x->version()) return false;
        }
        return i == depth;
    }
    void Take(const Transform* x) {
        depth = 0;
        for (; x && depth < kDepth; x = x->parent(), ++depth) {
            t[depth] = x;
            version[depth] = x->version();
        }
        if (x) depth = -1;
    }
};

struct SolidCandidate {
    Shape shape;  // world space
    Aabb bounds;  // world space
};

class World;

// What a RayProbe keeps: its ray, and the set-up of the run as it stood when it was worked
// out, with the counters that tell whether it still holds (anything moved, let go, joined,
// left, reshaped or synced since, a layer changed, the caches switched). A cast that finds
// any of them moved syncs and works the set-up out again.
// Four floats compared lane by lane (each lane the very comparison a float makes).
typedef float SpanLanes __attribute__((vector_size(16)));
typedef int32_t KeyLanes __attribute__((vector_size(16)));  // and four ints

struct RayRun {
    static constexpr uint32_t kFrames = 4;   // more frames: each cast is a plain Raycast
    static constexpr uint32_t kShapes = 64;  // power of two
    World* world = nullptr;
    glm::vec3 direction{0.0f};  // as given
    glm::vec3 dir{0.0f};        // unit, as Raycast makes it
    float length = 0.0f;
    uint32_t mask = 0;
    bool valid = false;  // a direction and length Raycast takes (else nothing is ever hit)

    bool known = false;    // the set-up below holds while these read as they did
    bool general = false;  // each cast through Raycast (caches off, or too many frames)
    bool caches = false;
    uint32_t layers = 0;      // GameObject::layerVersion
    uint32_t transforms = 0;  // Transform::anyVersion
    uint32_t releases = 0;    // handles::ReleaseCount
    uint32_t changes = 0;     // the world's changes_
    // A frame Raycast would look into, in its order.
    struct Plan {
        uint32_t frame = 0;
        bool memo = false;  // a turned frame answered through its memo when the ray is short
        float d[3] = {0.0f, 0.0f, 0.0f};  // dir in the frame
        // Where an origin (in the frame) may lie for the clip against the grid's bounds to
        // leave the ray whole (0 to best for any best up to the length), worked out with
        // the clip's own arithmetic when the run is set up: such rays skip the clip.
        bool inner = false;
        float innerMin[3] = {0.0f, 0.0f, 0.0f}, innerMax[3] = {0.0f, 0.0f, 0.0f};
        // The last range of fine cells looked up in the frame's memo: the next station along
        // the floor usually falls in the same one. Held while the memo's generation stays.
        uint32_t generation = 0;
        // Its fine cells lo..hi as the spans a clipped box's edges take there along each
        // axis: min in (minAbove, minUpTo], max in [maxFrom, maxBelow); lanes x, y, z, z,
        // so that one compare per bound tests all three axes.
        SpanLanes minAbove{}, minUpTo{}, maxFrom{}, maxBelow{};
        uint32_t first = 0, count = 0;  // in the memo's fine list
        // Origins in the world fall into regions, boxes laid out so that every origin in one
        // takes the same fine cells in this frame (a frame turned by quarter turns: see
        // Region). Along world axis i they start at off[i] and are size[i] long.
        bool regions = false;
        SpanLanes off{}, size{}, inv{};  // x, y, z, z
    };
    Plan plans[kFrames];
    // What was proved about a region of origins: of its fine list, the candidates a ray of
    // the run from anywhere in the box could hit, in the list's order (which decides ties).
    // The rest fail the bounds test or the shape test from every such origin, so testing
    // only these gives the very answer. The autopilot asks about the same few dozen regions
    // hundreds of times while the level stands still. It holds while the frame stays where
    // it was and nothing in the region's cells changed (Grid::stamps and rows), for a cast that
    // starts with the whole length (the box around the ray is then the one proved about).
    static constexpr uint32_t kRegions = 1024;  // power of two
    static constexpr uint32_t kMembers = 2;
    struct Member {
        uint32_t proxy = kNone;
        bool box = false;
        bool bounds = false;  // its bounds test not settled for the whole region: made per cast
        // The one axis whose slab the ray enters last from every origin of the region, when it
        // is met from all of them (else -1): its hit is that slab's alone.
        int8_t entry = -1;
        Aabb candidateBounds;
        BoxSlabs slabs;
    };
    struct Region {
        // Read by every cast answered here.
        SpanLanes lo{}, hi{};  // the origins it holds for (x, y, z, z)
        uint32_t frame = kNone;
        uint8_t state = 0;  // kEmpty, kProved or kUnproved
        uint8_t count = 0;
        bool bounds = false;  // some member's bounds test is made per cast
        bool always = false;  // some member is hit from every origin in it (a yes/no cast's answer)
        uint32_t version = 0;        // the grid's, when it was last known to hold
        uint32_t matrixVersion = 0;  // the frame's then
        // Looked at when the grid or the frame changed.
        KeyLanes key{};  // its lattice cell (x, y, z, z)
        uint32_t triedVersion = 0;  // the grid's version when it was last proved or found unprovable
        // Where it lies, worked out once for the frame's matrices of laidMatrix: its fine
        // cells (those of a ray's box from anywhere in it) and the grid cells around them.
        bool laid = false;
        uint32_t laidMatrix = 0;
        glm::ivec3 fineLo{0}, fineHi{0};
        glm::ivec3 cellLo{0}, cellHi{0};  // the grid cells its candidates come from
        float localLo[3] = {0.0f, 0.0f, 0.0f}, localHi[3] = {0.0f, 0.0f, 0.0f};  // its origins in the frame
        Member members[kMembers];
        Region* next = nullptr;  // the region a row of casts last went on into from this one

        bool Contains(glm::vec3 o) const {
            const SpanLanes v = {o.x, o.y, o.z, o.z};
            const auto in = (v >= lo) & (v <= hi);
#if defined(__SSE__)
            return __builtin_ia32_movmskps((SpanLanes)in) == 15;
#else
            return (in[0] & in[1] & in[2]) != 0;
#endif
        }
    };
    static constexpr uint8_t kEmpty = 0, kProved = 1, kUnproved = 2;
    Region regions[kRegions];
    Region* last = nullptr;  // the region the last cast was answered in
    uint32_t planCount = 0;
    // The regions' layout last worked out, for the frame's matrices of that version (a run
    // is set up again every frame the runner moves; the level turns now and then).
    uint32_t layoutFrame = kNone, layoutMatrix = 0;
    bool layoutRegions = false;
    SpanLanes layoutOff{}, layoutSize{}, layoutInv{};
    // A box candidate's world shape with what depends on dir alone worked out (the
    // direction along each axis and its inverse), for the box test's exact arithmetic.
    struct Prepared {
        uint32_t proxy = kNone, frame = kNone, generation = 0;
        bool box = false;
        BoxSlabs slabs;  // for a box: what the run's direction makes of it
    };
    Prepared shapes[kShapes];
};

class World {
public:
    explicit World(Engine& engine);

    void Register(Collider& c);
    void Unregister(Collider& c, bool endOverlaps);
    void ShapeChanged(Collider& c);
    void BodyChanged(KinematicBody& body, bool active);
    void FrameChanged(PhysicsFrame& frame, bool active);

    // Brings every cached pose up to date with the transforms. Inline up to the test that
    // nothing changed since the last one: queries ask a hundred times a frame.
    void Sync() {
        if (syncing_) return;
        if (synced_ && Transform::anyVersion() == syncedTransforms_ && handles::ReleaseCount() == syncedReleases_ && pending_.empty() &&
            joining_.empty() && retired_.empty()) {
            return;
        }
        SyncNow();
    }
    // Sync for a mover about to move: its own shape is left as it is (its queries pass it
    // by, and the move makes it afresh where it ends).
    void SyncBeforeMove(uint32_t mover) {
        if (OnlyMoverTouched(mover)) return;
        skipMover_ = mover;
        Sync();
        skipMover_ = kNone;
    }
    // Lets go of the colliders that left since the last sync (Sync does it too).
    void LetGo() {
        if (!syncing_) Retire();
    }
    void Step();
    bool Raycast(glm::vec3 origin, glm::vec3 direction, float length, uint32_t mask, RaycastHit& hit);
    // A RayProbe's cast: Raycast's answer for the run's ray from origin (no hit: whether it
    // hits at all, stopping at the first hit).
    // (kColliderOnly: the hit's collider is all that is read; the rest may be left as it was.)
    template <bool kColliderOnly>
    bool CastProbe(RayRun& run, glm::vec3 origin, RaycastHit* hit);
    bool MeetProbe(RayRun& run, glm::vec3 origin, Collider*& collider);  // RayProbe::Meets
    int MeetRow(RayRun& run, glm::vec2 xy, const float* z, int count, Collider** met);  // RayProbe::MeetsAlong
    int HitRow(RayRun& run, const glm::vec3* origins, int count);                        // RayProbe::HitsAlong
    // CastProbe past its first look (in the region of the last answer).
    // (regionTried: the first plan's region was looked in already.)
    [[gnu::noinline]] bool CastProbeWalk(RayRun& run, glm::vec3 origin, RaycastHit* hit, bool regionTried);
    // The solid colliders a mover may meet inside worldBox (world-space shapes), not its own
    // and not those on its object or below it. Valid until the next call.
    const std::vector<SolidCandidate>& GatherSolids(const Aabb& worldBox, uint32_t mask, const CharacterMover& self);
    // The mover's proxy follows its object at once (so queries later in the frame see it).
    void MoverMoved(Collider& mover);
    // The same, given the world matrix its object has now (a top-level mover's move knows
    // it: the matrix it started from with the new position) instead of asking for it again.
    void MoverMoved(Collider& mover, const glm::mat4& localToWorld);

    std::size_t colliderCount() const { return liveProxies_; }
    void MakeRoomFor(const GameObject& root);
    void SetQueryCaches(bool on) { queryCaches_ = on; }

private:
    // A level holds tens of thousands: kept small, with what a query reads of each (bounds,
    // stamp, flags) at the front and the registry's fields after it.
    struct Proxy {
        Aabb bounds;  // frame space
        uint32_t stamp = 0;
        bool live : 1 = false;
        bool trigger : 1 = false;
        bool mover : 1 = false;
        bool inGrid : 1 = false;
        bool inLarge : 1 = false;
        Kind kind = Kind::Box;
        uint8_t span[3] = {0, 0, 0};  // cellHi - cellLo (at most 63: bigger go to the short list)
        // Its object's layer (kNoLayer outside 0..31): queries test the mask here instead of
        // reaching through the collider to its object (see RefreshLayers).
        uint8_t layer = 0;
        uint16_t frame = 0;
        uint32_t node = kNone;        // kNone for movers
        Collider* collider = nullptr;  // null once it left
        Handle body{};                 // the moving body it belongs to, or none
        uint32_t prevInNode = kNone, nextInNode = kNone;
        uint32_t movingSlot = kNone;
        uint32_t joinSlot = kNone;  // its place in joining_ while it waits to join
        glm::ivec3 cellLo{0};
        PackedShape shape;  // frame space (world space for movers, which live in frame 0)

        glm::ivec3 cellHi() const { return cellLo + glm::ivec3(span[0], span[1], span[2]); }
        void SetCells(glm::ivec3 lo, glm::ivec3 hi) {
            cellLo = lo;
            for (int k = 0; k < 3; ++k) span[k] = static_cast<uint8_t>(hi[k] - lo[k]);
        }
    };
    static_assert(sizeof(Proxy) <= 144, "a proxy per collider: 18,905 of them in the longest level");
    struct Node {
        const Transform* t = nullptr;
        Handle object{};
        uint32_t parent = kNone;
        uint32_t firstChild = kNone, prevSibling = kNone, nextSibling = kNone;
        uint32_t firstProxy = kNone;
        uint32_t refs = 0;
        uint32_t version = 0, subVersion = 0;
        uint16_t frame = 0;
        bool live : 1 = false;
        bool frameRoot : 1 = false;
        glm::mat4x3 pose{1.0f};  // transform's local-to-frame (affine: the last row is always 0 0 0 1)
    };
    static_assert(sizeof(Node) <= 104, "a node per transform above a collider: ten thousand in the longest level");
    struct Chunk {
        uint32_t next = kNone;
        uint32_t count = 0;
        uint32_t items[14];
    };
    // What a short ray meets in a range of cells: the solid colliders a one-piece walk of
    // that range would visit, in the walk's order (its large ones, then the buckets cell by
    // cell, each collider where it first shows), with what the ray tests before the shape.
    // A ray of the autopilot's hundred a frame then reads a short list instead of walking
    // the buckets; the frame's level pieces stay put for seconds at a time.
    struct RayCandidate {
        Aabb bounds;
        uint32_t proxy = kNone;
        uint8_t layer = kNoLayer;
        bool unbounded = false;  // bounds not finite: kept in every list cut from its cells'
    };
    struct RayMemo {
        struct Entry {
            glm::ivec3 lo{0}, hi{0};
            uint32_t first = 0, count = 0;
            uint32_t generation = 0;  // current while it equals the memo's
        };
        // A turned collider's world shape, made once per generation: the memo's candidates
        // are tested in world space, and a frame's rays meet the same few dozen tiles.
        struct WorldShapeSlot {
            uint32_t proxy = kNone;
            uint32_t generation = 0;
            Shape shape;
        };
        uint32_t gridVersion = kNone;
        uint32_t matrixVersion = kNone;  // world shapes hold while the frame stays where it was
        uint32_t generation = 1;
        std::vector<Entry> entries;  // direct-mapped by the cell range
        std::vector<RayCandidate> items;
        // The same lists cut down to ranges of cells half as wide (a short ray's box is thin
        // along two axes): each the candidates of its grid cells' list that meet the small
        // range, in the list's order, so that a ray scans one or two instead of ten.
        // With the spans a box's clipped edges take in its cells, for a probe to tell a box
        // in the same cells (see RayRun::Plan): worked out once, when the list is made.
        struct FineEntry : Entry {
            SpanLanes minAbove{}, minUpTo{}, maxFrom{}, maxBelow{};
        };
        std::vector<FineEntry> fine;
        std::vector<RayCandidate> fineItems;
        std::vector<WorldShapeSlot> shapes;  // direct-mapped by proxy index
        bool fineCells = false;  // the grid's bounds are near enough for the fine cells' maths
        // The last ray direction carried into the frame, for the matrices of matrixVersion.
        glm::vec3 worldDir{0.0f}, localDir{0.0f};
        uint32_t dirMatrixVersion = kNone;
        bool localDirNearUnit = false;  // |localDir| within rounding of 1
    };
    struct Grid {
        std::vector<uint32_t> heads;  // per bucket: first chunk
        std::vector<uint32_t> large;
        // Beside `large`, index for index: what a query tests of each, read in one sweep
        // instead of one proxy at a time (a level's section triggers are all large).
        struct LargeBox {
            Aabb bounds;  // the proxy's
            bool trigger = false;
        };
        std::vector<LargeBox> largeBoxes;
        // The places in `large` of those that are not triggers, in order: a query for solids
        // sweeps only them (made again after `large` changes, which a running level never does).
        std::vector<uint32_t> largeSolids;
        bool largeSolidsStale = false;
        uint32_t entries = 0;
        uint32_t members = 0;
        // Every layer (bit i: layer i) of a collider that came into the grid since it was
        // last empty, and perhaps more: a ray on other layers passes the frame by.
        uint32_t layers = 0;
        Aabb bounds;
        bool hasBounds = false;
        // Grows with every change of what the grid holds (a collider in or out, moved,
        // resized, made a trigger or not, a layer changed): the ray memo below holds while it stays.
        uint32_t version = 0;
        // Grows with every change of what the buckets and the large list hold, or of a large
        // one's bounds; not when a collider moves within its cells (walls fly in that way).
        uint32_t membership = 0;
        // Where the changes fell: per bucket, the version its last change left (a collider
        // in or out of it, or one of its colliders moved, resized or retyped), and the last
        // version of a change that may reach anywhere (large colliders, layers, a rehash).
        // What was proved about a ray region then holds while its cells' buckets and rows
        // (below) are older.
        std::vector<uint32_t> stamps;  // beside heads
        // A collider moved or reshaped within its cells (walls flying in, a few dozen cells
        // each, every frame) stamps only its rows of cells along z, here by z modulo kRows.
        static constexpr uint32_t kRows = 1024;  // power of two
        std::array<uint32_t, kRows> rows{};
        uint32_t everywhere = 0;
        void Stamp(uint32_t bucket) { stamps[bucket] = version; }
        void StampEverywhere() { everywhere = version; }
        RayMemo rays;
    };
    struct Frame {
        PhysicsFrame* component = nullptr;  // none for the world frame
        Handle componentHandle{};
        const Transform* root = nullptr;
        bool live = false;
        bool active = false;  // new colliders may join
        std::vector<uint32_t> roots;  // root nodes (the world frame: top-level transforms)
        Grid grid;
        glm::mat4 toWorld{1.0f}, fromWorld{1.0f};
        bool matricesKnown = false;  // toWorld and fromWorld are this frame's (else made at the next sync)
        ChainSeen rootSeen;          // the root's chain when toWorld was last checked
        uint32_t matrixVersion = 0;  // grows each time they are made again
        bool identity = true;          // the world frame
        bool translationOnly = false;  // a frame that is only moved, not turned or scaled
        // fromWorld's turn and scale are exactly none (a level root at rest): a box is
        // carried into the frame by its shift alone (see ShiftedBounds).
        bool shiftFromWorld = false;
    };
    struct Body {
        const Transform* t = nullptr;
        Handle component{};
    };
    struct Pending {
        const Transform* t = nullptr;
        Handle object{};
        bool body = false;  // a body marker (else a frame marker)
    };
    struct Pair {
        Handle a{}, b{};
        uint32_t oa = 0, ob = 0;  // the colliders' creation order: a before b, and the pairs' order
        Collider* ca = nullptr;
        Collider* cb = nullptr;
        bool enter = false;
        bool dead = false;
    };

    // registry
    static GameObject* ObjectOf(const Proxy& p);  // a live proxy's object
    void LeaveMoving(uint32_t proxy);             // out of the moving bodies' list
    uint32_t AllocProxy();
    // Finds its frame, node and body (those of sameObject, a proxy on the same object, if
    // given); makes its shape.
    void Place(uint32_t proxy, uint32_t sameObject);
    // Fetches what placing joining_[k] reads (its collider, object and transform) while the
    // proxies before it are placed: a level's objects are cold by the sync.
    void PrefetchJoiner(std::size_t k) const;
    void PrefetchProxy(uint32_t proxy) const;
    void Join();                  // places the colliders registered since the last sync
    void Remove(uint32_t proxy);  // a leaver's cells and node
    void Retire();                // lets go of the leavers since the last sync
    void FreeFrames();            // frames switched off with nothing left in them
    // The node t names (Transform::physicsNode) if it is still t's: the one it was given
    // last, alive. Others for the same transform wait in their old frame for a rebind.
    uint32_t NodeOf(const Transform* t) const;
    uint32_t AcquireNode(const Transform* t, uint32_t frame);
    uint32_t AcquireParentNode(const Transform* t, uint32_t frame);  // AcquireNode(t->parent())
    void ReleaseNode(uint32_t n);
    // memo: within a Join, reuse the frame found for the parent of the one before.
    uint32_t FindFrame(const Transform* t, bool memo = false);
    Handle FindBody(const Transform* t) const;
    void ComputeShape(Proxy& p);
    static Shape MoverShape(const Collider& c, const glm::mat4& localToWorld);
    void CollectProxies(uint32_t node, std::vector<uint32_t>& out) const;
    void Rebind(std::vector<uint32_t>& proxies);

    // sync
    void SyncNow();
    enum class Change { None, Translate, Full };  // what happened to a node's pose in its frame
    void Walk(uint32_t node, Change parent, glm::vec3 delta);
    void ShiftBranch(uint32_t node, glm::vec3 delta);
    void UpdateFrameMatrices(Frame& f);

    // broad phase
    static uint32_t Bucket(const Grid& g, int x, int y, int z);
    void GridInsert(uint32_t frame, uint32_t proxy);
    void GridRemove(uint32_t frame, uint32_t proxy);
    void GridUpdate(uint32_t proxy);
    void BucketAdd(Grid& g, uint32_t bucket, uint32_t proxy);
    void BucketRemove(Grid& g, uint32_t bucket, uint32_t proxy);
    void StampCells(Grid& g, glm::ivec3 lo, glm::ivec3 hi);
    void StampBox(Grid& g, const Aabb& box);  // the cells a collider with these bounds takes
    void Reserve(uint32_t frame, uint32_t entries);
    void Rehash(uint32_t frame, uint32_t buckets);
    uint32_t NextStamp();
    // Every entry of a bucket, or of the buckets of cells lo..hi, in the grid's order (x, then
    // y, then z; a bucket's chunks in turn): a collider in several cells comes once for each.
    template <class Visit>
    void ForEachInBucket(uint32_t head, Visit&& visit) const;
    template <class Visit>
    void ForEachInCells(const Grid& g, glm::ivec3 lo, glm::ivec3 hi, Visit&& visit) const;
    // solidsOnly: the visit ignores triggers anyway, so large ones are not even visited.
    template <class Visit>
    void Query(uint32_t frame, const Aabb& box, uint32_t stamp, Visit&& visit, bool solidsOnly = false);
    // The large colliders that are not triggers, as places in g.large (made again when stale).
    const std::vector<uint32_t>& LargeSolids(Grid& g);
    // A one-piece ray query through the frame's memo: the candidates (solid, live) whose
    // bounds meet box, in the order Query would visit them. False when the walk cannot be
    // memoised (the box outside the grid, or too many cells): then Query is asked instead.
    template <class Visit>
    bool MemoQuery(uint32_t frame, const Aabb& box, Visit&& visit);
    // The candidates MemoQuery would test against box before its bounds test, as one list
    // (null when the walk cannot be memoised). Valid until the next query.
    const RayCandidate* MemoCandidates(uint32_t frame, const Aabb& box, uint32_t& count);
    // MemoCandidates' slower ways: a grid too far out for the fine cells, and a fine range
    // not kept yet (made from its cells' coarse list).
    [[gnu::noinline]] const RayCandidate* CoarseCandidates(Frame& f, const Aabb& clipped, uint32_t& count);
    [[gnu::noinline]] const RayCandidate* FillFine(Frame& f, glm::ivec3 flo, glm::ivec3 fhi, RayMemo::FineEntry& fe, uint32_t& count);
    const RayCandidate* FineList(Frame& f, glm::ivec3 flo, glm::ivec3 fhi, RayMemo::FineEntry*& fe, uint32_t& count);
    // Forgets every list and world shape of the frame's memo (and makes its room the first time).
    void ResetRayMemo(Frame& f);
    // The memo made afresh when its grid or its frame changed since it was last.
    void RayMemoUpToDate(Frame& f) {
        const RayMemo& m = f.grid.rays;
        if (m.gridVersion != f.grid.version || m.matrixVersion != f.matrixVersion || m.entries.empty()) ResetRayMemo(f);
    }
    // The coarse list of a cell range, made from the grid when it is not kept yet.
    const RayMemo::Entry& CoarseEntry(Grid& g, glm::ivec3 lo, glm::ivec3 hi);
    // Raycast's look into one frame, on the general path (out of line: the short ray's path
    // stays small).
    [[gnu::noinline]] void RayInFrame(uint32_t frame, glm::vec3 origin, glm::vec3 dir, uint32_t mask, float& best, bool& found, RaycastHit& hit);
    // A ray well under a cell long in a turned frame, answered from the memo; false when it
    // takes the general path (longer, or where the memo cannot serve), with nothing changed.
    bool ShortRayThroughMemo(uint32_t frame, glm::vec3 origin, glm::vec3 dir, uint32_t mask, float& best, bool& found, RaycastHit& hit);
    // A memo list's candidates that meet the ray's box, each tested against its kept world
    // shape in the list's order (which decides ties), the nearest hit taken.
    void RaysAmongCandidates(RayMemo& memo, const RayCandidate* items, uint32_t count, const Aabb& box, uint32_t mask, glm::vec3 origin,
                             glm::vec3 dir, float& best, bool& found, RaycastHit& hit);
    // The run's set-up, worked out afresh (after a sync): the frames, their directions.
    [[gnu::noinline]] void SetUpProbe(RayRun& run);
    bool ProbeHolds(const RayRun& run) const;
    // RayInFrame for a probe's cast (out of line: a bool-only cast's hit is made only here).
    [[gnu::noinline]] void ProbeInFrame(const RayRun& run, uint32_t frame, glm::vec3 origin, float& best, bool& found, RaycastHit* hit);
    // ShortRayThroughMemo for a probe's plan: the same steps and answers, with the direction's
    // share done once, the last range's lookup and the candidates' prepared shapes kept.
    bool ProbeShort(RayRun& run, RayRun::Plan& plan, glm::vec3 origin, float& best, bool& found, RaycastHit* hit, bool tryRegion);
    // A cast answered from what was proved about its origin's region (see RayRun::Region),
    // proved now if it was not; false when nothing can be proved there (or the origin lies
    // in the sliver by a region's edge).
    template <bool kColliderOnly>
    bool ProbeRegion(RayRun& run, RayRun::Plan& plan, glm::vec3 origin, float& best, bool& found, RaycastHit* hit);
    // A proved region's answer for an origin in it (the plan its frame's).
    template <bool kColliderOnly>
    bool AnswerInRegion(RayRun& run, const RayRun::Region& region, const RayRun::Plan& plan, glm::vec3 origin, float& best, bool& found,
                        RaycastHit* hit);
    // Whether the slot holds the key's region, proved and standing: proved first when it is
    // new to the slot or its cells changed.
    [[gnu::noinline]] bool FindRegion(RayRun& run, RayRun::Plan& plan, RayRun::Region& slot, KeyLanes key);
    // Nothing changed since a proved region was last known to hold (its grid and frame read
    // the versions it noted).
    bool RegionStands(const RayRun::Region& region) const;
    // A proved region still holds after the grid or the frame changed (it is then marked
    // as holding for the current versions).
    bool RegionHolds(RayRun::Plan& plan, RayRun::Region& region);
    // Where the regions lie in a plan's frame (none unless it is turned by quarter turns).
    void LayRegions(RayRun& run, RayRun::Plan& plan);
    // Works out what holds for the region; kUnproved when it cannot be shown.
    [[gnu::noinline]] void ProveRegion(RayRun& run, RayRun::Plan& plan, RayRun::Region& region);
    // Its box, its origins in the frame and its fine cells (false: its fine cells are not the
    // same from all of it).
    bool LayOutRegion(const RayRun& run, const RayRun::Plan& plan, RayRun::Region& region, const Frame& frame) const;
    // dir carried into a turned frame's space, as fromWorld * vec4(dir, 0) gives it.
    glm::vec3 LocalDirection(Frame& f, glm::vec3 dir);
    // A turned frame's collider in world space, kept in the frame's memo (see WorldShapeSlot).
    const Shape& MemoShape(RayMemo& m, uint32_t proxy);
    // Query in every live, active frame, the world-space box carried into each frame's space.
    // asker: the proxy asking again frame after frame (the step's moving bodies, a mover
    // gathering solids), whose walks are kept in the query memo; kNone: walked afresh. Its
    // visit passes the asker by, so a frame that holds the asker alone is not asked at all.
    template <class Visit>
    void QueryWorld(const Aabb& worldBox, Visit&& visit, bool solidsOnly = false, uint32_t asker = kNone);
    // Query through the memo of (asker, frame, solidsOnly): the same visits in the same order.
    template <class Visit>
    void MemoisedQuery(uint32_t asker, uint32_t frame, const Aabb& box, Visit&& visit, bool solidsOnly);
    void AddLarge(Grid& g, uint32_t proxy);
    Shape WorldShape(const Proxy& p) const;
    // WorldShape, kept for colliders in a frame that is not the world's: a frame's hundred
    // rays land on the same few dozen tiles, the runner's triggers meet the same tiles frame
    // after frame, and turning a box costs a re-orthogonalisation each time.
    const Shape& QueryShape(uint32_t proxy);
    // QueryShape with the shape's bounds, made once per kept shape: a mover gathers the
    // same few tiles frame after frame.
    struct ShapeMemo;
    const ShapeMemo& QueryShapeAndBounds(uint32_t proxy);
    Shape ShapeInWorld(uint32_t proxy) {
        return frames_[proxies_[proxy].frame].identity ? WorldShape(proxies_[proxy]) : QueryShape(proxy);
    }
    // Layers are read again only when some object's layer changed since the last query.
    void RefreshLayers();
    static uint8_t LayerOf(const GameObject& o);

    void EndOverlaps(Handle collider);
    void AddPending(const Transform* t, Handle object, bool body);

    PagedVector<Proxy> proxies_;
    std::vector<uint32_t> freeProxies_;
    PagedVector<Node> nodes_;
    std::vector<uint32_t> freeNodes_;
    PagedVector<Chunk, 1024> chunks_;
    std::vector<uint32_t> freeChunks_;
    std::vector<Frame> frames_;  // [0] is the world
    std::vector<uint32_t> moving_;  // proxies of moving bodies
    std::vector<uint32_t> movers_;  // the movers among them
    // Beside movers_, index for index: each one's chain when its shape was last made. A
    // sync remakes only the shapes of movers something else moved (Move remakes its own).
    std::vector<ChainSeen> moverSeen_;
    uint32_t skipMover_ = kNone;  // the mover SyncBeforeMove is for
    // Beside movers_: each one's transform version at the last sync. Every transform change
    // adds one to Transform::anyVersion and one to its own version, so when the two grew
    // alike since then, the mover's transform is the only one that changed (the runner
    // turned before its move): with nothing hanging on it, the sync would do nothing.
    std::vector<uint32_t> moverVersionAtSync_;
    // True (and the sync marked done, as a sync that found nothing to do marks it) when so.
    bool OnlyMoverTouched(uint32_t mover);
    void MoverShapeMade(uint32_t proxy);
    std::vector<Body> bodies_;
    std::vector<Pending> pending_;
    std::vector<uint32_t> joining_;  // registered, waiting for the next sync to be placed
    std::vector<uint32_t> retired_;  // unregistered, their cells and nodes not yet let go
    uint32_t stamp_ = 0;
    std::size_t liveProxies_ = 0;
    bool syncing_ = false;
    // What the last sync saw: with no transform changed, no handle let go and nothing
    // waiting, every cached pose still holds and a query skips the sync (the autopilot
    // casts a hundred rays a frame between two moves).
    bool synced_ = false;
    uint32_t syncedTransforms_ = 0;
    uint32_t syncedReleases_ = 0;
    // Grows with every registration, departure, shape change, marker change and sync that
    // did anything: with the transforms' and handles' counters and the layers' version, it
    // tells a RayProbe that nothing it worked out can have changed (one compare a cast).
    uint32_t changes_ = 0;
    // Sync() would return at once.
    bool SyncClean() const {
        return !syncing_ && synced_ && Transform::anyVersion() == syncedTransforms_ && handles::ReleaseCount() == syncedReleases_ &&
               pending_.empty() && joining_.empty() && retired_.empty();
    }

    // A turned collider's world shape holds while its frame neither moved nor changed
    // what its grid holds (every change of a collider's shape bumps its grid's version).
    struct ShapeMemo {
        uint32_t proxy = kNone;
        uint32_t frame = kNone;
        uint32_t gridVersion = 0, matrixVersion = 0;
        Shape shape;
        Aabb bounds;               // BoundsOf(shape), once asked
        bool boundsKnown = false;  // bounds made for this shape
    };
    static constexpr std::size_t kShapeMemo = 512;  // direct-mapped by proxy index
    std::vector<ShapeMemo> shapeMemo_;

    // What a Query of one asker's in one frame walks for a box in a range of cells: the
    // colliders it would test against the box (the large ones that can meet the cells, then
    // the buckets' in order, each where it first shows). It holds while what the frame's
    // grid holds stays (Grid::membership): a runner's box stays in the same cells for a
    // dozen frames, and walls flying in move within their cells. A grid whose holdings
    // changed since the asker last looked is walked afresh without filling the memo.
    struct QueryMemo {
        uint32_t asker = kNone;
        uint32_t frame = kNone;
        bool solidsOnly = false;
        bool filled = false;
        uint32_t membership = 0;  // the grid's, filled at (or, unfilled, last seen)
        glm::ivec3 lo{0}, hi{0};
        std::vector<uint32_t> items;  // proxies
        // lo, lo + 1, hi and hi + 1 as floats (exact: cells are far inside 2^24), set when
        // filled: the test that a box is still within the cells reads them as they are.
        glm::vec3 loEdge{0.0f}, loNext{0.0f}, hiEdge{0.0f}, hiNext{0.0f};
    };
    static constexpr std::size_t kQueryMemos = 8;
    static constexpr std::size_t kQueryMemoItems = 512;  // more: walked afresh, never grown
    std::vector<QueryMemo> queryMemos_;
    uint32_t nextQueryMemo_ = 0;
    uint32_t layersSeen_ = 0;
    bool queryCaches_ = true;

    // scratch, kept between calls so that steps do not allocate
    std::vector<uint32_t> rebind_;
    std::vector<uint32_t> rehash_;
    std::vector<uint32_t> joinEntries_;
    // Within one Join (when no node is let go): the last parent transform seen, its frame
    // and its node. Siblings are registered together, so most colliders share the parent
    // of the one before and skip the walk up to the frame and the check of the parent's node.
    struct ParentMemo {
        const Transform* t = nullptr;
        uint32_t frame = kNone;  // FindFrame(t), once asked
        uint32_t nodeFrame = kNone, node = kNone;
    };
    ParentMemo memo_;
    bool inJoin_ = false;
    struct JoinCells {
        glm::ivec3 lo{0}, hi{0};
        bool any = false;
    };
    std::vector<JoinCells> joinCells_;
    std::vector<Collider*> rebindColliders_;
    std::vector<Pair> pairs_, nextPairs_;
    std::vector<SolidCandidate> solids_;
};

}  // namespace engine::physics_detail
