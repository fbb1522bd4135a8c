#include "MappedPageRelease.h"

#include <sys/mman.h>
#include <unistd.h>

#include "MappedFile.h"

MappedPageRelease::MappedPageRelease(const vr::MappedFile& file, uint64_t step) : file_(file), step_(step) {}

void MappedPageRelease::advanceTo(uint64_t offset) {
    if (!file_.data() || offset <= released_ || offset - released_ < step_) return;
    static const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    // Never past the map: the pages after it belong to other mappings.
    const uint64_t end = (offset < file_.size() ? offset : file_.size()) / page * page;
    if (end <= released_) return;
    // The map starts on a page boundary; released_ always is one.
    ::madvise(const_cast<uint8_t*>(file_.data()) + released_, size_t(end - released_), MADV_DONTNEED);
    released_ = end;
}
