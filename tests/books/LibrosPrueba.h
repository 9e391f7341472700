#pragma once
// Books for the writer tests: small but complete, with names that exercise the escaping and the encoding, and the
// helpers that compare with golden files and sign with the test certificate.

#include "books/uDTEIECV.h"
#include "books/uDTELibroGuiaDespacho.h"
#include "dte/xml/uDTE_XMLHelpers.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace libros {

inline const QString RutEmpresa = QStringLiteral("76543210-3");
inline const QString RutFirmante = QStringLiteral("12345678-5");

// A sales book of March 2021 with the cover kinds given (upper case, as the generators store them): period
// summaries of types 33 and 61, a segment summary of type 33, and four detail lines.
std::unique_ptr<TDTEIELibroVentas> LibroVentas(const QString& TipoLibro, const QString& TipoEnvio,
                                               qint32 NroSegmento = 0);
// A purchase book of March 2021: segment and period summaries of type 33 and three detail lines.
std::unique_ptr<TDTEIELibroCompras> LibroCompras();
// A receipts book (special, total) with lines of types 39 and 41 in the four service kinds.
std::unique_ptr<TDTEIELibroVentas> LibroBoletas();
// A consumption report of 10/03/2021: type 39 with folios 1-3 and 5-6 used and 4 annulled, type 41 without lines.
std::unique_ptr<TDTEIEReporteConsumoFolios> ReporteConsumoFolios();
// A special dispatch-guide book of March 2021 of the sending kind given.
std::unique_ptr<TDTELibroGuiaDespacho> LibroGuias(const QString& TipoEnvio);

// The moment every test document is stamped with: 31/03/2021 18:20:05.
TDateTime MomentoFirma();
// Puts the rtl clock on MomentoFirma for the life of the object.
class RelojFirma {
public:
    RelojFirma();
    ~RelojFirma();
};

// Compares with tests/fixtures/books/<Nombre>; with OVLN_ACTUALIZAR_GOLDEN=1 the file is written instead.
void CompararConGolden(const QByteArray& Producido, const QString& Nombre);

QByteArray LeerBytes(const QString& Archivo);

// A signer with the test certificate; in the DTE namespace for the receipts book.
TSignMethod Firmador(bool EspacioDte = false);

}  // namespace libros
