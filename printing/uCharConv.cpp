/*
 * Repairs or converts Spanish text between the Windows and DOS code pages in two independent ways.
 * The Transform functions swap the few characters of Tabla and leave the rest alone; the Conv
 * functions reinterpret each character through Cp850 and the Windows-1252 codec. EsImagenDos
 * decides from the text itself whether the table should be applied. There is no shared state: the
 * input is left as it is and a new string returned.
 */
#include "printing/uCharConv.h"

#include "platform/rtl/Codecs.h"

#include <array>
#include <utility>

namespace {

// Windows letter, its DOS form.
constexpr std::array<std::pair<char16_t, char16_t>, 13> Tabla{{
    {186, 167},
    {190, 243},
    {209, 165},
    {216, 157},
    {220, 0x0161},
    {225, 160},
    {233, 0x201A},
    {237, 161},
    {241, 164},
    {243, 162},
    {244, 0x201C},
    {250, 163},
    {252, 129},
}};

// Code page 850, bytes 0x80 to 0xFF.
constexpr char16_t Cp850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Characters outside the table pass unchanged. Toward Windows, 162 ("¢") becomes 243 ("ó").
QString Reemplazar(const QString& s, bool aHaciaDos)
{
    QString out = s;
    for (QChar& c : out)
        for (const auto& [win, dos] : Tabla)
            if (c.unicode() == (aHaciaDos ? win : dos)) {
                c = QChar(aHaciaDos ? dos : win);
                // One replacement per character: without the break, 190 going to DOS would become
                // 243 and then, by a later pair, 162.
                break;
            }
    return out;
}

}  // namespace

QString TCharConv::TransformToDos(const QString& s) { return Reemplazar(s, true); }

QString TCharConv::TransformToWin(const QString& s) { return Reemplazar(s, false); }

QString TCharConv::TransformToWinFormularios(const QString& s)
{
    QString out = TransformToWin(s);
    // Done after the table and on each "?", so a real question mark changes as well.
    out.replace(u'?', QChar(233));
    return out;
}

// "¢" is byte 0xA2 in Windows-1252; position 0x22 of Cp850 holds "ó".
QString TCharConv::ConvDosToWin(const QString& s)
{
    const QByteArray bytes = EncodeCp1252(s);
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        // char may be signed: 0xA2 would be negative, pass as ASCII and never reach the table.
        const quint8 u = quint8(b);
        out += u < 0x80 ? QChar(u) : QChar(Cp850[u - 0x80]);
    }
    return out;
}

QString TCharConv::ConvWinToDos(const QString& s)
{
    QByteArray bytes;
    bytes.reserve(s.size());
    for (QChar c : s) {
        if (c.unicode() < 0x80) {
            bytes.append(char(c.unicode()));
            continue;
        }
        char b = '?';
        // Reverse search in the same table: "ó" is found at 34, giving byte 0xA2, which reads as
        // "¢" in Windows-1252. A character that is not found keeps the "?".
        for (int i = 0; i < 128; ++i)
            if (Cp850[i] == c.unicode()) {
                b = char(0x80 + i);
                break;
            }
        bytes.append(b);
    }
    return DecodeCp1252(bytes);
}

bool EsImagenDos(const QString& aImagen)
{
    static const QString formasDos = QStringLiteral(u"\u00A0\u201A\u00A1\u00A2\u201C\u00A3\u00A4\u00A5\u00A7");
    static const QString letrasWin = QStringLiteral(u"áéíóúñÑ");
    bool dos = false;
    // The whole text is read even after a DOS form turned up, because one Windows letter later on
    // still overrules it. "Direcci¢n" gives true, "¡Dirección" false, plain ASCII false.
    for (QChar c : aImagen) {
        if (letrasWin.contains(c))
            return false;
        dos = dos || formasDos.contains(c);
    }
    return dos;
}

QString SolucionCompatibilidad_930_950(const QString& aImagen)
{
    return EsImagenDos(aImagen) ? TCharConv::TransformToWin(aImagen) : aImagen;
}
