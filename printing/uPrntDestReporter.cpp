/*
 * Runs a print template through bands of data and sends the result to a paged destination or a
 * text file. TPrntDestReporter is the front: it creates one of three engines, picks the
 * destination, copies its settings across and relays events. The engine's Prepare parses the
 * template once, then walks documents, copies, pages, bands and lines, firing events around each
 * step. Prepare has to come before Execute, which hands the finished output to the destination and
 * then destroys the engine. The engines share the reporter's keywords, bands and line object by
 * reference, so these must outlive them.
 */
#include "printing/uPrntDestReporter.h"

#include "printing/uDrawGraphic.h"
#include "printing/uImpFiscal.h"
#include "printing/uPrinter.h"
#include "printing/uPrntDestFile.h"
#include "printing/uPrntDestPDF.h"
#include "printing/uPrntDestPrnt.h"
#include "printing/uPrntDestTextPrinter.h"

#include "foundation/uQxPaths.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/Strings.h"

#include <QDir>
#include <QFile>

namespace {

const QString TextoCancelada = QStringLiteral("Impresión cancelada");

// The value of a "name=value" entry, names compared without regard to case.
QString ValorDe(const QStringList& aLista, const QString& aNombre)
{
    // The first match wins, and the entry is split at its first equals sign, so "Caja=a=b" gives
    // "a=b" for "caja". An entry that starts with "=" has no name and is passed over. An entry
    // with a blank value ends up looking the same as a missing one, which callers read as "not
    // configured".
    for (const QString& l : aLista) {
        const qsizetype eq = l.indexOf(u'=');
        if (eq > 0 && l.left(eq).compare(aNombre, Qt::CaseInsensitive) == 0)
            return l.mid(eq + 1).trimmed();
    }
    return QString();
}

}  // namespace

// Reduces mode, pageability and printer type to one destination class. A printer job that is not
// pageable goes out as plain text whatever the printer is; aIsTextPrinter only matters for
// pageable printer jobs. A pageable text file uses the text printer's page destination, so it is
// laid out in pages too.
TClaseDestino ClaseDestino(TPrintingMode aModo, bool aIsPageable, bool aIsTextPrinter)
{
    switch (aModo) {
    case pmScreen:
        return cdPantalla;
    case pmPrinter:
    case pmSelection:
        if (!aIsPageable)
            return cdTxtPrnt;
        return aIsTextPrinter ? cdTextPrinter : cdImpresora;
    case pmTxtFile:
        return aIsPageable ? cdTextPrinter : cdTxtFile;
    case pmTxtCF:
        return cdTxtCtrlFisc;
    case pmImpFiscal:
        return cdTxtFileFiscal;
    case pmPDF:
        return cdPDF;
    case pmPDFAPI:
        return cdPDFAPI;
    default:
        return cdNinguno;
    }
}

// ---- TPrntDestReporterEngine ------------------------------------------------------------------------------------

TPrntDestReporterEngine::TPrntDestReporterEngine(TPDKeywords& aKeywords, TPDBands& aBands, TPDLine& aLine)
    : FKeywords(aKeywords), FBands(aBands), FPDLine(aLine)
{}

TPrntDestReporterEngine::~TPrntDestReporterEngine() = default;

// Stops a run from inside an event handler by throwing, which unwinds the print loops up to
// Prepare. Outside a run Executing is false and the call does nothing, so callers can't count on
// it to leave their own function. A blank message is replaced by the default cancellation text.
void TPrntDestReporterEngine::Terminate(const QString& Msg)
{
    if (Executing)
        throw EAbort(Msg.trimmed().isEmpty() ? TextoCancelada : Msg);
}

bool TPrntDestReporterEngine::PrepareStructure(QString& Err)
{
    Err.clear();
    try {
        // This event goes first because its handler may load or change the template; the test for
        // an empty template is only meaningful after it.
        Disparar(OnOpenTyp);
        if (Typ.isEmpty())
            throw EPrntDestReporter(QStringLiteral("No fue asignada la plantilla de impresión"));
        FAsociaciones.clear();
        for (const QString& l : Typ) {
            // A line starting with "-." repeats the text of the line before it. Because the
            // previous entry already holds its resolved text, repeats chain: "A", "-.", "-." gives
            // three entries with "A". As the first line of a template it has nothing to repeat and
            // becomes empty text.
            const QString texto = l.startsWith(QStringLiteral("-.")) && !FAsociaciones.empty()
                                      ? FAsociaciones.back().Texto
                                      : (l.startsWith(QStringLiteral("-.")) ? QString() : l);
            FAsociaciones.push_back({texto, nullptr});
        }
        // The entries are stored with a null band; the parser works on this same list to tie lines
        // to bands, and the print loops use that band without a null test, so it must run before
        // them.
        TPDParser(FKeywords, FBands, EventosToken).Analize(FAsociaciones);
        RegistrarEstructura(QStringLiteral("AAA_InternalPrepareStructure.txt"));
        // These four go back to their defaults on each parse, so a value from an earlier template
        // doesn't leak into this one. The other settings read below, such as HacerTransporte and
        // AltoBarra, keep what they had when the template doesn't mention them.
        TotCopies = 1;
        TotLines = 72;
        IsTicket = false;
        ImpLinBlanco = true;
        for (const auto& t : FBands.PDMasterBand()->Tokens) {
            if (t->TknType() != ttCtrl)
                continue;
            const QString k = t->Text();
            const QString v = t->RawValue().trimmed();
            // Control tokens fall into two groups by whether they carry a value. Settings such as
            // COPIAS need one and are ignored when it is blank. The flags in the other branches
            // count only when written bare: EXTENDERPRECIOS with a value enters this branch,
            // matches no name and changes nothing.
            if (!v.isEmpty()) {
                if (k == u"TICKET")
                    IsTicket = v.toUpper() == u"S";
                else if (k == u"COPIAS")
                    TotCopies = StrToInt(v);
                else if (k == u"TRANSPORTE")
                    HacerTransporte = v.toUpper() == u"S";
                else if (k == u"LINEAS")
                    TotLines = StrToInt(v);
                else if (k == u"LINEAENBLANCO")
                    ImpLinBlanco = v.toUpper() != u"N";
                else if (k == u"ALTOBARRA")
                    AltoBarra = StrToInt(v);
            } else if (k == u"EXTENDERIMPORTES") {
                ExtenderImporte = true;
            } else if (k == u"EXTENDERCANTIDADES") {
                ExtenderCantidad = true;
            } else if (k == u"EXTENDERPRECIOS") {
                ExtenderPrecio = true;
            } else if (k == u"TRUNCARNUMEROCOMP") {
                TruncarNroComp = true;
            } else if (k == u"SALTODELINEAENOBSERVACIONES") {
                SaltoLineaObservaciones = true;
            }
        }
        FPDLine.AltoBarra = AltoBarra;
        FPDLine.MaxLinesOfTyp = int(Typ.size());
        RegistrarEstructura(QStringLiteral("AAA_InternalPrepareStructure_2.txt"));
        // Set last, so an exception at an earlier step leaves the structure marked as not prepared
        // and the next Prepare parses again.
        FStructurePrepared = true;
    } catch (const Exception& e) {
        Err = e.Message();
        FStructurePrepared = false;
    }
    return FStructurePrepared;
}

// Does one complete run into the destination already assigned. Its result is false, with the
// message in Err, for a template error, a failure while printing or a cancellation by Terminate.
// The run's counters are reset here, so the same engine can be run again without carrying over
// pages or copies.
bool TPrntDestReporterEngine::Prepare(QString& Err)
{
    Err.clear();
    Executing = true;
    FStartedDoc = false;
    ActualCopy = 1;
    FReadFontSize = true;
    FPaginas = 0;
    bool ok = false;
    try {
        // A structure parsed earlier through PrepareStructure is reused, and OnOpenTyp is then not
        // fired a second time.
        if (!FStructurePrepared) {
            QString e;
            if (!PrepareStructure(e))
                throw EPrntDestReporter(e);
        }
        RegistrarEstructura(QStringLiteral("AAA_ExecutePrinting.txt"));
        BeforeRun();
        Disparar(OnBeforePrinting);
        PrintCopies();
        Disparar(OnAfterPrinting);
        AfterRun();
        Disparar(OnCloseTyp);
        ok = true;
    } catch (const Exception& e) {
        Err = e.Message();
    } catch (const std::exception& e) {
        Err = QString::fromUtf8(e.what());
    }
    if (!ok) {
        // A half-made output must not stay open after a failed run. An Exception raised by the
        // abort itself is only logged, so Err keeps the error that stopped the print.
        try {
            if (PrntDestPreview)
                PrntDestPreview->Abort();
            if (PrntDestFile)
                PrntDestFile->Abort();
        } catch (const Exception& e) {
            ManagedLog().Write(ltError, QStringLiteral("TPrntDestReporterEngine.Abort - ") + e.Message());
        }
    }
    Executing = false;
    return ok;
}

// Tells whether another page is needed. Bands that don't appear in the template are left out,
// since nothing would ever advance them to their end. With no band in the template the answer is
// true and one page is enough.
bool TPrntDestReporterEngine::FinDeDatos() const
{
    for (TPDCustomBand* b : FBands.Todas())
        if (b->BandInTyp && !b->ReachEOF)
            return false;
    return true;
}

void TPrntDestReporterEngine::PrintCopies()
{
    while (ActualCopy <= TotCopies) {
        StartCopy();
        Disparar(OnBeforePrintingEachCopy);
        // The page is printed before the test, so a copy has at least one page even with no data.
        do {
            StartPage();
            Disparar(OnBeforePrintingEachPage);
            PrintPageLines();
            Disparar(OnAfterPrintingEachPage);
            EndPage();
            // FPaginas runs on through the copies and documents of a run, because only Prepare
            // resets it. The limit stops a band whose handler never sets ReachEOF; a run whose
            // data ends exactly on the last allowed page still finishes normally.
            if (++FPaginas >= MaxPaginasPorCorrida && !FinDeDatos())
                throw EPrntDestReporter(QStringLiteral("La impresión se detuvo después de %1 páginas: una banda de "
                                                       "detalle no indicó el fin de sus datos.")
                                            .arg(MaxPaginasPorCorrida));
        } while (!FinDeDatos());
        Disparar(OnAfterPrintingEachCopy);
        EndCopy();
    }
}

void TPrntDestReporterEngine::StartCopy() { PageNumber = 1; }

void TPrntDestReporterEngine::StartPage()
{
    ActualLine = 0;
    Line.clear();
    FBandaAnterior = nullptr;
    if (Output == opPreview && PrntDestPreview) {
        // The document is begun on the first page and not earlier, so it is opened once however
        // many copies follow. After that NewPageOnNewCopy decides for later pages in general, not
        // just for the first page of a copy; when it is off, they continue on the current page.
        if (!FStartedDoc) {
            BeginDocKeepingFont();
            FStartedDoc = true;
        } else if (NewPageOnNewCopy) {
            NewPageKeepingFont();
        }
    }
    ApplyFont();
}

void TPrntDestReporterEngine::ApplyFont()
{
    // Sizes are worked out once per run, on the first call after Prepare, while the font is handed
    // to the destination on each call.
    if (FReadFontSize) {
        SetearHoja(SizeComprimido, SizeNormal, SizeExpandido);
        // The "::" is needed because the class has members with these same names. The values are
        // read back after SetearHoja, offered to the handler in the order normal, expanded,
        // compressed, and stored again in SetearHoja's own order: compressed, normal, expanded.
        // Mixing up the two orders would swap the sizes silently.
        int n = ::SizeNormal(), e = ::SizeExpandido(), c = ::SizeComprimido();
        if (OnConfigFontSize) {
            OnConfigFontSize(n, e, c);
            SetearHoja(c, n, e);
        }
        if (OnConfigFontName) {
            QString nombre;
            OnConfigFontName(nombre);
            if (!nombre.trimmed().isEmpty())
                Font.setFamily(nombre);
        }
        // Qt refuses a point size of zero or less, so a handler's bad value is raised to 1.
        Font.setPointSize(std::max(1, n));
        FReadFontSize = false;
    }
    if (Output == opPreview && PrntDestPreview)
        PrntDestPreview->SetFont(Font);
}

// Carries the font in use over the page break. The break can fall between two pieces of one long
// line, and the rest of that line has to continue in the font it started with.
void TPrntDestReporterEngine::NewPageKeepingFont()
{
    const QFont f = PrntDestPreview->GetFont();
    PrntDestPreview->NewPage();
    PrntDestPreview->SetFont(f);
}

void TPrntDestReporterEngine::BeginDocKeepingFont()
{
    PrntDestPreview->SetTitle(PrinterTitle);
    PrntDestPreview->BeginDoc();
    PrntDestPreview->SetFont(Font);
}

// Prints the current line piece by piece until PrintLineEx clears pendiente. With
// NewPageOnMultiLine a page break is put between pieces once the page has TotLines lines: with 70
// lines used and a limit of 72, the break comes after the second piece if more remain. Returns the
// pieces printed since the last such break.
int TPrntDestReporterEngine::ImprimirLineaActual(int aLineasEnPagina)
{
    int piezas = 0;
    bool pendiente = true;
    for (int n = 1; pendiente; ++n) {
        FPDLine.PrintLineEx(FPDLine.LineText, n, pendiente);
        ++piezas;
        if (pendiente && Output == opPreview && NewPageOnMultiLine && aLineasEnPagina + piezas >= TotLines) {
            NewPageKeepingFont();
            aLineasEnPagina = 0;
            piezas = 0;
        }
    }
    return piezas;
}

// Prints one page by walking the template from ActualLine. The page ends when the line index
// reaches TotLines or the template runs out. Anything a handler changes in ActualLine, Line or the
// band therefore takes effect on the next turn.
void TPrntDestReporterEngine::PrintPageLines()
{
    FPDLine.Pagina = Output == opPreview ? PrntDestPreview : nullptr;
    FPDLine.Archivo = Output == opFile ? PrntDestFile.get() : nullptr;
    FPDLine.EsImpresoraTexto = IsTextPrinter;
    FPDLine.PageNumber = PageNumber;
    int lineasEnPagina = 0;
    qint64 vueltas = 0;
    while (ActualLine < TotLines && ActualLine < int(FAsociaciones.size())) {
        // A ticket band that never sets ReachEOF rewinds inside a single page, where the page
        // limit of PrintCopies can't see it; counting turns stops it here. The cast to qint64
        // makes the product in 64 bits so that it can't overflow an int.
        if (++vueltas > qint64(MaxPaginasPorCorrida) * 1000)
            throw EPrntDestReporter(QStringLiteral("La impresión se detuvo: una banda de detalle no indicó el fin "
                                                   "de sus datos."));
        const TLineBandAssoc& a = FAsociaciones[size_t(ActualLine)];
        TPDCustomBand* b = a.Band;
        // One-based position of the text in its band, or 0 when it isn't found. The lookup uses
        // upper case because Lines is compared that way.
        int pos = int(b->Lines.indexOf(a.Texto.toUpper())) + 1;
        const bool cambio = b != FBandaAnterior;
        if (cambio)
            FLineasDesdeInicioBanda = 0;
        ++FLineasDesdeInicioBanda;
        // A line is a repeat when its text was first listed earlier in the band than the number of
        // lines read so far. Text listed at position 1 but read second gives 1 < 2, so it is a
        // repeat and its copy number goes from 1 to 2. A change of band resets the count.
        FActualLineIsRepeated = !cambio && pos > 0 && pos < FLineasDesdeInicioBanda;
        NumberCopyOfActualLine = FActualLineIsRepeated ? NumberCopyOfActualLine + 1 : 1;
        Line = a.Texto;
        FPDLine.Preparar(ActualLine, a.Texto, b, FActualLineIsRepeated);
        if (cambio) {
            StartBand();
            Disparar(OnBeforePrintingEachBand);
            // The band handlers that just ran may have changed the band's Lines, so the position
            // is looked up again; a stale one could miss the end of the band or signal it too
            // soon.
            if (RellocateBand)
                pos = int(b->Lines.indexOf(a.Texto.toUpper())) + 1;
        }
        FBandaAnterior = b;
        StartLine();
        Disparar(OnBeforePrintingEachLine);
        FPDLine.Analize();
        // Comment and control lines never reach the paper. A line with nothing to print still
        // takes up its row unless the template turned that off with LINEAENBLANCO=N.
        if (!FPDLine.IsCommentLine && !FPDLine.IsControlLine && (FPDLine.IsPrintableLine || ImpLinBlanco))
            lineasEnPagina += ImprimirLineaActual(lineasEnPagina);
        Disparar(OnAfterPrintingEachLine);
        EndLine();
        const int total = int(b->Lines.size());
        if ((pos > 0 && pos == total) || ForcedAfterPrintingEachBand) {
            Disparar(OnAfterPrintingEachBand);
            EndBand();
            // A ticket repeats a band in place, with no new page, until its data ends. Stepping
            // back by the band's size returns to its first line: from 13, a band of 3 lines goes
            // back to 10. Clearing FBandaAnterior makes that line count as a band change, so the
            // band's start events fire again for the next record.
            if (IsTicket && !b->ReachEOF) {
                ActualLine -= total;
                FBandaAnterior = nullptr;
            }
        }
    }
}

// Size of the repeat group the current line belongs to: the copies printed so far plus the "-."
// lines that follow directly. On the third line of "A", "-.", "-.", "-." that is 3 + 1 = 4. The
// line that opens a group is not itself a repeat and gives 1.
int TPrntDestReporterEngine::TotCopiesOfActualLine() const
{
    if (!FActualLineIsRepeated)
        return 1;
    int n = 0;
    for (int i = ActualLine + 1; i < Typ.size() && Typ[i].trimmed() == u"-."; ++i)
        ++n;
    return n + NumberCopyOfActualLine;
}

// Writes each template line with its band to a text file, for diagnosis. It works only when a file
// named RegistrarEstructura.Typ exists in the Config folder, so normal runs pay just for that
// check.
void TPrntDestReporterEngine::RegistrarEstructura(const QString& aArchivo) const
{
    try {
        const QDir carpeta(TQxPaths::ApplicationData(QStringLiteral("Config")));
        if (!QFile::exists(carpeta.filePath(QStringLiteral("RegistrarEstructura.Typ"))))
            return;
        int ancho = 0;
        for (const QString& l : Typ)
            ancho = std::max(ancho, int(l.trimmed().size()));
        QStringList out;
        for (size_t i = 0; i < FAsociaciones.size(); ++i) {
            const TLineBandAssoc& a = FAsociaciones[i];
            const TPDCustomBand* b = a.Band;
            // The index is filled in first and the five texts in a single arg call. Qt doesn't
            // rescan texts inserted by the same call, so a template line that contains "%3" is
            // shown as written.
            out << QStringLiteral("%1 Line: %2 - Band: %3: %4: %5: %6")
                       .arg(int(i), 3, 10, QChar(u'0'))
                       .arg(a.Texto.leftJustified(ancho, u' ', true),
                            b ? QString::fromLatin1(b->ClassName()) : QString(), b ? b->Name.left(1) : QString(),
                            b ? b->Code.left(3) : QString(), b ? b->Variables.join(u',') : QString());
        }
        QFile f(carpeta.filePath(aArchivo));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(EncodeCp1252(out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    } catch (...) {
        // The dump is a diagnosis: it never stops a print.
    }
}

// ---- Multi-document ---------------------------------------------------------------------------------------------

bool TPrntMultiDocDestReporter::Prepare(QString& Err)
{
    // Raised to 1 so that a count of zero or less still prints one document.
    TotDocs = std::max(1, TotDocs);
    ActualDoc = 1;
    return TPrntDestReporterEngine::Prepare(Err);
}

void TPrntMultiDocDestReporter::PrintCopies()
{
    // The loop has no step of its own: ActualDoc has to move on within the body, before the next
    // test. The base PrintCopies is named explicitly because calling it unqualified would recurse
    // into this override; the page and line methods it calls still resolve to the derived engine.
    for (ActualDoc = 1; ActualDoc <= TotDocs;) {
        StartDocument();
        Disparar(OnBeforePrintingEachDoc);
        TPrntDestReporterEngine::PrintCopies();
        Disparar(OnAfterPrintingEachDoc);
        EndDocument();
    }
}

// ---- Sheets -----------------------------------------------------------------------------------------------------

TPrntHojaMultiDocDestReporter::TPrntHojaMultiDocDestReporter(TPDKeywords& aKeywords, TPDBands& aBands, TPDLine& aLine)
    : TPrntMultiDocDestReporter(aKeywords, aBands, aLine)
{
    // On this engine copies share a sheet by default. MappingProperties replaces this value only
    // when the reporter's property was explicitly set.
    NewPageOnNewCopy = false;
}

bool TPrntHojaMultiDocDestReporter::Prepare(QString& Err)
{
    // Zero means no sheet has been opened in this run, which is what makes StartSheetForDocument
    // begin the document rather than ask for a new page.
    FTotHojas = 0;
    return TPrntMultiDocDestReporter::Prepare(Err);
}

void TPrntHojaMultiDocDestReporter::StartDocument()
{
    TPrntMultiDocDestReporter::StartDocument();
    FDocumentoIniciado = false;
}

void TPrntHojaMultiDocDestReporter::EndDocument() { TPrntMultiDocDestReporter::EndDocument(); }
void TPrntHojaMultiDocDestReporter::StartCopy() { TPrntMultiDocDestReporter::StartCopy(); }
void TPrntHojaMultiDocDestReporter::EndCopy() { TPrntMultiDocDestReporter::EndCopy(); }

// Opens the document and measures the page. The font is applied before the page is measured, and
// TotLines then takes the lines the page really holds, replacing the template's LINEAS value. The
// header comes last, once height and font are known.
void TPrntHojaMultiDocDestReporter::BeginDocKeepingFont()
{
    TPrntDestReporterEngine::BeginDocKeepingFont();
    FStartedDoc = true;
    ApplyFont();
    FPageHeight = PrntDestPreview->GetPageHeight();
    TotLines = std::max(1, PrntDestPreview->GetPageLines());
    PrintHeader();
}

// The header is printed in the run's base font, so the font of the interrupted line is put back
// only after it.
void TPrntHojaMultiDocDestReporter::NewPageKeepingFont()
{
    const QFont f = PrntDestPreview->GetFont();
    PrntDestPreview->NewPage();
    ApplyFont();
    PrintHeader();
    PrntDestPreview->SetFont(f);
}

// Opens a sheet when the run starts, or when a new document starts and NewPageOnNewDocument asks
// for it. The position is reset before the sheet is opened because the header printed on it
// already uses up height. A true result tells StartPage not to open another sheet for the copy,
// which would leave this one with only its header.
bool TPrntHojaMultiDocDestReporter::StartSheetForDocument()
{
    if (FTotHojas == 0) {
        FDocumentoIniciado = true;
        ResetSheetPosition();
        Disparar(OnBeforeNewHoja);
        BeginDocKeepingFont();
    } else if (!FDocumentoIniciado && NewPageOnNewDocument) {
        FDocumentoIniciado = true;
        ResetSheetPosition();
        Disparar(OnBeforeNewHoja);
        NewPageKeepingFont();
    } else {
        return false;
    }
    Disparar(OnAfterNewHoja);
    CountSheet();
    return true;
}

void TPrntHojaMultiDocDestReporter::StartSheetForCopy()
{
    if (!NewPageOnNewCopy)
        return;
    ResetSheetPosition();
    Disparar(OnBeforeNewHoja);
    NewPageKeepingFont();
    Disparar(OnAfterNewHoja);
    CountSheet();
}

void TPrntHojaMultiDocDestReporter::StartPage()
{
    if (Output != opPreview || !PrntDestPreview) {
        TPrntMultiDocDestReporter::StartPage();
        return;
    }
    ActualLine = 0;
    Line.clear();
    FBandaAnterior = nullptr;
    if (!StartSheetForDocument())
        StartSheetForCopy();
    ApplyFont();
}

void TPrntHojaMultiDocDestReporter::EndPage()
{
    // In a text file a page break is a record holding just character 12, the ASCII form feed. It
    // is written only when copies are meant to start on a new page.
    if (Output == opFile && PrntDestFile && NewPageOnNewCopy) {
        PrntDestFile->Insert();
        PrntDestFile->SetRecValue(QString(QChar(12)));
    }
    TPrntMultiDocDestReporter::EndPage();
}

// The position is counted in rows on a text printer and in pixels elsewhere. For pixels the last
// 20 mm of the sheet are kept free: at 600 pixels per inch, 600 / 25.4 * 20 is about 472 pixels.
bool TPrntHojaMultiDocDestReporter::HojaLlena() const
{
    if (Output != opPreview || !PrntDestPreview)
        return false;
    if (IsTextPrinter)
        return FAbsolutActualLine >= FPageHeight;
    return FAbsolutActualLine > FPageHeight - PrntDestPreview->PixelsPerInch() / 25.4 * 20;
}

// Moves the sheet position only when the printed piece fed the paper; pieces without a feed stay
// on the same row and use no height.
void TPrntHojaMultiDocDestReporter::AdvanceLine(bool aAlimento)
{
    if (aAlimento)
        FAbsolutActualLine += PrntDestPreview ? PrntDestPreview->MaxLineHeight() : 1;
}

void TPrntHojaMultiDocDestReporter::NuevaHoja()
{
    ResetSheetPosition();
    Disparar(OnBeforeNewHoja);
    NewPageKeepingFont();
    Disparar(OnAfterNewHoja);
    CountSheet();
}

// Prints the lines supplied by OnBeforePrintHeader. A sheet can break in the middle of a long
// line, so the header uses its own band and line object and leaves FPDLine's state alone. Only the
// first piece of each header line is printed.
void TPrntHojaMultiDocDestReporter::PrintHeader()
{
    if (!OnBeforePrintHeader)
        return;
    QStringList lineas;
    OnBeforePrintHeader(lineas);
    TPDCustomBand banda(QString(), btMaster);
    for (const QString& l : lineas) {
        TLineaTokenizada t = TokenizarLinea(l, FKeywords, 0);
        banda.Tokens.clear();
        for (auto& tk : t.Tokens) {
            // These tokens don't pass through the template parser, so the token handlers are
            // attached here; without them the header's fields would not reach the reporter's
            // events.
            tk->OnTokenRead = EventosToken.De(tk->TknType());
            banda.Tokens.push_back(std::move(tk));
        }
        TPDLine linea;
        linea.Pagina = Output == opPreview ? PrntDestPreview : nullptr;
        linea.Archivo = Output == opFile ? PrntDestFile.get() : nullptr;
        linea.EsImpresoraTexto = IsTextPrinter;
        linea.ControlsConsumeSpace = FPDLine.ControlsConsumeSpace;
        linea.PageNumber = PageNumber;
        linea.Preparar(0, t.Texto, &banda, false);
        linea.Analize();
        if (!linea.IsCommentLine && !linea.IsControlLine && (linea.IsPrintableLine || ImpLinBlanco)) {
            bool pendiente = false;
            linea.PrintLineEx(t.Texto, 1, pendiente);
            AdvanceLine(linea.LineFeed);
        }
    }
}

// Walks the whole template in one call, unlike the base version, which stops at TotLines. Sheets
// are broken by measured height instead, so one call may fill several sheets. Bands, repeats and
// tickets follow the same rules as in the base loop.
void TPrntHojaMultiDocDestReporter::PrintPageLines()
{
    FPDLine.Pagina = Output == opPreview ? PrntDestPreview : nullptr;
    FPDLine.Archivo = Output == opFile ? PrntDestFile.get() : nullptr;
    FPDLine.EsImpresoraTexto = IsTextPrinter;
    FPDLine.PageNumber = PageNumber;
    FPDLine.Interline = (IsTextPrinter && Output == opPreview) ? 0 : InterLine;
    qint64 vueltas = 0;
    while (ActualLine < int(FAsociaciones.size())) {
        if (++vueltas > qint64(MaxPaginasPorCorrida) * 1000)
            throw EPrntDestReporter(QStringLiteral("La impresión se detuvo: una banda de detalle no indicó el fin "
                                                   "de sus datos."));
        const TLineBandAssoc& a = FAsociaciones[size_t(ActualLine)];
        TPDCustomBand* b = a.Band;
        const int pos = int(b->Lines.indexOf(a.Texto.toUpper())) + 1;
        const bool cambio = b != FBandaAnterior;
        if (cambio)
            FLineasDesdeInicioBanda = 0;
        ++FLineasDesdeInicioBanda;
        FActualLineIsRepeated = !cambio && pos > 0 && pos < FLineasDesdeInicioBanda;
        NumberCopyOfActualLine = FActualLineIsRepeated ? NumberCopyOfActualLine + 1 : 1;
        Line = a.Texto;
        FPDLine.Preparar(ActualLine, a.Texto, b, FActualLineIsRepeated);
        if (cambio) {
            StartBand();
            Disparar(OnBeforePrintingEachBand);
        }
        FBandaAnterior = b;
        StartLine();
        Disparar(OnBeforePrintingEachLine);
        FPDLine.Analize();
        if (!FPDLine.IsCommentLine && !FPDLine.IsControlLine && (FPDLine.IsPrintableLine || ImpLinBlanco)) {
            bool pendiente = true;
            for (int n = 1; pendiente; ++n) {
                FPDLine.PrintLineEx(FPDLine.LineText, n, pendiente);
                AdvanceLine(FPDLine.LineFeed);
                // Tested after each piece and not after the whole line, so a long text can
                // continue on the next sheet.
                if (HojaLlena())
                    NuevaHoja();
            }
        }
        Disparar(OnAfterPrintingEachLine);
        EndLine();
        const int total = int(b->Lines.size());
        if (pos > 0 && pos == total) {
            Disparar(OnAfterPrintingEachBand);
            EndBand();
            if (IsTicket && !b->ReachEOF) {
                ActualLine -= total;
                FBandaAnterior = nullptr;
            }
        }
    }
    // The test inside the loop runs before the after-line events and EndLine, and not for lines
    // that aren't printed, so the position is checked once more before the page ends.
    if (HojaLlena())
        NuevaHoja();
}

// ---- TPrntDestReporter ------------------------------------------------------------------------------------------

TPrntDestReporter::TPrntDestReporter() : FBands(std::make_unique<TPDBands>()) { FKeywords.Cargar(); }

TPrntDestReporter::~TPrntDestReporter() = default;

bool TPrntDestReporter::IsDefaultTextPrinter() const
{
    const bool v = FEngine && FEngine->IsTextPrinter;
    ManagedLog().Write(ltTech, QStringLiteral("TPrntDestReporter.IsDefaultTextPrinter: ") +
                                   (v ? QStringLiteral("True") : QStringLiteral("False")));
    return v;
}

void TPrntDestReporter::CrearEngine()
{
    switch (RptEngineMode) {
    case rtMultiDoc:
        FEngine = std::make_unique<TPrntMultiDocDestReporter>(FKeywords, *FBands, FPDLine);
        break;
    case rtHojaMultiDoc:
        FEngine = std::make_unique<TPrntHojaMultiDocDestReporter>(FKeywords, *FBands, FPDLine);
        break;
    default:
        FEngine = std::make_unique<TPrntDestReporterEngine>(FKeywords, *FBands, FPDLine);
    }
    TPrntDestReporterEngine& e = *FEngine;
    // The relay keeps a reference to the reporter's own event, not a copy. A handler assigned or
    // replaced after the engine was created is therefore still called, and an unassigned one is
    // simply skipped.
    const auto relevo = [](TPDEvento& aDestino, const TPDEvento& aOrigen) {
        aDestino = [&aOrigen] {
            if (aOrigen)
                aOrigen();
        };
    };
    e.OnOpenTyp = [this] {
        if (OnOpenTyp)
            OnOpenTyp();
        FEngine->Typ = Typ;  // the handler may have loaded or changed the template
    };
    relevo(e.OnCloseTyp, OnCloseTyp);
    relevo(e.OnBeforePrinting, OnBeforePrinting);
    relevo(e.OnBeforePrintingEachCopy, OnBeforePrintingEachCopy);
    relevo(e.OnBeforePrintingEachPage, OnBeforePrintingEachPage);
    relevo(e.OnBeforePrintingEachBand, OnBeforePrintingEachBand);
    relevo(e.OnBeforePrintingEachLine, OnBeforePrintingEachLine);
    relevo(e.OnAfterPrintingEachLine, OnAfterPrintingEachLine);
    relevo(e.OnAfterPrintingEachBand, OnAfterPrintingEachBand);
    relevo(e.OnAfterPrintingEachPage, OnAfterPrintingEachPage);
    relevo(e.OnAfterPrintingEachCopy, OnAfterPrintingEachCopy);
    relevo(e.OnAfterPrinting, OnAfterPrinting);
    // Unlike the relayed events, these handlers are copied, so they must be assigned before the
    // engine is created; a later change has no effect on it.
    e.EventosToken = EventosToken;
    e.OnConfigFontSize = OnConfigFontSize;
    e.OnConfigFontName = OnConfigFontName;
    // The sheet engine derives from the multi-document one, so it passes both casts and receives
    // the document events as well as the sheet events.
    if (auto* m = dynamic_cast<TPrntMultiDocDestReporter*>(&e)) {
        relevo(m->OnBeforePrintingEachDoc, OnBeforePrintingEachDoc);
        relevo(m->OnAfterPrintingEachDoc, OnAfterPrintingEachDoc);
    }
    if (auto* h = dynamic_cast<TPrntHojaMultiDocDestReporter*>(&e)) {
        relevo(h->OnAfterNewHoja, OnAfterNewHoja);
        relevo(h->OnBeforeNewHoja, OnBeforeNewHoja);
        h->OnBeforePrintHeader = OnBeforePrintHeader;
    }
}

// Chooses and sets up the destination for the current mode, and fails if none results. It needs an
// engine and must run before MappingProperties, which passes settings on to the destination
// created here.
void TPrntDestReporter::ConfigureDestination()
{
    const QString metodo = QStringLiteral("TPrntDestReporter.ConfigureDestination - ");
    FPreview.reset();
    TPrntDestReporterEngine& e = *FEngine;
    // Selection mode is turned into printer mode with the printer currently chosen, and the change
    // stays in the reporter after this call.
    if (FPrintingMode == pmSelection) {
        FPrintingMode = pmPrinter;
        PrinterIndex = Printer().PrinterIndex();
    }
    QString impresora, prt;
    const QStringList impresoras = Printer().Printers();
    if (!impresoras.isEmpty()) {
        impresora = FPrintingMode == pmScreen || PrinterIndex < 0 ? ObtenerImpresoraPorDefecto()
                                                                  : impresoras.value(PrinterIndex);
        // A printer counts as a text printer when TextPrinters has a value for its name:
        // "Caja=caja.prt" makes "Caja" one, with caja.prt as its file. An index past the end of
        // the list gives an empty name.
        prt = ValorDe(TextPrinters, impresora);
    }
    e.IsTextPrinter = !prt.isEmpty();
    ManagedLog().Write(ltTech, metodo + QStringLiteral("Printer: ") + impresora);
    ManagedLog().Write(ltTech, metodo + QStringLiteral("PrtFile: ") + prt);
    ManagedLog().Write(ltTech, metodo + QStringLiteral("IsTextPrinter: ") +
                                   (e.IsTextPrinter ? QStringLiteral("True") : QStringLiteral("False")));
    ManagedLog().Write(ltTech, metodo + QStringLiteral("PrintingMode: %1").arg(int(FPrintingMode)));
    // Kept as a lambda so the port is looked up only for the destinations that write to one.
    const auto puerto = [&] { return ConvertLptToPort(ObtenerPuertoDeImpresora(impresora)); };

    std::unique_ptr<TPrntDestFile> archivo;
    switch (ClaseDestino(FPrintingMode, IsPageable, e.IsTextPrinter)) {
    case cdTextPrinter: {
        auto d = std::make_unique<TPrntDestTextPrinter>();
        d->SetTextPrinters(&TextPrinters);
        d->SetPRTFile(prt);
        d->SetFileName(FPrintingMode == pmTxtFile ? FileName : puerto());
        d->SetFixedHeight(FPrintingMode == pmTxtFile && e.IsTextPrinter);
        d->SetUtilizaJwImpre(UtilizaJwImpre);
        FPreview = std::move(d);
        break;
    }
    case cdImpresora: {
        auto d = std::make_unique<TPrntDestPrnt>();
        d->SetUtilizaJwImpre(UtilizaJwImpre);
        ManagedLog().Write(ltAudit, metodo + QStringLiteral("PixelsPerInch: %1").arg(d->PixelsPerInch()));
        FPreview = std::move(d);
        break;
    }
    case cdTxtPrnt: {
        auto d = std::make_unique<TPrntDestTxtPrnt>();
        d->SetPRTFile(prt);
        d->SetFileName(puerto());
        d->SetSoportaTokensTipograficosDuplicados(!MustBePageable);
        archivo = std::move(d);
        break;
    }
    case cdTxtFile: {
        auto d = std::make_unique<TPrntDestTxtFile>();
        d->SetFileName(FileName);
        archivo = std::move(d);
        break;
    }
    case cdTxtCtrlFisc: {
        auto d = std::make_unique<TPrntDestTxtCtrlFisc>();
        d->SetModel(ValorDe(CtrlFiscModels, impresora));
        d->SetOnSaveToFile(OnCtrlFiscSaveToFile);
        archivo = std::move(d);
        break;
    }
    case cdTxtFileFiscal: {
        auto d = std::make_unique<TPrntDestTxtFile>();
        QString nombre;
        for (int i = 1;; ++i) {
            nombre = QDir::temp().filePath(QStringLiteral("Fiscal%1.tmp").arg(i));
            if (!QFile::exists(nombre))
                break;
        }
        d->SetFileName(nombre);
        archivo = std::move(d);
        break;
    }
    case cdPDF:
    case cdPDFAPI: {
        std::unique_ptr<TPrntDestPDF> d =
            FPrintingMode == pmPDFAPI ? std::make_unique<TPrntDestPDFAPI>() : std::make_unique<TPrntDestPDF>();
        d->SetAutoLaunch(AutoLaunch);
        d->SetPDFFileName(FileName);
        FPreview = std::move(d);
        break;
    }
    default:
        // The screen preview is not part of the printing road yet.
        break;
    }
    // Ownership differs by kind: the reporter keeps the page destination and lends the engine a
    // plain pointer, while a file destination is moved into the engine. That is why Abort reaches
    // each through a different owner.
    if (FPreview) {
        e.Output = opPreview;
        e.PrntDestPreview = FPreview.get();
    } else if (archivo) {
        e.Output = opFile;
        e.PrntDestFile = std::move(archivo);
    } else {
        throw EPrntDestReporter(QStringLiteral("No se asigno ningun destino"));
    }
    ManagedLog().Write(ltTech, metodo + QStringLiteral("IsPageable: %1, InterLine: %2")
                                            .arg(IsPageable ? QStringLiteral("True") : QStringLiteral("False"))
                                            .arg(FInterLine));
}

void TPrntDestReporter::MappingProperties()
{
    TPrntDestReporterEngine& e = *FEngine;
    e.PageNumber = FPageNumber;
    if (PrinterIndex >= 0 && PrinterIndex < Printer().Printers().size() && e.PrntDestPreview)
        e.PrntDestPreview->SetPrinterIndex(PrinterIndex);
    e.PrinterTitle = PrinterTitle.isEmpty() ? e.PrinterTitle : PrinterTitle;
    e.Font = Font;
    // Applied only when the property was set, so that the default chosen by the engine's
    // constructor survives otherwise. The Set flags further down work the same way.
    if (FNewPageOnNewCopySet)
        e.NewPageOnNewCopy = FNewPageOnNewCopy;
    if (auto* g = dynamic_cast<TPrntDestGraphic*>(e.PrntDestPreview)) {
        if (LeftMargin >= 0)
            g->SetLeftMarginInCm(LeftMargin);
        g->SetTop(Top);
    }
    e.Typ = Typ;
    e.AutoLaunch = AutoLaunch;
    e.FileName = FileName;
    e.NewPageOnMultiLine = NewPageOnMultiLine;
    e.ForcedAfterPrintingEachBand = ForcedAfterPrintingEachBand;
    e.RellocateBand = RellocateBand;
    FPDLine.ControlsConsumeSpace = ControlsConsumeSpace;
    ManagedLog().Write(ltTech, QStringLiteral("TPrntDestReporter.MappingProperties - ControlsConsumeSpace: ") +
                                   (ControlsConsumeSpace ? QStringLiteral("True") : QStringLiteral("False")));
    // The sheet engine is tested first because it would also pass the multi-document cast, and the
    // else branch would then overwrite its TotDocs even when no total was set.
    if (auto* h = dynamic_cast<TPrntHojaMultiDocDestReporter*>(&e)) {
        if (FTotalDocsSet)
            h->TotDocs = FTotalDocs;
        if (FInterLineSet)
            h->InterLine = FInterLine;
        if (FNewPageOnNewDocumentSet)
            h->NewPageOnNewDocument = FNewPageOnNewDocument;
    } else if (auto* m = dynamic_cast<TPrntMultiDocDestReporter*>(&e)) {
        m->TotDocs = FTotalDocs;
    }
}

// Parses the template without choosing a destination, so bands can be inspected or changed before
// printing. The engine it creates is kept, and a later Prepare uses it with this structure.
bool TPrntDestReporter::PrepareStructure(QString& Err)
{
    ManagedLog().Write(ltStart, QStringLiteral("TPrntDestReporter.PrepareStructure"));
    bool ok = false;
    try {
        if (!FEngine) {
            CrearEngine();
            FEngine->Typ = Typ;
        }
        ok = FEngine->PrepareStructure(Err);
    } catch (const Exception& e) {
        Err = e.Message();
    }
    ManagedLog().Write(ltDown, QStringLiteral("TPrntDestReporter.PrepareStructure"));
    return ok;
}

bool TPrntDestReporter::Prepare(QString& Err)
{
    ManagedLog().Write(ltStart, QStringLiteral("TPrntDestReporter.Prepare"));
    Err.clear();
    bool ok = false;
    try {
        if (!FEngine)
            CrearEngine();
        // The destination is set up once per engine. A second Prepare before Execute prints to the
        // same one and doesn't pick up changes to the mapped properties, apart from the three font
        // sizes below.
        if (!FEngine->PrntDestPreview && !FEngine->PrntDestFile) {
            ConfigureDestination();
            MappingProperties();
        }
        FEngine->SizeNormal = SizeNormal;
        FEngine->SizeComprimido = SizeComprimido;
        FEngine->SizeExpandido = SizeExpandido;
        ok = FEngine->Prepare(Err);
    } catch (const Exception& e) {
        Err = e.Message();
    }
    ManagedLog().Write(ltDown, QStringLiteral("TPrntDestReporter.Prepare"));
    return ok;
}

// Delivers what Prepare produced. The engine is destroyed whether or not this succeeds, so
// printing again requires a new Prepare. Err may be null; the result alone then tells success from
// failure.
bool TPrntDestReporter::Execute(QString* Err)
{
    const QString metodo = QStringLiteral("TPrntDestReporter.Execute");
    ManagedLog().Write(ltStart, metodo);
    QString error;
    try {
        if (!FEngine)
            throw EPrntDestReporter(QStringLiteral("No hay ninguna impresión preparada."));
        if (FEngine->Output == opPreview && FEngine->PrntDestPreview) {
            FEngine->PrntDestPreview->Execute();
        } else if (FEngine->PrntDestFile) {
            FEngine->PrntDestFile->Execute();
            if (OnPrintFiscal) {
                // The text has already been delivered at this point, so an Exception in the fiscal
                // step is logged and does not make Execute fail.
                try {
                    TMngImpFiscal fiscal;
                    OnPrintFiscal(FEngine->PrntDestFile->FileName(), fiscal.COM(), fiscal.MODELO());
                } catch (const Exception& e) {
                    ManagedLog().Write(ltError, metodo + QStringLiteral(" - ") + e.Message());
                }
            }
        }
    } catch (const Exception& e) {
        error = e.Message();
        ManagedLog().Write(ltFail, metodo + QStringLiteral(" : ") + error);
    }
    // The page number is saved first, because the engine that holds it is destroyed on the next
    // step.
    if (FEngine)
        FPageNumber = FEngine->PageNumber;
    FEngine.reset();
    ClearBands(true);
    if (Err)
        *Err = error;
    ManagedLog().Write(ltDown, metodo);
    return error.isEmpty();
}

// Passes the abort to whichever destination exists. It doesn't interrupt a run in progress;
// Terminate does that.
void TPrntDestReporter::Abort()
{
    if (FPreview)
        FPreview->Abort();
    if (FEngine && FEngine->PrntDestFile)
        FEngine->PrntDestFile->Abort();
}

void TPrntDestReporter::Terminate(const QString& Msg)
{
    if (FEngine)
        FEngine->Terminate(Msg);
}

bool TPrntDestReporter::ExecuteDlg(QString* Err)
{
    const QString texto = QStringLiteral("Falta asignar el Printing_Destination_Dialog");
    // Err is filled before Terminate, which throws if a run is in progress and would skip anything
    // after it.
    if (Err)
        *Err = texto;
    Terminate(texto);
    return false;
}

void TPrntDestReporter::ClearBands(bool WithAutoClearBands)
{
    if (WithAutoClearBands && !AutoClearBandsAfterExecute)
        FBands->Clear(false);
    else
        FBands->Reiniciar();
}
