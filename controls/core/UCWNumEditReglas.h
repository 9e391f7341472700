#pragma once
// The numeric edit's rules (TNumEditJw), free of widgets: the built edit format, the key filters, the sign toggle,
// the range check and the text conversions. Separators come from the process's format settings unless given.

#include "platform/rtl/FormatSettings.h"

#include <QChar>
#include <QString>

// Control characters the key filter knows (what Ctrl+letter, Backspace and Escape type).
namespace CaracterControl {
constexpr char16_t CtrlC = 0x03;
constexpr char16_t Retroceso = 0x08;
constexpr char16_t Enter = 0x0D;
constexpr char16_t CtrlV = 0x16;
constexpr char16_t CtrlX = 0x18;
constexpr char16_t Escape = 0x1B;
}  // namespace CaracterControl

// The edit format built from the number of decimals and the thousands separator. A MaxLength of 0 becomes 12
// (written back). MaxLength 12, 2 decimals, separator: "###,###,##0.00"; 0 decimals: "####,###,###".
QString BuildEditFormat(int& MaxLength, int DecimalPlaces, bool Separator);

// The format as the text writer uses it: every "9" becomes "#".
QString FormatoSinNueves(const QString& aFormato);

// First key filter: digits, "+", "-", the decimal separator (only when the selection holds it or the text has none
// yet), Ctrl+C, Ctrl+V, Ctrl+X, Escape and Backspace.
bool IsValidNumChar(QChar Key, const QString& Texto, const QString& Seleccion, QChar Decimal);

// Whether a candidate text fits the edit format: no more characters before the decimal separator than the format
// has before its ".", and no more after it than the format has after it. Signs and separators count.
bool DigitsFit(const QString& Candidato, const QString& EditFormat, QChar Decimal);

// Whether a typed or pasted text keeps to the edit's length: an edit with a format is bound by its digits alone
// (DigitsFit); one without, by MaxLength characters (0: no bound). The bound is the typing's only: a number the
// program writes into the edit is shown whole, however long its formatted text.
bool CabeEnElLargo(const QString& Candidato, const QString& EditFormat, int MaxLength);

// The text with the selection [SelStart, SelStart + SelLength) replaced by Insertado.
QString TextoCandidato(const QString& Texto, int SelStart, int SelLength, const QString& Insertado);

// The sign key: a text holding a sign loses that sign, any other gets the typed sign in front.
QString AlternarSigno(const QString& Texto, QChar Signo);

// The range check: raises EZelvoControl 1245, 1246 or 1247 with the numbers printed with Decimales decimals.
// MinValue and MaxValue alone never fail.
void CheckRange(double x, int Decimales, double MinValue, double MaxValue, bool CheckMinRange, bool CheckMaxRange);

// The number a text holds, read with the decimal separator; 0 for an empty or unreadable text.
double LeerNumero(const QString& Texto, const TFormatSettings& fs = FormatSettings());
// The number written with the format, or as general decimal text when the format is empty.
QString FormatearNumero(double x, const QString& Formato, const TFormatSettings& fs = FormatSettings());
// The text without thousands separators; "0" when empty.
QString TextoSinMiles(const QString& Texto, const TFormatSettings& fs = FormatSettings());
