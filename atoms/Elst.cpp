#include "Elst.h"

#include "AtomBytes.h"

using namespace atombytes;

std::shared_ptr<Elst> Elst::initELSTWithBytes(const uint8_t* p, uint32_t n) {
    auto e = std::make_shared<Elst>();
    e->size_ = be32At(p, n, 0);
    e->type_ = be32At(p, n, 4);
    e->version_Flag_ = be32At(p, n, 8);
    e->numberOfEntries_ = be32At(p, n, 12);
    uint64_t pos = 16;
    for (uint32_t i = 0; i < e->numberOfEntries_ && pos + 12 <= n; ++i, pos += 12) {
        auto copy = copyOf(p, pos, 12);
        e->editListTable_.push_back(EditListEntery::initELEnteryWithBytes(copy.data(), 12));
    }
    return e;
}

std::shared_ptr<Elst> Elst::initELSTWithEditListTable(std::vector<std::shared_ptr<EditListEntery>> table) {
    auto e = std::make_shared<Elst>();
    e->type_ = vr::fourCC("elst");
    e->numberOfEntries_ = uint32_t(table.size());
    e->editListTable_ = std::move(table);
    e->size_ = 16 + 12 * e->numberOfEntries_;
    e->creteWriteableData();
    return e;
}

void Elst::creteWriteableData() {
    writeableData_.clear();
    vr::appendBE32(writeableData_, size_);
    vr::appendBE32(writeableData_, type_);
    vr::appendBE32(writeableData_, version_Flag_);
    vr::appendBE32(writeableData_, numberOfEntries_);
    for (const auto& entry : editListTable_)
        vr::appendBytes(writeableData_, entry->writeableData().data(), entry->writeableData().size());
}
