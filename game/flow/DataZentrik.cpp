// Save record layout, all little-endian:
//   "PRSV"  magic
//   u32     format version (1)
//   the fields of PRISM_SAVE_RECORD_FIELDS in the list's order, each by its type:
//     i32 (int32_t), f32 (float, its IEEE 754 bits), u8 (bool, 0 or 1)
//   u32 CRC-32 of every byte before it
// Fixed byte order and explicit widths make the file the same on every device, so a save
// can move between the desktop, the browser and phones.
#include "game/flow/DataZentrik.h"

#include <cstring>

#include "engine/checksum/checksum.h"

namespace game {
namespace {

constexpr unsigned char kMagic[4] = {'P', 'R', 'S', 'V'};


class Writer {
public:
    void U8(uint8_t v) { bytes.push_back(v); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    void Bool(bool v) { U8(v ? 1 : 0); }
    void Field(int32_t v) { I32(v); }
    void Field(float v) { F32(v); }
    void Field(bool v) { Bool(v); }
    // A field of another type must not be written through a conversion.
    template <class T>
    void Field(T) = delete;
    std::vector<unsigned char> bytes;
};

class Reader {
public:
    explicit Reader(const unsigned char* data) : p_(data) {}
    uint8_t U8() { return *p_++; }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p_[i]) << (8 * i);
        p_ += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // Anything but 0 or 1 is not a record this code wrote.
    bool Bool(bool& ok) {
        const uint8_t v = U8();
        ok = ok && v <= 1;
        return v == 1;
    }
    void Field(int32_t& v, bool&) { v = I32(); }
    void Field(float& v, bool&) { v = F32(); }
    void Field(bool& v, bool& ok) { v = Bool(ok); }

private:
    const unsigned char* p_;
};

}  // namespace

uint32_t DataZentrik::Crc32(const unsigned char* data, std::size_t size) { return engine::Crc32(data, size); }

std::vector<unsigned char> DataZentrik::Encode(const DataZentrik& r) {
    Writer w;
    w.bytes.reserve(kEncodedSize);
    for (unsigned char m : kMagic) w.U8(m);
    w.U32(kFormatVersion);
    ForEachField(r, [&](const char*, const auto& field) { w.Field(field); });
    w.U32(Crc32(w.bytes.data(), w.bytes.size()));
    return w.bytes;
}

DataZentrik::DecodeResult DataZentrik::Decode(const unsigned char* data, std::size_t size, DataZentrik& out) {
    // An empty file is a write that never finished.
    if (size == 0) return DecodeResult::Truncated;
    // A cut-off copy of our own file starts like one; anything else is not ours.
    const std::size_t magicBytes = size < sizeof kMagic ? size : sizeof kMagic;
    if (std::memcmp(data, kMagic, magicBytes) != 0) return DecodeResult::Garbage;
    if (size < 8) return DecodeResult::Truncated;

    Reader header(data + 4);
    const uint32_t version = header.U32();
    if (version == 0) return DecodeResult::Garbage;
    if (version > kFormatVersion) return DecodeResult::NewerFormat;
    if (size < kEncodedSize) return DecodeResult::Truncated;
    if (size > kEncodedSize) return DecodeResult::Garbage;

    Reader crc(data + kEncodedSize - 4);
    if (crc.U32() != Crc32(data, kEncodedSize - 4)) return DecodeResult::BadChecksum;

    Reader r(data + 8);
    DataZentrik d;
    bool ok = true;
    ForEachField(d, [&](const char*, auto& field) { r.Field(field, ok); });
    if (!ok) return DecodeResult::Garbage;
    out = d;
    return DecodeResult::Ok;
}

const char* DataZentrik::DecodeResultText(DecodeResult result) {
    switch (result) {
        case DecodeResult::Ok: return "ok";
        case DecodeResult::Garbage: return "not a save record";
        case DecodeResult::Truncated: return "truncated";
        case DecodeResult::BadChecksum: return "checksum mismatch";
        case DecodeResult::NewerFormat: return "written by a newer version";
    }
    return "not a save record";
}

}  // namespace game
