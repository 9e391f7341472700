#include <gtest/gtest.h>
TEST(Platform_net, Builds) { SUCCEED(); }
