#pragma once
// The headless part of the date and period editors: the date edit's rules (TDateJw: the edit mask and the blank
// text, the text that shows a value, the reading of a typed text back into a value with the edit's failure
// messages, the spin steps over the selected part of the text, the two-digit fast completion) and TPeriod, the
// from and to dates of a named period around a reference date.
//
// Formats use the program's date letters (platform/rtl FormatDateTime: "mm" is minutes right after "hh"); a
// month period ("mm/yyyy") is read as the first day of its month.

#include "controls/core/uPeriodConst.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

#include <QFlags>
#include <QString>
#include <functional>
#include <optional>

enum TOpsEdition { oeDate = 0x1, oeTime = 0x2 };
Q_DECLARE_FLAGS(TOpsEditionSet, TOpsEdition)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpsEditionSet)

// What the rules read of the edit's properties.
struct TFormatosFecha {
    TOpsEditionSet OpsEdition = oeDate;
    bool EditPeriod = false;
    bool AllowAnyTime = false;
    QString DisplayDate = QStringLiteral("dd/mm/yyyy");
    QString DisplayTime = QStringLiteral("hh:mm");
    QString EditDate = QStringLiteral("dd/mm/yyyy");
    QString EditTime = QStringLiteral("hh:mm");
    QString MaskDate = QStringLiteral("00/00/0000");
    QString MaskTime = QStringLiteral("00:00");
    QString EditingMask;  // an explicit mask that overrides MaskDate/MaskTime

    bool Fecha() const { return OpsEdition.testFlag(oeDate); }
    bool Hora() const { return OpsEdition.testFlag(oeTime); }
};

// The failure numbers of the date edit.
namespace ZelvoCodigoFecha {
constexpr int Fecha = 1248;             // unreadable date, time or date-time
constexpr int Periodo = 1249;           // unreadable period
constexpr int CaracterInvalido = 1254;  // a key the mask refuses
constexpr int CadenaVacia = 0;          // an empty format or mask property
constexpr int RangoInvalido = 1250;     // a period's from date after its to date
constexpr int RangoFechas = 1379;       // a from/to edit pair out of order
}  // namespace ZelvoCodigoFecha

// The edit mask in the forms' syntax ("00/0000;1; "): EditingMask up to its first ";" when it is not blank,
// otherwise the masks of the edited parts; "" when there is none.
QString MascaraEdicion(const TFormatosFecha& f);

// The text of an empty field ("  /    " for "00/0000").
QString TextoVacio(const TFormatosFecha& f, const TFormatSettings& fs = FormatSettings());

// The text that shows a value: the blank text for Null or Unassigned; otherwise the edited parts, each with its
// display format (Pantalla) or its edit format. With AllowAnyTime the hours count whole days too (last two
// digits). A value that cannot be formatted gives "".
QString TextoFechaHora(const Variant& aValor, const TFormatosFecha& f, bool Pantalla,
                       const TFormatSettings& fs = FormatSettings());

// The word a message names the edited value with: "período", "fecha-hora", "hora" or "fecha".
QString PalabraTipo(const TFormatosFecha& f);

// The failure of reading aTexto: EZelvoControl 1249 "El período <texto> ingresado es inválido." for a period,
// else 1248 "La <palabra> <texto> ingresada es inválida."; its parameters are the word, "~" and the text.
[[noreturn]] void ErrorFechaInvalida(const TFormatosFecha& f, const QString& aTexto);

// The text a validation reads: the edit text, except that with a hidden time part (EsDateTime) an empty or long
// text stands for the value itself (the blank text when it is empty, the full date and time when the text is the
// value's short date).
QString TextoIngresado(const QString& aTextoEdicion, bool EsDateTime, const Variant& aValor, const TFormatosFecha& f,
                       const TFormatSettings& fs = FormatSettings());

// Reads a text that is not the blank text into a value; aActual is the value before (a time-only edit keeps its
// date). Throws EConvertError when the text is not a date, time or period.
TDateTime LeerFechaHora(const QString& aTexto, const TFormatosFecha& f, const Variant& aActual,
                        const TFormatSettings& fs = FormatSettings());

// A spin step over the selection [SelStart, SelStart + SelLength) of aTexto: the new text of the whole edit, or
// nothing when the text does not change. Throws EConvertError when the selection cannot be read (the caller puts
// the old text back).
std::optional<QString> PasoFechaHora(const QString& aTexto, int SelStart, int SelLength, bool Arriba,
                                     const TFormatosFecha& f, const TFormatSettings& fs = FormatSettings());

// The fast completion of two typed digits, aHoy being today: the day of the current month (at most its last day)
// or, for a period, the first day of that month of the current year (at most December); "0" and "00" count as 1.
// Nothing when the second key is not a digit.
std::optional<TDateTime> CompletarRapido(QChar aPrimero, QChar aSegundo, bool Periodo, TDateTime aHoy);

// The dates of a named period around a reference date. Writing DateFrom or DateTo makes the period the user's own
// ("Definido por el usuario"); every change is told to Control (the period combo), when there is one.
class TPeriod {
public:
    // A Null or Unassigned reference counts as today, as for the Reference setter.
    TPeriod(const Variant& aReference, TFunctionPeriod aPeriod);

    // The table's name of PeriodType; computes the dates and tells the combo.
    void ProcessPeriod();
    TFunctionPeriod PeriodType() const { return FPeriodType; }
    void SetPeriodType(TFunctionPeriod v);
    QString PeriodName() const { return FPeriodName; }
    Variant Reference() const { return FReference; }
    // Null becomes today's date.
    void SetReference(const Variant& v);
    Variant DateFrom() const { return FDateFrom; }
    // A one-day range at the value.
    void SetDateFrom(const Variant& v);
    Variant DateTo() const { return FDateTo; }
    // Refused with EZelvoControl 1250 "El rango (<desde> - <hasta>) es inválido." when the from date comes after
    // it; the period is then left as it was.
    void SetDateTo(const Variant& v);
    TDayOfWeekJw StartOfWeek() const { return FStartOfWeek; }
    void SetStartOfWeek(TDayOfWeekJw v) { FStartOfWeek = v; }
    // The reference without recomputing (the combo's choice sets today before the period).
    void PonerReferencia(const Variant& v) { FReference = v; }
    // The dates themselves, as the linked date edits write them (no check, no notice).
    void PonerDesde(const Variant& v) { FDateFrom = v; }
    void PonerHasta(const Variant& v) { FDateTo = v; }

    // The combo to tell.
    std::function<void(TPeriod&)> Control;

private:
    void Avisar();
    QString FPeriodName;
    Variant FReference;
    Variant FDateFrom;
    Variant FDateTo;
    TDayOfWeekJw FStartOfWeek = jwLunes;
    TFunctionPeriod FPeriodType = fpDefUser;
};
