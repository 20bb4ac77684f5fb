// engine/image — PNG pictures in memory as 8-bit RGBA, with their exact channel values.
//
// Decoding does no colour-space conversion and ignores gamma and colour-profile chunks:
// what the file stores is what the accessors return. Files are read through
// engine/platform and decoded from memory. Before decoding, the PNG signature is checked
// and the chunk structure is walked (lengths, CRCs, the closing IEND), so other formats
// and cut-off or damaged files are refused with a reason instead of half-decoded.
//
// Sizes are checked before any pixel is decoded: the file's size, the size the header
// declares, and that the compressed data does not inflate beyond what that size needs
// (a small file can otherwise claim gigabytes). DecodeLimits sets the bounds.
//
// Coordinates: x counts from the left edge, y from the BOTTOM edge (the way level images
// and most of our content count rows). Nothing here logs; callers say what failed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace engine::image {

class Image {
public:
    Image() = default;
    // rgba: width * height * 4 bytes, rows from the TOP row down (file order). A size
    // mismatch gives an empty image.
    Image(int width, int height, std::vector<uint8_t> rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    // All pixels, 4 bytes each, rows from the top row down.
    const std::vector<uint8_t>& rgba() const { return rgba_; }

    // The four 8-bit channels of pixel (x, y), y from the bottom. Outside the picture:
    // opaque black (0, 0, 0, 255).
    std::array<uint8_t, 4> PixelBytes(int x, int y) const;
    // The same as fractions 0..1 (value / 255).
    glm::vec4 Pixel(int x, int y) const;
    // The 8 x 8 block whose bottom-left pixel is (x0, y0): entry k = 8 r + c is pixel
    // (x0 + c, y0 + r), c from the block's left, r from its bottom.
    std::array<glm::vec4, 64> ReadBlock8(int x0, int y0) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> rgba_;
};

enum class LoadError {
    None,
    Missing,     // nothing at the path
    Unreadable,  // something is there but it is not a file or cannot be read
    NotPng,      // no PNG signature: another format, or not a picture at all
    Corrupt,     // a PNG signature, but the data is cut off or damaged
    TooLarge,    // the file, or the picture it declares, is over the limits
};

struct DecodeLimits {
    std::size_t maxFileBytes = 16u << 20;
    int maxWidth = 4096;
    int maxHeight = 4096;
};

struct LoadResult {
    Image image;
    LoadError error = LoadError::None;
    std::string detail;  // a short English reason when error != None
    bool ok() const { return error == LoadError::None; }
};

// True when the bytes start with the 8-byte PNG signature.
bool HasPngSignature(const unsigned char* data, std::size_t size);
LoadResult DecodePng(const unsigned char* data, std::size_t size, const DecodeLimits& limits = {});
// The file's size is checked before it is read.
LoadResult LoadPng(const std::string& path, const DecodeLimits& limits = {});

// The picture as PNG bytes (8-bit RGBA). Empty for an empty picture.
std::vector<uint8_t> EncodePng(const Image& image);

// "missing", "unreadable", "not a PNG file", "corrupt", "too large".
const char* ErrorName(LoadError error);

}  // namespace engine::image
