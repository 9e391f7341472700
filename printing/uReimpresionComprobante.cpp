/*
 * Prints a document from its print image, a text whose lines carry tags for pages, copies, lines
 * and fields. Imprimir cuts the image into lines, and ProcesarLinea turns each tag into one
 * action, loading a field into the shared record FRC_Campo before the drawing methods read it. In
 * BeginDoc, TRC_Preview chooses between a graphic destination and a text-printer buffer, and
 * FModoGrafico carries that choice through the later calls. Horizontal positions are measured from
 * the pen, so the pen and the column counter FOldPosX_InChars have to move together. Exceptions
 * caught on the way abandon the output and make Imprimir answer False with the text in
 * FUltimaFalla.
 */
#include "printing/uReimpresionComprobante.h"

#include "printing/uCharConv.h"
#include "printing/uCustomCodBar.h"
#include "printing/uDrawGraphic.h"
#include "printing/uJwImpre.h"
#include "printing/uPrinter.h"
#include "printing/uPrntDestGraphic.h"
#include "printing/uPrntDestPrnt.h"
#include "printing/uPrntDestTextPrinter.h"
#include "printing/uXmLineCounter.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/print/Printers.h"

#include <QPainter>
#include <QRegularExpression>

#include <cmath>

// ---- Reading the image ------------------------------------------------------------------------------------------

QString LeerAtributoImagen(const QString& aLinea, const QString& aNombre, bool aConComillas)
{
    const QString clave = aNombre + u'=';
    const qsizetype i = aLinea.indexOf(clave);
    if (i < 0)
        return QString();
    // The value runs from after the equals sign to the first space or closing bracket, or to the
    // end of the line when there is neither.
    QString valor = aLinea.mid(i + clave.size());
    qsizetype fin = -1;
    for (qsizetype k = 0; k < valor.size(); ++k)
        if (valor[k] == u' ' || valor[k] == u'>') {
            fin = k;
            break;
        }
    if (fin >= 0)
        valor.truncate(fin);
    // Drops the first and last characters without looking at them: a quoted 12, four characters
    // long, gives 12. Anything shorter than two characters gives an empty value.
    if (aConComillas)
        valor = valor.size() >= 2 ? valor.mid(1, valor.size() - 2) : QString();
    return valor;
}

QString ValorCampoImagen(const QString& aLinea)
{
    const qsizetype ini = aLinea.indexOf(u'>');
    if (ini < 0)
        return QString();
    // The search starts after the opening tag's bracket; without a closing tag the value runs to
    // the end of the line.
    const qsizetype fin = aLinea.indexOf(QStringLiteral("</CAMPO"), ini + 1);
    QString valor = aLinea.mid(ini + 1, fin < 0 ? -1 : fin - ini - 1);
    valor.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    valor.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return valor;
}

// The comparison is exact, capitals included. Any other name gives cbNone, and ImprimirCampo then
// prints the value as plain text.
TTipoCodBarra TipoCodBarraDe(const QString& aCBar)
{
    if (aCBar == u"PDF417")
        return cbPDF417;
    if (aCBar == u"2OF5IL")
        return cb2OF5IL;
    if (aCBar == u"CODE128")
        return cbCODE128;
    return cbNone;
}

TTipoCompresion CompresionDe(const QString& aComp)
{
    const QString c = aComp.toUpper();
    if (c == u"EXP")
        return tcExpandido;
    if (c == u"COM")
        return tcComprimido;
    return tcNormal;
}

bool EsNombreImagen(const QString& aNombre)
{
    if (aNombre == u"@QR")
        return true;
    // Accepts "@X" alone or followed by a digit, so "@X1" is an image and "@XA" is not.
    return aNombre.startsWith(QStringLiteral("@X")) && (aNombre.size() == 2 || aNombre[2].isDigit());
}

QString ModuloJwParaImpreDe(const QString& aValor)
{
    if (aValor == u"FAC")
        return QStringLiteral("50");
    if (aValor == u"CRE")
        return QStringLiteral("52");
    if (aValor == u"DEB")
        return QStringLiteral("53");
    // Other values pass only when they are all digits once trimmed: " 61 " gives 61, while "A1"
    // gives an empty text.
    const QString t = aValor.trimmed();
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    return digitos.match(t).hasMatch() ? t : QString();
}

// ---- Code 128 ---------------------------------------------------------------------------------------------------

TBitmap BitmapCode128(const QString& aValor, int aModulo, int aAltoBarra, double aFactor)
{
    TBitmap bmp;
    const QList<int> simbolos = Code128Simbolos(aValor);
    // The scaled height is cut to a whole number before the module multiplies it: a bar height of
    // 105 by 0.08 is 8.4, so 8, and with a module of 2 the picture is 16 high. A bar height of 10
    // gives 0 and an empty bitmap.
    const int alto = aModulo * int(aAltoBarra * aFactor);
    if (simbolos.isEmpty() || alto <= 0)
        return bmp;
    int x = 0;
    for (int s : simbolos) {
        const QString patron = Code128Patron(s);
        for (int k = 0; k < patron.size(); ++k) {
            // The digits of a pattern are widths in modules, bar and space in turn, starting with
            // a bar. With a module of 2, the pattern 212222 puts bars 4 wide at 0, 6 and 14 and
            // moves x on by 22.
            const int ancho = patron[k].digitValue() * aModulo;
            if (k % 2 == 0)
                bmp.Bars << QRectF(x, 0, ancho, alto);
            x += ancho;
        }
    }
    bmp.Width = x;
    bmp.Height = alto;
    return bmp;
}

// ---- Messages ---------------------------------------------------------------------------------------------------

namespace {
// A static inside a function is built on first use, so a handler can be set while other globals
// are still being initialised.
TAvisoImpresion& Aviso()
{
    static TAvisoImpresion aviso;
    return aviso;
}
}  // namespace

void SetAvisoImpresion(TAvisoImpresion aAviso) { Aviso() = std::move(aAviso); }

void AvisoImpresion(const QString& aTexto, const QString& aTitulo)
{
    if (Aviso())
        Aviso()(aTexto, aTitulo);
    else
        ManagedLog().Write(ltError, aTitulo + QStringLiteral(": ") + aTexto);
}

// ---- TCustom_ReimpresionComprobante -----------------------------------------------------------------------------

TCustom_ReimpresionComprobante::TCustom_ReimpresionComprobante() = default;
TCustom_ReimpresionComprobante::~TCustom_ReimpresionComprobante() = default;

bool TCustom_ReimpresionComprobante::Imprimir(const QString& aXML, const QString& aReemplazos)
{
    const QString metodo = QStringLiteral("TCustom_ReimpresionComprobante.Imprimir");
    ManagedLog().Write(ltStart, metodo);
    bool ok = false;
    // The results and counters of an earlier run are cleared first, so one object can print
    // several documents in turn.
    FUltimaFalla.clear();
    FXML_Pos = 0;
    FCantidadPaginas = 0;
    FNumeroHoja = 1;
    try {
        if (aXML.size() > MaxCaracteresImagen)
            throw EImagenImpresion(
                QStringLiteral("La imagen de impresión del comprobante tiene %1 caracteres y supera el máximo de %2.")
                    .arg(aXML.size())
                    .arg(MaxCaracteresImagen));
        FImagenOriginal = aXML;
        // The CR LF pair comes first among the alternatives; otherwise it would count as two
        // breaks with an empty line between them.
        static const QRegularExpression saltos(QStringLiteral("\r\n|\n|\r"));
        FXML = (FEsimpresoraModoTexto ? aXML : SolucionCompatibilidad_930_950(aXML)).split(saltos);
        FReemplazos = aReemplazos;
        // Loaded before the first line is processed, and again at each copy.
        SetearReemplazos();
        BeginDoc();
        for (FXML_Pos = 0; FXML_Pos < FXML.size(); ++FXML_Pos)
            ProcesarLinea(FXML[FXML_Pos].trimmed());
        // Kept inside the try: a document that was drawn but could not be delivered counts as a
        // failure too.
        EndDoc();
        ok = true;
    } catch (const EPrintError& e) {
        // The printer's own failure (none installed, the job refused): the caller, which knows the document, logs
        // it once with its name from UltimaFalla; a line here would say the same thing twice.
        Abandonar();
        FUltimaFalla = e.Message();
    } catch (const Exception& e) {
        Abandonar();
        FUltimaFalla = e.Message();
        ManagedLog().Write(ltFail, metodo + u' ' + e.Message());
    } catch (const std::exception& e) {
        Abandonar();
        FUltimaFalla = QString::fromUtf8(e.what());
        ManagedLog().Write(ltFail, metodo + u' ' + FUltimaFalla);
    }
    // Reached after success and after a caught failure alike, so the image and its replacements do
    // not stay in memory between runs.
    FXML.clear();
    FReemp.clear();
    FImagenOriginal.clear();
    ManagedLog().Write(ltDown, metodo);
    return ok;
}

// Rebuilds the working list from the text received. CargarCampo removes entries as it uses them,
// so each copy needs the full list again to print the same values as the one before.
void TCustom_ReimpresionComprobante::SetearReemplazos()
{
    FReemp.clear();
    static const QRegularExpression saltos(QStringLiteral("\r\n|\n|\r"));
    FReemp = FReemplazos.split(saltos);
    // A text that ends with a line break leaves no empty entry behind.
    if (!FReemp.isEmpty() && FReemp.last().isEmpty())
        FReemp.removeLast();
    // Whole entries are compared, name and value together, so entries with the same name end up
    // ordered by value: "@OK=b" and "@OK=a" are used as a, then b.
    std::stable_sort(FReemp.begin(), FReemp.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

// One tag per image line is expected: the tests run in this order, the first that matches decides,
// and whatever else the line holds is not processed.
void TCustom_ReimpresionComprobante::ProcesarLinea(const QString& aLinea)
{
    if (aLinea.contains(QStringLiteral("<PAGINA"))) {
        bool ok = false;
        const int n = LeerAtributoImagen(aLinea, QStringLiteral("NUMERO"), FConComillas).toInt(&ok);
        FNumeroHoja = ok ? n : 1;
    } else if (aLinea.contains(QStringLiteral("<COPIA"))) {
        // The first copy uses the page that BeginDoc opened; a new page is needed only from the
        // second copy on.
        if (FCantidadPaginas > 0)
            NuevaPagina();
        ++FCantidadPaginas;
        ImprimirImagenFondo();
        SetearReemplazos();
    } else if (aLinea.contains(QStringLiteral("/LINEA"))) {
        NuevaLinea();
    } else if (aLinea.contains(QStringLiteral("<CAMPO"))) {
        CargarCampo(aLinea);
        if (FRC_Campo.EsImagen)
            ImprimirCampoImagen();
        else if (FRC_Campo.EsLink)
            ImprimirCampoEnlace();
        else
            ImprimirCampo();
    }
}

// The first "@TQ" entry decides, and one with a blank value counts as no stamp.
bool TCustom_ReimpresionComprobante::TieneTimbre() const
{
    for (const QString& e : FReemp)
        if (e.startsWith(QStringLiteral("@TQ="), Qt::CaseInsensitive))
            return !e.mid(4).trimmed().isEmpty();
    return false;
}

void TCustom_ReimpresionComprobante::CargarCampo(const QString& aLinea)
{
    const auto attr = [&](const char* n) { return LeerAtributoImagen(aLinea, QString::fromLatin1(n), FConComillas); };
    // A missing attribute and one that is not a number both give the default.
    const auto entero = [&](const char* n, int aDefecto) {
        bool ok = false;
        const int v = attr(n).toInt(&ok);
        return ok ? v : aDefecto;
    };
    // The record is reused for each field, so its members are all set again here; a link or
    // address left from the previous field would otherwise be printed with this one.
    TRC_Campo& c = FRC_Campo;
    c.Nombre = attr("NOMBRE");
    c.Posicion = entero("POS", 1);
    c.Negrita = attr("NEGR") == u"SI";
    c.Subrayado = attr("SUBR") == u"SI";
    // Zero means no limit: a replacement is cut only when this length is positive.
    c.LargoVariable = entero("LENGTH", 0);
    c.CodBarras = attr("CBAR");
    c.EsImagen = FUtilizaVariableImagen && EsNombreImagen(c.Nombre);
    c.URL.clear();
    c.EsLink = false;
    c.AltoBarra = entero("ALTOBAR", 0);
    c.Valor = ValorCampoImagen(aLinea);
    c.TipoCodBarra = TipoCodBarraDe(c.CodBarras);
    c.Compresion = CompresionDe(attr("COMP"));

    // A field without a name keeps the value written in the image.
    const QString nombre = c.Nombre.trimmed();
    if (nombre.isEmpty())
        return;
    if (nombre == u"@NH") {
        c.Valor = QString::number(FNumeroHoja);
    } else if (nombre == u"@TL" || nombre == u"@TS") {
        // The stamp's legends print only beside a stamp, the notice of a missing stamp only without one.
        if (TieneTimbre() != (nombre == u"@TL"))
            c.Valor.clear();
    } else {
        // These two names take one entry per field. The value starts blank, so a field that finds
        // no entry left prints nothing, while a field with another name keeps the image's value
        // when it has no replacement.
        const bool consumible = nombre == u"@OK" || nombre == u"@HK";
        if (consumible)
            c.Valor.clear();
        for (qsizetype i = 0; i < FReemp.size(); ++i) {
            const QString& e = FReemp[i];
            const qsizetype eq = e.indexOf(u'=');
            if (eq < 0 || e.left(eq).compare(nombre, Qt::CaseInsensitive) != 0)
                continue;
            // Only the first equals sign separates, so the value may contain others.
            c.Valor = e.mid(eq + 1);
            if (c.LargoVariable > 0)
                c.Valor.truncate(c.LargoVariable);
            // Has to come after the value is copied, because e refers to the entry being removed.
            // The next field of the same name then finds the following entry.
            if (consumible)
                FReemp.removeAt(i);
            break;
        }
    }
    // The value is a payment address: it moves to the URL, and the printed text becomes the fixed
    // word.
    if (nombre == u"@WP" && !c.Valor.trimmed().isEmpty()) {
        c.URL = c.Valor;
        c.Valor = QStringLiteral("Pagar");
        c.EsLink = true;
    }
}

// ---- TCustom_GraphicRC ------------------------------------------------------------------------------------------

void TCustom_GraphicRC::AltoLinea() { FActualMaxLineSize = AltoTexto() + OffsetInterline; }

// Sets the column back to the start of the line. TRC_Preview moves the pen to the left margin in
// the same step, and PosicionX is right only while both agree.
void TCustom_GraphicRC::NuevaLinea()
{
    FOldPosX_InChars = 0;
    FOldCharWidth = 0;
}

int TCustom_GraphicRC::TamanioFuente()
{
    // A size from the settings file wins when their use is on and it is not zero; next come the
    // constants, when FFontSizeConst is set, and last the defaults taken in BeginDoc. A compressed
    // field with 8 in the file uses 8; with 0 there and constants on, it uses 7.
    const auto tam = [this](int aIni, int aConst, int aDef) {
        if (UtilizaJwImpre && aIni != 0)
            return aIni;
        return FFontSizeConst ? aConst : aDef;
    };
    switch (FRC_Campo.Compresion) {
    case tcExpandido:
        return tam(INI_SizeExpandido, 24, FDefExpandido);
    case tcComprimido:
        return tam(INI_SizeComprimido, 7, FDefComprimido);
    default:
        return tam(INI_SizeNormal, 12, FDefNormal);
    }
}

// Moves from the pen by the difference in columns: with the pen at 100 after column 5, position 11
// and a width of 10 give 100 + (10 - 5) * 10 = 150. The width is that of the current font, so the
// field's format has to be applied first. It also changes the counter, so call it once per field.
int TCustom_GraphicRC::PosicionX()
{
    const int columna = FRC_Campo.Posicion - 1;
    const int ancho = ActualTextWidth();
    const int x = ActualPos().x() + (columna - FOldPosX_InChars) * ancho;
    FOldPosX_InChars = columna;
    FOldCharWidth = ancho;
    return x;
}

void TCustom_GraphicRC::Cargar_FontSize_JWIMPRE()
{
    const QString metodo = QStringLiteral("TCustom_GraphicRC.Cargar_FontSize_JWIMPRE");
    ManagedLog().Write(ltStart, metodo);
    // Zero stands for "not configured", which TamanioFuente reads as a reason to use its other
    // sizes.
    INI_SizeComprimido = INI_SizeNormal = INI_SizeExpandido = 0;
    if (ModuloJW.isEmpty())
        ModuloJW = QStringLiteral("GV");
    // Searched from the most specific to the most general: with module GV and 50 the order is
    // GV50, GV_Global, Global.
    const QStringList secciones = {ModuloJW + FModuloJwParaImpre, ModuloJW + QStringLiteral("_Global"),
                                   QStringLiteral("Global")};
    // A default that tells a missing key from an empty one. A key that is present but empty or not
    // a number ends the search with 0 and does not fall through to the next section.
    const QString ausente = QStringLiteral("\x01");
    // The file is optional: without it the sizes stay at their defaults, and that is no failure.
    if (!JwImpreExiste()) {
        ManagedLog().Write(ltDown, metodo);
        return;
    }
    try {
        const auto leer = [&](const QString& clave) {
            for (const QString& s : secciones) {
                const QString v = LeerJwImpre(s, clave, ausente);
                if (v != ausente)
                    return v.trimmed().toInt();
            }
            return 0;
        };
        INI_SizeComprimido = leer(QStringLiteral("SizeComprimido"));
        INI_SizeNormal = leer(QStringLiteral("SizeNormal"));
        INI_SizeExpandido = leer(QStringLiteral("SizeExpandido"));
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, metodo + QStringLiteral(" - ") + e.Message());
    }
    ManagedLog().Write(ltDown, metodo);
}

// ---- TRC_Preview ------------------------------------------------------------------------------------------------

TRC_Preview::TRC_Preview() = default;
TRC_Preview::~TRC_Preview() = default;

// Raises an exception when no destination was assigned, which Imprimir reports as a failed print,
// so the drawing methods can use the reference without checking it.
TPrntDestGraphic& TRC_Preview::Destino() const
{
    if (!FPrntDestPrvJw)
        throw EImagenImpresion(QStringLiteral("No se asignó el destino de la impresión del comprobante."));
    return *FPrntDestPrvJw;
}

// A null destination also answers False, because the cast of a null pointer is null.
bool TRC_Preview::EsImpresora() const { return dynamic_cast<TPrntDestPrnt*>(FPrntDestPrvJw) != nullptr; }

// The name and the destination may be set in either order: whichever setter comes second turns on
// the forced font.
void TRC_Preview::SetPrntDestPrvJw(TPrntDestGraphic* aValue)
{
    FPrntDestPrvJw = aValue;
    if (aValue && !FFontName.isEmpty())
        aValue->SetForcedFontName(true);
}

void TRC_Preview::SetFontName(const QString& aValue)
{
    // An empty name selects Courier New, but this call does not force the font on the destination.
    FFontName = aValue.isEmpty() ? QStringLiteral("Courier New") : aValue;
    if (!aValue.isEmpty() && FPrntDestPrvJw)
        FPrntDestPrvJw->SetForcedFontName(true);
}

int TRC_Preview::PrinterIndex() const { return FPrntDestPrvJw ? FPrntDestPrvJw->PrinterIndex() : FPrinterIndex_Backup; }

void TRC_Preview::SetPrinterIndex(int aValue)
{
    ManagedLog().Write(ltAudit, QStringLiteral("TRC_Preview.Set_PrinterIndex"));
    // An index past the last printer changes nothing; a negative one is passed on.
    if (aValue >= Printer().Printers().size())
        return;
    if (FPrntDestPrvJw)
        FPrntDestPrvJw->SetPrinterIndex(aValue);
    Printer().SetPrinterIndex(aValue);
    FPrinterIndex_Backup = aValue;
}

// The destination's pen is the real position; the own copy answers only while there is no
// destination.
QPoint TRC_Preview::ActualPos() const { return FPrntDestPrvJw ? FPrntDestPrvJw->PenPos() : FActualPos; }

void TRC_Preview::SetActualPos(QPoint aValue)
{
    FActualPos = aValue;
    if (FPrntDestPrvJw) {
        FPrntDestPrvJw->SetPenPos(aValue);
        FPrntDestPrvJw->SetActualPos(aValue);
    }
}

void TRC_Preview::BeginDoc()
{
    ManagedLog().Write(ltStart, QStringLiteral("TRC_Preview.BeginDoc"));
    TPrntDestGraphic& d = Destino();
    // NuevaLinea sets the top offset to zero once it is used, so the original is kept here for
    // NuevaPagina to put back.
    FOriginalOffsetTopMargin = OffsetTopMargin;
    FModoGrafico = true;
    FColumnaTexto = 0;
    SetearHoja(0, 0, 0);
    // Taken before the settings file is read: these are the sizes TamanioFuente returns when
    // neither the file nor the constants apply.
    FDefComprimido = FForcedFontSize ? 7 : SizeComprimido();
    FDefNormal = FForcedFontSize ? 12 : SizeNormal();
    FDefExpandido = FForcedFontSize ? 24 : SizeExpandido();
    if (UtilizaJwImpre)
        Cargar_FontSize_JWIMPRE();

    // A raw queue of a dot-matrix printer reports no paper, so a selected printer is enough to look it up.
    const QString impresora = EsImpresora() ? Printer().PrinterName() : QString();
    if (!impresora.isEmpty()) {
        QString prt;
        for (const QString& l : FTextPrinters) {
            const qsizetype eq = l.indexOf(u'=');
            if (eq > 0 && l.left(eq).compare(impresora, Qt::CaseInsensitive) == 0) {
                prt = l.mid(eq + 1).trimmed();
                break;
            }
        }
        ManagedLog().Write(ltAudit, QStringLiteral("TRC_Preview.IsTextPrinter - ") + impresora + QStringLiteral(": ") +
                                        (prt.isEmpty() ? QStringLiteral("No") : prt));
        // A printer that is not listed, or is listed with a blank driver, stays in graphic mode.
        if (!prt.isEmpty()) {
            FModoGrafico = false;
            if (!FPrntDestFile)
                FPrntDestFile = std::make_unique<TPrntDestTextPrinter>();
            FPrntDestFile->Abort();  // a renderer used again starts with an empty buffer
            FPrntDestFile->SetTitle(d.Title());
            FPrntDestFile->SetTextPrinters(&FTextPrinters);
            FPrntDestFile->Initialize();  // the driver file of the printer and its port
        }
    }
    if (FModoGrafico) {
        // A PDF page takes its size when it begins: the page is sized before the document starts.
        if (CalculatePageHeight) {
            // The page height is a number of lines times the current text height, so the font has
            // to be chosen before measuring.
            d.SetFontName(FontName());
            DimensionarPagina();
        }
        d.BeginDoc();
        if (QPainter* c = d.Canvas())
            c->setBrush(Qt::NoBrush);
        d.SetFontName(FontName());
        d.SetFontStyle({});
        d.SetOffsetFontWidth(OffsetFontWidth);
    }
    ManagedLog().Write(ltDown, QStringLiteral("TRC_Preview.BeginDoc"));
}

void TRC_Preview::DimensionarPagina()
{
    try {
        QString xml = ImagenOriginal();
        // Plain ampersands in the image would not be valid XML for the counter; only this local
        // copy is changed.
        xml.replace(u'&', QStringLiteral("&amp;"));
        const TLineCount cuenta = TXmLineCounter::Count(xml);
        if (cuenta.TotalLines() != 0) {
            // Three lines are added to the count: 40 lines with a text height of 20 give 20 * 43 =
            // 860. The width is 8 cm in pixels, 639 at 203 per inch.
            FPageHeight = unsigned(ActualTextHeight() * (cuenta.TotalLines() + 3));
            FPageWidth = unsigned(Destino().PixelsPerInch() * 8 / 2.54);
            Destino().SetPageDimension(FPageHeight, FPageWidth);
        }
    } catch (const Exception& e) {
        // A failure here is only logged, and the document goes on without the computed size.
        ManagedLog().Write(ltError, QStringLiteral("TRC_Preview.SetPageHeight - ") + e.Message());
    }
}

void TRC_Preview::NuevaPagina()
{
    if (!FModoGrafico)
        return;
    TPrntDestGraphic& d = Destino();
    // The first line break of the page uses up this offset again.
    OffsetTopMargin = FOriginalOffsetTopMargin;
    if (CalculatePageHeight && FPageHeight > 0)  // before the page begins, so that it takes the size
        d.SetPageDimension(FPageHeight, FPageWidth);
    d.NewPage();
    d.SetFontName(FontName());
}

void TRC_Preview::ImprimirImagenFondo()
{
    if (!FModoGrafico)
        return;
    TPrntDestGraphic& d = Destino();
    // The pen goes to the margins even without a background picture, because the first fields are
    // placed from it.
    MoverA(d.LeftMargin(), d.TopMargin());
    if (!FImageFileName.trimmed().isEmpty())
        d.Print_Image_In_Canvas(FImageFileName, TRect{0, 0, -1, -1});
    // NuevaLinea sets the line height for the lines that follow; the first line of a page gets it
    // here.
    AltoLinea();
    d.SetMaxLineHeight(FActualMaxLineSize);
}

void TRC_Preview::AplicarFormatoCampo()
{
    const TRC_Campo& c = FRC_Campo;
    if (FModoGrafico) {
        TPrntDestGraphic& d = Destino();
        d.SetFontSize(TamanioFuente());
        TFontStyles estilo;
        if (c.Subrayado)
            estilo |= fsUnderline;
        if (c.Negrita)
            estilo |= fsBold;
        // The whole style is replaced, so underline or bold from the previous field does not carry
        // over.
        d.SetFontStyle(estilo);
        return;
    }
    TPrntDestTextPrinter& t = *FPrntDestFile;
    // Size, underline and bold are stated for every field, the "off" tokens included, because a
    // printer keeps a mode until another code changes it.
    t.SetTypography(c.Compresion == tcExpandido    ? QStringLiteral("_EXPANDIDO")
                    : c.Compresion == tcComprimido ? QStringLiteral("_COMPRIMIDO")
                                                   : QStringLiteral("_NORMAL"));
    t.SetTypography(c.Subrayado ? QStringLiteral("_SUBRAYON") : QStringLiteral("_SUBRAYOFF"));
    t.SetTypography(c.Negrita ? QStringLiteral("_NEGRITAON") : QStringLiteral("_NEGRITAOFF"));
}

// The first condition that holds decides. At 600 pixels per inch a 12 point size gives 12 * 600 /
// 72 = 100, and a printer with a forced font gives a sixth of an inch, also 100. Without a forced
// font it is 94 % of the normal height, so 50 gives 47.
int TRC_Preview::AltoTexto()
{
    TPrntDestGraphic& d = Destino();
    int alto = 0;
    if (d.ForceTextHeightWithJWImpre())
        alto = TamanioFuente() * d.PixelsPerInch() / 72;
    else if (EsImpresora() && d.ForcedFontName())
        alto = d.PixelsPerInch() / 6;
    else if (d.ForcedFontName())
        alto = FDefNormal * d.PixelsPerInch() / 72;
    else
        alto = int(std::lround(NormalTextHeight() * 0.94));
    return alto;
}

int TRC_Preview::ComprsTextHeight() { return Destino().ComprsTextHeight(); }
int TRC_Preview::NormalTextHeight() { return Destino().NormalTextHeight(); }
int TRC_Preview::ExpandTextHeight() { return Destino().ExpandTextHeight(); }
int TRC_Preview::ComprsTextWidth() { return Destino().ComprsTextWidth(); }
int TRC_Preview::NormalTextWidth() { return Destino().NormalTextWidth(); }
int TRC_Preview::ExpandTextWidth() { return Destino().ExpandTextWidth(); }
int TRC_Preview::ActualTextHeight() { return Destino().ActualTextHeight(); }
int TRC_Preview::ActualTextWidth() { return FModoGrafico ? Destino().ActualTextWidth() : 1; }

void TRC_Preview::ImprimirCampo()
{
    TRC_Campo& c = FRC_Campo;
    AplicarFormatoCampo();
    if (!FModoGrafico) {
        // Control codes take no column on paper: the value starts at its column counted in printed characters.
        const int blancos = std::max(0, (c.Posicion - 1) - FColumnaTexto);
        // Position 11 after 6 printed characters gets 10 - 6 = 4 blanks, and a value of 3
        // characters leaves the count at 13. When earlier text already reached past the column
        // there are no blanks and the value follows directly.
        FPrntDestFile->Print_In_Canvas(0, 0, QString(blancos, u' ') + c.Valor);
        FColumnaTexto += blancos + int(c.Valor.size());
        FOldPosX_InChars = c.Posicion - 1 + int(c.Valor.size());
        return;
    }
    TPrntDestGraphic& d = Destino();
    // Comes after AplicarFormatoCampo, because the column width depends on the font just set.
    const int x = PosicionX();
    const int y = ActualPos().y();
    MoverA(x, y);
    switch (c.TipoCodBarra) {
    case cbNone:
        d.Print_In_Canvas(x, y, c.Valor);
        break;
    case cbPDF417:
        ImprimirPDF417(x, y);
        break;
    case cb2OF5IL:
    case cbCODE128: {
        d.SetBarCodeProperties(c.AltoBarra);
        const int desplazamiento = c.TipoCodBarra == cb2OF5IL ? ImprimirITF(x, y) : ImprimirCode128(x, y);
        // The readable value goes under its bars, moved down by the height the drawing method
        // returned.
        MoverA(x, y + desplazamiento);
        d.Print_In_Canvas(x, y + desplazamiento, c.Valor);
        break;
    }
    }
    // Goes back to the height of the line, which a bar code has left, and keeps the x the pen
    // reached.
    MoverA(ActualPos().x(), y);
    // The counter moves past the value, so that the next PosicionX measures from its end.
    FOldPosX_InChars += int(c.Valor.size());
}

void TRC_Preview::ImprimirPDF417(int X, int Y)
{
    const QString valor = FRC_Campo.Valor.trimmed();
    if (valor.isEmpty())
        return;
    TSimboloCodBar simbolo;
    simbolo.Text = FRC_Campo.Valor;
    TBitmap bmp;
    TRect ajuste;
    try {
        TGenCodBar gen;
        std::unique_ptr<TCustomCodBar> reglas = gen.Return_CodBar(FRC_Campo.CodBarras);
        if (!reglas)
            throw EImagenImpresion(QStringLiteral("Simbología no disponible: ") + FRC_Campo.CodBarras);
        simbolo.BarCode = reglas->BarCodeType();
        reglas->SetBarCode(&simbolo);
        reglas->SetCustomSize(true);
        // The rules fill in a size and an adjustment: the right and bottom values enlarge the
        // symbol, and the left and top ones move it from the field's position.
        reglas->Set_Rules_Values(bmp, ajuste);
    } catch (const Exception& e) {
        // The stamp is what makes the paper a valid document: without it the document is not printed.
        ManagedLog().Write(ltError, QStringLiteral("TRC_Preview.ImprimirCampo - ") + e.Message());
        AvisoImpresion(QStringLiteral("Error en la carga del Codigo de Barras"), QStringLiteral("Error"));
        throw EImagenImpresion(QStringLiteral("Error en la carga del Codigo de Barras: ") + e.Message());
    }
    const TBitmap grande = simbolo.Bitmap(bmp.Width + ajuste.Right, bmp.Height + ajuste.Bottom);
    Destino().Print_Image_In_Canvas(grande, TRect{X + ajuste.Left, Y + ajuste.Top, 0, 0});
}

int TRC_Preview::ImprimirITF(int X, int Y)
{
    TPrntDestGraphic& d = Destino();
    const QString digitos = Texto2OF5IL(FRC_Campo.Valor, false);
    if (FRC_Campo.Valor.trimmed().isEmpty())
        return 0;
    if (EsImpresora()) {
        if (QPainter* c = d.Canvas()) {
            // Pen and brush are changed only for the bars; the restore keeps them from affecting
            // the text printed afterwards.
            c->save();
            c->setPen(Qt::NoPen);
            c->setBrush(Qt::black);
            TCodBar_2OF5IL itf;
            itf.Inicializar(d.BCode_AnchoBarra_Printer(), d.BCode_AltoBarra_Printer(), false, c);
            itf.Dibujar(X, Y, FRC_Campo.Valor);
            c->restore();
        }
        return d.BCode_AltoBarra_Printer() + d.BCode_EspacioBarra_Printer();
    }
    d.SetCurrentLengthValorImp(int(digitos.size()));
    TBitmap bmp;
    bmp.Width = d.BCode_width();
    bmp.Height = d.BCode_height();
    // Ten digits need 10 * 9 + 9 = 99 modules. A width of 250 allows 2 pixels per module; a width
    // of 80 would allow none, so one pixel is used and the bitmap grows to 99, which keeps the
    // bars from being cut off.
    const int modulos = int(digitos.size()) * 9 + 9;
    const int n = std::max(1, bmp.Width / std::max(1, modulos));
    bmp.Width = std::max(bmp.Width, modulos * n);
    for (const QRect& r : Barras2OF5IL(digitos, 0, 0, n, bmp.Height))
        bmp.Bars << QRectF(r);
    const int ancho = int(std::lround(d.BCode_LnUnits() * d.BCode_AnchoBarra_Preview()));
    d.ImpCodBar_2OF5IL(bmp, TRect{X, Y, X + ancho, Y + d.BCode_AltoBarra_Preview()});
    return d.BCode_AltoBarra_Preview() + d.BCode_EspacioBarra_Preview();
}

int TRC_Preview::ImprimirCode128(int X, int Y)
{
    if (FRC_Campo.Valor.trimmed().isEmpty())
        return 0;
    TPrntDestGraphic& d = Destino();
    const bool impresora = EsImpresora();
    const TBitmap bmp =
        BitmapCode128(FRC_Campo.Valor, impresora ? 1 : 2, FRC_Campo.AltoBarra, impresora ? 0.0914 : 0.08);
    // Without bars there is no picture to draw, but ImprimirCampo still prints the value as text.
    if (bmp.IsEmpty())
        return bmp.Height + 1;
    if (impresora) {
        // Stretched 8 times wide and 10 times high in printer pixels; the printer destination scales pictures from
        // screen pixels itself.
        const double ratio = double(d.PixelsPerInch()) / 96.0;
        TBitmap estirado = bmp;
        // At 600 pixels per inch the ratio is 6.25: a bitmap 200 wide becomes 200 * 8 / 6.25 =
        // 256, and a height of 9 becomes 90 / 6.25 = 14.4, so 14. The destination's own scaling
        // brings them back to printer pixels.
        estirado.Width = std::max(1, int(std::lround(bmp.Width * 8 / ratio)));
        estirado.Height = std::max(1, int(std::lround(bmp.Height * 10 / ratio)));
        // Bars and gaps are stretched by the same factor, 1.28 in that case, and stay fractional,
        // so rounding does not alter their proportions.
        for (QRectF& r : estirado.Bars)
            r = QRectF(r.x() * estirado.Width / bmp.Width, r.y(), r.width() * estirado.Width / bmp.Width,
                       estirado.Height);
        d.Print_Image_In_Canvas(estirado, TRect{X, Y, 0, 0});
        // Answered in printer pixels, not in the reduced size of the picture: a height of 9 moves
        // the value down by 91.
        return bmp.Height * 10 + 1;
    }
    d.Print_Image_In_Canvas(bmp, TRect{X, Y, 0, 0});
    return bmp.Height + 1;
}

void TRC_Preview::ImprimirCampoImagen()
{
    AplicarFormatoCampo();
    if (!FModoGrafico)
        return;
    const int x = PosicionX();
    const int y = ActualPos().y();
    MoverA(x, y);
    Destino().Print_Image_In_Canvas(FRC_Campo.Valor, TRect{x, y, 0, 0});
    // The pen returns to the start of the field because the column counter also stays there; the
    // next field is then measured from the same point.
    MoverA(x, y);
}

void TRC_Preview::ImprimirCampoEnlace()
{
    // Set before the format is applied, so a link is underlined whatever the image says.
    FRC_Campo.Subrayado = true;
    AplicarFormatoCampo();
    if (!FModoGrafico)
        return;
    const int x = PosicionX();
    const int y = ActualPos().y();
    MoverA(x, y);
    if (!FRC_Campo.URL.isEmpty())
        Destino().Print_Link_In_Canvas(FRC_Campo.Valor, FRC_Campo.URL, TRect{x, y, 0, 0});
    // As with images, the pen goes back to the column that the counter holds.
    MoverA(x, y);
}

void TRC_Preview::NuevaLinea()
{
    TCustom_GraphicRC::NuevaLinea();
    if (!FModoGrafico) {
        FPrntDestFile->NewLine(true);
        // The count belongs to one line; kept over, it would take blanks away from the fields of
        // the next.
        FColumnaTexto = 0;
        return;
    }
    TPrntDestGraphic& d = Destino();
    // From y 100, a text height of 50, an interline of 2 and a top offset of 30 lead to 182. The
    // offset is then zero, so the next line is at 234.
    MoverA(d.LeftMargin() + OffsetLeftMargin, ActualPos().y() + AltoTexto() + OffsetInterline + OffsetTopMargin);
    OffsetTopMargin = 0;
    AltoLinea();
    d.SetMaxLineHeight(FActualMaxLineSize);
}

void TRC_Preview::EndDoc()
{
    ManagedLog().Write(ltStart, QStringLiteral("TRC_Preview.EndDoc"));
    if (FModoGrafico) {
        Destino().EndDoc();
        // The preview comes after the document is closed; in text mode EndDoc alone delivers the
        // lines.
        Destino().Preview(false);
    } else {
        FPrntDestFile->EndDoc();
    }
    ManagedLog().Write(ltDown, QStringLiteral("TRC_Preview.EndDoc"));
}

// Runs inside the handlers of Imprimir, so an Exception raised while aborting is logged and goes
// no further; otherwise it would replace the failure being reported.
void TRC_Preview::Abandonar()
{
    try {
        if (!FModoGrafico && FPrntDestFile)
            FPrntDestFile->Abort();
        else if (FPrntDestPrvJw)
            FPrntDestPrvJw->Abort();
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TRC_Preview.Abort - ") + e.Message());
    }
}
