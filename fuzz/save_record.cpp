// The save record: any bytes through the reader; a record the reader accepts is written
// back byte for byte; and a record made of arbitrary field values survives the writer
// and the reader unchanged.
#include <algorithm>
#include <cstring>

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

    // Field values from the input, whatever they are (NaN play times included).
    uint8_t raw[39] = {};
    if (size > 0) std::memcpy(raw, data, size < sizeof raw ? size : sizeof raw);
    auto i32 = [&](int at) {
        int32_t v;
        std::memcpy(&v, raw + at, sizeof v);
        return v;
    };
    DataZentrik made;
    made.build = i32(0);
    made.gifNumber = i32(4);
    made.screenshotNumber = i32(8);
    made.screenshotResolution = i32(12);
    made.screenShake = i32(16);
    made.vibrationsActive = raw[20] & 1;
    made.soundsActive = raw[21] & 1;
    made.musicVolume = i32(22);
    made.sfxVolume = i32(26);
    std::memcpy(&made.playTime, raw + 30, sizeof made.playTime);
    made.level = i32(34);
    made.noAdsPurchased = raw[38] & 1;
    const std::vector<unsigned char> bytes = DataZentrik::Encode(made);
    Check(bytes.size() == DataZentrik::kEncodedSize, "a record is always the same size");
    DataZentrik back;
    Check(DataZentrik::Decode(bytes, back) == DataZentrik::DecodeResult::Ok, "a written record reads back");
    Check(DataZentrik::Encode(back) == bytes, "a written record reads back unchanged");
    return 0;
}

}  // namespace fuzz
