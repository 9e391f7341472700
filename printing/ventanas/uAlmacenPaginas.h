#pragma once
// The pages of a document shown on screen: one QPicture per page, drawn at the screen's resolution on a paper of the
// printer object's (its paper code and orientation, read when the document starts), with the page on view and the
// states the preview reads (cancelled, showing). BeginDoc drops earlier pages; NewPage starts a page and gives its
// painter (Canvas); EndDoc closes the last one.

#include "printing/uPrinter.h"

#include <QList>
#include <QPicture>
#include <QSize>
#include <memory>

class QPainter;

class TAlmacenPaginas {
public:
    TAlmacenPaginas();
    ~TAlmacenPaginas();
    TAlmacenPaginas(const TAlmacenPaginas&) = delete;
    TAlmacenPaginas& operator=(const TAlmacenPaginas&) = delete;

    void BeginDoc();
    void NewPage();
    void EndDoc();
    void AbortDoc();
    // Drops every page.
    void Cleanup();
    bool Printing() const { return FPainter != nullptr; }

    // The painter of the page being drawn (nullptr outside a page).
    QPainter* Canvas() const { return FPainter.get(); }
    int PageCount() const { return int(FPaginas.size()); }
    // Page n (from 1); an empty picture outside the document.
    const QPicture& Page(int aNumero) const;
    // The page on view (from 1; 0 without pages).
    int PageNumber() const { return FPageNumber; }
    void SetPageNumber(int aValue);

    // The paper: its code (9 = A4 when the printer says nothing), its size in millimetres and in pixels of the
    // screen, as oriented.
    int PaperSize() const { return FPaperSize; }
    void SetPaperSize(int aCodigo);
    double PaperLengthMm() const;
    double PaperWidthMm() const;
    QSize PageSizePx() const;
    int Resolution() const;
    TPrinterOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TPrinterOrientation aValue) { FOrientation = aValue; }
    // The printer's unprintable top band in pixels of the screen.
    int TopWaste() const;
    // The printer object's index (-1 = the default printer).
    int PrinterIndex() const { return Printer().PrinterIndex(); }
    void SetPrinterIndex(int aValue);

    bool Cancelled() const { return FCancelled; }
    void SetCancelled(bool aValue) { FCancelled = aValue; }
    bool ShowingPreview() const { return FShowingPreview; }
    void SetShowingPreview(bool aValue) { FShowingPreview = aValue; }

    // A device of the pages' resolution for measuring before a page exists.
    QPaintDevice* MetricsDevice();

private:
    void CerrarPagina();
    void LeerPapel();

    QList<QPicture> FPaginas;
    std::unique_ptr<QPainter> FPainter;
    QPicture FMedidas;
    int FPageNumber = 0;
    int FPaperSize = 9;
    bool FPaperForzado = false;
    double FTopMm = 0;
    TPrinterOrientation FOrientation = poPortrait;
    bool FCancelled = false;
    bool FShowingPreview = false;
};
