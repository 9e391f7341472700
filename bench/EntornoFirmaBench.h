#pragma once
// The signing benches' issuer, certificate and folio authorisations (the test fixtures, their ranges widened to
// 1..FolioMaximo and signed again with the test authority's key: a folio outside its CAF's range is refused before
// stamping), and a generic document of that issuer with a number of detail lines.

#include "ApoyoBench.h"

#include "dte/xml/UDTEXMLAdapter.h"
#include "dte/model/uDTEFolio.h"
#include "dte/model/uDocumentos.h"
#include "dte/model/uSistema.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/DateTime.h"

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {

inline QString Fixtures() { return QStringLiteral(OVLN_SOURCE_DIR "/tests/fixtures/"); }

const QString Clave = QStringLiteral("prueba-1234");

// The highest folio the benches' documents take.
constexpr int FolioMaximo = 100000;

struct Entorno {
    QTemporaryDir Trabajo;
    TSistema Sistema;
    TDTEFolio Caf33;
    TDTEFolio Caf39;

    Entorno()
    {
        qputenv("OVLN_ESQUEMAS", OVLN_SOURCE_DIR "/sii/schemas");
        qputenv("OVLN_ROOT", QFile::encodeName(Trabajo.path()));
        SetClock([] { return EncodeDateTime(2021, 2, 26, 14, 30, 15, 0); });
        Sistema.RutEnvia = QStringLiteral("12345678-5");
        Sistema.FchResol = EncodeDate(2014, 8, 22);
        Sistema.NroResol = 80;
        Sistema.FechaResolucionBoleta = EncodeDate(2020, 11, 2);
        Sistema.workingDir = Trabajo.path();
        Sistema.systemDir = Trabajo.path();
        Sistema.certFileName = Fixtures() + QStringLiteral("cert/firmante.pfx");
        Sistema.certPassword = Clave;
        Caf33.loadSIIXml(CafAmplio(Leer(QStringLiteral("caf/caf-33.xml")), 1, FolioMaximo));
        Caf39.loadSIIXml(CafAmplio(Leer(QStringLiteral("caf/caf-39.xml")), 1, FolioMaximo));
    }

    static QString Leer(const QString& archivo)
    {
        QFile f(Fixtures() + archivo);
        return f.open(QIODevice::ReadOnly) ? DecodeLatin1(f.readAll()) : QString();
    }
};

inline Entorno& ElEntorno()
{
    static Entorno e;
    return e;
}

// A generic document of the issuer's kind: `lineas` detail lines.
inline void Llenar(TDocumento& d, int tipo, qint32 folio, int lineas, const TDTEFolio& caf)
{
    const bool boleta = tipo == 39;
    TCabecera& c = d.cabecera;
    c.idDoc.tipoDTE = qint16(tipo);
    c.idDoc.folio = folio;
    c.idDoc.fchEmis = EncodeDate(2021, 2, 26);
    c.idDoc.fmaPago = boleta ? 0 : 1;
    c.idDoc.IndServicio = boleta ? 3 : 0;
    c.emisor.rutEmisor = QStringLiteral("76543210-3");
    (boleta ? c.emisor.rznSocEmisor : c.emisor.rznSoc) = QStringLiteral("Empresa de Prueba Limitada");
    (boleta ? c.emisor.giroEmisor : c.emisor.giroEmis) = QStringLiteral("Venta de artículos de ferretería");
    c.emisor.acteco = 465000;
    c.emisor.dirOrigen = QStringLiteral("Avda. Providencia 1234");
    c.emisor.cmnaOrigen = QStringLiteral("Providencia");
    c.receptor.rutRecep = boleta ? QStringLiteral("66666666-6") : QStringLiteral("77777777-7");
    c.receptor.rznSocRecep = QStringLiteral("Comercial Peñalolén & Cía. Limitada");
    c.receptor.giroRecep = QStringLiteral("Construcción");
    c.receptor.dirRecep = QStringLiteral("Los Almendros 55");
    c.receptor.cmnaRecep = QStringLiteral("Peñalolén");
    c.totales.tasaIva = 19;
    for (int i = 0; i < lineas; ++i) {
        TDetalle* l = d.detalles.AddDetalle();
        l->nroLinDet = qint16(i + 1);
        l->nmbItem = QStringLiteral("Artículo de ferretería %1").arg(i + 1);
        l->qtyItem = 1 + i % 3;
        l->prcItem = 1250.5 + 1000 * i;
        l->PorcIVA = 19;
    }
    d.folio = &caf;
}

// Why a Fill gave no envelope: its error, else the first refused document's reason.
inline std::string MotivoFallaFill(const TDTEXMLAdapter& Escritor, const QString& Error)
{
    if (!Error.isEmpty())
        return Error.toStdString();
    if (!Escritor.DocumentosRechazados().isEmpty())
        return Escritor.DocumentosRechazados().first().Error.toStdString();
    return "Fill no armó el sobre";
}

}  // namespace
