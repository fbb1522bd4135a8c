#include "BoxBuilder.h"

#include <gtest/gtest.h>

using namespace boxbuilder;

TEST(BoxBuilder, SizeFieldForms) {
    struct Case {
        const char* name;
        Box box;
        Bytes expected;
    };
    std::vector<Case> cases = {
        {"automatic", Box("free").u32(7), cat({be32(12), ascii("free"), be32(7)})},
        {"forced zero", Box("free").u32(7).sizeField(0), cat({be32(0), ascii("free"), be32(7)})},
        {"forced one", Box("free").sizeField(1), cat({be32(1), ascii("free")})},
        {"past the end", Box("free").sizeDelta(100), cat({be32(108), ascii("free")})},
        {"large", Box("mdat").u8(9).largeSize(), cat({be32(1), ascii("mdat"), be64(17), {9}})},
        {"large forced", Box("mdat").largeSize(4294967396ull), cat({be32(1), ascii("mdat"), be64(4294967396ull)})},
        {"nested", Box("moov").child(Box("trak").fullBox(1, 0x000203)),
         cat({be32(20), ascii("moov"), be32(12), ascii("trak"), {1, 0, 2, 3}})},
    };
    for (const Case& c : cases) EXPECT_EQ(c.box.build(), c.expected) << c.name;
}
