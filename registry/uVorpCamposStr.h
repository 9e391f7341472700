#pragma once
// The captions of the query-report program's key fields that the cards of this program name (the program matches
// them with the captions of its queries, so they are written exactly as it knows them).

#include <QString>

extern QString vcsTipoComprobante;    // "Tipo comprobante"
extern QString vcsNroComprobante;     // "Nro. comprobante"
extern QString vcsTipoDeComprobante;  // "Tipo de comprobante"
extern QString vcsTipoInternoStockn;  // "TipoInternoStockn"
extern QString vcsNroInternoStockn;   // "NroInternoStockn"
extern QString vcsTipoInterno;        // "Tipo interno"
extern QString vcsNroInterno;         // "Nro. interno"
extern QString vcsTipoInternoCp;      // "Tipo interno cp"
extern QString vcsNroInternoCp;       // "Nro.interno cp"
extern QString vcsTipoInternoOp;      // "Tipo interno op"
extern QString vcsNroInternoOp;       // "Nro.interno op"
extern QString vcsNroOrdenDeCompra;   // "Nro. Orden de Compra"
extern QString vcsTipoInternoStock;   // "Tipo interno stock"
extern QString vcsNroInternoStock;    // "Nro. interno stock"
extern QString vcsBarra;              // "Barra"
extern QString vcsIdSba20;            // "ID_SBA20"
extern QString vcsCodCliente;         // "Cód. cliente"
extern QString vcsCodArticulo;        // "Cód. Artículo"
extern QString vcsCodProveedor;       // "Cód. proveedor"
extern QString vcsTalonPedido;        // "Talon. pedido"
extern QString vcsNroPedido;          // "Nro. Pedido"
extern QString vcsPromocion;          // "Promoción"
extern QString vcsNroDeObligacion;    // "Nro. de obligación"
extern QString vcsNroOrdenTienda;     // the online-store order number
