#include "printing/uPrinter.h"

#include "printing/uDrawGraphic.h"

#include "platform/print/Printers.h"

QStringList TPrinter::Printers() const
{
    QStringList out;
    for (const print::PrinterInfo& p : print::Printers())
        out << p.Name;
    return out;
}

void TPrinter::SetPrinterIndex(int aIndex)
{
    if (aIndex < 0) {
        FPrinterIndex = -1;
        FPrinterName.clear();
        return;
    }
    const QStringList list = Printers();
    if (aIndex < list.size()) {
        FPrinterIndex = aIndex;
        FPrinterName = list[aIndex];
    }
}

QString TPrinter::PrinterName() const { return FPrinterIndex < 0 ? print::DefaultPrinter() : FPrinterName; }

bool TPrinter::PaperCode(int& aCode) const
{
    double w = 0, l = 0;
    if (!PaperDimensionMm(w, l))
        return false;
    aCode = PaperCodeForSize(w, l);
    return true;
}

bool TPrinter::PaperDimensionMm(double& aWidth, double& aLength) const
{
    print::MediaInfo media;
    if (!print::DefaultMedia(PrinterName(), media))
        return false;
    aWidth = media.WidthMm;
    aLength = media.LengthMm;
    return true;
}

bool TPrinter::TopOffsetMm(double& aTop) const
{
    print::MediaInfo media;
    if (!print::DefaultMedia(PrinterName(), media))
        return false;
    aTop = media.TopMm;
    return true;
}

int TPrinter::Resolution() const
{
    const int dpi = print::Resolution(PrinterName());
    return dpi > 0 ? dpi : 300;
}

TPrinter& Printer()
{
    static TPrinter printer;
    return printer;
}

void ResetPrinter()
{
    Printer().SetPrinterIndex(-1);
    Printer().SetOrientation(poPortrait);
}
