// engine/checksum — CRC-32 (the reflected 0xEDB88320 polynomial of PNG and zip), for the
// save record, the small record files and PNG chunks; and SHA-256, for comparing a typed
// secret with a salted hash made at build time. Both are written here rather than taken
// from zlib or OpenSSL: the browser build would have to fetch ports of them, and each is
// a few lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

uint32_t Crc32(const void* data, std::size_t size);

// FIPS 180-4 SHA-256 of the bytes.
std::array<uint8_t, 32> Sha256(std::string_view bytes);
// The same as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);
// A salted, stretched hash of a secret, as hex: h = Sha256Hex(salt + ":" + secret), then
// rounds - 1 times h = Sha256Hex(h + salt). cmake/CheatPassword.cmake computes the same
// at configure time, so only the hash is built into the program.
std::string SaltedHashHex(std::string_view salt, std::string_view secret, int rounds);
// Compares two texts in time that depends on their length only.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace engine
