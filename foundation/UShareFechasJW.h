#pragma once
// Date helpers shared by the suite's programs.
//
// TFechas: fixed-format conversions between dates and text and a few time computations.
// TPeriodos: month arithmetic and the named periods ("Mes Actual", "Trimestre Anterior", ...) that date pickers offer
// and turn into a from/to pair of dates.
//
// Both are collections of class functions and are never instantiated.

#include "platform/rtl/DateTime.h"

#include <QString>
#include <QStringList>

class TFechas {
public:
    TFechas() = delete;

    // "dd/mm/yyyy"
    static QString DateToStr(TDateTime Date);
    // "dd/mm/yyyy hh:nn:ss"
    static QString DateTimeToStr(TDateTime DateTime);
    // Parse with the short date format "dd/mm/yyyy" (the other settings are the program's); EConvertError on bad text.
    static TDateTime StrToDate(const QString& aDate);
    // Parse with the short date format "dd/mm/yyyy", date separator "/" and time separator ":".
    static TDateTime StrToDateTime(const QString& aDate);
    // "Enero" ... "Diciembre" for 1-12; "" otherwise.
    static QString MonthtoStr(int NumMonth);
    // Milliseconds since midnight of the time of day.
    static int GetTickinKSeconds(TDateTime Fecha);
    // Whole days, hours and minutes between the two moments.
    static void DiasHsMinTranscurridos(TDateTime FechaDesde, TDateTime FechasHasta, int& Dias, int& Hs, int& Min);
    // A number typed with "." or "," as decimal separator; 0 when it is not a number.
    static double StrToFloatCPanel(const QString& Str);
    // The text with its decimal separator normalised as StrToFloatCPanel does.
    static QString StrToFloatCPPanelStr(const QString& Str);
};

class TPeriodos {
public:
    TPeriodos() = delete;

    static TDateTime PrimerDiaDelMes(int Mes, int Anio);
    static TDateTime PrimerDiaDelMes(TDateTime FechaRef);
    static TDateTime UltimoDiaDelMes(int Mes, int Anio);
    static TDateTime UltimoDiaDelMes(TDateTime FechaRef);
    static TDateTime PrimerDiaDelAnio(TDateTime Date);
    static TDateTime UltimoDiaDelAnio(TDateTime Date);
    static int DaysOfMonth(TDateTime fech);
    static int DaysOfMonth(int y, int m);

    static void MesActual(TDateTime fecharef, TDateTime& Desde, TDateTime& Hasta);
    static void QuincenaActual(TDateTime fecharef, TDateTime& Desde, TDateTime& Hasta);
    static void SemanaActual(TDateTime fecharef, TDateTime& Desde, TDateTime& Hasta);
    static void TrimestreActual(TDateTime fecharef, TDateTime& Desde, TDateTime& Hasta);
    static void Semestre(TDateTime Fecha, TDateTime& FechaInicioSemestre, TDateTime& FechaFinSemestre);

    // The same day `Offset` months later at midnight, lowered to the month's last day when it does not exist there;
    // 0 when the target month is not a representable date.
    static TDateTime GoMonth(TDateTime Date, int Offset);
    static TDateTime GoYear(TDateTime Date, int Offset);

    // Whole months (years) from Fecha_Desde to Fecha_Hasta; 0 when Fecha_Hasta is before Fecha_Desde.
    static int MesesEnterosTranscurridos(TDateTime Fecha_Desde, TDateTime Fecha_Hasta);
    static int AniosEnterosTranscurridos(TDateTime Fecha_Desde, TDateTime Fecha_Hasta);

    // First day of the month written "mm/aaaa" ("m/aaaa" also accepted); 0 when it is not one.
    static TDateTime PeriodoMM_YYYYaDateTime(const QString& MM_YYYY);
    static TDateTime PeriodoMM_YYYYaDateTime(const QString& MM_YYYY, QString& error);

    // Limits of a named period relative to the current local date and time. An unknown name leaves Desde and Hasta
    // unchanged.
    static void GetLimites(const QString& Periodo, TDateTime& Desde, TDateTime& Hasta);
    // Limits of a named period (exact names of a shorter list) relative to FechaRef.
    static void GetLimites(const QString& Periodo, TDateTime FechaRef, TDateTime& Desde, TDateTime& Hasta);

    // The names offered to the user, in order.
    static QStringList GetListaPeriodos();
    // The first name in `items` whose limits today are exactly Desde and Hasta; "" when none.
    static QString GetTextoPorLimites(const QStringList& items, TDateTime Desde, TDateTime Hasta);

    // The rule behind the first GetLimites, with the reference moment given: false for an unknown name.
    static bool LimitesDePeriodo(const QString& Periodo, TDateTime R, TDateTime& Desde, TDateTime& Hasta);
};
