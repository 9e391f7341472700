#include <gtest/gtest.h>
TEST(Platform_services, Builds) { SUCCEED(); }
