#pragma once
// Heap wrappers for the variable-size records of the system: every block is
// zero-filled, and growth is zero-filled too, so records need no clearing.
#include <cstddef>

namespace kz {

// A zero-filled block of the given size, or null. The flag word is kept for
// the callers' sake and not used.
void* memAlloc(unsigned flags, std::size_t bytes);
// The resized block (growth zero-filled), or null with the old block kept.
void* memRealloc(void* block, std::size_t bytes);
// Non-zero when the block was freed (null is not a block).
int memFree(void* block);
// The block's size in bytes (0 for null).
std::size_t memSize(const void* block);

}  // namespace kz
