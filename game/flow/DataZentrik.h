// The save record: the progress and settings of GameData as one small file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace game {

struct DataZentrik {
    int32_t build = 0;
    int32_t gifNumber = 0;
    int32_t screenshotNumber = 0;
    int32_t screenshotResolution = 0;
    int32_t screenShake = 0;
    bool vibrationsActive = false;
    bool soundsActive = false;
    int32_t musicVolume = 0;
    int32_t sfxVolume = 0;
    float playTime = 0.0f;
    int32_t level = 0;
    bool noAdsPurchased = false;

    // Why a file could not be read as a record.
    enum class DecodeResult { Ok, Garbage, Truncated, BadChecksum, NewerFormat };

    // The format this build writes; a file of a higher version comes from a newer build.
    static constexpr uint32_t kFormatVersion = 1;
    // Bytes of a version-1 record: magic, version, the twelve fields, checksum.
    static constexpr std::size_t kEncodedSize = 51;

    static std::vector<unsigned char> Encode(const DataZentrik& record);
    // `out` is written only when the result is Ok.
    static DecodeResult Decode(const unsigned char* data, std::size_t size, DataZentrik& out);
    static DecodeResult Decode(const std::vector<unsigned char>& bytes, DataZentrik& out) {
        return Decode(bytes.data(), bytes.size(), out);
    }
    static const char* DecodeResultText(DecodeResult result);

    // CRC-32 (IEEE, as in zip and PNG) of the bytes.
    static uint32_t Crc32(const unsigned char* data, std::size_t size);

    bool operator==(const DataZentrik&) const = default;
};

}  // namespace game
