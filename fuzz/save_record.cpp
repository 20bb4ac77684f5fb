// The save record: any bytes through the reader; a record the reader accepts is written
// back byte for byte; and a record made of arbitrary field values survives the writer
// and the reader unchanged.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "fuzz/targets.h"
#include "game/flow/DataZentrik.h"

namespace fuzz {

int SaveRecord(const uint8_t* data, std::size_t size) {
    const QuietLog quiet;
    using game::DataZentrik;
    DataZentrik read;
    read.level = 12345;
    const DataZentrik::DecodeResult result = DataZentrik::Decode(data, size, read);
    if (result == DataZentrik::DecodeResult::Ok) {
        const std::vector<unsigned char> again = DataZentrik::Encode(read);
        Check(again.size() == size && std::equal(again.begin(), again.end(), data),
              "an accepted record is written back as it was read");
    } else {
        Check(read.level == 12345, "a refused file leaves the record untouched");
        Check(std::strlen(DataZentrik::DecodeResultText(result)) > 0, "a refusal has a reason");
    }

    // Field values from the input, whatever they are (NaN play times included): the input's
    // first bytes taken as the fields, one after another in the record's order.
    constexpr std::size_t kHeaderAndChecksumBytes = 4 + 4 + 4;
    uint8_t raw[DataZentrik::kEncodedSize - kHeaderAndChecksumBytes] = {};
    if (size > 0) std::memcpy(raw, data, size < sizeof raw ? size : sizeof raw);
    DataZentrik made;
    std::size_t at = 0;
    DataZentrik::ForEachField(made, [&](const char*, auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, bool>) {
            field = raw[at] & 1;
        } else {
            std::memcpy(&field, raw + at, sizeof field);
        }
        at += game::SaveFieldWidth<Field>();
    });
    const std::vector<unsigned char> bytes = DataZentrik::Encode(made);
    Check(bytes.size() == DataZentrik::kEncodedSize, "a record is always the same size");
    DataZentrik back;
    Check(DataZentrik::Decode(bytes, back) == DataZentrik::DecodeResult::Ok, "a written record reads back");
    Check(DataZentrik::Encode(back) == bytes, "a written record reads back unchanged");
    return 0;
}

}  // namespace fuzz
