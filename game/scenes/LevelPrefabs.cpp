#include "game/scenes/LevelPrefabs.h"

#include <array>
#include <cmath>
#include <string>

#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "game/common/Colors.h"
#include "game/common/Tags.h"
#include "game/level/ColorChangeMaster.h"
#include "game/level/ColorChanger.h"
#include "game/level/FinishLineFX.h"
#include "game/level/LevelFinishCheck.h"
#include "game/level/LevelSection.h"
#include "game/level/LevelSurface.h"
#include "game/level/TunnelGeometry.h"
#include "game/level/Wall.h"
#include "game/scenes/Layers.h"
#include "game/scenes/Looks.h"

namespace game::prefabs {
namespace {

using engine::GameObject;
using engine::Template;
namespace t = tunnel;


// ------------------------------------------------------------- materials

const Wall::MaterialSet& WallMaterials() {
    static const Wall::MaterialSet::Looks kept = [] {
        Wall::MaterialSet::Looks made;
        for (std::size_t c = 0; c < static_cast<std::size_t>(kColorCount); ++c) {
            made[c] = engine::MakePatternedMaterial("Wall " + TitleName(kColors[c].name), kColors[c].tone, looks::Surface(kColors[c].pattern));
        }
        made[kWallNeutral] = engine::MakePatternedMaterial("Wall " + TitleName(kNeutral.name), kNeutral.tone, looks::Surface(kNeutral.pattern));
        return made;
    }();
    static const Wall::MaterialSet m(kept);
    return m;
}

const std::vector<engine::MaterialRef>& PadMaterials() {
    static const std::vector<engine::MaterialRef> m = [] {
        std::vector<engine::MaterialRef> made;
        for (const ColorEntry& c : kColors) {
            made.push_back(engine::MakePatternedMaterial("Pad " + TitleName(c.name), looks::Glow(c.tone), looks::Surface(c.pattern), 0.6f));
        }
        return made;
    }();
    return m;
}

// ------------------------------------------------------------- pieces

// Wall piece with its solid rectangles, in its anchor's frame (shifted back to the surface).
// z0/z1 along the side; the contact volume spans the whole footprint just above the surface.
GameObject& BuildPiece(engine::Engine& e, const std::string& name, const std::vector<Rect>& rects, float zMin, float zMax) {
    GameObject& piece = e.CreateObject(name);
    piece.SetTag(kTagWall);
    piece.SetLayer(layers::kSolid);
    const glm::vec3 back = t::kAnchorToSurface;

    auto& contact = piece.AddComponent<engine::BoxCollider>();
    contact.SetTrigger(true);
    contact.SetCentre(back + glm::vec3(0.0f, (t::kContactAbove - t::kContactBelow) * 0.5f, (zMin + zMax) * 0.5f));
    contact.SetSize(glm::vec3(t::kWidth, t::kContactAbove + t::kContactBelow, zMax - zMin));

    Wall& wall = piece.AddComponent<Wall>();
    wall.colliderComp = contact;
    wall.materials = WallMaterials();
    for (const Rect& r : rects) {
        const glm::vec3 centre = back + glm::vec3((r.x0 + r.x1) * 0.5f, -t::kPieceThickness * 0.5f, (r.z0 + r.z1) * 0.5f);
        const glm::vec3 size(r.x1 - r.x0, t::kPieceThickness, r.z1 - r.z0);
        auto& solid = piece.AddComponent<engine::BoxCollider>();
        solid.SetCentre(centre);
        solid.SetSize(size);
        auto& mesh = piece.AddComponent<engine::MeshRenderer>();
        mesh.shape = engine::MeshShape::Box;
        mesh.offset = centre;
        mesh.size = size;
        // Laid in tiles like an image side's, on one grid from the side's edge and the
        // section's start, so a bridge or the floor after a gap lines up with the rest.
        mesh.tilePitch = t::kTileSize;
        mesh.tileShift = {std::fmod(r.x0 + t::kHalfWidth, t::kTileSize), std::fmod(r.z0, t::kTileSize)};
        mesh.SetMaterial(WallMaterials()[0]);
        wall.meshes.push_back(mesh);
    }
    return piece;
}

// One image tile at column c, row r of a side's surface; returns its Wall (no search:
// a level has ten thousand tiles). Its look, its contact volume and what it stands on are
// its surface's plates.
using TileNames = std::array<std::string, t::kTilesPerSide * t::kTilesPerSide>;
const TileNames& TileNamesByNumber() {
    static const TileNames kNames = [] {
        TileNames names;
        for (std::size_t k = 0; k < names.size(); ++k) names[k] = "Tile " + std::to_string(k);
        return names;
    }();
    return kNames;
}

// The names, the tag and the looks are looked up once, not per tile.
Wall& BuildTile(engine::Engine& e, engine::Transform& surface, int c, int r, const TileNames& names, const Wall::MaterialSet& looks) {
    static const GameObject::Tag kWall = GameObject::Tag::Of(kTagWall);
    GameObject& tile = e.CreateObject(names[static_cast<std::size_t>(t::kTilesPerSide * r + c)], surface, {t::TileX(c), 0.0f, t::TileZ(r)});
    tile.SetTag(kWall);
    tile.SetLayer(layers::kSolid);
    Wall& wall = tile.AddComponent<Wall>();
    wall.materials = looks;
    return wall;
}

// ------------------------------------------------------------- sections

struct SectionParts {
    GameObject* root = nullptr;
    LevelSection* section = nullptr;
    engine::Transform* anchors[4] = {};
};

// A section root with its arming trigger and four side frames, each holding its anchor.
SectionParts BuildSectionFrame(engine::Engine& e, const char* name, float zMin, float zMax) {
    SectionParts p;
    GameObject& root = e.CreateObject(name);
    p.root = &root;
    auto& arming = root.AddComponent<engine::BoxCollider>();
    arming.SetTrigger(true);
    arming.SetCentre({0.0f, t::kHalfWidth, (zMin - t::kArmingLead + zMax) * 0.5f});
    arming.SetSize({t::kWidth, t::kWidth, zMax - zMin + t::kArmingLead});
    arming.SetEnabled(false);  // switched on when the section is armed
    LevelSection& section = root.AddComponent<LevelSection>();
    section.colliderComp = arming;
    p.section = &section;
    for (int side = 0; side < t::kSides; ++side) {
        GameObject& frame = e.CreateObject("Side " + std::to_string(side), &root.transform());
        frame.transform().SetLocalPosition(t::AnchorFrameOrigin(side));
        frame.transform().SetLocalRotation(t::SideRotation(side));
        GameObject& anchor = e.CreateObject("Anchor " + std::to_string(side), &frame.transform());
        p.anchors[side] = &anchor.transform();
        section.wallSectionMeshes.push_back(anchor.transform());
    }
    return p;
}

// ------------------------------------------------------------- the finish band

const engine::MaterialRef& FinishDark() {
    static const engine::MaterialRef m = engine::MakeMaterial("Finish Dark", Hex(0x1B1D3A));
    return m;
}
const engine::MaterialRef& FinishLight() {
    static const engine::MaterialRef m = engine::MakeMaterial("Finish Light", Hex(0xFFFFFF), 0.6f);
    return m;
}
const engine::MaterialRef& FinishGlow() {
    static const engine::MaterialRef m = engine::MakeMaterial("Finish Glow", Hex(0xFFC83D), 1.0f);
    return m;
}
const engine::MaterialRef& FinishFlash() {
    static const engine::MaterialRef m = engine::MakeMaterial("Finish Flash", Hex(0xFFFFF4), 1.0f);
    return m;
}

// Confetti in the game's colours, thrown off the band into the tunnel.
void FinishConfetti(engine::ParticleEmitter::Settings& s) {
    s.maxParticles = 36;
    s.burst = 0;  // thrown by the crossing (FinishLineFX::burstCount)
    s.duration = 0.05f;
    s.lifetime = 1.5f;
    s.lifetimeSpread = 0.4f;
    s.speed = 15.0f;
    s.speedSpread = 5.0f;
    s.coneDegrees = 60.0f;
    s.size = 0.6f;
    s.endSize = 0.7f;
    s.gravity = {0.0f, -12.0f, 0.0f};
    s.drag = 1.0f;
    s.colors.clear();
    for (const ColorEntry& c : kColors) s.colors.push_back(c.tone);
    s.colors.push_back(Hex(0xFFC83D));
    s.colors.push_back(Hex(0xFFFFFF));
}

// A chequered band across the tunnel at the finish, on all four sides (any of them may be
// the floor by then), edged with glowing strips that show through the fog: the finish is
// seen coming. It hangs on the side frames where the walls come to rest, not on the
// anchors that fly in, so it is there from the start of the round, a gate in the distance
// that the last walls rise into. No colliders: a look only. On the crossing the edges
// flash and confetti bursts off every side.
void AddFinishBand(engine::Engine& e, GameObject& root, FinishLineFX& fx, float z) {
    LevelSection* section = root.GetComponent<LevelSection>();
    if (!section) return;
    constexpr float kDepth = 2.4f;   // along the tunnel
    constexpr int kChecks = 16;      // squares across a side, two rows of them
    constexpr float kCheck = t::kWidth / kChecks;
    for (const auto& anchorRef : section->wallSectionMeshes) {
        engine::Transform* anchor = anchorRef.get();
        engine::Transform* frame = anchor ? anchor->parent() : nullptr;
        if (!frame) continue;
        GameObject& band = e.CreateObject("Finish Band", frame);
        band.transform().SetLocalPosition(t::kAnchorToSurface + glm::vec3(0.0f, 0.0f, z));
        auto& base = band.AddComponent<engine::MeshRenderer>();
        base.offset = {0.0f, 0.03f, 0.0f};
        base.size = {t::kWidth, 0.06f, kDepth};
        base.SetMaterial(FinishDark());
        for (int row = 0; row < 2; ++row) {
            for (int c = row % 2; c < kChecks; c += 2) {
                auto& check = band.AddComponent<engine::MeshRenderer>();
                check.offset = {-t::kHalfWidth + kCheck * (static_cast<float>(c) + 0.5f), 0.04f, kCheck * (static_cast<float>(row) - 0.5f)};
                check.size = {kCheck, 0.08f, kCheck};
                check.SetMaterial(FinishLight());
            }
        }
        for (float edge : {-1.0f, 1.0f}) {
            auto& glow = band.AddComponent<engine::MeshRenderer>();
            glow.offset = {0.0f, 0.05f, edge * (kDepth * 0.5f - 0.2f)};
            glow.size = {t::kWidth, 0.1f, 0.5f};
            glow.ignoresFog = true;
            glow.SetMaterial(FinishGlow());
            fx.glows.push_back(glow);
        }
        // Three bursts across each side, so the confetti fills the view's width at once.
        for (float x : {-5.0f, 0.0f, 5.0f}) {
            GameObject& burst = e.CreateObject("Finish Confetti", &band.transform());
            burst.transform().SetLocalPosition({x, 0.2f, 0.0f});
            auto& emitter = burst.AddComponent<engine::ParticleEmitter>();
            FinishConfetti(emitter.settings);
            fx.bursts.push_back(emitter);
        }
    }
    fx.flashMaterial = FinishFlash();
    fx.burstCount = 36;
}

void AddFinishLine(engine::Engine& e, GameObject& root, float z) {
    GameObject& line = e.CreateObject("Finish Line", &root.transform());
    line.transform().SetLocalPosition({0.0f, t::kHalfWidth, z});
    auto& volume = line.AddComponent<engine::BoxCollider>();
    volume.SetTrigger(true);
    volume.SetSize({t::kWidth, t::kWidth, 2.0f});
    line.AddComponent<LevelFinishCheck>();
    AddFinishBand(e, root, line.AddComponent<FinishLineFX>(), z);
}

GameObject& BuildSolidSection(engine::Engine& e, const char* name) {
    SectionParts p = BuildSectionFrame(e, name, 0.0f, t::kGeneratedSectionLength);
    for (int side = 0; side < t::kSides; ++side) {
        GameObject& piece = BuildPiece(e, "Wall Piece 0", WallPieceShapes()[0], 0.0f, t::kGeneratedSectionLength);
        piece.transform().SetParent(p.anchors[side], false);
        p.section->preAssignedWalls.push_back(piece.GetComponent<Wall>());
    }
    return *p.root;
}

GameObject& BuildGridSection(engine::Engine& e, const char* name) {
    const float half = t::kImageSectionLength * 0.5f;
    SectionParts p = BuildSectionFrame(e, name, -half, half);
    for (int side = 0; side < t::kSides; ++side) {
        // The tiles hang on a surface frame shifted back from the anchor onto the side.
        GameObject& surface = e.CreateObject("Surface", p.anchors[side]);
        surface.transform().SetLocalPosition(t::kAnchorToSurface);
        LevelSurface& s = surface.AddComponent<LevelSurface>();
        s.colorChangerTemplate = ColorChangerPad();
        s.tiles.reserve(t::kTilesPerSide * t::kTilesPerSide);
        surface.transform().ReserveChildren(t::kTilesPerSide * t::kTilesPerSide);
        const TileNames& names = TileNamesByNumber();
        const Wall::MaterialSet& looks = WallMaterials();
        for (int r = 0; r < t::kTilesPerSide; ++r) {
            for (int c = 0; c < t::kTilesPerSide; ++c) s.tiles.push_back(BuildTile(e, surface.transform(), c, r, names, looks));
        }
        s.LayPlates({});  // every tile type 0 until the pixels come: one plate
    }
    return *p.root;
}

// ------------------------------------------------------------- pads

GameObject& BuildPad(engine::Engine& e, const char* name) {
    GameObject& root = e.CreateObject(name);
    GameObject& plane = e.CreateObject("Plane", &root.transform());
    plane.SetTag(kTagColorChanger);
    auto& volume = plane.AddComponent<engine::BoxCollider>();
    volume.SetTrigger(true);
    volume.SetCentre({0.0f, 1.5f, 0.0f});
    volume.SetSize({1.0f, 3.0f, 0.5f});
    auto& mesh = plane.AddComponent<engine::MeshRenderer>();
    mesh.shape = engine::MeshShape::Plane;
    mesh.offset = {0.0f, 1.5f, 0.0f};
    mesh.size = {1.0f, 3.0f, 0.05f};
    mesh.SetMaterial(PadMaterials()[0]);
    ColorChanger& pad = plane.AddComponent<ColorChanger>();
    pad.planeRenderer = mesh;
    pad.planeMaterials = PadMaterials();
    const char* standNames[2] = {"Left Stand", "Right Stand"};
    for (int s = 0; s < 2; ++s) {
        GameObject& stand = e.CreateObject(standNames[s], &root.transform());
        stand.transform().SetLocalPosition({s == 0 ? -1.0f : 1.0f, 0.0f, 0.0f});
        for (int c = 0; c < kColorCount; ++c) {
            GameObject& look = e.CreateObject("Post " + std::to_string(c), &stand.transform());
            auto& post = look.AddComponent<engine::MeshRenderer>();
            post.shape = engine::MeshShape::Cylinder;
            post.offset = {0.0f, 1.6f, 0.0f};
            post.size = {0.2f, 3.2f, 0.2f};
            post.SetMaterial(WallMaterials()[static_cast<std::size_t>(c)]);
            look.SetActive(c == 0);
        }
        (s == 0 ? pad.leftStand : pad.rightStand) = stand.transform();
    }
    plane.transform().SetLocalScale({static_cast<float>(ColorChanger::localXScale), 1.0f, 1.0f});
    return root;
}

}  // namespace

// ------------------------------------------------------------- shapes

const std::vector<std::vector<Rect>>& WallPieceShapes() {
    // Across x in -8..8, along z from 0 to the section's end (30). A jump carries about 12 units.
    constexpr float kEnd = t::kGeneratedSectionLength;
    static const std::vector<std::vector<Rect>> shapes = {
        {{-8, 8, 0, kEnd}},                                        // 0 full plate
        {{-8, 8, 0, 11}, {-8, 8, 17, kEnd}},                       // 1 a gap across: jump
        {{-8, 8, 0, 8}, {0, 8, 8, 22}, {-8, 8, 22, kEnd}},         // 2 a hole on the left: steer right
        {{-8, 8, 0, 8}, {-8, 0, 8, 22}, {-8, 8, 22, kEnd}},        // 3 a hole on the right: steer left
        {{-8, -2, 0, kEnd}, {2, 8, 0, kEnd}},                      // 4 two lanes
        {{-8, 8, 0, 8}, {-8, 8, 13, 18}, {-8, 8, 23, kEnd}},       // 5 stepping stones: two jumps
        {{-8, 8, 0, 6}, {-3, 3, 6, 24}, {-8, 8, 24, kEnd}},        // 6 a narrow bridge
    };
    return shapes;
}

std::vector<Template> WallPieces() {
    std::vector<Template> pieces;
    for (std::size_t k = 0; k < WallPieceShapes().size(); ++k) {
        const std::string name = "Wall Piece " + std::to_string(k);
        pieces.push_back(Template{name, [name, k](engine::Engine& e) -> GameObject& {
                                      return BuildPiece(e, name, WallPieceShapes()[k], 0.0f, t::kGeneratedSectionLength);
                                  }});
    }
    return pieces;
}

Template SectionSolid() {
    return Template{"Section Solid", [](engine::Engine& e) -> GameObject& { return BuildSolidSection(e, "Section Solid"); }};
}

Template SectionBlank() {
    return Template{"Section Blank", [](engine::Engine& e) -> GameObject& {
                        return *BuildSectionFrame(e, "Section Blank", 0.0f, t::kGeneratedSectionLength).root;
                    }};
}

Template SectionFinish() {
    return Template{"Section Finish", [](engine::Engine& e) -> GameObject& {
                        GameObject& root = BuildSolidSection(e, "Section Finish");
                        AddFinishLine(e, root, t::kGeneratedSectionLength - 1.0f);
                        return root;
                    }};
}

Template SectionGrid() {
    return Template{"Section Grid", [](engine::Engine& e) -> GameObject& { return BuildGridSection(e, "Section Grid"); }};
}

Template SectionGridFinish() {
    return Template{"Section Finish", [](engine::Engine& e) -> GameObject& {
                        GameObject& root = BuildGridSection(e, "Section Finish");
                        AddFinishLine(e, root, t::kImageSectionLength * 0.5f - 1.0f);
                        return root;
                    }};
}

Template ColorChangerPad() {
    return Template{"Color Changer Pad", [](engine::Engine& e) -> GameObject& { return BuildPad(e, "Color Changer Pad"); }};
}

Template ColorChangerGate() {
    return Template{"Color Changer Gate", [](engine::Engine& e) -> GameObject& {
                        GameObject& root = e.CreateObject("Color Changer Gate");
                        ColorChangeMaster& gate = root.AddComponent<ColorChangeMaster>();
                        // Across the side, halfway along a generated section.
                        GameObject& offset = e.CreateObject("Gate Offset", &root.transform());
                        offset.transform().SetLocalPosition(t::kAnchorToSurface + glm::vec3(0.0f, 0.0f, 15.0f));
                        for (float x : {-4.0f, 4.0f}) {
                            GameObject& pad = BuildPad(e, x < 0 ? "Left Pad" : "Right Pad");
                            pad.transform().SetParent(&offset.transform(), false);
                            pad.transform().SetLocalPosition({x, 0.0f, 0.0f});
                            gate.colorChangers.push_back(pad.GetComponentInChildren<ColorChanger>());
                        }
                        return root;
                    }};
}

}  // namespace game::prefabs
