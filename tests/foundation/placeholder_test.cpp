/*
 * Passes once the test program compiles, links and runs; asserts nothing else.
 */
#include <gtest/gtest.h>
TEST(Foundation, Builds) { SUCCEED(); }
