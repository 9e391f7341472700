#include "DocumentosDemo.h"

#include "foundation/uQxPaths.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/DateTime.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace demo {

void EjecutarScript(db::Connection& AConexion, const QString& AArchivo)
{
    QFile f(AArchivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se puede leer el archivo %1.").arg(AArchivo));
    const QString texto = QString::fromUtf8(f.readAll());
    static const QRegularExpression separador(QStringLiteral("^\\s*GO\\s*$"),
                                              QRegularExpression::MultilineOption |
                                                  QRegularExpression::CaseInsensitiveOption);
    for (const QString& lote : texto.split(separador)) {
        // A batch made only of comments runs nothing.
        bool vacio = true;
        for (const QString& linea : lote.split(u'\n')) {
            const QString l = linea.trimmed();
            if (!l.isEmpty() && !l.startsWith(QStringLiteral("--"))) {
                vacio = false;
                break;
            }
        }
        if (!vacio)
            AConexion.Execute(lote);
    }
}

void BaseDemo::SetUp()
{
    ASSERT_TRUE(FRaiz.isValid());
    FRaizAnterior = qgetenv("OVLN_ROOT");
    qputenv("OVLN_ROOT", QFile::encodeName(FRaiz.path()));
    TQxPaths::ResetCache();
    ResetManagedLog();
    SetClock([] { return EncodeDateTime(2024, 3, 11, 9, 30, 0, 0); });
    PgTest::SetUp();
    if (HasFatalFailure())
        return;
    FConexion = &Connect();
    EjecutarScript(*FConexion, QStringLiteral(OVLN_DEMO_DATA));
    EjecutarScript(*FConexion, QStringLiteral(OVLN_DEMO_DOCUMENTOS));
}

void BaseDemo::TearDown()
{
    PgTest::TearDown();
    ResetClock();
    ResetManagedLog();
    if (FRaizAnterior.isNull())
        qunsetenv("OVLN_ROOT");
    else
        qputenv("OVLN_ROOT", FRaizAnterior);
    TQxPaths::ResetCache();
}

QStringList BaseDemo::LineasLog() const
{
    QStringList lineas;
    for (QDirIterator it(FRaiz.path(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            lineas += DecodeCp1252(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    return lineas;
}

}  // namespace demo
