// The term localiser and the edit masks on the data grid and on dataset fields.

#include "ControlesPrueba.h"

#include "controls/UCWDBGridJw.h"
#include "foundation/UEdicion.h"
#include "gui/UInternacionalizacion.h"
#include "gui/uAplicarMascaras.h"
#include "platform/dataset/MemData.h"

#include <QHeaderView>
#include <QLineEdit>

using namespace controlesprueba;

namespace {

TEdicion Edicion()
{
    return TEdicion(QStringLiteral("dd/mm/yyyy"), QStringLiteral("#,##0.000"), QStringLiteral("#,##0.00"),
                    QStringLiteral("#,##0.0000"), QStringLiteral("#,##0.00"), QStringLiteral("#,##0.00"),
                    QStringLiteral("#,##0.0000"), QString(), 9999999999.999, 99999999999.99, 999999999.9999,
                    99999999999.99, 99999999999.99, 999999999.9999, 0);
}

// A currency edit of the pack, as the mask application sees it: its formats in two properties.
class TcxCurrencyEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString DisplayFormat MEMBER DisplayFormat)
    Q_PROPERTY(QString EditFormat MEMBER EditFormat)
public:
    using QLineEdit::QLineEdit;
    QString DisplayFormat;
    QString EditFormat;
};

struct Datos {
    TMemData t;
    TDataSource ds{&t};
    TFloatField* Monto;
    TCurrencyField* Moneda;
    Datos()
    {
        t.AddField<TStringField>(QStringLiteral("CONCEPTO"), 20)->SetDisplayLabel(QStringLiteral("Concepto"));
        Monto = t.AddField<TFloatField>(QStringLiteral("MONTO"));
        Monto->SetDisplayLabel(QStringLiteral("Bonificación"));
        Monto->SetDisplayFormat(QStringLiteral("IMPORTE"));
        Moneda = t.AddField<TCurrencyField>(QStringLiteral("MONEDA"));
        Moneda->SetDisplayFormat(QStringLiteral("IMPORTE"));
        t.AddField<TDateTimeField>(QStringLiteral("FECHA"))->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        t.Open();
        t.Append();
        t.FieldByName(QStringLiteral("CONCEPTO"))->SetAsString(QStringLiteral("Servicio"));
        Monto->SetAsFloat(1234.5);
        t.Post();
    }
};

}  // namespace

TEST_F(ControlesTest, LocalizadorRotulaTitulosDeGrillaYCampos)
{
    Datos d;
    QWidget& v = Ventana();
    auto g = new TDBGridJw(&v);
    g->SetDataSource(&d.ds);
    TLocalizaChile chile;
    chile.Frm = &v;
    chile.CambiarTextos(&v);
    // The captions are the fields' labels: both change.
    EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Glosa"));
    EXPECT_EQ(g->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descuento"));
    EXPECT_EQ(d.t.FieldByName(QStringLiteral("CONCEPTO"))->DisplayLabel(), QStringLiteral("Glosa"));
    // A field without a term keeps no label of its own (it still shows its name).
    EXPECT_EQ(d.t.FieldByName(QStringLiteral("FECHA"))->DisplayLabel(), QStringLiteral("FECHA"));

    // A form's dataset that no grid shows.
    TMemData otro;
    otro.AddField<TStringField>(QStringLiteral("CUIT"), 12)->SetDisplayLabel(QStringLiteral("C.U.I.T."));
    otro.AddField<TStringField>(QStringLiteral("NOMBRE"), 12);
    Internacionalizar(otro, LChile);
    EXPECT_EQ(otro.FieldByName(QStringLiteral("CUIT"))->DisplayLabel(), QStringLiteral("R.U.T."));
    Internacionalizar(otro, lArg);
    EXPECT_EQ(otro.FieldByName(QStringLiteral("CUIT"))->DisplayLabel(), QStringLiteral("R.U.T."));
}

TEST_F(ControlesTest, MascarasDeGrillaMonedaYRangoDeCampos)
{
    const TEdicion e = Edicion();
    Datos d;
    QWidget& v = Ventana();
    auto g = new TDBGridJw(&v);
    g->SetDataSource(&d.ds);
    auto moneda = new TcxCurrencyEdit(&v);
    moneda->DisplayFormat = QStringLiteral("importe");
    auto otra = new TcxCurrencyEdit(&v);
    otra->DisplayFormat = QStringLiteral("importe");

    // The container's pass: the grid's numeric columns and the currency edit's display format only.
    AplicarMascaras(e, &v);
    EXPECT_EQ(g->FormatoColumna(1), QStringLiteral("#,##0.00"));
    EXPECT_EQ(d.Moneda->DisplayFormat(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(g->FormatoColumna(3), QString());
    EXPECT_EQ(g->model()->data(g->model()->index(0, 1)).toString(), QStringLiteral("1,234.50"));
    EXPECT_EQ(moneda->DisplayFormat, QStringLiteral("#,##0.00"));
    EXPECT_TRUE(moneda->EditFormat.isEmpty());
    // One component at a time: the currency edit's edit format follows its display format.
    AplicarMascara(e, otra);
    EXPECT_EQ(otra->DisplayFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(otra->EditFormat, QStringLiteral("#,##0.00"));
    otra->DisplayFormat = QStringLiteral("PRECIO");
    AplicarMascaras2(e, &v);
    EXPECT_EQ(otra->EditFormat, QStringLiteral("#,##0.00"));

    // A float field's range is ± the keyword's largest value; currency and unknown keywords get none.
    Datos f;
    ApplyMaskToDataset(e, f.t);
    EXPECT_DOUBLE_EQ(f.Monto->MinValue(), -99999999999.99);
    EXPECT_DOUBLE_EQ(f.Monto->MaxValue(), 99999999999.99);
    EXPECT_EQ(f.Moneda->MaxValue(), 0);
    EXPECT_EQ(f.Monto->EditFormat(), QStringLiteral("###0.00"));
    f.t.Edit();
    f.Monto->SetAsString(QStringLiteral("99999999999.99"));
    try {
        f.Monto->SetAsString(QStringLiteral("100000000000"));
        ADD_FAILURE();
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("100000000000 no es un valor válido para el campo")))
            << error.Message().toStdString();
    }
    EXPECT_DOUBLE_EQ(f.Monto->AsFloat(), 99999999999.99);
    f.t.Cancel();
    TFloatField sinClave;
    sinClave.SetDisplayFormat(QStringLiteral("#,##0.0"));
    AplicarMascara(e, &sinClave);
    EXPECT_EQ(sinClave.MinValue(), 0);
    EXPECT_EQ(sinClave.MaxValue(), 0);

    // The mask of a field by name: dates and numbers give their display format, text nothing.
    EXPECT_EQ(GetMaskFromField(f.t, QStringLiteral("monto")), QStringLiteral("#,##0.00"));
    EXPECT_EQ(GetMaskFromField(f.t, QStringLiteral("FECHA")), QStringLiteral("DD/MM/YYYY"));  // as the masks left it
    EXPECT_EQ(GetMaskFromField(f.t, QStringLiteral("CONCEPTO")), QString());
    EXPECT_THROW(GetMaskFromField(f.t, QStringLiteral("NADA")), EDatabaseError);
}

#include "uLocalizarYMascarasGrilla_test.moc"
