#include "registry/Qx.Share.StringTokenizer.h"

#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString Csv = QStringLiteral(OVLN_FIXTURES_DIR "/registro/csv/");

// The header and the rows of a recordset, as text.
std::vector<QStringList> Tabla(db::Recordset& ARs)
{
    std::vector<QStringList> t;
    QStringList cabecera;
    for (int i = 0; i < ARs.FieldCount(); ++i)
        cabecera << ARs.Fields(i).Name();
    t.push_back(cabecera);
    if (ARs.RecordCount() == 0)
        return t;
    for (ARs.MoveFirst(); !ARs.Eof(); ARs.MoveNext()) {
        QStringList fila;
        for (int i = 0; i < ARs.FieldCount(); ++i)
            fila << ARs.Fields(i).Value().ToString();
        t.push_back(fila);
    }
    return t;
}

std::vector<QStringList> Leer(const QString& ARuta)
{
    auto rs = TStringTokenizer::GetRecordsetFromCSV(ARuta);
    return Tabla(*rs);
}

QString MensajeDe(const QString& ARuta)
{
    try {
        TStringTokenizer::GetRecordsetFromCSV(ARuta);
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(sin error)");
}

QString Escribir(const QTemporaryDir& ADir, const QString& ANombre, const QByteArray& ABytes)
{
    const QString ruta = ADir.filePath(ANombre);
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ABytes);
    return ruta;
}

}  // namespace

TEST(StringTokenizer, EveryEncodingAndLineEndGivesTheSameRows)
{
    const std::vector<QStringList> esperado = {
        {"Nro", "Tipo Doc", "Razon Social", "Folio", "Monto total"},
        {"1", "33", QStringLiteral("Comercial Ñandú Ltda."), "101", "119000"},
        {"2", "34", QStringLiteral("Distribuidora Óvalo SpA"), "102", "50000"},
        {"3", "61", QStringLiteral("Importación Pérez y Compañía"), "103", "-11900"},
    };
    for (const char* nombre : {"ventas-cp1252.csv", "ventas-utf8.csv", "ventas-utf8-bom.csv", "ventas-utf16le-bom.csv",
                               "ventas-cr.csv", "ventas-lf.csv", "ventas-mixto.csv"}) {
        SCOPED_TRACE(nombre);
        EXPECT_EQ(Leer(Csv + QLatin1String(nombre)), esperado);
    }
    auto rs = TStringTokenizer::GetRecordsetFromCSV(Csv + QStringLiteral("ventas-cp1252.csv"));
    const db::Field& f = rs->Fields(2);
    EXPECT_EQ(f.Type(), db::DataType::VarChar);
    EXPECT_EQ(f.DefinedSize(), 255);
    EXPECT_EQ(f.Attributes(), db::FieldAttr::Updatable);
    // The loader reads "Monto Total": lookup by name ignores case.
    ASSERT_NE(rs->FindField(QStringLiteral("MONTO TOTAL")), nullptr);
    EXPECT_EQ(Leer(Csv + QStringLiteral("solo-encabezado.csv")), std::vector<QStringList>{esperado.front()});
}

TEST(StringTokenizer, TokensAreCutAtEverySemicolonAndTrimmed)
{
    QTemporaryDir dir;
    const QString largo(1000, u'x');
    struct Caso {
        const char* que;
        QByteArray bytes;
        std::vector<QStringList> esperado;
    };
    const std::vector<Caso> casos = {
        {"blanks around names and values", " A ;\tB\t\r\n 1 ; \t \r\n", {{"A", "B"}, {"1", ""}}},
        {"quoted values: quotes taken off, a ; inside kept, \"\" empty, a doubled quote is one",
         "\"A\";\"B\";C;D\r\n\"x\";\"y;z\";\"\";\" say \"\"hi\"\" \"\r\n",
         {{"A", "B", "C", "D"}, {"x", "y;z", "", "say \"hi\""}}},
        {"a quote inside a value is kept; a quote left open runs to the end",
         "A;B\r\n5\" pulgadas;\"abierto;x\r\n",
         {{"A", "B"}, {"5\" pulgadas", "abierto;x"}}},
        {"values beyond the header dropped", "A;B\r\n1;2;3;4\r\n", {{"A", "B"}, {"1", "2"}}},
        {"trailing ; on the header: a column without name", "A;B;\r\n1;2;3\r\n", {{"A", "B", ""}, {"1", "2", "3"}}},
        {"trailing ; on a full data line ignored", "A;B\r\n1;2;\r\n", {{"A", "B"}, {"1", "2"}}},
        {"blank lines skipped", "A;B\r\n\r\n  \t\r\n1;2\r\n\r\n", {{"A", "B"}, {"1", "2"}}},
        {"values longer than 255 kept whole", "A;B\r\n1;" + largo.toLatin1() + "\r\n", {{"A", "B"}, {"1", largo}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(Leer(Escribir(dir, QStringLiteral("caso.csv"), c.bytes)), c.esperado);
    }
    EXPECT_EQ(Tokenize(QStringLiteral(" a ;b;"), QStringLiteral(";")), (QStringList{"a", "b", ""}));
    EXPECT_EQ(CountTokens(QString(), QStringLiteral(";")), 0);
    EXPECT_EQ(CountTokens(QStringLiteral("a;b;"), QStringLiteral(";")), 3);
    EXPECT_EQ(GetToken(QStringLiteral("a; b ;c"), QStringLiteral(";"), 2), QStringLiteral("b"));
    EXPECT_EQ(GetToken(QStringLiteral("a;b"), QStringLiteral(";"), 5), QStringLiteral("b"));
}

TEST(StringTokenizer, EncodingIsChosenByMarkThenByUtf8Validity)
{
    struct Caso {
        QByteArray bytes;
        TCodificacionCSV codificacion;
        int marca;
    };
    const std::vector<Caso> casos = {
        {"\xEF\xBB\xBF"
         "A",
         TCodificacionCSV::Utf8, 3},
        {"\xFF\xFE"
         "A\0",
         TCodificacionCSV::Utf16LE, 2},
        {"\xFE\xFF"
         "\0A",
         TCodificacionCSV::Utf16BE, 2},
        {"plain ascii", TCodificacionCSV::Utf8, 0},
        {"\xC3\x91"
         "and\xC3\xBA",
         TCodificacionCSV::Utf8, 0},
        {"\xD1"
         "and\xFA",
         TCodificacionCSV::Windows1252, 0},
        {"abc\xC3", TCodificacionCSV::Windows1252, 0},               // cut sequence at the end
        {"\xC0\x80", TCodificacionCSV::Windows1252, 0},              // overlong
        {"\xED\xA0\x80", TCodificacionCSV::Windows1252, 0},          // surrogate
        {"abcdefgh\xF0\x9F\x98\x80xyz", TCodificacionCSV::Utf8, 0},  // four bytes after the fast path
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        int marca = -1;
        EXPECT_EQ(DetectarCodificacion(c.bytes.constData(), c.bytes.size(), marca), c.codificacion);
        EXPECT_EQ(marca, c.marca);
    }
}

TEST(StringTokenizer, FilesThatCannotBeReadAreRefusedWithAClearMessage)
{
    QTemporaryDir dir;
    const QString existente = Escribir(dir, QStringLiteral("r.csv"), "A\r\n1\r\n");
    const QString acolchado = QStringLiteral("  ") + existente + QStringLiteral(" ");
    const QString grande = dir.filePath(QStringLiteral("grande.csv"));
    {
        // A sparse 100 MB file: refused on its size before any of it is read.
        QFile f(grande);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(100) * 1024 * 1024));
    }
    struct Caso {
        QString ruta;
        QString mensaje;
    };
    const std::vector<Caso> casos = {
        {QStringLiteral(" \t "), QStringLiteral("No se espesificó el archivo a procesar.")},
        {acolchado, QStringLiteral("No existe el archivo: ") + acolchado},
        {dir.path(), QStringLiteral("No se puede abrir el archivo: ") + dir.path() +
                         QStringLiteral(" porque está siendo utilizado por otro proceso.")},
        {Csv + QStringLiteral("vacio.csv"),
         QStringLiteral("El archivo ") + Csv + QStringLiteral("vacio.csv no tiene encabezado.")},
        {Csv + QStringLiteral("linea-corta.csv"), QStringLiteral("La línea 4 del archivo ") + Csv +
                                                      QStringLiteral("linea-corta.csv tiene 3 valores y el "
                                                                     "encabezado tiene 5 columnas.")},
        {Csv + QStringLiteral("columna-repetida.csv"), QStringLiteral("El archivo ") + Csv +
                                                           QStringLiteral("columna-repetida.csv repite la columna "
                                                                          "\"FOLIO\" en el encabezado.")},
        {Csv + QStringLiteral("nulos.csv"), QStringLiteral("El archivo ") + Csv +
                                                QStringLiteral("nulos.csv contiene caracteres nulos (byte 15): no "
                                                               "es un archivo de texto separado por \";\".")},
        {grande, QStringLiteral("El archivo ") + grande +
                     QStringLiteral(" es demasiado grande para ser un registro del SII: tiene 104857600 bytes y el "
                                    "máximo es 33554432 bytes.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ruta.toStdString());
        EXPECT_EQ(MensajeDe(c.ruta), c.mensaje);
    }
}
