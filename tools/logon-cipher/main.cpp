// ovln-logon-cipher: enciphers a connection string for the local logon service's configuration (logon.ini).
// Reads the string from standard input (one line), so it stays out of the shell history, and writes the
// enciphered text on standard output.

#include "platform/services/ConnectionCipher.h"

#include <QString>

#include <cstdio>
#include <string>
#include <iostream>

int main()
{
    std::string line;
    if (!std::getline(std::cin, line) || line.empty()) {
        std::fprintf(stderr, "Uso: echo 'Provider=...;Password=...' | ovln-logon-cipher\n");
        return 2;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::printf("%s\n", services::EncipherConnectionString(QString::fromStdString(line)).toLatin1().constData());
    return 0;
}
