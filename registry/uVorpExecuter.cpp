/*
 * Turns a request to show a card into one run of the query-report program. Each request method
 * fills a fresh TVorpFicha with the data it has and hands it to Ejecutar with a module number.
 * Selection then looks at which fields are filled, and for vouchers at the type and module, to
 * pick a card object, and it may replace the module on the way. The card writes its query, key
 * captions and key values into the arguments object shared by the process and starts the program.
 * Since selection goes by field values, the order of its tests decides the card when several
 * fields are filled.
 */
#include "registry/uVorpExecuter.h"

#include "registry/uVorpCamposStr.h"

#include "platform/rtl/Exceptions.h"

#include <functional>

namespace {

using TValores = std::function<QStringList(const TVorpFicha&)>;

// A card: its query, its key captions (joined with ";") and the key values in the same order.
class TVorpFichaConsulta : public TVorpExecuter {
public:
    // Captions and values come in as functions, so nothing is read from the request until the card
    // runs.
    TVorpFichaConsulta(const char* aConsulta, std::function<QString()> aCampos, TValores aValores)
        : FConsulta(QString::fromLatin1(aConsulta)), FCampos(std::move(aCampos)), FValores(std::move(aValores))
    {}
    // The nth caption belongs to the nth value, so both lists must keep the same order and length.
    // For type "FAC" and number "A1" the sales invoice card sends "Tipo comprobante;Nro.
    // comprobante" with "FAC;A1".
    void VorpQueryExecute(TVorpWinExe& VorpExecute, const TVorpFicha& Datos) override
    {
        VorpExecute.SetLQN(FConsulta);
        VorpExecute.SetCampoClave(FCampos());
        VorpExecute.SetClave(FValores(Datos).join(u';'));
        // Comes last because it uses the arguments set above, together with the user, company,
        // installation and module that Ejecutar stored before calling the card.
        VorpExecute.Execute();
    }

private:
    QString FConsulta;
    std::function<QString()> FCampos;
    TValores FValores;
};

// Keeps the addresses of the captions and reads their texts only when the card runs, so a caption
// changed at run time is picked up.
std::function<QString()> Campos(std::initializer_list<const QString*> aCampos)
{
    // The lambda outlives this call while the array behind the initializer_list does not, hence
    // the copy into a list that the lambda owns.
    QList<const QString*> lista(aCampos);
    return [lista] {
        QStringList textos;
        for (const QString* c : lista)
            textos << *c;
        return textos.join(u';');
    };
}

// For captions written here directly instead of taken from the shared ones; the text may already
// hold several captions separated by ";".
std::function<QString()> Fijo(const char* aTexto)
{
    const QString texto = QString::fromUtf8(aTexto);
    return [texto] { return texto; };
}

// The two usual keys: type and number as the voucher shows them, or the internal pair. A card must
// combine each with captions of the same kind.
QStringList TipoNro(const TVorpFicha& d) { return {d.TipoComprobante, d.NroComprobante}; }
QStringList TipoNroInterno(const TVorpFicha& d) { return {d.TipoComprobanteInterno, d.NroComprobanteInterno}; }

// The values argument is variadic because the preprocessor splits at commas inside braces: a
// lambda returning QStringList{a, b} arrives as several arguments and __VA_ARGS__ puts it together
// again. The captions argument has no such help, so its commas must stand inside parentheses, as
// they do in Campos({...}).
#define VORP_FICHA(Clase, Consulta, CamposClave, ...)                                                                  \
    class Clase : public TVorpFichaConsulta {                                                                          \
    public:                                                                                                            \
        Clase() : TVorpFichaConsulta(Consulta, CamposClave, __VA_ARGS__) {}                                            \
    };

// Several purchase queries have two cards: the one ending in _Int opens the query by the internal
// pair, the other by the visible type and number. COMPRAS_FACTURA_FICHA, for example, takes either
// "Tipo interno;Nro. interno" or "Tipo de comprobante;Nro. comprobante".
VORP_FICHA(TVorpVentasFacturaFicha, "VENTAS_FACTURA_FICHA", Campos({&vcsTipoComprobante, &vcsNroComprobante}), TipoNro)
VORP_FICHA(TVorpVentasCreditoDebitoFicha, "VENTAS_CREDITO_DEBITO_FICHA",
           Campos({&vcsTipoComprobante, &vcsNroComprobante}), TipoNro)
VORP_FICHA(TVorpVentasReciboFicha, "VENTAS_RECIBO_FICHA", Campos({&vcsTipoDeComprobante, &vcsNroComprobante}), TipoNro)
VORP_FICHA(TVorpVentasRemitoFicha, "VENTAS_REMITO_FICHA", Campos({&vcsTipoInternoStockn, &vcsNroInternoStockn}),
           TipoNroInterno)
VORP_FICHA(TVorpComprasFacturaFicha_Int, "COMPRAS_FACTURA_FICHA", Campos({&vcsTipoInterno, &vcsNroInterno}),
           TipoNroInterno)
VORP_FICHA(TVorpComprasFacturaFicha, "COMPRAS_FACTURA_FICHA", Campos({&vcsTipoDeComprobante, &vcsNroComprobante}),
           TipoNro)
VORP_FICHA(TVorpComprasRemito_Int, "COMPRAS_REMITO_FICHA", Campos({&vcsTipoInternoStockn, &vcsNroInternoStockn}),
           TipoNroInterno)
VORP_FICHA(TVorpComprasCreditoDebito_Int, "COMPRAS_CREDITO_DEBITO_FICHA", Campos({&vcsTipoInternoCp, &vcsNroInternoCp}),
           TipoNroInterno)
VORP_FICHA(TVorpComprasCreditoDebito, "COMPRAS_CREDITO_DEBITO_FICHA",
           Campos({&vcsTipoDeComprobante, &vcsNroComprobante}), TipoNro)
VORP_FICHA(TVorpComprasComprobanteOP_Int, "COMPRAS_OP_FICHA", Campos({&vcsTipoInternoOp, &vcsNroInternoOp}),
           TipoNroInterno)
VORP_FICHA(TVorpComprasComprobanteOP, "COMPRAS_OP_FICHA", Campos({&vcsTipoComprobante, &vcsNroComprobante}), TipoNro)
VORP_FICHA(TVorpComprasOrdenCompras, "COMPRAS_OC_FICHA", Campos({&vcsNroOrdenDeCompra}),
           [](const TVorpFicha& d) { return QStringList{d.NroComprobante}; })
VORP_FICHA(TVorpStockComprobante_Int, "STOCK_COMPROBANTE_FICHA", Campos({&vcsTipoInternoStock, &vcsNroInternoStock}),
           TipoNroInterno)
VORP_FICHA(TVorpFondosComprobanteFicha, "FONDOS_COMPROBANTES_FICHA",
           Campos({&vcsTipoComprobante, &vcsNroComprobante, &vcsBarra}), [](const TVorpFicha& d) {
               // The third value, the bar code, is used by this card alone.
               return QStringList{d.TipoComprobante, d.NroComprobante, d.CodBarra};
           })
VORP_FICHA(TVorpFondosCupon, "FONDOS_CUPONES_FICHA", Campos({&vcsIdSba20}),
           [](const TVorpFicha& d) { return QStringList{QString::number(d.IdSba20Cupon)}; })
VORP_FICHA(TVorpClienteFicha, "FICHA_CLIENTE", Campos({&vcsCodCliente}),
           [](const TVorpFicha& d) { return QStringList{d.CodCliente}; })
VORP_FICHA(TVorpArticuloFicha, "STOCK_ARTICULO_FICHA", Campos({&vcsCodArticulo}),
           [](const TVorpFicha& d) { return QStringList{d.CodArticulo}; })
VORP_FICHA(TVorpProveedorFicha, "COMPRAS_PROVE_FICHA", Campos({&vcsCodProveedor}),
           [](const TVorpFicha& d) { return QStringList{d.CodProveedor}; })
VORP_FICHA(TVorpDulanClienteFicha, "DULAN_VENTAS_CLIENTE_FICHA", Campos({&vcsCodCliente}),
           [](const TVorpFicha& d) { return QStringList{d.CodCliente}; })
VORP_FICHA(TVorpDulanArticuloFicha, "VENTAS_DULAN_COMANDAS_RANKING_STOCK_ARTICULO_FICHA", Campos({&vcsCodArticulo}),
           [](const TVorpFicha& d) { return QStringList{d.CodArticulo}; })
VORP_FICHA(TVorpFichaDulanDiferenciasCierreZ, "VENTAS_TESORERIA_DIFERENCIAS_CIERRE_Z",
           Fijo("Controlador fiscal;Cierre Z"), [](const TVorpFicha& d) {
               return QStringList{d.IDFiscal, QString::number(d.NroCierreZ)};
           })
VORP_FICHA(TVorpVentasPedidoFicha, "VENTAS_PEDIDO_FICHA", Campos({&vcsTalonPedido, &vcsNroPedido}),
           [](const TVorpFicha& d) {
               return QStringList{QString::number(d.TalonPedido), d.NroPedido};
           })
VORP_FICHA(TVorpSuEmbargosFicha, "FICHA_EMBARGOS", Campos({&vcsNroDeObligacion}),
           [](const TVorpFicha& d) { return QStringList{QString::number(d.NroDeObligacion)}; })
VORP_FICHA(TVorpSuZonaPatagonicaConsulta, "DETALLE_ZONA_PATAGONICA", Fijo("ID_LEGAJO"),
           [](const TVorpFicha& d) { return QStringList{QString::number(d.IdLegajo)}; })
VORP_FICHA(
    TVorpVentasOrdenesTienda, "VENTAS_ORDEN_TIENDA_FICHA",
    [] { return QStringLiteral("ID_FIMO_PEDIDOS_ORDEN;") + vcsNroOrdenTienda; },
    [](const TVorpFicha& d) {
        return QStringList{d.IdFimoPedidosOrden, d.NroOrdenTienda};
    })

#undef VORP_FICHA

// The kit order's card: by order when both its book and number are there, otherwise the promotion.
class TVorpVentasPedidoKitSinDetalleFicha : public TVorpExecuter {
public:
    void VorpQueryExecute(TVorpWinExe& VorpExecute, const TVorpFicha& Datos) override
    {
        VorpExecute.SetLQN(QStringLiteral("LI_PEDIDOS_SIN_DETALLE_KIT"));
        // Book 0 counts as missing here. Book 5 with number "123" gives the key "5;123"; book 0 or
        // an empty number gives the promotion caption with the fixed key "1".
        if (!Datos.NroPedido.isEmpty() && Datos.TalonPedido != 0) {
            VorpExecute.SetCampoClave(vcsTalonPedido + u';' + vcsNroPedido);
            VorpExecute.SetClave(QString::number(Datos.TalonPedido) + u';' + Datos.NroPedido);
        } else {
            VorpExecute.SetCampoClave(vcsPromocion);
            VorpExecute.SetClave(QStringLiteral("1"));
        }
        VorpExecute.Execute();
    }
};

// Returns the base pointer, not unique_ptr<T>, so that both arms of the ?: expressions in
// SeleccionarEjecutor have the same type.
template <class T> std::unique_ptr<TVorpExecuter> Nueva() { return std::make_unique<T>(); }

// Fills the process's arguments object and runs the chosen card; the card is released on every way out.
void Ejecutar(const QString& pNumeroInstalacion, const QString& pActiveUser, int pCompanyID, const TVorpFicha& ADatos,
              int AModulo)
{
    // One object serves the whole process and keeps the values of the previous request, so each of
    // its settings used here is written again on every run.
    TVorpWinExe& exe = VorpWinExe();
    exe.SetUsuario(pActiveUser);
    exe.SetCompanyId(pCompanyID);
    exe.SetNumeroInstalacion(pNumeroInstalacion);
    // A working copy, passed by reference, because choosing a voucher card can replace the module.
    // A request with module 0 and internal type "FP" leaves selection with 10003.
    int modulo = AModulo;
    std::unique_ptr<TVorpExecuter> ficha = SeleccionarEjecutor(ADatos, modulo);
    // Must follow the selection, which settles the final module. If selection throws, neither this
    // line nor the program's start is reached.
    exe.SetModulo(modulo);
    ficha->VorpQueryExecute(exe, ADatos);
}

}  // namespace

// Tests the fields from the most specific request to the general voucher case, and the first match
// wins. The tests here leave AModulo as the caller gave it; only the voucher selection at the end
// changes it. The result is a card or an exception, never null.
std::unique_ptr<TVorpExecuter> SeleccionarEjecutor(const TVorpFicha& d, int& AModulo)
{
    if (!d.CodCliente.isEmpty())
        return d.EsDulan ? Nueva<TVorpDulanClienteFicha>() : Nueva<TVorpClienteFicha>();
    if (!d.CodArticulo.isEmpty())
        return d.EsDulan ? Nueva<TVorpDulanArticuloFicha>() : Nueva<TVorpArticuloFicha>();
    if (d.NroCierreZ > 0)
        return Nueva<TVorpFichaDulanDiferenciasCierreZ>();
    // Voucher requests may carry the supplier code as well, so the supplier's card is chosen only
    // when both types are empty. Supplier "P01" with type "FAC" goes on to the voucher selection.
    if (!d.CodProveedor.isEmpty() && d.TipoComprobante.isEmpty() && d.TipoComprobanteInterno.isEmpty())
        return Nueva<TVorpProveedorFicha>();
    // 0 is a valid coupon id, so a record without a coupon must hold a negative value here;
    // otherwise it would stop at this test.
    if (d.IdSba20Cupon >= 0)
        return Nueva<TVorpFondosCupon>();
    // Must stand before the order test: a kit request also fills the order's book and number and
    // would otherwise open the ordinary order card.
    if (d.TipoComprobanteInterno == QLatin1String("KIT"))
        return Nueva<TVorpVentasPedidoKitSinDetalleFicha>();
    // Here -1 means no book, whereas the kit card uses 0 for that; book 0 with a number does open
    // the order card.
    if (!d.NroPedido.isEmpty() && d.TalonPedido != -1)
        return Nueva<TVorpVentasPedidoFicha>();
    // As with the coupon, 0 counts as a value and only a negative number means none, while the
    // test on IdLegajo below needs more than 0.
    if (d.NroDeObligacion >= 0)
        return Nueva<TVorpSuEmbargosFicha>();
    if (d.IdLegajo > 0)
        return Nueva<TVorpSuZonaPatagonicaConsulta>();
    if (!d.IdFimoPedidosOrden.isEmpty() && !d.NroOrdenTienda.isEmpty())
        return Nueva<TVorpVentasOrdenesTienda>();
    return SeleccionarEjecutorComprobante(d, AModulo);
}

// Works in two stages. Types that point to one module by themselves are tested first and overwrite
// AModulo, whatever the caller passed. The remaining types, such as "FAC" or "REM", exist in more
// than one module, so for them the caller's module decides the card.
std::unique_ptr<TVorpExecuter> SeleccionarEjecutorComprobante(const TVorpFicha& d, int& AModulo)
{
    // The internal type wins when both are filled. From here on nothing tells which of the two it
    // was.
    const QString tipo = d.TipoComprobanteInterno.isEmpty() ? d.TipoComprobante : d.TipoComprobanteInterno;
    // The comparison is exact, including case: "fp" does not match "FP".
    const auto es = [&tipo](std::initializer_list<const char*> aTipos) {
        for (const char* t : aTipos)
            if (tipo == QLatin1String(t))
                return true;
        return false;
    };
    if (es({"FP", "FS"})) {
        AModulo = 10003;
        return Nueva<TVorpComprasFacturaFicha_Int>();
    }
    if (es({"CP", "DP"})) {
        AModulo = 10003;
        return Nueva<TVorpComprasCreditoDebito_Int>();
    }
    if (es({"RP", "DS"})) {
        AModulo = 10003;
        return Nueva<TVorpComprasRemito_Int>();
    }
    if (es({"OP"})) {
        AModulo = 10003;
        return Nueva<TVorpComprasComprobanteOP_Int>();
    }
    if (es({"AJ", "AR", "TI", "VS", "VE"})) {
        AModulo = 10002;
        return Nueva<TVorpStockComprobante_Int>();
    }
    // Replaces even a purchases module: type "RE" requested with 10003 runs with 10001.
    if (es({"RE", "DR"})) {
        AModulo = 10001;
        return Nueva<TVorpVentasRemitoFicha>();
    }
    if (es({"OC"})) {
        AModulo = 10003;
        return Nueva<TVorpComprasOrdenCompras>();
    }
    // Reached with the caller's module unchanged. "FAC" opens the sales invoice card under 10001
    // and the purchase one under 10003.
    switch (AModulo) {
    case 10001:
    case 10014:
    case 10020:
    case 10023:
        if (es({"FAC"}))
            return Nueva<TVorpVentasFacturaFicha>();
        if (es({"REC"}))
            return Nueva<TVorpVentasReciboFicha>();
        if (es({"REM"}))
            return Nueva<TVorpVentasRemitoFicha>();
        // Any other type in these modules is taken as a credit or debit note, so a mistyped or
        // empty type ends here without an error.
        return Nueva<TVorpVentasCreditoDebitoFicha>();
    case 10003:
    case 10004:
    case 10013:
        if (es({"FAC"}))
            return Nueva<TVorpComprasFacturaFicha>();
        if (es({"O/P"}))
            return Nueva<TVorpComprasComprobanteOP>();
        if (es({"REM"}))
            return Nueva<TVorpComprasRemito_Int>();
        return Nueva<TVorpComprasCreditoDebito>();
    // In this module the type does not influence the choice; it only travels in the key.
    case 10005:
        return Nueva<TVorpFondosComprobanteFicha>();
    default:
        // Modules without a case, among them 0, 8 and 10002, accept only the types tested before
        // the switch. Type "FAC" with module 0 ends here.
        throw Exception(QStringLiteral("Comprobante '") + tipo +
                        QStringLiteral("' no contemplado en la seleccion de ficha."));
    }
}

// --- Requests ---------------------------------------------------------------------------------------------------

void TVorpExecuteFichas::Cliente(const QString& n, const QString& u, int c, const QString& CodCliente)
{
    TVorpFicha d;
    d.CodCliente = CodCliente;
    Ejecutar(n, u, c, d, 10001);
}

void TVorpExecuteFichas::ComprasProveedor(const QString& n, const QString& u, int c, const QString& CodProveedor)
{
    TVorpFicha d;
    d.CodProveedor = CodProveedor;
    Ejecutar(n, u, c, d, 10003);
}

namespace {
// For requests that identify the voucher by its internal pair; leaving the visible type empty also
// keeps the key readers of the two kinds apart.
void Interno(const QString& n, const QString& u, int c, const QString& tipo, const QString& nro, int modulo)
{
    TVorpFicha d;
    d.TipoComprobanteInterno = tipo;
    d.NroComprobanteInterno = nro;
    Ejecutar(n, u, c, d, modulo);
}
void Externo(const QString& n, const QString& u, int c, const QString& tipo, const QString& nro, int modulo)
{
    TVorpFicha d;
    d.TipoComprobante = tipo;
    d.NroComprobante = nro;
    Ejecutar(n, u, c, d, modulo);
}
}  // namespace

// Passes the type on as received: the card follows from that text, not from this method's name.
// "FP" gives the invoice card, while "CP" would give the credit and debit one. The other methods
// that go through Interno or Externo work the same way.
void TVorpExecuteFichas::ComprasFacturaFicha(const QString& n, const QString& u, int c, const QString& t,
                                             const QString& nro)
{
    Interno(n, u, c, t, nro, 10003);
}

void TVorpExecuteFichas::ComprasComprobanteOP(const QString& n, const QString& u, int c, const QString& t,
                                              const QString& nro)
{
    Interno(n, u, c, t, nro, 10003);
}

void TVorpExecuteFichas::ComprasRemito(const QString& n, const QString& u, int c, const QString& t, const QString& nro)
{
    Interno(n, u, c, t, nro, 10003);
}

void TVorpExecuteFichas::ComprasCreditoDebito(const QString& n, const QString& u, int c, const QString& t,
                                              const QString& nro)
{
    Interno(n, u, c, t, nro, 10003);
}

// Fixes the type "OC" in the visible field because the purchase order's card reads its number from
// NroComprobante, not from the internal one.
void TVorpExecuteFichas::ComprasOrdenCompras(const QString& n, const QString& u, int c, int Talonario,
                                             const QString& NroComprobante)
{
    TVorpFicha d;
    d.Talonario = Talonario;
    d.TipoComprobante = QStringLiteral("OC");
    d.NroComprobante = NroComprobante;
    Ejecutar(n, u, c, d, 10003);
}

void TVorpExecuteFichas::VentasFacturaFicha(const QString& n, const QString& u, int c, const QString& t,
                                            const QString& nro)
{
    Externo(n, u, c, t, nro, 10001);
}

void TVorpExecuteFichas::VentasCreditoDebitoFicha(const QString& n, const QString& u, int c, const QString& t,
                                                  const QString& nro)
{
    Externo(n, u, c, t, nro, 10001);
}

void TVorpExecuteFichas::VentasReciboFicha(const QString& n, const QString& u, int c, const QString& t,
                                           const QString& nro)
{
    Externo(n, u, c, t, nro, 10001);
}

void TVorpExecuteFichas::VentasRemitoFicha(const QString& n, const QString& u, int c, const QString& t,
                                           const QString& nro)
{
    Interno(n, u, c, t, nro, 10001);
}

void TVorpExecuteFichas::VentasPedidoFicha(const QString& n, const QString& u, int c, int TalonPedido,
                                           const QString& NroPedido)
{
    TVorpFicha d;
    d.TalonPedido = TalonPedido;
    d.NroPedido = NroPedido;
    Ejecutar(n, u, c, d, 10001);
}

// Takes the book as text, and a blank book or number is accepted: it leads to the promotion key
// instead of an order.
void TVorpExecuteFichas::VentasPedidoKitSinDetalleFicha(const QString& n, const QString& u, int c,
                                                        const QString& TalonPedido, const QString& NroPedido)
{
    TVorpFicha d;
    // Blanks become an empty string because the card tests with isEmpty, which "  " would pass as
    // a number. A number with content goes on untrimmed.
    d.NroPedido = NroPedido.trimmed().isEmpty() ? QString() : NroPedido;
    // toInt gives 0 for text that is not a number, so such a book has the same effect as a blank
    // one: " 7 " becomes 7, "abc" becomes 0.
    d.TalonPedido = TalonPedido.trimmed().isEmpty() ? 0 : TalonPedido.trimmed().toInt();
    d.TipoComprobanteInterno = QStringLiteral("KIT");
    Ejecutar(n, u, c, d, 10001);
}

void TVorpExecuteFichas::VentasOrdenesTiendaFicha(const QString& n, const QString& u, int c,
                                                  const QString& IdFimoPedidosOrden, const QString& NroOrdenTienda)
{
    TVorpFicha d;
    d.IdFimoPedidosOrden = IdFimoPedidosOrden;
    d.NroOrdenTienda = NroOrdenTienda;
    Ejecutar(n, u, c, d, 10001);
}

void TVorpExecuteFichas::StockArticulo(const QString& n, const QString& u, int c, const QString& CodArticulo)
{
    TVorpFicha d;
    d.CodArticulo = CodArticulo;
    Ejecutar(n, u, c, d, 10002);
}

// The type must be one that selection recognises without a module, such as "AJ" or "TI", because
// 10002 has no case in the switch and any other type throws.
void TVorpExecuteFichas::StockComprobante(const QString& n, const QString& u, int c, const QString& t,
                                          const QString& nro)
{
    Interno(n, u, c, t, nro, 10002);
}

void TVorpExecuteFichas::FondosCupon(const QString& n, const QString& u, int c, int IdSba20Cupon)
{
    TVorpFicha d;
    d.IdSba20Cupon = IdSba20Cupon;
    Ejecutar(n, u, c, d, 10005);
}

void TVorpExecuteFichas::DulanCliente(const QString& n, const QString& u, int c, const QString& CodCliente)
{
    TVorpFicha d;
    d.CodCliente = CodCliente;
    d.EsDulan = true;
    Ejecutar(n, u, c, d, 10020);
}

void TVorpExecuteFichas::DulanArticulo(const QString& n, const QString& u, int c, const QString& CodArticulo)
{
    TVorpFicha d;
    d.CodArticulo = CodArticulo;
    d.EsDulan = true;
    Ejecutar(n, u, c, d, 10020);
}

// The number must be above 0 to select this card; the fiscal id takes no part in the choice and
// only completes the key.
void TVorpExecuteFichas::DulanDifCierreZ(const QString& n, const QString& u, int c, const QString& IDFiscal,
                                         int NroCierreZ)
{
    TVorpFicha d;
    d.IDFiscal = IDFiscal;
    d.NroCierreZ = NroCierreZ;
    Ejecutar(n, u, c, d, 10020);
}

void TVorpExecuteFichas::EmbargoLegajo(const QString& n, const QString& u, int c, int NroDeObligacion)
{
    TVorpFicha d;
    d.NroDeObligacion = NroDeObligacion;
    Ejecutar(n, u, c, d, 8);
}

// By visible type and number. The caller's module matters here, since it decides the card for
// types shared between modules; the bar code reaches the key only in module 10005.
void TVorpExecuteFichas::Comprobante(const QString& n, const QString& u, int c, int Modulo,
                                     const QString& TipoComprobante, const QString& NroComprobante,
                                     const QString& CodProveedor, const QString& CodBarra)
{
    TVorpFicha d;
    d.TipoComprobante = TipoComprobante;
    d.NroComprobante = NroComprobante;
    d.CodProveedor = CodProveedor;
    d.CodBarra = CodBarra;
    Ejecutar(n, u, c, d, Modulo);
}

// By internal type and number, with module 0: the type itself must determine the module, and
// selection throws for a type that does not.
void TVorpExecuteFichas::Comprobante(const QString& n, const QString& u, int c, const QString& TipoComprobanteInterno,
                                     const QString& NroComprobanteInterno, const QString& CodProveedor,
                                     const QString& CodBarra)
{
    TVorpFicha d;
    d.TipoComprobanteInterno = TipoComprobanteInterno;
    d.NroComprobanteInterno = NroComprobanteInterno;
    d.CodProveedor = CodProveedor;
    d.CodBarra = CodBarra;
    Ejecutar(n, u, c, d, 0);
}

void TVorpExecuteConsultas::ZonaPatagonica(const QString& n, const QString& u, int c, int IdLegajo)
{
    TVorpFicha d;
    d.IdLegajo = IdLegajo;
    Ejecutar(n, u, c, d, 8);
}

// Built on the first call and shared from then on; callers get a reference and must not delete it.
// The request data lives in each call, so nothing carries over in this object.
TVorpExecuteFichas& TVorpExecute::Ficha()
{
    static TVorpExecuteFichas fichas;
    return fichas;
}

TVorpExecuteConsultas& TVorpExecute::Consulta()
{
    static TVorpExecuteConsultas consultas;
    return consultas;
}
