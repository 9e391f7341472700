#pragma once
// The suite's dataset field classes:
//
// TDecimalFieldJW, a decimal column whose texts use the process's separators while the data layer works with the
// separators the machine had when the program started (given to the field; the process's own are never changed);
// TDateTimeFieldJw, a date, date-time, time or month-period column that reads typed texts with the program's date
// routines, refuses dates the database cannot hold, takes hour counts of 24 and more (AllowAnyTime) and fails with
// the library's EZelvoControl codes (1248, 1270, 1300, 1301); the data-aware edit reads AllowEmptyDate.
//
// What a column is (date, time, both, period) is read from its DisplayFormat, upper-cased.

#include "platform/dataset/Fields.h"

class TDecimalFieldJW : public TFMTBCDField {
public:
    // aDecimalDatos and aMilesDatos: the data layer's separators (data/UadoUtils StartupDecimalSeparator and
    // StartupThousandSeparator in the program).
    explicit TDecimalFieldJW(QChar aDecimalDatos = u'.', QChar aMilesDatos = u',');

    QChar DecimalDatos() const { return FDecimalDatos; }
    QChar MilesDatos() const { return FMilesDatos; }

    // The string value read with the process's decimal separator; 0 when empty.
    virtual double AsExtended() const;
    virtual void SetAsExtended(double v);

    void SetAsString(const QString& v) override;
    void SetAsVariant(const Variant& v) override;

protected:
    QString GetText(bool displayText) const override;

private:
    QChar FDecimalDatos;
    QChar FMilesDatos;
};

class TDateTimeFieldJw : public TDateTimeField {
public:
    TDateTimeFieldJw();

    bool AllowAnyTime() const { return FAllowAnyTime; }
    void SetAllowAnyTime(bool v) { FAllowAnyTime = v; }
    bool AllowEmptyDate() const { return FAllowEmptyDate; }
    void SetAllowEmptyDate(bool v) { FAllowEmptyDate = v; }
    const QString& EditFormat() const { return FEditFormat; }
    // Tells the field's controls.
    void SetEditFormat(const QString& v);

    bool IsADate() const;
    bool IsATime() const;
    bool IsADateTime() const;
    // Month and year, without day or hour.
    bool IsAPeriod() const;

    // Reads a typed text (see the class comment); failures keep the previous value.
    void SetAsString(const QString& v) override;

protected:
    QString GetText(bool displayText) const override;

private:
    [[noreturn]] void ErrorLectura(const QString& v) const;
    bool FAllowAnyTime = false;
    bool FAllowEmptyDate = true;
    QString FEditFormat;
};

// The text of a typed date read with a format: its date part (up to the first blank) serves as the short date
// format. EConvertError when it cannot be read.
TDateTime LeerConFormato(const QString& aTexto, const QString& aFormato, const TFormatSettings& fs = FormatSettings());
