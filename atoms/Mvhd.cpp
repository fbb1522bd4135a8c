#include "Mvhd.h"

#include "AtomBytes.h"

using namespace atombytes;

std::shared_ptr<Mvhd> Mvhd::initMVHDWithBytes(const uint8_t* bytes, uint32_t size) {
    auto m = std::make_shared<Mvhd>();
    m->readBytes(bytes, size);
    return m;
}

void Mvhd::readBytes(const uint8_t* p, uint32_t n) {
    size_ = be32At(p, n, 0);
    type_ = be32At(p, n, 4);
    version_Flag_ = be32At(p, n, 8);
    creationTime_ = be32At(p, n, 12);
    modificationTime_ = be32At(p, n, 16);
    timescale_ = be32At(p, n, 20);
    duration_ = be32At(p, n, 24);
    prefferedRate_ = be32At(p, n, 28);
    preferredVolume_ = be16At(p, n, 32);
    reserved1_ = be16At(p, n, 34);
    reserved2_ = be64At(p, n, 36);
    for (int i = 0; i < 9; ++i) matrix_[i] = be32At(p, n, 44 + 4 * size_t(i));
    previewTime_ = be32At(p, n, 80);
    previewDuration_ = be32At(p, n, 84);
    posterTime_ = be32At(p, n, 88);
    selectionTime_ = be32At(p, n, 92);
    selectionDuration_ = be32At(p, n, 96);
    currentTime_ = be32At(p, n, 100);
    nextTrackID_ = be32At(p, n, 104);
}

void Mvhd::setDuration(uint32_t duration) {
    duration_ = duration;
    // What is written is the version 0 layout: the size and version say so.
    size_ = kWrittenSize;
    version_Flag_ &= 0x00FFFFFFu;
    writeableData_ = convertSelfToData();
}

std::vector<uint8_t> Mvhd::convertSelfToData() const {
    std::vector<uint8_t> out;
    out.reserve(kWrittenSize);
    vr::appendBE32(out, kWrittenSize);
    vr::appendBE32(out, type_);
    vr::appendBE32(out, version_Flag_ & 0x00FFFFFFu);
    vr::appendBE32(out, creationTime_);
    vr::appendBE32(out, modificationTime_);
    vr::appendBE32(out, timescale_);
    vr::appendBE32(out, duration_);
    vr::appendBE32(out, prefferedRate_);
    vr::appendBE16(out, preferredVolume_);
    vr::appendBE16(out, reserved1_);
    vr::appendBE64(out, reserved2_);
    for (uint32_t m : matrix_) vr::appendBE32(out, m);
    vr::appendBE32(out, previewTime_);
    vr::appendBE32(out, previewDuration_);
    vr::appendBE32(out, posterTime_);
    vr::appendBE32(out, selectionTime_);
    vr::appendBE32(out, selectionDuration_);
    vr::appendBE32(out, currentTime_);
    vr::appendBE32(out, nextTrackID_);
    return out;
}
