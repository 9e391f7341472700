#pragma once
// TStringTimeField: a text column that keeps a time of day as six digits "hhmmss" and shows it as "hh:mm:ss".
//
//   AsString     "103000" reads "10:30:00" (an empty text stays empty)
//   SetAsString  "10:30" stores "103000", "7:5:3" stores "070503"; a text without ":" is stored as given;
//                hours above 23, minutes or seconds of 60 or more, or parts that are not numbers raise
//                "El valor no corresponde a una hora válida." and keep the previous value
//   AsVariant    a stored six-character text reads as a time of day (a Date variant); anything else as stored
//   AsDateTime   the "hh:mm:ss" text read as a time (0 for an empty field)
//   SetAsDateTime / SetAsVariant with a date-time value or a text readable as one: stored as "hhmmss"; numbers
//                are refused with "El valor ingresado debe ser de tipo TDatetime"; Null and Empty clear the field
//
// The table datasets recognise this class and compare its values as date-times.

#include "platform/dataset/Fields.h"

class TStringTimeField : public TStringField {
public:
    TStringTimeField();

    QString AsString() const override;
    void SetAsString(const QString& v) override;
    TDateTime AsDateTime() const override;
    void SetAsDateTime(TDateTime v) override;
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& v) override;

    // The six-digit form of a "h:m:s" text (the rule of SetAsString, without storing it).
    static QString StoredForm(const QString& text);
};
