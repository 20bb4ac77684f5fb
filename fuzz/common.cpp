/*
 * Shared support for the fuzz targets: the table that pairs names with entry points, PNG checksum
 * repair, the check that ends the process on failure, and the per-run log guard.
 */
#include <cstdio>
#include <cstdlib>

#include "engine/checksum/checksum.h"
#include "engine/image/image.h"
#include "engine/log/log.h"
#include "fuzz/targets.h"

namespace fuzz {

const std::vector<Target>& Targets() {
    static const std::vector<Target> targets = {
        {"level_image", LevelImage}, {"save_record", SaveRecord}, {"level_list", LevelList},
        {"remote_config", RemoteConfig}, {"input_script", InputScript}, {"key_value_store", KeyValueStore},
        {"level_check", LevelCheck},
    };
    return targets;
}

// Recomputes each complete chunk's CRC, so mutated bytes get past the checksum to the decoder;
// input without a PNG signature returns unchanged.
std::vector<unsigned char> WithGoodChecksums(const uint8_t* data, std::size_t size) {
    std::vector<unsigned char> bytes(data, data + size);
    auto be32 = [&](std::size_t at) {
        return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
    };
    if (!engine::image::HasPngSignature(bytes.data(), bytes.size())) return bytes;
    std::size_t pos = 8;
    while (bytes.size() - pos >= 12) {
        const uint32_t length = be32(pos);
        // Compared by subtraction, since adding to an untrusted length could wrap; a chunk running
        // past the end stops the repair.
        if (length > bytes.size() - pos - 12) break;
        // The CRC covers type and data, not the length: at pos 8 with length 13, bytes 12 to 28,
        // stored big-endian at 29 to 32.
        const uint32_t crc = engine::Crc32(bytes.data() + pos + 4, 4 + std::size_t{length});
        for (int i = 0; i < 4; ++i) bytes[pos + 8 + length + static_cast<std::size_t>(i)] = static_cast<unsigned char>(crc >> (24 - 8 * i));
        pos += 12 + std::size_t{length};
    }
    return bytes;
}

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

QuietLog::QuietLog() {
    engine::log::SetEcho(false);
    engine::log::SetMemoryLimit(64);
    engine::log::Clear();
}

// Echo and the memory limit stay as the constructor set them.
QuietLog::~QuietLog() { engine::log::Clear(); }

}  // namespace fuzz
