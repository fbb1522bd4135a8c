#include "AtomSupport.h"

#include <cstring>

namespace vr::atom {

uint32_t rawU32At(ByteSpan b, uint64_t off) {
    uint32_t v = 0;
    if (fits(b.size(), off, 4)) std::memcpy(&v, b.data() + off, 4);
    return v;
}

uint16_t rawU16At(ByteSpan b, uint64_t off) {
    uint16_t v = 0;
    if (fits(b.size(), off, 2)) std::memcpy(&v, b.data() + off, 2);
    return v;
}

namespace {
// 2^63 as a double; every double below it (and at or above -2^63) converts exactly.
constexpr double kTwoTo63 = 9223372036854775808.0;
int64_t toInt64OrZero(double v) {
    if (!std::isfinite(v) || v >= kTwoTo63 || v < -kTwoTo63) return 0;
    return int64_t(v);
}
}  // namespace

int64_t truncToInt64OrZero(double v) { return toInt64OrZero(std::trunc(v)); }

int64_t roundToInt64OrZero(double v) { return toInt64OrZero(std::round(v)); }

std::optional<DescriptorLength> descriptorLengthAt(ByteSpan holder, uint64_t pos) {
    constexpr uint64_t kSaturated = uint64_t(1) << 40;
    uint64_t value = 0;
    for (; pos < holder.size(); ++pos) {
        uint8_t b = holder[size_t(pos)];
        value = value >= kSaturated ? kSaturated : (value << 7) | (b & 0x7f);
        if ((b & 0x80) == 0) return DescriptorLength{value, pos + 1};
    }
    return std::nullopt;
}

std::string fourCCText(uint32_t type) {
    std::string s(4, '.');
    for (int i = 0; i < 4; ++i) {
        uint8_t c = uint8_t(type >> (24 - 8 * i));
        if (c >= 0x20 && c < 0x7f) s[size_t(i)] = char(c);
    }
    return s;
}

}  // namespace vr::atom
