/*
 * Records each page into a QPicture sized from the paper, the orientation and the resolution of an
 * empty measuring picture. BeginDoc empties the store, NewPage opens a painter on a new last
 * picture, and EndDoc or AbortDoc closes it. At most one painter is open, and it paints into an
 * element of the page list, so CerrarPagina runs before the list grows or is cleared.
 */
#include "printing/ventanas/uAlmacenPaginas.h"

#include "printing/uDrawGraphic.h"

#include <QPainter>

TAlmacenPaginas::TAlmacenPaginas() : FOrientation(Printer().Orientation()) { LeerPapel(); }

TAlmacenPaginas::~TAlmacenPaginas() { CerrarPagina(); }

void TAlmacenPaginas::LeerPapel()
{
    int codigo = 0;
    // A paper set through SetPaperSize survives later BeginDoc calls; only the top offset is read
    // again.
    if (!FPaperForzado)
        FPaperSize = Printer().PaperCode(codigo) && codigo > 0 ? codigo : 9;
    double top = 0;
    FTopMm = Printer().TopOffsetMm(top) ? top : 0;
}

void TAlmacenPaginas::CerrarPagina()
{
    if (FPainter) {
        FPainter->end();
        FPainter.reset();
    }
}

void TAlmacenPaginas::BeginDoc()
{
    Cleanup();
    LeerPapel();
    FCancelled = false;
}

void TAlmacenPaginas::NewPage()
{
    CerrarPagina();
    FPaginas.append(QPicture());
    QPicture& p = FPaginas.last();
    p.setBoundingRect(QRect(QPoint(0, 0), PageSizePx()));
    FPainter = std::make_unique<QPainter>(&p);
    FPainter->fillRect(QRect(QPoint(0, 0), PageSizePx()), Qt::white);
    // The first page becomes the page on view; later ones leave the view where it is.
    if (FPageNumber == 0)
        FPageNumber = 1;
}

void TAlmacenPaginas::EndDoc() { CerrarPagina(); }

void TAlmacenPaginas::AbortDoc()
{
    CerrarPagina();
    FCancelled = true;
}

void TAlmacenPaginas::Cleanup()
{
    CerrarPagina();
    FPaginas.clear();
    FPageNumber = 0;
}

const QPicture& TAlmacenPaginas::Page(int aNumero) const
{
    static const QPicture vacia;
    return aNumero >= 1 && aNumero <= FPaginas.size() ? FPaginas[aNumero - 1] : vacia;
}

void TAlmacenPaginas::SetPageNumber(int aValue)
{
    if (aValue >= 1 && aValue <= PageCount())
        FPageNumber = aValue;
}

void TAlmacenPaginas::SetPaperSize(int aCodigo)
{
    double w = 0, l = 0;
    if (!PaperTableMm(aCodigo, w, l))
        return;
    FPaperSize = aCodigo;
    FPaperForzado = true;
}

double TAlmacenPaginas::PaperLengthMm() const
{
    double w = 210, l = 297;
    PaperTableMm(FPaperSize, w, l);
    return FOrientation == poPortrait ? l : w;
}

double TAlmacenPaginas::PaperWidthMm() const
{
    double w = 210, l = 297;
    PaperTableMm(FPaperSize, w, l);
    return FOrientation == poPortrait ? w : l;
}

int TAlmacenPaginas::Resolution() const { return FMedidas.logicalDpiY(); }

QSize TAlmacenPaginas::PageSizePx() const
{
    const double dpi = Resolution();
    // At 96 dots per inch an upright A4 page gives 210 * 96 / 25.4 = 794 by 297 * 96 / 25.4 = 1123
    // pixels.
    return QSize(qRound(PaperWidthMm() * dpi / 25.4), qRound(PaperLengthMm() * dpi / 25.4));
}

int TAlmacenPaginas::TopWaste() const { return qRound(FTopMm * Resolution() / 25.4); }

void TAlmacenPaginas::SetPrinterIndex(int aValue)
{
    if (aValue < Printer().Printers().size())
        Printer().SetPrinterIndex(aValue);
}

QPaintDevice* TAlmacenPaginas::MetricsDevice()
{
    if (FPainter)
        return FPainter->device();
    return &FMedidas;
}
