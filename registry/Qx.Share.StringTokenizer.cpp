/*
 * Turns a ";"-separated text file into an open recordset, with the smaller line splitters beside
 * it. GetRecordsetFromCSV checks the path and size, maps the file, lets DetectarCodificacion
 * choose the decoding, and has RecorrerLineas hand each line to one lambda. That lambda takes the
 * first line as the header and later ones as rows, split by TokenizarCSV. Between lines the state
 * lives in the recordset and in the column count, which is negative until the header is read. A
 * failure raises Exception and the half-filled recordset is released with it.
 */
#include "registry/Qx.Share.StringTokenizer.h"

#include "platform/rtl/Codecs.h"
#include "platform/rtl/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <cstring>

namespace {

// Tabs, control characters and the space count as blank; a no-break space (code 160) does not, so
// it stays in a name or value.
bool EsBlanco(QChar c) { return c.unicode() <= 32; }

// The text of [ADesde, AHasta) of ALinea without the characters of code 32 or less around it.
QString Recortado(const QString& ALinea, qsizetype ADesde, qsizetype AHasta)
{
    while (ADesde < AHasta && EsBlanco(ALinea.at(ADesde)))
        ++ADesde;
    while (AHasta > ADesde && EsBlanco(ALinea.at(AHasta - 1)))
        --AHasta;
    return ALinea.mid(ADesde, AHasta - ADesde);
}

bool EsLineaEnBlanco(const QString& ALinea)
{
    for (QChar c : ALinea)
        if (!EsBlanco(c))
            return false;
    return true;
}

// Calls AConLinea(text, line number) for every line of AUnidades; AHastaUnidad turns a range of units into text.
// CR LF, LF and CR each end a line; a final break adds no line.
template <class TUnidad, class TDecodificar, class TConLinea>
void RecorrerLineas(const TUnidad* AUnidades, qint64 ALargo, TDecodificar ADecodificar, TConLinea AConLinea)
{
    // The number counts blank lines too, so an error message gives the line's real place in the
    // file. For a, CR, LF, b the first line ends at 1, the LF at 2 is stepped over and the second
    // line starts at 3. A text ending in a break leaves inicio equal to ALargo, which ends the
    // loop.
    qint64 inicio = 0;
    int numero = 0;
    while (inicio < ALargo) {
        qint64 fin = inicio;
        while (fin < ALargo && AUnidades[fin] != TUnidad('\n') && AUnidades[fin] != TUnidad('\r'))
            ++fin;
        ++numero;
        if (!AConLinea(ADecodificar(AUnidades + inicio, fin - inicio), numero))
            return;
        if (fin < ALargo && AUnidades[fin] == TUnidad('\r') && fin + 1 < ALargo && AUnidades[fin + 1] == TUnidad('\n'))
            ++fin;
        inicio = fin + 1;
    }
}

[[noreturn]] void Fallar(const QString& AMensaje) { throw Exception(AMensaje); }

}  // namespace

int CountTokens(const QString& Line, const QString& Separator)
{
    if (Line.isEmpty())
        return 0;
    return int(Line.count(Separator)) + 1;
}

QString GetToken(const QString& Line, const QString& Separator, int Index)
{
    // Index 1 cuts nothing. An index past the last token stops at the last one: token 5 of "a;b"
    // is "b".
    QString resto = Line;
    for (int i = 1; i < Index; ++i) {
        const qsizetype p = resto.indexOf(Separator);
        if (p < 0)
            break;
        resto.remove(0, p + Separator.size());
    }
    const qsizetype p = resto.indexOf(Separator);
    return Recortado(resto, 0, p < 0 ? resto.size() : p);
}

TStringTokens Tokenize(const QString& Line, const QString& Separator)
{
    TStringTokens tokens;
    if (Line.isEmpty())
        return tokens;
    qsizetype inicio = 0;
    for (;;) {
        // An empty separator would match at inicio without advancing it, and the loop would not
        // end; it makes the whole line one token instead.
        const qsizetype p = Separator.isEmpty() ? -1 : Line.indexOf(Separator, inicio);
        if (p < 0) {
            tokens << Recortado(Line, inicio, Line.size());
            return tokens;
        }
        tokens << Recortado(Line, inicio, p);
        inicio = p + Separator.size();
    }
}

// Walks the line value by value, i being the start of the current one. In "a;b";c the quote at 0
// closes at 4, the next ";" is found at 5 and c is read from 6. A line ending in ";" gives an
// empty last value.
TStringTokens TokenizarCSV(const QString& Line)
{
    TStringTokens valores;
    if (Line.isEmpty())
        return valores;
    const qsizetype n = Line.size();
    qsizetype i = 0;
    for (;;) {
        qsizetype inicio = i;
        while (inicio < n && EsBlanco(Line.at(inicio)) && Line.at(inicio) != u';')
            ++inicio;
        if (inicio < n && Line.at(inicio) == u'"') {
            // A quoted value: up to the quote that is not doubled; what follows it up to the next ";" is kept too.
            QString valor;
            qsizetype k = inicio + 1;
            for (; k < n; ++k) {
                if (Line.at(k) == u'"') {
                    // Two quotes in a row give one and both are consumed; a single one closes the
                    // value.
                    if (k + 1 < n && Line.at(k + 1) == u'"') {
                        valor += u'"';
                        ++k;
                        continue;
                    }
                    break;
                }
                valor += Line.at(k);
            }
            // With no closing quote k equals n, so the value has taken the whole rest and the line
            // is done. Otherwise text after the quote is joined on: "ab"cd gives abcd.
            qsizetype fin = k < n ? Line.indexOf(u';', k + 1) : -1;
            if (k + 1 < n)
                valor += QStringView(Line).mid(k + 1, (fin < 0 ? n : fin) - (k + 1));
            valores << Recortado(valor, 0, valor.size());
            if (fin < 0)
                return valores;
            i = fin + 1;
        } else {
            const qsizetype p = Line.indexOf(u';', i);
            valores << Recortado(Line, i, p < 0 ? n : p);
            if (p < 0)
                return valores;
            i = p + 1;
        }
    }
}

bool EsUtf8Valido(const char* AContenido, qint64 ALargo)
{
    const auto* s = reinterpret_cast<const unsigned char*>(AContenido);
    qint64 i = 0;
    while (i < ALargo) {
        // Eight ASCII bytes at a time: the common case of a registry file.
        if (i + 8 <= ALargo) {
            quint64 ocho;
            std::memcpy(&ocho, s + i, 8);
            // The mask tests the top bit of each byte, so byte order does not matter. One byte
            // above 127 sends the group to the slower path, a character at a time.
            if ((ocho & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the number of following bytes and the smallest code that length may
        // carry. C3 A9 starts with 3, then 3 * 64 + 41 = 233, which is at least 128 and passes; C0
        // 80 gives 0 and fails as overlong.
        int seguidos = 0;
        quint32 minimo = 0;
        quint32 punto = 0;
        if ((c & 0xE0) == 0xC0) {
            seguidos = 1, minimo = 0x80, punto = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            seguidos = 2, minimo = 0x800, punto = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            seguidos = 3, minimo = 0x10000, punto = c & 0x07;
        } else {
            return false;
        }
        // A character cut off by the end is invalid; the test also keeps the reads below inside
        // the buffer.
        if (i + seguidos >= ALargo)
            return false;
        for (int k = 1; k <= seguidos; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            punto = (punto << 6) | (s[i + k] & 0x3F);
        }
        if (punto < minimo || punto > 0x10FFFF || (punto >= 0xD800 && punto <= 0xDFFF))
            return false;
        i += seguidos + 1;
    }
    return true;
}

TCodificacionCSV DetectarCodificacion(const char* AContenido, qint64 ALargo, int& ALargoMarca)
{
    const auto* s = reinterpret_cast<const unsigned char*>(AContenido);
    if (ALargo >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
        ALargoMarca = 3;
        return TCodificacionCSV::Utf8;
    }
    if (ALargo >= 2 && s[0] == 0xFF && s[1] == 0xFE) {
        ALargoMarca = 2;
        return TCodificacionCSV::Utf16LE;
    }
    if (ALargo >= 2 && s[0] == 0xFE && s[1] == 0xFF) {
        ALargoMarca = 2;
        return TCodificacionCSV::Utf16BE;
    }
    // An accented letter of Windows-1252, such as E9 before a plain letter, breaks the UTF-8 rules
    // and so selects that encoding. Plain ASCII passes as UTF-8 and reads the same either way.
    ALargoMarca = 0;
    return EsUtf8Valido(AContenido, ALargo) ? TCodificacionCSV::Utf8 : TCodificacionCSV::Windows1252;
}

std::unique_ptr<db::Recordset> TStringTokenizer::GetRecordsetFromCSV(const QString& pCSVPath)
{
    if (EsLineaEnBlanco(pCSVPath))
        Fallar(QStringLiteral("No se espesificó el archivo a procesar."));
    if (!QFileInfo::exists(pCSVPath))
        Fallar(QStringLiteral("No existe el archivo: ") + pCSVPath);
    const QString noSePuedeAbrir = QStringLiteral("No se puede abrir el archivo: ") + pCSVPath +
                                   QStringLiteral(" porque está siendo utilizado por otro proceso.");
    QFile archivo(pCSVPath);
    if (QFileInfo(pCSVPath).isDir() || !archivo.open(QIODevice::ReadOnly))
        Fallar(noSePuedeAbrir);
    const qint64 largo = archivo.size();
    if (largo > MaximoBytesRegistro)
        Fallar(QStringLiteral("El archivo %1 es demasiado grande para ser un registro del SII: tiene %2 bytes y el "
                              "máximo es %3 bytes.")
                   .arg(pCSVPath, QString::number(largo), QString::number(MaximoBytesRegistro)));
    const QString sinEncabezado = QStringLiteral("El archivo ") + pCSVPath + QStringLiteral(" no tiene encabezado.");
    // Answered before mapping, since a zero-length map fails and would be reported as a file in
    // use.
    if (largo == 0)
        Fallar(sinEncabezado);
    const uchar* mapa = archivo.map(0, largo);
    if (!mapa)
        Fallar(noSePuedeAbrir);
    const char* bytes = reinterpret_cast<const char*>(mapa);

    int marca = 0;
    const TCodificacionCSV codificacion = DetectarCodificacion(bytes, largo, marca);
    const char* cuerpo = bytes + marca;
    const qint64 largoCuerpo = largo - marca;
    // In UTF-16 a zero byte is half of an ordinary letter, so only the byte encodings are
    // searched. A UTF-16 file of plain letters without a mark also ends here, since zero bytes are
    // valid UTF-8. The position counts from the file's first byte, mark included, starting at 1.
    if (codificacion == TCodificacionCSV::Utf8 || codificacion == TCodificacionCSV::Windows1252) {
        if (const void* nulo = std::memchr(cuerpo, 0, size_t(largoCuerpo))) {
            const qint64 posicion = static_cast<const char*>(nulo) - bytes;
            Fallar(QStringLiteral("El archivo %1 contiene caracteres nulos (byte %2): no es un archivo de texto "
                                  "separado por \";\".")
                       .arg(pCSVPath, QString::number(posicion + 1)));
        }
    }

    auto rs = std::make_unique<db::Recordset>();
    int columnas = -1;
    auto conLinea = [&](const QString& ALinea, int ANumero) -> bool {
        if (columnas < 0) {
            if (EsLineaEnBlanco(ALinea))
                Fallar(sinEncabezado);
            const TStringTokens nombres = TokenizarCSV(ALinea);
            QSet<QString> vistos;
            for (const QString& nombre : nombres) {
                // Names are compared in upper case, so Folio and FOLIO clash, as do two empty
                // names.
                if (vistos.contains(nombre.toUpper()))
                    Fallar(QStringLiteral("El archivo %1 repite la columna \"%2\" en el encabezado.")
                               .arg(pCSVPath, nombre));
                vistos.insert(nombre.toUpper());
                db::FieldDef def;
                def.Name = nombre;
                def.Type = db::DataType::VarChar;
                def.DefinedSize = 255;
                def.Attributes = db::FieldAttr::Updatable;
                rs->AppendField(def);
            }
            rs->Open();
            columnas = int(nombres.size());
            return true;
        }
        if (EsLineaEnBlanco(ALinea))
            return true;
        const TStringTokens valores = TokenizarCSV(ALinea);
        // Too many values are accepted and the surplus is ignored: with two columns, "1;2;" gives
        // three values and the last is dropped.
        if (valores.size() < columnas) {
            Fallar(QStringLiteral("La línea %1 del archivo %2 tiene %3 valores y el encabezado tiene %4 columnas.")
                       .arg(QString::number(ANumero), pCSVPath, QString::number(valores.size()),
                            QString::number(columnas)));
        }
        rs->AddNew();
        for (int columna = 0; columna < columnas; ++columna)
            rs->Fields(columna).SetValue(Variant(valores.at(columna)));
        rs->Update();
        return true;
    };

    switch (codificacion) {
    // Lines are cut on raw bytes and decoded one by one. That works because the bytes of CR and LF
    // never occur inside a longer UTF-8 character, and Windows-1252 has one byte per character.
    case TCodificacionCSV::Utf8:
        RecorrerLineas(
            cuerpo, largoCuerpo, [](const char* s, qint64 n) { return QString::fromUtf8(s, n); }, conLinea);
        break;
    case TCodificacionCSV::Windows1252:
        RecorrerLineas(
            cuerpo, largoCuerpo,
            [](const char* s, qint64 n) { return DecodeCp1252(QByteArray::fromRawData(s, qsizetype(n))); }, conLinea);
        break;
    case TCodificacionCSV::Utf16LE:
    case TCodificacionCSV::Utf16BE: {
        // In UTF-16 the byte 0A can be half of another character (U+010A), so the text is decoded
        // whole and then cut by units.
        QStringDecoder decodificador(codificacion == TCodificacionCSV::Utf16LE ? QStringConverter::Utf16LE
                                                                               : QStringConverter::Utf16BE);
        const QString texto = decodificador.decode(QByteArrayView(cuerpo, largoCuerpo));
        RecorrerLineas(
            texto.utf16(), texto.size(),
            [](const ushort* s, qint64 n) { return QString(reinterpret_cast<const QChar*>(s), qsizetype(n)); },
            conLinea);
        break;
    }
    }
    // Reached without a header when the file holds a byte-order mark and nothing else: no line was
    // passed on.
    if (columnas < 0)
        Fallar(sinEncabezado);
    return rs;
}
