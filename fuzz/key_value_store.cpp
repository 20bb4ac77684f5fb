// The key-value store's file (the record-file format it shares with the notification
// schedule). Rows the reader accepts are written back to the same text, and any rows
// written read back unchanged.
#include <cstdio>
#include <string>

#include "engine/checksum/checksum.h"
#include "engine/platform/records.h"
#include "fuzz/targets.h"

namespace fuzz {
namespace {

namespace records = engine::platform::records;

// As for PNG chunks: mutations break the closing checksum line, so it is set right first
// and the fuzzer reaches the rows. (The refusal of a bad checksum is a unit test.)
std::string WithGoodChecksum(std::string text) {
    constexpr std::size_t kCrcLine = 13;  // "crc xxxxxxxx\n"
    if (text.size() < kCrcLine) return text;
    const std::size_t body = text.size() - kCrcLine;
    char line[16];
    std::snprintf(line, sizeof line, "crc %08x\n", static_cast<unsigned>(engine::Crc32(text.data(), body)));
    text.replace(body, kCrcLine, line);
    return text;
}

}  // namespace

int KeyValueStore(const uint8_t* data, std::size_t size) {
    const QuietLog quiet;
    const std::string text = WithGoodChecksum(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<records::Row> rows;
    if (records::Parse(text, "keyvalue", rows)) {
        Check(records::Format("keyvalue", rows) == text, "an accepted file is written back as it was read");
    } else {
        Check(rows.empty(), "a refused file gives no rows");
    }
    // The input's lines as rows of fields, whatever bytes they hold.
    std::vector<records::Row> made(1);
    made.back().emplace_back();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n') {
            made.emplace_back(1);
        } else if (c == '\t') {
            made.back().emplace_back();
        } else {
            made.back().back() += c;
        }
    }
    std::vector<records::Row> back;
    Check(records::Parse(records::Format("keyvalue", made), "keyvalue", back), "a written file reads back");
    Check(back == made, "a written file reads back unchanged");
    return 0;
}

}  // namespace fuzz
