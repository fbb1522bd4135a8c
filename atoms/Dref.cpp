#include "Dref.h"

#include "AtomBytes.h"

using namespace atombytes;

std::shared_ptr<Dref> Dref::initDREFWithBytes(const uint8_t* bytes, uint32_t size) {
    auto d = std::make_shared<Dref>();
    d->readBytes(bytes, size);
    return d;
}

void Dref::readBytes(const uint8_t* p, uint32_t n) {
    size_ = be32At(p, n, 0);
    type_ = be32At(p, n, 4);
    version_Flag_ = be32At(p, n, 8);
    numberOfEntries_ = be32At(p, n, 12);
    // The box ends at its size field or at the bytes given, whichever is first.
    uint64_t end = size_ < n ? size_ : n;
    uint64_t pos = 16;
    for (uint32_t i = 0; i < numberOfEntries_; ++i) {
        if (pos + 12 > end) break;
        uint32_t e = vr::readBE32(p + pos);
        if (e < 12 || pos + e > end) break;
        auto copy = copyOf(p, pos, e);
        entries_.push_back(DrefEntry::initDrefEnteryWithBytes(copy.data(), e));
        pos += e;
    }
}

std::shared_ptr<Dref> Dref::initDREFWithDrefEnteryType(uint32_t entryType) {
    auto d = std::make_shared<Dref>();
    d->type_ = vr::fourCC("dref");
    d->entries_.push_back(DrefEntry::initWithType(entryType));
    d->numberOfEntries_ = 1;
    d->size_ = 16;
    for (const auto& e : d->entries_) d->size_ += e->size();
    d->writeableData_ = d->convertSelfToData();
    return d;
}

std::vector<uint8_t> Dref::convertSelfToData() const {
    std::vector<uint8_t> out;
    vr::appendBE32(out, size_);
    vr::appendBE32(out, type_);
    vr::appendBE32(out, version_Flag_);
    vr::appendBE32(out, numberOfEntries_);
    for (const auto& e : entries_) vr::appendBytes(out, e->writeableData().data(), e->writeableData().size());
    return out;
}
