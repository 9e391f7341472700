/*
 * Passes without checking anything, which shows that the GoogleTest setup builds and runs.
 */
#include <gtest/gtest.h>
TEST(PlatformXml, Builds) { SUCCEED(); }
