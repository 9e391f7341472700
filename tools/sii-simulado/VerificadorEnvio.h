#pragma once
// The checks the simulated authority makes on an uploaded file, as the real one makes them: the root element, the
// schema, the envelope's signature, the cover counts, each document's signature, each stamp (TED) against the CAF
// it carries, each CAF against the authority's own key, and each folio against the CAF's range.
//
// A DTE's signature is checked the way the issuer made it: the DTE taken out of the envelope as a document of its
// own, without the envelope's namespace. The result in context is recorded too (ModoContexto), for the log.

#include "platform/crypto/Rsa.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <map>
#include <memory>

namespace sim {

struct DocumentoRecibido {
    QString RutEmisor;
    int Tipo = 0;
    qint64 Folio = 0;
    QString FchEmis;  // yyyy-mm-dd
    QString RutRecep;
    qint64 MntTotal = 0;
    bool Aceptado = true;
    QString Codigo;  // for a refused document: "FAU" (signature) or "FNA" (stamp, CAF, range)
    QString Motivo;
    bool FirmaEnContexto = false;  // the DTE signature also verifies inside the envelope
};

struct ResultadoEnvio {
    // Upload answer: 0 accepted (a track id follows); otherwise the authority's refusal code with its text.
    int Status = 0;
    QString GlosaStatus;
    // Upload state once processed: "EPR" (processed; per-document verdicts below), "LOK" (a book), "RSC" (schema),
    // "RFR" (signature), "RCT" (cover).
    QString Estado;
    QString Glosa;
    QString Raiz;
    QString RutEmisor;
    QString RutEnvia;
    QList<DocumentoRecibido> Documentos;
    int Aceptados() const;
    int Rechazados() const;
};

class VerificadorEnvio {
public:
    // `carpetaEsquemas`: the authority's XSD files; `llaveAutoridad`: the public key CAFs must be signed with.
    VerificadorEnvio(const QString& carpetaEsquemas, const crypto::RsaKey& llaveAutoridad);
    ~VerificadorEnvio();

    // `rutSender`, `rutCompany`: the form's values joined as "number-dv". `boleta`: the receipt road (EnvioBOLETA
    // expected) instead of the DTE upload.
    ResultadoEnvio Verificar(const QByteArray& archivo, const QString& rutSender, const QString& rutCompany,
                             bool boleta) const;

    // Errors of the schema `esquema` (a file name of the folder) for the document; empty when it validates.
    QString ErroresEsquema(const QByteArray& xml, const QString& esquema) const;

private:
    QString FCarpetaEsquemas;
    crypto::RsaKey FLlaveAutoridad;
};

// The text a stamp or a CAF block is signed over: the element as written with the blanks between tags removed.
QByteArray TextoFirmadoBloque(const QByteArray& bloque);

// The bytes of the first element <nombre>...</nombre> in `texto` (no nesting of the same name), empty when absent.
QByteArray BloqueElemento(const QByteArray& texto, const QByteArray& nombre);

}  // namespace sim
