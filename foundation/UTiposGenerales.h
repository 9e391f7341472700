#pragma once
// Types shared by the whole suite.

// The country whose legislation a company follows.
enum TLegislacion { lArg, LChile };

// What the restaurant module groups outside the menu: only orders, only invoices, both, or nothing.
enum TAgrupaFueraMenu { tpSoloComanda, tpSoloFactura, tpComandaFactura, tpNinguna };
