#include "engine/physics/world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/cells.h"
#include "engine/physics/grid_queries.h"
#include "engine/physics/ray_memo.h"

// What a ray probe proves about regions of origins, and when that still holds (see
// RayRun::Region): the slow side of the region path; the casts answered from a region are
// in rays.cpp, in line with the rest of a cast.
namespace engine::physics_detail {

void World::LayRegions(RayRun& r, RayRun::Plan& plan) {
    plan.regions = false;
    if (!plan.memo || !plan.inner || !(r.length <= 0.99f * kCellSize)) return;
    const Frame& fr = frames_[plan.frame];
    if (r.layoutFrame == plan.frame && r.layoutMatrix == fr.matrixVersion) {
        plan.regions = r.layoutRegions;
        plan.off = r.layoutOff;
        plan.size = r.layoutSize;
        plan.inv = r.layoutInv;
        return;
    }
    r.layoutFrame = plan.frame;
    r.layoutMatrix = fr.matrixVersion;
    r.layoutRegions = false;
    // A frame turned by quarter turns carries each world axis on to one of its own, so the
    // fine cells' edges, pushed back by the ray's reach, lie on a lattice in the world too.
    const glm::mat4& m = fr.fromWorld;
    auto wrap = [](double v, double p) {
        const double x = std::fmod(v, p);
        return x < 0.0 ? x + p : x;
    };
    int used = 0;
    for (int i = 0; i < 3; ++i) {
        int axis = -1;
        for (int j = 0; j < 3; ++j) {
            const float a = std::fabs(m[i][j]);
            if (a > 1.0f - 1e-5f && a < 1.0f + 1e-5f && axis < 0) {
                axis = j;
            } else if (!(a < 1e-5f)) {
                return;
            }
        }
        if (axis < 0 || (used & (1 << axis))) return;
        used |= 1 << axis;
        // Along it the frame's coordinate is s w + t; the low side of a ray's box starts at
        // o + min(0, e), its high side ends at o + max(0, e).
        const double sgn = m[i][axis] > 0.0f ? 1.0 : -1.0, t = m[3][axis];
        const double e = static_cast<double>(plan.d[axis]) * static_cast<double>(r.length);
        const double low = wrap(sgn * (-std::min(0.0, e) - t), kFineSize);
        const double high = wrap(sgn * (-std::max(0.0, e) - t), kFineSize);
        const double apart = wrap(low - high, kFineSize);
        constexpr double kNear = 1e-4;
        double size = kFineSize, off = low;
        if (apart < kNear || apart > kFineSize - kNear) {
            size = kFineSize;
        } else if (std::fabs(apart - kFineSize / 2.0) < kNear) {
            size = kFineSize / 2.0;
            off = wrap(low, size);
        } else {
            return;  // the two sides' edges fall apart: no one lattice holds both
        }
        plan.off[i] = static_cast<float>(off);
        plan.size[i] = static_cast<float>(size);
        plan.inv[i] = static_cast<float>(1.0 / size);
    }
    plan.off[3] = plan.off[2];
    plan.size[3] = plan.size[2];
    plan.inv[3] = plan.inv[2];
    plan.regions = true;
    r.layoutRegions = true;
    r.layoutOff = plan.off;
    r.layoutSize = plan.size;
    r.layoutInv = plan.inv;
}

namespace {

// The nearest floats on either side of a double (finite, well inside the float range):
// the rounded value, one step out when it rounded the wrong way.
float FloatBelow(double v) {
    const float f = static_cast<float>(v);
    if (!(static_cast<double>(f) > v)) return f;
    return f - std::fabs(f) * 0x1p-23f - 0x1p-126f;  // at least one step down
}
float FloatAbove(double v) {
    const float f = static_cast<float>(v);
    if (!(static_cast<double>(f) < v)) return f;
    return f + std::fabs(f) * 0x1p-23f + 0x1p-126f;
}

// True only when RaycastSlabs(b, o, d, ...) fails for every origin o in the box lo..hi and
// every maximum distance up to length: the box test's own steps bounded over the box, each
// widened by far more than the float arithmetic can stray.
// The box test's steps (RaycastSlabs) bounded over every origin in the box lo..hi, each
// widened by far more than float arithmetic can stray: along each axis that is not flat,
// the slab's entry distance lies in near[k] and its exit in far[k].
struct SlabReach {
    bool outside = false;  // a flat axis's slab misses every such origin
    bool inside = true;    // every flat axis's slab holds every such origin
    bool slab[3] = {false, false, false};  // not flat
    double nearLo[3] = {}, nearHi[3] = {}, farLo[3] = {}, farHi[3] = {};
};
SlabReach SlabsFrom(const BoxSlabs& b, const double (&lo)[3], const double (&hi)[3]) {
    constexpr double kRound = 1e-6, kTiny = 1e-30;
    auto widen = [](double& l, double& u) {
        const double e = kRound * std::max(std::fabs(l), std::fabs(u)) + kTiny;
        l -= e;
        u += e;
    };
    SlabReach out;
    double rlo[3], rhi[3], rmag[3];
    for (int i = 0; i < 3; ++i) {
        rlo[i] = lo[i] - static_cast<double>(b.centre[i]);
        rhi[i] = hi[i] - static_cast<double>(b.centre[i]);
        widen(rlo[i], rhi[i]);
        rmag[i] = std::max(std::fabs(rlo[i]), std::fabs(rhi[i]));
    }
    for (int k = 0; k < 3; ++k) {
        double plo = 0.0, phi = 0.0, mag = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double a = b.axis[k][i];
            plo += std::min(a * rlo[i], a * rhi[i]);
            phi += std::max(a * rlo[i], a * rhi[i]);
            mag += std::fabs(a) * rmag[i];
        }
        const double e = kRound * mag + kTiny;
        plo -= e;
        phi += e;
        const double h = b.half[k];
        if (b.flat[k]) {
            const double slack = h * kRound + kTiny;
            if (plo > h + slack || phi < -h - slack) out.outside = true;
            if (!(plo > -h + slack && phi < h - slack)) out.inside = false;
            continue;
        }
        const double inv = b.inv[k];
        double aLo = -h - phi, aHi = -h - plo, cLo = h - phi, cHi = h - plo;
        widen(aLo, aHi);
        widen(cLo, cHi);
        double t1Lo = std::min(aLo * inv, aHi * inv), t1Hi = std::max(aLo * inv, aHi * inv);
        double t2Lo = std::min(cLo * inv, cHi * inv), t2Hi = std::max(cLo * inv, cHi * inv);
        widen(t1Lo, t1Hi);
        widen(t2Lo, t2Hi);
        // One slab's entry never follows its own exit (the smaller of the pair is taken).
        out.slab[k] = true;
        out.nearLo[k] = std::min(t1Lo, t2Lo);
        out.nearHi[k] = std::min(t1Hi, t2Hi);
        out.farLo[k] = std::max(t1Lo, t2Lo);
        out.farHi[k] = std::max(t1Hi, t2Hi);
    }
    return out;
}

// The entry distance is the latest slab's entry, the exit the earliest slab's exit; the
// test passes when the entry comes before the exit (each slab against every other's), at 0
// or later and within the length.
struct EntryReach {
    bool any = false;  // some axis is not flat
    double nearLo = -INFINITY, nearHi = -INFINITY;  // the entry distance
    bool someExitFirst = false;     // from every origin, some slab is left before another is entered
    bool everyEntryFirst = true;    // from every origin, every slab is entered before any other is left
};
EntryReach EntryFrom(const SlabReach& s) {
    EntryReach e;
    for (int k = 0; k < 3; ++k) {
        if (!s.slab[k]) continue;
        e.any = true;
        e.nearLo = std::max(e.nearLo, s.nearLo[k]);
        e.nearHi = std::max(e.nearHi, s.nearHi[k]);
        for (int l = 0; l < 3; ++l) {
            if (l == k || !s.slab[l]) continue;
            if (s.nearLo[k] > s.farHi[l]) e.someExitFirst = true;
            if (!(s.nearHi[k] < s.farLo[l])) e.everyEntryFirst = false;
        }
    }
    return e;
}
bool SlabsMissFromAll(const SlabReach& s, double length) {
    const EntryReach e = EntryFrom(s);
    return s.outside || !e.any || e.someExitFirst || e.nearHi < 0.0 || e.nearLo > length;
}
bool SlabsHitFromAll(const SlabReach& s, double length) {
    const EntryReach e = EntryFrom(s);
    return s.inside && e.any && e.everyEntryFirst && e.nearLo > 0.0 && e.nearHi < length;
}
// The one slab axis whose entry comes after every other's from every origin, or -1.
int EntryFromAll(const SlabReach& s) {
    for (int k = 0; k < 3; ++k) {
        if (!s.slab[k]) continue;
        bool last = true;
        for (int l = 0; l < 3; ++l) {
            if (l != k && s.slab[l] && !(s.nearHi[l] < s.nearLo[k])) last = false;
        }
        if (last) return k;
    }
    return -1;
}

// The box around a whole ray (t0 0, t1 the length) from each origin in the frame within
// olo..ohi: its low side within minLo..minHi and its high side within maxLo..maxHi, the
// sums widened by more than they can round.
void RayBoxReach(const RayRun::Plan& plan, float length, const double (&olo)[3], const double (&ohi)[3], double (&minLo)[3], double (&minHi)[3],
                 double (&maxLo)[3], double (&maxHi)[3]) {
    for (int j = 0; j < 3; ++j) {
        const double e = static_cast<double>(plan.d[j]) * static_cast<double>(length);
        const double eb = 1e-6 * (std::max(std::fabs(olo[j]), std::fabs(ohi[j])) + std::fabs(e)) + 1e-30;
        minLo[j] = std::min(olo[j], olo[j] + e - eb);
        minHi[j] = std::min(ohi[j], ohi[j] + e + eb);
        maxLo[j] = std::max(olo[j], olo[j] + e - eb);
        maxHi[j] = std::max(ohi[j], ohi[j] + e + eb);
    }
}

}  // namespace

bool World::LayOutRegion(const RayRun& r, const RayRun::Plan& plan, RayRun::Region& g, const Frame& fr) const {
    const glm::mat4& m = fr.fromWorld;
    // The region: its lattice cell pulled in a little from each side (an origin in the
    // sliver by an edge takes the usual way), with float ends inside the exact ones.
    double lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        const double size = plan.size[i];
        const double a = static_cast<double>(plan.off[i]) + static_cast<double>(g.key[i]) * size, b = a + size;
        const double pull = 1e-3 * size + 4e-6 * std::max(std::fabs(a), std::fabs(b));
        g.lo[i] = FloatAbove(a + pull);
        g.hi[i] = FloatBelow(b - pull);
        if (!(g.lo[i] < g.hi[i])) return false;
        lo[i] = g.lo[i];
        hi[i] = g.hi[i];
    }
    g.lo[3] = g.lo[2];
    g.hi[3] = g.hi[2];
    // Its origins in the frame: ProbeShort's four products and three sums stray from the
    // exact value by a few roundings of the largest term.
    double olo[3], ohi[3];
    for (int j = 0; j < 3; ++j) {
        double vlo = m[3][j], vhi = m[3][j], mag = std::fabs(m[3][j]);
        for (int i = 0; i < 3; ++i) {
            const double w = m[i][j];
            vlo += std::min(w * lo[i], w * hi[i]);
            vhi += std::max(w * lo[i], w * hi[i]);
            mag += std::fabs(w) * std::max(std::fabs(lo[i]), std::fabs(hi[i]));
        }
        const double e = 1e-6 * mag + 1e-30;
        g.localLo[j] = FloatBelow(vlo - e);
        g.localHi[j] = FloatAbove(vhi + e);
        olo[j] = g.localLo[j];
        ohi[j] = g.localHi[j];
    }
    // The fine cells the ray's box takes, the same from every origin.
    double minLo[3], minHi[3], maxLo[3], maxHi[3];
    RayBoxReach(plan, r.length, olo, ohi, minLo, minHi, maxLo, maxHi);
    for (int j = 0; j < 3; ++j) {
        g.fineLo[j] = FineBelow(FloatBelow(minLo[j]));
        g.fineHi[j] = FineOf(FloatBelow(maxLo[j]));
        if (FineBelow(FloatAbove(minHi[j])) != g.fineLo[j] || FineOf(FloatAbove(maxHi[j])) != g.fineHi[j]) return false;
    }
    g.cellLo = {g.fineLo.x >> kFineShift, g.fineLo.y >> kFineShift, g.fineLo.z >> kFineShift};
    g.cellHi = {g.fineHi.x >> kFineShift, g.fineHi.y >> kFineShift, g.fineHi.z >> kFineShift};
    return true;
}

void World::ProveRegion(RayRun& r, RayRun::Plan& plan, RayRun::Region& g) {
    g.state = RayRun::kUnproved;
    g.count = 0;
    g.bounds = false;
    g.always = false;
    Frame& fr = frames_[plan.frame];
    Grid& grid = fr.grid;
    RayMemo& memo = grid.rays;
    g.triedVersion = grid.version;
    if (!g.laid || g.laidMatrix != fr.matrixVersion) {
        g.laid = LayOutRegion(r, plan, g, fr);
        g.laidMatrix = fr.matrixVersion;
    }
    if (!g.laid) return;
    double lo[3], hi[3], olo[3], ohi[3];
    for (int j = 0; j < 3; ++j) {
        lo[j] = g.lo[j];
        hi[j] = g.hi[j];
        olo[j] = g.localLo[j];
        ohi[j] = g.localHi[j];
        if (!(olo[j] >= plan.innerMin[j] && ohi[j] <= plan.innerMax[j])) return;  // some would be clipped
    }
    // The box around the whole ray (t0 0, t1 the length) from each: its low and high sides
    // each within these (the fine cells they fall in are the same for all: see LayOutRegion).
    double minLo[3], minHi[3], maxLo[3], maxHi[3];
    RayBoxReach(plan, r.length, olo, ohi, minLo, minHi, maxLo, maxHi);
    const glm::ivec3 flo = g.fineLo, fhi = g.fineHi;
    // That range's list, as ProbeShort finds it.
    RayMemoUpToDate(fr);
    if (!memo.fineCells || grid.stamps.size() != grid.heads.size()) return;
    RayMemo::FineEntry* fe = nullptr;
    uint32_t count = 0;
    const RayCandidate* const items = FineList(fr, flo, fhi, fe, count);
    if (!items) return;
    for (uint32_t k = 0; k < count; ++k) {
        const RayCandidate& c = items[k];
        if (!InMask(c.layer, r.mask)) continue;
        if (c.unbounded) return;
        bool never = false, always = true;
        for (int j = 0; j < 3; ++j) {
            const double cmin = c.bounds.min[j], cmax = c.bounds.max[j];
            if (cmin > maxHi[j] || cmax < minLo[j]) never = true;
            if (!(cmin <= maxLo[j] && cmax >= minHi[j])) always = false;
        }
        if (never) continue;  // its bounds meet no such box
        const Shape& s = MemoShape(memo, c.proxy);
        RayRun::Member mb;
        mb.proxy = c.proxy;
        mb.box = s.kind == Kind::Box;
        mb.bounds = !always;
        mb.candidateBounds = c.bounds;
        if (mb.box) {
            SlabsFor(s, r.dir, mb.slabs);
            const SlabReach reach = SlabsFrom(mb.slabs, lo, hi);
            if (SlabsMissFromAll(reach, r.length)) continue;
            if (always && SlabsHitFromAll(reach, r.length)) {
                g.always = true;
                mb.entry = static_cast<int8_t>(EntryFromAll(reach));
            }
        }
        if (g.count == RayRun::kMembers) {
            g.always = false;
            return;
        }
        g.members[g.count++] = mb;
        g.bounds = g.bounds || mb.bounds;
    }
    g.version = grid.version;
    g.matrixVersion = fr.matrixVersion;
    g.state = RayRun::kProved;
}

bool World::RegionHolds(RayRun::Plan& plan, RayRun::Region& g) {
    Frame& fr = frames_[plan.frame];
    Grid& grid = fr.grid;
    if (g.matrixVersion != fr.matrixVersion) return false;
    // (Versions compared as distances: they wrap.)
    if (static_cast<int32_t>(grid.everywhere - g.version) > 0 || grid.stamps.size() != grid.heads.size()) return false;
    for (int z = g.cellLo.z; z <= g.cellHi.z; ++z) {
        if (static_cast<int32_t>(grid.rows[static_cast<uint32_t>(z) & (Grid::kRows - 1)] - g.version) > 0) return false;
    }
    for (int x = g.cellLo.x; x <= g.cellHi.x; ++x) {
        for (int y = g.cellLo.y; y <= g.cellHi.y; ++y) {
            for (int z = g.cellLo.z; z <= g.cellHi.z; ++z) {
                if (static_cast<int32_t>(grid.stamps[Bucket(grid, x, y, z)] - g.version) > 0) return false;
            }
        }
    }
    // The grid's bounds may have grown: its origins still need no clip, and the cells'
    // maths still holds.
    if (!plan.inner || !grid.hasBounds) return false;
    for (int j = 0; j < 3; ++j) {
        if (!(g.localLo[j] >= plan.innerMin[j] && g.localHi[j] <= plan.innerMax[j])) return false;
        if (!(std::fabs(grid.bounds.min[j]) < kFineLimit && std::fabs(grid.bounds.max[j]) < kFineLimit)) return false;
    }
    g.version = grid.version;
    return true;
}

bool World::FindRegion(RayRun& r, RayRun::Plan& plan, RayRun::Region& g, KeyLanes key) {
    const Frame& fr = frames_[plan.frame];
    if (!AllThree(g.key == key) || g.frame != plan.frame || g.state == RayRun::kEmpty) {
        if (r.last == &g) r.last = nullptr;
        g.key = key;
        g.frame = plan.frame;
        g.laid = false;
    } else if (g.state == RayRun::kProved) {
        if (RegionStands(g) || RegionHolds(plan, g)) return true;
        // Something in its cells changed: proved again at once (a proof costs a few casts).
    } else if (g.triedVersion == fr.grid.version) {
        return false;  // not provable with the grid as it stands
    }
    ProveRegion(r, plan, g);
    return g.state == RayRun::kProved;
}

}  // namespace engine::physics_detail
