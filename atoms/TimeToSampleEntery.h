#pragma once
// One time-to-sample entry: a run of samples of one duration.
#include <cstdint>

#include "AtomSupport.h"

class TimeToSampleEntery {
public:
    uint32_t sampleCount = 0;
    uint32_t sampleDuration = 0;  // in units of the media time scale
    vr::atom::Bytes writeableData;  // 8 bytes, only when built

    // `bytes` are the entry's own 8 bytes.
    static TimeToSampleEntery initTTSEnteryWithBytes(vr::atom::ByteSpan bytes);
    static TimeToSampleEntery initTTSEnteryWithSampleCount(uint32_t sampleCount, uint32_t sampleDuration);
    void readBytes(vr::atom::ByteSpan bytes);
    vr::atom::Bytes convertSelfToData() const;
};
