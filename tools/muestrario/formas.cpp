// The base forms' pictures: the base form with a few fields (TfrmAncestroInicialERP.png), the process form with
// its menu bar, toolbar and status bar (TfrmAncestroProcesoERP.png), and the process form with each of its menus
// open (TfrmAncestroProcesoERP-<menu>.png).

#include "controls/UCWNumEdit.h"
#include "forms/uFrmAncestroProcesoERP.h"
#include "gui/uAplicacion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTextStream>

namespace {

void Procesar()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

bool Guardar(const QPixmap& aImagen, const QDir& aDestino, const QString& aNombre)
{
    const QString archivo = aDestino.filePath(aNombre + QStringLiteral(".png"));
    if (aImagen.save(archivo))
        return true;
    QTextStream(stderr) << "No se pudo escribir " << archivo << "\n";
    return false;
}

// A few fields of a document, as a window puts them on its tab control.
QWidget* Campos(QWidget* aPadre)
{
    auto* hoja = new QWidget(aPadre);
    auto* capa = new QFormLayout(hoja);
    auto* cliente = new QLineEdit(QStringLiteral("EMP01"), hoja);
    cliente->setObjectName(QStringLiteral("edtCliente"));
    auto* razon = new QLineEdit(QStringLiteral("Empresa de ejemplo uno"), hoja);
    auto* importe = new TNumEditJw(hoja);
    importe->SetDisplayFormat(QStringLiteral("#,##0.00"));
    importe->SetValue(119000);
    capa->addRow(QStringLiteral("Cliente:"), cliente);
    capa->addRow(QStringLiteral("Razón social:"), razon);
    capa->addRow(QStringLiteral("Importe:"), importe);
    return hoja;
}

class TfrmMuestraInicial : public TfrmAncestroInicialERP {
public:
    explicit TfrmMuestraInicial(QWidget* aOwner) : TfrmAncestroInicialERP(aOwner)
    {
        setWindowTitle(QStringLiteral("Formulario base"));
        setCentralWidget(Campos(this));
        resize(420, 160);
    }
};

class TfrmMuestraProceso : public TfrmAncestroProcesoERP {
public:
    explicit TfrmMuestraProceso(QWidget* aOwner) : TfrmAncestroProcesoERP(aOwner)
    {
        setWindowTitle(QStringLiteral("Formulario de proceso"));
        setCentralWidget(Campos(this));
        resize(980, 300);
    }
};

}  // namespace

int Formas(const QDir& destino)
{
    int fallas = 0;
    Aplicacion().SetTitle(QStringLiteral("Comprobantes electrónicos"));
    std::unique_ptr<TfrmMuestraInicial> inicial(TfrmAncestroInicialERP::Crear<TfrmMuestraInicial>(nullptr));
    inicial->Mostrar();
    Procesar();
    fallas += !Guardar(inicial->grab(), destino, QStringLiteral("TfrmAncestroInicialERP"));
    inicial->close();

    std::unique_ptr<TfrmMuestraProceso> proceso(TfrmAncestroInicialERP::Crear<TfrmMuestraProceso>(nullptr));
    proceso->Mostrar();
    proceso->activateWindow();
    Procesar();
    const QStringList paneles{QStringLiteral("DEMO"), QStringLiteral("EMP01"), QStringLiteral("0001"),
                              QStringLiteral("Versión 9.40.0")};
    for (int i = 0; i < paneles.size(); ++i)
        proceso->PanelEstado(i)->setText(paneles[i]);
    proceso->ActualizarAcciones();
    Procesar();
    const QPixmap ventana = proceso->grab();
    fallas += !Guardar(ventana, destino, QStringLiteral("TfrmAncestroProcesoERP"));

    // Each menu open under its title in the menu bar: the window and the menu in one picture.
    for (QAction* titulo : proceso->menuBar()->actions()) {
        QMenu* menu = titulo->menu();
        if (!menu || !titulo->isVisible())
            continue;
        const QRect lugar = proceso->menuBar()->actionGeometry(titulo);
        const QPoint origen = proceso->menuBar()->mapTo(proceso.get(), lugar.bottomLeft());
        menu->popup(proceso->mapToGlobal(origen));
        Procesar();
        const QPixmap abierto = menu->grab();
        menu->hide();
        QPixmap junto(std::max(ventana.width(), origen.x() + abierto.width()),
                      std::max(ventana.height(), origen.y() + abierto.height()));
        junto.fill(Qt::white);
        QPainter p(&junto);
        p.drawPixmap(0, 0, ventana);
        p.drawPixmap(origen, abierto);
        p.end();
        QString nombre = titulo->text();
        nombre.remove(QLatin1Char('&'));
        fallas += !Guardar(junto, destino, QStringLiteral("TfrmAncestroProcesoERP-") + nombre);
    }
    proceso->close();
    return fallas;
}
