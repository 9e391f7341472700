#pragma once
// The book windows in the window factory: the sales book (its sworn-statement mode by the request), the
// dispatch-guide book and the receipts book, each opened modally on the company connection with the environment's
// company values, the logged user's certificate and the authority's send module.

#include "books/ventanas/ufrmAncestroLibros.h"

// The installation settings (machine key "llaves") that name the module programs correcting refused documents.
inline const QString RegValueProgramaModificacionVentas = QStringLiteral("ProgramaModificacionVentas");
inline const QString RegValueProgramaModificacionCompras = QStringLiteral("ProgramaModificacionCompras");

// A book window's context from the program's environment (connection, company values, certificate query, send
// module, folders, logon values, settings); the certificate is the caller's (it lives as long as the window).
TContextoLibros ContextoLibrosDelEntorno(const QString& IdMenu, const TCertificadoActivo* Certificado);

// Registers the openers of TVentanaProceso::LibroVentas, LibroDespacho and LibroBoletas.
void RegistrarVentanasLibros();
