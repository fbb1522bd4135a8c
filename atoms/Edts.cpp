#include "Edts.h"

#include "AtomBytes.h"

using namespace atombytes;

std::shared_ptr<Edts> Edts::initEDTSWithBytes(const uint8_t* p, uint32_t n) {
    auto e = std::make_shared<Edts>();
    e->size_ = be32At(p, n, 0);
    e->type_ = be32At(p, n, 4);
    if (n >= 12) {
        uint32_t s = vr::readBE32(p + 8);
        if (8 + uint64_t(s) <= n) {
            auto copy = copyOf(p, 8, s);
            e->elst_ = Elst::initELSTWithBytes(copy.data(), s);
        }
    }
    return e;
}

std::shared_ptr<Edts> Edts::initWDTSWithDuration(uint32_t duration, uint32_t delta) {
    auto e = std::make_shared<Edts>();
    e->type_ = vr::fourCC("edts");
    e->elst_ = Elst::initELSTWithEditListTable({EditListEntery::initWithTrackDuration(duration, delta, 1)});
    e->size_ = e->elst_->size() + 8;
    e->createWriteableData();
    return e;
}

void Edts::createWriteableData() {
    writeableData_.clear();
    vr::appendBE32(writeableData_, size_);
    vr::appendBE32(writeableData_, type_);
    if (elst_) vr::appendBytes(writeableData_, elst_->writeableData().data(), elst_->writeableData().size());
}
