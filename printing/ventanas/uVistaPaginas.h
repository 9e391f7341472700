#pragma once
// The preview control: shows one page of a page store at a zoom in percent, on a grey ground with a margin of 10
// pixels, in a scroll area. The zoom can follow the window: the whole page (fit) or the page width (width).

#include <QScrollArea>

class TAlmacenPaginas;

enum TZoomState { zsNormal, zsFit, zsWidth };

class TVistaPaginas : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int Margen = 10;

    explicit TVistaPaginas(QWidget* aParent = nullptr);
    ~TVistaPaginas() override;

    TAlmacenPaginas* QRPrinter() const { return FAlmacen; }
    void SetQRPrinter(TAlmacenPaginas* aAlmacen);
    // The page on view (from 1; 0 without pages). A number outside the document is ignored.
    int PageNumber() const;
    void SetPageNumber(int aValue);
    int Zoom() const { return FZoom; }
    void SetZoom(int aValue) { FZoom = aValue; }
    TZoomState ZoomState() const { return FZoomState; }
    void SetZoomState(TZoomState aValue) { FZoomState = aValue; }
    // The zoom at which the whole page, or the page width, fills the visible area (not limited).
    void ZoomToFit();
    void ZoomToWidth();
    // Lays the page out again at the zoom.
    void UpdateZoom();
    // The title of the document (print jobs).
    const QString& Titulo() const { return FTitulo; }
    void SetTitulo(const QString& aValue) { FTitulo = aValue; }
    // The page as drawn on screen (tests, pictures).
    QWidget* Hoja() const { return FHoja; }

private:
    QSize TamanoPagina() const;

    TAlmacenPaginas* FAlmacen = nullptr;
    QWidget* FHoja = nullptr;
    int FZoom = 100;
    TZoomState FZoomState = zsNormal;
    QString FTitulo;
};
