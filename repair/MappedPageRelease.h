#pragma once
// Gives back the resident pages of a read-only file map behind a reader that
// moves front to back, so that walking a multi-GB file keeps little of it in
// the process's memory. Released pages read again from the file if touched.
#include <cstdint>

namespace vr {
class MappedFile;
}

class MappedPageRelease {
public:
    explicit MappedPageRelease(const vr::MappedFile& file, uint64_t step = 16u << 20);
    // The reader no longer needs the bytes before offset.
    void advanceTo(uint64_t offset);

private:
    const vr::MappedFile& file_;
    uint64_t step_;
    uint64_t released_ = 0;
};
