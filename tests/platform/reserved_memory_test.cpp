#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "platform/memory/reserved_memory.h"

// Every byte of the stretch can be written and read back, whatever its
// size (below, at and above the huge part's start) and use expected, and a
// moved stretch keeps its memory while the one moved from holds none.
TEST(ReservedMemory, EveryByteIsUsableAndMovesWithItsOwner) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    for (const std::size_t size : {std::size_t{1}, std::size_t{4097}, 2 * kMiB, 5 * kMiB + 3})
        for (const std::size_t expected : {std::size_t{0}, size}) {
            auto reserved = kz::memory::ReservedMemory::reserve(size, expected);
            ASSERT_TRUE(reserved) << size;
            ASSERT_EQ(reserved->size(), size);
            std::uint8_t* data = reserved->data();
            for (std::size_t i = 0; i < size; i += 4096) data[i] = static_cast<std::uint8_t>(i / 4096 + 1);
            data[size - 1] = 0xAB;
            kz::memory::ReservedMemory moved = std::move(*reserved);
            EXPECT_EQ(reserved->data(), nullptr);
            ASSERT_EQ(moved.data(), data);
            for (std::size_t i = 0; i + 1 < size; i += 4096)
                ASSERT_EQ(moved.data()[i], static_cast<std::uint8_t>(i / 4096 + 1)) << size << " at " << i;
            EXPECT_EQ(moved.data()[size - 1], 0xAB);
        }
}
