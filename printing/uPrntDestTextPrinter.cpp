/*
 * Builds a document for a text-mode printer as a list of lines, FTxtFile, in which FRecPos marks
 * the line that receives text, control codes and form feeds. Initialize looks up the selected
 * printer's driver file and port, and has to run before the typography tokens can add that
 * printer's codes. BeginDoc may put initialisation lines first, Print_In_Canvas and NewLine fill
 * the list, and EndDoc sends it as a raw job or hands it to EscribirLineas. Page and text sizes
 * are computed at the printer's resolution, with a PDF writer over a memory buffer as the
 * measuring device.
 */
#include "printing/uPrntDestTextPrinter.h"

#include "printing/uDrawGraphic.h"
#include "printing/uJwImpre.h"
#include "printing/uPrinter.h"
#include "printing/uPrntDestGraphic.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/print/Printers.h"
#include "platform/rtl/IniFile.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPdfWriter>

namespace {
const QChar ESC(27);
}  // namespace

QStringList LineasInicioModoTexto()
{
    return {
        QString(ESC) + u'@',             // reset
        QString(ESC) + u't' + QChar(1),  // character table 1
        QString(ESC) + u'6',             // upper control codes printable
        QString(ESC) + u'R' + QChar(0),  // international set USA
        QString(ESC) + u'P',             // 10 characters per inch
        QString(ESC) + u'x' + QChar(0),  // letter quality off
    };
}

QString LineaSiguienteInicioModoTexto() { return QString(ESC) + u'2'; }  // 1/6-inch line spacing

// The list starts with one empty line, so position 0 is there for the first text or code.
TPrntDestTextPrinter::TPrntDestTextPrinter() : FTxtFile{QString()}, FFont(FuenteGrilla, 10) {}

TPrntDestTextPrinter::~TPrntDestTextPrinter() = default;

int TPrntDestTextPrinter::PrinterIndex() const { return Printer().PrinterIndex(); }

void TPrntDestTextPrinter::SetPrinterIndex(int aValue) { Printer().SetPrinterIndex(aValue); }

QPaintDevice* TPrntDestTextPrinter::MetricsDevice()
{
    // Created on first use and kept, so the resolution is the one the printer had at that moment.
    // The writer points at the buffer, which is declared before it in the class and so is
    // destroyed after it.
    if (!FMetricsWriter) {
        FMetricsBuffer = std::make_unique<QBuffer>();
        FMetricsBuffer->open(QIODevice::WriteOnly);
        FMetricsWriter = std::make_unique<QPdfWriter>(FMetricsBuffer.get());
        FMetricsWriter->setResolution(Printer().Resolution());
    }
    return FMetricsWriter.get();
}

int TPrntDestTextPrinter::PixelsPerInch() { return Printer().Resolution(); }

void TPrntDestTextPrinter::CalcularMetricasTexto(int FontSize, QSize& Medida)
{
    QFont f(FuenteGrilla);
    // A size of zero or less falls back to the 10 points of FFont.
    f.setPointSize(FontSize > 0 ? FontSize : FFont.pointSize());
    const QFontMetrics fm(f, MetricsDevice());
    Medida = QSize(fm.horizontalAdvance(u' '), fm.height());
}

int TPrntDestTextPrinter::NormalTextHeight()
{
    if (FixedHeight())
        return 24;
    QSize m;
    CalcularMetricasTexto(SizeNormal(), m);
    return m.height();
}

int TPrntDestTextPrinter::NormalTextWidth()
{
    const QFontMetrics fm(FFont, MetricsDevice());
    return fm.horizontalAdvance(u' ');
}

double TPrntDestTextPrinter::GetPageHeight()
{
    const bool portrait = Printer().Orientation() == poPortrait;
    double w = 0, l = 0;
    // The paper table gives the size unless the height is fixed or the paper is not in it; then
    // the printer is asked. When neither knows, the height is 0, and so is the count in
    // GetPageLines.
    if (FixedHeight() || !PaperTableMm(PaperSize(), w, l)) {
        if (!Printer().PaperDimensionMm(w, l))
            return 0;
    }
    // Millimetres to pixels: a portrait page 279.4 mm long at 360 pixels per inch gives 3960,
    // which GetPageLines divides by a fixed line height of 24 into 165 lines.
    return PixelsPerInch() * (portrait ? l : w) / 25.4;
}

int TPrntDestTextPrinter::GetPageLines()
{
    const int h = NormalTextHeight();
    return h > 0 ? RoundHalfEven(GetPageHeight() / h) : 0;
}

void TPrntDestTextPrinter::SetFontSize(int aValue)
{
    if (aValue == 0)
        return;
    // The normal size is compared first, so it wins when two sizes are equal. FFont is not
    // changed: FontSize() goes on answering 10.
    if (aValue == SizeNormal())
        SetTypography(QStringLiteral("_NORMAL"));
    else if (aValue == SizeComprimido())
        SetTypography(QStringLiteral("_COMPRIMIDO"));
    else if (aValue == SizeExpandido())
        SetTypography(QStringLiteral("_EXPANDIDO"));
}

void TPrntDestTextPrinter::SetFontStyle(TFontStyles aValue)
{
    SetTypography(aValue.testFlag(fsUnderline) ? QStringLiteral("_SUBRAYON") : QStringLiteral("_SUBRAYOFF"));
}

void TPrntDestTextPrinter::SetRecValue(const QString& aValue)
{
    // Abort leaves the list without lines, and the clamp below needs at least one for its upper
    // limit not to fall under 0.
    if (FTxtFile.isEmpty())
        FTxtFile << QString();
    FTxtFile[std::clamp(FRecPos, 0, int(FTxtFile.size()) - 1)] = aValue;
}

void TPrntDestTextPrinter::MovePrevious()
{
    if (FRecPos > 0)
        --FRecPos;
}

void TPrntDestTextPrinter::MoveNext()
{
    if (FRecPos < FTxtFile.size() - 1)
        ++FRecPos;
}

void TPrntDestTextPrinter::LoadFromFile(const QString& aFileName)
{
    FTxtFile = ReadTextFileLines(aFileName);
    FRecPos = 0;
}

void TPrntDestTextPrinter::SaveToFile(const QString& aFileName)
{
    if (aFileName.isEmpty())
        return;
    EscribirLineas(aFileName, FTxtFile, FTitle.isEmpty() ? QStringLiteral("Documento") : FTitle);
}

void TPrntDestTextPrinter::SetTypography(const QString& aFormat)
{
    QString code;
    // A token for which the driver codes give nothing leaves the line as it was.
    if (FCodigos.CodigoDeToken(aFormat, code))
        SetRecValue(RecValue() + code);
}

void TPrntDestTextPrinter::SetPRTFile(const QString& aValue)
{
    FPRTFile = aValue;
    if (!aValue.isEmpty())
        CargarArchivoDriver(aValue, FCodigos);
}

void TPrntDestTextPrinter::Initialize()
{
    const QString name = Printer().PrinterName();
    QString driver;
    if (FTextPrinters)
        for (const QString& line : *FTextPrinters) {
            const qsizetype eq = line.indexOf(u'=');
            // An entry without a name before the equals sign is skipped, and the first entry for
            // the printer wins, whatever its case.
            if (eq > 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0) {
                driver = line.mid(eq + 1);
                break;
            }
        }
    SetPRTFile(driver);
    FFileName = ConvertLptToPort(ObtenerPuertoDeImpresora(name));
    FImpresora = name;
    // Kept apart from FFileName so that EndDoc can tell whether SetFileName has sent the output
    // elsewhere since.
    FPuerto = FFileName;
}

void TPrntDestTextPrinter::BeginDoc()
{
    if (FUtilizaJwImpre) {
        QString inicializar;
        try {
            inicializar = LeerJwImpre(QStringLiteral("SECCION"), QStringLiteral("InicializarImpresoraModoTexto"),
                                      QStringLiteral("N"));
        } catch (const Exception& e) {
            // An unreadable file does not stop the document: the answer stays empty and the
            // initialisation lines are left out.
            ManagedLog().Write(ltError,
                               QStringLiteral("TPrntDestTextPrinter.InicializarImpresoraMatrizDePuntoParaModoTe"
                                              "xto: No se pudo leer JWIMPRE.INI por: ") +
                                   e.Message());
        }
        if (inicializar.trimmed().compare(QStringLiteral("S"), Qt::CaseInsensitive) == 0) {
            for (const QString& line : LineasInicioModoTexto()) {
                SetRecValue(line);
                NewLine(true);
            }
            // Set without a NewLine after it, so the document's first text continues on this same
            // line.
            SetRecValue(LineaSiguienteInicioModoTexto());
        }
    }
    ManagedLog().Write(ltAudit, QStringLiteral("TPrntDestTextPrinter.BeginDoc"));
}

// Both coordinates are ignored: text goes at the end of the current line, and the caller supplies
// the blanks that bring it to its column.
void TPrntDestTextPrinter::Print_In_Canvas(int, int, const QString& Cadena)
{
    SetRecValue(RecValue() + Format(Cadena));
}

void TPrntDestTextPrinter::NewLine(bool LineFeed)
{
    if (!LineFeed)
        return;
    // The new line goes at the end of the list even when the position was moved back, and writing
    // continues there.
    FTxtFile << QString();
    FRecPos = int(FTxtFile.size()) - 1;
}

void TPrntDestTextPrinter::NewPage() { SetRecValue(RecValue() + QChar(12)); }

// The raw job needs a known printer and port, an unchanged file name and a port that is not a
// local path; otherwise the lines go to EscribirLineas under the file name.
void TPrntDestTextPrinter::EndDoc()
{
    ManagedLog().Write(ltAudit, QStringLiteral("TPrntDestTextPrinter.EndDoc - FileName ") + FFileName);
    const QString titulo = FTitle.isEmpty() ? QStringLiteral("Documento") : FTitle;
    // The printer's own port goes to that printer (several printers may share a port).
    if (!FImpresora.isEmpty() && !FPuerto.isEmpty() && FFileName == FPuerto && !EsRutaLocal(FPuerto))
        print::SubmitJob(FImpresora, titulo, BytesDeLineas(FTxtFile), print::JobFormat::Raw);
    else
        EscribirLineas(FFileName, FTxtFile, titulo);
    ManagedLog().Write(ltAudit, QStringLiteral("TPrntDestTextPrinter.EndDoc"));
}

// Drops the lines but keeps the driver codes, printer and port, so the object can be filled again
// without a new Initialize.
void TPrntDestTextPrinter::Abort()
{
    FTxtFile.clear();
    FRecPos = 0;
}

void TPrntDestTextPrinter::Execute()
{
    EndDoc();
    Preview(false);
}
