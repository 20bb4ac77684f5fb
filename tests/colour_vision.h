// Colour as a player with a colour-vision deficiency sees it: the Machado, Oliveira and
// Fernandes (2009) simulations at full severity on linear sRGB, compared in CIELAB (D65)
// by CIE76 Delta E (under 10 reads as one colour at a glance, 25 and more as clearly two).
#pragma once

#include <array>
#include <cmath>

#include <glm/glm.hpp>

namespace testing_support::vision {

struct Deficiency {
    const char* name;
    glm::mat3 matrix;  // column-major, as GLM keeps it
};

inline glm::mat3 Rows(glm::vec3 a, glm::vec3 b, glm::vec3 c) { return glm::transpose(glm::mat3(a, b, c)); }

inline const std::array<Deficiency, 3>& Deficiencies() {
    static const std::array<Deficiency, 3> d = {{
        {"protanopia", Rows({0.152286f, 1.052583f, -0.204868f}, {0.114503f, 0.786281f, 0.099216f}, {-0.003882f, -0.048116f, 1.051998f})},
        {"deuteranopia", Rows({0.367322f, 0.860646f, -0.227968f}, {0.280085f, 0.672501f, 0.047413f}, {-0.011820f, 0.042940f, 0.968881f})},
        {"tritanopia", Rows({1.255528f, -0.076749f, -0.178779f}, {-0.078411f, 0.930809f, 0.147602f}, {0.004733f, 0.691367f, 0.303900f})},
    }};
    return d;
}

inline float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
inline glm::vec3 Linear(glm::vec3 srgb) { return {Linear(srgb.r), Linear(srgb.g), Linear(srgb.b)}; }

// CIELAB of a linear sRGB colour.
inline glm::vec3 Lab(glm::vec3 rgb) {
    const glm::vec3 xyz = Rows({0.4124f, 0.3576f, 0.1805f}, {0.2126f, 0.7152f, 0.0722f}, {0.0193f, 0.1192f, 0.9505f}) * rgb;
    auto f = [](float t) { return t > 216.0f / 24389.0f ? std::cbrt(t) : (24389.0f / 27.0f * t + 16.0f) / 116.0f; };
    const float fx = f(xyz.x / 0.95047f), fy = f(xyz.y), fz = f(xyz.z / 1.08883f);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

// The CIELAB colour an sRGB colour (0..1) has for someone with this deficiency.
inline glm::vec3 SeenLab(glm::vec3 srgb, const Deficiency& d) { return Lab(glm::clamp(d.matrix * Linear(srgb), 0.0f, 1.0f)); }

inline float DeltaE(glm::vec3 labA, glm::vec3 labB) { return glm::distance(labA, labB); }

}  // namespace testing_support::vision
