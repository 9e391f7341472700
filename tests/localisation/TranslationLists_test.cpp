#include "localisation/TranslationLists.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Rows = TTranslationList;

TTranslationRow Row(const char* aKey, const char* aText) { return {QString::fromUtf8(aKey), QString::fromUtf8(aText)}; }
TTranslationRow Own(const char* aKey) { return {QString::fromUtf8(aKey), QString(), true}; }

TEST(TranslationLists, ParsesRowsSectionsAndEscapes)
{
    const struct {
        const char* name;
        const char* text;
        Rows spanish;
        Rows english;
        bool hasEnglish;
    } cases[] = {
        {"empty file", "", {}, {}, false},
        {"comments and blank lines", "# c\n\n[es]\n  \n# k\ta\nk\ta\n", {Row("k", "a")}, {}, false},
        {"text, own default and empty text",
         "[es]\ncxSFilterOperatorEqual\tes igual a\nscxGridFilterIsEmpty\nsdxEmpty\t\n",
         {Row("cxSFilterOperatorEqual", "es igual a"), Own("scxGridFilterIsEmpty"), Row("sdxEmpty", "")},
         {},
         false},
        {"both lists, English without rows", "[es]\na\tA\n[en]\n", {Row("a", "A")}, {}, true},
        {"English before Spanish", "[en]\na\n[es]\na\tA\n", {Row("a", "A")}, {Own("a")}, true},
        {"escapes; blanks inside the text kept",
         "[es]\na\tLínea 1\\r\\nl\\\\2\\t \nb\t P\\\\n \n",
         {Row("a", "Línea 1\r\nl\\2\t "), Row("b", " P\\n ")},
         {},
         false},
        {"only the first tab splits", "[es]\na\tx\ty\n", {Row("a", "x\ty")}, {}, false},
        {"CR LF lines and UTF-8 texts", "[es]\r\na\tPágina\r\nb\r\n", {Row("a", "Página"), Own("b")}, {}, false},
        {"colour key named by its text",
         "[es]\nLight Gray\tGris claro\n",
         {Row("Light Gray", "Gris claro")},
         {},
         false},
    };
    for (const auto& c : cases) {
        QStringList errors;
        const TTranslationLists lists = ParseTranslationLists(QString::fromUtf8(c.text), errors);
        EXPECT_TRUE(errors.isEmpty()) << c.name << ": " << errors.join(u'|').toStdString();
        EXPECT_EQ(lists.Spanish, c.spanish) << c.name;
        EXPECT_EQ(lists.English, c.english) << c.name;
        EXPECT_EQ(lists.HasEnglish, c.hasEnglish) << c.name;
    }
}

TEST(TranslationLists, FaultyLinesAreReportedAndLeftOut)
{
    const struct {
        const char* name;
        const char* text;
        QStringList errors;
        Rows spanish;
    } cases[] = {
        {"row before any list", "a\tA\n[es]\nb\tB\n", {"línea 1: fila fuera de una lista"}, {Row("b", "B")}},
        // The rows under a faulty list header are left out, each with its line.
        {"unknown list",
         "[es]\na\tA\n[fr]\nb\tB\n",
         {"línea 3: lista desconocida o repetida: [fr]", "línea 4: fila fuera de una lista"},
         {Row("a", "A")}},
        {"list repeated",
         "[es]\na\tA\n[es]\nb\tB\n",
         {"línea 3: lista desconocida o repetida: [es]", "línea 4: fila fuera de una lista"},
         {Row("a", "A")}},
        {"unknown escape", "[es]\na\tA\\x\nb\tB\n", {"línea 2: secuencia de escape desconocida"}, {Row("b", "B")}},
        {"backslash at the end", "[es]\na\tA\\\n", {"línea 2: secuencia de escape desconocida"}, {}},
        {"blank after the key", "[es]\na \tA\n", {"línea 2: clave vacía o con blancos en los extremos"}, {}},
        {"empty key", "[es]\n\tA\n", {"línea 2: clave vacía o con blancos en los extremos"}, {}},
    };
    for (const auto& c : cases) {
        QStringList errors;
        const TTranslationLists lists = ParseTranslationLists(QString::fromUtf8(c.text), errors);
        EXPECT_EQ(errors, c.errors) << c.name;
        EXPECT_EQ(lists.Spanish, c.spanish) << c.name;
    }
}

// The program's own lists: each translator has its file, every file reads without a fault, and the English list of
// each translator class is the beginning of its Spanish list (the printing routine's English list is its own).
TEST(TranslationLists, ShippedListsAreWellFormed)
{
    const struct {
        const char* file;
        bool english;
        bool prefix;
    } files[] = {
        {"TcxFilterConstsTranslate.txt", true, true},  {"TcxFilterControlStrsTranslate.txt", true, true},
        {"TdxBarManagerTranslate.txt", true, true},    {"TcxEditConstsTranslate.txt", true, true},
        {"TcxExportStrsTranslate.txt", true, true},    {"TcxLibraryStrsTranslate.txt", true, true},
        {"TcxGridStrsTranslate.txt", true, true},      {"TdxExtCtrlsStrsTranslate.txt", false, false},
        {"TdxPSResTranslate.txt", false, false},       {"TranslatePrintingSystemStrings.txt", true, false},
        {"TcxPivotGridStrsTranslate.txt", true, true}, {"TdxNavBarConstsTranslate.txt", true, true},
    };
    SetTranslationListsFolder(QString());
    QStringList shipped;
    for (QDirIterator it(QStringLiteral(":/localisation"), {QStringLiteral("*.txt")}, QDir::Files); it.hasNext();)
        shipped << QFileInfo(it.next()).fileName();
    EXPECT_EQ(shipped.size(), std::size(files)) << shipped.join(u' ').toStdString();
    for (const auto& f : files) {
        QFile file(TranslationListsFolder() + QLatin1String(f.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.file;
        QStringList errors;
        const TTranslationLists lists = ParseTranslationLists(QString::fromUtf8(file.readAll()), errors);
        EXPECT_TRUE(errors.isEmpty()) << f.file << ": " << errors.join(u'|').toStdString();
        EXPECT_EQ(lists.HasEnglish, f.english) << f.file;
        if (!f.prefix)
            continue;
        ASSERT_LE(lists.English.size(), lists.Spanish.size()) << f.file;
        for (size_t i = 0; i < lists.English.size(); ++i)
            EXPECT_EQ(lists.English[i].Key, lists.Spanish[i].Key) << f.file << ", row " << i + 1;
    }
}

}  // namespace
