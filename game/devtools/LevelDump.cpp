/*
 * Walks a built level and writes it as one JSON object, in order, through a single writer. Each
 * live section gives its z, kind, four sides and gate flag, while the pads found on its surfaces
 * are set aside and written afterwards as their own array, pointing back by section index and
 * side. The finish position, spaceship and rings close the object.
 */
#include "game/devtools/LevelDump.h"

#include "engine/json/json.h"
#include "game/level/ColorChangeMaster.h"
#include "game/level/LevelController.h"
#include "game/level/LevelSection.h"
#include "game/level/LevelSurface.h"
#include "game/level/Wall.h"

namespace game {
namespace {

void Vec(engine::json::Writer& w, glm::vec3 v) { w.BeginArray().Float(v.x).Float(v.y).Float(v.z).EndArray(); }

const char* KindOf(const engine::GameObject& section) {
    const std::string& n = section.name();
    // The match is exact, so a section whose object has any other name, even a slightly changed
    // one, is reported as solid.
    if (n == "Section Blank") return "blank";
    if (n == "Section Finish") return "finish";
    if (n == "Section Grid") return "grid";
    return "solid";
}

}  // namespace

std::string DumpLevelJson(const LevelController& level, const char* modeName) {
    engine::json::Writer w;
    w.BeginObject();
    w.Key("mode").String(modeName);
    w.Key("sections").BeginArray();
    struct PadRow {
        int section, side;
        LevelSurface::PadRecord pad;
    };
    // Pads wait here because the sections array is still open in the writer while they are found.
    std::vector<PadRow> pads;
    int index = 0;
    for (const auto& ref : level.builtSections()) {
        const LevelSection* s = ref.get();
        // A dead reference is skipped without raising index, so a pad's section number is a place
        // in the written array, not in builtSections: with the second of three gone, the third
        // becomes section 1.
        if (!s) continue;
        w.BeginObject();
        w.Key("z").Float(s->transform().localPosition().z);
        w.Key("kind").String(KindOf(s->gameObject()));
        w.Key("sides").BeginArray();
        for (std::size_t side = 0; side < 4; ++side) {
            w.BeginObject();
            const engine::Transform* anchor = side < s->wallSectionMeshes.size() ? s->wallSectionMeshes[side].get() : nullptr;
            const LevelSurface* surface = anchor ? anchor->gameObject().GetComponentInChildren<LevelSurface>() : nullptr;
            if (surface) {
                w.Key("tiles").BeginArray();
                // An empty tile is written as -1 rather than left out, so the later tiles keep
                // their places.
                for (const auto& tile : surface->tiles) w.Int(tile ? tile->wallType() : -1);
                w.EndArray();
                for (const auto& pad : surface->padsCreated()) pads.push_back({index, static_cast<int>(side), pad});
            } else {
                const Wall* wall = side < s->preAssignedWalls.size() ? s->preAssignedWalls[side].get() : nullptr;
                w.Key("type").Int(wall ? wall->wallType() : -1);
            }
            w.Key("shape").Int(s->chosenShapes()[side]);
            w.EndObject();
        }
        w.EndArray();
        w.Key("gate").Bool(static_cast<bool>(s->colorChangerComp));
        w.EndObject();
        ++index;
    }
    w.EndArray();
    w.Key("pads").BeginArray();
    for (const PadRow& p : pads) {
        w.BeginObject();
        w.Key("section").Int(p.section);
        w.Key("side").Int(p.side);
        w.Key("row").Int(p.pad.row);
        w.Key("column").Int(p.pad.column);
        w.Key("width").Int(p.pad.width);
        w.Key("color").Int(p.pad.color);
        w.EndObject();
    }
    w.EndArray();
    w.Key("levelFinishPos");
    Vec(w, level.levelFinishPos);
    w.Key("spaceship");
    if (const engine::GameObject* ship = level.GetSpaceship()) {
        Vec(w, ship->transform().position());
    } else {
        w.Null();
    }
    w.Key("rings").BeginArray();
    for (const auto& r : level.builtRings()) {
        if (r) Vec(w, r->transform().position());
    }
    w.EndArray();
    w.EndObject();
    return w.str();
}

}  // namespace game
