#include "Udta.h"

#include "AtomSupport.h"

std::shared_ptr<Udta> Udta::initUDTAWithBytes(vr::atom::ByteSpan b) {
    auto u = std::make_shared<Udta>();
    u->size_ = vr::atom::be32At(b, 0);
    u->type_ = vr::atom::be32At(b, 4);
    return u;
}
