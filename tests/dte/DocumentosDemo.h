#pragma once
// The demo company's documents on the test database: each test gets a private database (PgTest) holding the
// company (scripts/demo-data.sql) and its sales documents, receipts and dispatch guides
// (scripts/demo-documentos.sql), the same files the local demo loads. The log and settings live under a temporary
// root and the clock is fixed (11/03/2024 09:30:00).

#include "platform/db/PgTestDatabase.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace demo {

// Runs a T-SQL script (batches separated by lines holding only "GO") on a connection.
void EjecutarScript(db::Connection& AConexion, const QString& AArchivo);

// A large sale on the demo's documents, past a 32-bit integer. Invoice 83: 200,000 hours of service at 15,000 and the
// 6,980 of its other taxed line, 3,000,006,980 net, VAT 570,001,326, 12,900 exempt, total 3,570,021,206.
// Receipt 501: a service of 3,000,000,000 with VAT and the gloves' 4,980: total 3,000,004,980, net 2,521,012,588,
// VAT 478,992,392.
void VentaGrande(db::Connection& AConexion);

// The demo user's signing certificate (the fixtures' firmante.pfx, its password and validity) in GVA112, as the demo
// stores it. False when the fixture cannot be read.
bool GuardarCertificadoDemo(db::Connection& AConexion);

class BaseDemo : public pgtest::PgTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The test database's connection, with the demo loaded.
    db::Connection& Conexion() { return *FConexion; }
    void Ejecutar(const QString& ASql) { FConexion->Execute(ASql); }
    // Every line the log received so far.
    QStringList LineasLog() const;

private:
    db::Connection* FConexion = nullptr;
    QTemporaryDir FRaiz;
    QByteArray FRaizAnterior;
};

}  // namespace demo
