#include "MappedFile.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vr {

MappedFile::~MappedFile() {
    if (data_) ::munmap(const_cast<uint8_t*>(data_), size_t(size_));
}

MappedFile::MappedFile(MappedFile&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        if (data_) ::munmap(const_cast<uint8_t*>(data_), size_t(size_));
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

std::optional<MappedFile> MappedFile::open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    MappedFile m;
    m.size_ = uint64_t(st.st_size);
    if (m.size_ > 0) {
        void* p = ::mmap(nullptr, size_t(m.size_), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            return std::nullopt;
        }
        m.data_ = static_cast<const uint8_t*>(p);
    }
    ::close(fd);
    return m;
}

size_t MappedFile::window(uint64_t offset, uint8_t* out, size_t size) const {
    size_t n = available(offset, size);
    if (n) std::memcpy(out, data_ + offset, n);
    if (n < size) std::memset(out + n, 0, size - n);
    return n;
}

void MappedFile::adviseSequential() const {
    if (data_) ::madvise(const_cast<uint8_t*>(data_), size_t(size_), MADV_SEQUENTIAL);
}

}  // namespace vr
