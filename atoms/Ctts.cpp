#include "Ctts.h"

using namespace vr::atom;

std::shared_ptr<Ctts> Ctts::initCTTSWithBytes(ByteSpan bytes) {
    auto c = std::make_shared<Ctts>();
    c->readBytes(bytes);
    c->createWiteableData();
    return c;
}

void Ctts::readBytes(ByteSpan bytes) {
    size = be32At(bytes, 0);
    type = be32At(bytes, 4);
    version_Flag = be32At(bytes, 8);
    numberOfEntries = be32At(bytes, 12);
    forEachTableEntry(bytes, 16, 8, numberOfEntries, [&](ByteSpan e) {
        compositionOffsetTable.push_back(CompositionOffsetEntery::initCOEnteryWithBytes(e));
    });
}

void Ctts::createWiteableData() {
    numberOfEntries = uint32_t(compositionOffsetTable.size());
    size = 16 + 8 * numberOfEntries;
    writeableData.clear();
    writeableData.reserve(size);
    appendFullBoxHeader(writeableData, size, type, version_Flag);
    vr::appendBE32(writeableData, numberOfEntries);
    for (const CompositionOffsetEntery& e : compositionOffsetTable)
        writeableData.insert(writeableData.end(), e.writeableData.begin(), e.writeableData.end());
}
