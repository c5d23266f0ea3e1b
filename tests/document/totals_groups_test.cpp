#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/totals_groups.h"

// A group's key text: every size around the word boundaries, the text's end
// at every place (or none), behind it bytes an earlier longer value left.
TEST(TotalsGroupKeys, TextsEndInZerosWhateverLayBehind) {
    for (std::size_t size = 1; size <= 20; ++size)
        for (std::size_t end = 0; end <= size; ++end) {
            std::vector<std::uint8_t> from(size, 'x');
            for (std::size_t i = 0; i < end; ++i) from[i] = static_cast<std::uint8_t>('A' + i);
            if (end < size) from[end] = 0;
            std::vector<std::uint8_t> to(size + 7, 0xEE), want(size, 0);
            std::memcpy(want.data(), from.data(), end);
            kz::doc::copyKeyText(to.data(), from.data(), size);
            EXPECT_EQ(std::vector<std::uint8_t>(to.begin(), to.begin() + static_cast<long>(size)), want)
                << "size " << size << ", end " << end;
        }
}
