#pragma once
// The template report engine: prints a template (uPDToken) on the destination its printing mode chooses, in copies,
// pages, bands and lines, and with the multi-document engines several documents one after the other, on
// continuous sheets for the sheet engine. TPrntDestReporter is the component the listing forms carry: it keeps the
// settings and events and, for every run, creates a run engine, wires the events, builds the destination and copies
// the settings into the engine. The lines are tokenised, analysed and printed by uPDLine.

#include "printing/uPDBands.h"
#include "printing/uPDLine.h"
#include "printing/uPDToken.h"
#include "printing/uPrntDestConst.h"
#include "printing/uPrntDestFile.h"

#include "platform/rtl/Exceptions.h"

#include <QFont>
#include <QStringList>
#include <functional>
#include <memory>

class TPrntDestPreview;
class TPrntDestFile;

enum TRptEngineMode { rtDefault, rtMultiDoc, rtHojaMultiDoc };
enum TOutput { opPreview, opFile };

OVLN_DECLARE_EXCEPTION(EPrntDestReporter, Exception)

// The most pages one run prints: a detail band whose handler never reports its end of data stops here.
inline constexpr int MaxPaginasPorCorrida = 10000;

// The destination a run gets, by printing mode, IsPageable and whether the printer is a text printer.
enum TClaseDestino {
    cdNinguno,
    cdPantalla,       // the screen preview
    cdTextPrinter,    // TPrntDestTextPrinter (a page destination)
    cdImpresora,      // TPrntDestPrnt
    cdTxtPrnt,        // TPrntDestTxtPrnt (a line destination)
    cdTxtFile,        // TPrntDestTxtFile
    cdTxtCtrlFisc,    // TPrntDestTxtCtrlFisc
    cdTxtFileFiscal,  // TPrntDestTxtFile on "Fiscal<n>.tmp"
    cdPDF,            // TPrntDestPDF
    cdPDFAPI,         // TPrntDestPDFAPI
};
TClaseDestino ClaseDestino(TPrintingMode aModo, bool aIsPageable, bool aIsTextPrinter);

using TPDEvento = std::function<void()>;

class TPrntDestReporterEngine {
public:
    TPrntDestReporterEngine(TPDKeywords& aKeywords, TPDBands& aBands, TPDLine& aLine);
    virtual ~TPrntDestReporterEngine();
    TPrntDestReporterEngine(const TPrntDestReporterEngine&) = delete;
    TPrntDestReporterEngine& operator=(const TPrntDestReporterEngine&) = delete;

    // Renders the whole template into the destination; False with the error text in Err on failure (after
    // aborting the destination).
    virtual bool Prepare(QString& Err);
    // Tokenises the template and applies the control keywords of the master band.
    bool PrepareStructure(QString& Err);
    // Stops a run from a handler: raises Msg, or "Impresión cancelada" when it is blank.
    void Terminate(const QString& Msg);

    // Run events.
    TPDEvento OnOpenTyp, OnCloseTyp, OnBeforePrinting, OnBeforePrintingEachCopy, OnBeforePrintingEachPage,
        OnBeforePrintingEachBand, OnBeforePrintingEachLine, OnAfterPrintingEachLine, OnAfterPrintingEachBand,
        OnAfterPrintingEachPage, OnAfterPrintingEachCopy, OnAfterPrinting;
    TPDEventosToken EventosToken;
    std::function<void(int& Normal, int& Expandido, int& Comprimido)> OnConfigFontSize;
    std::function<void(QString& FontName)> OnConfigFontName;

    // Settings.
    QStringList Typ;
    TOutput Output = opFile;
    bool IsTextPrinter = false;
    TPrntDestPreview* PrntDestPreview = nullptr;  // kept by the component
    std::unique_ptr<TPrntDestFile> PrntDestFile;  // owned
    QFont Font = QFont(QStringLiteral("Courier New"));
    bool NewPageOnNewCopy = true;
    bool NewPageOnMultiLine = true;
    bool ForcedAfterPrintingEachBand = false;
    bool RellocateBand = false;
    int SizeComprimido = 0, SizeNormal = 0, SizeExpandido = 0;
    bool AutoLaunch = false;
    QString FileName;
    QString PrinterTitle = QStringLiteral("Kolvy");

    // Run state.
    bool Executing = false;
    int TotCopies = 1;
    int ActualCopy = 1;
    int TotLines = 72;
    int ActualLine = 0;
    int NumberCopyOfActualLine = 1;
    int PageNumber = 1;
    QString Line;
    bool IsTicket = false;
    bool ImpLinBlanco = true;
    bool HacerTransporte = false;
    bool ExtenderImporte = false, ExtenderCantidad = false, ExtenderPrecio = false, TruncarNroComp = false,
         SaltoLineaObservaciones = false;
    int AltoBarra = 0;
    int TotCopiesOfActualLine() const;
    const std::vector<TLineBandAssoc>& LineBandAssociations() const { return FAsociaciones; }

protected:
    virtual void PrintPageLines();
    virtual void PrintCopies();
    virtual void BeforeRun() {}
    virtual void StartCopy();
    virtual void StartPage();
    virtual void StartBand() {}
    virtual void StartLine() {}
    virtual void EndLine() { ++ActualLine; }
    virtual void EndBand() {}
    virtual void EndPage() { ++PageNumber; }
    virtual void EndCopy() { ++ActualCopy; }
    virtual void AfterRun() {}
    virtual void ApplyFont();
    virtual void NewPageKeepingFont();
    virtual void BeginDocKeepingFont();

    static void Disparar(const TPDEvento& e)
    {
        if (e)
            e();
    }
    // Whether every band of the template reached its end of data.
    bool FinDeDatos() const;
    // The diagnostic dump of the structure, when the settings folder asks for it.
    void RegistrarEstructura(const QString& aArchivo) const;
    // Prints one line with its pieces; answers how many physical lines it took.
    int ImprimirLineaActual(int aLineasEnPagina);

    TPDKeywords& FKeywords;
    TPDBands& FBands;
    TPDLine& FPDLine;
    std::vector<TLineBandAssoc> FAsociaciones;
    TPDCustomBand* FBandaAnterior = nullptr;
    int FLineasDesdeInicioBanda = 0;
    bool FActualLineIsRepeated = false;
    bool FStartedDoc = false;
    bool FStructurePrepared = false;
    bool FReadFontSize = true;
    int FPaginas = 0;
};

class TPrntMultiDocDestReporter : public TPrntDestReporterEngine {
public:
    using TPrntDestReporterEngine::TPrntDestReporterEngine;
    bool Prepare(QString& Err) override;
    TPDEvento OnBeforePrintingEachDoc, OnAfterPrintingEachDoc;
    int TotDocs = 1;
    int ActualDoc = 1;

protected:
    void PrintCopies() override;
    virtual void StartDocument() { ActualCopy = 1; }
    virtual void EndDocument() { ++ActualDoc; }
};

class TPrntHojaMultiDocDestReporter : public TPrntMultiDocDestReporter {
public:
    TPrntHojaMultiDocDestReporter(TPDKeywords& aKeywords, TPDBands& aBands, TPDLine& aLine);
    bool Prepare(QString& Err) override;
    bool NewPageOnNewDocument = false;
    int InterLine = 0;
    TPDEvento OnAfterNewHoja, OnBeforeNewHoja;
    std::function<void(QStringList& Lineas)> OnBeforePrintHeader;
    int TotHojas() const { return FTotHojas; }
    double PosicionEnHoja() const { return FAbsolutActualLine; }

protected:
    void PrintPageLines() override;
    void StartCopy() override;
    void StartPage() override;
    void EndPage() override;
    void EndCopy() override;
    void NewPageKeepingFont() override;
    void BeginDocKeepingFont() override;
    void StartDocument() override;
    void EndDocument() override;
    virtual void ResetSheetPosition() { FAbsolutActualLine = 0; }
    virtual void CountSheet() { ++FTotHojas; }
    virtual void PrintHeader();
    virtual bool StartSheetForDocument();
    virtual void StartSheetForCopy();
    virtual void AdvanceLine(bool aAlimento);

private:
    bool HojaLlena() const;
    void NuevaHoja();

    double FAbsolutActualLine = 0;
    int FTotHojas = 0;
    bool FDocumentoIniciado = false;  // the current document has started a sheet
    double FPageHeight = 0;
};

// ---- Component ----------------------------------------------------------------------------------------------------

class TPrntDestReporter {
public:
    TPrntDestReporter();
    virtual ~TPrntDestReporter();
    TPrntDestReporter(const TPrntDestReporter&) = delete;
    TPrntDestReporter& operator=(const TPrntDestReporter&) = delete;

    QStringList Typ;
    QFont Font = QFont(QStringLiteral("Courier New"));
    QString PrinterTitle;
    bool ControlsConsumeSpace = false;
    bool FontControlsConsumeSpace = false;
    bool IsPageable = false;
    bool AutoLaunch = false;
    QString FileName;
    bool AutoClearBandsAfterExecute = true;
    TRptEngineMode RptEngineMode = rtDefault;
    int PrinterIndex = -1;
    QStringList TextPrinters;    // "printer=PRT file"
    QStringList CtrlFiscModels;  // "printer=model"
    double LeftMargin = -1;      // centimetres
    int Top = 0;
    bool NewPageOnMultiLine = true;
    bool MustBePageable = true;
    int SizeComprimido = 0, SizeNormal = 0, SizeExpandido = 0;
    bool UtilizaJwImpre = false;
    bool ForcedAfterPrintingEachBand = false;
    bool RellocateBand = false;

    TPrintingMode PrintingMode() const { return FPrintingMode; }
    virtual void SetPrintingMode(TPrintingMode aValue) { FPrintingMode = aValue; }
    // Settings copied into an engine only when they were set explicitly.
    void SetNewPageOnNewCopy(bool v) { FNewPageOnNewCopy = v, FNewPageOnNewCopySet = true; }
    void SetTotalDocs(int v) { FTotalDocs = v, FTotalDocsSet = true; }
    void SetInterLine(int v) { FInterLine = v, FInterLineSet = true; }
    void SetNewPageOnNewDocument(bool v) { FNewPageOnNewDocument = v, FNewPageOnNewDocumentSet = true; }
    bool NewPageOnNewCopy() const { return FNewPageOnNewCopy; }

    // Events relayed from the engine.
    TPDEvento OnOpenTyp, OnCloseTyp, OnBeforePrinting, OnBeforePrintingEachCopy, OnBeforePrintingEachPage,
        OnBeforePrintingEachBand, OnBeforePrintingEachLine, OnAfterPrintingEachLine, OnAfterPrintingEachBand,
        OnAfterPrintingEachPage, OnAfterPrintingEachCopy, OnAfterPrinting, OnBeforePrintingEachDoc,
        OnAfterPrintingEachDoc, OnAfterNewHoja, OnBeforeNewHoja;
    TPDEventosToken EventosToken;
    std::function<void(int&, int&, int&)> OnConfigFontSize;
    std::function<void(QString&)> OnConfigFontName;
    std::function<void(QStringList&)> OnBeforePrintHeader;
    TSaveToFileEvent OnCtrlFiscSaveToFile;
    std::function<void(const QString& FileName, int Port, int Model)> OnPrintFiscal;

    TPDKeywords& Keywords() { return FKeywords; }
    TPDBands& PDBands() { return *FBands; }
    TPDLine& PDLine() { return FPDLine; }
    TPrntDestReporterEngine* Engine() const { return FEngine.get(); }
    TPrntDestPreview* PrntDestPreview() const { return FPreview.get(); }
    TPrntDestFile* PrntDestFile() const { return FEngine ? FEngine->PrntDestFile.get() : nullptr; }
    bool IsDefaultTextPrinter() const;

    // Renders the template; False with the error text in Err.
    bool Prepare(QString& Err);
    bool PrepareStructure(QString& Err);
    // Hands the output to its destination, frees the engine and clears the bands. The failure is logged and also
    // answered (False, with its text in Err), so the caller can show it.
    bool Execute(QString* Err = nullptr);
    void Abort();
    void Terminate(const QString& Msg);
    // The destination chooser is not part of this component yet: without one the run is refused.
    bool ExecuteDlg(QString* Err = nullptr);
    void ClearBands(bool WithAutoClearBands);

    // Run counters (the engine's while one exists).
    int PageNumber() const { return FEngine ? FEngine->PageNumber : FPageNumber; }
    int TotCopies() const { return FEngine ? FEngine->TotCopies : 1; }
    int ActualCopy() const { return FEngine ? FEngine->ActualCopy : 1; }
    int TotLines() const { return FEngine ? FEngine->TotLines : 0; }

private:
    void CrearEngine();
    void ConfigureDestination();
    void MappingProperties();

    TPrintingMode FPrintingMode = pmScreen;
    bool FNewPageOnNewCopy = true, FNewPageOnNewCopySet = false;
    int FTotalDocs = 1;
    bool FTotalDocsSet = false;
    int FInterLine = 0;
    bool FInterLineSet = false;
    bool FNewPageOnNewDocument = false, FNewPageOnNewDocumentSet = false;
    int FPageNumber = 1;
    TPDKeywords FKeywords;
    std::unique_ptr<TPDBands> FBands;
    TPDLine FPDLine;
    std::unique_ptr<TPrntDestReporterEngine> FEngine;
    std::unique_ptr<TPrntDestPreview> FPreview;  // the page destination outlives its engine
    std::unique_ptr<TPrntDestFile> FArchivoPendiente;
};
