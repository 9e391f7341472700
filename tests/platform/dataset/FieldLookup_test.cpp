// Finding a field or a field definition by name (any case, the asked name's blanks around it ignored, the first of
// equal names), and the numbers of decimal columns read as doubles exactly as the general parser reads them.

#include "platform/dataset/MemData.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cstring>

namespace {

TEST(FieldLookup, NamesMatchInAnyCaseAndOnlyWhole)
{
    TMemData t;
    TFieldDefs defs;
    const QStringList nombres = {QStringLiteral("FECHA"),    QStringLiteral("FECHA_EMIS"), QStringLiteral("Fecha_Vto"),
                                 QStringLiteral("AÑO"),      QStringLiteral("Ítem"),       QStringLiteral("straße"),
                                 QStringLiteral("N_COMP_2"), QStringLiteral("N_Comp")};
    for (const QString& n : nombres) {
        t.AddField<TStringField>(n, 10);
        defs.Add(n, ftString, 10, false);
    }
    // (name asked, the name found or "" for none)
    const struct {
        const char* pedido;
        const char* hallado;
    } casos[] = {
        {"fecha", "FECHA"},
        {"FECHA_EMI", ""},
        {"fecha_emis", "FECHA_EMIS"},
        {" FECHA_VTO ", "Fecha_Vto"},
        {"año", "AÑO"},
        {"ÍTEM", "Ítem"},
        {"STRASSE", ""},
        {"STRAßE", "straße"},
        {"n_comp", "N_Comp"},
        {"N_COMP_", ""},
        {"n_comp_2", "N_COMP_2"},
        {"", ""},
        {"FECHAS", ""},
        {"FECH", ""},
    };
    for (const auto& c : casos) {
        const QString pedido = QString::fromUtf8(c.pedido);
        SCOPED_TRACE(c.pedido);
        const TField* f = t.FindField(pedido);
        EXPECT_EQ(f ? f->FieldName() : QString(), QString::fromUtf8(c.hallado));
        const int i = defs.IndexOf(pedido.trimmed());
        EXPECT_EQ(i < 0 ? QString() : defs.Items(i).Name, QString::fromUtf8(c.hallado));
    }
}

TEST(FieldLookup, NamesCompareAsTheCaseInsensitiveComparisonDoes)
{
    const auto general = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    // Every pair of ASCII characters, alone and after a common prefix.
    for (char16_t a = 0; a < 0x80; ++a)
        for (char16_t b = 0; b < 0x80; ++b) {
            const QString x(QChar{a}), y(QChar{b});
            ASSERT_EQ(SameFieldName(x, y), general(x, y)) << int(a) << " " << int(b);
            const QString px = QStringLiteral("N_") + x, py = QStringLiteral("n_") + y;
            ASSERT_EQ(SameFieldName(px, py), general(px, py)) << int(a) << " " << int(b);
        }
    // Every other character of the basic plane against its upper, lower and folded case and an ASCII letter.
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        const QString x = QStringLiteral("ID_") + QChar{char16_t(c)};
        for (const QString& y :
             {x.toUpper(), x.toLower(), x.toCaseFolded(), QStringLiteral("id_k"), QStringLiteral("ID_SS")})
            ASSERT_EQ(SameFieldName(x, y), general(x, y)) << int(c);
    }
}

TEST(FieldLookup, PlainDecimalsReadAsTheGeneralParserReadsThem)
{
    // The forms it takes and those it leaves to the general parser.
    const struct {
        const char* texto;
        bool tomado;
    } formas[] = {
        {"0", true},      {"-0", true},   {"12.3400", true}, {"-1.5", true}, {"9007199254740993", true},
        {"0.1", true},    {"", false},    {"-", false},      {".5", false},  {"5.", false},
        {"+1", false},    {"1e5", false}, {" 1", false},     {"1 ", false},  {"1,5", false},
        {"1.2.3", false}, {"--1", false}, {"١", false},      {"nan", false}, {"0x10", false},
    };
    for (const auto& f : formas) {
        SCOPED_TRACE(f.texto);
        double d = 42;
        const QString s = QString::fromUtf8(f.texto);
        EXPECT_EQ(PlainDecimalToDouble(s, d), f.tomado);
        if (f.tomado) {
            const double general = s.toDouble();
            EXPECT_EQ(std::memcmp(&d, &general, sizeof d), 0);
        } else {
            EXPECT_EQ(d, 42);
        }
    }
    // The same bits as QString::toDouble for texts of every length and scale, halfway cases among them.
    QRandomGenerator azar(65);
    for (int k = 0; k < 200000; ++k) {
        QString s;
        if (azar.bounded(2))
            s += u'-';
        const int enteros = 1 + int(azar.bounded(20));
        const int decimales = int(azar.bounded(24));
        for (int i = 0; i < enteros; ++i)
            s += QChar(u'0' + char16_t(azar.bounded(10)));
        if (decimales > 0) {
            s += u'.';
            for (int i = 0; i < decimales; ++i)
                s += QChar(u'0' + char16_t(azar.bounded(10)));
        }
        double d = 0;
        ASSERT_TRUE(PlainDecimalToDouble(s, d)) << s.toStdString();
        const double general = s.toDouble();
        ASSERT_EQ(std::memcmp(&d, &general, sizeof d), 0) << s.toStdString();
    }
}

TEST(FieldLookup, AFloatFieldTakesADecimalAsItsDouble)
{
    TMemData t;
    t.AddField<TFloatField>(QStringLiteral("IMPORTE"));
    t.Open();
    for (const char* texto : {"12.3400", "-0.1", "123456789012345678901234567890.123456789"}) {
        t.Append();
        t.Fields(0)->SetAsVariant(Variant::FromDecimal(QString::fromLatin1(texto)));
        t.Post();
        EXPECT_EQ(t.Fields(0)->AsFloat(), QString::fromLatin1(texto).toDouble()) << texto;
    }
}

}  // namespace
