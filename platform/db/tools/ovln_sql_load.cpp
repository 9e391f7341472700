// ovln_sql_load CONNECTION_STRING SCRIPT...
// Runs T-SQL scripts through the program's connection layer: each script is cut into batches at lines holding only
// "GO", and each batch is executed as the program would execute it (on PostgreSQL, through the T-SQL rewriter).

#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/rtl/Exceptions.h"

#include <QFile>
#include <QStringList>
#include <cstdio>

namespace {

// Lines are gathered into the current batch until a separator or the end of the text closes it.
// "SELECT 1\nGO\n\nGO\nSELECT 2" gives two batches, because the blank stretch between the two GO
// lines is dropped.
QStringList SplitBatches(const QString& script)
{
    QStringList batches;
    QString current;
    for (const QString& line : script.split(u'\n')) {
        // Trimming also removes the '\r' of a CRLF script. A line such as "GO 5" doesn't match and
        // stays in the batch text.
        if (line.trimmed().compare(QStringLiteral("GO"), Qt::CaseInsensitive) == 0) {
            if (!current.trimmed().isEmpty())
                batches << current;
            current.clear();
            continue;
        }
        current += line + u'\n';
    }
    // The last batch needs no closing GO.
    if (!current.trimmed().isEmpty())
        batches << current;
    return batches;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "uso: ovln_sql_load CADENA_DE_CONEXION SCRIPT...\n");
        return 2;
    }
    const QString connectionString = QString::fromLocal8Bit(argv[1]);
    try {
        db::Connection connection;
        connection.Open(connectionString);
        for (int i = 2; i < argc; ++i) {
            const QString path = QString::fromLocal8Bit(argv[i]);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "ovln_sql_load: no se pudo leer %s\n", qPrintable(path));
                return 1;
            }
            const QStringList batches = SplitBatches(QString::fromUtf8(file.readAll()));
            for (int b = 0; b < batches.size(); ++b) {
                // Caught here so that the message can name the batch. The first failure ends the
                // run, with the batches before it already executed; no transaction is opened
                // around them.
                try {
                    connection.Execute(batches[b]);
                } catch (const Exception& e) {
                    // The number starts at 1 and counts only the batches kept by SplitBatches, not
                    // the GO lines of the script.
                    std::fprintf(stderr, "ovln_sql_load: %s, lote %d: %s\n%s\n", qPrintable(path), b + 1,
                                 e.Message().toUtf8().constData(), batches[b].toUtf8().constData());
                    return 1;
                }
            }
        }
    } catch (const Exception& e) {
        // Reached when the connection can't be opened, for example. The connection string is
        // printed with its passwords masked.
        std::fprintf(stderr, "ovln_sql_load: %s (%s)\n", e.Message().toUtf8().constData(),
                     qPrintable(db::MaskConnectionStringPasswords(connectionString)));
        return 1;
    }
    return 0;
}
