// The database layer and the exception translator must agree on which errors mean a lost connection.
#include "foundation/UDulanException.h"
#include "platform/db/Connection.h"

#include <gtest/gtest.h>

TEST(ConexionPerdida, AStatementOnAClosedConnectionCountsAsLost)
{
    db::Connection connection;
    try {
        connection.Execute(QStringLiteral("SELECT 1"));
        FAIL() << "a closed connection ran a statement";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.ErrorCode(), 3709);
        EXPECT_TRUE(ConexionPerdida(e));
    }
}
