#pragma once
// Media atom (mdia): media header, handler and media information.
#include <cstdint>
#include <memory>

#include "AtomCreationRequest.h"
#include "AtomSupport.h"
#include "Hdlr.h"
#include "Mdhd.h"
#include "Minf.h"

class Mdia {
public:
    // Null when the box holds no usable minf.
    static std::shared_ptr<Mdia> initMDIAWithBytes(vr::atom::ByteSpan bytes);
    // requestType 2 video, 1 audio. Called on the reference's mdia, which stays unchanged.
    std::shared_ptr<Mdia> createMediaWithRequest(const AtomCreationRequest& request, uint64_t requestType) const;
    // 1 for a "vide" handler, 2 for "soun", else the minf's media type, -1 without a minf.
    uint64_t getMediaType() const;
    vr::atom::Bytes convertSelfToData() const;

    uint32_t size() const { return size_; }
    uint32_t type() const { return type_; }
    const std::shared_ptr<Mdhd>& mdhd() const { return mdhd_; }
    const std::shared_ptr<Hdlr>& hdlr() const { return hdlr_; }
    const std::shared_ptr<Minf>& minf() const { return minf_; }
    uint64_t mediaType() const { return mediaType_; }
    double mdiaFPS() const { return mdiaFPS_; }
    const vr::atom::Bytes& writeableData() const { return writeableData_; }

private:
    void readBytes(vr::atom::ByteSpan bytes);
    uint32_t sampleCount() const;

    uint32_t size_ = 0, type_ = 0;
    std::shared_ptr<Mdhd> mdhd_;
    std::shared_ptr<Hdlr> hdlr_;
    std::shared_ptr<Minf> minf_;
    uint64_t mediaType_ = 0;
    double mdiaFPS_ = 0.0;
    vr::atom::Bytes writeableData_;
};
