#include "controls/UCWDialogs.h"

#include "controls/uControlesEntorno.h"
#include "gui/uDialogosArchivo.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>

namespace {

// A label's "&" marks its mnemonic only with a buddy to jump to.
void Companero(QFileDialog& d, const char* aEtiqueta, const char* aControl)
{
    auto etiqueta = d.findChild<QLabel*>(QLatin1String(aEtiqueta));
    auto control = d.findChild<QWidget*>(QLatin1String(aControl));
    if (etiqueta && control)
        etiqueta->setBuddy(control);
}

}  // namespace

QStringList FiltrosQt(const QString& aFilter)
{
    QStringList r;
    const QStringList partes = aFilter.split(u'|');
    for (int i = 0; i + 1 < partes.size(); i += 2) {
        QString descripcion = partes[i].trimmed();
        // The patterns the description already shows in parentheses are shown once, Qt's way.
        if (descripcion.endsWith(u')') && descripcion.lastIndexOf(u'(') > 0)
            descripcion = descripcion.left(descripcion.lastIndexOf(u'(')).trimmed();
        const QString patrones = QString(partes[i + 1]).replace(u';', u' ').simplified();
        r << QStringLiteral("%1 (%2)").arg(descripcion, patrones);
    }
    return r;
}

// ---- open --------------------------------------------------------------------------------------------------------

TOpenDialogJw::TOpenDialogJw(QObject* parent) : QObject(parent) {}

void TOpenDialogJw::Preparar(QFileDialog& d)
{
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(Options.testFlag(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                  : Options.testFlag(ofFileMustExist)  ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    d.setWindowTitle(Title.isEmpty() ? QStringLiteral("Abrir") : Title);
    d.setLabelText(QFileDialog::Accept, QStringLiteral("&Abrir"));
    d.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    d.setLabelText(QFileDialog::LookIn, QStringLiteral("&Buscar en:"));
    d.setLabelText(QFileDialog::FileName, QStringLiteral("&Nombre:"));
    d.setLabelText(QFileDialog::FileType, QStringLiteral("Archivos de &tipo:"));
    Companero(d, "lookInLabel", "lookInCombo");
    Companero(d, "fileNameLabel", "fileNameEdit");
    Companero(d, "fileTypeLabel", "fileTypeCombo");
}

bool TOpenDialogJw::Aceptable(const QString&) { return true; }

bool TOpenDialogJw::Execute(QWidget* aParent)
{
    QFileDialog d(aParent);
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setOption(QFileDialog::DontConfirmOverwrite);
    // The Spanish list and tips; Preparar then sets the captions of the dialog's kind.
    PrepararDialogoArchivo(d);
    const QStringList filtros = FiltrosQt(Filter);
    if (!filtros.isEmpty()) {
        d.setNameFilters(filtros);
        d.selectNameFilter(filtros.value(qBound(1, FilterIndex, int(filtros.size())) - 1));
    }
    if (!DefaultExt.isEmpty())
        d.setDefaultSuffix(DefaultExt);
    const QFileInfo inicial(FileName);
    if (!InitialDir.isEmpty())
        d.setDirectory(InitialDir);
    else if (!FileName.isEmpty() && inicial.dir().exists())
        d.setDirectory(inicial.absolutePath());
    if (!FileName.isEmpty())
        d.selectFile(inicial.fileName());
    Preparar(d);
    connect(&d, &QFileDialog::filterSelected, this, [this] {
        if (OnTypeChange)
            OnTypeChange(this);
    });
    if (OnShow)
        OnShow(this);
    for (;;) {
        if (EjecutarDialogo(d) != QDialog::Accepted)
            return false;
        const QStringList elegidos = d.selectedFiles();
        if (elegidos.isEmpty())
            return false;
        if (!Aceptable(elegidos.first()))
            continue;  // the user goes back to the dialog
        Files = elegidos;
        FileName = elegidos.first();
        FilterIndex = int(filtros.indexOf(d.selectedNameFilter())) + 1;
        if (FilterIndex < 1)
            FilterIndex = 1;
        return true;
    }
}

// ---- save --------------------------------------------------------------------------------------------------------

TSaveDialogJw::TSaveDialogJw(QObject* parent) : TOpenDialogJw(parent) { Options = ofOverwritePrompt; }

void TSaveDialogJw::Preparar(QFileDialog& d)
{
    TOpenDialogJw::Preparar(d);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    d.setWindowTitle(Title.isEmpty() ? QStringLiteral("Guardar como") : Title);
    d.setLabelText(QFileDialog::Accept, QStringLiteral("&Guardar"));
    d.setLabelText(QFileDialog::LookIn, QStringLiteral("G&uardar en:"));
    d.setLabelText(QFileDialog::FileType, QStringLiteral("Guardar c&omo tipo:"));
}

bool TSaveDialogJw::Aceptable(const QString& aArchivo)
{
    if (!Options.testFlag(ofOverwritePrompt) || !QFileInfo::exists(aArchivo))
        return true;
    return Confirmar(QStringLiteral("El archivo %1 ya existe.\n¿Desea reemplazarlo?").arg(aArchivo));
}

// ---- print -------------------------------------------------------------------------------------------------------

TPrintDialogJw::TPrintDialogJw(QObject* parent) : QObject(parent) {}

TPrintDialogJw::~TPrintDialogJw() = default;

void TPrintDialogJw::SetPrinter(QPrinter* aPrinter) { FPrinter = aPrinter; }

bool TPrintDialogJw::Execute(QWidget* aParent)
{
    if (!FPrinter) {
        FPropia = std::make_unique<QPrinter>();
        FPrinter = FPropia.get();
    }
    FPrinter->setCopyCount(qMax(1, Copies));
    if (MaxPage > 0)
        FPrinter->setFromTo(qMax(FromPage, MinPage), qMin(qMax(ToPage, FromPage), MaxPage));
    QPrintDialog d(FPrinter, aParent);
    d.setWindowTitle(QStringLiteral("Imprimir"));
    if (MaxPage > 0)
        d.setMinMax(qMax(1, MinPage), MaxPage);
    d.setOption(QAbstractPrintDialog::PrintToFile, true);
    d.setOption(QAbstractPrintDialog::PrintSelection, PrintRange == prSelection);
    d.setOption(QAbstractPrintDialog::PrintPageRange, MaxPage > 0);
    d.setPrintRange(PrintRange == prSelection  ? QAbstractPrintDialog::Selection
                    : PrintRange == prPageNums ? QAbstractPrintDialog::PageRange
                                               : QAbstractPrintDialog::AllPages);
    if (OnShow)
        OnShow(this);
    if (EjecutarDialogo(d) != QDialog::Accepted)
        return false;
    Copies = FPrinter->copyCount();
    FromPage = FPrinter->fromPage();
    ToPage = FPrinter->toPage();
    PrintRange = d.printRange() == QAbstractPrintDialog::Selection   ? prSelection
                 : d.printRange() == QAbstractPrintDialog::PageRange ? prPageNums
                                                                     : prAllPages;
    PrintToFile = !FPrinter->outputFileName().isEmpty();
    return true;
}
