#pragma once
// Process-wide number and date formats. They never come from the C locale: the program fixes them at start-up
// and every formatting and parsing routine of platform/rtl reads them from here.

#include <QChar>
#include <QString>
#include <QStringList>

struct TFormatSettings {
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QString ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    QString LongDateFormat = QStringLiteral("dddd de MMMM de yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:mm");
    QString LongTimeFormat = QStringLiteral("hh:mm");
    QString TimeAMString = QStringLiteral("a.m.");
    QString TimePMString = QStringLiteral("p.m.");
    QStringList ShortMonthNames;  // 12 entries, January first
    QStringList LongMonthNames;   // 12 entries, January first
    QStringList ShortDayNames;    // 7 entries, Sunday first
    QStringList LongDayNames;     // 7 entries, Sunday first

    // The values the program sets at start-up (Spanish names, "." decimals, "," thousands).
    static TFormatSettings Defaults();
};

// The one process-wide instance, created with Defaults() on first use.
TFormatSettings& FormatSettings();

// Puts the process-wide instance back to Defaults() (tests).
void ResetFormatSettings();
