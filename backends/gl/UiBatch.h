// The interface as one list of quads: rectangles (optionally rounded) and glyphs of the
// bundled font, in pixels with the origin at the bottom-left. The renderer draws the
// whole list with one draw call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace backends::gl {

struct UiVertex {
    glm::vec2 position;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec4 shape;  // position from the rectangle's centre, half size
    float radius;
    glm::vec2 pattern{0.0f};  // the surface pattern (0 none) and its cell in pixels
    float blur = 0.0f;        // pixels over which a rounded shape's edge fades (soft shadows)
};

// The font, rasterised once into a one-channel atlas with a white patch for shapes.
class Font {
public:
    static constexpr int kAtlasSize = 1024;
    static constexpr float kBakedPixels = 80.0f;
    // False with a reason when the file cannot be read or is not a font.
    bool Load(const std::string& path, std::string& error);
    bool loaded() const { return !glyphs_.empty(); }
    const std::vector<unsigned char>& atlas() const { return atlas_; }
    glm::vec2 whiteUv() const { return {(kAtlasSize - 2.0f) / kAtlasSize, (kAtlasSize - 2.0f) / kAtlasSize}; }
    // Width in pixels of a line at this pixel height.
    float Measure(std::string_view text, float pixelHeight) const;

    struct Glyph {
        float x0, y0, x1, y1;  // atlas pixels
        float xoff, yoff, xoff2, yoff2, advance;
    };
    const Glyph* Find(unsigned char c) const;
    float ascent() const { return ascent_; }    // at the baked size
    float descent() const { return descent_; }  // negative

private:
    std::vector<unsigned char> atlas_;
    std::vector<Glyph> glyphs_;  // ASCII 32..126
    float ascent_ = 0.0f;
    float descent_ = 0.0f;
};

enum class Align { Left, Centre, Right };

class UiBatch {
public:
    explicit UiBatch(const Font& font) : font_(font) {}
    void Clear() { vertices_.clear(); }
    // A rectangle from (x, y) bottom-left, w by h pixels; radius rounds its corners.
    void Rect(float x, float y, float w, float h, glm::vec4 color, float radius = 0.0f);
    // A rectangle showing only its left `fill` share (a gauge), rounded like the whole.
    void FilledRect(float x, float y, float w, float h, float fill, glm::vec4 color, float radius);
    // The same, marked with a surface pattern (engine::SurfacePattern as a number, 0 none)
    // of cells `cell` pixels wide.
    void PatternedRect(float x, float y, float w, float h, float fill, glm::vec4 color, float radius, int pattern, float cell);
    // A soft shadow of the rectangle: its edge fades out over `blur` pixels each way.
    void SoftShadow(float x, float y, float w, float h, glm::vec4 color, float radius, float blur);
    // One line of text whose vertical middle is at y, aligned on x. A soft shadow below
    // keeps it readable over any wall.
    void Text(std::string_view text, float x, float y, float pixelHeight, glm::vec4 color, Align align = Align::Centre,
              bool shadow = true);
    const std::vector<UiVertex>& vertices() const { return vertices_; }
    const Font& font() const { return font_; }

private:
    void Glyphs(std::string_view text, float x, float y, float pixelHeight, glm::vec4 color);
    void Quad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color, glm::vec4 shape0, glm::vec4 shape1,
              float radius, glm::vec2 pattern = glm::vec2(0.0f), float blur = 0.0f);
    const Font& font_;
    std::vector<UiVertex> vertices_;
};

}  // namespace backends::gl
