#include "Gmhd.h"

#include "AtomSupport.h"

std::shared_ptr<Gmhd> Gmhd::initGMHDWithBytes(vr::atom::ByteSpan b) {
    auto g = std::make_shared<Gmhd>();
    g->size_ = vr::atom::be32At(b, 0);
    g->type_ = vr::atom::be32At(b, 4);
    return g;
}
