/*
 * Allocates blocks with a hidden size header in front. Callers hold the address just past it, and
 * the other functions step back to find it, so these blocks must not go to plain free().
 */
#include "services/mem.h"

#include <cstdlib>
#include <cstring>

namespace kz {

// Each block carries its size in a header aligned for any type.
namespace {
struct alignas(std::max_align_t) Header {
    std::size_t size;
};
Header* headerOf(const void* block) {
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(Header));
}
}  // namespace

void* memAlloc(unsigned, std::size_t bytes) {
    // Without this the sum below could wrap round to a tiny allocation.
    if (bytes > static_cast<std::size_t>(-1) - sizeof(Header)) return nullptr;
    auto* h = static_cast<Header*>(std::calloc(1, sizeof(Header) + bytes));
    if (!h) return nullptr;
    h->size = bytes;
    return h + 1;
}

void* memRealloc(void* block, std::size_t bytes) {
    if (!block) return memAlloc(0, bytes);
    if (bytes > static_cast<std::size_t>(-1) - sizeof(Header)) return nullptr;
    Header* h = headerOf(block);
    // Read before realloc, which may release the old header; on failure block and size stay as
    // they were.
    std::size_t old = h->size;
    auto* n = static_cast<Header*>(std::realloc(h, sizeof(Header) + bytes));
    if (!n) return nullptr;
    if (bytes > old) std::memset(reinterpret_cast<char*>(n + 1) + old, 0, bytes - old);
    n->size = bytes;
    return n + 1;
}

int memFree(void* block) {
    if (!block) return 0;
    std::free(headerOf(block));
    return 1;
}

std::size_t memSize(const void* block) { return block ? headerOf(block)->size : 0; }

}  // namespace kz
