#include "Gmhd.h"

#include "AtomBytes.h"

std::shared_ptr<Gmhd> Gmhd::initGMHDWithBytes(const uint8_t* p, uint32_t n) {
    auto g = std::make_shared<Gmhd>();
    g->size_ = atombytes::be32At(p, n, 0);
    g->type_ = atombytes::be32At(p, n, 4);
    return g;
}
