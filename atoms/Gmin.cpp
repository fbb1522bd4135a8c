#include "Gmin.h"

#include "AtomBytes.h"

using namespace atombytes;

std::shared_ptr<Gmin> Gmin::initGMINWithBytes(const uint8_t* p, uint32_t n) {
    auto g = std::make_shared<Gmin>();
    g->size_ = be32At(p, n, 0);
    g->type_ = be32At(p, n, 4);
    g->version_Flag_ = be32At(p, n, 8);
    g->graphicsMode_ = be16At(p, n, 12);
    g->opColor_R_ = be16At(p, n, 14);
    g->opColor_G_ = be16At(p, n, 16);
    g->opColor_B_ = be16At(p, n, 18);
    g->balance_ = be16At(p, n, 20);
    g->reserved_ = be16At(p, n, 22);
    return g;
}
