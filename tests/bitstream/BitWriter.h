#pragma once
// Test-only writer for composing syntax structures field by field.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BitWriter {
public:
    BitWriter& u(uint32_t bits, uint64_t value) {
        for (uint32_t i = bits; i > 0; --i) bit(uint32_t(value >> (i - 1)) & 1);
        return *this;
    }
    BitWriter& u1(uint32_t value) { return u(1, value); }
    BitWriter& ue(uint64_t value) {
        const uint64_t code = value + 1;
        uint32_t width = 0;
        while ((code >> width) > 1) ++width;
        u(width, 0);
        return u(width + 1, code);
    }
    BitWriter& se(int64_t value) { return ue(value > 0 ? uint64_t(2 * value - 1) : uint64_t(-2 * value)); }
    BitWriter& byte(uint8_t b) { return u(8, b); }
    BitWriter& bytes(const std::vector<uint8_t>& bs) {
        for (uint8_t b : bs) byte(b);
        return *this;
    }
    // A string of '0' and '1' characters (spaces ignored).
    BitWriter& bitsOf(const std::string& s) {
        for (char ch : s)
            if (ch == '0' || ch == '1') bit(uint32_t(ch - '0'));
        return *this;
    }
    // rbsp_stop_one_bit and zero bits to the next byte.
    BitWriter& trailing() {
        bit(1);
        while (count % 8) bit(0);
        return *this;
    }
    // Zero bits to the next byte boundary.
    BitWriter& align() {
        while (count % 8) bit(0);
        return *this;
    }
    uint64_t bitCount() const { return count; }
    std::vector<uint8_t> data() const { return out; }

private:
    void bit(uint32_t b) {
        if (count % 8 == 0) out.push_back(0);
        if (b) out.back() |= uint8_t(0x80 >> (count % 8));
        ++count;
    }
    std::vector<uint8_t> out;
    uint64_t count = 0;
};

// Exactly-sized heap copy, so that a read past the end trips AddressSanitizer.
struct ExactBytes {
    explicit ExactBytes(const std::vector<uint8_t>& v) : buf(std::make_unique<uint8_t[]>(v.size())), n(v.size()) {
        for (size_t i = 0; i < v.size(); ++i) buf[i] = v[i];
    }
    const uint8_t* data() const { return buf.get(); }
    uint32_t size() const { return uint32_t(n); }
    std::unique_ptr<uint8_t[]> buf;
    size_t n;
};
