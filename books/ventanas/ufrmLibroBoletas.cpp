#include "books/ventanas/ufrmLibroBoletas.h"

#include "books/udmLibroBoletas.h"
#include "books/ventanas/ufrmDetalleComprobantes.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

TFrmLibroBoletas::TFrmLibroBoletas(QWidget* aOwner, const TContextoLibros& aContexto)
    : TfrmAncestroLibros(aOwner, aContexto)
{
    setObjectName(QStringLiteral("FrmLibroBoletas"));
}

void TFrmLibroBoletas::CrearDataModule()
{
    FdmLibros = std::make_unique<TdmLibroBoletas>(*FContexto.Conexion);
    SetTituloReporte(QStringLiteral("Libro de boletas electrónicas"));
}

void TFrmLibroBoletas::CrearFiltro()
{
    auto f = std::make_unique<TFiltroLibroBoletas>();
    const TParametrosLibroBoletas& p = static_cast<TdmLibroBoletas&>(*FdmLibros).ParametrosLibroBoletas();
    f->SetFechaDesde(p.FechaDesde);
    f->FechaResolucion = p.FechaIncBoletas;
    f->ResolucionSIIBoletas = p.ResolucionSIIBoletas;
    f->SetTipoLibro(p.TipoLibro);
    f->SetTipoEnvio(p.TipoEnvio);
    f->NumeroSegmento = p.NumeroSegmento;
    Filtro = std::move(f);
}

void TFrmLibroBoletas::FormShow()
{
    rgxTipoLibro->SetIndice(1, false);
    TfrmAncestroLibros::FormShow();
    rgxDJ3328->setVisible(false);
    gbDestinoArchivos->setVisible(false);
    cbxDocNoElect->setChecked(false);
    cbxDocNoElect->setVisible(false);
    cbxDocElect->setVisible(false);
    rgxTipoLibro->setVisible(false);
    rgxTipoEnvio->setVisible(false);
    actEnvRecSII->setVisible(false);
    actConsultarComp->setText(QStringLiteral("Seleccionar documentos"));
}

void TFrmLibroBoletas::ConfigurarSegunTipoLibro()
{
    if (rgxTipoLibro->Indice() != 1) {
        rgxTipoLibro->SetIndice(1, false);
        ValidarTipoLibroBoletas(QString());
    }
    TfrmAncestroLibros::ConfigurarSegunTipoLibro();
}

TfrmDetalleComprobantes* TFrmLibroBoletas::CrearFormDetalleComprobantes()
{
    return TfrmAncestroInicialERP::Crear<TfrmDetalleComprobantesVtas>(this, *Filtro, *FdmLibros);
}

QStringList TFrmLibroBoletas::ColumnasOcultasLibros() const
{
    // A receipts book is sent by itself: no selection, sending type, state, sending number or regeneration.
    return {QStringLiteral("Seleccionado"), QStringLiteral("tipo_envio"), QStringLiteral("DescEstado"),
            QStringLiteral("track_id"), QStringLiteral("Regenerar")};
}

QStringList TFrmLibroBoletas::ColumnasOcultasComprobantes() const
{
    return {QStringLiteral("t_doc_dte"),  QStringLiteral("tipo_libro"), QStringLiteral("tipo_envio"),
            QStringLiteral("DescEstado"), QStringLiteral("track_id"),   QStringLiteral("correccion")};
}
