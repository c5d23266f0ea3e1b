/*
 * Maps anonymous memory with a spare huge page, so that the usable start can be moved up to a 2
 * MiB boundary, and asks for huge pages on part of it. The object owns the whole mapping, not just
 * the aligned part, and unmaps it once; a move hands that duty on.
 */
#include "platform/memory/reserved_memory.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace kz::memory {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

std::optional<ReservedMemory> ReservedMemory::reserve(std::size_t size, std::size_t expected, std::string* error) {
    if (size == 0) size = 1;
    // One huge page more, to start the huge part on its boundary.
    const std::size_t mapped = (size + 2 * kHugePage - 1) / kHugePage * kHugePage;
    void* mapping = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) {
        if (error) *error = std::string("cannot reserve memory: ") + std::strerror(errno);
        return std::nullopt;
    }
    auto* base = static_cast<std::uint8_t*>(mapping);
    const auto address = reinterpret_cast<std::uintptr_t>(base);
    // An address 0x1000 past a boundary moves up by 0x1FF000; the outer remainder keeps an aligned
    // one in place instead of skipping a whole huge page.
    std::uint8_t* const data = base + ((kHugePage - address % kHugePage) % kHugePage);
    // A small use touches its first 2 MiB in small pages; what lies beyond
    // may come in huge ones (a hint: refused, the pages stay small).
    const std::size_t small = expected > kHugePage ? 0 : kHugePage;
    if (size > small) {
        // Rounding up stays inside the mapping, as the spare page covers the shift of data.
        const std::size_t hugeBytes = (size - small + kHugePage - 1) / kHugePage * kHugePage;
        ::madvise(data + small, hugeBytes, MADV_HUGEPAGE);
    }
    return ReservedMemory(mapping, mapped, data, size);
}

ReservedMemory::ReservedMemory(ReservedMemory&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

ReservedMemory& ReservedMemory::operator=(ReservedMemory&& other) noexcept {
    if (this != &other) {
        release();
        mapping_ = std::exchange(other.mapping_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

ReservedMemory::~ReservedMemory() { release(); }

// Clearing the pointer makes a second call do nothing, as for a moved-from object.
void ReservedMemory::release() {
    if (mapping_) ::munmap(mapping_, mapped_);
    mapping_ = nullptr;
}

}  // namespace kz::memory
