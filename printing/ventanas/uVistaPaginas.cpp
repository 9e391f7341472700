/*
 * Draws one page of a page store inside a scroll area. At every paint the sheet widget asks its
 * view for the store and the zoom, so a change of page needs only a repaint, while a change of
 * store or zoom must also resize the sheet in UpdateZoom. ZoomToFit and ZoomToWidth just compute
 * the percentage; the sheet keeps its size until UpdateZoom runs.
 */
#include "printing/ventanas/uVistaPaginas.h"

#include "printing/ventanas/uAlmacenPaginas.h"

#include <QPainter>
#include <QScrollBar>

namespace {

class THojaPagina : public QWidget {
public:
    THojaPagina(TVistaPaginas& aVista) : QWidget(&aVista), FVista(aVista) { setAutoFillBackground(false); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        TAlmacenPaginas* almacen = FVista.QRPrinter();
        if (!almacen)
            return;
        const QSize tam = almacen->PageSizePx();
        const double z = FVista.Zoom() / 100.0;
        const QRectF hoja(TVistaPaginas::Margen, TVistaPaginas::Margen, tam.width() * z, tam.height() * z);
        p.fillRect(hoja.translated(3, 3), QColor(0x40, 0x40, 0x40));
        p.fillRect(hoja, Qt::white);
        if (almacen->PageNumber() < 1)
            return;
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The clip is set before the translation and the scale because the sheet's rectangle is in
        // widget coordinates; it keeps drawings out of the margin.
        p.setClipRect(hoja);
        p.translate(hoja.topLeft());
        p.scale(z, z);
        p.drawPicture(0, 0, almacen->Page(almacen->PageNumber()));
    }

private:
    TVistaPaginas& FVista;
};

}  // namespace

TVistaPaginas::TVistaPaginas(QWidget* aParent) : QScrollArea(aParent)
{
    setObjectName(QStringLiteral("QRPreview1"));
    FHoja = new THojaPagina(*this);
    setWidget(FHoja);
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    setBackgroundRole(QPalette::Window);
    UpdateZoom();
}

TVistaPaginas::~TVistaPaginas() = default;

void TVistaPaginas::SetQRPrinter(TAlmacenPaginas* aAlmacen)
{
    FAlmacen = aAlmacen;
    UpdateZoom();
}

int TVistaPaginas::PageNumber() const { return FAlmacen ? FAlmacen->PageNumber() : 0; }

void TVistaPaginas::SetPageNumber(int aValue)
{
    if (!FAlmacen)
        return;
    FAlmacen->SetPageNumber(aValue);
    FHoja->update();
}

// The fixed size used without a store keeps the zoom divisions defined.
QSize TVistaPaginas::TamanoPagina() const { return FAlmacen ? FAlmacen->PageSizePx() : QSize(794, 1123); }

void TVistaPaginas::ZoomToFit()
{
    const QSize tam = TamanoPagina();
    const QSize area = maximumViewportSize() - QSize(2 * Margen + 4, 2 * Margen + 4);
    // Cut down to a whole percent so that the page still fits: an area of 776 x 576 and a page of
    // 794 x 1123 give the smaller ratio 0.5129, so 51.
    FZoom = int(std::min(double(area.width()) / tam.width(), double(area.height()) / tam.height()) * 100);
}

void TVistaPaginas::ZoomToWidth()
{
    const QSize tam = TamanoPagina();
    const int barra = verticalScrollBar()->sizeHint().width();
    // The scroll bar's width is set aside even when no bar shows, so its appearance does not cover
    // part of the page width.
    const int ancho = maximumViewportSize().width() - barra - 2 * Margen - 4;
    FZoom = int(double(ancho) / tam.width() * 100);
}

void TVistaPaginas::UpdateZoom()
{
    const QSize tam = TamanoPagina();
    const double z = FZoom / 100.0;
    FHoja->resize(int(tam.width() * z) + 2 * Margen + 4, int(tam.height() * z) + 2 * Margen + 4);
    FHoja->update();
}
