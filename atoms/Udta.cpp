#include "Udta.h"

#include "AtomBytes.h"

std::shared_ptr<Udta> Udta::initUDTAWithBytes(const uint8_t* p, uint32_t n) {
    auto u = std::make_shared<Udta>();
    u->size_ = atombytes::be32At(p, n, 0);
    u->type_ = atombytes::be32At(p, n, 4);
    return u;
}
