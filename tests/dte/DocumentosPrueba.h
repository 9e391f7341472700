#pragma once
// Documents, folio authorisations and issuer settings for the tests of the DTE writer, the stamp and the signer:
// realistic enough for the authority's schemas, with names that exercise accents and escaping.

#include "dte/xml/UDTEXMLAdapter.h"
#include "dte/model/uDTEFolio.h"
#include "dte/model/uDocumentos.h"
#include "dte/model/uSistema.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace prueba {

inline const QString ClaveCertificado = QStringLiteral("prueba-1234");
inline const QString RutEmisor = QStringLiteral("76543210-3");

// The folio authorisation of a type (33, 34, 39, 41, 52, 56, 61), read once from the fixtures.
const TDTEFolio& Caf(int tipo);

// The same CAF with the range the writer checks stretched to hold `folio`, so that the writer's tests may number their
// documents freely (the stamp still carries the authority's DA block as written).
const TDTEFolio& CafQueCubre(int tipo, qint32 folio);

// Issuer settings with the fixture certificate and `carpeta` as working folder.
void LlenarSistema(TSistema& s, const QString& carpeta);

// An invoice, exempt invoice, guide, debit or credit note (33, 34, 52, 56, 61) with `lineas` detail lines, a CAF
// of its type covering its folio assigned (CafQueCubre).
void LlenarDocumento(TDocumento& d, int tipo, qint32 folio, int lineas);
// A receipt (39 or 41) with `lineas` detail lines, a CAF of its type covering its folio assigned.
void LlenarBoleta(TDocumento& d, int tipo, qint32 folio, int lineas);

// A writer with its protected steps open to the tests.
class TAdaptadorPrueba : public TDTEXMLAdapter {
public:
    using TDTEXMLAdapter::ArmarDTE;
    using TDTEXMLAdapter::Datos;
    using TDTEXMLAdapter::FirmarSeccion_DTE;
    using TDTEXMLAdapter::SetAmbienteCertificacion;
    using TDTEXMLAdapter::SetTimeStamp;
    using TDTEXMLAdapter::SetTipoDTE;
    using TDTEXMLAdapter::TDTEXMLAdapter;
};

// A test with a fixed clock (26/02/2021 14:30:15), the log and settings under a temporary root, and a working
// folder of its own.
class PruebaDte : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString Carpeta() const { return FTrabajo.path() + u'/'; }

    QTemporaryDir FRaiz;
    QTemporaryDir FTrabajo;
    QByteArray FRaizAnterior;
};

// The DD text inside a TED (from "<DD>" to "</DD>").
QString TextoDD(const QString& ted);
// True when the TED's FRMT is the SHA1withRSA signature of its DD's Windows-1252 bytes under the CAF's public key.
bool TimbreVerifica(const QString& ted, const TDTEFolio& caf);

}  // namespace prueba
