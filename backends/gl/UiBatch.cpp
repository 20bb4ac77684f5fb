/*
 * Bakes the printable ASCII glyphs of a TrueType font into an atlas and turns rectangles, shadows
 * and lines of text into triangles that sample it. Each shape ends in Quad, which appends to one
 * list that grows until Clear, and later shapes lie over earlier ones when the list is drawn in
 * order. Solid shapes sample the white patch, so they can share a texture and a draw call with the
 * text. The batch keeps only a reference to the font, which must outlive it. Load fills the glyph
 * table last, so after a failed first load Text adds nothing.
 */
#include "backends/gl/UiBatch.h"

#include <algorithm>

#include "engine/platform/platform.h"

// stb_truetype is compiled here, private to this file.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace backends::gl {
namespace {
constexpr int kFirstChar = 32;
// Codes 32 to 126. A glyph's place in the table is its code less 32, so 'A' (65) is entry 33.
constexpr int kCharCount = 95;
// 16 MiB; the size is checked after the read, before any parsing.
constexpr std::size_t kMaxFontBytes = 16u << 20;
}  // namespace

bool Font::Load(const std::string& path, std::string& error) {
    std::vector<unsigned char> ttf;
    if (!engine::platform::FileExists(path)) {
        error = "no font file at " + path;
        return false;
    }
    if (!engine::platform::ReadFile(path, ttf) || ttf.empty() || ttf.size() > kMaxFontBytes) {
        error = "cannot read the font " + path;
        return false;
    }
    // Keeps pointers into ttf, so the file's bytes must stay alive and unmoved while info is in
    // use.
    stbtt_fontinfo info;
    const int offset = stbtt_GetFontOffsetForIndex(ttf.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, ttf.data(), offset)) {
        error = path + " is not a TrueType font";
        return false;
    }
    atlas_.assign(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
    // The 2 pixels of padding keep linear filtering at a glyph's edge from picking up its
    // neighbour.
    stbtt_pack_context pack;
    // The last rows stay free for the white patch.
    if (!stbtt_PackBegin(&pack, atlas_.data(), kAtlasSize, kAtlasSize - 4, kAtlasSize, 2, nullptr)) {
        error = "cannot rasterise the font";
        return false;
    }
    std::vector<stbtt_packedchar> chars(kCharCount);
    // The result is held back so that PackEnd frees the packer's memory on failure too. Zero means
    // at least one glyph found no room.
    const bool packed = stbtt_PackFontRange(&pack, ttf.data(), 0, kBakedPixels, kFirstChar, kCharCount, chars.data());
    stbtt_PackEnd(&pack);
    if (!packed) {
        error = "the font does not fit its atlas";
        return false;
    }
    // Texels 1020 to 1023 each way. whiteUv points at 1022, the middle of the patch, so linear
    // filtering blends white with white only.
    for (int y = kAtlasSize - 4; y < kAtlasSize; ++y) {
        for (int x = kAtlasSize - 4; x < kAtlasSize; ++x) atlas_[static_cast<std::size_t>(y) * kAtlasSize + x] = 255;
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // The same scale the packer used, so these metrics and the glyph offsets are in the same baked
    // pixels.
    const float scale = stbtt_ScaleForPixelHeight(&info, kBakedPixels);
    ascent_ = static_cast<float>(ascent) * scale;
    descent_ = static_cast<float>(descent) * scale;
    glyphs_.clear();
    for (const stbtt_packedchar& c : chars) {
        glyphs_.push_back(Glyph{static_cast<float>(c.x0), static_cast<float>(c.y0), static_cast<float>(c.x1), static_cast<float>(c.y1),
                                c.xoff, c.yoff, c.xoff2, c.yoff2, c.xadvance});
    }
    return true;
}

const Font::Glyph* Font::Find(unsigned char c) const {
    if (c < kFirstChar || c >= kFirstChar + kCharCount || glyphs_.empty()) return nullptr;
    return &glyphs_[c - kFirstChar];
}

float Font::Measure(std::string_view text, float pixelHeight) const {
    const float k = pixelHeight / kBakedPixels;
    float w = 0.0f;
    // Goes byte by byte: a two-byte UTF-8 character counts as two '?'. Glyphs makes the same
    // substitution, or aligned text would be placed by a wrong width.
    for (unsigned char c : text) {
        const Glyph* g = Find(c);
        if (!g) g = Find('?');
        if (g) w += g->advance * k;
    }
    return w;
}

// p0 is the bottom-left corner and p1 the top-right. The v coordinates are swapped because atlas
// rows run downwards and screen y runs up. The half size comes from s0 for all four corners.
void UiBatch::Quad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color, glm::vec4 s0, glm::vec4 s1, float radius,
                   glm::vec2 pattern, float blur) {
    const UiVertex a{{p0.x, p0.y}, {uv0.x, uv1.y}, color, {s0.x, s0.y, s0.z, s0.w}, radius, pattern, blur};
    const UiVertex b{{p1.x, p0.y}, {uv1.x, uv1.y}, color, {s1.x, s0.y, s0.z, s0.w}, radius, pattern, blur};
    const UiVertex c{{p1.x, p1.y}, {uv1.x, uv0.y}, color, {s1.x, s1.y, s0.z, s0.w}, radius, pattern, blur};
    const UiVertex d{{p0.x, p1.y}, {uv0.x, uv0.y}, color, {s0.x, s1.y, s0.z, s0.w}, radius, pattern, blur};
    vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
}

void UiBatch::Rect(float x, float y, float w, float h, glm::vec4 color, float radius) {
    FilledRect(x, y, w, h, 1.0f, color, radius);
}

void UiBatch::FilledRect(float x, float y, float w, float h, float fill, glm::vec4 color, float radius) {
    PatternedRect(x, y, w, h, fill, color, radius, 0, 0.0f);
}

void UiBatch::PatternedRect(float x, float y, float w, float h, float fill, glm::vec4 color, float radius, int pattern, float cell) {
    if (w <= 0.0f || h <= 0.0f || color.a <= 0.0f) return;
    fill = std::clamp(fill, 0.0f, 1.0f);
    if (fill <= 0.0f) return;
    // Beyond half the shorter side the corner circles would overlap. The early return above keeps
    // this upper bound positive.
    radius = std::clamp(radius, 0.0f, std::min(w, h) * 0.5f);
    const glm::vec2 half(w * 0.5f, h * 0.5f);
    // The shape coordinates are those of the whole rectangle, so a part-filled gauge keeps
    // its rounded left end and a straight cut on the right.
    const float right = x + w * fill;
    const glm::vec2 uv = font_.whiteUv();
    const glm::vec4 s0(-half.x, -half.y, half.x, half.y);
    // With w 200 and fill 0.25 the quad spans -100 to -50 of the whole shape, so the shader never
    // sees the right-hand corners.
    const glm::vec4 s1(right - x - half.x, half.y, half.x, half.y);
    Quad({x, y}, {right, y + h}, uv, uv, color, s0, s1, radius, {static_cast<float>(pattern), cell});
}

void UiBatch::SoftShadow(float x, float y, float w, float h, glm::vec4 color, float radius, float blur) {
    if (w <= 0.0f || h <= 0.0f || color.a <= 0.0f) return;
    blur = std::max(blur, 1.0f);
    // Any radius above 0 takes the shader's rounded path, which does the fading.
    radius = std::clamp(radius, 0.01f, std::min(w, h) * 0.5f);
    const glm::vec2 half(w * 0.5f, h * 0.5f);
    const glm::vec2 uv = font_.whiteUv();
    // The quad grows by blur on each side to hold the outer half of the fade, while the half size
    // stays the rectangle's own.
    const glm::vec4 s0(-half.x - blur, -half.y - blur, half.x, half.y);
    const glm::vec4 s1(half.x + blur, half.y + blur, half.x, half.y);
    Quad({x - blur, y - blur}, {x + w + blur, y + h + blur}, uv, uv, color, s0, s1, radius, glm::vec2(0.0f), blur);
}

// With ascent 60, descent -20 and k 0.5 the baseline is y - 10, and the line runs from y - 20 to y
// + 20.
void UiBatch::Glyphs(std::string_view text, float x, float y, float pixelHeight, glm::vec4 color) {
    const float k = pixelHeight / Font::kBakedPixels;
    const float inv = 1.0f / Font::kAtlasSize;
    // y is the line's vertical middle; glyph offsets count down from the baseline.
    const float baseline = y - (font_.ascent() + font_.descent()) * 0.5f * k;
    for (unsigned char ch : text) {
        const Font::Glyph* g = font_.Find(ch);
        if (!g) g = font_.Find('?');
        if (!g) continue;
        const glm::vec2 p0(x + g->xoff * k, baseline - g->yoff2 * k);
        const glm::vec2 p1(x + g->xoff2 * k, baseline - g->yoff * k);
        Quad(p0, p1, {g->x0 * inv, g->y0 * inv}, {g->x1 * inv, g->y1 * inv}, color, glm::vec4(0.0f), glm::vec4(0.0f), 0.0f);
        x += g->advance * k;
    }
}

void UiBatch::Text(std::string_view text, float x, float y, float pixelHeight, glm::vec4 color, Align align, bool shadow) {
    if (!font_.loaded() || text.empty() || color.a <= 0.0f) return;
    const float w = font_.Measure(text, pixelHeight);
    if (align == Align::Centre) x -= w * 0.5f;
    else if (align == Align::Right) x -= w;
    // Added before the text so that it lies underneath. At 50 pixels high it drops 3 pixels, and
    // never less than 1.
    if (shadow) {
        const float o = std::max(1.0f, pixelHeight * 0.06f);
        Glyphs(text, x, y - o, pixelHeight, {0.08f, 0.1f, 0.25f, 0.45f * color.a});
    }
    Glyphs(text, x, y, pixelHeight, color);
}

}  // namespace backends::gl
