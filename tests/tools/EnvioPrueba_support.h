#pragma once
// Test envelopes for the simulated authority: DTEs stamped with a fixture CAF's key, each signed on its own, put in
// an envelope (EnvioDTE or EnvioBOLETA) and signed, with switches that break one thing at a time. Also the
// simulator fixture shared by the tests of this folder.

#include "tools/sii-simulado/SimuladorSII.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace pruebas {

inline constexpr char RutEmisorPrueba[] = "76543210-3";  // the fixture CAFs' issuer
inline constexpr char RutEnviaPrueba[] = "12345678-5";   // the fixture certificate's holder

QString CertificadoPrueba();
QString ClaveCertificadoPrueba();

struct DocPrueba {
    int Tipo = 33;
    qint64 Folio = 1;
    QString Caf;  // fixture file, relative to the fixtures folder
    QString RutRecep = QStringLiteral("11111111-1");
    qint64 Monto = 11900;
    QString Fecha = QStringLiteral("2021-03-01");
    bool RomperTimbre = false;  // a stamp that does not verify
    bool RomperCaf = false;     // a CAF whose authority signature does not verify
    bool RomperFirma = false;   // the DTE's own signature broken
};

struct OpcionesEnvio {
    bool Boleta = false;
    int AjusteCaratula = 0;         // added to the first cover count
    bool RomperFirmaEnvio = false;  // the envelope changed after signing
};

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
    std::unique_ptr<sim::SimuladorSII> Sim;
};

}  // namespace pruebas
