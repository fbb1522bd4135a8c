#include "NALU.h"

#include "BitFieldReader.h"

namespace {

// Length prefix of 1..4 bytes plus its own width, in 64 bits; 0 when the
// prefix is unusable or the unit would not hold its header of headerBytes.
uint32_t unitSize(const uint8_t* bytes, uint32_t bytesSize, uint32_t prefix, uint32_t headerBytes) {
    if (!bytes || prefix < 1 || prefix > 4 || bytesSize < prefix + headerBytes) return 0;
    uint64_t length = 0;
    for (uint32_t i = 0; i < prefix; ++i) length = (length << 8) | bytes[i];
    if (length < headerBytes) return 0;
    const uint64_t total = length + prefix;
    if (total > UINT32_MAX) return 0;
    return uint32_t(total);
}

}  // namespace

std::shared_ptr<NALU> NALU::initNALUWithBytes(const uint8_t* bytes, uint32_t bytesSize, uint32_t SizeBytesLength,
                                              const SPS* sps, const PPS* andPPS) {
    NALU nalu;
    if (!nalu.readBytesForAVC(bytes, bytesSize, SizeBytesLength, sps, andPPS)) return nullptr;
    return std::make_shared<NALU>(std::move(nalu));
}

std::shared_ptr<NALU> NALU::initNALUWithBytes(const uint8_t* bytes, uint32_t bytesSize, uint32_t SizeBytesLength,
                                              const VPS_265* VPS, const SPS_265* sps, const PPS_265* andPPS) {
    NALU nalu;
    if (!nalu.readBytesForHVC(bytes, bytesSize, SizeBytesLength, VPS, sps, andPPS)) return nullptr;
    return std::make_shared<NALU>(std::move(nalu));
}

bool NALU::readBytesForAVC(const uint8_t* bytes, uint32_t bytesSize, uint32_t L, const SPS* sps, const PPS* pps) {
    nalSize = unitSize(bytes, bytesSize, L, 1);
    if (nalSize == 0) return false;
    const uint32_t h = bytes[L];
    forbiddenBit = h >> 7;
    NRI = (h >> 5) & 3;
    NALType = h & 31;
    if (forbiddenBit != 0) return false;
    switch (NALType) {
    case 1:
        break;
    case 5: case 7: case 8:
        if (NRI == 0) return false;
        break;
    case 6: case 9:
        if (NRI != 0) return false;
        break;
    default:
        return false;
    }
    if (NALType >= 6 && nalSize > 800) return false;

    switch (NALType) {
    case 1:
    case 5: {
        SliceHeader header;
        if (!header.readBytes(bytes + L + 1, bytesSize - L - 1, this, sps, pps)) return false;
        sliceType = header.slice_type;
        firstMBInSlice = header.first_mb_in_slice;
        frameNum = header.frame_num;
        RBSP = std::make_shared<SliceHeader>(header);
        break;
    }
    case 7: {
        SPS found;
        found.readBytes(bytes + L, bytesSize - L);
        if (found.seq_parameter_set_id != refValue(sps, &SPS::seq_parameter_set_id)) return false;
        RBSP = std::make_shared<SPS>(found);
        break;
    }
    case 8:
        RBSP = PPS::initPPSWithBytes(bytes + L, bytesSize - L);
        break;
    default:  // 6 and 9: nothing is read
        break;
    }
    return true;
}

bool NALU::readBytesForHVC(const uint8_t* bytes, uint32_t bytesSize, uint32_t L, const VPS_265* vps,
                           const SPS_265* sps, const PPS_265* pps) {
    nalSize = unitSize(bytes, bytesSize, L, 2);
    if (nalSize == 0) return false;
    readHeader265(bytes + L, 2, forbiddenBit, NALType, NLayerId, NTempID);
    if (forbiddenBit != 0 || NTempID == 0) return false;
    if (NLayerId != uint32_t(refValue(sps, &SPS_265::NLayerId))) return false;
    const uint32_t t = NALType;
    if ((t >= 10 && t <= 15) || (t >= 22 && t <= 31) || t == 37 || t == 38 || (t >= 41 && t <= 47)) return false;
    if (((t >= 32 && t <= 36) || t == 39 || t == 40) && nalSize > 800) return false;
    if (t >= 48 && nalSize > 1000) return false;
    if (nalSize < 7) return false;

    // Parameter-set readers see the window less its last two bytes.
    const uint8_t* unit = bytes + L;
    const uint32_t payloadSize = bytesSize - L - 2;
    if (t <= 21) {
        SliceHeader_265 header;
        if (!header.readBytes(bytes + L + 2, payloadSize, this, sps, pps, vps)) return false;
        firstMBInSlice = header.first_slice_segment_in_pic_flag;
        RBSP = std::make_shared<SliceHeader_265>(header);
        setName = "Slice";
    } else if (t == 33) {
        SPS_265 found;
        found.width = uint32_t(refValue(sps, &SPS_265::pic_width_in_luma_samples));
        found.height = uint32_t(refValue(sps, &SPS_265::pic_height_luma_samples));
        if (!found.readbytes(unit, payloadSize)) return false;
        if (found.seq_parameter_set_id != refValue(sps, &SPS_265::seq_parameter_set_id)) return false;
        RBSP = std::make_shared<SPS_265>(found);
        setName = "SPS";
    } else if (t == 34) {
        RBSP = PPS_265::initPPS265WithBytes(unit, payloadSize, sps);
        setName = "PPS";
    } else if (t == 32) {
        RBSP = VPS_265::initVPS265WithBytes(unit, payloadSize);
        setName = "VPS";
    } else if (t == 35) {
        setName = "AUD";
    } else if (t == 39 || t == 40) {
        setName = "SEI";
    } else if (t >= 48 && t <= 62) {
        setName = "Unspecified";
    }
    return true;
}
