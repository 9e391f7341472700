/*
 * Holds the process-wide font sizes for print, answers lookups between printers, ports and paper
 * codes, and turns box-drawing codes into line segments. SetearHoja probes the printer, reads its
 * paper code and stores the computed sizes in one shared struct, which the Size functions read, so
 * it has to run before them. Port lookups in both directions go through ConvertLptToPort, so a
 * redirected port is compared and reported as its network path. For box characters, the neighbour
 * test and the segment geometry are separate steps that rely on the same code sets.
 */
#include "printing/uDrawGraphic.h"

#include "printing/uPrinter.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/print/Printers.h"
#include "platform/rtl/RegistryStore.h"

#include <QSizeF>

#include <cmath>

namespace {

// The one copy of the sizes, created on the first call. It is returned by reference, so SetearHoja
// and ResetTamaniosHoja replace all three values through it.
TTamaniosHoja& Tamanios()
{
    static TTamaniosHoja t;
    return t;
}

struct PaperRow {
    int Code;
    double Width;
    double Length;
};

// Millimetres, width then length, by paper code.
constexpr PaperRow PaperTable[] = {
    {0, 215.9, 279.4},  {1, 215.9, 279.4},  {2, 215.9, 279.4},  {3, 279.4, 431.8},  {4, 431.8, 279.4},
    {5, 215.9, 355.6},  {6, 139.7, 215.9},  {7, 190.5, 254.0},  {8, 297, 420},      {9, 210, 297},
    {10, 210, 297},     {11, 148, 210},     {12, 250, 354},     {13, 182, 257},     {14, 215.9, 330.2},
    {15, 215, 275},     {16, 254, 355.6},   {17, 279.4, 431.8}, {18, 215.9, 279.0}, {19, 98.43, 225.4},
    {20, 104.8, 241.3}, {21, 114.3, 263.5}, {22, 101.6, 279.4}, {23, 127, 292.1},   {24, 100, 100},
    {25, 100, 100},     {26, 100, 100},
};

// Codes whose segments in SegmentosCaracterGrafico reach the right edge of the cell. Keep both in
// step, or a neighbour will be judged by a line that is not drawn.
bool ConnectsRight(ushort c) { return (c >= 192 && c <= 216) || c == 218; }

// Codes whose segments start at the left edge of the cell, the counterpart of ConnectsRight. 186
// is left out because it is only a vertical.
bool ConnectsLeft(ushort c)
{
    return (c >= 180 && c <= 185) || (c >= 187 && c <= 191) || c == 193 || c == 194 || c == 196 || c == 197 ||
           c == 202 || c == 203 || (c >= 205 && c <= 210) || (c >= 215 && c <= 217);
}

bool In(ushort c, std::initializer_list<int> codes)
{
    for (int v : codes)
        if (c == v)
            return true;
    return false;
}

}  // namespace

// ---- Print sizes ------------------------------------------------------------------------------------------------

int SizeComprimido() { return Tamanios().Comprimido; }
int SizeNormal() { return Tamanios().Normal; }
int SizeExpandido() { return Tamanios().Expandido; }

// Works only from its arguments, with no printer access. For example, a reachable printer with
// code 9 and arguments 0, 10, 0 gives 6, 10, 23.
TTamaniosHoja CalcularTamaniosHoja(bool aImpresoraAlcanzable, int aCodigoPapel, int Comprimido, int Normal,
                                   int Expandido)
{
    TTamaniosHoja t;
    if (aImpresoraAlcanzable && aCodigoPapel == 9)
        t = {6, 11, 23};
    else
        t = {7, 12, 24};
    if (Comprimido != 0)
        t.Comprimido = Comprimido;
    if (Normal != 0)
        t.Normal = Normal;
    if (Expandido != 0)
        t.Expandido = Expandido;
    return t;
}

void SetearHoja(int Comprimido, int Normal, int Expandido)
{
    ManagedLog().Write(ltStart, QStringLiteral("SetearHoja"));
    int code = 0;
    // The paper is read only if the probe succeeds. If either step fails, reachable is false and
    // the paper code has no effect on the sizes.
    const bool reachable = CanAccessDefaultPrinter() && SetPrinterJW(code);
    Tamanios() = CalcularTamaniosHoja(reachable, code, Comprimido, Normal, Expandido);
    ManagedLog().Write(ltDown, QStringLiteral("SetearHoja"));
}

void ResetTamaniosHoja() { Tamanios() = TTamaniosHoja(); }

bool SetPrinterJW(int& aCodigoPapel)
{
    ManagedLog().Write(ltStart, QStringLiteral("SetPrinterJW"));
    const bool ok = Printer().PaperCode(aCodigoPapel);
    if (!ok)
        ManagedLog().Write(ltError, QStringLiteral("SetPrinterJW: no se pudo leer el papel de la impresora"));
    ManagedLog().Write(ltDown, QStringLiteral("SetPrinterJW"));
    return ok;
}

// ---- Printers ---------------------------------------------------------------------------------------------------

bool CanAccessDefaultPrinter()
{
    ManagedLog().Write(ltStart, QStringLiteral("CanAccessDefaultPrinter"));
    bool ok = false;
    try {
        double w = 0, l = 0;
        // The dimensions are discarded; reading them only proves that the printer answers. The
        // emptiness tests come first, so the paper is not queried without a selected printer.
        ok = !Printer().Printers().isEmpty() && !Printer().PrinterName().isEmpty() && Printer().PaperDimensionMm(w, l);
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("CanAccessDefaultPrinter: ") + e.Message());
        ok = false;
    }
    ManagedLog().Write(ltDown, QStringLiteral("CanAccessDefaultPrinter"));
    return ok;
}

QString ObtenerImpresoraPorDefecto()
{
    if (!CanAccessDefaultPrinter())
        return QString();
    return print::DefaultPrinter().left(200);
}

QString ObtenerPuertoDeImpresora(const QString& Impresora)
{
    print::PrinterInfo info;
    if (!print::FindPrinter(Impresora.trimmed(), info))
        return QString();
    return ConvertLptToPort(info.DeviceUri);
}

QString ObtenerDriverDeImpresora(const QString& Impresora)
{
    print::PrinterInfo info;
    return print::FindPrinter(Impresora.trimmed(), info) ? info.MakeAndModel : QString();
}

void ObtenerImpresoraDePuerto(const QString& Destino, QString& Impresora)
{
    // Cleared before Destino is read, so the two arguments must be different strings.
    Impresora.clear();
    const QString destino = Destino.toUpper();
    // Without a separator both searches give -1, so nombre is the whole text; "\\SRV\HP1" gives
    // "HP1".
    const qsizetype cut = std::max(destino.lastIndexOf(u'\\'), destino.lastIndexOf(u'/'));
    const QString nombre = destino.mid(cut + 1);
    const QList<print::PrinterInfo> list = print::Printers();
    for (const print::PrinterInfo& p : list) {
        QString port = p.DeviceUri.toUpper();
        if (port.endsWith(u':'))
            port.chop(1);
        if (port == destino) {
            Impresora = p.Name;
            return;
        }
    }
    // A second pass, so that a direct port match anywhere in the list beats a redirected port or a
    // name match. The colon is kept here, so a destination "LPT1:" still matches a port "LPT1:".
    // Within a pass the first printer listed wins.
    for (const print::PrinterInfo& p : list)
        if (ConvertLptToPort(p.DeviceUri).toUpper() == destino || p.Name.toUpper() == nombre) {
            Impresora = p.Name;
            return;
        }
}

QString ConvertLptToPort(const QString& Puerto)
{
    if (!Puerto.startsWith(QStringLiteral("LPT"), Qt::CaseInsensitive))
        return Puerto;
    ManagedLog().Write(ltStart, QStringLiteral("ConvertLptToPort"));
    QString result = Puerto;
    try {
        TRegistry reg(HKEY_CURRENT_USER);
        // Four characters drop the trailing colon: "LPT1:" looks up the key for "LPT1".
        if (reg.OpenKeyReadOnly(QStringLiteral("\\Network\\") + Puerto.left(4))) {
            const QString remote = reg.ReadString(QStringLiteral("RemotePath"));
            if (!remote.isEmpty())
                result = remote;
        }
    } catch (const Exception&) {
        // errors leave the port unchanged
    }
    ManagedLog().Write(ltDown, QStringLiteral("ConvertLptToPort"));
    return result;
}

// ---- Paper ------------------------------------------------------------------------------------------------------

bool PaperTableMm(int aCodigoPapel, double& aWidth, double& aLength)
{
    // On a miss the output arguments keep their previous values.
    for (const PaperRow& r : PaperTable)
        if (r.Code == aCodigoPapel) {
            aWidth = r.Width;
            aLength = r.Length;
            return true;
        }
    return false;
}

int PaperCodeForSize(double aWidthMm, double aLengthMm)
{
    // Sorting the sides makes orientation irrelevant: 297 x 210 becomes 210 x 297, fails code 1 on
    // width and matches code 9.
    const double w = std::min(aWidthMm, aLengthMm), l = std::max(aWidthMm, aLengthMm);
    // The usual name of each size first (letter before "letter small" and "note", A4 before "A4 small").
    static constexpr int order[] = {1, 9, 5, 14, 8, 11, 12, 13, 7, 6, 3, 15, 16, 19, 20, 21, 22, 23, 18};
    // The first match within tolerance wins, so order matters where sizes nearly coincide. A sheet
    // of 215.9 x 279 gives 1, while 215.9 x 278.2 is 1.2 mm off code 1 and falls through to 18.
    for (int code : order) {
        double tw = 0, tl = 0;
        PaperTableMm(code, tw, tl);
        if (std::abs(std::min(tw, tl) - w) <= 1.0 && std::abs(std::max(tw, tl) - l) <= 1.0)
            return code;
    }
    // Sizes outside the list get Qt's closest standard page, used only if that page has a Windows
    // paper code.
    const QPageSize qt(QSizeF(w, l), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return qt.id() != QPageSize::Custom && qt.windowsId() > 0 ? qt.windowsId() : 256;
}

QPageSize PageSizeForPaperCode(int aCodigoPapel)
{
    double w = 0, l = 0;
    // The table is asked first, so its measurements take precedence over Qt's for the codes it
    // holds.
    if (PaperTableMm(aCodigoPapel, w, l))
        return QPageSize(QSizeF(w, l), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    const QPageSize::PageSizeId id = QPageSize::id(aCodigoPapel);
    return id == QPageSize::Custom ? QPageSize(QPageSize::A4) : QPageSize(id);
}

// ---- Box-drawing characters -------------------------------------------------------------------------------------

bool TDrawGraphic::CanDrawGraphicChar(const QString& Cadena, int pos)
{
    if (pos < 1 || pos > Cadena.size())
        return false;
    const ushort c = Cadena[pos - 1].unicode();
    // A missing neighbour counts as 0, which connects to neither side, so a corner at the end of
    // the text needs its line on the inner side.
    const ushort prev = pos >= 2 ? Cadena[pos - 2].unicode() : 0;
    const ushort next = pos < Cadena.size() ? Cadena[pos].unicode() : 0;
    if (c == 179 || c == 196)
        return true;
    // These shapes extend to both sides and need both neighbours to connect. In "AÑO" the 209 has
    // letters around it, so it stays a letter.
    if (In(c, {193, 194, 197, 202, 203, 205, 206, 207, 208, 209, 210, 215, 216}))
        return ConnectsRight(prev) && ConnectsLeft(next);
    // Shapes with only a left arm depend on the previous character: 191 after 196 is drawn.
    if ((c >= 180 && c <= 185) || (c >= 187 && c <= 191) || c == 217)
        return ConnectsRight(prev);
    // Shapes with only a right arm depend on the next character: 218 before 196 is drawn.
    if (In(c, {192, 195, 198, 199, 200, 201, 204, 211, 212, 213, 214, 218}))
        return ConnectsLeft(next);
    return false;
}

bool EsCaracterGrafico(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 179 && u <= 186) || (u >= 188 && u <= 218);
}

QList<QLine> SegmentosCaracterGrafico(int c, int X, int Y, int w, int h, int aAltoLinea)
{
    // With a line height of 15 and h = 7, the bottom is Y + 15, the top of the next line, where 2h
    // would stop one pixel short.
    const int bottom = Y + (aAltoLinea < 0 ? 2 * h : aAltoLinea);
    // Arms meet at the cell's centre, (X + w, Y + h); a full-width line runs to X + 2w.
    const auto H = [&](int x1, int x2) { return QLine(x1, Y + h, x2, Y + h); };
    const auto V = [&](int y1, int y2) { return QLine(X + w, y1, X + w, y2); };
    const auto is = [c](std::initializer_list<int> codes) { return In(ushort(c), codes); };
    if (is({179, 186}))
        return {V(bottom, Y)};
    if (is({180, 181, 182, 185}))
        return {H(X, X + w), V(bottom, Y)};
    // The lower arm runs up from the bottom and ends one pixel below the horizontal, which already
    // covers the meeting point.
    if (is({183, 184, 187, 191}))
        return {H(X, X + w), V(bottom, Y + h + 1)};
    if (is({188, 189, 190, 217}))
        return {V(Y + h, Y), H(X, X + w)};
    if (is({192, 200, 211, 212}))
        return {V(Y + h, Y), H(X + w, X + 2 * w)};
    if (is({193, 202, 207, 208}))
        return {H(X, X + 2 * w), V(Y + h, Y)};
    if (is({194, 203, 209, 210}))
        return {H(X, X + 2 * w), V(bottom, Y + h + 1)};
    if (is({195, 198, 199, 204}))
        return {H(X + w, X + 2 * w), V(bottom, Y)};
    if (is({196, 205}))
        return {H(X, X + 2 * w)};
    if (is({197, 206, 215, 216}))
        return {H(X, X + 2 * w), V(bottom, Y)};
    // With X = Y = 0, w = 4, h = 7 and line height 15, this gives (4,7) to (8,7) and (4,15) to
    // (4,8).
    if (is({201, 213, 214, 218}))
        return {H(X + w, X + 2 * w), V(bottom, Y + h + 1)};
    return {};
}
