// The program's own translator lists: each list's size and some of its rows (the first, the last and telling ones
// between them) in their place, every key in the program's table of English defaults, and the store as the user
// meets it after the start-up and after a switch to English.

#include "localisation/LocalisationStartup.h"
#include "localisation/TranslationLists.h"
#include "localisation/ucxEditConstsTranslate.h"
#include "localisation/ucxExportStrsTranslate.h"
#include "localisation/ucxFilterConstsTranslate.h"
#include "localisation/ucxFilterControlStrsTranslate.h"
#include "localisation/ucxGridStrsTranslate.h"
#include "localisation/ucxLibraryStrsTranslate.h"
#include "localisation/ucxPivotGridStrsTranslate.h"
#include "localisation/udxBarManagerTranslate.h"
#include "localisation/udxExtCtrlsStrsTranslate.h"
#include "localisation/udxNavBarConstsTranslate.h"
#include "localisation/udxPSResTranslate.h"
#include "platform/rtl/ResourceStrings.h"

#include <QSet>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the translator lists at two levels: the rows as loaded from their files, and the texts
// the store gives once the translators have run. The fixture resets the store and records its log
// lines and the keys set, so a test can clear Sets, run one translator and see what it touched.
// Listas() holds the expected sizes and sample rows for the file level, and Comprobar compares the
// store with expected texts. Order matters at the store level: the Spanish goes in first, and a
// later list writes over the same key of an earlier one.
class ListasDelPrograma : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store outlives each fixture object, so it is reset before this test hooks its own
        // log and observer to it.
        ResetResourceStrings();
        SetTranslationListsFolder(QString());
        // This lambda and the observer below hold the fixture's address, so neither may be called
        // once the test object is gone.
        ResourceStrings().SetLogSink([this](const QString& aLine) { Log << aLine; });
        // Keeps the key alone, in call order and with repeats: Sets.size() counts the sets made,
        // while a QSet built from it counts the different keys.
        ResourceStrings().SetObserver([this](const QString& aKey, const QString&, bool) { Sets << aKey; });
    }
    // The next test gets a new fixture object but the same store, so the store is reset on the way
    // out too.
    void TearDown() override { ResetResourceStrings(); }

    // What the store shows for each key, against the expected text; nullptr: the key's own (English) default.
    struct Muestra {
        const char* Clave;
        // An empty string is not nullptr here: "" expects the store to show an empty text, as for
        // cxSEditCheckBoxGrayed.
        const char* Texto;
    };
    // Looks at the store by key, whichever translator set the key last. The checks do not stop at
    // the first failure, and aCuando tells which stage a failing sample belongs to.
    void Comprobar(const std::vector<Muestra>& aCasos, const char* aCuando)
    {
        TResourceStringStore& store = ResourceStrings();
        for (const Muestra& c : aCasos) {
            const QString clave = QString::fromUtf8(c.Clave);
            // With a nullptr text both sides of the comparison below come from the store, so the
            // key's registration is asserted on its own.
            EXPECT_TRUE(store.IsRegistered(clave)) << aCuando << ": " << c.Clave;
            const QString esperado = c.Texto ? QString::fromUtf8(c.Texto) : store.DefaultText(clave);
            EXPECT_EQ(store.Text(clave), esperado) << aCuando << ": " << c.Clave;
        }
    }

    // What the store has logged since SetUp; a test that expects no complaints checks at its end
    // that this is empty.
    QStringList Log;
    QStringList Sets;
};

// A row of a list by its number (from 1); Texto nullptr: the row sets the key to its own default.
struct Fila {
    // Counted from 1, so CompararFilas takes 1 off before it indexes the loaded list.
    int Numero;
    const char* Clave;
    const char* Texto;
};

// What is expected of one list file: the full row count for each language, but only a sample of
// the rows.
struct Lista {
    const char* Archivo;
    int Espanol;
    // Not the same as 0: -1 expects HasEnglish to be false, while 0 would expect an English list
    // without rows.
    int Ingles;  // -1: the translator has no English list
    std::vector<Fila> FilasEspanol;
    // Empty where Ingles is -1, so that CompararFilas has no rows to look for.
    std::vector<Fila> FilasIngles;
};

// The table is built at the first call and lives until the process ends, so callers may keep the
// reference. A new translator needs an entry here, and the totals in the tests below change with
// it.
const std::vector<Lista>& Listas()
{
    // The texts are compared letter by letter, odd spellings and outer blanks included ("Crerar",
    // " Barras "). A correction in a list file therefore has to be made here as well.
    static const std::vector<Lista> listas = {
        {"TcxFilterConstsTranslate.txt",
         50,
         50,
         {{1, "cxSFilterOperatorEqual", "es igual a"},
          {16, "cxSFilterOperatorLast7Days", "es últimos 7 días"},
          {36, "cxSFilterOrCaption", "ó"},
          {47, "cxSFilterBoxAllCaption", "(Todos)"},
          {50, "cxSFilterBoxNonBlanksCaption", "(No Blancos)"}},
         {{1, "cxSFilterOperatorEqual", nullptr}, {50, "cxSFilterBoxNonBlanksCaption", nullptr}}},
        {"TcxFilterControlStrsTranslate.txt",
         35,
         33,
         {{1, "cxSFilterBoolOperatorAnd", "Y"},
          {13, "cxSFilterControlNullString", "<vacio>"},
          {17, "cxSFilterDialogUse", "Use"},
          {33, "cxSFilterControlDialogFileFilter", "Filtros (*.flt)|*.flt"},
          {35, "cxSFilterControlDialogActionOpenHint", "Abrir|Abre un filtro existente"}},
         {{1, "cxSFilterBoolOperatorAnd", nullptr}, {33, "cxSFilterControlDialogFileFilter", nullptr}}},
        {"TdxBarManagerTranslate.txt",
         193,
         171,
         {{1, "dxSBAR_LOOKUPDIALOGCAPTION", "Seleccione un valor"},
          {46, "dxSBAR_WANTTODELETECOMPLEXITEM", nullptr},
          {105, "dxSBAR_TABSHEET1", " Barras "},
          {120, "dxSBAR_MDICLOSE", "Crerar"},
          {134, "dxSBAR_TOOLBARNEWNAME", "Personalizado "},
          {160, "SBlob", nullptr},
          {193, "dxSBAR_APPMENUOUTSIDERIBBON", "El menú Aplicación no puede mostrarse fuera de la cinta de opciones"}},
         {{1, "dxSBAR_LOOKUPDIALOGCAPTION", nullptr}, {171, "dxSBAR_ACCESSIBILITY_RIBBONTABCOLLECTIONNAME", nullptr}}},
        {"TcxEditConstsTranslate.txt",
         133,
         123,
         {{1, "cxSEditButtonCancel", "Cancelar"},
          {12, "cxSEditCheckBoxGrayed", ""},
          {14, "cxSRadioGroupDefaultCaption", "Falso"},
          {41, "cxSDateWednesday", "Miercoles"},
          {93, "scxSEditRepositoryTimeItem", "TimeEdit|Representa un editor que muestra valores del timpo hora"},
          {111, "scxRegExprMissing", nullptr},
          {133, "sdxColorGalleryStandardColors", "Colores estándar"}},
         {{1, "cxSEditButtonCancel", nullptr}, {123, "cxSSpinEditInvalidNumericValue", nullptr}}},
        {"TcxExportStrsTranslate.txt",
         20,
         19,
         {{1, "scxUnsupportedExport", "Tipo de exportación no soportado: %d"},
          {6, "scxExportToText", "Exportar a archivoo de texto (*.txt)"},
          {12, "scxInvalidColumnIndex", "El ínndice de la columna %d está fuera de rango"},
          {20, "scxExportToXlsx", "Exportar a MS Excel 2007 (*.xlsx)"}},
         {{1, "scxUnsupportedExport", nullptr}, {19, "scxBoolFalse", nullptr}}},
        {"TcxLibraryStrsTranslate.txt",
         26,
         4,
         {{1, "scxCantCreateRegistryKey", "No se puede crear la clave de registro: \\%s"},
          {11, "cxSDateWednesday", "Miércoles"},
          {16, "cxSDateSecond", "segunto"},
          {26, "scxLockedStateText", "Por favor espere..."}},
         {{1, "scxCantCreateRegistryKey", nullptr}, {4, "scxConverterCantCreateStyleRepository", nullptr}}},
        {"TcxGridStrsTranslate.txt",
         103,
         90,
         {{1, "scxGridRecursiveLevels", "No se pueden crear niveles recursivos"},
          {5, "scxGridNoDataInfoText", "<No hay información para mostrar>"},
          {25, "cxSEditRepositoryExtLookupComboBoxItem", nullptr},
          {48, "scxGridMonthFormat", "mmmm yyyy"},
          {67, "scxGridChartLegend", "Legenda"},
          {103, "scxGridLockedStateImageText", "Por favor espere..."}},
         {{1, "scxGridRecursiveLevels", nullptr}, {90, "scxGridChartValueHints", nullptr}}},
        {"TdxExtCtrlsStrsTranslate.txt",
         55,
         -1,
         {{1, "Auto", nullptr}, {24, "3DDk Shadow", nullptr}, {38, "Money Green", nullptr}, {55, "DiagCross", nullptr}},
         {}},
        {"TdxPSResTranslate.txt",
         1103,
         -1,
         {{1, "sdxBtnOK", "Aceptar"},
          {301, "sdxTextureWaterDroplets", "Water droplets"},
          {344, "sdxPrintDialogPrinter", " Impresora "},
          {455, "sdxMenuFileExit", "&Salir"},
          {616, "sdxPreferenceDlgTab2", "&General"},
          {697, "sdxHFFunctionNameUserName", "Nombre usuario"},
          {1103, "sdxHideCustomContainers", "&Ocultar contenedores personalizados"}},
         {}},
        {"TranslatePrintingSystemStrings.txt",
         222,
         1251,
         {{1, "sdxBytes", "Bytes"},
          {49, "sdxPrintStyleCaptionDaily", "Daily Style"},
          {56, "sdxPrintStyleShowEventImages", "Show event images"},
          {148, "sdxCompanyName", "Company Name"},
          {149, "sdxBtnFootnoteProperties", "Propiedades del pie..."},
          {165, "sdxHFFunctionNameUserName", "Nombre de usuario"},
          {173, "sdxPDFDialogCaption", "Opciones de exportación de PDF"},
          {222, "sdxRowHeadersOnEveryPage", "Encabezados de filas"}},
         {{1, "sdxBtnOK", "OK"},
          {356, "sdxPrintDialogRangeLegend",
           "Enter page number and/or page ranges\n\rseparated by commas. For example: 1,3,5-12."},
          {405, "sdxUnitsInches", "\""},
          {1103, "sdxHideCustomContainers", "&Hide Custom Containers"},
          {1104, "sdxBytes", "Bytes"},
          {1192, "sdxPrintStyleTrifoldSectionMiddle", "&Monthly Section:"},
          {1251, "sdxCompanyName", "Company Name"}}},
        {"TcxPivotGridStrsTranslate.txt",
         69,
         46,
         {{1, "scxDataField", "Datos"},
          {30, "scxQuarterFormat", "%dº Trimestre"},
          {47, "scxMeasureGroups", "Grupos a medida"},
          {69, "scxKPITrendGoingUp", "En subida"}},
         {{1, "scxDataField", "Data"},
          {30, "scxQuarterFormat", "Qtr %d"},
          {46, "scxHideCustomization", "Hide Field List"}}},
        {"TdxNavBarConstsTranslate.txt",
         15,
         7,
         {{1, "sdxNavigationPaneOverflowPanelCustomizeHint", "Configurar botones"},
          {8, "sdxNavBarCustomizationCaption", "Personalización"},
          {15, "sdxNavBarCollapseAll", "Contraer todo"}},
         {{1, "sdxNavigationPaneOverflowPanelCustomizeHint", "Configure buttons"},
          {7, "sdxNavBarOffice11AddRemoveButtons", "&Add or Remove Buttons"}}},
    };
    return listas;
}

// Checks the sampled rows by position, so a row inserted or removed before a sample shows up as a
// wrong key even if the sample itself is unchanged.
void CompararFilas(const char* aArchivo, const char* aLista, const TTranslationList& aFilas,
                   const std::vector<Fila>& aEsperadas)
{
    for (const Fila& f : aEsperadas) {
        // Guards the index below: in a list of 50 rows, row 50 passes and reads index 49. The
        // assertion leaves only this function, so the caller goes on with its next comparison.
        ASSERT_LE(size_t(f.Numero), aFilas.size()) << aArchivo << " " << aLista << " " << f.Numero;
        const TTranslationRow& fila = aFilas[size_t(f.Numero - 1)];
        EXPECT_EQ(fila.Key, QString::fromUtf8(f.Clave)) << aArchivo << " " << aLista << " " << f.Numero;
        // Holds both ways: a row with a fixed text must not be marked as an own default, not even
        // when that text is empty.
        EXPECT_EQ(fila.OwnDefault, f.Texto == nullptr) << aArchivo << " " << aLista << " " << f.Numero;
        // A row that sets the key to its own default is judged by the mark alone; its Text is not
        // looked at.
        if (f.Texto) {
            EXPECT_EQ(fila.Text, QString::fromUtf8(f.Texto)) << aArchivo << " " << aLista << " " << f.Numero;
        }
    }
}

// Reads the files directly and runs no translator, so a failure here points at a list file or its
// loading and not at the store.
TEST_F(ListasDelPrograma, CadaTraductorTieneSusFilasEnSuOrden)
{
    size_t espanol = 0;
    size_t ingles = 0;
    for (const Lista& l : Listas()) {
        const TTranslationLists listas = LoadTranslationLists(QString::fromLatin1(l.Archivo));
        EXPECT_EQ(listas.Spanish.size(), size_t(l.Espanol)) << l.Archivo;
        EXPECT_EQ(listas.HasEnglish, l.Ingles >= 0) << l.Archivo;
        // Turns the -1 of a missing English list into 0. For TdxPSResTranslate.txt, std::max(-1,
        // 0) expects 0 rows; casting -1 straight to size_t would expect an enormous number.
        EXPECT_EQ(listas.English.size(), size_t(std::max(l.Ingles, 0))) << l.Archivo;
        CompararFilas(l.Archivo, "es", listas.Spanish, l.FilasEspanol);
        CompararFilas(l.Archivo, "en", listas.English, l.FilasIngles);
        espanol += listas.Spanish.size();
        ingles += listas.English.size();
    }
    // The sum of the Espanol column: 50 + 35 + 193 + 133 + 20 + 26 + 103 + 55 + 1103 + 222 + 69 +
    // 15 = 2024.
    EXPECT_EQ(espanol, 2024u);
    // The sum of the Ingles column: 50 + 33 + 171 + 123 + 19 + 4 + 90 + 1251 + 46 + 7 = 1794; the
    // two translators without an English list add nothing.
    EXPECT_EQ(ingles, 1794u);
    EXPECT_TRUE(Log.isEmpty()) << Log.join(u'\n').toStdString();
}

// The lists and the program's table name the same keys, each with one English default; the printing routine's
// English list is the printing class's keys in their order, then the first 148 of its own, and leaves 66 out.
TEST_F(ListasDelPrograma, LasListasYLaTablaDelProgramaNombranLasMismasClaves)
{
    // A set, because lists share keys: cxSDateWednesday is in both the editors' and the library's.
    // The 2024 Spanish rows come down to 1996 keys, so 28 rows repeat a key already seen.
    QSet<QString> enListas;
    for (const Lista& l : Listas())
        for (const TTranslationRow& fila : LoadTranslationLists(QString::fromLatin1(l.Archivo)).Spanish)
            enListas.insert(fila.Key);
    QSet<QString> enTabla;
    for (const TResourceStringDefault& row : ResourceStringDefaults())
        enTabla.insert(QString::fromUtf8(row.Key));
    // Fails in both directions: for a key in a list that has no default in the table, and for a
    // default that no Spanish list names.
    EXPECT_EQ(enListas, enTabla);
    EXPECT_EQ(enListas.size(), 1996);  // 1,941 identifiers and the 55 colour names

    const TTranslationLists clase = LoadTranslationLists(QStringLiteral("TdxPSResTranslate.txt"));
    const TTranslationLists rutina = LoadTranslationLists(QStringLiteral("TranslatePrintingSystemStrings.txt"));
    // The order expected of the routine's English list: the class's 1103 keys, then 148 of the
    // routine's own, 1251 in all.
    QStringList esperadas;
    for (const TTranslationRow& f : clase.Spanish)
        esperadas << f.Key;
    // Row 148 of the routine's Spanish list is sdxCompanyName, which so becomes row 1103 + 148 =
    // 1251 of the English one. The loop indexes without a check and needs at least 148 Spanish
    // rows.
    for (size_t i = 0; i < 148; ++i)
        esperadas << rutina.Spanish[i].Key;
    QStringList claves;
    // Starts with the keys of the routine's Spanish list and loses each one that its English list
    // names; what is left has no English there.
    QSet<QString> fuera;
    for (const TTranslationRow& f : rutina.Spanish)
        fuera.insert(f.Key);
    for (const TTranslationRow& f : rutina.English) {
        claves << f.Key;
        // Removing a key that is not in the set does nothing, as happens for class keys the
        // routine's Spanish list lacks. A key in both, such as sdxHFFunctionNameUserName, goes out
        // through the class's part.
        fuera.remove(f.Key);
    }
    // Compared as lists and not as sets, so a key moved or repeated fails too.
    EXPECT_EQ(claves, esperadas);
    EXPECT_EQ(fuera.size(), 66);
    // Row 173 of the Spanish list, past the 148 that are carried over. This is why its Spanish
    // text is still expected after the switch to English in a later test.
    EXPECT_TRUE(fuera.contains(QStringLiteral("sdxPDFDialogCaption")));
}

// The texts the user meets after the start-up, where they differ from a plain translation: the later list's texts
// over the earlier one's, blanks, mnemonics, "%s", "|", the misspellings kept, the texts that stay English.
TEST_F(ListasDelPrograma, TrasElInicioCadaClaveMuestraSuTexto)
{
    RunTranslators();
    // For a key in two lists the later one's text is expected. cxSDateWednesday is "Miercoles" in
    // row 41 of the editors' list and "Miércoles" in row 11 of the library's, which runs
    // afterwards, so the accented form stands.
    Comprobar(
        {
            {"cxSFilterOperatorEqual", "es igual a"},
            {"cxSFilterOperatorNotEqual", "es distinto a"},
            {"cxSFilterOrCaption", "ó"},
            {"cxSFilterBoolOperatorOr", "O"},
            {"cxSFilterRootButtonCaption", "Filtro"},
            {"cxSFilterControlDialogCaption", "Constructor de Filtros"},
            {"cxSFilterControlDialogActionOkCaption", "&Aceptar"},
            {"cxSFilterControlDialogActionCancelCaption", "&Cancelar"},
            {"cxSFilterControlDialogNewFile", "untitled.flt"},
            {"cxSFilterControlDialogActionSaveHint", "Guardar como|Guarda el filtro activo con un nuevo nombre"},
            {"dxSBAR_CAPTION", "Personalizar"},
            {"dxSBAR_TABSHEET1", " Barras "},
            {"dxSBAR_TABSHEET2", " Comandos "},
            {"dxSBAR_TABSHEET3", " Opciones "},
            {"dxSBAR_MDICLOSE", "Crerar"},
            {"dxSBAR_CANTMERGEBARMANAGER", "You cannot merge with the specified bar manager"},
            {"dxSBAR_CANTUNMERGETOOLBAR", nullptr},
            {"dxSBAR_TOOLBARSARENOTMERGED", nullptr},
            {"dxSBAR_TOOLBARNEWNAME", "Personalizado "},
            {"dxSBAR_WANTTORESETTOOLBAR", "¿Está seguro que desea restaurar los cambios realizados a la barra '%s'?"},
            {"cxSEditValidateErrorText", "El valor ingresado no es válido. Presione ESC para deshacer la edición"},
            {"cxNavigator_DeleteRecordQuestion", "¿Eliminar el registro?"},
            {"cxSEditCheckBoxChecked", "Verdadero"},
            {"cxSEditCheckBoxGrayed", ""},
            {"scxMaskEditRegExprError", "Errores en expresiones regulares:"},
            {"scxRegExprMissing", "Missing '%s'"},
            // The library's date words stand over the editors'.
            {"cxSDateWednesday", "Miércoles"},
            {"cxSDateFirst", "primero"},
            {"cxSDateSecond", "segunto"},
            {"cxSDateThird", "tercero"},
            {"cxSDateBOM", "inicio de mes"},
            {"scxLockedStateText", "Por favor espere..."},
            {"scxExportToExcel", "Exportar a MS Excel (*.xls)"},
            {"scxExportToText", "Exportar a archivoo de texto (*.txt)"},
            {"scxCantOpenRegistryKey", "No se puede abrir la clave de registro: \\%s"},
            {"scxGridNoDataInfoText", "<No hay información para mostrar>"},
            {"scxNoDataToDisplay", "<No hay datos para mostrar>"},
            {"scxGridDeletingFocusedConfirmationText", "¿Elimina el registro?"},
            {"scxGridMonthFormat", "mmmm yyyy"},
            {"scxQuarterFormat", "%dº Trimestre"},
            {"scxGroupTotal", "%s Total"},
            {"scxGroupCount", "%s Cantidad"},
            {"scxGroupStdDev", "%s Variación estandar"},
            {"Black", "Black"},
            {"Money Green", "Money Green"},
            {"DiagCross", "DiagCross"},
            {"sdxNavBarCustomizationCaption", "Personalización"},
            {"sdxMenuFile", "&Archivo"},
            {"sdxMenuFileExit", "&Salir"},
            {"sdxHintFileExit", "Cerrar vista previa"},
            {"sdxMenuZoomPercent100", "&100 %"},
            {"sdxPortrait", "&Normal"},
            {"sdxLandscape", "&Apaisado"},
            {"sdxAdjustTo", "&Ajustar a :"},
            {"sdxFitTo", "&Reducir a :"},
            {"sdxPrintDialogPrinter", " Impresora "},
            {"sdxPreferenceDlgTab2", "&General"},
            {"sdxPreferenceDlgTab10", "&General"},
            // The printing routine's header and footer texts stand over the printing class's.
            {"sdxHFFunctionNamePageNumber", "Número de página"},
            {"sdxHFFunctionNameUserName", "Nombre de usuario"},
            {"sdxHFFunctionTemplatePageOfPages", "Página # de # páginas"},
            {"sdxHFFunctionTemplateTime", "Hora de impresión"},
            {"sdxHFFunctionTemplateTotalPages", "Total de páginas"},
            {"sdxPDFDialogCaption", "Opciones de exportación de PDF"},
            {"sdxPrintStyleCaptionDaily", "Daily Style"},
            {"sdxPrintStyleCaptionWeekly", "Weekly Style"},
        },
        "start-up");
    // Covers the reads made by Comprobar as well as the translators' sets, since asking the store
    // for an unregistered key writes a log line.
    EXPECT_TRUE(Log.isEmpty()) << Log.join(u'\n').toStdString();
}

// Each English list after the start-up: what it puts back, what it sets, and what keeps its Spanish.
TEST_F(ListasDelPrograma, EnInglesCadaListaDevuelveLoQueDice)
{
    // The Spanish goes in first, so that a key an English list leaves out can be told by the
    // Spanish text it still shows.
    RunTranslators();
    TResourceStringStore& store = ResourceStrings();

    // The filter operators: all 50 back to their own defaults.
    Sets.clear();
    TcxFilterConstsTranslate().TranslateResourceStrings(blEnglish);
    // Stops the test on a wrong count, because the loop below would pass without checking anything
    // if Sets were empty.
    ASSERT_EQ(Sets.size(), 50);
    for (const QString& clave : Sets)
        EXPECT_EQ(store.Text(clave), store.DefaultText(clave)) << clave.toStdString();
    // The loop compares the store with its own defaults; these two literals tie the defaults to
    // real English texts.
    EXPECT_EQ(store.Text(QStringLiteral("cxSFilterOperatorEqual")), QStringLiteral("equals"));
    EXPECT_EQ(store.Text(QStringLiteral("cxSFilterBoxAllCaption")), QStringLiteral("(All)"));

    // The printing class has no English list; the printing routine sets 1,251 fixed texts, each key once.
    Sets.clear();
    TdxPSResTranslate().TranslateResourceStrings(blEnglish);
    TdxExtCtrlsStrsTranslate().TranslateResourceStrings(blEnglish);
    // Asking these two for English is allowed and sets nothing, so their Spanish stays. It also
    // means the count for the routine below starts from zero without another clear.
    EXPECT_TRUE(Sets.isEmpty());
    TranslatePrintingSystemStrings(blEnglish);
    EXPECT_EQ(Sets.size(), 1251);
    // The size above counts sets and this one counts different keys; both being 1251 shows that no
    // key is set twice.
    EXPECT_EQ(QSet<QString>(Sets.cbegin(), Sets.cend()).size(), 1251);

    // The library's English list puts back its four messages only: the date words stay Spanish (until the editors'
    // English list puts its own back).
    TcxLibraryStrsTranslate().TranslateResourceStrings(blEnglish);
    // The library has 26 Spanish rows and 4 English ones, so 22 rows have no counterpart to put
    // them back. "Lunes" holds only up to this point: the table below expects "Monday" for the
    // same key.
    Comprobar({{"scxCantCreateRegistryKey", "Can't create the registry key: \\%s"},
               {"cxSDateMonday", "Lunes"},
               {"cxSDateSecond", "segunto"},
               {"scxLockedStateText", "Por favor espere..."}},
              "library in English");

    TcxFilterControlStrsTranslate().TranslateResourceStrings(blEnglish);
    TdxBarManagerTranslate().TranslateResourceStrings(blEnglish);
    // Has to come after the library check above: this list puts the date words back to English,
    // and that check still expects "Lunes".
    TcxEditConstsTranslate().TranslateResourceStrings(blEnglish);
    TcxExportStrsTranslate().TranslateResourceStrings(blEnglish);
    TcxGridStrsTranslate().TranslateResourceStrings(blEnglish);
    TcxPivotGridStrsTranslate().TranslateResourceStrings(blEnglish);
    TdxNavBarConstsTranslate().TranslateResourceStrings(blEnglish);
    // A key missing from its English list keeps its Spanish. The export list has 20 Spanish rows
    // and 19 English ones, and scxExportToXlsx, its Spanish row 20, still reads "Exportar a MS
    // Excel 2007 (*.xlsx)" beside an English scxExportToExcel.
    Comprobar(
        {
            {"cxSFilterControlDialogCaption", "Filter builder"},
            {"cxSFilterControlDialogActionSaveHint", "Guardar como|Guarda el filtro activo con un nuevo nombre"},
            {"cxSFilterControlDialogActionOpenHint", "Abrir|Abre un filtro existente"},
            {"dxSBAR_CAPTION", "Customize"},
            {"dxSBAR_RIBBONFORM_CLOSE", "Cerrar"},
            {"dxSBAR_RIBBONFORM_HELP", "Ayuda"},
            {"dxSBAR_RIBBONFORM_MAXIMIZE", "Maximizar"},
            {"dxSBAR_PIN", "Agregar este ítem a la lista"},
            {"cxSEditButtonOK", "OK"},
            {"cxSEditCheckBoxGrayed", ""},
            {"sdxAlertWindowPin", "Atascar"},
            {"scxExportToExcel", "Export to MS Excel (*.xls)"},
            {"scxExportToXlsx", "Exportar a MS Excel 2007 (*.xlsx)"},
            {"cxSDateMonday", "Monday"},
            {"scxLockedStateText", "Por favor espere..."},
            {"scxGridNoDataInfoText", "<No data to display>"},
            {"scxGridLockedStateImageText", "Por favor espere..."},
            {"scxGrandTotal", "Grand Total"},
            {"scxKPIStatusBad", "Incorrecto"},
            {"sdxNavBarOffice11AddRemoveButtons", "&Add or Remove Buttons"},
            {"sdxNavBarCustomizationCaption", "Personalización"},
            {"sdxMenuFileExit", "&Close"},
            {"sdxUnitsInches", "\""},
            {"sdxPrintDialogRangeLegend",
             "Enter page number and/or page ranges\n\rseparated by commas. For example: 1,3,5-12."},
            {"sdxHeaderFooter", "&Header\\Footer"},
            {"sdxFileBasedExplorerItemDataLoadError",
             "Cannot load Report Data.\r\nFile is corruted or is locked by another User or Application"},
            {"sdxHFFunctionNameUserName", "User Name"},
            {"sdxPrintStyleTrifoldSectionMiddle", "&Monthly Section:"},
            {"sdxPDFDialogCaption", "Opciones de exportación de PDF"},
            {"sdxRibbonPrintPreviewClosePrintPreview", "Cerrar vista previa"},
        },
        "English");
    // The printing routine sets fixed English texts, not defaults, and the two can differ: the
    // store shows a double quote for this key although its default is "in".
    EXPECT_EQ(store.DefaultText(QStringLiteral("sdxUnitsInches")), QStringLiteral("in"));
    EXPECT_TRUE(Log.isEmpty()) << Log.join(u'\n').toStdString();
}

// The integer form: 0 sets what blSpanish sets, 2 sets nothing.
TEST_F(ListasDelPrograma, LaFormaEnteraSinControlDeRango)
{
    TcxGridStrsTranslate grilla;
    grilla.TranslateResourceStrings(blSpanish);
    // A copy, since the loop below clears Sets before each call.
    const QStringList espanol = Sets;
    // The grid's full Spanish count from Listas(). Without this check an empty recording would
    // make both cases of the loop expect nothing.
    ASSERT_EQ(espanol.size(), 103);
    for (const auto& [idioma, esperado] : {std::pair{0, espanol}, std::pair{2, QStringList()}}) {
        Sets.clear();
        // Goes through the base class with a plain int, which lets the test pass a number that is
        // neither of the two languages used here.
        static_cast<TBaseTranslator&>(grilla).TranslateResourceStrings(idioma);
        // Compares keys and their order, not the texts that were set.
        EXPECT_EQ(Sets, esperado) << idioma;
    }
}

}  // namespace
