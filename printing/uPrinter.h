#pragma once
// The program's printer object: the list of printers, the selected one (index -1 = the default printer) and what
// the page destinations read of it (paper code, paper size, orientation, resolution, unprintable top offset, port
// and driver). It answers from the print server (platform/print) on every call; a missing server or printer reads
// as "no printer".

#include <QString>
#include <QStringList>

enum TPrinterOrientation { poPortrait, poLandscape };

class TPrinter {
public:
    QStringList Printers() const;
    int PrinterIndex() const { return FPrinterIndex; }
    // -1 selects the default printer; an index beyond the list is ignored. The printer is kept by its name, so a
    // printer added or removed meanwhile does not change the selection.
    void SetPrinterIndex(int aIndex);
    // The selected printer's name ("" when there is none).
    QString PrinterName() const;

    // Device-mode reads of the selected printer; false when it cannot be reached.
    bool PaperCode(int& aCode) const;
    bool PaperDimensionMm(double& aWidth, double& aLength) const;
    bool TopOffsetMm(double& aTop) const;
    TPrinterOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TPrinterOrientation aValue) { FOrientation = aValue; }
    // Vertical and horizontal resolution in dots per inch (300 when the printer does not say).
    int Resolution() const;

private:
    int FPrinterIndex = -1;
    QString FPrinterName;
    TPrinterOrientation FOrientation = poPortrait;
};

// The one printer object of the process.
TPrinter& Printer();
// Back to the default printer and portrait (tests).
void ResetPrinter();
