#include <gtest/gtest.h>
TEST(PlatformDb, Builds) { SUCCEED(); }
