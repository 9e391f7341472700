#include "platform/dataset/DataSet.h"
#include "platform/dataset/Fields.h"
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A dataset of one field of each kind a result's columns give, with one record, where values are stored as a
// reader stores what it fetched.
class Guardado : public TDataSet {
public:
    Guardado()
    {
        AddField<TStringField>(QStringLiteral("Texto"), 5);
        AddField<TWideStringField>(QStringLiteral("Ancho"), 5);
        AddField<TStringField>(QStringLiteral("SinLargo"), 0);
        AddField<TFloatField>(QStringLiteral("Real"));
        AddField<TCurrencyField>(QStringLiteral("Moneda"));
        AddField<TIntegerField>(QStringLiteral("Entero"));
        AddField<TSmallintField>(QStringLiteral("Corto"));
        AddField<TLargeintField>(QStringLiteral("Largo"));
        AddField<TDateTimeField>(QStringLiteral("Momento"));
        AddField<TDateField>(QStringLiteral("Dia"));
        AddField<TBooleanField>(QStringLiteral("Logico"));
        Open();
        FRegistro = &AddStoredRecord();
    }
    // The field's value after the reader's store of v, and after the store of the same value as the field's own.
    Variant DelLector(const TField* f, Variant v)
    {
        SetStoredValue(*FRegistro, f, std::move(v));
        return FRegistro->Values.at(size_t(f->Index()));
    }
    Variant DelCampo(const TField* f, const Variant& v)
    {
        SetStoredValue(*FRegistro, f, v);
        return FRegistro->Values.at(size_t(f->Index()));
    }

private:
    TRecordData* FRegistro = nullptr;
};

TEST(DataSetValorGuardado, ElValorDelLectorSeGuardaComoLoGuardaElCampo)
{
    // Every field against every kind of value a column gives: what the reader stores (taken as it is where the field
    // keeps it so) is what the field's own conversion stores, of the same kind, or the same error.
    Guardado ds;
    const std::vector<Variant> valores = {Variant::Null(),
                                          Variant(QStringLiteral("abc")),
                                          Variant(QStringLiteral("abcdefgh")),
                                          Variant(QStringLiteral("12")),
                                          Variant(QStringLiteral("")),
                                          Variant(2.5),
                                          Variant(7),
                                          Variant(qint64(1) << 40),
                                          Variant::FromSmallInt(3),
                                          Variant::FromDecimal(QStringLiteral("12.50")),
                                          Variant(Currency::Parse(QStringLiteral("3.25"))),
                                          Variant::FromDateTime(EncodeDateTime(2024, 3, 20, 10, 30, 15, 0)),
                                          Variant(true)};
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField* f = ds.Fields(i);
        for (const Variant& v : valores) {
            SCOPED_TRACE(f->FieldName().toStdString() + " <- " + v.DebugText().toStdString());
            QString errorCampo, errorLector;
            Variant delCampo, delLector;
            try {
                delCampo = ds.DelCampo(f, v);
            } catch (const Exception& e) {
                errorCampo = e.Message();
            }
            try {
                delLector = ds.DelLector(f, Variant(v));
            } catch (const Exception& e) {
                errorLector = e.Message();
            }
            EXPECT_EQ(errorLector, errorCampo);
            EXPECT_EQ(delLector.Type(), delCampo.Type());
            EXPECT_TRUE(delLector == delCampo) << delLector.DebugText().toStdString();
        }
    }
    // A text longer than the field is cut, as the field cuts it.
    EXPECT_EQ(ds.DelLector(ds.Fields(0), Variant(QStringLiteral("abcdefgh"))).ToString(), u"abcde");
    EXPECT_EQ(
        ds.DelLector(ds.Fields(9), Variant::FromDateTime(EncodeDateTime(2024, 3, 20, 10, 30, 15, 0))).ToDateTime(),
        EncodeDate(2024, 3, 20));
}

}  // namespace
