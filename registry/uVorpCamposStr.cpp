/*
 * Holds the caption texts that the cards join with ";" to name the fields of a key, as plain
 * modifiable globals filled at program start, so other code must not read them while its own
 * globals are still being initialised.
 */
#include "registry/uVorpCamposStr.h"

QString vcsTipoComprobante = QStringLiteral("Tipo comprobante");
QString vcsNroComprobante = QStringLiteral("Nro. comprobante");
// Kept apart from "Tipo comprobante" because the queries differ: the sales invoice card uses that
// one, the sales receipt card this one.
QString vcsTipoDeComprobante = QStringLiteral("Tipo de comprobante");
QString vcsTipoInternoStockn = QStringLiteral("TipoInternoStockn");
QString vcsNroInternoStockn = QStringLiteral("NroInternoStockn");
QString vcsTipoInterno = QStringLiteral("Tipo interno");
QString vcsNroInterno = QStringLiteral("Nro. interno");
QString vcsTipoInternoCp = QStringLiteral("Tipo interno cp");
// No space after "Nro.", unlike "Nro. interno"; evening out the spelling would break the match
// with the query.
QString vcsNroInternoCp = QStringLiteral("Nro.interno cp");
QString vcsTipoInternoOp = QStringLiteral("Tipo interno op");
QString vcsNroInternoOp = QStringLiteral("Nro.interno op");
QString vcsNroOrdenDeCompra = QStringLiteral("Nro. Orden de Compra");
QString vcsTipoInternoStock = QStringLiteral("Tipo interno stock");
QString vcsNroInternoStock = QStringLiteral("Nro. interno stock");
QString vcsBarra = QStringLiteral("Barra");
QString vcsIdSba20 = QStringLiteral("ID_SBA20");
QString vcsCodCliente = QStringLiteral("Cód. cliente");
QString vcsCodArticulo = QStringLiteral("Cód. Artículo");
QString vcsCodProveedor = QStringLiteral("Cód. proveedor");
QString vcsTalonPedido = QStringLiteral("Talon. pedido");
QString vcsNroPedido = QStringLiteral("Nro. Pedido");
QString vcsPromocion = QStringLiteral("Promoción");
QString vcsNroDeObligacion = QStringLiteral("Nro. de obligación");
QString vcsNroOrdenTienda = QStringLiteral("Nro. orden tienda");
