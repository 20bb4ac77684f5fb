// PNG bytes through the level image decoder with the game's limits, then through the
// tile and pad rules. A decoded picture written back as PNG must decode to the same pixels.
#include <string>

#include "engine/image/image.h"
#include "fuzz/targets.h"
#include "game/level/LevelImage.h"

namespace fuzz {

int LevelImage(const uint8_t* data, std::size_t size) {
    const QuietLog quiet;
    const auto& limits = game::kLevelImageLimits;
    const std::vector<unsigned char> input = WithGoodChecksums(data, size);
    const engine::image::LoadResult loaded = engine::image::DecodePng(input.data(), input.size(), limits);
    if (!loaded.ok()) {
        // A refusal is a normal outcome for fuzzed bytes, so the run ends with 0, but it must
        // leave no half-built picture behind.
        Check(loaded.image.empty(), "a refused picture has no pixels");
        Check(!loaded.detail.empty(), "a refusal says why");
        return 0;
    }
    const engine::image::Image& image = loaded.image;
    Check(image.width() > 0 && image.height() > 0, "a decoded picture has pixels");
    Check(image.width() <= limits.maxWidth && image.height() <= limits.maxHeight, "a decoded picture is within the limits");
    // Both sides are widened before multiplying, so the product is not worked out in int. A 2 by 3
    // picture must hold 24 bytes.
    Check(image.rgba().size() == static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) * 4,
          "four bytes per pixel");

    const int sections = game::SectionCount(image);
    for (int s = 0; s < sections; ++s) {
        for (int side = 0; side < 4; ++side) {
            const game::SideDecode d = game::DecodeSide(game::ReadSideColors(image, s, side));
            for (const int32_t t : d.wallTypes) Check(t >= -1 && t <= 3, "a tile's wall type is -1 to 3");
            for (const game::SidePad& pad : d.pads) {
                // The sum is the column just past the pad: one starting at column 5 may be 3 wide,
                // as 5 + 3 is 8, but not 4.
                Check(pad.width >= 1 && pad.leftColumn + pad.width <= 8, "a pad stays on its side");
                Check(pad.color >= 0 && pad.color <= 2, "a pad's colour is 0 to 2");
            }
        }
    }

    // The round trip compares pixels, not files, since one picture can be compressed into
    // different PNG bytes. The second decode keeps the same limits.
    const std::vector<uint8_t> again = engine::image::EncodePng(image);
    const engine::image::LoadResult back = engine::image::DecodePng(again.data(), again.size(), limits);
    Check(back.ok(), "a picture written back decodes");
    // Size is compared as well as bytes: 2 by 8 and 4 by 4 pictures both hold 64 bytes.
    Check(back.image.width() == image.width() && back.image.height() == image.height() && back.image.rgba() == image.rgba(),
          "a picture written back decodes to the same pixels");
    return 0;
}

}  // namespace fuzz
