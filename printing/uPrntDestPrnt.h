#pragma once
// The printer as a page destination. Pages are drawn with QPainter onto a PDF at the printer's paper size and
// resolution, and the document goes to the print server as one PDF job titled with Title when it ends (with
// ReplaceNewPageByEndDoc, one job per page). A job the server refuses, or no printer at all, raises EPrintError
// (platform/print): nothing is counted as printed then.

#include "printing/uPrntDestGraphic.h"

#include <QList>
#include <QPageSize>
#include <memory>

class QBuffer;
class QPdfWriter;

class TPrntDestPrnt : public TPrntDestGraphic {
public:
    TPrntDestPrnt();
    ~TPrntDestPrnt() override;

    bool ReplaceNewPageByEndDoc() const { return FReplaceNewPageByEndDoc; }
    void SetReplaceNewPageByEndDoc(bool aValue) { FReplaceNewPageByEndDoc = aValue; }

    // Selects another printer (an index beyond the list is ignored); the document's printer is read again at the
    // next document.
    void SetPrinterIndex(int aValue) override;
    int PixelsPerInch() override;
    void SetPaperSize(int) override {}
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Execute() override { EndDoc(); }
    void Abort() override;
    using TPrntDestGraphic::Print_Image_In_Canvas;
    void Print_Image_In_Canvas(const TBitmap& aBitmap, const TRect& Rect) override;

    QPainter* Canvas() override { return FPainter.get(); }
    int TopMargin() override;
    void SetBarCodeProperties(int altoBarra) override;

    // The printer the document goes to, and the jobs the server accepted for it, in order.
    const QString& Impresora() const { return FImpresora; }
    const QList<int>& Trabajos() const { return FTrabajos; }

protected:
    QPaintDevice* MetricsDevice() override;

private:
    void AbrirTrabajo();
    void CerrarTrabajo();
    void Descartar();
    void LeerImpresora();

    bool FReplaceNewPageByEndDoc = false;
    bool FLeida = false;
    QString FImpresora;
    int FResolucion = 0;
    QPageSize FPagina;
    double FTopMm = 0;
    std::unique_ptr<QBuffer> FBuffer;
    std::unique_ptr<QPdfWriter> FWriter;
    std::unique_ptr<QPainter> FPainter;
    std::unique_ptr<QBuffer> FMetricsBuffer;
    std::unique_ptr<QPdfWriter> FMetricsWriter;
    QList<int> FTrabajos;
};
