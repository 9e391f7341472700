#include "platform/rtl/ResourceStrings.h"

#include <gtest/gtest.h>

#include <QSet>

#include <vector>

namespace {

class ResourceStringsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetResourceStrings();
        ResourceStrings().SetLogSink([this](const QString& aLine) { Log << aLine; });
    }
    void TearDown() override { ResetResourceStrings(); }

    QStringList Log;
};

// One key through a sequence of operations; after each, what the lookup and the own default answer.
TEST_F(ResourceStringsTest, LookupAndOwnDefaultThroughSetsAndRegistration)
{
    enum Op { Register, Set, OwnDefault };
    struct Step {
        Op op;
        const char* text;
        const char* shown;
        const char* ownDefault;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"default before any set", {{Register, "equals", "equals", "equals"}}},
        {"a set text is shown, the own default stays English",
         {{Register, "equals", "equals", "equals"}, {Set, "es igual a", "es igual a", "equals"}}},
        {"the last set wins",
         {{Register, "equals", "equals", "equals"},
          {Set, "es igual a", "es igual a", "equals"},
          {Set, "igual a", "igual a", "equals"}}},
        {"a set before registration survives it",
         {{Set, "es igual a", "es igual a", "cxSFiltroPrueba"}, {Register, "equals", "es igual a", "equals"}}},
        {"setting the own default puts the English text back",
         {{Register, "equals", "equals", "equals"},
          {Set, "es igual a", "es igual a", "equals"},
          {OwnDefault, nullptr, "equals", "equals"}}},
        {"an own default set before registration shows the default registered later",
         {{Set, "es igual a", "es igual a", "cxSFiltroPrueba"},
          {OwnDefault, nullptr, "cxSFiltroPrueba", "cxSFiltroPrueba"},
          {Register, "equals", "equals", "equals"}}},
        {"an empty set text is a text", {{Register, "equals", "equals", "equals"}, {Set, "", "", "equals"}}},
        {"a second registration does not replace the default",
         {{Register, "equals", "equals", "equals"}, {Register, "equals", "equals", "equals"}}},
    };
    const QString key = QStringLiteral("cxSFiltroPrueba");  // outside the program's table
    for (const auto& c : cases) {
        ResetResourceStrings();
        TResourceStringStore& store = ResourceStrings();
        store.SetLogSink([](const QString&) {});
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            switch (s.op) {
            case Register:
                store.Register(key, QString::fromUtf8(s.text));
                break;
            case Set:
                store.Set(key, QString::fromUtf8(s.text));
                break;
            case OwnDefault:
                store.SetOwnDefault(key);
                break;
            }
            EXPECT_EQ(store.Text(key), QString::fromUtf8(s.shown)) << c.name << ", step " << i;
            EXPECT_EQ(store.DefaultText(key), QString::fromUtf8(s.ownDefault)) << c.name << ", step " << i;
        }
    }
}

TEST_F(ResourceStringsTest, UnknownKeyAnswersItsNameAndLogsOnce)
{
    TResourceStringStore& store = ResourceStrings();
    EXPECT_EQ(store.Text(QStringLiteral("scxGridSinTabla")), QStringLiteral("scxGridSinTabla"));
    EXPECT_EQ(store.Text(QStringLiteral("scxGridSinTabla")), QStringLiteral("scxGridSinTabla"));
    EXPECT_EQ(store.DefaultText(QStringLiteral("scxGridSinTabla")), QStringLiteral("scxGridSinTabla"));
    EXPECT_EQ(Log, QStringList{QStringLiteral("Texto de componente sin registrar: scxGridSinTabla")});

    // Another unknown key has its own line; a key that was only set is not unknown.
    store.Set(QStringLiteral("sdxMenuSinTabla"), QStringLiteral("&Salir"));
    EXPECT_EQ(store.Text(QStringLiteral("sdxMenuSinTabla")), QStringLiteral("&Salir"));
    EXPECT_EQ(store.Text(QStringLiteral("sdxMenuOtraSinTabla")), QStringLiteral("sdxMenuOtraSinTabla"));
    EXPECT_EQ(Log.size(), 2);

    // A layer that disagrees with the program's table on a key's default: the table stands, one line.
    store.Register(QStringLiteral("cxSDateToday"), QStringLiteral("today"));
    store.Register(QStringLiteral("cxSDateToday"), QStringLiteral("Today"));
    store.Register(QStringLiteral("cxSDateToday"), QStringLiteral("TODAY"));
    EXPECT_EQ(store.DefaultText(QStringLiteral("cxSDateToday")), QStringLiteral("today"));
    ASSERT_EQ(Log.size(), 3);
    EXPECT_TRUE(Log.last().contains(QStringLiteral("cxSDateToday"))) << Log.last().toStdString();
}

// Every store starts with the program's table: a key read before any translator or widget has its English default,
// with no log line, and the table holds each key once.
TEST_F(ResourceStringsTest, TheProgramsTableIsThereBeforeAnySet)
{
    TResourceStringStore& store = ResourceStrings();
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"cxSFilterOperatorEqual", "equals"},
        {"scxGridNoDataInfoText", "<No data to display>"},
        {"cxSEditCheckBoxGrayed", ""},
        {"sdxMenuFileExit", "&Close"},
        {"sdxPrintDialogRangeLegend",
         "Enter page number and/or page ranges\r\nseparated by commas. For example: 1,3,5-12."},
        {"sdxPrintDialogPrinter", " Printer "},
        {"DiagCross", "DiagCross"},
        {"sdxHFFunctionNameUserName", "User Name"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(store.IsRegistered(QString::fromUtf8(c.key))) << c.key;
        EXPECT_EQ(store.Text(QString::fromUtf8(c.key)), QString::fromUtf8(c.text)) << c.key;
    }
    EXPECT_TRUE(store.SetKeys().isEmpty());
    EXPECT_TRUE(store.Layers().isEmpty());
    EXPECT_TRUE(Log.isEmpty()) << Log.join(u'\n').toStdString();

    QSet<QString> keys;
    for (const TResourceStringDefault& row : ResourceStringDefaults()) {
        const QString key = QString::fromUtf8(row.Key);
        EXPECT_FALSE(key.isEmpty());
        EXPECT_EQ(key.trimmed(), key);
        EXPECT_FALSE(keys.contains(key)) << row.Key;
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 1996);
}

TEST_F(ResourceStringsTest, LayerTablesAreDeclaredOnceAndKeepTheirOrder)
{
    static constexpr TResourceStringDefault grid[] = {
        {"scxGridNoDataInfoText", "<No data to display>"},
        {"scxGridFilterIsEmpty", "<Filter is Empty>"},
        {"scxGridFilterCustomizeButtonCaption", "Customize..."},
    };
    static constexpr TResourceStringDefault changed[] = {{"scxGridNoDataInfoText", "otro"}};
    TResourceStringStore& store = ResourceStrings();
    store.Set(QStringLiteral("scxGridFilterIsEmpty"), QStringLiteral("<El filtro está vacío>"));
    store.Declare(QStringLiteral("grid"), grid);
    store.Declare(QStringLiteral("grid"), changed);  // already declared: nothing happens
    store.Declare(QStringLiteral("bars"), {});

    EXPECT_EQ(store.Layers(), (QStringList{"bars", "grid"}));
    EXPECT_EQ(store.LayerKeys(QStringLiteral("grid")),
              (QStringList{"scxGridNoDataInfoText", "scxGridFilterIsEmpty", "scxGridFilterCustomizeButtonCaption"}));
    EXPECT_EQ(store.Text(QStringLiteral("scxGridNoDataInfoText")), QStringLiteral("<No data to display>"));
    EXPECT_EQ(store.Text(QStringLiteral("scxGridFilterIsEmpty")), QStringLiteral("<El filtro está vacío>"));
    EXPECT_EQ(store.DefaultText(QStringLiteral("scxGridFilterIsEmpty")), QStringLiteral("<Filter is Empty>"));
    EXPECT_EQ(store.SetKeys(), QStringList{QStringLiteral("scxGridFilterIsEmpty")});
    EXPECT_TRUE(Log.isEmpty());
}

TEST_F(ResourceStringsTest, ResetPutsBackTheFirstState)
{
    static constexpr TResourceStringDefault grid[] = {{"scxGridNoDataInfoText", "<No data to display>"},
                                                      {"scxGridPrueba", "<Test>"}};
    ResourceStrings().Declare(QStringLiteral("grid"), grid);
    ResourceStrings().Set(QStringLiteral("scxGridNoDataInfoText"), QStringLiteral("<No hay información para mostrar>"));
    ResourceStrings().Text(QStringLiteral("desconocida"));
    ASSERT_EQ(Log.size(), 1);

    ResetResourceStrings();
    TResourceStringStore& store = ResourceStrings();
    QStringList log;
    store.SetLogSink([&](const QString& aLine) { log << aLine; });
    EXPECT_FALSE(store.IsDeclared(QStringLiteral("grid")));
    EXPECT_FALSE(store.HasSetText(QStringLiteral("scxGridNoDataInfoText")));
    // The program's table is back, the layer's own key is gone.
    EXPECT_EQ(store.Text(QStringLiteral("scxGridNoDataInfoText")), QStringLiteral("<No data to display>"));
    EXPECT_FALSE(store.IsRegistered(QStringLiteral("scxGridPrueba")));
    // The memory of logged keys went with the store.
    store.Text(QStringLiteral("desconocida"));
    EXPECT_EQ(log.size(), 1);
    // A layer declares itself again after a reset.
    store.Declare(QStringLiteral("grid"), grid);
    EXPECT_EQ(store.Text(QStringLiteral("scxGridPrueba")), QStringLiteral("<Test>"));
    EXPECT_EQ(log.size(), 1);
}

}  // namespace
