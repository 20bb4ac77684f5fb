// PNG bytes through the level image decoder with the game's limits, then through the
// tile and pad rules. A decoded picture written back as PNG must decode to the same pixels.
#include <string>

#include "engine/checksum/checksum.h"
#include "engine/image/image.h"
#include "fuzz/targets.h"
#include "game/level/LevelImage.h"

namespace fuzz {
namespace {

// Mutations almost always break a chunk's CRC, and the decoder refuses those before it
// looks further; so each chunk's CRC is set right first, and the fuzzer reaches the
// pixels. (The CRC refusal itself is a unit test.) Done here, not in the decoder, so a
// kept input means the same in every build.
std::vector<unsigned char> WithGoodChecksums(const uint8_t* data, std::size_t size) {
    std::vector<unsigned char> bytes(data, data + size);
    auto be32 = [&](std::size_t at) {
        return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
    };
    if (!engine::image::HasPngSignature(bytes.data(), bytes.size())) return bytes;
    std::size_t pos = 8;
    while (bytes.size() - pos >= 12) {
        const uint32_t length = be32(pos);
        if (length > bytes.size() - pos - 12) break;
        const uint32_t crc = engine::Crc32(bytes.data() + pos + 4, 4 + std::size_t{length});
        for (int i = 0; i < 4; ++i) bytes[pos + 8 + length + static_cast<std::size_t>(i)] = static_cast<unsigned char>(crc >> (24 - 8 * i));
        pos += 12 + std::size_t{length};
    }
    return bytes;
}

}  // namespace

int LevelImage(const uint8_t* data, std::size_t size) {
    const QuietLog quiet;
    const auto& limits = game::kLevelImageLimits;
    const std::vector<unsigned char> input = WithGoodChecksums(data, size);
    const engine::image::LoadResult loaded = engine::image::DecodePng(input.data(), input.size(), limits);
    if (!loaded.ok()) {
        Check(loaded.image.empty(), "a refused picture has no pixels");
        Check(!loaded.detail.empty(), "a refusal says why");
        return 0;
    }
    const engine::image::Image& image = loaded.image;
    Check(image.width() > 0 && image.height() > 0, "a decoded picture has pixels");
    Check(image.width() <= limits.maxWidth && image.height() <= limits.maxHeight, "a decoded picture is within the limits");
    Check(image.rgba().size() == static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) * 4,
          "four bytes per pixel");

    const int sections = game::SectionCount(image);
    for (int s = 0; s < sections; ++s) {
        for (int side = 0; side < 4; ++side) {
            const game::SideDecode d = game::DecodeSide(game::ReadSideColors(image, s, side));
            for (const int32_t t : d.wallTypes) Check(t >= -1 && t <= 3, "a tile's wall type is -1 to 3");
            for (const game::SidePad& pad : d.pads) {
                Check(pad.width >= 1 && pad.leftColumn + pad.width <= 8, "a pad stays on its side");
                Check(pad.color >= 0 && pad.color <= 2, "a pad's colour is 0 to 2");
            }
        }
    }

    const std::vector<uint8_t> again = engine::image::EncodePng(image);
    const engine::image::LoadResult back = engine::image::DecodePng(again.data(), again.size(), limits);
    Check(back.ok(), "a picture written back decodes");
    Check(back.image.width() == image.width() && back.image.height() == image.height() && back.image.rgba() == image.rgba(),
          "a picture written back decodes to the same pixels");
    return 0;
}

}  // namespace fuzz
