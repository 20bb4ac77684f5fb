#include "engine/image/image.h"

#include <climits>
#include <utility>

#include "engine/checksum/checksum.h"
#include "engine/platform/platform.h"

// stb_image is compiled here, private to this file (static functions): other modules may
// compile their own copy for other formats without clashing symbols. Only PNG is needed,
// and files are read through engine/platform, so stb's own file reading is left out.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
// Writing PNGs (screenshots) takes stb's encoder the same way: private, no stdio.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace engine::image {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t ReadBigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool IsChunkLetter(unsigned char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// Walks the chunks after the signature up to IEND. stb does not check CRCs and may
// accept a file cut off in its image data, so damage is caught here first.
bool CheckChunks(const unsigned char* data, std::size_t size, std::string& detail) {
    std::size_t pos = sizeof kSignature;
    bool first = true;
    bool sawData = false;
    for (;;) {
        if (size - pos < 12) {
            detail = "the file is cut off";
            return false;
        }
        const uint32_t length = ReadBigEndian32(data + pos);
        const unsigned char* type = data + pos + 4;
        if (length > 0x7FFFFFFFu || !IsChunkLetter(type[0]) || !IsChunkLetter(type[1]) ||
            !IsChunkLetter(type[2]) || !IsChunkLetter(type[3])) {
            detail = "a damaged chunk header";
            return false;
        }
        if (size - pos - 12 < length) {
            detail = "the file is cut off";
            return false;
        }
        const std::string name(reinterpret_cast<const char*>(type), 4);
        const uint32_t stored = ReadBigEndian32(type + 4 + length);
        if (engine::Crc32(type, 4 + std::size_t{length}) != stored) {
            detail = "a checksum mismatch in chunk " + name;
            return false;
        }
        if (first && name != "IHDR") {
            detail = "no image header";
            return false;
        }
        first = false;
        if (name == "IDAT") sawData = true;
        pos += 12 + std::size_t{length};
        if (name == "IEND") break;
    }
    if (!sawData) {
        detail = "no image data";
        return false;
    }
    return true;
}

}  // namespace

Image::Image(int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0) return;
    if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return;
    width_ = width;
    height_ = height;
    rgba_ = std::move(rgba);
}

std::array<uint8_t, 4> Image::PixelBytes(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 255};
    const int row = height_ - 1 - y;  // stored top row first
    const std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
                           static_cast<std::size_t>(x)) * 4;
    return {rgba_[i], rgba_[i + 1], rgba_[i + 2], rgba_[i + 3]};
}

glm::vec4 Image::Pixel(int x, int y) const {
    const auto p = PixelBytes(x, y);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

std::array<glm::vec4, 64> Image::ReadBlock8(int x0, int y0) const {
    std::array<glm::vec4, 64> out{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) out[static_cast<std::size_t>(8 * r + c)] = Pixel(x0 + c, y0 + r);
    return out;
}

bool HasPngSignature(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size < sizeof kSignature) return false;
    for (std::size_t i = 0; i < sizeof kSignature; ++i)
        if (data[i] != kSignature[i]) return false;
    return true;
}

LoadResult DecodePng(const unsigned char* data, std::size_t size) {
    LoadResult result;
    if (!HasPngSignature(data, size)) {
        result.error = LoadError::NotPng;
        result.detail = "no PNG signature";
        return result;
    }
    if (!CheckChunks(data, size, result.detail)) {
        result.error = LoadError::Corrupt;
        return result;
    }
    if (size > static_cast<std::size_t>(INT_MAX)) {
        result.error = LoadError::Corrupt;
        result.detail = "the file is too large";
        return result;
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (pixels == nullptr) {
        result.error = LoadError::Corrupt;
        const char* reason = stbi_failure_reason();
        result.detail = std::string("the image data cannot be decoded (") + (reason ? reason : "unknown") + ")";
        return result;
    }
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    result.image = Image(w, h, std::vector<uint8_t>(pixels, pixels + bytes));
    stbi_image_free(pixels);
    if (result.image.empty()) {
        result.error = LoadError::Corrupt;
        result.detail = "the image has no pixels";
    }
    return result;
}

LoadResult LoadPng(const std::string& path) {
    LoadResult result;
    if (!platform::PathExists(path)) {
        result.error = LoadError::Missing;
        result.detail = "no file at this path";
        return result;
    }
    std::vector<unsigned char> bytes;
    if (!platform::FileExists(path) || !platform::ReadFile(path, bytes)) {
        result.error = LoadError::Unreadable;
        result.detail = platform::FileExists(path) ? "the file cannot be read" : "not a regular file";
        return result;
    }
    return DecodePng(bytes.data(), bytes.size());
}

std::vector<uint8_t> EncodePng(const Image& image) {
    std::vector<uint8_t> out;
    if (image.empty()) return out;
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        const auto* p = static_cast<const uint8_t*>(data);
        bytes->insert(bytes->end(), p, p + size);
    };
    if (!stbi_write_png_to_func(append, &out, image.width(), image.height(), 4, image.rgba().data(), image.width() * 4)) out.clear();
    return out;
}

const char* ErrorName(LoadError error) {
    switch (error) {
        case LoadError::None: return "no error";
        case LoadError::Missing: return "missing";
        case LoadError::Unreadable: return "unreadable";
        case LoadError::NotPng: return "not a PNG file";
        case LoadError::Corrupt: return "corrupt";
    }
    return "unknown";
}

}  // namespace engine::image
