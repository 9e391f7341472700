/*
 * Registers a logger that captures nothing and calls ManagedLog() afresh for each text.
 */
#include "data/StatementLog.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/db/Connection.h"

void InstallStatementLog()
{
    db::SetStatementLogger([](const QString& text) { ManagedLog().Write(ltTech, text); });
}
