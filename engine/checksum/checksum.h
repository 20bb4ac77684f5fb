// engine/checksum — CRC-32 (the reflected 0xEDB88320 polynomial of PNG and zip), for the
// save record and for checking PNG chunks. Written here rather than taken from zlib:
// the browser build would have to fetch a zlib port, and the table is a few lines.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

uint32_t Crc32(const void* data, std::size_t size);

}  // namespace engine
