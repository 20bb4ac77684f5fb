// PNG bytes as a designer's picture (--level-file, --check-level, the page's dropped file):
// refused with a reason, or checked and mapped. Every place a finding names lies in the
// picture, and the map stays within its height (1080 pixels, or 3 a row for longer levels).
#include <algorithm>
#include <string>

#include "apps/common/LevelMap.h"
#include "engine/image/image.h"
#include "fuzz/targets.h"
#include "game/level/LevelCheck.h"
#include "game/level/LevelFile.h"

namespace fuzz {
namespace {

void CheckPlace(const game::LevelPlace& p, const game::LevelImage& image) {
    const int sections = game::SectionCount(image);
    Check(p.section >= -1 && p.section < sections, "a finding's section is in the level");
    Check(p.side >= -1 && p.side < 4 && p.row >= -1 && p.row < 8 && p.column >= -1 && p.column < 8, "a finding's side, row and column exist");
    Check((p.pixelX < 0) == (p.pixelY < 0), "a pixel has both coordinates or none");
    Check(p.pixelX < 32 && p.pixelY < image.height(), "a finding's pixel is in the picture");
}

}  // namespace

int LevelCheck(const uint8_t* data, std::size_t size) {
    const QuietLog quiet;
    const std::vector<unsigned char> input = WithGoodChecksums(data, size);
    game::LevelFile file("");
    if (!file.LoadBytes(input.data(), input.size(), "fuzz.png")) {
        Check(!file.image(), "a refused picture is not played");
        Check(file.error().rfind("Level image 'fuzz.png' ", 0) == 0, "a refusal names the picture and says why");
        return 0;
    }
    const game::LevelImage& image = *file.image();
    Check(image.width() >= 32 && game::SectionCount(image) >= 1, "a played picture has four sides and a section");
    int pixels = 0;
    for (const game::LevelFinding& f : game::CheckLevelPicture(image)) {
        Check(!f.kind.empty() && !f.message.empty(), "a finding has a kind and a message");
        CheckPlace(f.place, image);
        CheckPlace(f.placeEnd, image);
        pixels += f.kind == "pixel" ? 1 : 0;
    }
    Check(pixels <= game::kMaxPixelWarnings + 1, "pixel warnings stop at the limit");
    const engine::image::Image map = host::DrawLevelMap(image, nullptr);
    // Tiles shrink to fit kMapHeight, down to 3 pixels: only a level longer than that grows past it.
    const int rows = game::SectionCount(image) * game::kLevelRowsPerSection;
    Check(!map.empty() && map.height() <= std::max(host::kMapHeight, 3 * rows + 64), "the map stays within its height");
    return 0;
}

}  // namespace fuzz
