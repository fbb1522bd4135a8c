#pragma once
// Bounded big-endian reads over an atom's bytes and the byte-sliding child scan
// shared by the container atoms.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ByteOrder.h"

namespace atombytes {

// Big-endian fields at an offset; 0 when the field does not lie wholly inside.
inline uint8_t u8At(const uint8_t* p, size_t size, size_t off) { return off < size ? p[off] : 0; }
inline uint16_t be16At(const uint8_t* p, size_t size, size_t off) {
    return (size >= 2 && off <= size - 2) ? vr::readBE16(p + off) : 0;
}
inline uint32_t be32At(const uint8_t* p, size_t size, size_t off) {
    return (size >= 4 && off <= size - 4) ? vr::readBE32(p + off) : 0;
}
inline uint64_t be64At(const uint8_t* p, size_t size, size_t off) {
    return (size >= 8 && off <= size - 8) ? vr::readBE64(p + off) : 0;
}

// A private, zero-filled copy of count bytes from offset (the caller has
// checked that they lie inside).
inline std::vector<uint8_t> copyOf(const uint8_t* p, size_t off, size_t count) {
    return std::vector<uint8_t>(p + off, p + off + count);
}

// Slides over the container's bytes from start, looking at an 8-byte header at
// every position while pos + 8 <= headerEnd. A header whose size s is not 0 and
// whose box ends within length is offered to handle(type, pos, s); when handle
// takes it the scan advances by s, otherwise by one byte.
inline void slideChildren(const uint8_t* p, uint32_t length, uint64_t start, uint64_t headerEnd,
                          const std::function<bool(uint32_t type, uint32_t pos, uint32_t s)>& handle) {
    if (headerEnd > length) headerEnd = length;
    uint64_t pos = start;
    while (pos + 8 <= headerEnd) {
        uint32_t s = vr::readBE32(p + pos);
        uint32_t type = vr::readBE32(p + pos + 4);
        if (s != 0 && pos + s <= length && handle(type, uint32_t(pos), s)) {
            pos += s;
        } else {
            pos += 1;
        }
    }
}

// Header end for the containers whose scan runs while pos < length - 8: a header
// in the last 8 bytes is not seen, and a container of 16 bytes or fewer has none.
inline uint64_t strictHeaderEnd(uint32_t length) { return length > 0 ? uint64_t(length) - 1 : 0; }

}  // namespace atombytes
