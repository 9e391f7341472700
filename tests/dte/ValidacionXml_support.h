#pragma once
// Outside checks of the XML the reception side writes: the authority's schemas (libxml2's validator) and the
// signatures (the xmlsec1 program, an implementation independent of ours), plus the test signing certificate.

#include <QByteArray>
#include <QString>

namespace pruebas {

// The signing certificate of the fixtures and its password.
QString CertificadoPrueba();
QString ClaveCertificadoPrueba();

// Empty when the document validates against the schema file (a name in the schemas folder); otherwise the errors.
QString ErroresEsquema(const QByteArray& Xml, const QString& Esquema);

// Runs xmlsec1 --verify on the document, trusting the test certification authority, with the ID attribute of
// `ElementoId` registered and, when given, the Signature chosen by `XPathFirma`. True when it verifies; the
// program's output goes to `Salida`.
bool VerificaConXmlsec(const QByteArray& Xml, const QString& ElementoId, QString& Salida,
                       const QString& XPathFirma = QString());

// The bytes of the first element `<Nombre ...>...</Nombre>` found in `Xml` from `Desde` on, as written (the element
// must not nest in itself); empty when absent. `Desde` moves past it.
QByteArray ElementoComoTexto(const QByteArray& Xml, const QByteArray& Nombre, qsizetype& Desde);

}  // namespace pruebas
