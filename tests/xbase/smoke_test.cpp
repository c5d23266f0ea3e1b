/*
 * Checks that a newly constructed composite model starts with no fields.
 */
#include <gtest/gtest.h>
#include "model/composite.h"
TEST(Smoke, Builds) { kz::CKzComposite m; EXPECT_EQ(m.fieldCount(), 0u); }
