#pragma once
// The statement log: every statement a database connection runs, as the program wrote it, goes to the program's
// log as a technical line (T_TECH). Called once at start-up.

void InstallStatementLog();
