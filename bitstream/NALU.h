#pragma once
// Acceptance test for one length-prefixed NAL unit.
//
// How to run it: pass a window of the file (50 bytes from the repair scan)
// whose first byte is the first byte of the length prefix, the prefix width
// (1..4, lengthSizeMinusOne + 1) and the reference parameter sets (null reads
// as 0). The H.265 overload judges by the H.265 rules, the other by the H.264
// rules. A null result means no unit of this stream starts here; a rejected
// window allocates nothing, and the header, type and size rules run before any
// payload is parsed. An accepted unit gives nalSize (whole unit, prefix
// included; step to the next unit by it), NALType, NRI / NLayerId / NTempID,
// sliceType, frameNum and firstMBInSlice (-1 when not a slice; H.265 puts
// first_slice_segment_in_pic_flag there) and setName (H.265 only; an absent
// name compares unequal to every string). payload<SPS>() etc. give the
// parameter set or slice header read from the unit.
// For a loop without any allocation use readBytesForAVC/readBytesForHVC on a
// NALU of your own (reset it first with `nalu = NALU()`).
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "PPS.h"
#include "PPS_265.h"
#include "SPS.h"
#include "SPS_265.h"
#include "SliceHeader.h"
#include "SliceHeader_265.h"
#include "VPS_265.h"

class NALU {
public:
    using Payload = std::variant<std::monostate, std::shared_ptr<SliceHeader>, std::shared_ptr<SPS>,
                                 std::shared_ptr<PPS>, std::shared_ptr<SliceHeader_265>, std::shared_ptr<SPS_265>,
                                 std::shared_ptr<PPS_265>, std::shared_ptr<VPS_265>>;

    uint32_t forbiddenBit = 0;
    uint32_t NRI = 0;
    uint32_t NALType = 0;
    uint32_t NLayerId = 0;
    uint32_t NTempID = 0;
    uint32_t nalSize = 0;
    int32_t frameNum = -1;
    int32_t sliceType = -1;
    int32_t firstMBInSlice = -1;
    // "Slice", "VPS", "SPS", "PPS", "AUD", "SEI", "Unspecified", or absent.
    std::optional<std::string_view> setName;
    Payload RBSP;

    // The object of type T read from the unit's payload, or null.
    template <class T>
    std::shared_ptr<T> payload() const {
        if (auto p = std::get_if<std::shared_ptr<T>>(&RBSP)) return *p;
        return nullptr;
    }

    // H.264 rules.
    static std::shared_ptr<NALU> initNALUWithBytes(const uint8_t* bytes, uint32_t bytesSize, uint32_t SizeBytesLength,
                                                   const SPS* sps, const PPS* andPPS);
    // H.265 rules (the VPS is passed on to the slice reader, which does not read it).
    static std::shared_ptr<NALU> initNALUWithBytes(const uint8_t* bytes, uint32_t bytesSize, uint32_t SizeBytesLength,
                                                   const VPS_265* VPS, const SPS_265* sps, const PPS_265* andPPS);

    // The same tests on this object; true when accepted. On false the object's
    // values are unspecified.
    bool readBytesForAVC(const uint8_t* bytes, uint32_t bytesSize, uint32_t andSizeBytesLength, const SPS* sps,
                         const PPS* andPPS);
    bool readBytesForHVC(const uint8_t* bytes, uint32_t bytesSize, uint32_t andSizeBytesLength, const VPS_265* VPS,
                         const SPS_265* sps, const PPS_265* andPPS);
};
