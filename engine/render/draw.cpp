/*
 * Keeps lists of the active mesh renderers, particle emitters and cameras, and turns them into
 * flat instance lists for one view. Activation and deactivation maintain the registry;
 * BuildDrawList then reads it, computes a world matrix for each mesh, drops meshes out of view,
 * resolves their look and files the rest by shape as opaque or transparent. Particles follow,
 * without a visibility test. The listed_ field in each mesh renderer and emitter must equal its
 * index in the registry's list, because removal goes straight to that index.
 */
#include "engine/render/draw.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

// ---------------------------------------------------------------- camera

glm::mat4 Camera::ViewMatrix() const {
    // Our world looks down +z; GL's eye space looks down -z, so z is flipped after the
    // inverse pose (x stays the runner's right on screen).
    const glm::mat4 pose = glm::translate(glm::mat4(1.0f), transform().position()) * glm::mat4_cast(transform().rotation());
    // Read from right to left: the inverse pose first, then the flip. A point 5 units ahead of an
    // unrotated camera at the origin goes from z = 5 to z = -5, the side glm::perspective expects.
    // The mirroring also reverses the winding of triangles.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(pose);
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    // The limits keep the matrix finite: an angle of 0 or 180 degrees, an aspect of zero, or a far
    // plane equal to the near one would each break the projection.
    const float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
    return glm::perspective(glm::radians(fov), aspect > 0.0f ? aspect : 1.0f, nearClip, std::max(farClip, nearClip + 0.01f));
}

// Returns false when there is no target texture, no registry service or no device; otherwise the
// result is the device's.
bool Camera::Render() {
    if (!targetTexture) return false;
    RenderRegistry* registry = engine().FindService<RenderRegistry>();
    if (!registry || !registry->device) return false;
    return registry->device->RenderCamera(*this);
}

// ---------------------------------------------------------------- registry

template <class T>
void RenderRegistry::Add(std::vector<T*>& list, T& item) {
    // An item that is already listed is ignored, so a repeated activation cannot enter it twice.
    if (item.listed_ != kNotListed) return;
    item.listed_ = static_cast<uint32_t>(list.size());
    list.push_back(&item);
}

// Removes in constant time by moving the last item into the gap, so the order is not kept.
// Removing A from [A, B, C] gives [C, B], and C's listed_ must become 0, or its own removal would
// later hit the wrong slot.
template <class T>
void RenderRegistry::Remove(std::vector<T*>& list, T& item) {
    const uint32_t i = item.listed_;
    if (i == kNotListed) return;
    item.listed_ = kNotListed;
    if (i + 1 != list.size()) {
        list[i] = list.back();
        list[i]->listed_ = i;
    }
    list.pop_back();
}

// The casts rely on kind() naming the component's real type. Components of other kinds are
// ignored.
void RenderRegistry::OnComponentActivated(Component& c) {
    switch (c.kind()) {
        case kKindMeshRenderer: Add(meshes_, static_cast<MeshRenderer&>(c)); break;
        case kKindParticleEmitter: Add(emitters_, static_cast<ParticleEmitter&>(c)); break;
        case kKindCamera: {
            // Cameras keep activation order: the first one active is the main camera.
            auto& cam = static_cast<Camera&>(c);
            if (cam.listed_) return;
            cam.listed_ = true;
            cameras_.push_back(&cam);
            break;
        }
        default: break;
    }
}

void RenderRegistry::OnComponentDeactivated(Component& c) {
    switch (c.kind()) {
        case kKindMeshRenderer: Remove(meshes_, static_cast<MeshRenderer&>(c)); break;
        case kKindParticleEmitter: Remove(emitters_, static_cast<ParticleEmitter&>(c)); break;
        case kKindCamera: {
            auto& cam = static_cast<Camera&>(c);
            if (!cam.listed_) return;
            cam.listed_ = false;
            // std::erase keeps the order of the rest, unlike Remove(), so when the main camera
            // goes, the next one activated takes its place.
            std::erase(cameras_, &cam);
            break;
        }
        default: break;
    }
}

// ---------------------------------------------------------------- draw list

void DrawList::Clear() {
    // Clearing a vector keeps its capacity, so a list reused from frame to frame soon stops
    // allocating. The matrices and camera position are not reset here; BuildDrawList() overwrites
    // them.
    for (auto& v : opaque) v.clear();
    for (auto& v : transparent) v.clear();
    particles.clear();
    culled = 0;
    hasCamera = false;
}

namespace {

// A material slot as drawn: the material, then the renderer's override on top.
void ResolveLook(const Renderer& r, const RenderSettings& settings, glm::vec4& color, float& emission, bool& tinted,
                 SurfacePattern& pattern) {
    const MaterialRef& m = r.material(0);
    color = m ? m->color : glm::vec4(0.8f, 0.8f, 0.8f, 1.0f);
    emission = m ? m->emission : 0.0f;
    pattern = m ? settings.Shown(m->pattern) : SurfacePattern::None;
    tinted = false;
    if (const MaterialPropertyBlock* block = r.propertyBlock(0)) {
        glm::vec4 c;
        // The tint property wins, and "_Color" is looked up only when no tint is found. A tint
        // keeps the material's alpha, whereas "_Color" brings its own and can thereby move a mesh
        // between the opaque and transparent lists.
        if (!settings.tintColorProperty.empty() && block->GetColor(settings.tintColorProperty, c)) {
            color = glm::vec4(glm::vec3(settings.ShadeColor(c)), color.a);
            pattern = settings.PatternOf(c);
            tinted = true;
        } else if (block->GetColor("_Color", c)) {
            color = c;
        }
        float e;
        if (block->GetFloat("Emission", e)) emission = e;
    }
}

}  // namespace

void BuildDrawList(const RenderRegistry& registry, const Camera* camera, float aspect, DrawList& out) {
    out.Clear();
    out.aspect = aspect;
    Engine& engine = registry.engine();
    const FogSettings& fog = engine.fog();
    glm::vec3 camForward(0.0f, 0.0f, 1.0f);
    float farClip = 1000.0f;
    if (camera) {
        out.view = camera->ViewMatrix();
        out.projection = camera->ProjectionMatrix(aspect);
        out.cameraPosition = camera->transform().position();
        camForward = camera->transform().forward();
        farClip = camera->farClip;
        out.hasCamera = true;
    } else {
        // No camera in the scene yet: a view down the tunnel from behind its start.
        out.cameraPosition = {0.0f, 7.0f, -40.0f};
        const glm::vec3 target(0.0f, 5.0f, -20.0f);
        camForward = glm::normalize(target - out.cameraPosition);
        // lookAt is right-handed, so looking along +z would put +x on the left of the screen.
        // Negating x matches the handedness of Camera::ViewMatrix().
        out.view = glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f)) *
                   glm::lookAt(out.cameraPosition, target, glm::vec3(0.0f, 1.0f, 0.0f));
        out.projection = glm::perspective(glm::radians(60.0f), aspect > 0.0f ? aspect : 1.0f, 0.3f, 1000.0f);
    }
    // With fog on, the nearer limit counts: a fog end of 120 and a far clip of 1000 cull beyond
    // 120.
    const float reach = fog.enabled ? std::min(fog.end, farClip) : farClip;
    // The view's side planes (from the combined matrix; normals point inwards, normalised),
    // so walls beside and behind the camera are left out before they cost a vertex.
    const glm::mat4 m = glm::transpose(out.projection * out.view);
    // glm stores columns, so the transpose makes m[0] to m[3] the rows. A visible point has -w <=
    // x <= w, hence row 3 plus or minus row 0 for the sides, and likewise row 1 for bottom and
    // top. The near and far ends are left to the distance and forward tests below.
    glm::vec4 planes[4] = {m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1]};
    for (glm::vec4& p : planes) p /= std::max(glm::length(glm::vec3(p)), 1e-6f);

    // Nothing moves while the list is built, so a parent's world matrix is computed once
    // for all its children in a row (the 64 tiles of an image side, the parts of a model).
    const Transform* cachedParent = nullptr;
    glm::mat4 parentWorld(1.0f);
    for (const MeshRenderer* r : registry.meshes()) {
        const Transform& t = r->transform();
        if (t.parent() != cachedParent || !cachedParent) {
            cachedParent = t.parent();
            parentWorld = cachedParent ? cachedParent->localToWorld() : glm::mat4(1.0f);
        }
        const glm::mat4 world = parentWorld * t.localMatrix();
        glm::mat4 model;
        // Equals world * translate(offset) * scale(size), written out by column. The offset is
        // therefore not multiplied by the size.
        model[0] = world[0] * r->size.x;
        model[1] = world[1] * r->size.y;
        model[2] = world[2] * r->size.z;
        model[3] = world * glm::vec4(r->offset, 1.0f);
        const glm::vec3 centre(model[3]);
        // Half the diagonal of the box spanned by the three scaled axes: a size of 2, 3, 6 without
        // other scaling gives 0.5 * 7 = 3.5.
        const float radius = 0.5f * std::sqrt(glm::dot(glm::vec3(model[0]), glm::vec3(model[0])) +
                                              glm::dot(glm::vec3(model[1]), glm::vec3(model[1])) +
                                              glm::dot(glm::vec3(model[2]), glm::vec3(model[2])));
        const glm::vec3 toCentre = centre - out.cameraPosition;
        const float distance = glm::length(toCentre);
        // A mesh is dropped only when its whole bounding sphere is out. With radius 2, a centre 3
        // units behind the camera is culled, while one 1 unit behind goes on to the plane tests.
        bool outside = distance - radius > reach || glm::dot(toCentre, camForward) < -radius;
        for (int i = 0; i < 4 && !outside; ++i) outside = glm::dot(glm::vec3(planes[i]), centre) + planes[i].w < -radius;
        if (outside) {
            ++out.culled;
            continue;
        }
        MeshInstance inst;
        inst.model = model;
        float emission = 0.0f;
        bool tinted = false;
        SurfacePattern pattern = SurfacePattern::None;
        ResolveLook(*r, engine.renderSettings(), inst.color, emission, tinted, pattern);
        // The third component packs flags as a sum: 1 for tinted, 2 for outline, 4 for ignoring
        // fog, so a tinted mesh that ignores fog carries 5. Whatever reads params has to split it
        // the same way.
        inst.params = {emission, r->shape == MeshShape::Box ? 1.0f : 0.0f, (tinted ? 1.0f : 0.0f) + (r->outline ? 2.0f : 0.0f) + (r->ignoresFog ? 4.0f : 0.0f),
                       r->tilePitch};
        inst.pattern = {static_cast<float>(pattern), r->tileShift.x, r->tileShift.y, 0.0f};
        // The shape's enum value is the list index, so a new shape needs a matching slot in both
        // arrays. Within a list the instances stay in registry order, not sorted by depth.
        const std::size_t s = static_cast<std::size_t>(r->shape);
        (inst.color.a < 0.999f ? out.transparent[s] : out.opaque[s]).push_back(inst);
    }

    for (const ParticleEmitter* e : registry.emitters()) {
        const auto& ps = e->particles();
        // The emitter's matrix is worked out only when there are live particles in local space;
        // others already hold world positions.
        const bool local = e->settings.localSpace && e->liveCount() > 0;
        const glm::mat4 frame = local ? e->transform().localToWorld() : glm::mat4(1.0f);
        for (std::size_t i = 0; i < e->liveCount() && i < ps.size(); ++i) {
            const auto& p = ps[i];
            // The floor avoids a division by zero for a particle without a lifetime.
            const float t = p.age / std::max(p.lifetime, 1e-3f);
            ParticleInstance inst;
            inst.position = local ? glm::vec3(frame * glm::vec4(p.position, 1.0f)) : p.position;
            inst.size = p.size;
            inst.color = p.color;
            // Halfway through its life a particle keeps 1 - 0.25 = 0.75 of its alpha, and at the
            // end none. Past the end the factor is negative, and the test below drops the
            // particle.
            inst.color.a *= 1.0f - t * t;  // fade out towards the end of life
            if (inst.size > 0.0f && inst.color.a > 0.0f) out.particles.push_back(inst);
        }
    }
}

}  // namespace engine
