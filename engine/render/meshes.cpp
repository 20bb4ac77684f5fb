// The built-in shapes as triangles, low-poly on purpose: the game's look is flat and
// clean, and a few hundred vertices per shape keep instanced draws cheap.
#include <cmath>

#include "engine/render/draw.h"

namespace engine {
namespace {

// Turns a MeshShape into an indexed triangle list with one unit normal per vertex, sized to fit
// the unit box around the origin. BuildShapeMesh picks the shape and hands its MeshData by
// reference to a Builder, whose helpers append to the same two arrays. Round shapes sweep a
// profile about y through Lathe, with Disc closing flat ends, while the box and the plane use
// FlatQuad and the torus lays out its own grid. Triangles refer to vertices by index, so vertices
// go in before the triangles that use them.
constexpr float kPi = 3.14159265f;

struct Builder {
    MeshData& m;
    // Normalises n, so callers may pass a normal of any length except zero. The returned index is
    // 16 bits wide, which limits one mesh to 65536 vertices; the shapes here stay in the hundreds.
    uint16_t Vertex(glm::vec3 p, glm::vec3 n) {
        m.vertices.push_back({p, glm::normalize(n)});
        return static_cast<uint16_t>(m.vertices.size() - 1);
    }
    void Triangle(uint16_t a, uint16_t b, uint16_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }
    void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // A flat quad facing n, corners counter-clockwise seen from where n points.
    void FlatQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
        // Each corner gets its own vertex, so neighbouring faces keep separate normals and a hard
        // edge. C++ leaves the order of these four calls open, but each returns its own index, so
        // the winding holds either way.
        Quad(Vertex(a, n), Vertex(b, n), Vertex(c, n), Vertex(d, n));
    }
    // A surface of revolution about y from a profile of (radius, height, normal r, normal y).
    void Lathe(const std::vector<glm::vec4>& profile, int segments) {
        const uint16_t base = static_cast<uint16_t>(m.vertices.size());
        const int rows = static_cast<int>(profile.size());
        // Runs to segments inclusive: the last column repeats the first at a full turn, so the
        // loop below can always join s to s + 1 without wrapping.
        for (int s = 0; s <= segments; ++s) {
            const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const float cs = std::cos(a), sn = std::sin(a);
            for (const glm::vec4& p : profile) {
                Vertex({p.x * cs, p.y, p.x * sn}, {p.z * cs, p.w, p.z * sn});
            }
        }
        for (int s = 0; s < segments; ++s) {
            for (int r = 0; r + 1 < rows; ++r) {
                // Vertices are stored column by column, rows to a column. With 13 rows, s = 1 and
                // r = 2 give i0 = base + 15 and i1 = base + 28, the same height one step round.
                const uint16_t i0 = static_cast<uint16_t>(base + s * rows + r);
                const uint16_t i1 = static_cast<uint16_t>(base + (s + 1) * rows + r);
                // Profiles run from the bottom up; this order faces outwards.
                Quad(i0, static_cast<uint16_t>(i0 + 1), static_cast<uint16_t>(i1 + 1), i1);
            }
        }
    }
    // A cap has its own rim vertices instead of sharing the side's, because its normal points
    // along y and the edge must stay sharp.
    void Disc(float y, float radius, bool up, int segments) {
        const glm::vec3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
        const uint16_t centre = Vertex({0.0f, y, 0.0f}, n);
        const uint16_t first = static_cast<uint16_t>(m.vertices.size());
        for (int s = 0; s <= segments; ++s) {
            const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vertex({radius * std::cos(a), y, radius * std::sin(a)}, n);
        }
        for (int s = 0; s < segments; ++s) {
            const uint16_t a = static_cast<uint16_t>(first + s), b = static_cast<uint16_t>(first + s + 1);
            // The angle runs from +x towards +z, which is clockwise seen from above, so the upward
            // cap takes its rim points in reverse.
            if (up) Triangle(centre, b, a);
            else Triangle(centre, a, b);
        }
    }
};

void Box(Builder& b) {
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            glm::vec3 n(0.0f);
            n[axis] = static_cast<float>(sign);
            glm::vec3 u(0.0f), v(0.0f);
            u[(axis + 1) % 3] = h;
            v[(axis + 2) % 3] = h;
            // u cross v points along +axis; swapping them for the negative side turns the winding
            // with the normal. For -y, u becomes x and v becomes z, and x cross z is -y.
            if (sign < 0) std::swap(u, v);
            const glm::vec3 c = n * h;
            b.FlatQuad(c - u - v, c + u - v, c + u + v, c - u + v, n);
        }
    }
}

void Sphere(Builder& b, float radius, int segments, int rings) {
    std::vector<glm::vec4> profile;
    for (int r = 0; r <= rings; ++r) {
        // Latitude from -90 to +90 degrees, bottom up as Lathe expects. At the poles the radius
        // shrinks to about zero, so one triangle of each quad there collapses, while the normal
        // still points along y.
        const float t = -0.5f * kPi + kPi * static_cast<float>(r) / static_cast<float>(rings);
        profile.push_back({radius * std::cos(t), radius * std::sin(t), std::cos(t), std::sin(t)});
    }
    b.Lathe(profile, segments);
}

}  // namespace

MeshData BuildShapeMesh(MeshShape shape) {
    MeshData m;
    Builder b{m};
    const int seg = 20;
    switch (shape) {
        case MeshShape::Box:
            Box(b);
            break;
        case MeshShape::Plane:
            // Two-sided: one quad facing each way along z.
            b.FlatQuad({-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0, 0, 1});
            b.FlatQuad({0.5f, -0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0, 0, -1});
            break;
        case MeshShape::Sphere:
            Sphere(b, 0.5f, seg, 12);
            break;
        case MeshShape::Cylinder:
            b.Lathe({{0.5f, -0.5f, 1.0f, 0.0f}, {0.5f, 0.5f, 1.0f, 0.0f}}, seg);
            b.Disc(0.5f, 0.5f, true, seg);
            b.Disc(-0.5f, 0.5f, false, seg);
            break;
        case MeshShape::Capsule: {
            // Hemispheres of radius 0.5 on a straight part, 1 tall in all (as wide as tall
            // before scaling: the scale stretches the middle).
            std::vector<glm::vec4> profile;
            const float r = 0.25f, half = 0.25f;
            for (int i = 0; i <= 6; ++i) {
                const float t = -0.5f * kPi + 0.5f * kPi * static_cast<float>(i) / 6.0f;
                // The height term comes to 0.25 * sin(t), so this cap rises from -0.5 to -0.25
                // while its radius grows from 0 to 0.5.
                profile.push_back({0.5f * std::cos(t), -half + r * 2.0f * std::sin(t) * 0.5f, std::cos(t), std::sin(t)});
            }
            // The upper cap starts with a second row of radius 0.5, at +0.25. Lathe joins it to
            // the lower cap's last row at -0.25, and that band is the straight part.
            for (int i = 0; i <= 6; ++i) {
                const float t = 0.5f * kPi * static_cast<float>(i) / 6.0f;
                profile.push_back({0.5f * std::cos(t), half + r * 2.0f * std::sin(t) * 0.5f, std::cos(t), std::sin(t)});
            }
            b.Lathe(profile, seg);
            break;
        }
        case MeshShape::Cone: {
            // The side runs inwards 0.5 over a height of 1, so its normal is (cos, sin) of this
            // angle, about (0.894, 0.447). The tip repeats it in every column, which keeps the
            // shading round up to the point.
            const float slope = std::atan2(0.5f, 1.0f);
            b.Lathe({{0.5f, -0.5f, std::cos(slope), std::sin(slope)}, {0.0f, 0.5f, std::cos(slope), std::sin(slope)}}, seg);
            b.Disc(-0.5f, 0.5f, false, seg);
            break;
        }
        case MeshShape::Torus: {
            const int major = 32, minor = 10;
            // The tube's section is an ellipse, 0.05 across the ring and 0.5 along z: radii run
            // from 0.4 to 0.5 and z from -0.5 to 0.5, a tall thin band that fills the unit box.
            const float R = 0.45f, rxy = 0.05f, rz = 0.5f;
            const uint16_t base = static_cast<uint16_t>(m.vertices.size());
            for (int i = 0; i <= major; ++i) {
                const float a = 2.0f * kPi * static_cast<float>(i) / major;
                const glm::vec3 dir(std::cos(a), std::sin(a), 0.0f);
                for (int j = 0; j <= minor; ++j) {
                    const float t = 2.0f * kPi * static_cast<float>(j) / minor;
                    const glm::vec3 p = dir * (R + rxy * std::cos(t)) + glm::vec3(0, 0, rz * std::sin(t));
                    // An ellipse's normal divides each component by its radius; using the plain
                    // direction from the centre would tilt the shading. Vertex brings it to unit
                    // length.
                    const glm::vec3 n = dir * (std::cos(t) / rxy) + glm::vec3(0, 0, std::sin(t) / rz);
                    b.Vertex(p, n);
                }
            }
            for (int i = 0; i < major; ++i) {
                for (int j = 0; j < minor; ++j) {
                    // Both loops above include their end, so a ring holds minor + 1 = 11 vertices
                    // and the next ring's match lies 11 further on.
                    const uint16_t a = static_cast<uint16_t>(base + i * (minor + 1) + j);
                    const uint16_t c = static_cast<uint16_t>(base + (i + 1) * (minor + 1) + j);
                    b.Quad(a, c, static_cast<uint16_t>(c + 1), static_cast<uint16_t>(a + 1));
                }
            }
            break;
        }
    }
    return m;
}

}  // namespace engine
