#pragma once
// "Comprobantes con errores": the documents the pre-check refused, with their reason, and the link "modificación de
// comprobantes" that starts the installation's module program to complete them (the program is an installation
// setting; without one the window says so and writes a log line).

#include "books/udmLibro.h"
#include "printing/ventanas/ufrmAncestroImpresionERP.h"

#include <memory>

struct TContextoLibros;
class QLabel;
class TDBGridJw;
class TDataSource;

// The refused documents as a table (IdRegistro, T_COMP, N_COMP, Motivo), ordered by reason.
std::unique_ptr<TDataSet> TablaComprobantesConErrores(const std::vector<TComprobanteConError>& Errores);

class TfrmComprobantesConErrores : public TfrmAncestroImpresionERP {
    Q_OBJECT
public:
    TfrmComprobantesConErrores(QWidget* aOwner, TdmLibro& aDmLibro, const TContextoLibros& aContexto);
    ~TfrmComprobantesConErrores() override;

    // The link: the module program started with its parameters; false (and a message) when it cannot be.
    bool ModificarComprobantes();

    TDBGridJw* grdComprobantes = nullptr;
    QLabel* lblModificacionComprobantes = nullptr;

protected:
    void FormShow() override;
    void AntesDeImprimir() override;
    bool UsarIconosGrandes() override { return false; }

private:
    TdmLibro& FdmLibro;
    const TContextoLibros& FContexto;
    std::unique_ptr<TDataSet> FErrores;
    std::unique_ptr<TDataSource> FdsErrores;
};
