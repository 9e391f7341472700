#pragma once
// Each DTE is checked against the authority's schema before it joins an envelope: one that fails leaves the batch
// with its reason, so the authority never refuses a whole envelope for one document.
//
// The schemas folder: the variable OVLN_ESQUEMAS, else the setting CarpetaEsquemas of the module's settings file,
// else the folder "esquemas" beside the program. A folder without the schemas stops the send with a clear error.

#include "platform/rtl/Exceptions.h"
#include "platform/xml/TextoSimple.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct _xmlDoc;

OVLN_DECLARE_EXCEPTION(EEsquemasSII, Exception)

// The folder the authority's schemas are read from (see above); it may not exist.
QString CarpetaEsquemasSII();

// Empty when the signed DTE (its bytes as they go into the envelope, ISO-8859-1, without the envelope's namespace
// declaration) follows the schema of its kind (a receipt's or any other DTE's); otherwise the first error.
// Raises EEsquemasSII when the folder lacks the schemas.
// With `Canonico`, it also receives the DTE's Canonical XML as it stands inside an envelope (whose SetDTE declares
// the DTE namespace as default and the schema-instance prefix), or is left empty when the DTE declares a namespace
// that would make the two differ.
QString ValidarDTEContraEsquema(const QByteArray& DTEFirmado, bool Boleta, QByteArray* Canonico = nullptr);

// The same check on the tree the signer left of a DTE it signed alone (see TDTESign::SignBytes), instead of a parse
// of its text: the same answer and the same canonical bytes. The tree is given the DTE namespace, as the text is
// given it; `Aplicable` is false (and nothing is checked) when its root is not a DTE without a namespace of its own,
// for which the text is checked instead. With `CanonicoDocumento` (the canonical bytes of its Documento as the
// signer digested them), the DTE's canonical bytes are put together from them and its signature's: `CanonicoFirma`
// when the signer gave them (crypto::ResultadoFirmaXml::CanonicoFirma), else those of its tree.
QString ValidarArbolDTEContraEsquema(_xmlDoc* Firmado, bool Boleta, QByteArray* Canonico, bool& Aplicable,
                                     const QByteArray& CanonicoDocumento = QByteArray(),
                                     const QByteArray& CanonicoFirma = QByteArray());

// The same check on the signed DTE's bytes read without a parse nor a tree (xml::ValidarSimple), for a DTE the
// program wrote itself. `Aplicable` is false (and nothing is checked) when the text is not of that simple form or its
// root is not a DTE. It says only whether the DTE passes: a DTE that fails is checked again by the others, whose
// answer names the line of the error. `CanonicoDocumento`, when not empty, is its Documento's Canonical XML as the
// signer digested it, and `CanonicoFirma` its Signature's as the signer gave it
// (crypto::ResultadoFirmaXml::CanonicoFirma), which the DTE's canonical bytes take as they are.
QString ValidarDTESimpleContraEsquema(const QByteArray& DTEFirmado, bool Boleta, QByteArray* Canonico, bool& Aplicable,
                                      const QByteArray& CanonicoDocumento = QByteArray(),
                                      const QByteArray& CanonicoFirma = QByteArray());

// The same check on a DTE the program wrote itself and signs while it is read (xml::ValidarSimpleFirmando), reading
// its text once: when its Documento has been read, `Firmar` is given what was read of it (as xml::CanonicoDeHijoSimple
// gives it) and answers the signed text (which must outlive the check) and its Signature's canonical bytes (or null),
// or false when it could not sign. The answer is ValidarDTESimpleContraEsquema's for the signed text; nothing when
// that check does not apply, or when `Firmar` was not asked or failed.
std::optional<QString> ValidarDTESimpleFirmandoContraEsquema(const QByteArray& DTESinFirmar, bool Boleta,
                                                             QByteArray* Canonico, const xml::FirmaAlLeer& Firmar);
