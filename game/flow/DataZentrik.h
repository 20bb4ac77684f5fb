// The save record: the progress and settings of GameData as one small file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

// The save record's fields, each written once. DataZentrik's members, GameData's statics,
// Encode, Decode, the copies between GameData and the record, the new-game values and the
// process-start reset are all made from this list: adding a saved setting is one line here
// and touches nothing else of the format.
// The order is the record's byte order: the fields follow the header in exactly this
// order, so a row that moves or changes type breaks every file already saved. A new row
// goes at the end; the record then grows, and Decode, which takes records of exactly
// kEncodedSize bytes, must be taught the older, shorter version so saved games still load.
//   RUNNING(type, name)                 the running game's value: saved, but never taken
//                                       from a file and left alone by a new game
//   SAVED(type, name, new-game value, merge)   the player's settings and progress
// Every field starts at its type's zero value, in the record and in a new process.
// The merge says what a save keeps when another process changed the file since this one
// read it (two copies of the game on one data folder): Setting, this process's change wins
// and a value it left alone takes the other's; Progress, the same, except that when both
// moved it forward the furthest wins, so a second writer never puts progress back.
#define PRISM_SAVE_RECORD_FIELDS(RUNNING, SAVED)      \
    RUNNING(int32_t, build)                           \
    SAVED(int32_t, gifNumber, 0, Progress)            \
    SAVED(int32_t, screenshotNumber, 0, Progress)     \
    SAVED(int32_t, screenshotResolution, 2, Setting)  \
    SAVED(int32_t, screenShake, 10, Setting)          \
    SAVED(bool, vibrationsActive, true, Setting)      \
    SAVED(bool, soundsActive, true, Setting)          \
    SAVED(int32_t, musicVolume, 0, Setting)           \
    SAVED(int32_t, sfxVolume, 0, Setting)             \
    SAVED(float, playTime, 0.0f, Progress)            \
    SAVED(int32_t, level, 0, Progress)                \
    SAVED(bool, noAdsPurchased, false, Setting)

namespace game {

// How a save merges a field that another process changed meanwhile (see the list above).
enum class SaveMerge { Setting, Progress };

// Bytes a field of the type takes in the record.
template <class T>
constexpr std::size_t SaveFieldWidth() {
    static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, bool>,
                  "a save record field is an int32_t, a float or a bool");
    return std::is_same_v<T, bool> ? 1 : 4;
}

struct DataZentrik {
#define PRISM_RECORD_MEMBER(type, name, ...) type name = type{};
    PRISM_SAVE_RECORD_FIELDS(PRISM_RECORD_MEMBER, PRISM_RECORD_MEMBER)
#undef PRISM_RECORD_MEMBER

    // Calls visit(name, field) for every field, in the record's byte order.
    template <class Record, class Visit>
    static void ForEachField(Record& record, Visit&& visit) {
#define PRISM_VISIT_FIELD(type, name, ...) visit(#name, record.name);
        PRISM_SAVE_RECORD_FIELDS(PRISM_VISIT_FIELD, PRISM_VISIT_FIELD)
#undef PRISM_VISIT_FIELD
    }

    // Why a file could not be read as a record.
    enum class DecodeResult { Ok, Garbage, Truncated, BadChecksum, NewerFormat };

    // The format this build writes; a file of a higher version comes from a newer build.
    static constexpr uint32_t kFormatVersion = 1;
    // Bytes of a version-1 record: magic, version, the fields, checksum.
#define PRISM_FIELD_WIDTH(type, name, ...) +SaveFieldWidth<type>()
    static constexpr std::size_t kEncodedSize = 4 + 4 PRISM_SAVE_RECORD_FIELDS(PRISM_FIELD_WIDTH, PRISM_FIELD_WIDTH) + 4;
#undef PRISM_FIELD_WIDTH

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
