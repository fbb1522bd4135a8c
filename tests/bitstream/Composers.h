#pragma once
// Small parameter-set units composed field by field, shared by several tests.
#include <cstdint>
#include <vector>

#include "BitWriter.h"

// H.264 baseline SPS payload (after the header byte): 320x240, 4-bit frame_num.
inline std::vector<uint8_t> avcSpsPayload(uint32_t id) {
    BitWriter w;
    w.byte(66).byte(0xC0).byte(30).ue(id).ue(0).ue(2).ue(1).u1(0).ue(19).ue(14).u1(1).u1(1).u1(0).u1(0).trailing();
    return w.data();
}

// H.264 PPS payload (after the header byte).
inline std::vector<uint8_t> avcPpsPayload(uint32_t id) {
    BitWriter w;
    w.ue(id).ue(0).u1(0).u1(0).ue(0).ue(0).ue(0).u1(0).u(2, 0).se(0).se(0).se(0).u1(1).u1(0).u1(0).trailing();
    return w.data();
}

// H.265 SPS payload (after the two header bytes) coding 1920x1088.
inline std::vector<uint8_t> hevcSpsPayload(uint32_t id, uint64_t width = 1920, uint64_t height = 1088) {
    BitWriter w;
    w.u(4, 0).u(3, 0).u1(1);
    w.bytes({0x01, 0x60, 0x00, 0x00, 0x00, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5D});
    w.ue(id).ue(1).ue(width).ue(height).u1(0).ue(0).ue(0).ue(4).u1(1).ue(4).ue(2).ue(0);
    w.ue(0).ue(3).ue(0).ue(3).ue(1).ue(1).u1(0).u1(1).u1(1).u1(0).ue(0).u1(0).u1(1).u1(1).u1(0).u1(0).trailing();
    return w.data();
}

// H.265 VPS payload (after the two header bytes) with a profile-tier-level pattern.
inline std::vector<uint8_t> hevcVpsPayload() {
    BitWriter w;
    w.bytes({0x0C, 0x01, 0xFF, 0xFF, 0x01, 0x60, 0x00, 0x00, 0x03, 0x00, 0x5D});
    w.u1(1).ue(3).ue(0).ue(0).u(6, 0).ue(0).trailing();
    return w.data();
}

// H.265 PPS payload (after the two header bytes); with tiles, non-uniform
// columns (needs an SPS at least that many blocks wide).
inline std::vector<uint8_t> hevcPpsPayload(uint32_t id, uint32_t tileColumnsMinus1 = 0) {
    BitWriter w;
    w.ue(id).ue(0).u1(0).u1(0).u(3, 0).u1(0).u1(0).ue(0).ue(0).se(0).u1(0).u1(0).u1(0).se(0).se(0).u1(0);
    w.u1(0).u1(0).u1(0).u1(tileColumnsMinus1 ? 1 : 0).u1(0);
    if (tileColumnsMinus1) {
        w.ue(tileColumnsMinus1).ue(0).u1(0);
        for (uint32_t i = 0; i < tileColumnsMinus1; ++i) w.ue(1);
        w.u1(1);
    }
    w.u1(1).u1(0).u1(0).u1(0).ue(0).u1(0).u1(0).trailing();
    return w.data();
}

inline std::vector<uint8_t> withHeader(std::vector<uint8_t> header, const std::vector<uint8_t>& payload) {
    header.insert(header.end(), payload.begin(), payload.end());
    return header;
}
