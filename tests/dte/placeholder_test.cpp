/*
 * A single test that needs nothing but the test library.
 */
#include <gtest/gtest.h>
TEST(Dte, Builds) { SUCCEED(); }
