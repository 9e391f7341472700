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

void VentaGrande(db::Connection& AConexion)
{
    for (
        const char* sql : {
            "UPDATE GVA53 SET CANTIDAD = 200000, IMP_NETO_P = 3000000000 WHERE ID_GVA53 = 7",
            "UPDATE GVA42 SET IMPORTE = 570001326, NETO_GRAV = 3000006980 WHERE ID_GVA42 = 4",
            "UPDATE GVA12 SET IMPORTE_GR = 3000006980, IMPORTE_IV = 570001326, IMPORTE = 3570021206 WHERE ID_GVA12 = 3",
            "UPDATE GVA53 SET PRECIO_NET = 2521008403.3613, PRECSINDTO = 2521008403.3613, IMP_NETO_P = 2521008403.36 "
            "WHERE ID_GVA53 = 14",
            "UPDATE GVA42 SET IMPORTE = 478992392, NETO_GRAV = 2521012588 WHERE ID_GVA42 = 8",
            "UPDATE GVA12 SET IMPORTE_GR = 2521012588, IMPORTE_IV = 478992392, IMPORTE = 3000004980 WHERE ID_GVA12 = 7",
        })
        AConexion.Execute(QString::fromLatin1(sql));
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

bool GuardarCertificadoDemo(db::Connection& AConexion)
{
    QFile pfx(QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante.pfx"));
    if (!pfx.open(QIODevice::ReadOnly))
        return false;
    db::Parameter certif;
    certif.Value = Variant(pfx.readAll());
    AConexion.Execute(QStringLiteral("INSERT INTO GVA112 (ID_GVA112, USUARIO, CUIT_ENVIO, CLAVE, CERTIF, FECHA_DES, "
                                     "FECHA_HAS) VALUES (1, 'DEMO', '12345678-5', '7072756562612D31323334', ?, "
                                     "'20240101', '20341231')"),
                      {certif});
    return true;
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
