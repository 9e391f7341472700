// ovln-logon-cipher: the secrets of the local logon service's configuration (logon.ini).
//
//   echo 'Provider=...;Password=...' | ovln-logon-cipher      enciphers a connection string (ConnectionString=)
//   ovln-logon-cipher --clave < archivo                        the stored form of a user's password (Password=):
//                                                              a salted hash, never the password itself
//
// The text comes from standard input (one line), so it stays out of the shell history; the result goes to standard
// output.

#include "platform/services/ConnectionCipher.h"
#include "platform/services/PasswordHash.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const bool clave = argc == 2 && std::strcmp(argv[1], "--clave") == 0;
    if (argc > 2 || (argc == 2 && !clave)) {
        std::fprintf(stderr, "Uso: ovln-logon-cipher [--clave] < texto\n");
        return 2;
    }
    std::string line;
    if (!std::getline(std::cin, line) || line.empty()) {
        std::fprintf(stderr, clave ? "Uso: ovln-logon-cipher --clave < archivo-con-la-contraseña\n"
                                   : "Uso: echo 'Provider=...;Password=...' | ovln-logon-cipher\n");
        return 2;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const QString texto = QString::fromStdString(line);
    std::fill(line.begin(), line.end(), '\0');
    if (clave) {
        const QString hash = services::HashPassword(texto);
        if (hash.isEmpty()) {
            std::fprintf(stderr, "No se pudo calcular la contraseña.\n");
            return 1;
        }
        std::printf("%s\n", hash.toLatin1().constData());
        return 0;
    }
    std::printf("%s\n", services::EncipherConnectionString(texto).toLatin1().constData());
    return 0;
}
