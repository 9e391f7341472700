// The suite's field classes over a memory table.

#include "controls/core/UEZelvoControl.h"
#include "controls/core/uFieldsJW.h"
#include "platform/dataset/MemData.h"
#include "platform/dataset/StringTimeField.h"

#include <gtest/gtest.h>

namespace {

// Feeds typed text to date, decimal and time fields in a memory table and checks the stored value,
// the shown text and the error raised. Tabla creates the columns, then opens the table and appends
// a row, so the fields have a record to write to. Falla turns an EZelvoControl into a code and
// parameters that can be compared. Steps within a test share that one row, so later checks depend
// on values left by earlier ones.
struct Tabla {
    TMemData t;
    TDateTimeFieldJw* Fecha = nullptr;
    TDateTimeFieldJw* Periodo = nullptr;
    TDateTimeFieldJw* Horas = nullptr;
    TDecimalFieldJW* Monto = nullptr;
    TStringTimeField* Hora = nullptr;
    Tabla()
    {
        Fecha = t.AddField<TDateTimeFieldJw>(QStringLiteral("FECHA"));
        Fecha->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        Periodo = t.AddField<TDateTimeFieldJw>(QStringLiteral("PERIODO"));
        Periodo->SetDisplayFormat(QStringLiteral("mm/yyyy"));
        Horas = t.AddField<TDateTimeFieldJw>(QStringLiteral("HORAS"));
        Horas->SetDisplayFormat(QStringLiteral("hh:nn"));
        // Set on this column alone, which later takes "25:15", more than a day has.
        Horas->SetAllowAnyTime(true);
        Monto = t.AddField<TDecimalFieldJW>(QStringLiteral("MONTO"));
        Hora = t.AddField<TStringTimeField>(QStringLiteral("HORA_COMP"));
        // Six characters hold hours, minutes and seconds without colons, as in "070503".
        Hora->SetSize(6);
        t.Open();
        t.Append();
    }
};

// The failure of a text: its code and parameters ("" and -1 when it was taken).
std::pair<int, QString> Falla(TField* f, const QString& texto)
{
    try {
        f->SetText(texto);
    } catch (const EZelvoControl& e) {
        // Only this exception type is translated; any other leaves the function and fails the
        // test.
        return {e.ErrorCode, e.MessageParameters};
    }
    return {-1, QString()};
}

}  // namespace

TEST(ControlesCampos, FechaHoraYPeriodo)
{
    Tabla d;
    d.Periodo->SetText(QStringLiteral("12/2020"));
    // A period has no day, so the first of the month is stored.
    EXPECT_EQ(d.Periodo->AsDateTime(), EncodeDate(2020, 12, 1));
    EXPECT_EQ(d.Periodo->Text(), QStringLiteral("12/2020"));
    EXPECT_TRUE(d.Periodo->IsAPeriod());
    EXPECT_FALSE(d.Fecha->IsAPeriod());

    struct Caso {
        TDateTimeFieldJw* Campo;
        const char* Texto;
        int Codigo;
        const char* Parametros;
    };
    // The parameters are joined by "~": the kind of value, then the rejected text. 01/01/1700
    // exists in the calendar but is still refused, with a code of its own and no parameters.
    const Caso casos[] = {
        {d.Periodo, "13/2020", 1301, "del período"},
        {d.Fecha, "31/02/2020", 1248, "fecha~31/02/2020"},
        {d.Fecha, "01/01/1700", 1270, ""},
        {d.Horas, "xx:10", 1301, "de hora"},
    };
    for (const Caso& c : casos) {
        const auto [codigo, parametros] = Falla(c.Campo, QString::fromUtf8(c.Texto));
        EXPECT_EQ(codigo, c.Codigo) << c.Texto;
        EXPECT_EQ(parametros, QString::fromUtf8(c.Parametros)) << c.Texto;
    }
    // The field keeps its value after a failure.
    EXPECT_EQ(d.Periodo->AsDateTime(), EncodeDate(2020, 12, 1));
    try {
        d.Fecha->SetText(QStringLiteral("31/02/2020"));
    } catch (const EZelvoControl& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La fecha 31/02/2020 ingresada es inválida"));
    }
    // The display format also decides how errors name the value: with a time part, "fecha" becomes
    // "fecha-hora".
    d.Fecha->SetDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    EXPECT_EQ(Falla(d.Fecha, QStringLiteral("x")).second, QStringLiteral("fecha-hora~x"));

    // Hour counts of 24 and more.
    d.Horas->SetText(QStringLiteral("25:15"));
    // Whole days go to the integer part: 25:15 is 1 day plus 1:15, about 1.0521, and the display
    // turns it back into 25 hours.
    EXPECT_DOUBLE_EQ(d.Horas->AsDateTime(), 1 + EncodeTime(1, 15, 0, 0));
    EXPECT_EQ(d.Horas->DisplayText(), QStringLiteral("25:15"));

    // An empty text clears the field, unless the field refuses it.
    d.Fecha->SetText(QString());
    EXPECT_TRUE(d.Fecha->IsNull());
    // Refuses a clear. The pointer is tested first because it may be null when no value is being
    // validated.
    d.Periodo->OnValidate = [](TField* f) {
        if (f->ValidatingValue() && f->ValidatingValue()->IsClear())
            throw EDatabaseError(QStringLiteral("vacío"));
    };
    // The handler's refusal reaches the caller as an EZelvoControl with code 1300, and the old
    // date stays.
    EXPECT_EQ(Falla(d.Periodo, QString()).first, 1300);
    EXPECT_EQ(d.Periodo->AsDateTime(), EncodeDate(2020, 12, 1));
    // With a mask, an untouched entry still holds the "/" and blanks. It must count as empty and
    // meet the same refusal.
    d.Periodo->SetEditMask(QStringLiteral("00/0000;1; "));
    EXPECT_EQ(Falla(d.Periodo, QStringLiteral("  /    ")).first, 1300);
}

TEST(ControlesCampos, DecimalConSeparadoresDelInicio)
{
    // The data layer started with "," as its decimal separator; the process shows ".".
    TDecimalFieldJW coma(u',', u'.');
    EXPECT_TRUE(coma.ValidChars().contains(u'.'));
    EXPECT_FALSE(coma.ValidChars().contains(u','));

    TMemData t2;
    // Built by hand because the separators go to the constructor. The table takes ownership, and f
    // is only a plain pointer to the field.
    auto f = static_cast<TDecimalFieldJW*>(t2.AddField(std::make_unique<TDecimalFieldJW>(u',', u'.')));
    f->SetFieldName(QStringLiteral("M"));
    f->SetDisplayFormat(QStringLiteral("#,##0.00;(#,##0.00)"));
    t2.Open();
    t2.Append();
    // The comma is dropped as a thousands separator and the point read as the decimal one, giving
    // 1234.5; the format then pads it to two decimals.
    f->SetText(QStringLiteral("1,234.5"));
    EXPECT_EQ(f->AsVariant(), Variant::FromDecimal(QStringLiteral("1234.5")));
    EXPECT_EQ(f->DisplayText(), QStringLiteral("1,234.50"));
    EXPECT_DOUBLE_EQ(f->AsExtended(), 1234.5);
    f->SetAsExtended(-2.25);
    EXPECT_EQ(f->DisplayText(), QStringLiteral("-2.25"));  // the first section only
    EXPECT_THROW(f->SetText(QStringLiteral("1a")), std::exception);
    // The process-wide separators must still be these after all the conversions, including the one
    // that threw.
    EXPECT_EQ(FormatSettings().DecimalSeparator, u'.');
    EXPECT_EQ(FormatSettings().ThousandSeparator, u',');
    EXPECT_EQ(f->AsExtended(), -2.25);
}

TEST(ControlesCampos, HoraEnTexto)
{
    Tabla d;
    // What a typed time stores (the core keeps "10:30" as 103000: the minutes are not lost).
    const std::pair<const char*, const char*> casos[] = {
        {"7:5:3", "070503"}, {"10:30", "103000"}, {" 8 : 1 ", "080100"}, {"1030", "1030"}, {"", ""}};
    for (const auto& [texto, guardado] : casos) {
        d.Hora->SetAsString(QString::fromLatin1(texto));
        // The qualified call bypasses any override in the field's class and so reads the text as
        // stored. Each part is padded to two digits and missing seconds become 00, while "1030",
        // having no colon, is kept as typed.
        EXPECT_EQ(d.t.FieldByName(QStringLiteral("HORA_COMP"))->TField::AsVariant().ToString(),
                  QString::fromLatin1(guardado))
            << texto;
    }
    d.Hora->SetAsString(QStringLiteral("7:5:3"));
    EXPECT_EQ(d.Hora->AsString(), QStringLiteral("07:05:03"));
    // The hour 24 is out of range here, unlike in the hour-count field, and the previous time
    // survives.
    EXPECT_THROW(d.Hora->SetAsString(QStringLiteral("24:00:00")), Exception);
    EXPECT_EQ(d.Hora->AsString(), QStringLiteral("07:05:03"));
}
