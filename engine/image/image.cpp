/*
 * Turns PNG bytes into RGBA pixels and back. Loading runs from LoadPng, which reads the file, to
 * DecodePng, which checks the signature, walks the chunks, compares the declared size with the
 * limits, trial-inflates the pixel data and only then lets stb decode. PngLayout carries what the
 * chunk walk found to the later checks, so the walk has to come first. Each refusal sets an error
 * and a detail text and leaves the image empty. Pixels stay in file order, top row first, and the
 * accessors flip y.
 */
#include "engine/image/image.h"

#include <climits>
#include <string_view>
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

// What the header declares, and where the compressed pixels are.
struct PngLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 0;
    int colorType = 0;
    bool interlaced = false;
    // Offsets count from the start of the file, so they are of use only together with the same
    // buffer. One picture may spread its compressed stream over several IDAT chunks.
    std::vector<std::pair<std::size_t, std::size_t>> data;  // IDAT payloads: offset, length
};

// Walks the chunks after the signature up to IEND. stb does not check CRCs and may
// accept a file cut off in its image data, so damage is caught here first.
bool CheckChunks(const unsigned char* data, std::size_t size, PngLayout& layout, std::string& detail) {
    // The caller has already matched the signature, so size is at least 8 and size - pos cannot
    // wrap below zero. Each pass keeps pos within size by checking a chunk's full extent before
    // stepping over it.
    std::size_t pos = sizeof kSignature;
    bool first = true;
    bool sawData = false;
    for (;;) {
        // A chunk is 4 bytes of length, 4 of type, the payload and 4 of CRC, so even an empty one
        // takes 12.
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
        // Subtracts from what is left instead of adding length to pos, so a huge length cannot
        // overflow the sum. It must come before the CRC is read, since that lies behind the
        // payload.
        if (size - pos - 12 < length) {
            detail = "the file is cut off";
            return false;
        }
        const std::string name(reinterpret_cast<const char*>(type), 4);
        const uint32_t stored = ReadBigEndian32(type + 4 + length);
        // The CRC covers the type and the payload but not the length field.
        if (engine::Crc32(type, 4 + std::size_t{length}) != stored) {
            detail = "a checksum mismatch in chunk " + name;
            return false;
        }
        // IHDR must be the first chunk and exactly 13 bytes long, which also keeps the reads up to
        // h[12] below inside the payload.
        if (first && (name != "IHDR" || length != 13)) {
            detail = "no image header";
            return false;
        }
        if (first) {
            const unsigned char* h = type + 4;
            layout.width = ReadBigEndian32(h);
            layout.height = ReadBigEndian32(h + 4);
            layout.depth = h[8];
            layout.colorType = h[9];
            layout.interlaced = h[12] != 0;
        }
        first = false;
        if (name == "IDAT") {
            sawData = true;
            layout.data.emplace_back(pos + 8, std::size_t{length});
        }
        // A 13-byte IHDR at offset 8 takes 25 bytes, so the next chunk starts at 33. Bytes after
        // IEND are not looked at.
        pos += 12 + std::size_t{length};
        if (name == "IEND") break;
    }
    if (!sawData) {
        detail = "no image data";
        return false;
    }
    return true;
}

// Bytes of the decompressed image data (filter bytes included) the header asks for.
uint64_t RawSize(const PngLayout& p) {
    // Colour type 6 (RGBA) and unknown types count as 4 channels, the largest case, so the
    // estimate errs upwards.
    int channels = 4;
    switch (p.colorType) {
        case 0: channels = 1; break;
        case 2: channels = 3; break;
        case 3: channels = 1; break;
        case 4: channels = 2; break;
        default: break;
    }
    const uint64_t bits = static_cast<uint64_t>(channels) * static_cast<uint64_t>(p.depth > 0 ? p.depth : 16);
    // Each row has one filter byte and its pixels rounded up to whole bytes. Ten pixels of 1-bit
    // grey take 1 + (10 + 7) / 8 = 3 bytes; ten of 8-bit RGB take 1 + 30 = 31. An empty pass has
    // no rows and so no filter bytes.
    auto rows = [&](uint64_t w, uint64_t h) { return w == 0 || h == 0 ? 0 : h * (1 + (w * bits + 7) / 8); };
    if (!p.interlaced) return rows(p.width, p.height);
    // Adam7: seven passes over sub-grids of the picture.
    const uint64_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, y0[7] = {0, 0, 4, 0, 2, 0, 1};
    const uint64_t dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t total = 0;
    for (int i = 0; i < 7; ++i) {
        // Columns of this pass, rounded up. In the second pass (start 4, step 8) a picture 5 wide
        // has (5 - 4 + 8 - 1) / 8 = 1 column and one 4 wide has none; the comparison also keeps
        // the unsigned subtraction from wrapping.
        const uint64_t w = p.width > x0[i] ? (p.width - x0[i] + dx[i] - 1) / dx[i] : 0;
        const uint64_t h = p.height > y0[i] ? (p.height - y0[i] + dy[i] - 1) / dy[i] : 0;
        total += rows(w, h);
    }
    return total;
}

// Inflates the image data into a buffer of fixed size, so that a stream that grows past
// what the picture needs (a "zlib bomb") is refused without allocating for it. stb's own
// inflate grows its buffer as far as the data goes.
bool InflatesWithinSize(const unsigned char* file, const PngLayout& p, std::string& detail) {
    std::vector<char> compressed;
    // The IDAT payloads form one zlib stream cut at arbitrary points, so they are joined in file
    // order before inflating.
    for (const auto& [offset, length] : p.data) compressed.insert(compressed.end(), file + offset, file + offset + length);
    const uint64_t raw = RawSize(p);
    // Some encoders leave a little extra after the pixels; stb accepts that, so do we.
    const uint64_t room = raw + raw / 4 + 1024;
    // stb takes both lengths as int, so larger values must be refused before the casts below. A 1
    // x 1 RGBA picture of 8 bits needs 5 raw bytes and gets room for 5 + 1 + 1024 = 1030.
    if (room > static_cast<uint64_t>(INT_MAX) || compressed.size() > static_cast<std::size_t>(INT_MAX)) {
        detail = "the image data is too large";
        return false;
    }
    std::vector<char> out(static_cast<std::size_t>(room));
    // Only success or failure matters here: the output is thrown away and DecodePng has stb
    // inflate the data again. A negative result covers both a damaged stream and a full buffer,
    // which the failure text tells apart.
    if (stbi_zlib_decode_buffer(out.data(), static_cast<int>(out.size()), compressed.data(),
                                static_cast<int>(compressed.size())) >= 0) {
        return true;
    }
    const char* reason = stbi_failure_reason();
    if (reason && std::string_view(reason) == "output buffer limit") {
        detail = "the image data inflates beyond the declared size";
    } else {
        detail = std::string("the image data cannot be decoded (") + (reason ? reason : "unknown") + ")";
    }
    return false;
}

}  // namespace

// An early return leaves the default zero sizes, so empty() is true and no accessor reaches the
// pixel vector.
Image::Image(int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0) return;
    // Widened before multiplying, since the product of two large int sizes could overflow.
    if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return;
    width_ = width;
    height_ = height;
    rgba_ = std::move(rgba);
}

std::array<uint8_t, 4> Image::PixelBytes(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 255};
    const int row = height_ - 1 - y;  // stored top row first
    // In a picture 10 wide and 4 high, pixel (2, 0) is in stored row 3 and starts at byte (3 * 10
    // + 2) * 4 = 128.
    const std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
                           static_cast<std::size_t>(x)) * 4;
    return {rgba_[i], rgba_[i + 1], rgba_[i + 2], rgba_[i + 3]};
}

glm::vec4 Image::Pixel(int x, int y) const {
    const auto p = PixelBytes(x, y);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// The block may hang over the picture's edge: the pixels outside come from PixelBytes as opaque
// black.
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

// The order of the checks decides which error is reported and keeps the costly steps last: nothing
// is inflated until the declared size has passed the limits.
LoadResult DecodePng(const unsigned char* data, std::size_t size, const DecodeLimits& limits) {
    LoadResult result;
    if (!HasPngSignature(data, size)) {
        result.error = LoadError::NotPng;
        result.detail = "no PNG signature";
        return result;
    }
    if (size > limits.maxFileBytes) {
        result.error = LoadError::TooLarge;
        result.detail = "the file is " + std::to_string(size) + " bytes, over the limit of " + std::to_string(limits.maxFileBytes);
        return result;
    }
    PngLayout layout;
    if (!CheckChunks(data, size, layout, result.detail)) {
        result.error = LoadError::Corrupt;
        return result;
    }
    // Comes before the comparison with the limits, so a zero size is reported as damage and not
    // let through as small.
    if (layout.width == 0 || layout.height == 0 || layout.width > 0x7FFFFFFFu || layout.height > 0x7FFFFFFFu) {
        result.error = LoadError::Corrupt;
        result.detail = "the image header declares no pixels";
        return result;
    }
    if (layout.width > static_cast<uint32_t>(limits.maxWidth) || layout.height > static_cast<uint32_t>(limits.maxHeight)) {
        result.error = LoadError::TooLarge;
        result.detail = "the image is " + std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                        " pixels, over the limit of " + std::to_string(limits.maxWidth) + " x " +
                        std::to_string(limits.maxHeight);
        return result;
    }
    // stb takes the length as int, and a caller may set maxFileBytes above that.
    if (size > static_cast<std::size_t>(INT_MAX)) {
        result.error = LoadError::TooLarge;
        result.detail = "the file is too large";
        return result;
    }
    if (!InflatesWithinSize(data, layout, result.detail)) {
        result.error = LoadError::Corrupt;
        return result;
    }
    int w = 0, h = 0, channels = 0;
    // The last argument asks for 4 channels whatever the file holds; channels receives the file's
    // own count and is not used. The byte count below therefore multiplies by 4.
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (pixels == nullptr) {
        result.error = LoadError::Corrupt;
        const char* reason = stbi_failure_reason();
        result.detail = std::string("the image data cannot be decoded (") + (reason ? reason : "unknown") + ")";
        return result;
    }
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    // The pixels are copied into the image's own vector, so stb's buffer can be freed right after.
    result.image = Image(w, h, std::vector<uint8_t>(pixels, pixels + bytes));
    stbi_image_free(pixels);
    if (result.image.empty()) {
        result.error = LoadError::Corrupt;
        result.detail = "the image has no pixels";
    }
    return result;
}

LoadResult LoadPng(const std::string& path, const DecodeLimits& limits) {
    LoadResult result;
    // Asked separately from FileExists so that a missing path and, say, a directory give different
    // errors.
    if (!platform::PathExists(path)) {
        result.error = LoadError::Missing;
        result.detail = "no file at this path";
        return result;
    }
    if (!platform::FileExists(path)) {
        result.error = LoadError::Unreadable;
        result.detail = "not a regular file";
        return result;
    }
    std::vector<unsigned char> bytes;
    switch (platform::ReadFileAtMost(path, limits.maxFileBytes, bytes)) {
        case platform::ReadStatus::Ok: break;
        case platform::ReadStatus::TooLarge:
            result.error = LoadError::TooLarge;
            result.detail = "the file is over the limit of " + std::to_string(limits.maxFileBytes) + " bytes";
            return result;
        case platform::ReadStatus::Failed:
            result.error = LoadError::Unreadable;
            result.detail = "the file cannot be read";
            return result;
    }
    // An empty file arrives here with size 0, fails the signature test and is reported as NotPng.
    return DecodePng(bytes.data(), bytes.size(), limits);
}

std::vector<uint8_t> EncodePng(const Image& image) {
    std::vector<uint8_t> out;
    if (image.empty()) return out;
    // stb may hand over the output in several pieces, so each is added at the end. The lambda
    // captures nothing, as a plain function pointer is needed; the vector comes in through
    // context.
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        const auto* p = static_cast<const uint8_t*>(data);
        bytes->insert(bytes->end(), p, p + size);
    };
    // Rows are already stored top first, as the encoder expects, with width * 4 bytes from one to
    // the next. On failure the partial output is dropped, so callers only need to test for empty.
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
        case LoadError::TooLarge: return "too large";
    }
    // Reached only by a value outside the enumerators; a new enumerator needs its own case above.
    return "unknown";
}

}  // namespace engine::image
