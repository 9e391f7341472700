#pragma once
// The requests for a card of the suite's query-report program: each class method fills a TVorpFicha, chooses the
// card by the fields filled (then by document type and module), and lets the card name its query, key captions and
// key values and start the program through the process's TVorpWinExe. In this program the registry's document
// windows ask for documents (Comprobante, modules 10013 and 10023); the other requests complete the set.

#include "registry/uVorpExecuterInterface.h"

#include <memory>

// The base of the cards: one request each, released through its interface.
class TVorpExecuter : public IVorpExecuter {
public:
    void VorpQueryExecute(TVorpWinExe& VorpExecute, const TVorpFicha& Datos) override = 0;
};

// The card for the filled fields; a document choice may change AModulo. Raises "Comprobante '<type>' no
// contemplado en la seleccion de ficha." for a document type the module does not know.
std::unique_ptr<TVorpExecuter> SeleccionarEjecutor(const TVorpFicha& ADatos, int& AModulo);
std::unique_ptr<TVorpExecuter> SeleccionarEjecutorComprobante(const TVorpFicha& ADatos, int& AModulo);

class TVorpExecuteFichas {
public:
    static void Cliente(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                        const QString& CodCliente);
    static void ComprasProveedor(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                                 const QString& CodProveedor);
    static void ComprasFacturaFicha(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                                    const QString& TipoComprobanteInterno, const QString& NroComprobanteInterno);
    static void ComprasComprobanteOP(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                                     const QString& TipoComprobanteInterno, const QString& NroComprobanteInterno);
    static void ComprasRemito(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                              const QString& TipoComprobanteInterno, const QString& NroComprobanteInterno);
    static void ComprasCreditoDebito(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                                     const QString& TipoComprobanteInterno, const QString& NroComprobanteInterno);
    static void ComprasOrdenCompras(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                                    int Talonario, const QString& NroComprobante);
    static void VentasFacturaFicha(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                                   const QString& TipoComprobante, const QString& NroComprobante);
    static void VentasCreditoDebitoFicha(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                                         const QString& TipoComprobante, const QString& NroComprobante);
    static void VentasReciboFicha(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                                  const QString& TipoComprobante, const QString& NroComprobante);
    static void VentasRemitoFicha(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                                  const QString& TipoComprobanteInterno, const QString& NroComprobanteInterno);
    static void VentasPedidoFicha(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                                  int TalonPedido, const QString& NroPedido);
    static void VentasPedidoKitSinDetalleFicha(const QString& pNumeroInstalacion, const QString& pActiveUser,
                                               int pCompanyID, const QString& TalonPedido, const QString& NroPedido);
    static void VentasOrdenesTiendaFicha(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                                         const QString& IdFimoPedidosOrden, const QString& NroOrdenTienda);
    static void StockArticulo(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                              const QString& CodArticulo);
    static void StockComprobante(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                                 const QString& TipoComprobanteInterno, const QString& NroComprobanteInterno);
    static void FondosCupon(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                            int IdSba20Cupon);
    static void DulanCliente(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                             const QString& CodCliente);
    static void DulanArticulo(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                              const QString& CodArticulo);
    static void DulanDifCierreZ(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                                const QString& IDFiscal, int NroCierreZ);
    static void EmbargoLegajo(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                              int NroDeObligacion);
    static void Comprobante(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID, int Modulo,
                            const QString& TipoComprobante, const QString& NroComprobante, const QString& CodProveedor,
                            const QString& CodBarra);
    // By internal type and number, module 0.
    static void Comprobante(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                            const QString& TipoComprobanteInterno, const QString& NroComprobanteInterno,
                            const QString& CodProveedor, const QString& CodBarra);
};

class TVorpExecuteConsultas {
public:
    static void ZonaPatagonica(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID,
                               int IdLegajo);
};

class TVorpExecute {
public:
    static TVorpExecuteFichas& Ficha();
    static TVorpExecuteConsultas& Consulta();
};
