/*
 * Succeeds unconditionally, so the test shows only that its target builds and runs.
 */
#include <gtest/gtest.h>
TEST(PlatformCrypto, Builds) { SUCCEED(); }
