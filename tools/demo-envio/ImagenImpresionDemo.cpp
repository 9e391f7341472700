/*
 * Turns a print template and a tax document into the XML print image: numbered copies holding
 * numbered lines, each line a row of positioned fields. DatosImagenDe flattens the document into
 * header values plus one record per item, total and reference; ImagenDesdePlantilla hands that
 * data to the writer class, which walks the template once per copy. Template lines fall into
 * bands: a master line is handled once with the header, while a run of item, reference or total
 * lines is repeated for each record. The variable names are the contract between the two halves,
 * since a name that neither the record nor the header holds raises an exception. Typography
 * switches carry on from line to line within a copy, so the template lines must be processed in
 * order.
 */
#include "tools/demo-envio/ImagenImpresionDemo.h"

#include "dte/model/uCalculadorFacturaElectronica.h"
#include "dte/model/uDocumentos.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QSet>

#include <cmath>

namespace demo {

namespace {

// The names that make a template line an item line. They match the keys DatosImagenDe puts in each
// Detalle record. A key added there must be listed here too: otherwise a line naming just that key
// counts as a master line, gets no record, and Valor raises because the header lacks it.
const QSet<QString>& VariablesDetalle()
{
    static const QSet<QString> v = {
        QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("CANTIDAD"), QStringLiteral("UNIDAD"),
        QStringLiteral("PRECIO"), QStringLiteral("MONTO"),       QStringLiteral("NOTALINEA")};
    return v;
}

// Same contract as the item names, for the keys of the Referencias records.
const QSet<QString>& VariablesReferencia()
{
    static const QSet<QString> v = {QStringLiteral("TIPOREF"), QStringLiteral("FOLIOREF"), QStringLiteral("FECHAREF"),
                                    QStringLiteral("RAZONREF")};
    return v;
}

// Same contract for the Totales records. The header's own NETO, IVA or TOTAL are not listed, so a
// line naming those is a master line and prints once.
const QSet<QString>& VariablesTotales()
{
    static const QSet<QString> v = {QStringLiteral("GLOSATOTAL"), QStringLiteral("MONTOTOTAL")};
    return v;
}

// The variables the print work puts in when it prints (the macro list of the print item), the stamp among them.
const QSet<QString>& VariablesDeImpresion()
{
    static const QSet<QString> v = {QStringLiteral("FF"), QStringLiteral("DD"), QStringLiteral("MM"),
                                    QStringLiteral("AA"), QStringLiteral("ML"), QStringLiteral("MT"),
                                    QStringLiteral("NF"), QStringLiteral("NU"), QStringLiteral("NC"),
                                    QStringLiteral("FD"), QStringLiteral("FH"), QStringLiteral("TQ")};
    return v;
}

// "TL" prints nothing itself: from that token to the end of its template line, fixed text and
// document values are written as fields named "@TL". "TS" is a field of its own, whose text comes
// from the header.
const QString kLeyendaTimbre = QStringLiteral("TL");
const QString kSinTimbre = QStringLiteral("TS");

// The band decides which records a template line is repeated over; blMaestra has none and reads
// the header alone.
enum TBandaLinea { blMaestra, blDetalle, blReferencia, blTotales };

// The typography in force at a point of the template. Each field takes the state as it stands when
// the field is written, so a switch affects what follows it and not what precedes it.
struct TTipografia {
    bool Negrita = false;
    bool Subrayado = false;
    QString Compresion = QStringLiteral("NOR");
};

// Applies one switch word, long or short form, in any letter case. NORMAL resets the compression
// alone: bold and underline stay on until their own OFF word. An unknown word leaves the state as
// it was.
void AplicarTipografia(const QString& Palabra, TTipografia& t)
{
    const QString p = Palabra.toUpper();
    if (p == u"NEGRITAON" || p == u"NON")
        t.Negrita = true;
    else if (p == u"NEGRITAOFF" || p == u"NOF")
        t.Negrita = false;
    else if (p == u"SUBRAYON" || p == u"SON")
        t.Subrayado = true;
    else if (p == u"SUBRAYOFF" || p == u"SOF")
        t.Subrayado = false;
    else if (p == u"EXPANDIDO" || p == u"EXP")
        t.Compresion = QStringLiteral("EXP");
    else if (p == u"COMPRIMIDO" || p == u"CMP")
        t.Compresion = QStringLiteral("COM");
    else if (p == u"NORMAL" || p == u"NML")
        t.Compresion = QStringLiteral("NOR");
}

// Keeps a value from opening or closing a tag inside its CAMPO element: "A<B" is stored as
// "A&lt;B".
QString EscaparValor(QString s)
{
    s.replace(u'<', QStringLiteral("&lt;"));
    s.replace(u'>', QStringLiteral("&gt;"));
    return s;
}

QString Campo(const QString& Nombre, int Pos, const QString& Valor, const TTipografia& t,
              const QString& CodigoBarras = QStringLiteral("NO"))
{
    // The five texts go in through a single arg call, which replaces %3 to %7 in one pass. The
    // value therefore has to stay in that call: with an arg of its own before another one, a "%1"
    // inside a description would be taken for a marker and replaced.
    return QStringLiteral("<CAMPO NOMBRE=\"%1\" POS=\"%2\" LENGTH=\"0\" NEGR=\"%3\" SUBR=\"%4\" COMP=\"%5\" "
                          "CBAR=\"%6\" ALTOBAR=\"0\">%7</CAMPO>\n")
        .arg(Nombre)
        .arg(Pos)
        .arg(t.Negrita ? QStringLiteral("SI") : QStringLiteral("NO"),
             t.Subrayado ? QStringLiteral("SI") : QStringLiteral("NO"), t.Compresion, CodigoBarras,
             EscaparValor(Valor));
}

// The value of a data token, formatted and fitted to its columns by the token itself. A value left empty on purpose
// (an amount the document does not declare) prints nothing.
QString ValorDeToken(TPDToken& Token, const TValorPlantilla& v)
{
    if (v.Valor.isEmpty())
        return QString();
    // The token's setter is chosen by the value's type, and the value must already be written the
    // way that setter reads it (see Importe and Numero below). Types without a case, pdftNone
    // among them, are set as strings.
    switch (v.Tipo) {
    case pdftImporte:
        Token.SetAsImporte(-1, v.Formato, v.Valor);
        break;
    case pdftPrecio:
        Token.SetAsPrecio(-1, v.Formato, v.Valor);
        break;
    case pdftCantidad:
        Token.SetAsCantidad(-1, v.Formato, v.Valor);
        break;
    case pdftInteger:
        Token.SetAsInteger(-1, v.Formato, v.Valor);
        break;
    default:
        Token.SetAsString(-1, v.Formato, v.Valor);
        break;
    }
    return Token.Value();
}

}  // namespace

// Cuts a text into pieces of at most Ancho characters, at blanks where it can. The answer has at
// least one piece, even for an empty text, and the caller relies on that when it takes the first.
// A width of zero or less means no limit.
QStringList PartirTexto(const QString& Texto, int Ancho)
{
    QStringList partes;
    QString resto = Texto.trimmed();
    if (Ancho <= 0 || resto.size() <= Ancho)
        return {resto};
    while (resto.size() > Ancho) {
        // The search starts at index Ancho, not Ancho - 1, so a word that ends exactly at the
        // width is kept whole: "uno dos tres" in 7 columns has a blank at index 7 and gives "uno
        // dos" and "tres".
        qsizetype corte = resto.lastIndexOf(u' ', Ancho);
        // No blank within reach: the word itself is cut, so "ABCDEFGHIJ" in 4 columns gives
        // "ABCD", "EFGH" and "IJ". This also makes each turn take at least one character, which
        // ends the loop.
        if (corte <= 0)
            corte = Ancho;
        partes << resto.left(corte).trimmed();
        resto = resto.mid(corte).trimmed();
    }
    if (!resto.isEmpty())
        partes << resto;
    return partes;
}

namespace {

// Writes one image. It keeps a reference to the data, not a copy, so the data must outlive the
// writer; ImagenDesdePlantilla creates and uses it within one expression. The typography, copy
// name and line counter are state shared by the methods below.
class TEscritorImagen {
public:
    // The keyword table has to be loaded before the first line is tokenised, as both BandaDe and
    // ImprimirLinea pass it to the tokeniser.
    explicit TEscritorImagen(const TDatosImagen& d) : FDatos(d) { FPalabras.Cargar(); }

    QString Escribir(const QStringList& Plantilla)
    {
        FTexto = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML>\n<PAGINA NUMERO=\"1\">\n");
        // One copy per entry of Copias (at least one): each its own page, the variable "@COPIA" naming it.
        const QStringList copias = FDatos.Copias.isEmpty() ? QStringList{QString()} : FDatos.Copias;
        for (qsizetype n = 0; n < copias.size(); ++n) {
            FCopia = copias[n];
            FTipografia = TTipografia();
            FLinea = 0;
            FTexto += QStringLiteral("<COPIA NUMERO=\"%1\">\n").arg(n + 1);
            EscribirCopia(Plantilla);
            FTexto += QStringLiteral("</COPIA>\n");
        }
        FTexto += QStringLiteral("</PAGINA>\n</XML>\n");
        return FTexto;
    }

private:
    void EscribirCopia(const QStringList& Plantilla)
    {
        for (int i = 0; i < Plantilla.size();) {
            const TBandaLinea banda = BandaDe(Plantilla[i], i);
            if (banda == blMaestra) {
                ImprimirLinea(Plantilla[i], i, nullptr);
                ++i;
                continue;
            }
            int fin = i;
            // The first turn compares line i with its own band, so fin ends at i + 1 or later and
            // the outer loop moves on. A line of another band closes the group; item lines after
            // it form a new group that goes through all the items again.
            while (fin < Plantilla.size() && BandaDe(Plantilla[fin], fin) == banda)
                ++fin;
            const QList<TValoresPlantilla>& registros = banda == blDetalle      ? FDatos.Detalle
                                                        : banda == blReferencia ? FDatos.Referencias
                                                                                : FDatos.Totales;
            for (const TValoresPlantilla& r : registros)
                for (int k = i; k < fin; ++k)
                    ImprimirLinea(Plantilla[k], k, &r);
            i = fin;
        }
    }

    // The first keyword that belongs to a band decides for the whole line; header variables before
    // it are passed over. A line mixing bands, such as item and reference names, is repeated over
    // the records of whichever name comes first.
    TBandaLinea BandaDe(const QString& Linea, int Fila) const
    {
        const TLineaTokenizada t = TokenizarLinea(Linea, FPalabras, Fila);
        for (const auto& tk : t.Tokens) {
            if (tk->TknType() != ttKeyword)
                continue;
            if (VariablesDetalle().contains(tk->Text()))
                return blDetalle;
            if (VariablesReferencia().contains(tk->Text()))
                return blReferencia;
            if (VariablesTotales().contains(tk->Text()))
                return blTotales;
        }
        return blMaestra;
    }

    // Looks a variable up in a fixed order: copy name, acknowledgement lines, current record,
    // header. A record value thus hides a header value of the same name. An unknown name raises
    // instead of printing blank, so a misspelt variable in a template stops the image.
    TValorPlantilla Valor(const QString& Nombre, const TValoresPlantilla* Registro) const
    {
        if (Nombre == u"COPIA")
            return {FCopia, pdftString, QString()};
        // The acknowledgement of receipt, on the transferable copy only: elsewhere its lines are empty and do not
        // print.
        if (Nombre.startsWith(QLatin1String("ACUSE"))) {
            const QStringList acuse = LineasAcuseRecibo();
            bool numero = false;
            // The number after "ACUSE" counts from 1: @ACUSE1 is index 0 of LineasAcuseRecibo and
            // @ACUSE7 its last. Any other ending falls through to the record and the header, and
            // raises if they do not have it.
            const int i = Nombre.mid(5).toInt(&numero) - 1;
            if (numero && i >= 0 && i < acuse.size())
                return {EsCopiaCedible(FCopia) ? acuse[i] : QString(), pdftString, QString()};
        }
        if (Registro && Registro->contains(Nombre))
            return *Registro->find(Nombre);
        const auto it = FDatos.Cabecera.find(Nombre);
        if (it == FDatos.Cabecera.end())
            throw Exception(QStringLiteral("La plantilla de impresión nombra la variable @%1, que el documento no "
                                           "tiene.")
                                .arg(Nombre));
        return *it;
    }

    // A text longer than its variable's columns goes on below it, in lines of the same columns.
    struct TContinuacion {
        QString Nombre;
        int Columna = 0;
        QStringList Resto;
        TTipografia Tipografia;
    };

    // Builds the fields of one template line in a local string and adds them to the image at the
    // end, so a line that turns out not to print leaves no trace and uses no line number.
    // Typography switches met on the way do stay in force. The line is tokenised afresh for each
    // record, since the tokens receive that record's values.
    void ImprimirLinea(const QString& Linea, int Fila, const TValoresPlantilla* Registro)
    {
        TLineaTokenizada t = TokenizarLinea(Linea, FPalabras, Fila);
        const QString& texto = t.Texto;
        QString campos;
        // A template line without tokens prints even when blank, which keeps the vertical spacing
        // of the template. A line holding nothing but switches has tokens and no content, so it
        // does not print.
        bool imprime = t.Tokens.empty();
        bool leyendas = false;
        bool textoFijoImpreso = false;
        int variables = 0;       // the document's values the line names
        int conValor = 0;        // ... and those that print something
        bool campoFijo = false;  // a field printed whatever the document holds (page number, stamp)
        QList<TContinuacion> continuaciones;
        int corrimiento = 0;  // columns of the switches met so far on the line, which print nothing
        int desde = 0;        // 0-based start of the fixed text not written yet
        // Writes the fixed text between the last token and column hasta as one field, without its
        // outer blanks. The leading blanks are counted first, as they move the field's column.
        const auto textoFijo = [&](int hasta) {
            const QString trozo = texto.mid(desde, hasta - desde);
            qsizetype inicio = 0;
            while (inicio < trozo.size() && trozo[inicio] == u' ')
                ++inicio;
            QString valor = trozo.mid(inicio);
            while (!valor.isEmpty() && valor.back() == u' ')
                valor.chop(1);
            if (valor.isEmpty())
                return;
            // From 0-based to 1-based, less the width of the switches so far. After a
            // four-character switch in columns 1 to 4, text starting right behind it has desde 4,
            // inicio 0 and corrimiento 4, and lands in column 1.
            const int columna = desde + int(inicio) + 1 - corrimiento;
            campos += Campo(leyendas ? u'@' + kLeyendaTimbre : QString(), columna, valor, FTipografia);
            imprime = true;
            textoFijoImpreso = true;
        };
        for (auto& tk : t.Tokens) {
            // The fixed text before a token is written before the token is looked at, so it takes
            // the typography and shift in force up to there and not those the token is about to
            // set.
            const int inicio = tk->Column() - 1;
            textoFijo(inicio);
            desde = inicio + tk->FullTextLength();
            const QString nombre = tk->Text();
            switch (tk->TknType()) {
            case ttComment:
                // A comment token drops the whole line, including the fields already gathered to
                // its left.
                return;
            case ttCtrl:
                corrimiento += tk->FullTextLength();
                break;
            case ttTypoGph:
                AplicarTipografia(nombre, FTipografia);
                corrimiento += tk->FullTextLength();
                break;
            case ttSpecial:
                // The page number is the one special variable the image can hold, as an empty
                // "@NH" field; any other raises.
                if (nombre != u"NPAGINA")
                    throw Exception(QStringLiteral("La plantilla de impresión usa @%1, que la imagen de impresión no "
                                                   "guarda.")
                                        .arg(nombre));
                campos += Campo(QStringLiteral("@NH"), inicio + 1 - corrimiento, QString(), FTipografia);
                imprime = true;
                campoFijo = true;
                break;
            case ttKeyword:
                if (nombre == kLeyendaTimbre) {
                    leyendas = true;
                    corrimiento += tk->FullTextLength();
                } else if (nombre == kSinTimbre) {
                    // Unlike the print variables below, this field carries its text in the image.
                    // The text is looked up like any value, so the header must hold it;
                    // DatosImagenDe puts it there.
                    campos +=
                        Campo(u'@' + nombre, inicio + 1 - corrimiento, Valor(nombre, Registro).Valor, FTipografia);
                    imprime = true;
                    campoFijo = true;
                } else if (VariablesDeImpresion().contains(nombre)) {
                    // Stored as an empty field with "@" before its name, which tells it apart from
                    // the document's values, stored under the bare name. TQ is marked as a PDF417
                    // bar code.
                    campos += Campo(u'@' + nombre, inicio + 1 - corrimiento, QString(), FTipografia,
                                    nombre == u"TQ" ? QStringLiteral("PDF417") : QStringLiteral("NO"));
                    imprime = true;
                    campoFijo = true;
                } else {
                    ++variables;
                    TValorPlantilla valor = Valor(nombre, Registro);
                    // A text of a repeated line wraps within its columns instead of being cut.
                    QStringList resto;
                    // Wrapping applies to text in records alone. Header values and numbers go to
                    // the token whole, and a token without a declared width sets no limit to wrap
                    // to.
                    if (Registro && EsTexto(valor.Tipo) && tk->ValueLength() > 0 &&
                        valor.Valor.trimmed().size() > tk->ValueLength()) {
                        resto = PartirTexto(valor.Valor, tk->ValueLength());
                        valor.Valor = resto.takeFirst();
                    }
                    QString v = ValorDeToken(*tk, valor);
                    // Trailing blanks from fitting the value to its columns are dropped, so a
                    // value of blanks alone ends up empty and writes no field.
                    while (!v.isEmpty() && v.back() == u' ')
                        v.chop(1);
                    // A value that does not reach the token's first column starts where its first character is.
                    int columna = inicio + 1 - corrimiento;
                    // The blanks a value was padded with become a column offset: "   1.500" for a
                    // token in column 60 is written as "1.500" in column 63. This is also how the
                    // centred texts of the framed box keep their place.
                    qsizetype blancos = 0;
                    while (blancos < v.size() && v[blancos] == u' ')
                        ++blancos;
                    if (blancos < v.size()) {
                        campos += Campo(leyendas ? u'@' + kLeyendaTimbre : nombre, columna + int(blancos),
                                        v.mid(blancos), FTipografia);
                        ++conValor;
                    }
                    // The typography is kept with the remaining pieces because a later switch on
                    // the same line may change it before they are written.
                    if (!resto.isEmpty())
                        continuaciones << TContinuacion{nombre, columna, resto, FTipografia};
                    imprime = true;
                }
                break;
            default:
                break;
            }
        }
        // The text after the last token, or the whole line when it has no tokens.
        textoFijo(int(texto.size()));
        // A line that names the document's values and gets none of them does not print: a repeated line's fixed
        // text only labels its values, and a line of nothing but values would print blank.
        if (variables > 0 && conValor == 0 && !campoFijo && (Registro || !textoFijoImpreso))
            return;
        // Lines that do not print return before the counter moves, so the numbering has no gaps
        // and the lines below close up.
        if (!imprime)
            return;
        ++FLinea;
        FTexto += QStringLiteral("<LINEA NUMERO=\"%1\">\n").arg(FLinea) + campos + QStringLiteral("</LINEA>\n");
        // One extra line per round, shared by the wrapped variables: if one has two pieces left
        // and another has one, the first extra line holds both and the second holds one. The loop
        // ends at the first round without pieces.
        for (int k = 0;; ++k) {
            QString siguiente;
            for (const TContinuacion& c : continuaciones)
                if (k < c.Resto.size())
                    siguiente += Campo(c.Nombre, c.Columna, c.Resto[k], c.Tipografia);
            if (siguiente.isEmpty())
                break;
            ++FLinea;
            FTexto += QStringLiteral("<LINEA NUMERO=\"%1\">\n").arg(FLinea) + siguiente + QStringLiteral("</LINEA>\n");
        }
    }

    // pdftNone counts as text here, in line with ValorDeToken, which sets it as a string.
    static bool EsTexto(TPDFieldType t) { return t == pdftString || t == pdftNone; }

    const TDatosImagen& FDatos;
    TPDKeywords FPalabras;
    TTipografia FTipografia;
    QString FTexto;
    QString FCopia;
    int FLinea = 0;
};

TValorPlantilla Texto(const QString& v) { return {v.trimmed(), pdftString, QString()}; }

// Whole pesos, halves rounded away from zero: 1234.5 gives "1235". The thousands separators are
// left to the token's format.
TValorPlantilla Importe(double v) { return {QString::number(std::llround(v)), pdftImporte, QStringLiteral("#,##0")}; }

// A number with the decimals it has (at most Decimales), written with "," as the decimal separator, as the tokens
// with "." between thousands read it.
TValorPlantilla Numero(double v, TPDFieldType Tipo, int Decimales)
{
    // 1234.5 with four decimals starts as "1234.5000", is trimmed to "1234.5" and leaves as
    // "1234,5" with the format "#,##0.0"; 3 becomes "3" with "#,##0".
    QString s = QString::number(v, 'f', Decimales);
    // The zeros are stripped only behind a decimal point: with Decimales 0 the text has none, and
    // "100" would otherwise shrink to "1".
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    const qsizetype punto = s.indexOf(u'.');
    const int decimales = punto < 0 ? 0 : int(s.size() - punto - 1);
    s.replace(u'.', u',');
    return {s, Tipo, decimales == 0 ? QStringLiteral("#,##0") : QStringLiteral("#,##0.") + QString(decimales, u'0')};
}

// A rate or percentage as written: up to four decimals, "," as the decimal separator.
QString Numero(double v)
{
    // The four fixed decimals guarantee a point, which stops the loop before the zeros of the
    // whole part: 10 goes from "10.0000" to "10." to "10", and 10.5 gives "10,5".
    QString s = QString::number(v, 'f', 4);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    s.replace(u'.', u',');
    return s;
}

// Whole pesos with "." between thousands.
QString Miles(double v)
{
    const qint64 n = std::llround(v);
    // The sign is set aside while the separators go in, so that -123456 gives "-123.456" and not
    // "-.123.456".
    QString s = QString::number(n < 0 ? -n : n);
    // Working from the right keeps the positions still to come valid: 1234567 becomes "1234.567"
    // and then "1.234.567".
    for (qsizetype i = s.size() - 3; i > 0; i -= 3)
        s.insert(i, u'.');
    return n < 0 ? u'-' + s : s;
}

// A text centred in Ancho columns (its leading blanks kept).
TValorPlantilla Centrado(const QString& s, int Ancho)
{
    // "FACTURA" in 30 columns gets (30 - 7) / 2 = 11 blanks. A text wider than the box gets none.
    // The result must not go through Texto, which would trim the blanks away.
    const int izquierda = qMax(0, (Ancho - int(s.size())) / 2);
    return {QString(izquierda, u' ') + s, pdftString, QString()};
}

// A zero date stands for no date and gives an empty text, so it prints nothing.
QString Fecha(TDateTime f) { return f == 0 ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy"), f); }

struct TTitulo {
    QString Linea1, Linea2;
};

// The two lines of the document's title in the framed box. An unknown type gets a generic title
// instead of failing.
TTitulo TituloDe(int Tipo)
{
    switch (Tipo) {
    case 33:
        return {QStringLiteral("FACTURA"), QStringLiteral("ELECTRÓNICA")};
    case 34:
        return {QStringLiteral("FACTURA NO AFECTA O EXENTA"), QStringLiteral("ELECTRÓNICA")};
    case 39:
        return {QStringLiteral("BOLETA"), QStringLiteral("ELECTRÓNICA")};
    case 41:
        return {QStringLiteral("BOLETA EXENTA"), QStringLiteral("ELECTRÓNICA")};
    case 52:
        return {QStringLiteral("GUÍA DE DESPACHO"), QStringLiteral("ELECTRÓNICA")};
    case 56:
        return {QStringLiteral("NOTA DE DÉBITO"), QStringLiteral("ELECTRÓNICA")};
    case 61:
        return {QStringLiteral("NOTA DE CRÉDITO"), QStringLiteral("ELECTRÓNICA")};
    default:
        return {QStringLiteral("DOCUMENTO TRIBUTARIO"), QStringLiteral("ELECTRÓNICO")};
    }
}

// A type without an entry is shown by its own trimmed code, so the reference still says what it
// points to.
QString NombreDocumentoReferido(const QString& Tipo)
{
    static const QMap<QString, QString> nombres = {
        {QStringLiteral("33"), QStringLiteral("Factura electrónica")},
        {QStringLiteral("34"), QStringLiteral("Factura exenta electrónica")},
        {QStringLiteral("39"), QStringLiteral("Boleta electrónica")},
        {QStringLiteral("41"), QStringLiteral("Boleta exenta electrónica")},
        {QStringLiteral("52"), QStringLiteral("Guía de despacho electrónica")},
        {QStringLiteral("56"), QStringLiteral("Nota de débito electrónica")},
        {QStringLiteral("61"), QStringLiteral("Nota de crédito electrónica")},
        {QStringLiteral("801"), QStringLiteral("Orden de compra")},
        {QStringLiteral("802"), QStringLiteral("Nota de pedido")},
        {QStringLiteral("SET"), QStringLiteral("Set de pruebas")},
    };
    return nombres.value(Tipo.trimmed(), Tipo.trimmed());
}

QString RazonReferencia(const TInformacionReferencia& r, bool Boleta)
{
    if (Boleta) {
        // A receipt's reference: its free code, its reason, the seller and the cash register.
        QStringList partes;
        // A reason equal to the code is shown once.
        for (const QString& p : {r.CodRefBoleta.trimmed(), r.razonRef.trimmed()})
            if (!p.isEmpty() && !partes.contains(p))
                partes << p;
        if (!r.CodVndor.trimmed().isEmpty())
            partes << QStringLiteral("vendedor ") + r.CodVndor.trimmed();
        if (!r.CodCaja.trimmed().isEmpty())
            partes << QStringLiteral("caja ") + r.CodCaja.trimmed();
        return partes.join(QStringLiteral(", "));
    }
    QString codigo;
    // Code 1 with the reason "Error de digitación" gives "Anula documento: Error de digitación".
    // When either part is missing, the other stands alone without the colon.
    switch (r.codRef) {
    case 1:
        codigo = QStringLiteral("Anula documento");
        break;
    case 2:
        codigo = QStringLiteral("Corrige texto");
        break;
    case 3:
        codigo = QStringLiteral("Corrige montos");
        break;
    default:
        break;
    }
    const QString razon = r.razonRef.trimmed();
    if (codigo.isEmpty() || razon.isEmpty())
        return codigo.isEmpty() ? razon : codigo;
    return codigo + QStringLiteral(": ") + razon;
}

// The words for a dispatch guide's transfer indicator. Any value outside 1 to 9 gives an empty
// text, so other documents show nothing here.
QString Traslado(const TIdDoc& id)
{
    switch (id.indTraslado) {
    case 1:
        return QStringLiteral("Operación constituye venta");
    case 2:
        return QStringLiteral("Venta por efectuar");
    case 3:
        return QStringLiteral("Consignación");
    case 4:
        return QStringLiteral("Entrega gratuita");
    case 5:
        return QStringLiteral("Traslado interno");
    case 6:
        return QStringLiteral("Otros traslados no venta");
    case 7:
        return QStringLiteral("Guía de devolución");
    case 8:
        return QStringLiteral("Traslado para exportación");
    case 9:
        return QStringLiteral("Venta para exportación");
    default:
        return QString();
    }
}

}  // namespace

QString ImagenDesdePlantilla(const QStringList& Plantilla, const TDatosImagen& Datos)
{
    return TEscritorImagen(Datos).Escribir(Plantilla);
}

// A prefix test, so that it holds for both names DatosImagenDe gives: "CEDIBLE" and "CEDIBLE CON
// SU FACTURA". The unnamed copy fails it. A new transferable copy must begin with the same word,
// or its acknowledgement lines stay empty.
bool EsCopiaCedible(const QString& Copia) { return Copia.startsWith(QLatin1String("CEDIBLE")); }

// Templates reach these lines by position (@ACUSE1 is the first), so inserting or reordering one
// shifts what each template variable prints.
QStringList LineasAcuseRecibo()
{
    return {QStringLiteral("ACUSE DE RECIBO"),
            QStringLiteral("Nombre: ____________________________________________ R.U.T.: ________________"),
            QStringLiteral("Fecha: ______________________ Recinto: ______________________________________"),
            QStringLiteral("Firma: ______________________________________________________________________"),
            QStringLiteral("El acuse de recibo que se declara en este acto, de acuerdo a lo dispuesto en la"),
            QStringLiteral("letra b) del Art. 4°, y la letra c) del Art. 5° de la Ley 19.983, acredita que"),
            QStringLiteral("la entrega de mercaderías o servicio(s) prestado(s) ha(n) sido recibido(s).")};
}

// Groups the digits before the hyphen in threes: "12345678-k" gives "12.345.678-K". Dots already
// present are removed first, so a formatted number comes out unchanged. Without a hyphen, or with
// nothing before it, the text is only trimmed and put in capitals.
QString RutConPuntos(const QString& Rut)
{
    const QString r = Rut.trimmed().toUpper();
    const qsizetype guion = r.indexOf(u'-');
    if (guion <= 0)
        return r;
    QString cuerpo = r.left(guion);
    cuerpo.remove(u'.');
    QString conPuntos;
    for (qsizetype i = 0; i < cuerpo.size(); ++i) {
        // The test counts the digits still to write, so the groups form from the right: with eight
        // digits the dots fall before index 2 and index 5.
        if (i > 0 && (cuerpo.size() - i) % 3 == 0)
            conPuntos += u'.';
        conPuntos += cuerpo[i];
    }
    return conPuntos + r.mid(guion);
}

// The template file name for a document type, without a folder. An empty answer means the type has
// no template, which the caller has to check for.
QString ArchivoPlantilla(int TipoDTE)
{
    switch (TipoDTE) {
    case 33:
    case 34:
        return QStringLiteral("factura.typ");
    case 39:
    case 41:
        return QStringLiteral("boleta.typ");
    case 52:
        return QStringLiteral("guia.typ");
    case 56:
    case 61:
        return QStringLiteral("nota.typ");
    default:
        return QString();
    }
}

// Collects what a template may name: header values, copies, and the item, total and reference
// records. A value the document lacks is still entered, as an empty text, because a missing key
// would make Valor raise while an empty one just prints nothing.
TDatosImagen DatosImagenDe(const TDocumento& d, const TResolucionSII& Resolucion)
{
    const TCabecera& c = d.cabecera;
    const bool boleta = c.idDoc.tipoDTE == 39 || c.idDoc.tipoDTE == 41;
    // The inner width of the framed box, in columns. The templates have to draw their box to this
    // width for the centred lines to sit in the middle.
    constexpr int kAnchoRecuadro = 30;
    TDatosImagen r;
    TValoresPlantilla& v = r.Cabecera;
    const TTitulo titulo = TituloDe(c.idDoc.tipoDTE);
    // Receipts carry the issuer's name and business line in fields of their own; when those are
    // empty, the fields of the other documents are used.
    v[QStringLiteral("RAZONEMISOR")] =
        Texto(boleta && !c.emisor.rznSocEmisor.isEmpty() ? c.emisor.rznSocEmisor : c.emisor.rznSoc);
    v[QStringLiteral("GIROEMISOR")] =
        Texto(boleta && !c.emisor.giroEmisor.isEmpty() ? c.emisor.giroEmisor : c.emisor.giroEmis);
    v[QStringLiteral("DIREMISOR")] = Texto(c.emisor.dirOrigen);
    v[QStringLiteral("CMNAEMISOR")] = Texto(c.emisor.cmnaOrigen);
    v[QStringLiteral("TELEMISOR")] = Texto(c.emisor.telefono);
    v[QStringLiteral("MAILEMISOR")] = Texto(c.emisor.correoEmisor);
    v[QStringLiteral("RUTEMISOR")] = Texto(RutConPuntos(c.emisor.rutEmisor));
    // The framed box: each line centred in its inner width.
    v[QStringLiteral("RUTRECUADRO")] =
        Centrado(QStringLiteral("R.U.T.: ") + RutConPuntos(c.emisor.rutEmisor), kAnchoRecuadro);
    v[QStringLiteral("TITULO")] = Centrado(titulo.Linea1, kAnchoRecuadro);
    v[QStringLiteral("TITULO2")] = Centrado(titulo.Linea2, kAnchoRecuadro);
    v[QStringLiteral("FOLIORECUADRO")] =
        Centrado(QStringLiteral("N° ") + QString::number(c.idDoc.folio), kAnchoRecuadro);
    v[QStringLiteral("FOLIO")] = Texto(QString::number(c.idDoc.folio));
    v[QStringLiteral("FECHAEMIS")] = Texto(Fecha(c.idDoc.fchEmis));
    v[QStringLiteral("RAZONRECEPTOR")] = Texto(c.receptor.rznSocRecep);
    v[QStringLiteral("RUTRECEPTOR")] = Texto(RutConPuntos(c.receptor.rutRecep));
    v[QStringLiteral("DIRRECEPTOR")] = Texto(c.receptor.dirRecep);
    v[QStringLiteral("CMNARECEPTOR")] = Texto(c.receptor.cmnaRecep);
    v[QStringLiteral("GIRORECEPTOR")] = Texto(c.receptor.giroRecep);
    v[QStringLiteral("TRASLADO")] = Texto(Traslado(c.idDoc));
    const TTotales& t = c.totales;
    v[QStringLiteral("NETO")] = Importe(t.mntNeto);
    v[QStringLiteral("EXENTO")] = Importe(t.mntExe);
    // A receipt declares what the customer pays; the VAT it holds is the taxed part's share.
    const double tasa = t.tasaIva > 0 ? t.tasaIva : 19;
    // A receipt of 12900 with 1000 exempt has 11900 taxed with VAT included: 11900 * 19 / 119 =
    // 1900. Other documents, and receipts that declare their VAT, show the declared amount.
    const double iva = boleta && t.iva == 0 ? std::round((t.mntTotal - t.mntExe) * tasa / (100 + tasa)) : t.iva;
    v[QStringLiteral("IVA")] = Importe(iva);
    v[QStringLiteral("TASAIVA")] = Texto(Numero(tasa));
    v[QStringLiteral("TOTAL")] = Importe(t.mntTotal);
    v[QStringLiteral("RESOLUCION")] =
        Texto(QStringLiteral("Res. N° %1 de %2").arg(Resolucion.Numero).arg(Resolucion.Anio));
    v[kSinTimbre] = Texto(QStringLiteral("Documento sin timbre electrónico"));
    // Empty when there are no references, so a template line with nothing but this heading does
    // not print.
    v[QStringLiteral("TITULOREFERENCIAS")] =
        Texto(d.informacionesReferencias.Count() == 0
                  ? QString()
                  : (c.idDoc.tipoDTE == 56 || c.idDoc.tipoDTE == 61 ? QStringLiteral("Documento que se modifica:")
                                                                    : QStringLiteral("Referencias:")));
    // Invoices and dispatch guides can be transferred: the receiver's copy is followed by the one that goes with the
    // transfer.
    switch (c.idDoc.tipoDTE) {
    // The first, unnamed copy is the receiver's. Types that leave Copias empty get a single
    // unnamed copy from the writer.
    case 33:
    case 34:
        r.Copias = {QString(), QStringLiteral("CEDIBLE")};
        break;
    case 52:
        // Only a guide of a sale goes with an invoice that can be transferred; a return, an internal transfer or any
        // other transfer that is not a sale has no transferable copy.
        if (c.idDoc.indTraslado == 1 || c.idDoc.indTraslado == 2)
            r.Copias = {QString(), QStringLiteral("CEDIBLE CON SU FACTURA")};
        break;
    default:
        break;
    }
    // Running sums of the taxed and exempt lines. The global discounts and surcharges further down
    // change them in turn.
    double afecto = 0;
    double exento = 0;
    for (int i = 0; i < d.detalles.Count(); ++i) {
        const TDetalle& l = *d.detalles.GetDetalle(i);
        TValoresPlantilla f;
        // An item may have several codes; the first is the one printed.
        const TCodigoItem* codigo = l.codigosItems.Count() > 0 ? l.codigosItems.Get(0) : nullptr;
        f[QStringLiteral("CODIGO")] = Texto(codigo ? codigo->vlrCodigo : QString());
        const QString descripcion =
            l.dscItem.trimmed().isEmpty() ? l.nmbItem.trimmed() : l.nmbItem.trimmed() + u' ' + l.dscItem.trimmed();
        f[QStringLiteral("DESCRIPCION")] = Texto(descripcion);
        f[QStringLiteral("CANTIDAD")] = Numero(l.qtyItem, pdftCantidad, 6);
        f[QStringLiteral("UNIDAD")] = Texto(l.unmdItem);
        // The price and amount as the DTE declares them (a receipt's include VAT).
        f[QStringLiteral("PRECIO")] = Numero(l.prcItem, pdftPrecio, 4);
        f[QStringLiteral("MONTO")] = Importe(l.montoItem);
        // On a receipt, esExento without indExe does not add the word "Exento" to the line,
        // although its amount still counts in the exempt sum below.
        const bool lineaExenta = l.indExe == 1 || (l.esExento && !boleta);
        QStringList nota;
        if (lineaExenta)
            nota << QStringLiteral("Exento");
        // With a percentage both figures are shown, as in "Descuento 10 %: $ 1.500"; with an
        // amount alone, just the amount. A line without notes leaves NOTALINEA empty, and a
        // template line naming only that variable is then skipped.
        if (l.descuentoMonto != 0)
            nota << (l.descuentoPct != 0
                         ? QStringLiteral("Descuento %1 %: $ %2").arg(Numero(l.descuentoPct), Miles(l.descuentoMonto))
                         : QStringLiteral("Descuento: $ %1").arg(Miles(l.descuentoMonto)));
        if (l.recargoMonto != 0)
            nota << (l.recargoPct != 0
                         ? QStringLiteral("Recargo %1 %: $ %2").arg(Numero(l.recargoPct), Miles(l.recargoMonto))
                         : QStringLiteral("Recargo: $ %1").arg(Miles(l.recargoMonto)));
        f[QStringLiteral("NOTALINEA")] = Texto(nota.join(QStringLiteral("; ")));
        r.Detalle << f;
        (lineaExenta || (l.esExento && boleta) ? exento : afecto) += l.montoItem;
    }
    // The amounts above the total: the lines' subtotal and each global discount or surcharge as it changes it (the
    // rule of the amount recalculation), then the net, exempt and VAT amounts and each additional tax.
    const auto linea = [&](const QString& Glosa, double Monto) {
        TValoresPlantilla f;
        f[QStringLiteral("GLOSATOTAL")] = Texto(Glosa);
        f[QStringLiteral("MONTOTOTAL")] = Importe(Monto);
        r.Totales << f;
    };
    // The subtotals are there to show what the global changes start from, so a document without
    // such changes goes straight to the amounts below. They split into taxed and exempt as soon as
    // one change applies to the exempt part.
    if (d.descuentosRecargos.Count() > 0) {
        bool globalExento = false;
        for (const TDescuentoRecargo& g : d.descuentosRecargos)
            globalExento = globalExento || g.IndExeDr == 1;
        linea(globalExento ? QStringLiteral("Subtotal afecto") : QStringLiteral("Subtotal"), afecto);
        if (globalExento)
            linea(QStringLiteral("Subtotal exento"), exento);
        for (const TDescuentoRecargo& g : d.descuentosRecargos) {
            // A reference, so each change works on what the previous ones left. The order of the
            // entries therefore matters.
            double& objetivo = g.IndExeDr == 1 ? exento : afecto;
            // An entry that yields no change is left out, without a line of its own.
            const std::optional<double> cambio = CambioDescuentoRecargo(g, objetivo);
            if (!cambio)
                continue;
            // The printed amount is the difference of two rounded balances, not the rounded
            // change, so the lines add up with the subtotal. If the balance goes from 1005 to
            // 904.5, the line shows 905 - 1005 = -100.
            const double antes = std::round(objetivo);
            objetivo += *cambio;
            QString glosa = g.tipoMov == u"D" ? QStringLiteral("Descuento") : QStringLiteral("Recargo");
            // A text of its own that already says what it is ("Descuento general") stands alone.
            if (g.glosaDr.trimmed().startsWith(glosa, Qt::CaseInsensitive))
                glosa = g.glosaDr.trimmed();
            else if (!g.glosaDr.trimmed().isEmpty())
                glosa += u' ' + g.glosaDr.trimmed();
            // The percentage goes after the text, as in "Descuento general 5 %". An entry by
            // amount shows it in the amount column alone.
            if (g.tpoValor == u"%")
                glosa += QStringLiteral(" %1 %").arg(Numero(g.valorDr));
            if (g.IndExeDr == 1)
                glosa += QStringLiteral(" (exento)");
            linea(glosa, std::round(objetivo) - antes);
        }
    }
    // Receipts skip these lines, as their prices include VAT. The net line also prints at zero
    // when there is no exempt amount, so such a document shows at least one figure, and the VAT
    // line prints whenever there is a net amount, even if the VAT is zero.
    if (!boleta) {
        if (t.mntNeto != 0 || t.mntExe == 0)
            linea(QStringLiteral("Monto neto"), t.mntNeto);
        if (t.mntExe != 0)
            linea(QStringLiteral("Monto exento"), t.mntExe);
        if (t.iva != 0 || t.mntNeto != 0)
            linea(QStringLiteral("IVA %1 %").arg(Numero(tasa)), t.iva);
    }
    // Additional taxes are listed for receipts as well, one line per entry, in the document's
    // order.
    for (const TImpuestoAdicionalyRetencion& i : t.impuestosAdicionalesYRetenciones)
        linea(QStringLiteral("Impuesto adicional código %1 (%2 %)").arg(i.tipoImp.trimmed(), Numero(i.tasaImp)),
              i.montoImp);
    // One record per reference; the template's reference lines repeat over them, and without
    // references those lines do not print.
    for (int i = 0; i < d.informacionesReferencias.Count(); ++i) {
        const TInformacionReferencia& ref = *d.informacionesReferencias.GetInformacionReferencia(i);
        TValoresPlantilla f;
        f[QStringLiteral("TIPOREF")] = Texto(NombreDocumentoReferido(ref.tpoDocRef));
        f[QStringLiteral("FOLIOREF")] = Texto(ref.folioRef);
        f[QStringLiteral("FECHAREF")] = Texto(Fecha(ref.fchRef));
        f[QStringLiteral("RAZONREF")] = Texto(RazonReferencia(ref, boleta));
        r.Referencias << f;
    }
    return r;
}

}  // namespace demo
