#pragma once
// Test envelopes for the simulated authority: DTEs stamped with a fixture CAF's key, each signed on its own, put in
// an envelope (EnvioDTE or EnvioBOLETA) and signed, with switches that break one thing at a time. Also the
// simulator fixture shared by the tests of this folder.

#include "tools/sii-simulado/SimuladorSII.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace pruebas {

inline constexpr char RutEmisorPrueba[] = "76543210-3";  // the fixture CAFs' issuer
inline constexpr char RutEnviaPrueba[] = "12345678-5";   // the fixture certificate's holder

QString CertificadoPrueba();
QString ClaveCertificadoPrueba();
// The files of companies the test simulators load beside their own data: the demo company's.
QStringList ArchivosEmpresasPrueba();

// Who signs a test document or envelope.
enum class FirmantePrueba {
    Titular,      // the fixture holder, 12345678-5 (cert/firmante.pfx)
    LlavePropia,  // a key of one's own shown with the holder's certificate (cert/firmante-propio.pfx's key)
    Vencido,      // the holder's certificate that expired on 2020-12-31 (cert/firmante-vencido.pfx)
    OtroRut,      // a valid certificate of another holder, 11111111-1 (cert/firmante-otro-rut.pfx)
};

struct DocPrueba {
    int Tipo = 33;
    qint64 Folio = 1;
    QString Caf;  // fixture file, relative to the fixtures folder
    QString RutRecep = QStringLiteral("11111111-1");
    QString RznSocRecep = QStringLiteral("Cliente de Prueba");
    QString NmbItem = QStringLiteral("Servicio");
    qint64 Monto = 11900;
    QString Fecha = QStringLiteral("2021-03-01");
    bool RomperTimbre = false;  // a stamp that does not verify
    bool RomperCaf = false;     // a CAF whose authority signature does not verify
    bool RomperFirma = false;   // the DTE's own signature broken
    bool RomperMontos = false;  // a net amount in Totales 100 above what its line and total make (signed so)
    // The detail line's elements between NmbItem and MontoItem (its amount is the net amount); empty: a quantity of 1
    // at that amount.
    QByteArray Linea;
    FirmantePrueba Firmante = FirmantePrueba::Titular;
    // The DTE declares the envelope's namespaces itself, so its signature verifies inside the envelope too.
    bool EspaciosDelSobre = false;
    // The stamp's DD saying something else than the document: element name (RE, TD, F, FE, RR, RSR, MNT, IT1, TSTED)
    // to the value written instead. The stamp is signed with the CAF's key afterwards, so it verifies.
    std::map<QByteArray, QByteArray> Timbre;
};

struct OpcionesEnvio {
    bool Boleta = false;
    int AjusteCaratula = 0;         // added to the first cover count
    bool RomperFirmaEnvio = false;  // the envelope changed after signing
    FirmantePrueba Firmante = FirmantePrueba::Titular;
    QString RutReceptor = QStringLiteral("60803000-K");
    // The cover's resolution; empty: the issuer's registered one (the receipts' for EnvioBOLETA).
    QString FchResol;
    int NroResol = -1;
    // The SetDTE's ID; empty: a new one for each envelope.
    QString IdEnvio;
};

// `texto` signed by `firmante` with the reference to the direct child `elemento` of its root (empty: the whole
// document), as the program signs.
QByteArray FirmarPrueba(const QByteArray& texto, const char* elemento, FirmantePrueba firmante);

QByteArray ArmarEnvio(const QList<DocPrueba>& docs, const OpcionesEnvio& opciones = OpcionesEnvio());

// A document of type 33 (caf/caf-33.xml, folios 1 to 100) or 39 (caf/caf-39.xml, folios 501 to 1000).
DocPrueba Factura(qint64 folio);
DocPrueba Boleta(qint64 folio);

// Writes bytes to a file of the folder; answers the path.
QString Escribir(const QString& carpeta, const QString& nombre, const QByteArray& bytes);

// The simulator on a free port, with the environment pointing every client at it.
class SimuladorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    sim::OpcionesSimulador Opciones() const;
    // Stops the simulator and starts a new one with these options (a state folder: the same authority after a
    // restart), every client pointed at it.
    void Arrancar(const sim::OpcionesSimulador& opciones);
    std::unique_ptr<sim::SimuladorSII> Sim;
};

}  // namespace pruebas
