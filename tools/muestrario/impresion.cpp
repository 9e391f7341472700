// The printing windows' pictures: the chooser "Enviar a" with the destinations of a listing window on a machine
// with a printer (TFrmDestinosExportacion.png), and the preview of a three-page listing at the page width
// (TfrmPrntDestPrvJw.png) and at the whole page (TfrmPrntDestPrvJw-pagina.png).

#include "printing/ventanas/UCWPrntDestPrvJw.h"
#include "printing/ventanas/UFrmDestinosExportacion.h"
#include "printing/ventanas/uVistaPaginas.h"

#include "controls/uControlesEntorno.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTextStream>

namespace {

bool Guardar(QWidget& aVentana, const QDir& aDestino, const QString& aNombre)
{
    const QString archivo = aDestino.filePath(aNombre + QStringLiteral(".png"));
    if (aVentana.grab().save(archivo))
        return true;
    QTextStream(stderr) << "No se pudo escribir " << archivo << "\n";
    return false;
}

void Procesar()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// A listing of articles over three pages: a title, a boxed column header and numbered rows.
void Listado(TPrntDestPrvJw& d)
{
    d.SetTitle(QStringLiteral("Listado de artículos"));
    d.BeginDoc();
    d.SetMaxLineHeight(d.NormalTextHeight());
    const int porPagina = d.GetPageLines() - 8;
    int fila = 1;
    for (int pagina = 1; pagina <= 3; ++pagina) {
        if (pagina > 1)
            d.NewPage();
        d.SetMaxLineHeight(d.NormalTextHeight());
        d.Print_In_Canvas(0, 0, QStringLiteral("EMPRESA DE EJEMPLO S.A.                    Listado de artículos"));
        d.NewLine(true);
        d.Print_In_Canvas(
            0, 0, QStringLiteral("Fecha: 05/03/2026                                  Página %1 de 3").arg(pagina));
        d.NewLine(true);
        d.Print_In_Canvas(0, 0, QStringLiteral("┌────────┬──────────────────────────────┬──────────┬────────────┐"));
        d.NewLine(true);
        d.Print_In_Canvas(0, 0, QStringLiteral("│ Código │ Descripción                  │ Cantidad │     Precio │"));
        d.NewLine(true);
        d.Print_In_Canvas(0, 0, QStringLiteral("├────────┼──────────────────────────────┼──────────┼────────────┤"));
        d.NewLine(true);
        const int hasta = pagina == 3 ? fila + 17 : fila + porPagina;
        for (; fila < hasta; ++fila) {
            d.Print_In_Canvas(0, 0,
                              QStringLiteral("│ A%1 │ Artículo de ejemplo nº %2 │ %3 │ %4 │")
                                  .arg(fila, 5, 10, QChar(u'0'))
                                  .arg(fila, -5)
                                  .arg(fila * 3 % 97, 8)
                                  .arg(QStringLiteral("%1,00").arg(1000 + fila * 137 % 9000), 10));
            d.NewLine(true);
        }
        d.Print_In_Canvas(0, 0, QStringLiteral("└────────┴──────────────────────────────┴──────────┴────────────┘"));
        d.NewLine(true);
    }
    d.EndDoc();
}

}  // namespace

int Impresion(const QDir& destino)
{
    int fallas = 0;

    TFrmDestinosExportacion elegir(nullptr, {});
    for (TDestinoExportacion d : {deScreen, dePrint, deFileTxt, deSelectPrinter, deMsExcel, deMsOutlook, deFilePdf})
        elegir.AddDestino(d);
    elegir.show();
    Procesar();
    elegir.Menu().ListView().HoverIndex(2);
    Procesar();
    fallas += Guardar(elegir, destino, QStringLiteral("TFrmDestinosExportacion")) ? 0 : 1;
    elegir.close();

    SetEjecutorDialogos([&](QDialog& d) {
        auto* v = qobject_cast<TfrmPrntDestPrvJw*>(&d);
        if (!v)
            return int(QDialog::Rejected);
        const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
        v->setWindowState(Qt::WindowNoState);
        v->resize(std::min(pantalla.width(), 1200), std::min(pantalla.height(), 900));
        v->show();
        Procesar();
        fallas += Guardar(*v, destino, QStringLiteral("TfrmPrntDestPrvJw")) ? 0 : 1;
        v->ComboSizeZoom->setCurrentIndex(ZoomAjustar);
        v->NextPage();
        v->NextPage();
        Procesar();
        fallas += Guardar(*v, destino, QStringLiteral("TfrmPrntDestPrvJw-pagina")) ? 0 : 1;
        v->reject();
        return int(QDialog::Rejected);
    });
    TPrntDestPrvJw previa;
    Listado(previa);
    previa.Execute();
    SetEjecutorDialogos({});
    return fallas;
}
