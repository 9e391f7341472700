/*
 * Checks that exceptions carry their class name, message and error code, and can be caught and
 * read through a base type.
 */
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

TEST(Exceptions, ClassNamesAndMessages)
{
    try {
        throw EConvertError(QStringLiteral("'x' no es un valor válido"));
    } catch (const Exception& e) {
        EXPECT_EQ(e.ClassName(), QStringLiteral("EConvertError"));
        EXPECT_EQ(e.Message(), QStringLiteral("'x' no es un valor válido"));
        EXPECT_STREQ(e.what(), "'x' no es un valor válido");
    }
    EOleException ole(QStringLiteral("fallo"), -2147467259, QStringLiteral("Microsoft OLE DB Provider for SQL Server"));
    EXPECT_EQ(ole.ClassName(), QStringLiteral("EOleException"));
    EXPECT_EQ(ole.ErrorCode(), -2147467259);
    // Read through the base type, the name must still be that of the object thrown.
    const EOleSysError& base = ole;
    EXPECT_EQ(base.ClassName(), QStringLiteral("EOleException"));
}
