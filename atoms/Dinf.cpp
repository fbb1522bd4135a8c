#include "Dinf.h"

#include "AtomBytes.h"

using namespace atombytes;

std::shared_ptr<Dinf> Dinf::initDINFWithBytes(const uint8_t* p, uint32_t n) {
    auto d = std::make_shared<Dinf>();
    d->size_ = be32At(p, n, 0);
    d->type_ = be32At(p, n, 4);
    // The first child is the dref, whatever its type, when it lies inside.
    if (n >= 12) {
        uint32_t s = vr::readBE32(p + 8);
        if (8 + uint64_t(s) <= n) {
            auto copy = copyOf(p, 8, s);
            d->dref_ = Dref::initDREFWithBytes(copy.data(), s);
        }
    }
    return d;
}

std::shared_ptr<Dinf> Dinf::initDINFWithDrefEnteryType(uint32_t entryType) {
    auto d = std::make_shared<Dinf>();
    d->type_ = vr::fourCC("dinf");
    d->dref_ = Dref::initDREFWithDrefEnteryType(entryType);
    d->size_ = 8 + d->dref_->size();
    d->writeableData_ = d->convertSelfToData();
    return d;
}

std::vector<uint8_t> Dinf::convertSelfToData() const {
    std::vector<uint8_t> out;
    vr::appendBE32(out, size_);
    vr::appendBE32(out, type_);
    if (dref_) vr::appendBytes(out, dref_->writeableData().data(), dref_->writeableData().size());
    return out;
}
