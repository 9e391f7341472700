#pragma once
// The program's command line, kept once at start-up so any unit can read its parameters.

#include <QString>
#include <QStringList>

// Keep the command line: args[0] is the program, the rest are the parameters. main() calls it once; tests may
// call it again to replace the line.
void SetCommandLine(const QStringList& args);

// The i-th parameter: 0 = the program, 1..ParamCount() the parameters; "" for a negative index or beyond the count.
QString ParamStr(int i);

// Number of parameters, not counting the program.
int ParamCount();
