#include "Smhd.h"

#include "AtomBytes.h"

using namespace atombytes;

std::shared_ptr<Smhd> Smhd::initSMHDWithBytes(const uint8_t* p, uint32_t n) {
    auto s = std::make_shared<Smhd>();
    s->size_ = be32At(p, n, 0);
    s->type_ = be32At(p, n, 4);
    s->version_Flag_ = be32At(p, n, 8);
    s->balance_ = be16At(p, n, 12);
    s->reserved_ = be16At(p, n, 14);
    return s;
}

std::shared_ptr<Smhd> Smhd::init() {
    auto s = std::make_shared<Smhd>();
    s->size_ = 16;
    s->type_ = vr::fourCC("smhd");
    s->writeableData_ = s->convertSelfToData();
    return s;
}

std::vector<uint8_t> Smhd::convertSelfToData() const {
    std::vector<uint8_t> out;
    vr::appendBE32(out, size_);
    vr::appendBE32(out, type_);
    vr::appendBE32(out, version_Flag_);
    vr::appendBE16(out, balance_);
    vr::appendBE16(out, reserved_);
    return out;
}
