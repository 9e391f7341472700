#include "printing/ventanas/UFrmDestinosExportacion.h"

#include <QFrame>
#include <QPushButton>

TFrmDestinosExportacion::TFrmDestinosExportacion(QWidget* aOwner,
                                                 TDestinoDeExportacionProcedure aDestinoDeExportacionProcedure)
    : QDialog(aOwner), FDestinoDeExportacionProcedure(std::move(aDestinoDeExportacionProcedure))
{
    setObjectName(QStringLiteral("FrmDestinosExportacion"));
    setWindowTitle(QStringLiteral("Enviar a"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    QFont fuente(QStringLiteral("Tahoma"));
    fuente.setPixelSize(11);
    setFont(fuente);
    setFixedSize(AnchoBase, AltoBase);

    for (int y : {16, 48}) {
        auto* separador = new QFrame(this);
        separador->setGeometry(16, y, 362, 1);
        separador->setAutoFillBackground(true);
        QPalette ps = separador->palette();
        ps.setColor(QPalette::Window, QColor(0xE1, 0xE1, 0xE1));
        separador->setPalette(ps);
        separador->setObjectName(y == 16 ? QStringLiteral("Panel1") : QStringLiteral("Panel2"));
    }

    FPanelListaDestinos = new QWidget(this);
    FPanelListaDestinos->setObjectName(QStringLiteral("PanelListaDestinos"));
    FPanelListaDestinos->setGeometry(16, 32, 362, 0);
    FPanelListaDestinos->setAutoFillBackground(true);
    QFont fuenteLista(QStringLiteral("Calibri Light"));
    fuenteLista.setPixelSize(16);
    FPanelListaDestinos->setFont(fuenteLista);
    FPanelListaDestinos->setPalette(pal);

    FBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    FBtnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    FBtnCancelar->setGeometry(295, 70, 75, 25);
    FBtnCancelar->setAutoDefault(false);
    connect(FBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    FMenuDestinosExportacion = std::make_unique<TMenuDestinosExportacion>(
        FPanelListaDestinos, [this](TDestinoExportacion d) { DoSelectedItemProcedure(d); });
}

TFrmDestinosExportacion::~TFrmDestinosExportacion() = default;

void TFrmDestinosExportacion::AddDestino(TDestinoExportacion aTipoDestino)
{
    FMenuDestinosExportacion->AddDestino(aTipoDestino);
    // The window grows by one line; the list panel and the button keep their distances to the edges.
    setFixedSize(width(), height() + AltoDestino);
    FPanelListaDestinos->setGeometry(16, 32, 362, FPanelListaDestinos->height() + AltoDestino);
    FBtnCancelar->move(295, FBtnCancelar->y() + AltoDestino);
    if (auto* sep = findChild<QFrame*>(QStringLiteral("Panel2")))
        sep->move(16, sep->y() + AltoDestino);
}

void TFrmDestinosExportacion::FormShow()
{
    const TDestinoExportacion ultimo = FPersistencia.LastSavedDestino();
    if (ultimo != deNone)
        FMenuDestinosExportacion->SelectDestino(ultimo);
    if (!FMenuDestinosExportacion->HasSelected())
        FMenuDestinosExportacion->SelectFirst();
    FMenuDestinosExportacion->SetFocus();
}

void TFrmDestinosExportacion::showEvent(QShowEvent* aEvento)
{
    QDialog::showEvent(aEvento);
    if (!FMostrada) {
        FMostrada = true;
        FormShow();
    }
}

void TFrmDestinosExportacion::DoSelectedItemProcedure(TDestinoExportacion aDestino)
{
    FPersistencia.SaveSelectedDestino(aDestino);
    if (FDestinoDeExportacionProcedure)
        FDestinoDeExportacionProcedure(aDestino);
}
