#pragma once
// Dates and times of the program: TDateTime counts days since 30 December 1899 as a double, the fraction being the
// time of day. For values before that day the date part is the value truncated toward zero and the time of day is
// the absolute fraction (-1.25 is 29 December 1899 at 06:00). Decoding rounds to the nearest millisecond, so an
// encoded time always decodes back to itself.
//
// Formatting and parsing read the format settings passed in (the process-wide ones by default), never the C locale.
// The current time comes from a replaceable clock so that rules that depend on "now" can be tested.

#include "platform/rtl/FormatSettings.h"

#include <QDateTime>
#include <QString>
#include <functional>

using TDateTime = double;

// 30 December 1899, the day numbered 0.
inline constexpr TDateTime DateEpoch = 0.0;
inline constexpr int HoursPerDay = 24;
inline constexpr int MinsPerDay = 24 * 60;
inline constexpr int SecsPerDay = 24 * 60 * 60;
inline constexpr qint64 MSecsPerDay = 24LL * 60 * 60 * 1000;

// --- Calendar ---------------------------------------------------------------------------------------------------

bool IsLeapYear(int year);
// Days of month m (1-12) of year y; 0 when the month is out of range.
int DaysInAMonth(int y, int m);
// Days of the year: 365 or 366.
int DaysInAYear(int y);

// --- Encoding and decoding ------------------------------------------------------------------------------------------

// Valid dates run from 1 January 0001 to 31 December 9999. EncodeDate throws EConvertError on an invalid date.
bool TryEncodeDate(int y, int m, int d, TDateTime& date);
TDateTime EncodeDate(int y, int m, int d);

// Valid times: h 0-23, n 0-59, s 0-59, ms 0-999.
// EncodeTime throws EConvertError on an invalid time.
bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& time);
TDateTime EncodeTime(int h, int n, int s, int ms);

// Joins a date and a time of day, respecting the sign convention of dates before the epoch.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
bool TryEncodeDateTime(int y, int m, int d, int h, int n, int s, int ms, TDateTime& value);
TDateTime EncodeDateTime(int y, int m, int d, int h, int n, int s, int ms);

// A value outside the valid range (or not a number) decodes to y = m = d = 0; its time still decodes.
void DecodeDate(TDateTime value, int& y, int& m, int& d);
void DecodeTime(TDateTime value, int& h, int& n, int& s, int& ms);
void DecodeDateTime(TDateTime value, int& y, int& m, int& d, int& h, int& n, int& s, int& ms);

// 1 = Sunday ... 7 = Saturday; 0 for a value outside the valid range.
int DayOfWeek(TDateTime value);

// Date part (midnight of the same day) and time part (the time of day, 0 <= t < 1).
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);

// The same day of the month `months` months later (earlier when negative), lowered to the month's last day when it
// does not exist there; the time of day is kept.
TDateTime IncMonth(TDateTime value, int months = 1);

// --- Clock ----------------------------------------------------------------------------------------------------------

// The current local date and time, and today's date at midnight, from the clock in use.
TDateTime Now();
TDateTime Date();
TDateTime Time();
// Replaces the clock (tests). An empty function restores the system clock.
void SetClock(std::function<TDateTime()> clock);
// Puts the system clock back.
void ResetClock();

// --- Text -----------------------------------------------------------------------------------------------------------

// Format letters, case-insensitive: c, d, dd, ddd, dddd, ddddd (short date), dddddd (long date), m, mm, mmm, mmmm
// (minutes when right after h/hh), yy, yyyy, h, hh, n, nn, s, ss, z, zzz, t (short time), tt (long time), am/pm, a/p,
// ampm, "/" (date separator), ":" (time separator), and literals between '..' or "..". An empty format means "c".
// The word "de" standing alone (not touching other letters) is copied as text, so the long date
// "dddd de MMMM de yyyy" reads "viernes de Marzo de 2021".
QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs = FormatSettings());

QString DateToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());
QString TimeToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());
QString DateTimeToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());

// Parsing follows the order of day, month and year in the short date format and the date and time separators.
// A two-digit year falls within 50 years of the current year; a missing year is the current year. Seconds may
// carry a fraction after the decimal separator ("10:30:15.25" is 250 ms).
// Errors: EConvertError "'<text>' no es una fecha válida", "'<text>' no es una hora válida",
// "'<text>' no es una fecha y hora válida".
bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& fs = FormatSettings());
bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& fs = FormatSettings());
bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDate(const QString& text, const TFormatSettings& fs = FormatSettings());
TDateTime StrToTime(const QString& text, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDateTime(const QString& text, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDateDef(const QString& text, TDateTime def, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDateTimeDef(const QString& text, TDateTime def, const TFormatSettings& fs = FormatSettings());

// --- Qt -------------------------------------------------------------------------------------------------------------

// Wall-clock conversions: the fields are carried over as they are, without any time-zone shift. ToQDateTime gives a
// local-time QDateTime (an invalid one for a value outside the valid range); FromQDateTime reads the date and time
// fields of the value as given (0 for an invalid QDateTime).
QDateTime ToQDateTime(TDateTime value);
TDateTime FromQDateTime(const QDateTime& value);
QDate ToQDate(TDateTime value);
TDateTime FromQDate(const QDate& value);
