#include "platform/rtl/Params.h"

#include <gtest/gtest.h>

namespace {

TEST(Params, ProgramAndParameters)
{
    SetCommandLine({QStringLiteral("/opt/ovln/ovln"), QStringLiteral("a"), QString(), QStringLiteral("c d")});
    EXPECT_EQ(ParamCount(), 3);
    EXPECT_EQ(ParamStr(0), QStringLiteral("/opt/ovln/ovln"));
    EXPECT_EQ(ParamStr(1), QStringLiteral("a"));
    EXPECT_EQ(ParamStr(2), QString());
    EXPECT_EQ(ParamStr(3), QStringLiteral("c d"));
    EXPECT_EQ(ParamStr(4), QString());
    EXPECT_EQ(ParamStr(-1), QString());

    SetCommandLine({QStringLiteral("prog")});
    EXPECT_EQ(ParamCount(), 0);
    EXPECT_EQ(ParamStr(0), QStringLiteral("prog"));
    EXPECT_EQ(ParamStr(1), QString());

    SetCommandLine({});
    EXPECT_EQ(ParamCount(), 0);
    EXPECT_EQ(ParamStr(0), QString());
}

}  // namespace
