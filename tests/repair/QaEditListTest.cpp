// Where the edit list of a rebuilt video track starts: a frame that the
// recording shows first must not be cut off by the edit.
#include <gtest/gtest.h>

#include "AtomCreationRequest.h"
#include "Edts.h"
#include "Elst.h"
#include "MovieBoxes.h"
#include "Moov.h"
#include "SampleToChunkEntery.h"

using namespace movieboxes;

namespace {

constexpr uint32_t kSamples = 30, kDelta = 20, kScale = 600;
constexpr uint32_t kEmptyEdit = 0xFFFFFFFFu;

Box edts(const std::vector<uint32_t>& mediaTimes) {
    Box elst("elst");
    elst.fullBox(0, 0).u32(uint32_t(mediaTimes.size()));
    for (uint32_t t : mediaTimes) elst.u32(kSamples * kDelta).u32(t).u32(0x00010000);
    return Box("edts").child(elst);
}

vr::atom::Bytes referenceMovie(const std::vector<Box>& stblExtra, const std::vector<uint32_t>& edits) {
    Box trak("trak");
    trak.child(tkhd(1, kSamples * kDelta));
    if (!edits.empty()) trak.child(edts(edits));
    trak.child(mdia(kScale, kSamples * kDelta, "vide",
                    minf("vmhd", simpleStbl(stsd({videoEntry("avc1")}), kSamples, kDelta, stblExtra))));
    return Box("moov").child(mvhd(kScale, 0)).child(trak).build();
}

AtomCreationRequest request(uint64_t type, size_t samples) {
    AtomCreationRequest r;
    r.setRequestType(type);
    r.setTimeScale(type == 2 ? kScale : 0);
    r.setFPS(type == 2 ? 30.0 : 0.0);
    std::vector<uint64_t> sizes(samples, 1000), offsets;
    if (samples) offsets.push_back(16);
    r.setStszEntries(sizes);
    r.setStcoEntries(offsets);
    if (samples) r.setStscEntries({SampleToChunkEntery::initWithFirstChunk(1, uint32_t(samples), 1)});
    return r;
}

TEST(RebuiltEditList, StartsWhereTheRecordingsFirstFrameIsShown) {
    const Box offsets = ctts({{1, 40}, {29, 20}});
    const Box oneOffset = ctts({{30, 40}});  // a single entry is not carried over
    struct Case {
        const char* name;
        std::vector<Box> stblExtra;
        std::vector<uint32_t> edits;
        uint32_t mediaTime;
    } cases[] = {
        {"no composition offsets, no edit: the first frame plays", {}, {}, 0},
        {"no composition offsets, the reference's edit is not needed", {}, {40}, 0},
        {"offsets not carried over", {oneOffset}, {40}, 0},
        {"offsets, no edit: one sample in", {offsets}, {}, kDelta},
        {"offsets and the reference's edit", {offsets}, {40}, 40},
        {"offsets, an empty edit first", {offsets}, {kEmptyEdit, 40}, 40},
        {"offsets and an edit at 0", {offsets}, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vr::atom::Bytes bytes = referenceMovie(c.stblExtra, c.edits);
        auto ref = Moov::initMOOVWithData(vr::atom::ByteSpan(bytes.data(), bytes.size()));
        ASSERT_TRUE(ref);
        auto built = ref->createMoovWithVideoRequest(request(2, kSamples), request(1, 0));
        ASSERT_TRUE(built);
        ASSERT_FALSE(built->tracks().empty());
        const auto& track = built->tracks().at(0);
        ASSERT_TRUE(track->edts() && track->edts()->elst());
        const auto& table = track->edts()->elst()->editListTable();
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[0]->mediaTime(), c.mediaTime);
        EXPECT_EQ(table[0]->trackDuration(), kSamples * kDelta);
    }
}

}  // namespace
