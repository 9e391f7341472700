#include "localisation/ucxFilterConstsTranslate.h"
#include "localisation/ucxFilterControlStrsTranslate.h"
#include "localisation/ucxGridStrsTranslate.h"
#include "localisation/ucxLibraryStrsTranslate.h"
#include "localisation/ucxPivotGridStrsTranslate.h"
#include "localisation/udxExtCtrlsStrsTranslate.h"
#include "localisation/udxNavBarConstsTranslate.h"
#include "localisation/udxPSResTranslate.h"
#include "TraductoresPrueba.h"

namespace {

using TranslatorBase = TraductoresTest;

TEST_F(TranslatorBase, IntegerFormGoesThroughTheLanguageFormWithoutRangeCheck)
{
    TcxFilterConstsTranslate filter;
    filter.TranslateResourceStrings(blSpanish);
    const QStringList spanish = Sets;
    Sets.clear();
    filter.TranslateResourceStrings(blEnglish);
    const QStringList english = Sets;
    ASSERT_EQ(spanish.size(), 3);
    ASSERT_EQ(english.size(), 3);

    const struct {
        int language;
        QStringList expected;
    } cases[] = {{0, spanish}, {1, english}, {2, {}}, {-1, {}}, {256, {}}};
    for (const auto& c : cases) {
        Sets.clear();
        TBaseTranslator& translator = filter;  // the class's own slot, reached through the base
        translator.TranslateResourceStrings(c.language);
        EXPECT_EQ(Sets, c.expected) << c.language;
    }
}

TEST_F(TranslatorBase, EnglishPutsBackOnlyTheBeginningOfTheSpanishList)
{
    TResourceStringStore& store = ResourceStrings();
    store.Register(QStringLiteral("scxLibraryMessage"), QStringLiteral("The operation could not be completed"));
    store.Register(QStringLiteral("cxSDateToday"), QStringLiteral("today"));
    // Two keys of the program's table, with its defaults.
    store.Register(QStringLiteral("cxSFilterControlDialogCaption"), QStringLiteral("Filter builder"));
    store.Register(QStringLiteral("cxSFilterControlDialogActionSaveHint"),
                   QStringLiteral("Save As|Saves the active filter with a new name"));

    TcxLibraryStrsTranslate library;
    TcxFilterControlStrsTranslate filterControl;
    library.TranslateResourceStrings(blSpanish);
    filterControl.TranslateResourceStrings(blSpanish);
    library.TranslateResourceStrings(blEnglish);
    filterControl.TranslateResourceStrings(blEnglish);

    const struct {
        const char* key;
        const char* shown;
    } cases[] = {
        {"scxLibraryMessage", "The operation could not be completed"},
        {"cxSDateToday", "Hoy"},
        {"cxSFilterControlDialogCaption", "Filter builder"},
        {"cxSFilterControlDialogActionSaveHint", "Guardar como"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store.Text(QString::fromUtf8(c.key)), QString::fromUtf8(c.shown)) << c.key;
}

TEST_F(TranslatorBase, TranslatorsWithoutEnglishListDoNothingForIt)
{
    TdxExtCtrlsStrsTranslate().TranslateResourceStrings(blEnglish);
    TdxPSResTranslate().TranslateResourceStrings(blEnglish);
    EXPECT_TRUE(Sets.isEmpty()) << Sets.join(u'|').toStdString();
}

TEST_F(TranslatorBase, FixedEnglishTextsAreSetAsWritten)
{
    TResourceStringStore& store = ResourceStrings();
    store.Register(QStringLiteral("cxSPivotGridGrandTotal"), QStringLiteral("Grand Total"));
    store.Register(QStringLiteral("cxSPivotGridTotal"), QStringLiteral("Total"));
    store.Register(QStringLiteral("sdxNavBarCustomize"), QStringLiteral("Customize..."));
    store.Register(QStringLiteral("sdxHFFunctionNamePageNumber"), QStringLiteral("Page Number"));

    TcxPivotGridStrsTranslate pivot;
    pivot.TranslateResourceStrings(blSpanish);
    pivot.TranslateResourceStrings(blEnglish);
    TdxNavBarConstsTranslate().TranslateResourceStrings(blEnglish);
    TranslatePrintingSystemStrings(blEnglish);

    const struct {
        const char* key;
        const char* shown;
        const char* ownDefault;
    } cases[] = {
        {"cxSPivotGridGrandTotal", "Grand total", "Grand Total"},
        {"cxSPivotGridTotal", "Total", "Total"},  // after the English list: keeps the Spanish text, equal here
        {"sdxNavBarCustomize", "Customize", "Customize..."},
        {"sdxHFFunctionNamePageNumber", "Page #", "Page Number"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store.Text(QString::fromUtf8(c.key)), QString::fromUtf8(c.shown)) << c.key;
        EXPECT_EQ(store.DefaultText(QString::fromUtf8(c.key)), QString::fromUtf8(c.ownDefault)) << c.key;
    }
    EXPECT_TRUE(store.HasSetText(QStringLiteral("cxSPivotGridTotal")));
}

TEST_F(TranslatorBase, SpanishRowsWithTheOwnDefaultLeaveTheKeyInEnglish)
{
    TResourceStringStore& store = ResourceStrings();
    store.Set(QStringLiteral("scxGridFilterIsEmpty"), QStringLiteral("<vacío>"));
    TcxGridStrsTranslate().TranslateResourceStrings(blSpanish);
    store.Register(QStringLiteral("scxGridFilterIsEmpty"), QStringLiteral("<Filter is Empty>"));
    store.Register(QStringLiteral("scxGridNoDataInfoText"), QStringLiteral("<No data to display>"));
    EXPECT_EQ(store.Text(QStringLiteral("scxGridFilterIsEmpty")), QStringLiteral("<Filter is Empty>"));
    EXPECT_EQ(store.Text(QStringLiteral("scxGridNoDataInfoText")), QStringLiteral("<No hay información para mostrar>"));
}

}  // namespace
