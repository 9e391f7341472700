/*
 * Exercises the reception of supplier envelopes by feeding it signed XML and comparing the state
 * codes, the reasons, the totals and the answers written back with tables of expectations. The
 * Recepcion fixture writes two invoices, removes the envelope signature and signs again, so a test
 * can start from the unsigned or the signed bytes. Edits are made on raw text: change a DTE, sign
 * that DTE if its issuer is meant to vouch for the change, then sign the envelope last, because
 * the outer signature covers the inner ones. The result goes through RecibirEnvioProveedor with
 * the settings in FConfig, which fills a TDocumentos with a state per document. The later tests
 * skip signatures and schemas and hand small hand-written documents straight to the amounts rule
 * (ContradiccionMontos) and the stamp comparison (DiferenciasTimbre).
 */
#include "dte/reception/uDTEVerificacionRecepcion.h"

#include "DocumentosPrueba.h"
#include "dte/reception/UDTEDocumentosAdapter.h"
#include "dte/reception/uDTEAdapterEnvioMail.h"
#include "dte/reception/uDTEAdapterReciboMercaderia.h"
#include "dte/model/uCalculadorFacturaElectronica.h"
#include "dte/sending/udmDTEcl.h"
#include "dte/signature/uDTESign.h"
#include "platform/crypto/Certificate.h"
#include "platform/crypto/XmlSignature.h"
#include "platform/crypto/VerificacionExterna.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cmath>
#include <functional>
#include <vector>

using namespace prueba;

// Supplier envelopes built from our own writer's output (two invoices of the fixture issuer to 77777777-7, each DTE
// signed alone, the envelope signed by the fixture certificate) and spoiled by hand the ways a forger would: every
// one must get the response format's code, only genuine documents may be taken as received, and xmlsec1 must agree
// with every signature verdict. With OVLN_ACTUALIZAR_FIXTURES=1 the envelopes are also written to
// tests/fixtures/recepcion/verificacion/ (seeds for the fuzz target).

namespace {

// The same RUT is written as a literal in the replacements that readdress the writer's envelopes.
// If this value changes, those literals must change with it, or the genuine envelope is refused
// for its receiver.
const QString Empresa = QStringLiteral("77777777-7");
// Ends in CRLF and is put in front of the signed bytes, outside what the signature covers, so
// adding it after signing leaves the signature valid. Its encoding must match the bytes that
// follow.
const QByteArray DeclaracionLatin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";

// The text between the n-th (0-based) occurrence of `abre` at or after `desde` and the next `cierra`.
struct Tramo {
    // Inicio and Fin are set together after both marks are found, so a result with Inicio >= 0 is
    // complete and -1 in Inicio means that one of the marks is missing.
    qsizetype Inicio = -1;
    qsizetype Fin = -1;  // past the end of `cierra`
};

// Plain byte search, with no XML parsing: the range ends at the first closing mark after the
// opening one, so an element nested in another of the same name would cut it short. In "<a>1</a>",
// looking for "<a>" and "</a>" gives Inicio 0 and Fin 8. `desde` skips what comes earlier, which
// is how callers reach a Reference inside the last Signature.
Tramo Buscar(const QByteArray& t, const QByteArray& abre, const QByteArray& cierra, qsizetype desde = 0, int n = 0)
{
    // Returned as it is, with both ends at -1, from the two early exits below.
    Tramo r;
    // The first hit counts as occurrence 0, so the loop below steps n more times and n = 0 skips
    // it.
    qsizetype i = t.indexOf(abre, desde);
    // The i >= 0 condition stops the walk once an occurrence is missing. Without it, a failed
    // search would return -1, the next one would start at -1 + 1 = 0, and the count would begin
    // again from the top of the text.
    for (; i >= 0 && n > 0; --n)
        i = t.indexOf(abre, i + 1);
    // Fewer than n + 1 openings were found from `desde` on.
    if (i < 0)
        return r;
    // The search starts at the opening mark and not at `desde`, so a closing mark that belongs to
    // an earlier element is not taken.
    const qsizetype f = t.indexOf(cierra, i);
    if (f < 0)
        return r;
    // The range holds both marks, so removing Fin - Inicio bytes takes out the whole element and
    // inserting at Fin lands right behind it.
    r.Inicio = i;
    r.Fin = f + cierra.size();
    return r;
}

// The bytes of the i-th DTE of an envelope.
Tramo TramoDTE(const QByteArray& envio, int i) { return Buscar(envio, "<DTE ", "</DTE>", 0, i); }

// The envelope without its own signature (the last Signature, the root's).
QByteArray SinFirmaDelSobre(const QByteArray& envio)
{
    // The envelope's signature comes after SetDTE, and so after the signatures of the DTEs inside
    // it, which is why the last occurrence is the right one. Precondition: the text does end with
    // an envelope signature. On one that was already stripped, this would take the last DTE's
    // signature instead.
    const qsizetype i = envio.lastIndexOf("<Signature ");
    const qsizetype f = envio.lastIndexOf("</Signature>");
    QByteArray r = envio;
    // 12 is the length of "</Signature>", so the cut ends just past the closing tag. The line
    // breaks around the element stay, which does no harm since they lie outside SetDTE.
    r.remove(i, f + 12 - i);
    return r;
}

// The default signer of both signing helpers. Its issuer is among the authorities in the folder
// that SetUp configures, so documents signed with it pass the certificate check and a refusal can
// be put down to the change under test.
const QString Firmante = QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante.pfx");
// A key of its own with a self-signed certificate in the holder's name: an outsider.
const QString FirmanteAjeno = QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante-propio.pfx");
// The holder's certificate of the fixtures' authority that expired on 2020-12-31.
const QString FirmanteVencido = QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante-vencido.pfx");

// Signs SetDTE with the fixture certificate; the declaration (which the signer drops) is put back.
QByteArray FirmarSobre(const QByteArray& sinFirma, TEncodingType codificacion = etISO_8859_1,
                       const QString& certificado = Firmante)
{
    // A new signer for each call, so the certificate and the encoding of one case do not carry
    // over to the next.
    TDTESign s;
    s.SetCertFilename(certificado);
    s.SetCertPassword(ClaveCertificado);
    // Tells the signer which encoding the bytes are in. The Windows-1252 case passes etNone, since
    // its declaration is already in the text and must not be overruled.
    s.SetEncodingType(codificacion);
    QByteArray salida;
    QString error;
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one. After a failure the helper still returns whatever `salida`
    // holds, so the first message in the log is the one to read.
    EXPECT_TRUE(s.SignBytes(sinFirma, salida, QStringLiteral("SetDTE"), error)) << error.toStdString();
    // With another encoding nothing is put in front: a Latin-1 declaration before Windows-1252
    // bytes would make a reader take the euro sign and the curly quotes for control characters.
    if (codificacion == etISO_8859_1)
        salida.prepend(DeclaracionLatin1);
    return salida;
}

// Signs a lone DTE text (its own signature removed first) as its issuer does; `declaracion` is the encoding the
// bytes are in, put in front for the signer and taken out again.
QByteArray FirmarDTE(QByteArray dte, const QByteArray& declaracion = "ISO-8859-1",
                     const QString& certificado = Firmante, const QString& elemento = QStringLiteral("Documento"))
{
    // Takes the first Signature of the text, which in a lone DTE is its own. The envelope must not
    // be passed here, since the first signature there belongs to the first DTE.
    const Tramo firma = Buscar(dte, "<Signature ", "</Signature>");
    // A DTE may arrive with its signature already taken off, as in the case that signs an added
    // Anexo element, so a missing one is accepted.
    if (firma.Inicio >= 0)
        dte.remove(firma.Inicio, firma.Fin - firma.Inicio);
    // A lone DTE cut out of an envelope has no declaration, and without one XML is read as UTF-8:
    // accented letters in single-byte encodings would then be invalid or wrong. The line exists
    // just for the signer and is dropped again below.
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"" + declaracion + "\"?>\r\n";
    TDTESign s;
    s.SetCertFilename(certificado);
    s.SetCertPassword(ClaveCertificado);
    // No encoding is chosen here because the declaration built above already states it.
    s.SetEncodingType(etNone);
    QByteArray salida;
    QString error;
    // `elemento` names the element whose ID the signature refers to. It is Documento by default;
    // other tests pass Anexo, Liquidacion or Exportaciones.
    EXPECT_TRUE(s.SignBytes(decl + dte, salida, elemento, error)) << error.toStdString();
    // Cuts the declaration and whatever else stands before the root, since a declaration in the
    // middle of an envelope would not be well-formed XML. The signature is over the element, so
    // losing what precedes the root does not affect it.
    salida.remove(0, salida.indexOf("<DTE"));
    // Removes trailing CRLF pairs, two bytes at a time, so that the piece ends in its closing tag
    // like the one it replaces. Callers that append it add their own line break.
    while (salida.endsWith("\r\n"))
        salida.chop(2);
    return salida;
}

// The text is taken by value, so the fixture's bytes stay as they were for the next case. The
// range must come from this same text: once a replacement changes the length, ranges computed
// earlier point to the wrong bytes, which is why callers look the DTE up again after each edit.
QByteArray Reemplazar(QByteArray t, const Tramo& tramo, const QByteArray& por)
{
    // An empty `por` would delete the range; a longer or shorter text moves what follows.
    t.replace(tramo.Inicio, tramo.Fin - tramo.Inicio, por);
    return t;
}

// Replaces the first `<tag>...</tag>` inside `tramo`.
QByteArray CambiarValor(const QByteArray& t, const Tramo& dentro, const QByteArray& tag, const QByteArray& valor)
{
    // The tag must have no attributes, as the search is for the exact "<tag>". The search is
    // bounded at its start by dentro.Inicio and not at its end.
    const Tramo v = Buscar(t, "<" + tag + ">", "</" + tag + ">", dentro.Inicio);
    // Covers that open end: if the element is missing inside the range, the search finds the one
    // of a later DTE, and the check on Fin reports it. It records a failure without stopping, so
    // the replacement below still runs.
    EXPECT_TRUE(v.Inicio >= 0 && v.Fin <= dentro.Fin) << tag.constData();
    // The whole element is rewritten, tags included. For example, MntTotal with "1" gives
    // <MntTotal>1</MntTotal> whatever length the old amount had.
    return Reemplazar(t, v, "<" + tag + ">" + valor + "</" + tag + ">");
}

// Holds one genuine envelope in two stages and the settings under which it is received without
// complaint. Tests treat the members as read-only starting points: they copy FConfig before
// changing a setting, and the editing helpers work on copies of the bytes.
class Recepcion : public PruebaDte {
protected:
    // The order matters: the system data is filled before the documents point to it, the receiver
    // is changed before signing, and the unsigned copy is kept before the envelope is signed. A
    // failed ASSERT here keeps the test body from running, so tests can rely on the envelope being
    // complete.
    void SetUp() override
    {
        // The base fixture goes first because the next line already uses the working folder it
        // offers through Carpeta().
        PruebaDte::SetUp();
        LlenarSistema(FSistema, Carpeta());
        // A pointer to the fixture's own member, valid for as long as the fixture. Tests that
        // build a second TDocumentos point it to the same FSistema.
        FDocs.Sistema = &FSistema;
        // Type 33, folio 20, two lines; the next one is folio 21 with one line. The cases depend
        // on these numbers: they search for the text ID="F20T33" and expect reasons that begin
        // with T33F21.
        LlenarDocumento(*FDocs.AddDocumento(), 33, 20, 2);
        LlenarDocumento(*FDocs.AddDocumento(), 33, 21, 1);
        TDTEXMLAdapter a{QString(), QString()};
        QString xml;
        QString error;
        // The writer gives the full envelope as text, with signatures included. The cases rely on
        // the signature of each DTE from here and replace the envelope's.
        ASSERT_TRUE(a.Fill(FDocs, xml, error)) << error.toStdString();
        // From here on the envelope is bytes in a single-byte encoding, since signing, searching
        // and the reception itself work on bytes.
        QByteArray envio = EncodeCp1252(xml);
        // The writer addresses the envelope to the authority, while a supplier's envelope goes to
        // the company. This must happen before signing, because the element lies inside the signed
        // SetDTE. If the writer's text changed, the replacement would find nothing and leave the
        // bytes as they are, and the genuine case would then fail with the receiver's code.
        envio.replace("<RutReceptor>60803000-K</RutReceptor>", "<RutReceptor>77777777-7</RutReceptor>");
        // Kept without its outer signature so that cases can edit inside SetDTE and then sign the
        // envelope as its sender would. The signature of each DTE is still there.
        FSinFirma = SinFirmaDelSobre(envio);
        // The signed counterpart, for the cases where the change must break the envelope signature
        // or sit outside what it covers.
        FGenuino = FirmarSobre(FSinFirma);

        // The schemas are read from the source tree. A test below clears or misdirects this folder
        // to see the error it gives.
        FConfig.CarpetaEsquemas = QStringLiteral(OVLN_SCHEMAS_DIR);
        FConfig.RutEmpresa = Empresa;
        // Built as a modifiable table and handed to FConfig once it is complete; from then on the
        // copies of FConfig share it through the pointer.
        auto llaves = std::make_shared<TLlavesAutoridadCAF>();
        // "100" is the IDK written in the fixture's CAF. The reception looks up the key by that
        // number, so the stamps of the genuine documents are accepted through this entry and
        // refused under another key or none.
        llaves->Agregar(QStringLiteral("100"), crypto::RsaKey::FromPublicPem(LeerArchivo(
                                                   QStringLiteral(OVLN_FIXTURES_DIR "/caf/autoridad-publica.pem"))));
        FConfig.LlavesCAF = llaves;
        // With this folder set, the certificate of each signature must lead to an authority found
        // here. With it cleared, documents are received with a warning, which the test on
        // recognised authorities checks.
        FConfig.CarpetaCertificadoras = QStringLiteral(OVLN_FIXTURES_DIR "/cert/certificadoras");
    }

    // Declared before FDocs, which points to it: members are destroyed in reverse order, so the
    // system data outlives the documents.
    TSistema FSistema;
    // The documents as sent. Their totals are compared with those read back in the test on
    // received totals.
    TDocumentos FDocs;
    QByteArray FSinFirma;  // the genuine envelope before its own signature
    QByteArray FGenuino;
    // A complete configuration. Tests that need another one copy it and change a single setting,
    // so that the failure they see can come from that setting alone.
    TConfigRecepcion FConfig;
};

// The expected outcome of one envelope. The length of the list counts too: it is compared with the
// number of documents read before any state is looked at.
struct Esperado {
    // Concerns the envelope as a whole. ereRecibidoConforme can stand beside refused documents: an
    // altered DTE inside a properly signed envelope fails alone.
    TEstadoRecepEnv Envio;
    QList<TEstadoRecepDTE> Documentos;  // the states of the documents read, in order
};

// One row of a table: a name, a recipe for the bytes and the expected outcome. It is used by the
// two tests that vary signatures and structure; others declare a local struct of the same name,
// which hides this one.
struct Caso {
    // Serves as the trace of a failure and as the name of the XML written for the fuzz target, so
    // it must be unique: a repeated name would overwrite the earlier file.
    const char* Nombre;
    // A function and not ready bytes, so the envelope is built inside the loop, after the trace is
    // set, and a failure in an editing helper is reported under the name of the case. It gets the
    // unsigned and the signed envelope and uses the one that suits the change.
    std::function<QByteArray(const QByteArray& sinFirma, const QByteArray& genuino)> Armar;
    Esperado Resultado;
    // Left empty, the loop of the first table skips the check on the reason. Where two cases share
    // the same codes, this text is what tells them apart.
    QString Motivo;  // a piece of the reason, for the cases where it tells the fault apart
};

// Our XML-DSig verdict on every signature of an envelope against xmlsec1's: the envelope's, then each DTE of the
// first SetDTE (alone, as its issuer signed it, or in the envelope's context). The rule that the key is the
// certificate's comes on top of XML-DSig and is not xmlsec1's, so it is left out here.
void CompararConXmlsec(const QByteArray& envio, const char* caso)
{
    // Compares verdicts, not results: an envelope that both implementations reject passes as well
    // as one that both accept. What fails is a disagreement, whichever side says yes.
    xml::ParseOptions po;
    // The name this parser uses for the text in its messages.
    po.Description = QStringLiteral("el envío");
    xml::Document doc;
    try {
        // Parsed from the same bytes that xmlsec1 receives, so both work on the same declaration,
        // byte-order mark and encoding.
        doc = xml::Document::Parse(envio, po);
    } catch (const Exception&) {
        // An envelope that does not parse has no signature elements to compare, so the function
        // leaves without recording anything.
        return;  // nothing to verify
    }
    const xml::Element raiz = doc.Root();
    QString error;
    // The envelope's root is passed as the element that holds the signature. On failure `error`
    // takes the reason, which goes to the log if xmlsec1 says otherwise.
    const bool nuestroSobre = crypto::VerificarFirmaXml(raiz.Native(), raiz.Native(), true, error);
    // "SetDTE" names the element that carries the ID. The expression picks the Signature that is a
    // direct child of EnvioDTE, as otherwise the first one found would be that of a DTE. It
    // matches on local-name() so that the namespaces need no prefixes.
    const auto sobre = VerificarConXmlsec(envio, QStringLiteral("SetDTE"),
                                          QStringLiteral("/*[local-name()='EnvioDTE']/*[local-name()='Signature']"));
    // Prints both explanations, ours and the output of xmlsec1, because a mismatch cannot be
    // understood from one of them.
    EXPECT_EQ(nuestroSobre, sobre.Ok) << caso << ": sobre: " << error.toStdString() << " / "
                                      << sobre.Salida.toStdString();

    // Each DTE taken out with the envelope's byte-order mark and declaration, so that it is read as the envelope is.
    const qsizetype marca = envio.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // With a declaration, takes the bytes from the start of the text through "?>", so a byte-order
    // mark before it is included. Without one, it takes the mark alone, which is 3 bytes or
    // nothing. Dropping it would make xmlsec1 read a Latin-1 DTE as UTF-8 and reject the text
    // instead of the signature.
    const QByteArray decl =
        envio.mid(marca).startsWith("<?xml") ? envio.left(envio.indexOf("?>") + 2) + "\n" : envio.left(marca);
    // Index i serves both for the parsed children and for the text search in TramoDTE. The two
    // agree as long as the DTEs of the first SetDTE are the first ones in the text, which holds
    // for the envelopes passed here: added ones come behind them.
    const QList<xml::Element> dtes = raiz.FirstChild(QStringLiteral("SetDTE")).Children(QStringLiteral("DTE"));
    for (int i = 0; i < dtes.size(); ++i) {
        // Separate from `error`, so the message of the first attempt survives the second.
        QString enContexto;
        // Some issuers sign the DTE on its own and others with the envelope's namespaces in scope,
        // and the canonical form differs between the two. Either reading is enough, and the second
        // is tried when the first fails.
        const bool nuestro = crypto::VerificarFirmaXmlSinContexto(dtes[i].Native(), error) ||
                             crypto::VerificarFirmaXml(dtes[i].Native(), dtes[i].Native(), true, enContexto);
        // The raw bytes are cut out, not a serialised copy of the parsed element, which might
        // differ in spacing or quotes and so change the digest.
        const Tramo t = TramoDTE(envio, i);
        // First reading: the DTE as a document of its own, with the declaration put in front.
        const auto solo = VerificarConXmlsec(decl + envio.mid(t.Inicio, t.Fin - t.Inicio), QStringLiteral("Documento"));
        // Second reading: the same signature where it stands, inside the envelope. XPath counts
        // from 1, hence i + 1, and the parentheses apply the index to the complete list of DTEs
        // and not to the position within a parent.
        const auto enContextoXmlsec = VerificarConXmlsec(
            envio, QStringLiteral("Documento"),
            QStringLiteral("(/*/*[local-name()='SetDTE']/*[local-name()='DTE'])[%1]/*[local-name()='Signature']")
                .arg(i + 1));
        // Both sides combine their two readings with "or" before comparing, so what must agree is
        // whether the DTE counts as signed at all, not by which reading.
        EXPECT_EQ(nuestro, solo.Ok || enContextoXmlsec.Ok)
            << caso << ": DTE " << i << ": " << error.toStdString() << " / " << solo.Salida.toStdString();
    }
}

// Does nothing in a normal run, so tests can call it freely for each case. It writes the exact
// bytes that the reception is about to read.
void EscribirFixture(const char* nombre, const QByteArray& envio)
{
    // An unset variable, or one that is not a number, gives 0, so files are written just when it
    // is explicitly 1.
    if (qEnvironmentVariableIntValue("OVLN_ACTUALIZAR_FIXTURES") != 1)
        return;
    const QString carpeta = QStringLiteral(OVLN_FIXTURES_DIR "/recepcion/verificacion");
    // Creates the missing parent folders as well and succeeds if the folder is already there.
    QDir().mkpath(carpeta);
    // File names in plain ASCII: accents taken off, blanks as hyphens.
    QString archivo;
    // Form D splits an accented letter into the plain letter and a separate mark, and the filter
    // below drops the mark because it lies above 0x7F. "código 27 una vez" becomes
    // "codigo-27-una-vez".
    for (const QChar c : QString::fromUtf8(nombre).normalized(QString::NormalizationForm_D))
        if (c.unicode() < 0x80)
            archivo += c == u' ' ? u'-' : c;
    // The folder, a slash, the cleaned name and ".xml".
    QFile f(carpeta + u'/' + archivo + QStringLiteral(".xml"));
    // Truncating replaces the file of an earlier run. A failed ASSERT leaves this helper alone;
    // the case that called it goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(envio);
}

}  // namespace

// Runs each row through the whole chain: build the bytes, receive them, compare the codes and the
// reason, compare the signature verdicts with xmlsec1, then write the three answers to the
// supplier and check that they tell the same story as the states. To add a case, one row is
// enough; the loop derives the rest from the expected states.
TEST_F(Recepcion, CadaEnvioAlteradoRecibeSuCodigoYSoloLoGenuinoSeDaPorRecibido)
{
    // A second key pair for the replaced certificate.
    const crypto::Credencial otro =
        crypto::Credencial::DesdeArchivo(QStringLiteral(OVLN_FIXTURES_DIR "/cert/ca.cert.pem"), QString());

    // Copies the bytes of one DTE, signature included, ready for editing on its own.
    const auto dte = [](const QByteArray& e, int i) {
        const Tramo t = TramoDTE(e, i);
        return e.mid(t.Inicio, t.Fin - t.Inicio);
    };
    // Puts an edited DTE back in its place. The range is looked up in the same text that is being
    // edited, so the new DTE may have another length.
    const auto conDTE = [](const QByteArray& e, int i, const QByteArray& nuevo) {
        return Reemplazar(e, TramoDTE(e, i), nuevo);
    };
    // Adds text as the last content of SetDTE, behind the genuine DTEs, so the first two keep
    // their indexes and the added one is read as the third. It must be followed by FirmarSobre,
    // since the set has changed.
    const auto antesDeSetDTE = [](const QByteArray& e, const QByteArray& texto) {
        const qsizetype f = e.indexOf("</SetDTE>");
        return e.left(f) + texto + e.mid(f);
    };

    // The envelope signature is checked before the documents' own: if it fails, both documents get
    // the signature error, as in the second row. If the envelope is signed again after the change,
    // the altered document fails alone. A schema error also reaches all the documents of the
    // envelope, with erdErrorIndefinido.
    const Caso casos[] = {
        {"genuino",
         [](const QByteArray&, const QByteArray& g) { return g; },
         {ereRecibidoConforme, {erdRecibidoOK, erdRecibidoOK}},
         {}},
        {"monto alterado con el sobre sin refirmar",
         [&](const QByteArray&, const QByteArray& g) { return CambiarValor(g, TramoDTE(g, 1), "MntTotal", "1"); },
         {ereErrorFirma, {erdErrorFirma, erdErrorFirma}},
         QStringLiteral("firma del envío")},
        {"monto alterado y sobre refirmado",
         [&](const QByteArray& s, const QByteArray&) {
             // Changing the total breaks the digest of the second DTE, and the new envelope
             // signature covers the altered bytes, so the envelope is fine and the document is
             // not.
             return FirmarSobre(CambiarValor(s, TramoDTE(s, 1), "MntTotal", "1"));
         },
         {ereRecibidoConforme, {erdRecibidoOK, erdErrorFirma}},
         QStringLiteral("firma del documento")},
        {"certificado reemplazado",
         [&](const QByteArray& s, const QByteArray&) {
             // The second certificate has another length than the first, so the DTE's range is
             // searched for again before the next change.
             QByteArray e = CambiarValor(s, TramoDTE(s, 1), "X509Certificate", otro.KeyInfo().CertificadoBase64);
             // Certificate and KeyValue now agree with each other, so the check on the key passes.
             // What fails is the signature value, which was made with the former key: the digests
             // still match and the reason is "Signature invalid".
             e = CambiarValor(e, TramoDTE(e, 1), "Modulus", otro.KeyInfo().ModuloBase64);
             // Signature and KeyInfo of a DTE lie inside SetDTE, so changing them also calls for a
             // new envelope signature.
             return FirmarSobre(e);
         },
         {ereRecibidoConforme, {erdRecibidoOK, erdErrorFirma}},
         QStringLiteral("Signature invalid")},
        {"certificado ajeno junto a la llave del firmante",
         [&](const QByteArray& s, const QByteArray&) {
             // The signature still verifies with its KeyValue, but the certificate shown is someone else's.
             return FirmarSobre(CambiarValor(s, TramoDTE(s, 1), "X509Certificate", otro.KeyInfo().CertificadoBase64));
         },
         {ereRecibidoConforme, {erdRecibidoOK, erdErrorFirma}},
         QStringLiteral("KeyValue")},
        {"sin firma del sobre",
         [](const QByteArray& s, const QByteArray&) { return s; },
         {ereErrorSchema, {erdErrorIndefinido, erdErrorIndefinido}},
         QStringLiteral("Signature")},
        {"Documento duplicado envuelto en un segundo DTE",
         [&](const QByteArray& s, const QByteArray&) {
             // The forged copy of the first document, with the first one's signature, after the genuine ones.
             QByteArray falso = dte(s, 0);
             // A range over the whole piece, since `falso` holds a single DTE.
             falso = CambiarValor(falso, Tramo{0, falso.size()}, "MntTotal", "999999");
             // The copy still carries the ID of the first document, and two elements with one
             // xs:ID make the envelope invalid before any signature is looked at.
             return FirmarSobre(antesDeSetDTE(s, falso + "\r\n"));
         },
         // The schema's xs:ID refuses the second ID: the whole envelope goes back, as at the authority, saying so in
         // Spanish.
         {ereErrorSchema, {erdErrorIndefinido, erdErrorIndefinido, erdErrorIndefinido}},
         QStringLiteral("del atributo ID de Documento no es un identificador válido o ya lo usa otro elemento")},
        {"DTE falso con la firma de otro",
         [&](const QByteArray& s, const QByteArray&) {
             // A document of its own ID carrying the genuine first document's signature.
             QByteArray falso = dte(s, 0);
             // A fresh ID avoids the duplicate that the schema would refuse, so the envelope gets
             // as far as the signature check.
             falso.replace("ID=\"F20T33\"", "ID=\"F22T33\"");
             // Folio and ID change together, so that the document is consistent in itself and
             // would not be taken for a repeat of folio 20.
             falso = CambiarValor(falso, Tramo{0, falso.size()}, "Folio", "22");
             falso = CambiarValor(falso, Tramo{0, falso.size()}, "MntTotal", "999999");
             // The copied signature refers to the first document's ID and digest, and neither fits
             // this DTE, hence "References invalid". The two genuine documents are still received.
             return FirmarSobre(antesDeSetDTE(s, falso + "\r\n"));
         },
         {ereRecibidoConforme, {erdRecibidoOK, erdRecibidoOK, erdErrorFirma}},
         QStringLiteral("References invalid")},
        {"Documento duplicado dentro del DTE",
         [&](const QByteArray& s, const QByteArray&) {
             // Works on a copy of the first DTE, in which the second Documento will be placed.
             QByteArray d = dte(s, 0);
             // Without the closing bracket, because the tag carries an ID attribute.
             const Tramo doc = Buscar(d, "<Documento", "</Documento>");
             QByteArray falso = d.mid(doc.Inicio, doc.Fin - doc.Inicio);
             falso = CambiarValor(falso, Tramo{0, falso.size()}, "MntTotal", "999999");
             // Inserted at the end of the genuine Documento, before the signature. A DTE admits
             // one Documento, and the two share an ID, so the schema refuses the envelope.
             d.insert(doc.Fin, falso);
             // The outer signature is renewed so that it is not the reason for the refusal.
             return FirmarSobre(conDTE(s, 0, d));
         },
         {ereErrorSchema, {erdErrorIndefinido, erdErrorIndefinido}},
         {}},
        {"DTE ajeno tras la firma del sobre",
         [&](const QByteArray&, const QByteArray& g) {
             // Taken from the signed envelope, so the copy brings a complete signature of its own.
             QByteArray ajeno = dte(g, 1);
             ajeno = CambiarValor(ajeno, Tramo{0, ajeno.size()}, "MntTotal", "5");
             // Cuts off the closing tag, adds the DTE and closes again. The envelope signature
             // still verifies, as SetDTE is untouched. The expected list has two documents and not
             // three: what lies outside SetDTE is not read as a document.
             return g.left(g.lastIndexOf("</EnvioDTE>")) + ajeno + "\r\n</EnvioDTE>\r\n";
         },
         // A signed DTE after the envelope's signature could be taken for part of it.
         {ereErrorFirma, {erdErrorFirma, erdErrorFirma}},
         QStringLiteral("un elemento Signature")},
        {"segundo SetDTE con el mismo ID",
         [&](const QByteArray&, const QByteArray& g) {
             // The complete set with its two DTEs, to be repeated with an altered amount.
             const Tramo set = Buscar(g, "<SetDTE", "</SetDTE>");
             QByteArray falso = g.mid(set.Inicio, set.Fin - set.Inicio);
             // Index 0 within the copied set, not within the envelope.
             falso = CambiarValor(falso, TramoDTE(falso, 0), "MntTotal", "999999");
             // The position of the envelope's signature; the second set goes right before it,
             // where a reader that takes the last SetDTE would find it.
             const qsizetype firma = g.lastIndexOf("<Signature ");
             // The envelope signature is left as it was: the genuine set with that ID is still
             // there, so the refusal has to come from the structure.
             return g.left(firma) + falso + "\r\n" + g.mid(firma);
         },
         {ereErrorSchema, {erdErrorIndefinido, erdErrorIndefinido}},
         {}},
        {"RUT receptor ajeno",
         [](const QByteArray& s, const QByteArray&) {
             QByteArray e = s;
             // Changes the envelope's cover, whose element is RutReceptor. The DTEs name their
             // receiver in RUTRecep, which this text does not match, so their signatures stay
             // valid.
             e.replace("<RutReceptor>77777777-7</RutReceptor>", "<RutReceptor>11111111-1</RutReceptor>");
             // Signed after the change, so the receiver is the one thing wrong. The code passes on
             // to both documents.
             return FirmarSobre(e);
         },
         {ereRutReceptorNoCorresponde, {erdErrorRutReceptor, erdErrorRutReceptor}},
         QStringLiteral("11111111-1")},
        {"TED con otro monto",
         [&](const QByteArray& s, const QByteArray&) {
             // The issuer signs a document whose total is not the stamp's.
             QByteArray d = dte(s, 1);
             // Limits the change to the document's totals. The amount printed in the stamp (MNT)
             // is another element and keeps its value, which creates the difference under test.
             const Tramo totales = Buscar(d, "<Totales>", "</Totales>");
             d = CambiarValor(d, totales, "MntTotal", "1");
             // The inner signature is renewed first and the envelope's second. Both are valid, so
             // the reason has to come from comparing the stamp with the document, and it names the
             // field, MNT.
             return FirmarSobre(conDTE(s, 1, FirmarDTE(d)));
         },
         {ereRecibidoConforme, {erdRecibidoOK, erdErrorIndefinido}},
         QStringLiteral("(MNT)")},
        {"folio repetido en el envío",
         [&](const QByteArray& s, const QByteArray&) {
             // The issuer sends the first document again under another ID, signed anew.
             QByteArray otraVez = dte(s, 0);
             // Only the ID changes, to satisfy the schema; type, issuer and folio are the same,
             // and those are what make a document a repeat. The third state is therefore
             // erdDTERepetido while the first copy is received.
             otraVez.replace("ID=\"F20T33\"", "ID=\"R20T33\"");
             return FirmarSobre(antesDeSetDTE(s, FirmarDTE(otraVez) + "\r\n"));
         },
         {ereRecibidoConforme, {erdRecibidoOK, erdRecibidoOK, erdDTERepetido}},
         QStringLiteral("ya fue recibido")},
        {"UTF-8 con marca de orden",
         [](const QByteArray&, const QByteArray& g) {
             // The text is the same in other bytes. Canonical XML is defined in UTF-8, so the
             // digests do not depend on the encoding of the file, and the signatures made over the
             // Latin-1 version still hold.
             QByteArray e = DecodeLatin1(g).toUtf8();
             // The declaration must follow the bytes, or a reader would decode two-byte letters as
             // pairs of Latin-1 characters.
             e.replace("encoding=\"ISO-8859-1\"", "encoding=\"UTF-8\"");
             // The three bytes of the UTF-8 byte-order mark go before the declaration, where a
             // reader expects them.
             return "\xEF\xBB\xBF" + e;
         },
         {ereRecibidoConforme, {erdRecibidoOK, erdRecibidoOK}},
         {}},
        {"UTF-8 sin declaración",
         [](const QByteArray&, const QByteArray& g) { return DecodeLatin1(g.mid(g.indexOf("<EnvioDTE"))).toUtf8(); },
         {ereRecibidoConforme, {erdRecibidoOK, erdRecibidoOK}},
         {}},
        {"Windows-1252 con euro y comillas curvas",
         [&](const QByteArray& s, const QByteArray&) {
             // Based on the unsigned envelope, since both the declaration and a DTE are going to
             // change.
             QByteArray e = s;
             // The euro sign and the curly quotes have codes in Windows-1252 (0x80, 0x93 and 0x94)
             // that are control characters in ISO-8859-1, so the declared name decides what is
             // read.
             e.replace("encoding=\"ISO-8859-1\"", "encoding=\"windows-1252\"");
             QByteArray d = dte(e, 1);
             // GiroRecep is outside the stamp, so the new text does not set the document against
             // its stamp.
             d = CambiarValor(d, Tramo{0, d.size()}, "GiroRecep",
                              EncodeCp1252(QStringLiteral("Importación “al por mayor” en €")));
             // The signer is told the same encoding as the envelope declares. Signed as Latin-1,
             // the digest would be over other characters than those the receiver decodes.
             e = conDTE(e, 1, FirmarDTE(d, "windows-1252"));
             // etNone leaves the Windows-1252 declaration in force instead of imposing Latin-1.
             return FirmarSobre(e, etNone);
         },
         {ereRecibidoConforme, {erdRecibidoOK, erdRecibidoOK}},
         {}},
        {"DTE firmado dentro del contexto del envío",
         [&](const QByteArray& s, const QByteArray&) {
             QByteArray d = dte(s, 1);
             // Signed with the envelope's namespaces in scope, as some issuers do, then put in the envelope.
             const QByteArray enContexto = "<DTE xmlns=\"http://www.sii.cl/SiiDte\" "
                                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"1.0\">";
             // The namespaces are declared on the DTE itself while it is signed, so they enter the
             // canonical form. The replacement needs the exact opening tag the writer produces.
             d.replace("<DTE version=\"1.0\">", enContexto);
             d = FirmarDTE(d);
             // Taken off again after signing: inside the envelope the same declarations are
             // inherited from the root. Verified alone this DTE would fail, and in context it
             // passes, which is the second reading in CompararConXmlsec.
             d.replace(enContexto, "<DTE version=\"1.0\">");
             return FirmarSobre(conDTE(s, 1, d));
         },
         {ereRecibidoConforme, {erdRecibidoOK, erdRecibidoOK}},
         {}},
    };

    // Cases are independent: each starts from the same two fixture buffers and fills its own
    // TDocumentos.
    for (const Caso& c : casos) {
        // Adds the case name to the failures recorded until the end of this turn of the loop,
        // including those inside the helpers.
        SCOPED_TRACE(c.Nombre);
        const QByteArray envio = c.Armar(FSinFirma, FGenuino);
        // Written before the checks, so the file exists even if an ASSERT ends the test for this
        // case.
        EscribirFixture(c.Nombre, envio);
        TDocumentos docs;
        // The call under test. The envelope's state comes back in the result, and the states and
        // reasons of the documents in `docs`.
        const TResultadoRecepcion r = RecibirEnvioProveedor(envio, docs, FConfig);
        EXPECT_EQ(r.EstadoEnvio, c.Resultado.Envio) << r.Fallas.join(u'\n').toStdString();
        // The state is also stored as text in the documents object, which is what the answers are
        // written from, so both forms must agree.
        EXPECT_EQ(docs.estadoRecepcionEnvio, QString::number(int(c.Resultado.Envio)));
        // ASSERT, because the loop below uses the index of a document to read the list of expected
        // states.
        ASSERT_EQ(docs.Count(), c.Resultado.Documentos.size()) << r.Fallas.join(u'\n').toStdString();
        for (int i = 0; i < docs.Count(); ++i)
            EXPECT_EQ(docs.GetDocumento(i)->estadoRecepcionDTE, QString::number(int(c.Resultado.Documentos[i])))
                << "documento " << i << ": " << docs.GetDocumento(i)->motivoRechazo.toStdString();
        // For rows without a reason the codes alone are checked.
        if (!c.Motivo.isEmpty()) {
            // The reason is looked for in the joined list, since it may belong to the envelope or
            // to one of its documents.
            EXPECT_TRUE(r.Fallas.join(u'\n').contains(c.Motivo)) << r.Fallas.join(u'\n').toStdString();
        }
        // No forged amount is ever taken as received.
        for (int i = 0; i < docs.Count(); ++i) {
            // The amounts 999999 and 1 are those the cases write into altered totals, so this
            // holds for the whole table without knowing which document was changed.
            const TDocumento& d = *docs.GetDocumento(i);
            if (DocumentoRecibido(docs, d)) {
                EXPECT_NE(d.cabecera.totales.mntTotal, 999999.0);
                EXPECT_NE(d.cabecera.totales.mntTotal, 1.0);
            }
        }
        // Run on the same bytes as the reception, also where the reception stopped at the schema:
        // the signatures are compared all the same.
        CompararConXmlsec(envio, c.Nombre);

        // The acknowledgement and the goods receipt written for it validate against their schemas; the goods
        // receipt names only received documents and is not written when there is none.
        docs.nroRecep = 4711;
        // Reception number, date and file name are set by hand with fixed values, as the caller of
        // the reception would do before answering.
        docs.fechaRecep = EncodeDateTime(2021, 3, 1, 8, 30, 0, 0);
        docs.NombreArchivoRecibido = QStringLiteral("envio-proveedor.xml");
        // The first of three answers written from the same `docs`. What they say must follow from
        // the states the reception left there.
        TDTEAdapterEnvioMail acuse;
        acuse.SetworkDir(Carpeta());
        QString ruta;
        // The first flag asks for the acknowledgement of the envelope. `ruta` comes back with the
        // path of the file written, and the later answers reuse the variable.
        ASSERT_TRUE(acuse.fill(docs, true, false, false, false, QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante.pfx"),
                               ClaveCertificado, ruta));
        // Read back from disk, so that what is validated is the file that would be sent.
        const QByteArray respuesta = LeerArchivo(ruta);
        const auto esquemaAcuse =
            ValidarContraEsquema(respuesta, QStringLiteral(OVLN_SCHEMAS_DIR "/RespuestaEnvioDTE_v10.xsd"));
        EXPECT_TRUE(esquemaAcuse.Ok) << esquemaAcuse.Errores.toStdString();
        // The acknowledgement must carry the code of the envelope as a number, also when the
        // envelope was refused.
        EXPECT_TRUE(respuesta.contains(
            ("<EstadoRecepEnv>" + QByteArray::number(int(c.Resultado.Envio)) + "</EstadoRecepEnv>")));

        // The expected count comes from DocumentoRecibido, the same question a caller would ask,
        // and serves the checks on both remaining answers.
        int recibidos = 0;
        for (int i = 0; i < docs.Count(); ++i)
            recibidos += DocumentoRecibido(docs, *docs.GetDocumento(i)) ? 1 : 0;

        // Accepting the envelope commercially accepts only what was received; the rest is answered as rejected.
        TDTEAdapterEnvioMail aceptacion;
        aceptacion.SetworkDir(Carpeta());
        // The second flag asks for the commercial result, which has an entry per document.
        ASSERT_TRUE(aceptacion.fill(docs, false, true, false, false,
                                    QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante.pfx"), ClaveCertificado, ruta));
        const QByteArray resultado = LeerArchivo(ruta);
        const auto esquemaResultado =
            ValidarContraEsquema(resultado, QStringLiteral(OVLN_SCHEMAS_DIR "/RespuestaEnvioDTE_v10.xsd"));
        EXPECT_TRUE(esquemaResultado.Ok) << esquemaResultado.Errores.toStdString();
        // The two counts add up to the number of documents, so none is left without an answer.
        // When one of two documents was altered, there is one entry with 0 and one with 2.
        EXPECT_EQ(resultado.count("<EstadoDTE>0</EstadoDTE>"), recibidos);
        EXPECT_EQ(resultado.count("<EstadoDTE>2</EstadoDTE>"), docs.Count() - recibidos);
        TDTEAdapterReciboMercaderia recibo;
        recibo.SetworkDir(Carpeta());
        // Returns false when no document was received. In that case `ruta` is not read.
        const bool escrito = recibo.fill(docs, QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante.pfx"), ClaveCertificado,
                                         QStringLiteral("Bodega central"), Empresa, ruta);
        // The receipt exists exactly when something was received: an envelope refused as a whole
        // gives none.
        EXPECT_EQ(escrito, recibidos > 0);
        if (escrito) {
            const QByteArray texto = LeerArchivo(ruta);
            const auto esquemaRecibo =
                ValidarContraEsquema(texto, QStringLiteral(OVLN_SCHEMAS_DIR "/EnvioRecibos_v10.xsd"));
            EXPECT_TRUE(esquemaRecibo.Ok) << esquemaRecibo.Errores.toStdString();
            // The blank after the name keeps the search to the opening tag with its attributes, so
            // each receipt counts once.
            EXPECT_EQ(texto.count("<DocumentoRecibo "), recibidos);
        }
    }
}

// Covers what depends on the settings and not on the envelope: the same genuine bytes are
// received, taken for a repeat or refused according to the configuration. For each variation a
// copy of FConfig is changed.
TEST_F(Recepcion, RecepcionAnteriorCafAjenoYFaltaDeConfiguracion)
{
    // A document received before is a repeat.
    TConfigRecepcion config = FConfig;
    // The reception asks this function about each document. RUTs are normalised on both sides,
    // since the same number can be written in different ways, and the answer is yes for folio 21
    // alone.
    config.YaRecibido = [](const QString& rut, int tipo, qint64 folio) {
        return NormalizarRut(rut) == NormalizarRut(RutEmisor) && tipo == 33 && folio == 21;
    };
    TDocumentos docs;
    TResultadoRecepcion r = RecibirEnvioProveedor(FGenuino, docs, config);
    // Folio 20 was not seen before, so it is received beside the repeat: the answer concerns
    // single documents.
    EXPECT_EQ(docs.GetDocumento(0)->estadoRecepcionDTE, "0");
    EXPECT_EQ(docs.GetDocumento(1)->estadoRecepcionDTE, "4");

    // The authority vouches for a CAF with the key of its IDK: another key there, or none known, refuses every
    // document with a reason that names the IDK (and, when no key is known, the setting that adds one).
    auto otra = std::make_shared<TLlavesAutoridadCAF>();
    // Another public key registered under the number that the CAF names. The lookup succeeds and
    // the check of the CAF's signature fails, which is a different fault from not knowing the
    // number.
    otra->Agregar(QStringLiteral("100"), crypto::RsaKey::FromComponents(
                                             crypto::FromBase64("7OZlYPdUeR0fzWitAwKzkwoxr70BX8oh3UruCnVX5Vp5N9lZjbUW"
                                                                "PtZNDXKahrzRFguE8aUflqRlOoZMN5Xzqw=="),
                                             crypto::FromBase64("Aw==")));
    // Two tables with two reasons: a wrong key for IDK 100, and the built-in keys, which do not
    // include it. The first pointer is converted to const explicitly so that both pairs have the
    // same type, as a braced list in a range loop needs.
    for (const auto& [llaves, motivo] :
         {std::pair{std::shared_ptr<const TLlavesAutoridadCAF>(otra), QStringLiteral("no fue emitida por el SII")},
          std::pair{std::make_shared<const TLlavesAutoridadCAF>(TLlavesAutoridadCAF::Incorporadas()),
                    QString::fromLatin1(AjusteCarpetaLlavesCAF)}}) {
        // Starts again from the fixture's settings, which also removes the YaRecibido function set
        // above; otherwise folio 21 would be reported as a repeat.
        config = FConfig;
        config.LlavesCAF = llaves;
        TDocumentos ajeno;
        r = RecibirEnvioProveedor(FGenuino, ajeno, config);
        // Both documents carry the same CAF, so both are refused. The envelope itself is not at
        // fault.
        EXPECT_EQ(r.NoRecibidos, 2);
        for (int i = 0; i < ajeno.Count(); ++i) {
            // 99 is the undefined error, with the explanation left to the reason text.
            EXPECT_EQ(ajeno.GetDocumento(i)->estadoRecepcionDTE, "99");
            EXPECT_TRUE(ajeno.GetDocumento(i)->motivoRechazo.contains(motivo))
                << ajeno.GetDocumento(i)->motivoRechazo.toStdString();
            // The number tells an operator which key is missing or wrong, so it must appear in
            // both variations.
            EXPECT_TRUE(ajeno.GetDocumento(i)->motivoRechazo.contains(QStringLiteral("IDK 100")));
        }
    }

    // Text that is not XML, and settings that are missing.
    struct Falta {
        // One missing thing per row: the bytes to receive, a change to the settings and the
        // expected code and reason.
        const char* que;
        QByteArray envio;
        // May be empty, for the row whose fault lies in the text and not in the settings; the loop
        // tests it before calling.
        std::function<void(TConfigRecepcion&)> cambiar;
        TEstadoRecepEnv estado;
        QString motivo;
    };
    // Unreadable text has a code of its own. Missing schemas and a missing company RUT give the
    // undefined error, because the envelope cannot be judged and nothing about the supplier's
    // document is established.
    const Falta faltas[] = {
        {"ilegible", "<EnvioDTE><SetDTE>", nullptr, ereArchivoIlegible, QStringLiteral("no es un XML válido")},
        {"sin esquemas", FGenuino, [](TConfigRecepcion& c) { c.CarpetaEsquemas.clear(); }, ereErrorIndefinido,
         QStringLiteral("carpeta de los esquemas")},
        {"esquemas ausentes", FGenuino, [](TConfigRecepcion& c) { c.CarpetaEsquemas = QStringLiteral("/no/existe"); },
         ereErrorIndefinido, QStringLiteral("No se encontró el esquema")},
        {"sin RUT de la empresa", FGenuino, [](TConfigRecepcion& c) { c.RutEmpresa.clear(); }, ereErrorIndefinido,
         QStringLiteral("RUT de la empresa receptora")},
    };
    for (const Falta& f : faltas) {
        // A fresh copy per row, so that a cleared setting does not reach the next one.
        TConfigRecepcion c = FConfig;
        // An empty std::function throws when it is called, so the row without a change is skipped
        // here.
        if (f.cambiar)
            f.cambiar(c);
        TDocumentos d;
        const TResultadoRecepcion res = RecibirEnvioProveedor(f.envio, d, c);
        EXPECT_EQ(res.EstadoEnvio, f.estado) << f.que;
        // Correcto() must be false whichever way the reception failed, as callers may look at
        // nothing else.
        EXPECT_FALSE(res.Correcto()) << f.que;
        EXPECT_TRUE(res.MotivoEnvio.contains(f.motivo)) << f.que << ": " << res.MotivoEnvio.toStdString();
        // Documents may have been read before the fault was found or not. Whatever the list holds,
        // none may count as received; with an empty list there is nothing to check.
        for (int i = 0; i < d.Count(); ++i)
            EXPECT_FALSE(DocumentoRecibido(d, *d.GetDocumento(i))) << f.que;
    }
}

// The same reception seen through the module's entry point, which takes text, returns a boolean
// and gathers the reasons in one string. The calls share one module, so each of them replaces the
// documents of the one before.
TEST_F(Recepcion, ValidarDTEProveedorRespondeFalsoConLaRazon)
{
    TdmDTEcl modulo;
    // The receiver used when the caller passes none.
    modulo.Sistema().RutCompany = Empresa;
    // The module keeps its own copy of the settings, reached through an accessor that gives a
    // reference.
    modulo.ConfigRecepcion() = FConfig;
    QString error;
    // The empty second argument means "use the company's RUT". The text is decoded with the code
    // page in which SetUp encoded it, so the signed characters come back the same.
    EXPECT_TRUE(modulo.validarDTEProveedor(DecodeCp1252(FGenuino), QString(), error)) << error.toStdString();
    // On success without warnings the string stays empty.
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(modulo.DTE().Documentos().Count(), 2);

    // The receiver passed in wins over the company's RUT.
    EXPECT_FALSE(modulo.validarDTEProveedor(DecodeCp1252(FGenuino), QStringLiteral("11111111-1"), error));
    // The module's company is the right receiver here, so this reason can appear just if the
    // argument replaced it.
    EXPECT_TRUE(error.contains(QStringLiteral("RUT Receptor No Corresponde"))) << error.toStdString();

    // One forged document: False with its reason, the genuine one still recorded as received.
    const QByteArray alterado = FirmarSobre(CambiarValor(FSinFirma, TramoDTE(FSinFirma, 1), "MntTotal", "1"));
    // The receiver is given explicitly this time, equal to the company's.
    EXPECT_FALSE(modulo.validarDTEProveedor(DecodeCp1252(alterado), Empresa, error));
    // Lines are labelled with type and folio, T33F21 for folio 21, followed by the state's
    // description and its reason.
    EXPECT_TRUE(error.contains(QStringLiteral("T33F21: DTE No Recibido - Error de Firma"))) << error.toStdString();
    // A false result does not empty the list: the caller must look at each document's state to
    // know what was received.
    EXPECT_EQ(modulo.DTE().Documentos().GetDocumento(0)->estadoRecepcionDTE, "0");
    EXPECT_EQ(modulo.DTE().Documentos().GetDocumento(1)->estadoRecepcionDTE, "1");
}

namespace {

// A CAF as a forger makes it: the DA of the fixture issuer with a stamping key of the forger's own, signed (FRMA)
// with another key of the forger's own, since the authority's private key is not the forger's.
QString CafFalsificado()
{
    // Makes a new RSA key on each call and returns it as unencrypted PEM text. It is called twice,
    // once for the stamping key and once for the key that signs the CAF.
    const auto llavePropia = [] {
        // 1024 bits, as needed for a key that fits into a fixture stamp. It is generated in the
        // run and used nowhere else.
        EVP_PKEY* k = EVP_RSA_gen(1024);
        BIO* b = BIO_new(BIO_s_mem());
        // The null cipher writes the key without a passphrase, which the RSASK element of a CAF
        // requires.
        PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
        char* datos = nullptr;
        // The pointer given back belongs to the BIO's own buffer.
        const long n = BIO_get_mem_data(b, &datos);
        // Copies the bytes, which must happen before the BIO is freed below.
        const QByteArray pem(datos, int(n));
        BIO_free(b);
        // The PEM text is independent of the key object by now, so both OpenSSL objects can be
        // released.
        EVP_PKEY_free(k);
        return pem;
    };
    // The PEM itself is kept as well as the parsed key, since it is written out in RSASK for the
    // writer to stamp with.
    const QByteArray timbrado = llavePropia();
    const crypto::RsaKey llaveTimbre = crypto::RsaKey::FromPrivatePem(timbrado);
    // A second call and therefore another key pair: the CAF is properly signed, though by a key
    // that is not the one registered for its IDK.
    const crypto::RsaKey autoridadFalsa = crypto::RsaKey::FromPrivatePem(llavePropia());
    // The range 1 to 100 covers folio 20, which the test uses, and IDK 100 is the number whose
    // real key the tests know. The fields are plausible on purpose, so that the signature over
    // them is what decides.
    const QString da = QStringLiteral("<DA><RE>%1</RE><RS>EMPRESA DE PRUEBA LIMITADA</RS><TD>33</TD><RNG><D>1</D>"
                                      "<H>100</H></RNG><FA>2021-02-26</FA><RSAPK><M>%2</M><E>%3</E></RSAPK>"
                                      "<IDK>100</IDK></DA>")
                           .arg(RutEmisor, QString::fromLatin1(crypto::ToBase64(llaveTimbre.Modulus())),
                                QString::fromLatin1(crypto::ToBase64(llaveTimbre.Exponent())));
    // FRMA signs the bytes of the same string that is placed inside CAF. Any change to its spacing
    // between signing and embedding would spoil the signature for another reason than the one
    // tested.
    return QStringLiteral("<?xml version=\"1.0\"?>\n<AUTORIZACION>\n<CAF version=\"1.0\">\n%1\n"
                          "<FRMA algoritmo=\"SHA1withRSA\">%2</FRMA>\n</CAF>\n<RSASK>%3</RSASK>\n</AUTORIZACION>\n")
        .arg(da, QString::fromLatin1(crypto::ToBase64(autoridadFalsa.SignSha1(EncodeCp1252(da)))),
             QString::fromLatin1(timbrado));
}

// Every line the process's log files hold so far.
QString TextoDelLog(const QString& raiz)
{
    // Files are joined in the order the iterator yields them, so callers may count or search the
    // result and not rely on its sequence.
    QString texto;
    QDirIterator it(raiz, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // A file that cannot be opened is passed over. If the expected line was in it, the
        // caller's check fails for lack of the text.
        if (f.open(QIODevice::ReadOnly))
            texto += DecodeCp1252(f.readAll());
    }
    return texto;
}

}  // namespace

// A CAF with a sound structure and a signature by another key than the authority's must stop at
// both doors: when a folio file is loaded for sending, and when a supplier's document stamped with
// it arrives.
TEST_F(Recepcion, UnCafQueElSIINoFirmoNoSeRecibeNiSeCarga)
{
    const QString caf = CafFalsificado();

    // Our own send road refuses it when it is loaded (the tests' installation knows the key of IDK 100).
    TDTEFolio propio;
    // The load reports this fault with an exception, not with its boolean result. Reaching the
    // line after the call means the CAF was accepted.
    try {
        propio.loadSIIXml(caf);
        ADD_FAILURE() << "el CAF falsificado se cargó";
    } catch (const ECAFNoAutorizado& e) {
        // The message names the key it looked for.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("IDK 100"))) << e.Message().toStdString();
    }

    // The forger stamps a document with it (no key checks the forger's CAF on the forger's side).
    TDTEFolio falso;
    // An empty table, so that no key is known for IDK 100. The load then succeeds and marks the
    // CAF as unverified instead of refusing it, which gives this test a usable folio object.
    falso.SetLlavesAutoridad(std::make_shared<TLlavesAutoridadCAF>());
    ASSERT_TRUE(falso.loadSIIXml(caf));
    // Confirms that the load passed because the key is unknown and not because the signature was
    // accepted.
    EXPECT_EQ(falso.FirmaCAF(), TFirmaCAF::IdkDesconocido);
    TDocumentos docs;
    docs.Sistema = &FSistema;
    // Folio 20 of type 33 with one line, inside the range of the CAF.
    LlenarDocumento(*docs.AddDocumento(), 33, 20, 1);
    // The document stamps with this folio object through a plain pointer; `falso` lives until the
    // end of the test, past the call to Fill.
    docs.GetDocumento(0)->folio = &falso;
    TDTEXMLAdapter a{QString(), QString()};
    QString xml;
    QString error;
    ASSERT_TRUE(a.Fill(docs, xml, error)) << error.toStdString();
    QByteArray envio = EncodeCp1252(xml);
    envio.replace("<RutReceptor>60803000-K</RutReceptor>", "<RutReceptor>77777777-7</RutReceptor>");
    // The envelope is stripped and signed like the genuine one, so its signatures, schema and
    // certificate give no ground for refusal.
    envio = FirmarSobre(SinFirmaDelSobre(envio));

    TDocumentos recibidos;
    // Received with the fixture's settings, which know the real key of IDK 100.
    const TResultadoRecepcion r = RecibirEnvioProveedor(envio, recibidos, FConfig);
    // The envelope is in order; the fault belongs to the single document in it.
    EXPECT_EQ(r.EstadoEnvio, ereRecibidoConforme);
    ASSERT_EQ(recibidos.Count(), 1);
    const TDocumento& d = *recibidos.GetDocumento(0);
    // The undefined error, as the response format has no code of its own for the CAF here: the
    // reason carries the explanation.
    EXPECT_EQ(d.estadoRecepcionDTE, "99");
    EXPECT_TRUE(d.motivoRechazo.contains(QStringLiteral("no fue emitida por el SII"))) << d.motivoRechazo.toStdString();
    EXPECT_TRUE(d.motivoRechazo.contains(QStringLiteral("IDK 100"))) << d.motivoRechazo.toStdString();
    EXPECT_FALSE(DocumentoRecibido(recibidos, d));
}

// A signature can be mathematically valid and still come from someone the receiver has no ground
// to recognise. The cases vary the certificate alone, first in a DTE and then in the envelope, and
// the last part removes the list of authorities.
TEST_F(Recepcion, ElFirmanteDebeVenirDeUnaAutoridadCertificadoraReconocida)
{
    // Gives an envelope whose second DTE was signed with `certificado`, while the envelope itself
    // is signed with the usual one. A refusal then concerns that DTE and not the envelope.
    const auto reFirmado = [&](const QString& certificado) {
        // The second document re-signed with a change outside its stamp (the receiver's address is not in the TED;
        // its amounts, which must agree with each other, are left as they were).
        const Tramo t = TramoDTE(FSinFirma, 1);
        // The range refers to FSinFirma, which is not modified, so it can serve again in the
        // replacement below.
        QByteArray d = FSinFirma.mid(t.Inicio, t.Fin - t.Inicio);
        d = CambiarValor(d, Tramo{0, d.size()}, "DirRecep", "Pasaje Falso 1");
        // The new DTE is built completely before the envelope is signed around it.
        return FirmarSobre(Reemplazar(FSinFirma, t, FirmarDTE(d, "ISO-8859-1", certificado)));
    };
    // Holds ready bytes instead of a function, since reFirmado has done the work by the time the
    // table is complete.
    struct Caso {
        const char* que;
        QByteArray envio;
        Esperado resultado;
        QString motivo;
    };
    // A DTE signed by an outsider or with an expired certificate fails alone, and an envelope
    // signed by an outsider takes its documents with it, although their own signatures are in
    // order.
    const Caso casos[] = {
        {"documento re-firmado por un ajeno",
         reFirmado(FirmanteAjeno),
         {ereRecibidoConforme, {erdRecibidoOK, erdErrorFirma}},
         QStringLiteral("autoridad certificadora reconocida")},
        {"documento firmado con un certificado vencido",
         reFirmado(FirmanteVencido),
         {ereRecibidoConforme, {erdRecibidoOK, erdErrorFirma}},
         QStringLiteral("no estaba vigente")},
        {"sobre firmado por un ajeno",
         FirmarSobre(FSinFirma, etISO_8859_1, FirmanteAjeno),
         {ereErrorFirma, {erdErrorFirma, erdErrorFirma}},
         QStringLiteral("certificado de la firma del envío")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        TDocumentos docs;
        const TResultadoRecepcion r = RecibirEnvioProveedor(c.envio, docs, FConfig);
        EXPECT_EQ(r.EstadoEnvio, c.resultado.Envio) << r.Fallas.join(u'\n').toStdString();
        // Must hold before the expected list is indexed.
        ASSERT_EQ(docs.Count(), c.resultado.Documentos.size());
        for (int i = 0; i < docs.Count(); ++i)
            EXPECT_EQ(docs.GetDocumento(i)->estadoRecepcionDTE, QString::number(int(c.resultado.Documentos[i])));
        EXPECT_TRUE(r.Fallas.join(u'\n').contains(c.motivo)) << r.Fallas.join(u'\n').toStdString();
        // With a folder of authorities configured, an unrecognised certificate is a failure and
        // not a warning.
        EXPECT_TRUE(r.Avisos.isEmpty());
    }

    // Without a folder of recognised authorities the outsider's document is received, but never silently: each
    // received document's line and the log say its issuer's certificate was not checked.
    TdmDTEcl modulo;
    // A new module, so its answers contain nothing from the loop above.
    modulo.Sistema().RutCompany = Empresa;
    modulo.ConfigRecepcion() = FConfig;
    // Changes the module's own copy; FConfig keeps its folder.
    modulo.ConfigRecepcion().CarpetaCertificadoras.clear();
    QString error;
    // The same outsider's DTE that was refused in the table above now passes: without the list of
    // authorities, a sound signature is enough.
    EXPECT_TRUE(modulo.validarDTEProveedor(DecodeCp1252(reFirmado(FirmanteAjeno)), QString(), error));
    const QString aviso = QString::fromLatin1(AvisoCertificadoNoVerificado);
    // One notice per received document, so two: the genuine first document went unchecked as well.
    EXPECT_EQ(error.count(aviso), 2) << error.toStdString();
    // The line still says that the document was received, with the notice behind it.
    EXPECT_TRUE(error.contains(QStringLiteral("T33F21: DTE Recibido OK, ") + aviso)) << error.toStdString();
    // Shows that the content accepted is the changed one, which is why the notice matters.
    EXPECT_EQ(modulo.DTE().Documentos().GetDocumento(1)->cabecera.receptor.dirRecep, QStringLiteral("Pasaje Falso 1"));
    // The log holds the same two notices. The receptions in the loop above added none, as they ran
    // with the folder set.
    EXPECT_EQ(TextoDelLog(FRaiz.path()).count(aviso), 2);
}

// The authority's own example shows in KeyValue a key that is not its certificate's: the file verifiers and the
// reception give it the same verdict.
TEST_F(Recepcion, ElEjemploOficialTieneElMismoVeredictoEnTodosLosVerificadores)
{
    // Found relative to the schemas folder.
    const QString ejemplo = QStringLiteral(OVLN_SCHEMAS_DIR "/../samples/EnvioDTE-official-example-F60T33.xml");
    QString error;
    // The verifier for the envelope's signature, working on a file.
    EXPECT_FALSE(TDTESign().VerifyEnvioDTE(ejemplo, error));
    EXPECT_TRUE(error.contains(QStringLiteral("KeyValue"))) << error.toStdString();
    // The one for the signatures of the documents. Both must stop at the key that does not belong
    // to the certificate and name KeyValue.
    EXPECT_FALSE(TDTESign().VerifyDocEnvioDTE(ejemplo, error));
    EXPECT_TRUE(error.contains(QStringLiteral("KeyValue"))) << error.toStdString();

    TConfigRecepcion config = FConfig;
    // This envelope is received as another company than the one in the fixture. The change is made
    // on a copy.
    config.RutEmpresa = QStringLiteral("60803000-K");
    TDocumentos docs;
    const TResultadoRecepcion r = RecibirEnvioProveedor(LeerArchivo(ejemplo), docs, config);
    // The rule on the key applies to the envelope signature too, so the envelope is refused as a
    // whole.
    EXPECT_EQ(r.EstadoEnvio, ereErrorFirma);
    EXPECT_TRUE(r.MotivoEnvio.contains(QStringLiteral("KeyValue"))) << r.MotivoEnvio.toStdString();
}

// Additions after a DTE's signature are not covered by it. They are tolerated as long as they
// cannot be mistaken for the document, they are not read, and the log records them. Compare the
// test on the single Documento, where the same element holding a Documento is refused.
TEST_F(Recepcion, LoQueElProveedorAgregaTrasLaFirmaDelDTESeOmiteYSeRegistra)
{
    // A supplier's system appends an element of its own to the second DTE, after its signature, and signs the
    // envelope over it.
    const Tramo t = TramoDTE(FSinFirma, 1);
    QByteArray envio = FSinFirma;
    // t.Fin lies past the closing tag, so going back by the 6 bytes of "</DTE>" gives the position
    // just before it, behind the signature.
    envio.insert(t.Fin - int(qstrlen("</DTE>")),
                 "<DocPersonalizado xmlns=\"http://www.example.com/erp\"><Campo>Orden 4471</Campo></DocPersonalizado>");
    // The addition is inside SetDTE, so the envelope is signed with it in place.
    envio = FirmarSobre(envio);

    TDocumentos docs;
    const TResultadoRecepcion r = RecibirEnvioProveedor(envio, docs, FConfig);
    // Correcto() is true: an ignored element is not a failure.
    EXPECT_TRUE(r.Correcto()) << r.Fallas.join(u'\n').toStdString();
    ASSERT_EQ(docs.Count(), 2);
    EXPECT_EQ(docs.GetDocumento(1)->estadoRecepcionDTE, "0");
    // The element's name must be in the log, as nothing in the result mentions it.
    EXPECT_TRUE(TextoDelLog(FRaiz.path()).contains(QStringLiteral("DocPersonalizado")));
    // The reference of the DTE's signature points to Documento, so what follows the signature does
    // not alter the verdict of either implementation.
    CompararConXmlsec(envio, "extensión tras la firma del DTE");
}

namespace {

// The signature of the root of `texto` (a lone DTE, or an envelope) made again over a SignedInfo that holds a second
// copy of its Reference, with the fixture signer's key: a signature that verifies and covers two things.
QByteArray ConDosReferencias(const QByteArray& texto)
{
    // The last signature of the text: that of the DTE when it stands alone, and that of the root
    // in an envelope.
    const qsizetype firma = texto.lastIndexOf("<Signature ");
    // The search starts at that signature, so in an envelope the references of the inner DTEs are
    // skipped.
    const Tramo ref = Buscar(texto, "<Reference ", "</Reference>", firma);
    QByteArray t = texto;
    // The copy goes right behind the first Reference, inside SignedInfo. Its digest is correct, as
    // it points to the same unchanged element.
    t.insert(ref.Fin, texto.mid(ref.Inicio, ref.Fin - ref.Inicio));
    xml::ParseOptions po;
    // A lone DTE has no declaration and its bytes are Latin-1, so the parser has to be told; the
    // envelope declares its own.
    if (!t.startsWith("<?xml"))
        po.Encoding = "ISO-8859-1";
    // Parsed with the second reference already in place, because the new signature must cover it.
    const xml::Document doc = xml::Document::Parse(t, po);
    // A signature signs SignedInfo, and SignedInfo in turn holds the digests of the references.
    // After changing it, only the signature value has to be renewed.
    const xml::Element signedInfo =
        doc.Root().FirstChild(QStringLiteral("Signature")).FirstChild(QStringLiteral("SignedInfo"));
    const crypto::Credencial firmante = crypto::Credencial::DesdeArchivo(Firmante, ClaveCertificado);
    // Canonicalised as part of its document, so inherited namespaces enter as they will when it is
    // verified, and then signed with RSA and SHA-1 like the other signatures.
    const QByteArray valor = crypto::ToBase64(
        firmante.Llave().SignSha1(crypto::Canonicalizar(doc.Native(), signedInfo.Native(), nullptr, false)));
    // The value is changed in the text and not in the parsed tree, so the rest of the bytes stay
    // as they were.
    return Reemplazar(t, Buscar(t, "<SignatureValue>", "</SignatureValue>", t.lastIndexOf("<Signature ")),
                      "<SignatureValue>" + valor + "</SignatureValue>");
}

}  // namespace

// A signature covers the one Documento (or SetDTE) before it, and that is the one read: a forged document put in its
// place, with the genuine signature and the genuine document moved after it (alone or inside an addition of the
// supplier's system), is refused, and so is a signature with more than one reference or one whose reference names
// an element added after it. The forged document keeps the genuine stamp (its changed amount is not in the stamp),
// and the certification authorities know the signer.
TEST_F(Recepcion, LaFirmaCubreElUnicoDocumentoQueSeLee)
{
    // The same two helpers as in the table of altered envelopes, here for the rows that move
    // signed content elsewhere.
    const auto dte = [](const QByteArray& e, int i) {
        const Tramo t = TramoDTE(e, i);
        return e.mid(t.Inicio, t.Fin - t.Inicio);
    };
    // The edited DTE goes back to its position, so the other one keeps its index.
    const auto conDTE = [](const QByteArray& e, int i, const QByteArray& nuevo) {
        return Reemplazar(e, TramoDTE(e, i), nuevo);
    };
    // The first DTE as a forger rebuilds it: a Documento of a new ID with another net amount, the genuine signature,
    // then `envolver` applied to the genuine Documento.
    const auto envuelto = [&](const QByteArray& s, const std::function<QByteArray(const QByteArray&)>& envolver) {
        // Rebuilds the first DTE so that its signature still verifies, as the genuine Documento
        // with its ID is present, though no longer in the place where the document is read.
        const QByteArray d = dte(s, 0);
        const Tramo doc = Buscar(d, "<Documento", "</Documento>");
        const QByteArray genuino = d.mid(doc.Inicio, doc.Fin - doc.Inicio);
        QByteArray falso = genuino;
        // The new ID keeps the two elements apart, so the schema does not refuse them as
        // duplicates, and the signature's reference still leads to the genuine one.
        falso.replace("ID=\"F20T33\"", "ID=\"F20T33b\"");
        // The net amount is not in the stamp, so the stamp comparison would not notice the change.
        // The refusal has to come from the rule on the signed element.
        falso = CambiarValor(falso, Tramo{0, falso.size()}, "MntNeto", "1");
        QByteArray nuevo = d;
        // Takes the genuine Documento's place, in front of the signature.
        nuevo.replace(doc.Inicio, doc.Fin - doc.Inicio, falso);
        // Placed after the signature and before the DTE's end. `envolver` decides whether it
        // stands bare or wrapped in another element.
        nuevo.insert(nuevo.lastIndexOf("</DTE>"), envolver(genuino));
        // With the envelope signed over this arrangement, the state of the envelope is in order
        // and the first document alone is refused.
        return FirmarSobre(conDTE(s, 0, nuevo));
    };

    // Where the schema tolerates the arrangement, the document gets a signature error and the
    // reason names the element in the wrong place. Where it does not, as with two references, the
    // envelope fails on the schema and both documents with it.
    const Caso casos[] = {
        {"Documento falso y el genuino suelto tras la firma",
         [&](const QByteArray& s, const QByteArray&) { return envuelto(s, [](const QByteArray& g) { return g; }); },
         {ereRecibidoConforme, {erdErrorFirma, erdRecibidoOK}},
         QStringLiteral("un elemento Documento")},
        {"Documento falso y el genuino en DocPersonalizado tras la firma",
         [&](const QByteArray& s, const QByteArray&) {
             return envuelto(s, [](const QByteArray& g) {
                 // The genuine document sits two levels deep, which shows that the search for a
                 // misplaced Documento does not stop at the direct children of the DTE.
                 return "<DocPersonalizado><Original>" + g + "</Original></DocPersonalizado>";
             });
         },
         {ereRecibidoConforme, {erdErrorFirma, erdRecibidoOK}},
         QStringLiteral("elemento DocPersonalizado")},
        // The authority's schema admits one Reference: the whole envelope goes back, as at the authority (the file
        // verifiers, which have no schema, refuse it by the signature's own rule, below).
        {"firma del DTE con dos referencias",
         [&](const QByteArray& s, const QByteArray&) {
             // The DTE is signed with the two references before it goes into the envelope, and the
             // envelope after.
             return FirmarSobre(conDTE(s, 1, ConDosReferencias(dte(s, 1))));
         },
         {ereErrorSchema, {erdErrorIndefinido, erdErrorIndefinido}},
         QStringLiteral("Reference")},
        {"firma del DTE que referencia un elemento agregado tras ella",
         [&](const QByteArray& s, const QByteArray&) {
             // Signed over an element of its own, which is then moved after the signature: the Documento itself is
             // covered by nothing.
             QByteArray d = dte(s, 1);
             // The former signature is taken off by hand, because the added element has to be
             // present when the new one is made.
             const Tramo firma = Buscar(d, "<Signature ", "</Signature>");
             d.remove(firma.Inicio, firma.Fin - firma.Inicio);
             const QByteArray anexo = "<Anexo ID=\"ANX1\"><Nota>Orden 4471</Nota></Anexo>";
             // For the time of signing, the element stands inside the DTE where its ID can be
             // found.
             d.insert(d.lastIndexOf("</DTE>"), anexo);
             // Same signer as usual, with the reference on Anexo instead of Documento.
             d = FirmarDTE(d, "ISO-8859-1", Firmante, QStringLiteral("Anexo"));
             // Removed from its place and appended again behind the signature by the next line.
             // The element's bytes do not change, so its digest still matches.
             d.remove(d.indexOf(anexo), anexo.size());
             d.insert(d.lastIndexOf("</DTE>"), anexo);
             // The signature verifies, but it says nothing about the Documento; the reason names
             // the ID it does refer to, ANX1.
             return FirmarSobre(conDTE(s, 1, d));
         },
         {ereRecibidoConforme, {erdRecibidoOK, erdErrorFirma}},
         QStringLiteral("con el ID ANX1")},
        {"SetDTE falso y el genuino tras la firma del sobre",
         [&](const QByteArray&, const QByteArray& g) {
             // The whole set of the signed envelope, to be replaced by an altered twin and put
             // back behind the signature.
             const Tramo set = Buscar(g, "<SetDTE", "</SetDTE>");
             const QByteArray genuino = g.mid(set.Inicio, set.Fin - set.Inicio);
             // Reads the set's ID from its first attribute of that name: 4 is the length of ID=",
             // and the value ends at the next quote.
             const QByteArray id = genuino.mid(genuino.indexOf("ID=\"") + 4).split('"').first();
             QByteArray falso = genuino;
             // A letter added to the ID makes it different, so the envelope's reference keeps
             // pointing to the genuine set.
             falso.replace("ID=\"" + id + "\"", "ID=\"" + id + "b\"");
             QByteArray e = Reemplazar(g, set, falso);
             // Behind the envelope's signature. The signature is not renewed, since it is still
             // valid for the set it refers to.
             e.insert(e.lastIndexOf("</EnvioDTE>"), genuino);
             return e;
         },
         {ereErrorFirma, {erdErrorFirma, erdErrorFirma}},
         QStringLiteral("un elemento SetDTE")},
        {"firma del sobre con dos referencias",
         [&](const QByteArray&, const QByteArray& g) { return ConDosReferencias(g); },
         {ereErrorSchema, {erdErrorIndefinido, erdErrorIndefinido}},
         QStringLiteral("Reference")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nombre);
        const QByteArray envio = c.Armar(FSinFirma, FGenuino);
        EscribirFixture(c.Nombre, envio);
        TDocumentos docs;
        const TResultadoRecepcion r = RecibirEnvioProveedor(envio, docs, FConfig);
        EXPECT_EQ(r.EstadoEnvio, c.Resultado.Envio) << r.Fallas.join(u'\n').toStdString();
        // The documents are counted from the set that is read, which has two DTEs in each of these
        // rows.
        ASSERT_EQ(docs.Count(), c.Resultado.Documentos.size()) << r.Fallas.join(u'\n').toStdString();
        for (int i = 0; i < docs.Count(); ++i) {
            const TDocumento& d = *docs.GetDocumento(i);
            EXPECT_EQ(d.estadoRecepcionDTE, QString::number(int(c.Resultado.Documentos[i])))
                << "documento " << i << ": " << d.motivoRechazo.toStdString();
            if (DocumentoRecibido(docs, d)) {
                // The altered net amount is 1 in the rows that change it, so a received document
                // with that amount would mean that the wrong element was read.
                EXPECT_NE(d.cabecera.totales.mntNeto, 1.0) << "documento " << i;
            }
        }
        EXPECT_TRUE(r.Fallas.join(u'\n').contains(c.Motivo)) << r.Fallas.join(u'\n').toStdString();
    }

    // Two references that both verify: the signature's own rule refuses them, without a schema.
    for (const QByteArray& texto : {ConDosReferencias(dte(FSinFirma, 1)), ConDosReferencias(FGenuino)}) {
        // Both texts go through the two checks without the reception, whose schema would stop them
        // earlier. Each has its own declaration or none, as explained in ConDosReferencias.
        xml::ParseOptions po;
        if (!texto.startsWith("<?xml"))
            po.Encoding = "ISO-8859-1";
        const xml::Document doc = xml::Document::Parse(texto, po);
        QString error;
        // First establishes that the cryptography is in order, so that the refusal below can come
        // from nothing but the number of references.
        EXPECT_TRUE(crypto::VerificarFirmaXml(doc.Root().Native(), doc.Root().Native(), true, error))
            << error.toStdString();
        // The elements that a signature may cover: a document in a DTE and the set in an envelope.
        const QStringList nombres = {QStringLiteral("Documento"), QStringLiteral("SetDTE")};
        // Asks which element the signature vouches for, and with two references there is no single
        // answer.
        EXPECT_FALSE(ElementoFirmado(doc.Root(), nombres, error));
        EXPECT_TRUE(error.contains(QStringLiteral("tiene 2 referencias"))) << error.toStdString();
    }
}

// A DTE holds a Documento, a settlement invoice (Liquidacion) or an export document (Exportaciones), each signed by
// its issuer: every one is received or refused with its own line, none passed over. The answer to the issuer cannot
// name a settlement's or an export's type, so those two are refused by name and stay out of the received documents.
TEST_F(Recepcion, CadaClaseDeDocumentoDelDTESeRecibeOSeRechazaConSuLinea)
{
    // The first DTE rebuilt as `elemento` of type `tipo` (in IdDoc, the stamp and its CAF), `ajustar` applied, and
    // signed again by the fixture signer over the new element.
    const auto comoClase = [&](const QByteArray& elemento, const QByteArray& tipo,
                               const std::function<QByteArray(const QByteArray&)>& ajustar) {
        // Each call starts from the genuine first DTE, so the kinds do not build on one another.
        const Tramo t = TramoDTE(FSinFirma, 0);
        QByteArray d = FSinFirma.mid(t.Inicio, t.Fin - t.Inicio);
        // Opening tag and closing tag are replaced separately, and the ID follows the type: F20T33
        // becomes F20T43 for type 43.
        d.replace("<Documento ID=\"F20T33\">", "<" + elemento + " ID=\"F20T" + tipo + "\">");
        d.replace("</Documento>", "</" + elemento + ">");
        d.replace("<TipoDTE>33</TipoDTE>", "<TipoDTE>" + tipo + "</TipoDTE>");
        // Replaces all the occurrences, in the stamp's data and in its CAF, so that stamp and
        // document agree on the type.
        d.replace("<TD>33</TD>", "<TD>" + tipo + "</TD>");
        // What the kind needs beyond its name is added before signing, so the signature covers it.
        d = ajustar(d);
        return FirmarSobre(
            Reemplazar(FSinFirma, t, FirmarDTE(d, "ISO-8859-1", Firmante, QString::fromLatin1(elemento))));
    };
    // For the kind that needs no adjustment. With "Documento" and "33" the replacements above put
    // back the same text, so that row tests the rebuilding itself.
    const auto igual = [](const QByteArray& d) { return d; };
    // The beginning of the expected line and not the whole: the rest of the reason is left open.
    struct Clase {
        const char* nombre;
        QByteArray envio;
        QString linea;  // empty: received
    };
    // The two refused kinds are valid for the schema, so the envelope is accepted and the refusal
    // names the element, the type and the folio.
    const Clase clases[] = {
        {"DTE con Documento", comoClase("Documento", "33", igual), {}},
        {"DTE con Liquidacion",
         comoClase("Liquidacion", "43",
                   [](QByteArray d) {
                       // Each settled line names the kind of document it settles.
                       return d.replace("</NroLinDet>", "</NroLinDet><TpoDocLiq>33</TpoDocLiq>");
                   }),
         QStringLiteral("T43F20: DTE No Recibido - La liquidación-factura (elemento Liquidacion) tipo 43 folio 20 no "
                        "se recibe: ")},
        {"DTE con Exportaciones",
         comoClase("Exportaciones", "110",
                   [](const QByteArray& d) {
                       // In dollars, exempt only.
                       return Reemplazar(d, Buscar(d, "<Totales>", "</Totales>"),
                                         "<Totales><TpoMoneda>DOLAR USA</TpoMoneda><MntExe>6845</MntExe>"
                                         "<MntTotal>6845</MntTotal></Totales>");
                   }),
         QStringLiteral("T110F20: DTE No Recibido - El documento de exportación (elemento Exportaciones) tipo 110 "
                        "folio 20 no se recibe: ")},
    };
    for (const Clase& c : clases) {
        SCOPED_TRACE(c.nombre);
        // The row with a Documento is a genuine envelope and not a seed worth keeping, so just the
        // refused kinds are written.
        if (!c.linea.isEmpty())
            EscribirFixture(c.nombre, c.envio);
        TDocumentos docs;
        const TResultadoRecepcion r = RecibirEnvioProveedor(c.envio, docs, FConfig);
        const std::string fallas = r.Fallas.join(u'\n').toStdString();
        ASSERT_EQ(r.EstadoEnvio, ereRecibidoConforme) << fallas;
        // Counts the DTEs found in the envelope, including the one that does not enter `docs`.
        // Compare this with docs.Count() to notice documents that were refused by kind.
        EXPECT_EQ(r.Documentos, 2);
        // The second DTE, a genuine Documento, is received whatever the first one is.
        ASSERT_EQ(docs.Count(), c.linea.isEmpty() ? 2 : 1) << fallas;
        // Addressed from the end, since the first DTE is missing from the list in the refused
        // rows.
        const TDocumento& segundo = *docs.GetDocumento(docs.Count() - 1);
        EXPECT_EQ(segundo.cabecera.idDoc.folio, 21);
        EXPECT_TRUE(DocumentoRecibido(docs, segundo)) << segundo.motivoRechazo.toStdString();
        if (c.linea.isEmpty()) {
            EXPECT_TRUE(r.Correcto()) << fallas;
            EXPECT_TRUE(DocumentoRecibido(docs, *docs.GetDocumento(0))) << fallas;
        } else {
            EXPECT_FALSE(r.Correcto());
            // The refused DTE is counted although it has no entry in the list of documents.
            EXPECT_EQ(r.NoRecibidos, 1);
            // One line for it and none for its neighbour.
            ASSERT_EQ(r.Fallas.size(), 1) << fallas;
            EXPECT_TRUE(r.Fallas.first().startsWith(c.linea)) << fallas;
        }
    }
}

// Follows the totals through the round trip of writing, signing, receiving and reading back.
TEST_F(Recepcion, LosTotalesRecibidosSonLosDelDocumento)
{
    TDocumentos docs;
    // The temporary result is enough here, as `docs` holds what is compared.
    ASSERT_TRUE(RecibirEnvioProveedor(FGenuino, docs, FConfig).Correcto());
    ASSERT_EQ(docs.Count(), FDocs.Count());
    for (int i = 0; i < docs.Count(); ++i) {
        // The sent totals may have decimals, whereas the XML is written in whole pesos, hence the
        // rounding on this side.
        const TTotales& enviado = FDocs.GetDocumento(i)->cabecera.totales;
        const TTotales& recibido = docs.GetDocumento(i)->cabecera.totales;
        // A VAT that was not read would be 0; this keeps the comparison below from passing on two
        // empty amounts.
        EXPECT_NE(recibido.iva, 0.0);
        EXPECT_EQ(recibido.iva, std::round(enviado.iva));
        EXPECT_EQ(recibido.mntNeto, std::round(enviado.mntNeto));
        EXPECT_EQ(recibido.mntTotal, std::round(enviado.mntTotal));
    }
}

// Genuine documents of the kinds a supplier sends (exempt lines, additional taxes, VAT the buyer retains) are
// received; the same document re-signed by a holder of a trusted certificate with its net amount changed (the stamp
// binds the total only) is not, nor one whose net amount went to the exempt one, which keeps the sum, nor one whose
// total keeps its value with a part standing for another (VAT without its net or its rate, an optional amount or a
// code of unknown weight as the balance, the purchase invoice's retention on an invoice, the VAT moved past the
// rounding of lines without amounts), nor one whose amounts lean on what it adds or leaves out (a margin of 0 beside
// a VAT, a net amount without its VAT, the total alone, lines of one peso, pairs of one-cent global discounts and
// surcharges, twenty codes of unknown weight).
TEST_F(Recepcion, LosMontosDeCadaDocumentoDebenCuadrar)
{
    // A second set of documents, apart from the fixture's two, with an exempt line, two additional
    // taxes and a retention among them.
    TDocumentos enviados;
    enviados.Sistema = &FSistema;
    // Adds an invoice of three lines. `ajustar` runs before the amounts are computed, so a line
    // marked exempt there enters the exempt total and not the net one.
    const auto agregar = [&](qint32 folio, const std::function<void(TDocumento&)>& ajustar) {
        TDocumento& d = *enviados.AddDocumento();
        LlenarDocumento(d, 33, folio, 3);
        ajustar(d);
        // Leaves the totals ready for `impuesto`, which reads the net amount and must therefore be
        // called afterwards.
        TCalculadorFacturaElectronica().RecalcularImportes(d);
    };
    // Adds a tax to a finished document and corrects the total by hand. With a net amount of
    // 10000, 10 % and a sign of 1, it adds 1000 to the total; with a sign of -1 it takes that much
    // off.
    const auto impuesto = [](TDocumento& d, const char* tipo, double tasa, double signo) {
        TImpuestoAdicionalyRetencion& i =
            *d.cabecera.totales.impuestosAdicionalesYRetenciones.AddImpuestoAdicionalyRetencion();
        i.tipoImp = QLatin1String(tipo);
        i.tasaImp = tasa;
        // Rounded to whole pesos like the amounts of the XML, so that the parts and the total
        // still agree after writing.
        i.montoImp = std::round(d.cabecera.totales.mntNeto * tasa / 100);
        // An additional tax is paid on top of the total, a retention is taken off it.
        d.cabecera.totales.mntTotal += signo * i.montoImp;
    };
    // Marks the second line as exempt, setting both the flag and the code, with no VAT on it.
    agregar(30, [](TDocumento& d) {
        TDetalle& l = *d.detalles.GetDetalle(1);
        l.esExento = true;
        l.indExe = 1;
        l.PorcIVA = 0;
    });
    agregar(31, [](TDocumento&) {});
    agregar(32, [](TDocumento&) {});
    // Both taxes of this invoice are worked out on its net amount and not one on top of the other.
    impuesto(*enviados.GetDocumento(1), "27", 10, 1);   // soft drinks
    impuesto(*enviados.GetDocumento(1), "271", 18, 1);  // sugared soft drinks
    impuesto(*enviados.GetDocumento(2), "32", 8, -1);   // VAT retained on livestock
    // Written with the amounts as set here.
    TDTEXMLAdapter a{QString(), QString()};
    // Without this the writer would recompute the totals and the taxes placed by hand would not
    // decide what is written.
    a.SetEsDulan(true);
    QString xml;
    QString error;
    ASSERT_TRUE(a.Fill(enviados, xml, error)) << error.toStdString();
    QByteArray envio = EncodeCp1252(xml);
    envio.replace("<RutReceptor>60803000-K</RutReceptor>", "<RutReceptor>77777777-7</RutReceptor>");
    const QByteArray sinFirma = SinFirmaDelSobre(envio);
    // The rows below change exempt and retained amounts. These two checks stop the test if the
    // writer left them out, since the rows would then prove nothing.
    ASSERT_TRUE(sinFirma.contains("<MntExe>")) << "exempt line";
    ASSERT_TRUE(sinFirma.contains("<TipoImp>32</TipoImp>"));

    // Reads from the unsigned envelope of this test, not from the fixture's.
    const auto dte = [&](int i) {
        const Tramo t = TramoDTE(sinFirma, i);
        return sinFirma.mid(t.Inicio, t.Fin - t.Inicio);
    };
    // Gives the number between two tags. The opening tag takes the name plus 2 characters and the
    // closing one the name plus 3, so twice the name plus 5 comes off the length: in
    // <IVA>190</IVA>, 14 - 6 - 5 leaves the 3 digits.
    const auto valor = [](const QByteArray& d, const QByteArray& tag) {
        const Tramo v = Buscar(d, "<" + tag + ">", "</" + tag + ">");
        return d.mid(v.Inicio + tag.size() + 2, v.Fin - v.Inicio - 2 * tag.size() - 5).toLongLong();
    };
    // Each one re-signed by the fixture signer, whom the recognised authorities know.
    const auto reFirmado = [&](int i, const std::function<QByteArray(const QByteArray&)>& cambiar) {
        // Changes document i, signs it and then the envelope. The signatures are in order in each
        // row, which leaves the amounts as the reason for a refusal.
        return FirmarSobre(Reemplazar(sinFirma, TramoDTE(sinFirma, i), FirmarDTE(cambiar(dte(i)))));
    };
    // The genuine amounts of the first document, from which the rows and their expected reasons
    // are computed. The reasons thus follow the fixture if its prices change.
    const QByteArray primero = dte(0);
    const qint64 neto = valor(primero, "MntNeto");
    const qint64 exento = valor(primero, "MntExe");
    const qint64 iva = valor(primero, "IVA");
    const qint64 total = valor(primero, "MntTotal");
    struct Caso {
        const char* nombre;
        QByteArray envio;
        // One state per document of the envelope: the neighbours of the altered one must still be
        // received.
        QList<TEstadoRecepDTE> documentos;
        QString motivo;
    };
    const Caso casos[] = {
        {"genuinos", FirmarSobre(sinFirma), {erdRecibidoOK, erdRecibidoOK, erdRecibidoOK}, {}},
        {"neto cambiado",
         reFirmado(0,
                   [](const QByteArray& d) {
                       // The other amounts and the stamped total stay, so the parts add up to less
                       // than the total.
                       return CambiarValor(d, Tramo{0, d.size()}, "MntNeto", "1");
                   }),
         {erdErrorIndefinido, erdRecibidoOK, erdRecibidoOK},
         QStringLiteral("Los montos del documento no cuadran: neto 1 + exento %1 + IVA %2 + impuestos adicionales 0 - "
                        "IVA retenido 0 suman %3 y el total es %4.")
             .arg(exento)
             .arg(iva)
             .arg(1 + exento + iva)
             .arg(total)},
        {"neto pasado a exento",
         reFirmado(0,
                   [&](const QByteArray& d) {
                       // With a net amount of 100 and an exempt one of 50, the pair becomes 1 and
                       // 149, which still adds up to 150. The total is right, and the VAT gives
                       // the change away, being far more than 19 % of 1.
                       const QByteArray e = CambiarValor(d, Tramo{0, d.size()}, "MntNeto", "1");
                       return CambiarValor(e, Tramo{0, e.size()}, "MntExe", QByteArray::number(exento + neto - 1));
                   }),
         {erdErrorIndefinido, erdRecibidoOK, erdRecibidoOK},
         QStringLiteral("El IVA del documento (%1) no es el 19 % de su monto neto (1)").arg(iva)},
        {"retención sumada al total",
         reFirmado(2,
                   [](const QByteArray& d) {
                       // The retention's amount moved from the retained side (as a specific tax, whose rate the
                       // law does not fix): the issuer adds VAT nobody paid.
                       return CambiarValor(d, Tramo{0, d.size()}, "TipoImp", "28");
                   }),
         {erdRecibidoOK, erdRecibidoOK, erdErrorIndefinido},
         QStringLiteral("impuestos adicionales")},
    };
    // The second document's totals (its stamp binds the total alone) rewritten, each part standing for another.
    const QByteArray segundo = dte(1);
    // Net, VAT and total of the second document, the one whose stamp will be kept while its totals
    // are rewritten.
    const qint64 neto1 = valor(segundo, "MntNeto");
    const qint64 iva1 = valor(segundo, "IVA");
    const qint64 total1 = valor(segundo, "MntTotal");
    // Replaces the content of Totales as a whole, so a row states all the amounts of its document
    // and none is left over from the genuine one. The lines stay unless the row changes them.
    const auto conTotales = [&](const QString& totales) {
        return reFirmado(1, [&](const QByteArray& d) {
            return Reemplazar(d, Buscar(d, "<Totales>", "</Totales>"), "<Totales>" + totales.toLatin1() + "</Totales>");
        });
    };
    // The net amount that, with 19 % on top, gives the stamped total. For 11900 that is 10000, and
    // the row on code 15 then puts 1900 as exempt, VAT and retention: 10000 + 1900 + 1900 - 1900
    // is 11900 again.
    const qint64 netoDelTotal = std::llround(total1 / 1.19);
    // A VAT of half the total, far beyond what a net amount of 1 could bear, for the row with a
    // margin of 0.
    const qint64 ivaGrande = total1 / 2;
    // In these rows the parts are chosen around the stamped total, so adding them up is not enough
    // to refuse the document. Each one must be caught by the relation that an amount has to what
    // it is computed from, and the expected reason shows which relation that was.
    const Caso refirmados[] = {
        {"IVA sin neto",
         conTotales(QStringLiteral("<MntExe>%1</MntExe><TasaIVA>19</TasaIVA><IVA>%2</IVA><MntTotal>%3</MntTotal>")
                        .arg(total1 - iva1)
                        .arg(iva1)
                        .arg(total1)),
         {erdRecibidoOK, erdErrorIndefinido, erdRecibidoOK},
         QStringLiteral("sin monto neto (MntNeto)")},
        {"IVA sin su tasa",
         conTotales(QStringLiteral("<MntNeto>1</MntNeto><MntExe>%1</MntExe><IVA>%2</IVA><MntTotal>%3</MntTotal>")
                        .arg(total1 - iva1 - 1)
                        .arg(iva1)
                        .arg(total1)),
         {erdRecibidoOK, erdErrorIndefinido, erdRecibidoOK},
         QStringLiteral("sin la tasa del IVA (TasaIVA)")},
        {"código 54 como saldo",
         conTotales(QStringLiteral("<MntNeto>1</MntNeto><TasaIVA>19</TasaIVA><IVA>0</IVA><ImptoReten><TipoImp>54"
                                   "</TipoImp><MontoImp>%1</MontoImp></ImptoReten><MntTotal>%2</MntTotal>")
                        .arg(total1 - 1)
                        .arg(total1)),
         {erdRecibidoOK, erdErrorIndefinido, erdRecibidoOK},
         QStringLiteral("El impuesto código 54 (ImptoReten) de %1 no se sabe si se suma al total").arg(total1 - 1)},
        {"IVA no retenido como saldo",
         conTotales(QStringLiteral("<MntNeto>1</MntNeto><TasaIVA>19</TasaIVA><IVA>0</IVA><IVANoRet>%1</IVANoRet>"
                                   "<MntTotal>%2</MntTotal>")
                        .arg(total1 - 1)
                        .arg(total1)),
         {erdRecibidoOK, erdErrorIndefinido, erdRecibidoOK},
         QStringLiteral("IVA no retenido (IVANoRet %1) sin una retención de IVA").arg(total1 - 1)},
        {"garantía de envases como saldo",
         conTotales(QStringLiteral("<MntNeto>1</MntNeto><TasaIVA>19</TasaIVA><IVA>0</IVA><GrntDep>%1</GrntDep>"
                                   "<MntTotal>%2</MntTotal>")
                        .arg(total1 - 1)
                        .arg(total1)),
         {erdRecibidoOK, erdErrorIndefinido, erdRecibidoOK},
         QStringLiteral("La garantía por depósito de envases (GrntDep %1)").arg(total1 - 1)},
        {"retención de la factura de compra con su monto como exento",
         conTotales(QStringLiteral("<MntNeto>%1</MntNeto><MntExe>%2</MntExe><TasaIVA>19</TasaIVA><IVA>%2</IVA>"
                                   "<ImptoReten><TipoImp>15</TipoImp><TasaImp>19</TasaImp><MontoImp>%2</MontoImp>"
                                   "</ImptoReten><MntTotal>%3</MntTotal>")
                        .arg(netoDelTotal)
                        .arg(total1 - netoDelTotal)
                        .arg(total1)),
         {erdRecibidoOK, erdErrorIndefinido, erdRecibidoOK},
         QStringLiteral("El código de impuesto 15 (ImptoReten) es propio de los documentos tipo 45, 46")},
        {"IVA +2 y neto -2 con cuatro líneas vacías",
         reFirmado(1,
                   [&](const QByteArray& d) {
                       // Two pesos move from the net amount to the VAT and the sum stays the same.
                       QByteArray e = CambiarValor(d, Tramo{0, d.size()}, "MntNeto", QByteArray::number(neto1 - 2));
                       e = CambiarValor(e, Tramo{0, e.size()}, "IVA", QByteArray::number(iva1 + 2));
                       QByteArray vacias;
                       // Numbers 4 to 7, as the document already has three lines. They carry an
                       // amount of 0: the tolerance for rounding must not grow with the number of
                       // lines.
                       for (int i = 4; i <= 7; ++i)
                           vacias += "<Detalle><NroLinDet>" + QByteArray::number(i) +
                                     "</NroLinDet><NmbItem>Linea</NmbItem><MontoItem>0</MontoItem></Detalle>";
                       // "</Detalle>" has 10 characters, so the lines go right behind the last
                       // one, where the schema expects them.
                       return e.insert(e.lastIndexOf("</Detalle>") + 10, vacias);
                   }),
         {erdRecibidoOK, erdErrorIndefinido, erdRecibidoOK},
         QStringLiteral("El IVA del documento (%1) no es el 19 % de su monto neto (%2)").arg(iva1 + 2).arg(neto1 - 2)},
        {"IVA con un margen de comercialización 0",
         conTotales(QStringLiteral("<MntNeto>1</MntNeto><MntExe>%1</MntExe><MntMargenCom>0</MntMargenCom><TasaIVA>19"
                                   "</TasaIVA><IVA>%2</IVA><MntTotal>%3</MntTotal>")
                        .arg(total1 - 1 - ivaGrande)
                        .arg(ivaGrande)
                        .arg(total1)),
         {erdRecibidoOK, erdErrorIndefinido, erdRecibidoOK},
         QStringLiteral("El IVA del documento (%1) no es el 19 % de su monto neto (1), que es 0.").arg(ivaGrande)},
        {"neto y tasa sin IVA",
         conTotales(QStringLiteral("<MntNeto>%1</MntNeto><TasaIVA>19</TasaIVA><MntTotal>%1</MntTotal>").arg(total1)),
         {erdRecibidoOK, erdErrorIndefinido, erdRecibidoOK},
         QStringLiteral("El documento tipo 33 informa monto neto (%1) y no informa su IVA (IVA).").arg(total1)},
        {"solo el total",
         conTotales(QStringLiteral("<MntTotal>%1</MntTotal>").arg(total1)),
         {erdRecibidoOK, erdErrorIndefinido, erdRecibidoOK},
         QStringLiteral("informa solo su total (MntTotal %1)").arg(total1)},
        {"IVA +2 y neto -2 con líneas de un peso",
         reFirmado(1,
                   [&](const QByteArray& d) {
                       // The same shift of two pesos as in the row on empty lines, now with lines
                       // that account for the lower net amount.
                       QByteArray e = CambiarValor(d, Tramo{0, d.size()}, "MntNeto", QByteArray::number(neto1 - 2));
                       e = CambiarValor(e, Tramo{0, e.size()}, "IVA", QByteArray::number(iva1 + 2));
                       // The first line ten pesos less, eight lines of one peso more.
                       const Tramo linea = Buscar(e, "<MontoItem>", "</MontoItem>");
                       // 11 is the length of <MontoItem> and 23 that of both tags together, which
                       // leaves the digits.
                       const qint64 monto = e.mid(linea.Inicio + 11, linea.Fin - linea.Inicio - 23).toLongLong();
                       // Ten pesos less here and eight lines of one peso below make -2, exactly
                       // the change in the net amount. The lines therefore agree with it, and the
                       // VAT is what remains wrong.
                       e = Reemplazar(e, linea, "<MontoItem>" + QByteArray::number(monto - 10) + "</MontoItem>");
                       QByteArray pesos;
                       for (int i = 4; i <= 11; ++i)
                           pesos += "<Detalle><NroLinDet>" + QByteArray::number(i) +
                                    "</NroLinDet><NmbItem>Linea</NmbItem><MontoItem>1</MontoItem></Detalle>";
                       // Placed behind the document's own lines, with numbers that continue
                       // theirs.
                       return e.insert(e.lastIndexOf("</Detalle>") + 10, pesos);
                   }),
         {erdRecibidoOK, erdErrorIndefinido, erdRecibidoOK},
         QStringLiteral("El IVA del documento (%1) no es el 19 % de su monto neto (%2)").arg(iva1 + 2).arg(neto1 - 2)},
        {"neto -2 como exento con pares de descuentos y recargos de un centavo",
         reFirmado(1,
                   [&](const QByteArray& d) {
                       // Two pesos go from net to exempt. The sum does not change, and neither
                       // does the VAT: rounding could hide so small a difference, so the lines
                       // have to show it.
                       QByteArray e = CambiarValor(d, Tramo{0, d.size()}, "MntNeto", QByteArray::number(neto1 - 2));
                       // A document has one exempt amount at most: it is overwritten if present
                       // and otherwise inserted right behind MntNeto, whose closing tag is 10
                       // characters long.
                       if (e.contains("<MntExe>"))
                           e = CambiarValor(e, Tramo{0, e.size()}, "MntExe", "2");
                       else
                           e.insert(e.indexOf("</MntNeto>") + 10, "<MntExe>2</MntExe>");
                       QByteArray pares;
                       // Odd numbers are discounts and even ones surcharges, six of each, so they
                       // cancel out. They bring twelve more roundings into the sum, which must not
                       // widen what is tolerated.
                       for (int i = 1; i <= 12; ++i)
                           pares += "<DscRcgGlobal><NroLinDR>" + QByteArray::number(i) + "</NroLinDR><TpoMov>" +
                                    (i % 2 ? "D" : "R") +
                                    "</TpoMov><TpoValor>$</TpoValor><ValorDR>0.01</ValorDR>"
                                    "</DscRcgGlobal>";
                       // Global discounts and surcharges follow the lines in the document.
                       return e.insert(e.lastIndexOf("</Detalle>") + 10, pares);
                   }),
         {erdRecibidoOK, erdErrorIndefinido, erdRecibidoOK},
         QStringLiteral("suman %1 y el monto neto del documento es %2.").arg(neto1).arg(neto1 - 2)},
        {"veinte códigos de peso desconocido",
         conTotales([&] {
             // Codes 54 and 55 alternate with amounts from 1 to 20. Whether they add to the total
             // or come off it is not known, and with so many of them some choice of signs would
             // make up almost any difference. The document is refused at the first one, code 54
             // with an amount of 1.
             QString codigos;
             for (int i = 0; i < 20; ++i)
                 codigos += QStringLiteral("<ImptoReten><TipoImp>%1</TipoImp><TasaImp>1</TasaImp><MontoImp>%2"
                                           "</MontoImp></ImptoReten>")
                                .arg(i % 2 ? 55 : 54)
                                .arg(i + 1);
             // The net amount is 3 pesos short, which such a choice of signs could have made up.
             return QStringLiteral("<MntNeto>%1</MntNeto><TasaIVA>19</TasaIVA><IVA>%2</IVA>%3<MntTotal>%4</MntTotal>")
                 .arg(neto1 - 3)
                 .arg(iva1)
                 .arg(codigos)
                 .arg(total1);
         }()),
         {erdRecibidoOK, erdErrorIndefinido, erdRecibidoOK},
         QStringLiteral("El impuesto código 54 (ImptoReten) de 1 no se sabe si se suma al total")},
    };
    // Both tables go through the same loop. Pointers suffice, because the arrays live until the
    // end of the test.
    std::vector<const Caso*> todos;
    for (const Caso& c : casos)
        todos.push_back(&c);
    for (const Caso& c : refirmados)
        todos.push_back(&c);
    for (const Caso* caso : todos) {
        const Caso& c = *caso;
        SCOPED_TRACE(c.nombre);
        TDocumentos docs;
        const TResultadoRecepcion r = RecibirEnvioProveedor(c.envio, docs, FConfig);
        // The envelope is in order in each row, the altered ones included.
        EXPECT_EQ(r.EstadoEnvio, ereRecibidoConforme) << r.Fallas.join(u'\n').toStdString();
        ASSERT_EQ(docs.Count(), c.documentos.size()) << r.Fallas.join(u'\n').toStdString();
        for (int i = 0; i < docs.Count(); ++i) {
            const TDocumento& d = *docs.GetDocumento(i);
            EXPECT_EQ(d.estadoRecepcionDTE, QString::number(int(c.documentos[i])))
                << "documento " << i << ": " << d.motivoRechazo.toStdString();
            // A received document has no reason to compare, so the text is checked on the refused
            // one.
            if (c.documentos[i] != erdRecibidoOK) {
                EXPECT_TRUE(d.motivoRechazo.contains(c.motivo)) << d.motivoRechazo.toStdString();
            }
        }
    }
}

// Documents we issue with VAT the buyer retains (in full, in part, beside an additional tax), their totals recomputed
// by the writer as it does for every document, pass our own reception's amount check with the total the authority
// expects: the retained VAT taken off it, the additional tax added. The retentions of the purchase invoice (15, 16)
// go on credit notes of one; on an invoice the authority's table of codes does not admit them.
TEST_F(Recepcion, ElIvaRetenidoQueEmitimosCuadraAlRecibirlo)
{
    // A code and its rate; the amount is computed below from the net amount.
    struct Impuesto {
        const char* tipo;
        double tasa;
    };
    // What one document carries and the state it must come back with.
    struct Emitido {
        int tipo;
        std::vector<Impuesto> impuestos;
        TEstadoRecepDTE estado;
    };
    // Codes 15 and 16 depend on what the note corrects, so the type alone does not decide whether
    // they are admitted. The last row uses the same code 15 as the first, on an invoice, and is
    // refused.
    const std::vector<Emitido> emitidos = {
        {61, {{"15", 19}}, erdRecibidoOK},              // retained in full, on a note of a purchase invoice
        {61, {{"16", 10}, {"27", 10}}, erdRecibidoOK},  // retained in part, and a soft-drinks tax
        {33, {{"32", 8}}, erdRecibidoOK},               // retained on livestock
        {33, {{"15", 19}}, erdErrorIndefinido},         // the purchase invoice's retention on an invoice
    };
    TDocumentos enviados;
    enviados.Sistema = &FSistema;
    // The totals expected after the writer has recomputed them, in the order of the documents.
    std::vector<double> totales;
    // The folios start at 40 so that they differ from those of the fixture.
    for (qint32 i = 0; i < qint32(emitidos.size()); ++i) {
        const int tipo = emitidos[i].tipo;
        TDocumento& d = *enviados.AddDocumento();
        LlenarDocumento(d, tipo, 40 + i, 3);
        // Makes the note refer to a purchase invoice (46). Without this, codes 15 and 16 would not
        // be admitted on it.
        if (tipo == 61)
            d.informacionesReferencias.GetInformacionReferencia(0)->tpoDocRef = QStringLiteral("46");
        // The net amount the writer will compute, for the taxes' amounts as an adapter brings them.
        TDocumento copia;
        LlenarDocumento(copia, tipo, 40 + i, 3);
        // Worked out on a twin, so the document handed to the writer still has its totals to be
        // computed.
        TCalculadorFacturaElectronica().RecalcularImportes(copia);
        const TTotales& c = copia.cabecera.totales;
        double total = c.mntNeto + c.iva;
        // The expected total starts from net plus VAT and takes in each tax with its sign.
        for (const Impuesto& imp : emitidos[i].impuestos) {
            TImpuestoAdicionalyRetencion& r =
                *d.cabecera.totales.impuestosAdicionalesYRetenciones.AddImpuestoAdicionalyRetencion();
            r.tipoImp = QLatin1String(imp.tipo);
            r.tasaImp = imp.tasa;
            // Each amount is rounded by itself before it enters the total, as it will be in the
            // XML.
            r.montoImp = std::round(c.mntNeto * imp.tasa / 100);
            // Among the codes used here, 27 is the one that adds to the total; 15, 16 and 32 are
            // retentions and come off it.
            total += QByteArray(imp.tipo) == "27" ? r.montoImp : -r.montoImp;
        }
        totales.push_back(total);
    }
    TDTEXMLAdapter a{QString(), QString()};
    QString xml;
    QString error;
    ASSERT_TRUE(a.Fill(enviados, xml, error)) << error.toStdString();
    QByteArray envio = EncodeCp1252(xml);
    envio.replace("<RutReceptor>60803000-K</RutReceptor>", "<RutReceptor>77777777-7</RutReceptor>");
    // Shows that the writer kept the retention, without which the totals would agree for the wrong
    // reason.
    ASSERT_TRUE(envio.contains("<TipoImp>15</TipoImp>"));

    TDocumentos docs;
    const TResultadoRecepcion r = RecibirEnvioProveedor(FirmarSobre(SinFirmaDelSobre(envio)), docs, FConfig);
    EXPECT_EQ(r.EstadoEnvio, ereRecibidoConforme) << r.Fallas.join(u'\n').toStdString();
    ASSERT_EQ(docs.Count(), int(emitidos.size())) << r.Fallas.join(u'\n').toStdString();
    for (int i = 0; i < docs.Count(); ++i) {
        const TDocumento& d = *docs.GetDocumento(i);
        EXPECT_EQ(d.estadoRecepcionDTE, QString::number(int(emitidos[i].estado)))
            << "documento " << i << ": " << d.motivoRechazo.toStdString();
        // Compared for the refused document as well: its total is read even though its code is not
        // admitted.
        EXPECT_EQ(d.cabecera.totales.mntTotal, totales[i]) << "documento " << i;
    }
    // Index 3 is the invoice with code 15. The reason must be the code and not an amount, as its
    // sums are correct.
    EXPECT_TRUE(docs.GetDocumento(3)->motivoRechazo.startsWith(
        QStringLiteral("El código de impuesto 15 (ImptoReten) es propio de los documentos tipo 45, 46")))
        << docs.GetDocumento(3)->motivoRechazo.toStdString();
}

// Two tax rows of one SII code (two rates of the company's tax table that the authority knows by one code, each on
// the lines of its own articles) are written as one entry with their sum, and our own reception receives it; rows
// of one code at different rates leave the entry without a rate.
TEST_F(Recepcion, DosFilasDeUnCodigoSeEscribenEnUnaEntradaQueSeRecibe)
{
    TDocumentos enviados;
    enviados.Sistema = &FSistema;
    // A row of the company's tax table as it reaches the writer: one code may come in several
    // rows.
    struct Fila {
        const char* codigo;
        double tasa;
        double monto;
    };
    // Lines of 1251 and 4501 (net): code 27 at 10 % of each, and a second document with code 28 at two rates.
    const std::vector<std::vector<Fila>> documentos = {
        {{"27", 10, 125}, {"27", 10, 450.1}},
        {{"28", 5, 62.55}, {"28", 7, 315}},
    };
    for (qint32 i = 0; i < qint32(documentos.size()); ++i) {
        // Two invoices, folios 60 and 61, with as many lines as there are rows, so that line and
        // row can be paired by index.
        TDocumento& d = *enviados.AddDocumento();
        LlenarDocumento(d, 33, 60 + i, 2);
        // Each line names the code it carries. Without that, the reception would have no base in
        // the lines for the amount of the tax.
        for (int l = 0; l < d.detalles.Count(); ++l)
            d.detalles.GetDetalle(l)->codigosImpuestosAdic.AddCodigoImpuestoAdic()->codImpAdic =
                QLatin1String(documentos[size_t(i)][size_t(l)].codigo);
        // The rows are handed over separately, with decimals; merging them is left to the writer.
        for (const Fila& f : documentos[size_t(i)]) {
            TImpuestoAdicionalyRetencion& r =
                *d.cabecera.totales.impuestosAdicionalesYRetenciones.AddImpuestoAdicionalyRetencion();
            r.tipoImp = QLatin1String(f.codigo);
            r.tasaImp = f.tasa;
            r.montoImp = f.monto;
        }
    }
    TDTEXMLAdapter a{QString(), QString()};
    QString xml;
    QString error;
    ASSERT_TRUE(a.Fill(enviados, xml, error)) << error.toStdString();
    QByteArray envio = EncodeCp1252(xml);
    envio.replace("<RutReceptor>60803000-K</RutReceptor>", "<RutReceptor>77777777-7</RutReceptor>");
    // The writer puts each element on a line of its own.
    const QByteArray plano = QByteArray(envio).replace("\r\n", "");
    // One entry per document, although four rows went in.
    EXPECT_EQ(plano.count("<ImptoReten>"), 2);
    EXPECT_TRUE(
        plano.contains("<ImptoReten><TipoImp>27</TipoImp><TasaImp>10</TasaImp><MontoImp>575</MontoImp></ImptoReten>"));
    // 62.55 and 315 make 377.55, written as 378. With rates of 5 and 7 there is no single rate to
    // state, so the element is absent. In the first document, 125 and 450.1 make 575.1, written as
    // 575 with its common rate of 10.
    EXPECT_TRUE(plano.contains("<ImptoReten><TipoImp>28</TipoImp><MontoImp>378</MontoImp></ImptoReten>"));

    TDocumentos docs;
    const TResultadoRecepcion r = RecibirEnvioProveedor(FirmarSobre(SinFirmaDelSobre(envio)), docs, FConfig);
    EXPECT_TRUE(r.Correcto()) << r.Fallas.join(u'\n').toStdString();
    ASSERT_EQ(docs.Count(), 2);
    // Net 1251 + 4501 = 5752, VAT of 19 % on it 1092.88, rounded to 1093, and the merged tax of
    // 575: 7420.
    EXPECT_EQ(docs.GetDocumento(0)->cabecera.totales.mntTotal, 5752 + 1093 + 575);
}

// What a supplier's document declares about itself, re-signed by a holder of a trusted certificate with the stamped
// total kept: each shape is refused naming the amounts that disagree, beside its genuine counterpart (the same
// document with amounts that agree, re-signed the same way), which is received. The amounts are built on the stamped
// total, the rest going to an exempt line.
TEST_F(Recepcion, CadaMontoQueElDocumentoDeclaraCuadraConLoQueLoForma)
{
    // An invoice, a dispatch guide and a credit note, in this order: the cases refer to them by
    // index 0, 1 and 2.
    TDocumentos enviados;
    enviados.Sistema = &FSistema;
    LlenarDocumento(*enviados.AddDocumento(), 33, 50, 2);
    LlenarDocumento(*enviados.AddDocumento(), 52, 7, 2);
    TDocumento& nota = *enviados.AddDocumento();
    LlenarDocumento(nota, 61, 10, 2);
    // The note is made to correct a settlement invoice (43), the one kind of correction in which
    // commissions are admitted.
    nota.informacionesReferencias.GetInformacionReferencia(0)->tpoDocRef = QStringLiteral("43");
    TDTEXMLAdapter a{QString(), QString()};
    QString xml;
    QString error;
    ASSERT_TRUE(a.Fill(enviados, xml, error)) << error.toStdString();
    QByteArray envio = EncodeCp1252(xml);
    envio.replace("<RutReceptor>60803000-K</RutReceptor>", "<RutReceptor>77777777-7</RutReceptor>");
    const QByteArray sinFirma = SinFirmaDelSobre(envio);
    {
        // The three documents must be received as written before any is altered. Otherwise a
        // refusal below could come from the starting point.
        TDocumentos docs;
        const TResultadoRecepcion r = RecibirEnvioProveedor(FirmarSobre(sinFirma), docs, FConfig);
        ASSERT_TRUE(r.Correcto()) << r.Fallas.join(u'\n').toStdString();
    }

    const auto dte = [&](int i) {
        const Tramo t = TramoDTE(sinFirma, i);
        return sinFirma.mid(t.Inicio, t.Fin - t.Inicio);
    };
    // Reads the stamped total of a document. The opening tag has 10 characters and both tags
    // together 21.
    const auto total = [&](int i) {
        const QByteArray d = dte(i);
        const Tramo v = Buscar(d, "<MntTotal>", "</MntTotal>");
        return d.mid(v.Inicio + 10, v.Fin - v.Inicio - 21).toLongLong();
    };
    // DTE i with its Totales and lines replaced (the first line keeps its name, which the stamp carries), `ajustar`
    // applied, and re-signed.
    const auto reescrito = [&](int i, const QString& totales, const QString& lineas,
                               const std::function<QByteArray(QByteArray)>& ajustar = nullptr) {
        // The document keeps its heading, references and stamp, while its totals and lines are
        // replaced. Since the stamp is kept, the total and the first line's name must stay the
        // same, or the stamp comparison would refuse the document before its amounts are weighed.
        QByteArray d = dte(i);
        const Tramo nombre = Buscar(d, "<NmbItem>", "</NmbItem>");
        // The complete NmbItem element, tags included, to be put where the new lines say
        // <NmbItem/>.
        const QByteArray primero = d.mid(nombre.Inicio, nombre.Fin - nombre.Inicio);
        d = Reemplazar(d, Buscar(d, "<Totales>", "</Totales>"), "<Totales>" + totales.toLatin1() + "</Totales>");
        // From the first line to the end of the last one, 10 being the length of the closing tag.
        // The lines stand together, so nothing else is lost.
        const qsizetype desde = d.indexOf("<Detalle>");
        const qsizetype hasta = d.lastIndexOf("</Detalle>") + 10;
        // The placeholder is filled here, so that the callers need not know the article's name.
        d.replace(desde, hasta - desde, QByteArray(lineas.toLatin1()).replace("<NmbItem/>", primero));
        // Optional changes outside lines and totals, such as a flag in the heading. They come
        // before signing, so they are covered.
        if (ajustar)
            d = ajustar(d);
        return FirmarSobre(Reemplazar(sinFirma, TramoDTE(sinFirma, i), FirmarDTE(d)));
    };
    const auto linea = [](int nro, qint64 monto, const char* extra = "") {
        return QStringLiteral("<Detalle><NroLinDet>%1</NroLinDet>%3<NmbItem%4><QtyItem>1</QtyItem><PrcItem>%2"
                              "</PrcItem><MontoItem>%2</MontoItem></Detalle>")
            .arg(nro)
            .arg(monto)
            .arg(QString::fromLatin1(extra), nro == 1 ? QStringLiteral("/") : QStringLiteral(">Flete</NmbItem"));
    };
    // The totals are fixed by the stamps, so the documents below are built backwards from them:
    // fixed amounts for the part under test, and the rest on an exempt line.
    const qint64 factura = total(0);
    const qint64 guia = total(1);
    const qint64 notaTotal = total(2);
    // Those fixed amounts must leave something for the exempt line. If the fixture's prices fell,
    // the rests would turn negative and the cases would fail for reasons that have nothing to do
    // with them.
    ASSERT_GT(factura, 5000);

    // Two entries of code 27 at 10 % of the net amount of the line that names it: each at the rate alone.
    const auto conCodigo27 = [&](int entradas) {
        // Net 4000 with VAT of 760, and 400 for each entry. The exempt amount shrinks by 400 when
        // the second entry is added, so the sum is right in both versions and the tax alone is too
        // high: 800 where 10 % of 4000 is 400.
        const qint64 exento = factura - 4000 - 760 - 400 * entradas;
        QString impuestos;
        for (int i = 0; i < entradas; ++i)
            impuestos += QStringLiteral(
                "<ImptoReten><TipoImp>27</TipoImp><TasaImp>10</TasaImp><MontoImp>400</MontoImp></ImptoReten>");
        return reescrito(
            0,
            QStringLiteral("<MntNeto>4000</MntNeto><MntExe>%1</MntExe><TasaIVA>19</TasaIVA><IVA>760</IVA>%2"
                           "<MntTotal>%3</MntTotal>")
                .arg(exento)
                .arg(impuestos)
                .arg(factura),
            linea(1, 4000, "")
                    .replace(QStringLiteral("<MontoItem>"), QStringLiteral("<CodImpAdic>27</CodImpAdic><MontoItem>")) +
                linea(2, exento, "<IndExe>1</IndExe>"));
    };
    // The stamped total on one line of quantity 1 at price 1, or at its own amount.
    const auto lineaAlPrecio = [&](qint64 precio) {
        // Splits the stamped total into net and VAT: 6845 would give 5752 and 1093. The VAT is
        // taken as the difference, so the two add up exactly.
        const qint64 neto = std::llround(factura / 1.19);
        const qint64 iva = factura - neto;
        return reescrito(
            0,
            QStringLiteral("<MntNeto>%1</MntNeto><TasaIVA>19</TasaIVA><IVA>%2</IVA><MntTotal>%3</MntTotal>")
                .arg(neto)
                .arg(iva)
                .arg(factura),
            linea(1, neto).replace(QStringLiteral("<PrcItem>%1").arg(neto), QStringLiteral("<PrcItem>%1").arg(precio)));
    };
    // The constructors' credit on a VAT of 380: 65 % is 247.
    const auto conCredito = [&](qint64 credito) {
        // The credit comes off the total, so it is added to the exempt part: 2000 + 380 - 247 +
        // exempt is the stamped total again. A larger credit thus leaves the sum intact and just
        // exceeds its limit.
        const qint64 exento = factura - 2000 - 380 + credito;
        return reescrito(0,
                         QStringLiteral("<MntNeto>2000</MntNeto><MntExe>%1</MntExe><TasaIVA>19</TasaIVA><IVA>380</IVA>"
                                        "<CredEC>%2</CredEC><MntTotal>%3</MntTotal>")
                             .arg(exento)
                             .arg(credito)
                             .arg(factura),
                         linea(1, 2000) + linea(2, exento, "<IndExe>1</IndExe>"));
    };
    // A guide of gross amounts (MntBruto) with its net amount and no VAT, on one line.
    const auto guiaBruta = [&](qint64 monto) {
        // The guide states the stamped total as net amount, and no VAT. Its line, being gross,
        // must be that amount with 19 % on top: for 1000 the line would be 1190.
        return reescrito(
            1, QStringLiteral("<MntNeto>%1</MntNeto><MntTotal>%1</MntTotal>").arg(guia), linea(1, monto),
            [](QByteArray d) { return d.replace("</IndTraslado>", "</IndTraslado><MntBruto>1</MntBruto>"); });
    };
    // A credit note of a settlement invoice with its commissions (net 1000, VAT `ivaComision`), in the totals and
    // in its Comisiones line.
    const auto notaConComisiones = [&](qint64 ivaComision) {
        // Commissions are deducted from the total, so their net value and VAT are added back to
        // the exempt part. The sum holds for 190 and for 1190, and the second is not 19 % of 1000.
        const qint64 exento = notaTotal - 5000 - 950 + 1000 + ivaComision;
        return reescrito(
            2,
            QStringLiteral("<MntNeto>5000</MntNeto><MntExe>%1</MntExe><TasaIVA>19</TasaIVA><IVA>950</IVA>"
                           "<Comisiones><ValComNeto>1000</ValComNeto><ValComIVA>%2</ValComIVA></Comisiones>"
                           "<MntTotal>%3</MntTotal>")
                .arg(exento)
                .arg(ivaComision)
                .arg(notaTotal),
            linea(1, 5000) + linea(2, exento, "<IndExe>1</IndExe>"), [&](QByteArray d) {
                // Behind the last reference: "</Referencia>" has 13 characters. The Comisiones
                // line repeats the amounts of the totals, so the two places agree with each other.
                const qsizetype tras = d.lastIndexOf("</Referencia>") + 13;
                return d.insert(tras, "<Comisiones><NroLinCom>1</NroLinCom><TipoMovim>C</TipoMovim>"
                                      "<Glosa>Comision de venta</Glosa><ValComNeto>1000</ValComNeto>"
                                      "<ValComExe>0</ValComExe><ValComIVA>" +
                                          QByteArray::number(ivaComision) + "</ValComIVA></Comisiones>");
            });
    };
    // The first line, net 2000 (VAT 380), naming `codigo` (CodImpAdic) when given, with `antes` before its name.
    const auto linea2000 = [&](const char* codigo = nullptr, const char* antes = "") {
        // Quantity 1 at 2000, used by several of the builders below.
        QString l = linea(1, 2000, antes);
        // A null code leaves the line without CodImpAdic, for the cases in which no line names a
        // tax.
        if (codigo)
            l.replace(QStringLiteral("<MontoItem>"),
                      QStringLiteral("<CodImpAdic>%1</CodImpAdic><MontoItem>").arg(QLatin1String(codigo)));
        return l;
    };
    // That line and `otras`, the Totales elements `antes` before the rate, `entre` between the VAT and the total and
    // `tras` after it; an exempt line takes the rest of the stamped total (less `suma`, what `entre` adds to it).
    const auto factura2000 = [&](const QString& linea1, const QString& entre, qint64 suma, const QString& otras = {},
                                 const QString& tras = {}, const QString& antes = {}) {
        // What is left for the exempt line. With a stamped total of 6845 and a tax of 3000 in
        // `entre`, it is 6845 - 2000 - 380 - 3000 = 1465. `suma` has to equal what `entre` adds,
        // or the parts no longer make the total.
        const qint64 exento = factura - 2000 - 380 - suma;
        return reescrito(
            0,
            QStringLiteral("<MntNeto>2000</MntNeto><MntExe>%1</MntExe>%2<TasaIVA>19</TasaIVA><IVA>380</IVA>"
                           "%3<MntTotal>%4</MntTotal>%5")
                .arg(exento)
                .arg(antes, entre)
                .arg(factura)
                .arg(tras),
            linea1 + otras + linea(otras.isEmpty() ? 2 : 3, exento, "<IndExe>1</IndExe>"));
    };
    // A tax entry. The rate is passed as a complete element or left out, because its absence is
    // itself one of the things tested.
    const auto impuesto = [](const char* codigo, qint64 monto, const char* tasa = "") {
        return QStringLiteral("<ImptoReten><TipoImp>%1</TipoImp>%2<MontoImp>%3</MontoImp></ImptoReten>")
            .arg(QLatin1String(codigo), QLatin1String(tasa))
            .arg(monto);
    };
    // Code 28 (a specific tax, without a rate) of 3000 named by the line, in one entry or in two of 1500.
    const auto codigo28 = [&](int entradas) {
        // Both forms declare 3000 in total, so they must get the same answer: how an amount is
        // divided among entries of a code does not matter.
        return factura2000(linea2000("28"),
                           entradas == 1 ? impuesto("28", 3000) : impuesto("28", 1500) + impuesto("28", 1500), 3000);
    };
    // Code 28 as the rest of the total, named by the line or by none.
    const auto codigo28Resto = [&](bool nombrado) {
        // Here the tax takes what the net amount and its VAT leave of the total, with no exempt
        // line. As it has no rate, the one thing that can justify it is a line that names it.
        return reescrito(
            0,
            QStringLiteral("<MntNeto>2000</MntNeto><TasaIVA>19</TasaIVA><IVA>380</IVA>%1<MntTotal>%2</MntTotal>")
                .arg(impuesto("28", factura - 2380))
                .arg(factura),
            linea2000(nombrado ? "28" : nullptr));
    };
    // The line's own trading margin as its retainer's, with the VAT on it (code 14).
    const auto margenDeLinea = [&](qint64 margen) {
        // The VAT on the margin: 190 for 1000 and 3800 for 20000. It is correct in both cases, so
        // the size of the margin beside its line is what is judged.
        const qint64 iva = std::llround(margen * 0.19);
        // Kept in a named variable, because the line builder takes a plain pointer to its bytes.
        const QByteArray retenedor = "<Retenedor><IndAgente>R</IndAgente><MntMargComer>" + QByteArray::number(margen) +
                                     "</MntMargComer></Retenedor>";
        // The margin goes into the totals as well as into the line, and its VAT into the total
        // through `suma`.
        return factura2000(linea2000(nullptr, retenedor.constData()), impuesto("14", iva, "<TasaImp>19</TasaImp>"), iva,
                           {}, {}, QStringLiteral("<MntMargenCom>%1</MntMargenCom>").arg(margen));
    };
    // What is not billed: a line of 400 outside the sale (IndExe 2) and MontoNF.
    const auto noFacturable = [&](qint64 montoNF) {
        // The amount outside the sale does not enter the total, so `suma` is 0 and MontoNF comes
        // after MntTotal. The line carries 400 in both cases, and what varies is the amount
        // declared.
        return factura2000(linea2000(), {}, 0, linea(2, 400, "<IndExe>2</IndExe>"),
                           QStringLiteral("<MontoNF>%1</MontoNF>").arg(montoNF));
    };
    // A line of 3 at USD 1 by the factor 900, its price in pesos `precio`.
    const auto lineaEnDolares = [&](qint64 precio) {
        // Price, amount, net and VAT follow from `precio`, so the pesos agree among themselves
        // also at 90. The line in dollars stays at 3, and by the factor of 900 that is 2700 pesos
        // and not 270.
        const qint64 monto = 3 * precio;
        const qint64 iva = std::llround(monto * 0.19);
        const qint64 exento = factura - monto - iva;
        return reescrito(
            0,
            QStringLiteral("<MntNeto>%1</MntNeto><MntExe>%2</MntExe><TasaIVA>19</TasaIVA><IVA>%3</IVA>"
                           "<MntTotal>%4</MntTotal>")
                .arg(monto)
                .arg(exento)
                .arg(iva)
                .arg(factura),
            QStringLiteral("<Detalle><NroLinDet>1</NroLinDet><NmbItem/><QtyItem>3</QtyItem><PrcItem>%1</PrcItem>"
                           "<OtrMnda><PrcOtrMon>1</PrcOtrMon><Moneda>USD</Moneda><FctConv>900</FctConv>"
                           "<MontoItemOtrMnda>3</MontoItemOtrMnda></OtrMnda><MontoItem>%2</MontoItem></Detalle>")
                    .arg(precio)
                    .arg(monto) +
                linea(2, exento, "<IndExe>1</IndExe>"));
    };
    // The constructors' credit on a VAT of 376: 65 % is 244.4, 244 as the authority rounds it.
    const auto credito376 = [&](qint64 credito) {
        // A net amount of 1979 has a VAT of 376.01, written as 376. The exempt part takes in the
        // credit, so the sum agrees for 244 and for 245.
        const qint64 exento = factura - 1979 - 376 + credito;
        return reescrito(0,
                         QStringLiteral("<MntNeto>1979</MntNeto><MntExe>%1</MntExe><TasaIVA>19</TasaIVA><IVA>376</IVA>"
                                        "<CredEC>%2</CredEC><MntTotal>%3</MntTotal>")
                             .arg(exento)
                             .arg(credito)
                             .arg(factura),
                         linea(1, 1979) + linea(2, exento, "<IndExe>1</IndExe>"));
    };
    // Code 27 at 10 % of the line that names it (200) in two entries of 100, one with its rate and one without, in
    // either order.
    const auto codigo27SinYConTasa = [&](bool sinTasaPrimero) {
        // One entry without and one with its rate, 100 each. Together they are 10 % of 2000, and
        // the order in which they come must not change the answer.
        const QString sin = impuesto("27", 100);
        const QString con = impuesto("27", 100, "<TasaImp>10</TasaImp>");
        return factura2000(linea2000("27"), sinTasaPrimero ? sin + con : con + sin, 200);
    };
    // Recomputed as in `lineaAlPrecio`, to be used as the right price and in the expected reason.
    const qint64 netoFactura = std::llround(factura / 1.19);
    struct Caso {
        const char* nombre;
        QByteArray envio;
        // Index of the altered document; the other two must be received in the same envelope.
        int documento;
        QString motivo;  // empty: received
    };
    // Genuine and contradictory documents stand side by side, built by the same function with one
    // number changed. If the genuine row failed too, the fault would be in the construction and
    // not in the rule.
    const Caso casos[] = {
        {"código 27 una vez", conCodigo27(1), 0, {}},
        {"código 27 dos veces al 10 % del neto", conCodigo27(2), 0,
         QStringLiteral("El impuesto código 27 (ImptoReten, MontoImp 400 y 400, que suman 800) no es el 10 % de las "
                        "líneas del detalle con ese código (CodImpAdic) (4000), que es 400.")},
        {"línea a su precio", lineaAlPrecio(netoFactura), 0, {}},
        {"línea de cantidad 1 a precio 1", lineaAlPrecio(1), 0,
         QStringLiteral("La línea 1 del detalle tiene un monto (MontoItem %1) que no es su cantidad (QtyItem 1) por su "
                        "precio (PrcItem 1) menos su descuento (0) más su recargo (0), que es 1.")
             .arg(netoFactura)},
        {"crédito de constructoras al 65 %", conCredito(247), 0, {}},
        {"crédito de constructoras al 65 % más un peso", conCredito(248), 0,
         QStringLiteral("El crédito especial de empresas constructoras (CredEC 248) es mayor que el 65 % del IVA del "
                        "documento (247).")},
        {"guía bruta con sus líneas", guiaBruta(std::llround(guia * 1.19)), 1, {}},
        {"guía bruta con una línea de un peso", guiaBruta(1), 1,
         QStringLiteral("Las líneas afectas del detalle, con los descuentos y recargos globales, suman 1 y el monto "
                        "neto del documento (%1) con el 19 % de IVA es %2.")
             .arg(guia)
             .arg(std::llround(guia * 1.19))},
        {"nota de una liquidación-factura con sus comisiones", notaConComisiones(190), 2, {}},
        {"nota de una liquidación-factura con comisiones de otro IVA", notaConComisiones(1190), 2,
         QStringLiteral("El IVA de las comisiones (ValComIVA 1190) no es el 19 % de su valor neto (ValComNeto 1000), "
                        "que es 190.")},
        // A code's entries, whatever their rates and in whichever order they come, make its amount.
        {"código 28 sin tasa una vez", codigo28(1), 0, {}},
        {"código 28 sin tasa en dos entradas", codigo28(2), 0, {}},
        {"código 27 sin tasa y con ella", codigo27SinYConTasa(true), 0, {}},
        {"código 27 con tasa y sin ella", codigo27SinYConTasa(false), 0, {}},
        // A tax without a rate stands on the lines that carry it.
        {"código 28 del resto que su línea lleva", codigo28Resto(true), 0, {}},
        {"código 28 del resto que ninguna línea lleva", codigo28Resto(false), 0,
         QStringLiteral("El impuesto código 28 (ImptoReten) de %1 no tiene una tasa que fije la ley ni una suya "
                        "(TasaImp), y ninguna línea del detalle lo lleva (CodImpAdic): su monto no se sigue de nada "
                        "del documento.")
             .arg(factura - 2380)},
        // A line's own margin comes from the line.
        {"margen de la línea dentro de ella", margenDeLinea(1000), 0, {}},
        {"margen de la línea diez veces ella", margenDeLinea(20000), 0,
         QStringLiteral(
             "La línea 1 del detalle declara un margen de comercialización (MntMargComer 20000) mayor que su "
             "monto neto (MontoItem 2000).")},
        // What is not billed is what the lines outside the sale carry.
        {"monto no facturable de su línea", noFacturable(400), 0, {}},
        {"monto no facturable sin sus líneas", noFacturable(50000), 0,
         QStringLiteral("El monto no facturable del documento (MontoNF 50000) no es el de sus líneas no facturables "
                        "(IndExe 2, menos las de IndExe 6, con sus descuentos y recargos globales no facturables), que "
                        "suman 400.")},
        // The pesos of a line in another currency are its amount there by its factor.
        {"línea en dólares a su factor", lineaEnDolares(900), 0, {}},
        {"línea en dólares a un décimo de su factor", lineaEnDolares(90), 0,
         QStringLiteral("La línea 1 del detalle tiene un monto (MontoItem 270) que no es su monto en otra moneda "
                        "(MontoItemOtrMnda 3) por su factor de conversión a pesos (FctConv 900), que es 2700, y un "
                        "precio (PrcItem 90) que no es su precio en otra moneda (PrcOtrMon 1) por ese factor (FctConv "
                        "900), que es 900.")},
        // The constructors' credit against 65 % of the VAT rounded to the peso.
        {"crédito de constructoras al 65 % redondeado", credito376(244), 0, {}},
        {"crédito de constructoras sobre el 65 % redondeado", credito376(245), 0,
         QStringLiteral("El crédito especial de empresas constructoras (CredEC 245) es mayor que el 65 % del IVA del "
                        "documento (244).")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The contradictory documents alone are written as seeds.
        if (!c.motivo.isEmpty())
            EscribirFixture(c.nombre, c.envio);
        TDocumentos docs;
        const TResultadoRecepcion r = RecibirEnvioProveedor(c.envio, docs, FConfig);
        const std::string fallas = r.Fallas.join(u'\n').toStdString();
        ASSERT_EQ(r.EstadoEnvio, ereRecibidoConforme) << fallas;
        ASSERT_EQ(docs.Count(), 3) << fallas;
        for (int i = 0; i < docs.Count(); ++i) {
            const TDocumento& d = *docs.GetDocumento(i);
            // True for one document of the envelope at most, and for none in a genuine row.
            const bool rechazado = i == c.documento && !c.motivo.isEmpty();
            EXPECT_EQ(d.estadoRecepcionDTE, QString::number(int(rechazado ? erdErrorIndefinido : erdRecibidoOK)))
                << "documento " << i << ": " << d.motivoRechazo.toStdString();
            if (rechazado) {
                // The whole text is compared, amounts included: a reason with the right wording
                // and a wrong number fails.
                EXPECT_EQ(d.motivoRechazo, c.motivo);
            }
        }
    }
}

// The amounts rule on documents written by hand: what genuine documents of each kind carry agrees, a contradiction
// is named with its amounts. `detalle` is the detail lines' text; without it, lines without amounts.
TEST(ContradiccionMontos, LasPartesHacenElTotalYElIvaEsElDeLaTasa)
{
    // One hand-written document per row, with no schema, signature or stamp. The rule can thus be
    // tried on types and combinations that the writer does not produce, such as purchase invoices
    // (46) or receipts (39).
    struct Caso {
        // Named in the failure message, where it stands beside the reason that the rule gave.
        const char* nombre;
        // The type decides what is required and what is admitted. A guide (52) may state a net
        // amount without VAT, an invoice (33) may not, and a receipt (39) has lines with VAT
        // included: 1488 + 5356 + 11604 = 18448, which is the net 15503 plus the VAT 2945.
        int tipo;
        // The content of Totales. In the row with part of the VAT retained, 100000 + 19000 - 10000
        // = 109000 is the total, and the 9000 in IVANoRet is information that is not added a
        // second time.
        const char* totales;
        // How many lines without an amount to add. The rule cannot compare such lines with the
        // totals, so a row that uses them is about the totals alone; rows about the lines set 0
        // and give their own text.
        int lineas;
        // A part of the reason is enough for a match, so some rows give just the end of it, where
        // the computed amounts are.
        const char* motivo;  // empty: agrees
        // Line amounts are rounded half up: 3 at 0.5 is 1.5 and may be written as 2. In the line
        // with a breakdown, 1.5 at 200 is 300, the parts 5 and 5 % of it make the discount of 20,
        // and with the surcharge of 47 the amount is 327.
        const char* detalle = "";
        // In the row with mixed lines, 1251 + 29005 less 5 % gives 28743.2, written as 28743. The
        // exempt line of 5000 less 800 plus 300 gives 4500. The line of 700 with IndExe 2 stays
        // outside. With a VAT of 5461 the total is 38704.
        const char* despues = "";  // global discounts and surcharges, references
        // Extra elements of the heading, such as the date, which selects the VAT rate: 18 % agrees
        // on 2003-09-30 and is refused on 2003-10-01. MntBruto, also given here, makes the line
        // amounts include VAT.
        const char* idDoc = "";
        // Compared through the exchange rate, within half a unit of the last decimal written.
        // 132.2267 by 900 is 119004.03 and agrees with 119004, while 132.2222 by 900 is 119000 and
        // does not, as half of 0.0001 by 900 allows just 0.045 pesos.
        const char* otraMoneda = "";  // the header's OtraMoneda section
    };
    // The genuine shapes of each rule stand first or beside their contradictions, so the table
    // shows both edges. The constructors' credit on a VAT of 1896 may be 1232, since 65 % is
    // 1232.4, and 1233 is refused; on 1910 it may be 1242, since 1241.5 rounds up. What is not
    // billed is 4000 - 1000 = 3000, and 2700 after a global discount of 10 %.
    const Caso casos[] = {
        {"factura", 33, "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><MntTotal>119000</MntTotal>", 1,
         ""},
        {"con exento", 33,
         "<MntNeto>100000</MntNeto><MntExe>5000</MntExe><TasaIVA>19</TasaIVA><IVA>19000</IVA>"
         "<MntTotal>124000</MntTotal>",
         2, ""},
        {"IVA redondeado", 33, "<MntNeto>1003</MntNeto><TasaIVA>19</TasaIVA><IVA>191</IVA><MntTotal>1194</MntTotal>", 1,
         ""},
        {"impuestos adicionales", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>24</TipoImp>"
         "<TasaImp>31.5</TasaImp><MontoImp>31500</MontoImp></ImptoReten><ImptoReten><TipoImp>27</TipoImp>"
         "<TasaImp>10</TasaImp><MontoImp>10000</MontoImp></ImptoReten><MntTotal>160500</MntTotal>",
         1, ""},
        {"factura de compra con IVA retenido total", 46,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>15</TipoImp>"
         "<TasaImp>19</TasaImp><MontoImp>19000</MontoImp></ImptoReten><MntTotal>100000</MntTotal>",
         1, ""},
        {"nota de crédito de una factura de compra", 61,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>15</TipoImp>"
         "<TasaImp>19</TasaImp><MontoImp>19000</MontoImp></ImptoReten><MntTotal>100000</MntTotal>",
         1, "", "", "<Referencia><NroLinRef>1</NroLinRef><TpoDocRef>46</TpoDocRef></Referencia>"},
        {"retención parcial con IVA no retenido", 46,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>16</TipoImp>"
         "<TasaImp>10</TasaImp><MontoImp>10000</MontoImp></ImptoReten><IVANoRet>9000</IVANoRet>"
         "<MntTotal>109000</MntTotal>",
         1, ""},
        {"IVA retenido en la venta de ganado", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>32</TipoImp>"
         "<TasaImp>8</TasaImp><MontoImp>8000</MontoImp></ImptoReten><MntTotal>111000</MntTotal>",
         1, ""},
        {"impuesto de sus líneas", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten><TipoImp>27</TipoImp>"
         "<TasaImp>10</TasaImp><MontoImp>100</MontoImp></ImptoReten><MntTotal>12000</MntTotal>",
         0, "",
         "<Detalle><CodImpAdic>27</CodImpAdic><MontoItem>1000</MontoItem></Detalle>"
         "<Detalle><MontoItem>9000</MontoItem></Detalle>"},
        {"IVA sobre el margen de comercialización con su código", 33,
         "<MntNeto>100000</MntNeto><MntMargenCom>20000</MntMargenCom><TasaIVA>19</TasaIVA><IVA>19000</IVA>"
         "<ImptoReten><TipoImp>14</TipoImp><TasaImp>19</TasaImp><MontoImp>3800</MontoImp></ImptoReten>"
         "<MntTotal>122800</MntTotal>",
         1, ""},
        {"IVA del neto y del margen de comercialización", 33,
         "<MntNeto>100000</MntNeto><MntMargenCom>20000</MntMargenCom><TasaIVA>19</TasaIVA><IVA>22800</IVA>"
         "<MntTotal>122800</MntTotal>",
         1, ""},
        {"tasa del IVA antes de octubre de 2003", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>18</TasaIVA><IVA>18000</IVA><MntTotal>118000</MntTotal>", 1, "", "", "",
         "<FchEmis>2003-09-30</FchEmis>"},
        {"guía sin IVA", 52, "<MntNeto>5000</MntNeto><MntTotal>5000</MntTotal>", 0, "",
         "<Detalle><MontoItem>2000</MontoItem></Detalle><Detalle><MontoItem>3000</MontoItem></Detalle>"},
        {"guía solo con el total, con el IVA de sus líneas", 52, "<MntTotal>5950</MntTotal>", 0, "",
         "<Detalle><MontoItem>2000</MontoItem></Detalle><Detalle><MontoItem>3000</MontoItem></Detalle>"},
        {"nota que corrige un texto", 61, "<MntTotal>0</MntTotal>", 1, ""},
        {"crédito de empresas constructoras", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><CredEC>12350</CredEC>"
         "<MntTotal>106650</MntTotal>",
         1, ""},
        {"garantía por depósito de envases", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><GrntDep>600</GrntDep>"
         "<MntTotal>12500</MntTotal>",
         0, "",
         "<Detalle><MontoItem>10000</MontoItem></Detalle><Detalle><IndExe>3</IndExe><MontoItem>600</MontoItem>"
         "</Detalle>"},
        {"líneas mixtas con descuento y recargo globales", 33,
         "<MntNeto>28743</MntNeto><MntExe>4500</MntExe><TasaIVA>19</TasaIVA><IVA>5461</IVA>"
         "<MntTotal>38704</MntTotal>",
         0, "",
         "<Detalle><MontoItem>1251</MontoItem></Detalle><Detalle><MontoItem>29005</MontoItem></Detalle>"
         "<Detalle><IndExe>1</IndExe><MontoItem>5000</MontoItem></Detalle>"
         "<Detalle><IndExe>2</IndExe><MontoItem>700</MontoItem></Detalle>",
         "<DscRcgGlobal><NroLinDR>1</NroLinDR><TpoMov>D</TpoMov><TpoValor>%</TpoValor><ValorDR>5</ValorDR>"
         "</DscRcgGlobal><DscRcgGlobal><NroLinDR>2</NroLinDR><TpoMov>D</TpoMov><TpoValor>$</TpoValor>"
         "<ValorDR>800</ValorDR><IndExeDR>1</IndExeDR></DscRcgGlobal><DscRcgGlobal><NroLinDR>3</NroLinDR>"
         "<TpoMov>R</TpoMov><TpoValor>$</TpoValor><ValorDR>300</ValorDR><IndExeDR>1</IndExeDR></DscRcgGlobal>"},
        {"factura exenta", 34, "<MntExe>35000</MntExe><MntTotal>35000</MntTotal>", 0, "",
         "<Detalle><MontoItem>20000</MontoItem></Detalle><Detalle><MontoItem>15000</MontoItem></Detalle>"},
        {"nota de crédito de una factura exenta, sus líneas sin marcar", 61,
         "<MntExe>35000</MntExe><MntTotal>35000</MntTotal>", 0, "",
         "<Detalle><MontoItem>20000</MontoItem></Detalle><Detalle><MontoItem>15000</MontoItem></Detalle>"},
        {"montos brutos", 33, "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><MntTotal>11900</MntTotal>",
         0, "", "<Detalle><MontoItem>11900</MontoItem></Detalle>", "", "<MntBruto>1</MntBruto>"},
        {"guía con sus montos", 52,
         "<MntNeto>5000</MntNeto><TasaIVA>19</TasaIVA><IVA>950</IVA><MntTotal>5950</MntTotal>", 0, "",
         "<Detalle><MontoItem>2000</MontoItem></Detalle><Detalle><MontoItem>3000</MontoItem></Detalle>"},
        {"boleta con su desglose", 39, "<MntNeto>8403</MntNeto><IVA>1597</IVA><MntTotal>10000</MntTotal>", 3, ""},
        {"boleta con el IVA en sus líneas", 39, "<MntNeto>15503</MntNeto><IVA>2945</IVA><MntTotal>18448</MntTotal>", 0,
         "",
         "<Detalle><MontoItem>1488</MontoItem></Detalle><Detalle><MontoItem>5356</MontoItem></Detalle>"
         "<Detalle><MontoItem>11604</MontoItem></Detalle>"},
        {"boleta con exento sin informarlo", 39, "<MntNeto>8403</MntNeto><IVA>1597</IVA><MntTotal>12500</MntTotal>", 0,
         "",
         "<Detalle><MontoItem>10000</MontoItem></Detalle><Detalle><IndExe>1</IndExe><MontoItem>2500</MontoItem>"
         "</Detalle>"},
        {"boleta solo con el total", 39, "<MntTotal>10000</MntTotal>", 3, ""},
        {"boleta exenta", 41, "<MntExe>4500</MntExe><MntTotal>4500</MntTotal>", 2, ""},
        {"exportación en dólares", 110,
         "<TpoMoneda>DOLAR USA</TpoMoneda><MntExe>1234.56</MntExe>"
         "<MntTotal>1234.56</MntTotal>",
         0, "", "<Detalle><MontoItem>1000.5</MontoItem></Detalle><Detalle><MontoItem>234.06</MontoItem></Detalle>"},
        {"guía solo con el total", 52, "<MntTotal>0</MntTotal>", 1, ""},
        {"neto cambiado", 33, "<MntNeto>1</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><MntTotal>119000</MntTotal>", 1,
         "Los montos del documento no cuadran: neto 1 + exento 0 + IVA 19000 + impuestos adicionales 0 - IVA retenido "
         "0 suman 19001 y el total es 119000."},
        {"IVA que no es el de la tasa", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>18000</IVA><MntExe>1000</MntExe>"
         "<MntTotal>119000</MntTotal>",
         1, "El IVA del documento (18000) no es el 19 % de su monto neto (100000), que es 19000."},
        {"total que no es la suma", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><MntTotal>119001</MntTotal>", 1,
         "Los montos del documento no cuadran: neto 100000 + exento 0 + IVA 19000 + impuestos adicionales 0 - IVA "
         "retenido 0 suman 119000 y el total es 119001."},
        {"IVA retenido sumado", 46,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>15</TipoImp>"
         "<TasaImp>19</TasaImp><MontoImp>19000</MontoImp></ImptoReten><MntTotal>138000</MntTotal>",
         1, "IVA retenido 19000 suman 100000 y el total es 138000."},
        {"boleta cuyo desglose pasa el total", 39, "<MntNeto>9403</MntNeto><IVA>1597</IVA><MntTotal>10000</MntTotal>",
         3, "suman 11000 y el total es 10000."},
        {"exportación que no cuadra", 110,
         "<TpoMoneda>DOLAR USA</TpoMoneda><MntExe>1234.56</MntExe>"
         "<MntTotal>1244.56</MntTotal>",
         1, "exento 1234.56"},
        // A re-signed supplier's document whose total (bound by the stamp) is kept, its parts standing for others.
        {"IVA sin neto", 33, "<MntExe>8943</MntExe><TasaIVA>19</TasaIVA><IVA>1699</IVA><MntTotal>10642</MntTotal>", 1,
         "El documento informa IVA (1699) sin monto neto (MntNeto) del que sea el IVA."},
        {"IVA sin su tasa", 33, "<MntNeto>1</MntNeto><MntExe>8942</MntExe><IVA>1699</IVA><MntTotal>10642</MntTotal>", 1,
         "El documento tipo 33 informa monto neto (1) e IVA (1699) sin la tasa del IVA (TasaIVA)."},
        {"neto sin la tasa", 61, "<MntNeto>10642</MntNeto><MntTotal>10642</MntTotal>", 1,
         "El documento tipo 61 informa monto neto (10642) e IVA (0) sin la tasa del IVA (TasaIVA)."},
        {"código sin peso conocido como saldo", 33,
         "<MntNeto>1</MntNeto><TasaIVA>19</TasaIVA><IVA>0</IVA><ImptoReten><TipoImp>54</TipoImp>"
         "<MontoImp>10641</MontoImp></ImptoReten><MntTotal>10642</MntTotal>",
         1, "El impuesto código 54 (ImptoReten) de 10641 no se sabe si se suma al total o se resta de él"},
        {"códigos sin peso conocido dentro de su tasa", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>54</TipoImp>"
         "<TasaImp>5</TasaImp><MontoImp>5000</MontoImp></ImptoReten><ImptoReten><TipoImp>55</TipoImp>"
         "<TasaImp>5</TasaImp><MontoImp>5000</MontoImp></ImptoReten><MntTotal>119000</MntTotal>",
         1, "El impuesto código 54 (ImptoReten) de 5000 no se sabe si se suma al total o se resta de él"},
        {"IVA no retenido como saldo", 33,
         "<MntNeto>1</MntNeto><TasaIVA>19</TasaIVA><IVA>0</IVA><IVANoRet>10641</IVANoRet><MntTotal>10642</MntTotal>", 1,
         "El documento informa IVA no retenido (IVANoRet 10641) sin una retención de IVA (ImptoReten)."},
        {"IVA no retenido mayor que el IVA que queda", 46,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>16</TipoImp>"
         "<TasaImp>10</TasaImp><MontoImp>10000</MontoImp></ImptoReten><IVANoRet>19000</IVANoRet>"
         "<MntTotal>119000</MntTotal>",
         1, "El IVA no retenido (IVANoRet 19000) es mayor que el IVA (19000) menos el IVA retenido (10000)."},
        {"garantía de envases como saldo", 33,
         "<MntNeto>1</MntNeto><TasaIVA>19</TasaIVA><IVA>0</IVA><GrntDep>10641</GrntDep><MntTotal>10642</MntTotal>", 1,
         "La garantía por depósito de envases (GrntDep 10641) no es la de las líneas de envases del detalle (IndExe "
         "3), "
         "que suman 0."},
        {"crédito de constructoras mayor que el IVA", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><CredEC>20000</CredEC>"
         "<MntTotal>99000</MntTotal>",
         1,
         "El crédito especial de empresas constructoras (CredEC 20000) es mayor que el 65 % del IVA del documento "
         "(12350)."},
        {"comisiones fuera de una liquidación", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><Comisiones><ValComNeto>1000</ValComNeto>"
         "</Comisiones><MntTotal>10900</MntTotal>",
         1, "El documento tipo 33 informa comisiones (ValComNeto 1000), que solo lleva una liquidación-factura"},
        {"retención de la factura de compra en una factura", 33,
         "<MntNeto>8943</MntNeto><MntExe>1699</MntExe><TasaIVA>19</TasaIVA><IVA>1699</IVA><ImptoReten><TipoImp>15"
         "</TipoImp><TasaImp>19</TasaImp><MontoImp>1699</MontoImp></ImptoReten><MntTotal>10642</MntTotal>",
         1,
         "El código de impuesto 15 (ImptoReten) es propio de los documentos tipo 45, 46 y de las notas que los "
         "corrigen: no corresponde a un documento tipo 33."},
        {"retención de la factura de compra en una nota de una factura", 61,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>16</TipoImp>"
         "<TasaImp>10</TasaImp><MontoImp>10000</MontoImp></ImptoReten><MntTotal>109000</MntTotal>",
         1, "El código de impuesto 16", "",
         "<Referencia><NroLinRef>1</NroLinRef><TpoDocRef>33</TpoDocRef></Referencia>"},
        {"IVA retenido mayor que el IVA", 46,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>16</TipoImp>"
         "<MontoImp>29000</MontoImp></ImptoReten><MntTotal>90000</MntTotal>",
         1, "El IVA retenido (29000) es mayor que el IVA del documento (19000)."},
        {"IVA retenido total que no es el IVA", 46,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>15</TipoImp>"
         "<TasaImp>19</TasaImp><MontoImp>9000</MontoImp></ImptoReten><MntTotal>110000</MntTotal>",
         1, "El impuesto código 15 (ImptoReten) de 9000 no es el 19 % de su monto neto (100000), que es 19000."},
        {"IVA +2 y neto -2 con líneas vacías", 33,
         "<MntNeto>8941</MntNeto><TasaIVA>19</TasaIVA><IVA>1701</IVA><MntTotal>10642</MntTotal>", 0,
         "El IVA del documento (1701) no es el 19 % de su monto neto (8941), que es 1699.",
         "<Detalle><MontoItem>8943</MontoItem></Detalle><Detalle><MontoItem>0</MontoItem></Detalle>"
         "<Detalle><MontoItem>0</MontoItem></Detalle><Detalle><MontoItem>0</MontoItem></Detalle>"
         "<Detalle><MontoItem>0</MontoItem></Detalle>"},
        {"neto un peso bajo sus líneas", 33,
         "<MntNeto>8942</MntNeto><TasaIVA>19</TasaIVA><IVA>1699</IVA><MntTotal>10641</MntTotal>", 0,
         "Las líneas afectas del detalle, con los descuentos y recargos globales, suman 8943 y el monto neto del "
         "documento es 8942.",
         "<Detalle><MontoItem>2981</MontoItem></Detalle><Detalle><MontoItem>2981</MontoItem></Detalle>"
         "<Detalle><MontoItem>2981</MontoItem></Detalle>"},
        {"exento que no es el de sus líneas", 33,
         "<MntNeto>10000</MntNeto><MntExe>642</MntExe><TasaIVA>19</TasaIVA><IVA>1900</IVA><MntTotal>12542</MntTotal>",
         0,
         "Las líneas exentas del detalle, con los descuentos y recargos globales, suman 742 y el monto exento del "
         "documento es 642.",
         "<Detalle><MontoItem>10000</MontoItem></Detalle><Detalle><IndExe>1</IndExe><MontoItem>742</MontoItem>"
         "</Detalle>"},
        {"descuento global que no se aplicó", 33,
         "<MntNeto>30256</MntNeto><TasaIVA>19</TasaIVA><IVA>5749</IVA><MntTotal>36005</MntTotal>", 0,
         "suman 28743.2 y el monto neto del documento es 30256.",
         "<Detalle><MontoItem>1251</MontoItem></Detalle><Detalle><MontoItem>29005</MontoItem></Detalle>",
         "<DscRcgGlobal><NroLinDR>1</NroLinDR><TpoMov>D</TpoMov><TpoValor>%</TpoValor><ValorDR>5</ValorDR>"
         "</DscRcgGlobal>"},
        // What a document adds never widens the rounding: lines of one peso, global discounts and surcharges of a
        // cent or of 0.01 %.
        {"IVA redondeado línea a línea", 33,
         "<MntNeto>1003</MntNeto><TasaIVA>19</TasaIVA><IVA>193</IVA><MntTotal>1196</MntTotal>", 0,
         "El IVA del documento (193) no es el 19 % de su monto neto (1003), que es 191.",
         "<Detalle><MontoItem>167</MontoItem></Detalle><Detalle><MontoItem>167</MontoItem></Detalle>"
         "<Detalle><MontoItem>167</MontoItem></Detalle><Detalle><MontoItem>167</MontoItem></Detalle>"
         "<Detalle><MontoItem>167</MontoItem></Detalle><Detalle><MontoItem>168</MontoItem></Detalle>"},
        {"IVA +2 con líneas de un peso", 33,
         "<MntNeto>8943</MntNeto><TasaIVA>19</TasaIVA><IVA>1701</IVA><MntTotal>10644</MntTotal>", 0,
         "El IVA del documento (1701) no es el 19 % de su monto neto (8943), que es 1699.",
         "<Detalle><MontoItem>8935</MontoItem></Detalle><Detalle><MontoItem>1</MontoItem></Detalle>"
         "<Detalle><MontoItem>1</MontoItem></Detalle><Detalle><MontoItem>1</MontoItem></Detalle>"
         "<Detalle><MontoItem>1</MontoItem></Detalle><Detalle><MontoItem>1</MontoItem></Detalle>"
         "<Detalle><MontoItem>1</MontoItem></Detalle><Detalle><MontoItem>1</MontoItem></Detalle>"
         "<Detalle><MontoItem>1</MontoItem></Detalle>"},
        {"neto bajo sus líneas con pares de descuentos y recargos de un centavo", 33,
         "<MntNeto>8940</MntNeto><TasaIVA>19</TasaIVA><IVA>1699</IVA><MntTotal>10639</MntTotal>", 0,
         "Las líneas afectas del detalle, con los descuentos y recargos globales, suman 8943 y el monto neto del "
         "documento es 8940.",
         "<Detalle><MontoItem>8943</MontoItem></Detalle>",
         "<DscRcgGlobal><TpoMov>D</TpoMov><TpoValor>$</TpoValor><ValorDR>0.01</ValorDR></DscRcgGlobal>"
         "<DscRcgGlobal><TpoMov>R</TpoMov><TpoValor>$</TpoValor><ValorDR>0.01</ValorDR></DscRcgGlobal>"
         "<DscRcgGlobal><TpoMov>D</TpoMov><TpoValor>$</TpoValor><ValorDR>0.01</ValorDR></DscRcgGlobal>"
         "<DscRcgGlobal><TpoMov>R</TpoMov><TpoValor>$</TpoValor><ValorDR>0.01</ValorDR></DscRcgGlobal>"
         "<DscRcgGlobal><TpoMov>D</TpoMov><TpoValor>$</TpoValor><ValorDR>0.01</ValorDR></DscRcgGlobal>"
         "<DscRcgGlobal><TpoMov>R</TpoMov><TpoValor>$</TpoValor><ValorDR>0.01</ValorDR></DscRcgGlobal>"},
        {"neto bajo sus líneas con pares de descuentos y recargos de 0,01 %", 33,
         "<MntNeto>8940</MntNeto><TasaIVA>19</TasaIVA><IVA>1699</IVA><MntTotal>10639</MntTotal>", 0,
         "y el monto neto del documento es 8940.", "<Detalle><MontoItem>8943</MontoItem></Detalle>",
         "<DscRcgGlobal><TpoMov>D</TpoMov><TpoValor>%</TpoValor><ValorDR>0.01</ValorDR></DscRcgGlobal>"
         "<DscRcgGlobal><TpoMov>R</TpoMov><TpoValor>%</TpoValor><ValorDR>0.01</ValorDR></DscRcgGlobal>"
         "<DscRcgGlobal><TpoMov>D</TpoMov><TpoValor>%</TpoValor><ValorDR>0.01</ValorDR></DscRcgGlobal>"
         "<DscRcgGlobal><TpoMov>R</TpoMov><TpoValor>%</TpoValor><ValorDR>0.01</ValorDR></DscRcgGlobal>"},
        // What the type requires, or has no place for, named.
        {"factura con neto y tasa sin IVA", 33,
         "<MntNeto>10642</MntNeto><TasaIVA>19</TasaIVA><MntTotal>10642</MntTotal>", 1,
         "El documento tipo 33 informa monto neto (10642) y no informa su IVA (IVA)."},
        {"factura solo con el total", 33, "<MntTotal>10642</MntTotal>", 1,
         "El documento tipo 33 informa solo su total (MntTotal 10642), sin el monto neto (MntNeto) ni el exento "
         "(MntExe) que lo forman."},
        {"factura solo con el total y sus líneas", 33, "<MntTotal>10642</MntTotal>", 0,
         "informa solo su total (MntTotal 10642)", "<Detalle><MontoItem>8943</MontoItem></Detalle>"},
        {"factura exenta con neto", 34, "<MntNeto>1000</MntNeto><MntExe>9642</MntExe><MntTotal>10642</MntTotal>", 1,
         "El documento tipo 34 es exento y no lleva monto neto ni IVA: informa monto neto (MntNeto 1000) e IVA (IVA "
         "0)."},
        {"líneas afectas sin monto neto", 33, "<MntExe>8943</MntExe><MntTotal>8943</MntTotal>", 0,
         "Las líneas afectas del detalle, con los descuentos y recargos globales, suman 8943 y el documento no "
         "informa monto neto (MntNeto).",
         "<Detalle><MontoItem>8943</MontoItem></Detalle><Detalle><IndExe>1</IndExe><MontoItem>8943</MontoItem>"
         "</Detalle>"},
        {"código de IVA sobre margen sin el margen", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>14</TipoImp>"
         "<MontoImp>3800</MontoImp></ImptoReten><MntTotal>122800</MntTotal>",
         1,
         "El impuesto código 14 (ImptoReten) es IVA sobre un margen de comercialización y el documento no informa "
         "el margen (MntMargenCom)."},
        // The law's rates, and the VAT on a trading margin the rate on that margin.
        {"IVA con un margen de comercialización 0", 33,
         "<MntExe>179779</MntExe><MntMargenCom>0</MntMargenCom><TasaIVA>19</TasaIVA><IVA>2816522</IVA>"
         "<MntTotal>2996301</MntTotal>",
         1, "El documento informa IVA (2816522) sin monto neto (MntNeto) del que sea el IVA."},
        {"IVA que no es la tasa sobre el margen", 33,
         "<MntNeto>1</MntNeto><MntExe>179778</MntExe><MntMargenCom>100000</MntMargenCom><TasaIVA>19</TasaIVA>"
         "<IVA>2816522</IVA><MntTotal>2996301</MntTotal>",
         1,
         "El IVA del documento (2816522) no es el 19 % de su monto neto y su margen de comercialización (100001), "
         "que es 19000."},
        {"IVA sobre el margen que no es la tasa", 33,
         "<MntNeto>100000</MntNeto><MntMargenCom>20000</MntMargenCom><TasaIVA>19</TasaIVA><IVA>19000</IVA>"
         "<ImptoReten><TipoImp>14</TipoImp><MontoImp>5000</MontoImp></ImptoReten><MntTotal>124000</MntTotal>",
         1,
         "El impuesto código 14 (ImptoReten) de 5000 no es el 19 % de su margen de comercialización (20000), que es "
         "3800."},
        {"tasa del IVA que no es la de su fecha", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>10</TasaIVA><IVA>10000</IVA><MntTotal>110000</MntTotal>", 1,
         "La tasa del IVA del documento (TasaIVA 10) no es la que fija la ley a su fecha de emisión (19 %)."},
        {"tasa de 2003 después de octubre", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>18</TasaIVA><IVA>18000</IVA><MntTotal>118000</MntTotal>", 1,
         "(TasaIVA 18) no es la que fija la ley a su fecha de emisión (19 %).", "", "",
         "<FchEmis>2003-10-01</FchEmis>"},
        {"tasa de un impuesto que no es la de la ley", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>27</TipoImp>"
         "<TasaImp>5</TasaImp><MontoImp>5000</MontoImp></ImptoReten><MntTotal>124000</MntTotal>",
         1, "La tasa del impuesto código 27 (TasaImp 5) no es la que fija la ley (10 %)."},
        {"impuesto que no es la tasa de sus líneas", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten><TipoImp>27</TipoImp>"
         "<TasaImp>10</TasaImp><MontoImp>1000</MontoImp></ImptoReten><MntTotal>12900</MntTotal>",
         0,
         "El impuesto código 27 (ImptoReten) de 1000 no es el 10 % de las líneas del detalle con ese código "
         "(CodImpAdic) (1000), que es 100.",
         "<Detalle><CodImpAdic>27</CodImpAdic><MontoItem>1000</MontoItem></Detalle>"
         "<Detalle><MontoItem>9000</MontoItem></Detalle>"},
        {"impuesto declarado que no es la tasa del neto", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>24</TipoImp>"
         "<MontoImp>40000</MontoImp></ImptoReten><MntTotal>159000</MntTotal>",
         1, "El impuesto código 24 (ImptoReten) de 40000 no es el 31.5 % de su monto neto (100000), que es 31500."},
        // Each amount beside the parts in its one place in the total, and named when the sum disagrees.
        {"crédito de constructoras no descontado", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><CredEC>12350</CredEC>"
         "<MntTotal>119000</MntTotal>",
         1,
         "Los montos del documento no cuadran: neto 100000 + exento 0 + IVA 19000 + impuestos adicionales 0 - IVA "
         "retenido 0 - crédito de empresas constructoras 12350 suman 106650 y el total es 119000."},
        {"garantía de envases no sumada", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><GrntDep>600</GrntDep>"
         "<MntTotal>11900</MntTotal>",
         0, "+ garantía por depósito de envases 600 suman 12500 y el total es 11900.",
         "<Detalle><MontoItem>10000</MontoItem></Detalle><Detalle><IndExe>3</IndExe><MontoItem>600</MontoItem>"
         "</Detalle>"},
        {"IVA no retenido sumado al total", 46,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>16</TipoImp>"
         "<TasaImp>10</TasaImp><MontoImp>10000</MontoImp></ImptoReten><IVANoRet>9000</IVANoRet>"
         "<MntTotal>118000</MntTotal>",
         1, "IVA retenido 10000 suman 109000 y el total es 118000."},
        // Each line's amount is its quantity by its price, less its discount, plus its surcharge, rounded half up to
        // the unit of its currency; a percentage's amount is that percentage; a breakdown adds up to its amount.
        {"líneas redondeadas hacia arriba, con descuento y recargo", 33,
         "<MntNeto>100604</MntNeto><TasaIVA>19</TasaIVA><IVA>19115</IVA><MntTotal>119719</MntTotal>", 0, "",
         "<Detalle><NroLinDet>1</NroLinDet><QtyItem>3</QtyItem><PrcItem>0.5</PrcItem><MontoItem>2</MontoItem>"
         "</Detalle><Detalle><NroLinDet>2</NroLinDet><QtyItem>3</QtyItem><PrcItem>1001</PrcItem><DescuentoPct>10"
         "</DescuentoPct><DescuentoMonto>300</DescuentoMonto><MontoItem>2703</MontoItem></Detalle>"
         "<Detalle><NroLinDet>3</NroLinDet><QtyItem>1</QtyItem><PrcItem>1005</PrcItem><DescuentoPct>10"
         "</DescuentoPct><DescuentoMonto>101</DescuentoMonto><MontoItem>905</MontoItem></Detalle>"
         "<Detalle><NroLinDet>5</NroLinDet><QtyItem>1</QtyItem><PrcItem>100000</PrcItem><DescuentoPct>3.33"
         "</DescuentoPct><DescuentoMonto>3333</DescuentoMonto><MontoItem>96667</MontoItem></Detalle>"
         "<Detalle><NroLinDet>4</NroLinDet><QtyItem>1.5</QtyItem><PrcItem>200</PrcItem><DescuentoMonto>20"
         "</DescuentoMonto><SubDscto><TipoDscto>$</TipoDscto><ValorDscto>5</ValorDscto></SubDscto><SubDscto>"
         "<TipoDscto>%</TipoDscto><ValorDscto>5</ValorDscto></SubDscto><RecargoMonto>47</RecargoMonto>"
         "<MontoItem>327</MontoItem></Detalle>"},
        {"exportación con líneas en centavos", 110,
         "<TpoMoneda>DOLAR USA</TpoMoneda><MntExe>1000.5</MntExe><MntTotal>1000.5</MntTotal>", 0, "",
         "<Detalle><QtyItem>3</QtyItem><PrcItem>333.5</PrcItem><MontoItem>1000.5</MontoItem></Detalle>"},
        {"línea de uno por uno con otro monto", 33,
         "<MntNeto>8943</MntNeto><TasaIVA>19</TasaIVA><IVA>1699</IVA><MntTotal>10642</MntTotal>", 0,
         "La línea 1 del detalle tiene un monto (MontoItem 8943) que no es su cantidad (QtyItem 1) por su precio "
         "(PrcItem 1) menos su descuento (0) más su recargo (0), que es 1.",
         "<Detalle><NroLinDet>1</NroLinDet><QtyItem>1</QtyItem><PrcItem>1</PrcItem><MontoItem>8943</MontoItem>"
         "</Detalle>"},
        {"línea un peso sobre su redondeo", 33,
         "<MntNeto>3</MntNeto><TasaIVA>19</TasaIVA><IVA>1</IVA><MntTotal>4</MntTotal>", 0,
         "La línea 2 del detalle tiene un monto (MontoItem 3)",
         "<Detalle><NroLinDet>2</NroLinDet><QtyItem>3</QtyItem><PrcItem>0.5</PrcItem><MontoItem>3</MontoItem>"
         "</Detalle>"},
        {"exportación con una línea un centavo fuera", 110,
         "<TpoMoneda>DOLAR USA</TpoMoneda><MntExe>1000.51</MntExe><MntTotal>1000.51</MntTotal>", 0, "que es 1000.5.",
         "<Detalle><NroLinDet>1</NroLinDet><QtyItem>3</QtyItem><PrcItem>333.5</PrcItem><MontoItem>1000.51"
         "</MontoItem></Detalle>"},
        {"línea con su precio en otra moneda", 33,
         "<MntNeto>90090</MntNeto><TasaIVA>19</TasaIVA><IVA>17117</IVA><MntTotal>107207</MntTotal>", 0, "",
         "<Detalle><NroLinDet>1</NroLinDet><QtyItem>3</QtyItem><PrcItem>33366.6</PrcItem><OtrMnda><PrcOtrMon>37.074"
         "</PrcOtrMon><Moneda>DOLAR USA</Moneda><FctConv>900</FctConv><DctoOtrMnda>11.12</DctoOtrMnda>"
         "<MontoItemOtrMnda>100.1</MontoItemOtrMnda></OtrMnda><DescuentoPct>10</DescuentoPct><DescuentoMonto>10010"
         "</DescuentoMonto><MontoItem>90090</MontoItem></Detalle>"},
        {"línea cuyo monto en otra moneda no es su precio en ella", 33,
         "<MntNeto>90090</MntNeto><TasaIVA>19</TasaIVA><IVA>17117</IVA><MntTotal>107207</MntTotal>", 0,
         "La línea 1 del detalle tiene un monto en otra moneda (MontoItemOtrMnda 1001) que no es su cantidad (QtyItem "
         "3) por su precio en esa moneda (PrcOtrMon 37.074) menos su descuento (DctoOtrMnda 11.12) más su recargo (0), "
         "que es 100.1.",
         "<Detalle><NroLinDet>1</NroLinDet><QtyItem>3</QtyItem><PrcItem>33366.6</PrcItem><OtrMnda><PrcOtrMon>37.074"
         "</PrcOtrMon><Moneda>DOLAR USA</Moneda><FctConv>900</FctConv><DctoOtrMnda>11.12</DctoOtrMnda>"
         "<MontoItemOtrMnda>1001</MontoItemOtrMnda></OtrMnda><DescuentoPct>10</DescuentoPct><DescuentoMonto>10010"
         "</DescuentoMonto><MontoItem>90090</MontoItem></Detalle>"},
        {"descuento que no es su porcentaje", 33,
         "<MntNeto>2003</MntNeto><TasaIVA>19</TasaIVA><IVA>381</IVA><MntTotal>2384</MntTotal>", 0,
         "La línea 1 del detalle informa un descuento (DescuentoMonto 1000) que no es el 10 % (DescuentoPct) de su "
         "cantidad por su precio (3003), que es 300.",
         "<Detalle><NroLinDet>1</NroLinDet><QtyItem>3</QtyItem><PrcItem>1001</PrcItem><DescuentoPct>10</DescuentoPct>"
         "<DescuentoMonto>1000</DescuentoMonto><MontoItem>2003</MontoItem></Detalle>"},
        {"desglose del descuento que no lo suma", 33,
         "<MntNeto>2003</MntNeto><TasaIVA>19</TasaIVA><IVA>381</IVA><MntTotal>2384</MntTotal>", 0,
         "El desglose del descuento de la línea 1 del detalle (SubDscto) suma 100 y su descuento (DescuentoMonto) es "
         "1000.",
         "<Detalle><NroLinDet>1</NroLinDet><QtyItem>3</QtyItem><PrcItem>1001</PrcItem><DescuentoMonto>1000"
         "</DescuentoMonto><SubDscto><TipoDscto>$</TipoDscto><ValorDscto>100</ValorDscto></SubDscto>"
         "<MontoItem>2003</MontoItem></Detalle>"},
        // The lines of a gross guide without VAT make its net amount with the law's VAT.
        {"guía de montos brutos sin IVA", 52, "<MntNeto>8403</MntNeto><MntTotal>8403</MntTotal>", 0, "",
         "<Detalle><MontoItem>10000</MontoItem></Detalle>", "", "<MntBruto>1</MntBruto>"},
        {"guía de montos brutos sin IVA con una línea de un peso", 52,
         "<MntNeto>10000</MntNeto><MntTotal>10000</MntTotal>", 0,
         "Las líneas afectas del detalle, con los descuentos y recargos globales, suman 1 y el monto neto del "
         "documento (10000) con el 19 % de IVA es 11900.",
         "<Detalle><MontoItem>1</MontoItem></Detalle>", "", "<MntBruto>1</MntBruto>"},
        // A code is one tax, whatever its rate: its entries, in whichever order, make its amount, named by the lines
        // when they name their taxes; a contradiction names each entry and their sum.
        {"código 27 en dos entradas que hacen su tasa", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten><TipoImp>27</TipoImp>"
         "<TasaImp>10</TasaImp><MontoImp>600</MontoImp></ImptoReten><ImptoReten><TipoImp>27</TipoImp>"
         "<TasaImp>10</TasaImp><MontoImp>400</MontoImp></ImptoReten><MntTotal>12900</MntTotal>",
         1, ""},
        {"código 27 en dos entradas de sus líneas", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten><TipoImp>27</TipoImp>"
         "<TasaImp>10</TasaImp><MontoImp>698</MontoImp></ImptoReten><ImptoReten><TipoImp>27</TipoImp>"
         "<TasaImp>10</TasaImp><MontoImp>302</MontoImp></ImptoReten><MntTotal>12900</MntTotal>",
         0, "",
         "<Detalle><CodImpAdic>27</CodImpAdic><MontoItem>6980</MontoItem></Detalle>"
         "<Detalle><CodImpAdic>27</CodImpAdic><MontoItem>3020</MontoItem></Detalle>"},
        {"código 27 dos veces al 10 % del neto", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten><TipoImp>27</TipoImp>"
         "<TasaImp>10</TasaImp><MontoImp>1000</MontoImp></ImptoReten><ImptoReten><TipoImp>27</TipoImp>"
         "<TasaImp>10</TasaImp><MontoImp>1000</MontoImp></ImptoReten><MntTotal>13900</MntTotal>",
         1,
         "El impuesto código 27 (ImptoReten, MontoImp 1000 y 1000, que suman 2000) no es el 10 % de su monto neto "
         "(10000), que es 1000."},
        {"código 27 en dos entradas que no hacen sus líneas", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten><TipoImp>27</TipoImp>"
         "<TasaImp>10</TasaImp><MontoImp>698</MontoImp></ImptoReten><ImptoReten><TipoImp>27</TipoImp>"
         "<TasaImp>10</TasaImp><MontoImp>4500</MontoImp></ImptoReten><MntTotal>17098</MntTotal>",
         0,
         "El impuesto código 27 (ImptoReten, MontoImp 698 y 4500, que suman 5198) no es el 10 % de las líneas del "
         "detalle con ese código (CodImpAdic) (10000), que es 1000.",
         "<Detalle><CodImpAdic>27</CodImpAdic><MontoItem>6980</MontoItem></Detalle>"
         "<Detalle><CodImpAdic>27</CodImpAdic><MontoItem>3020</MontoItem></Detalle>"},
        {"código dos veces con tasas distintas", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten><TipoImp>28</TipoImp>"
         "<TasaImp>5</TasaImp><MontoImp>500</MontoImp></ImptoReten><ImptoReten><TipoImp>28</TipoImp>"
         "<TasaImp>7</TasaImp><MontoImp>700</MontoImp></ImptoReten><MntTotal>13100</MntTotal>",
         1,
         "El impuesto código 28 (ImptoReten, MontoImp 500 y 700, que suman 1200) no está entre el 5 % y el 7 % de su "
         "monto neto (10000), que son 500 y 700."},
        {"código en dos entradas a tasas distintas sobre partes del neto", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten><TipoImp>28</TipoImp>"
         "<TasaImp>5</TasaImp><MontoImp>200</MontoImp></ImptoReten><ImptoReten><TipoImp>28</TipoImp>"
         "<TasaImp>7</TasaImp><MontoImp>420</MontoImp></ImptoReten><MntTotal>12520</MntTotal>",
         1, ""},
        {"código 28 sin tasa dos veces, su línea lo lleva", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>28</TipoImp>"
         "<MontoImp>150000</MontoImp></ImptoReten><ImptoReten><TipoImp>28</TipoImp><MontoImp>150000</MontoImp>"
         "</ImptoReten><MntTotal>419000</MntTotal>",
         0, "", "<Detalle><CodImpAdic>28</CodImpAdic><MontoItem>100000</MontoItem></Detalle>"},
        {"código 28 sin tasa una vez, su línea lo lleva", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>28</TipoImp>"
         "<MontoImp>300000</MontoImp></ImptoReten><MntTotal>419000</MntTotal>",
         0, "", "<Detalle><CodImpAdic>28</CodImpAdic><MontoItem>100000</MontoItem></Detalle>"},
        {"código con tasa y sin ella", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten><TipoImp>28</TipoImp>"
         "<TasaImp>5</TasaImp><MontoImp>250</MontoImp></ImptoReten><ImptoReten><TipoImp>28</TipoImp>"
         "<MontoImp>250</MontoImp></ImptoReten><MntTotal>12400</MntTotal>",
         1, ""},
        {"código sin tasa y con ella, que no la hacen", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten><TipoImp>28</TipoImp>"
         "<MontoImp>250</MontoImp></ImptoReten><ImptoReten><TipoImp>28</TipoImp><TasaImp>5</TasaImp>"
         "<MontoImp>500</MontoImp></ImptoReten><MntTotal>12650</MntTotal>",
         1,
         "El impuesto código 28 (ImptoReten, MontoImp 250 y 500, que suman 750) no es el 5 % de su monto neto "
         "(10000), que es 500."},
        {"código en dos entradas en otra moneda", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>27</TipoImp><TasaImp>10"
         "</TasaImp><MontoImp>10000</MontoImp></ImptoReten><MntTotal>129000</MntTotal>",
         1, "", "", "", "",
         "<OtraMoneda><TpoMoneda>DOLAR USA</TpoMoneda><TpoCambio>900</TpoCambio><ImpRetOtrMnda><TipoImpOtrMnda>27"
         "</TipoImpOtrMnda><TasaImpOtrMnda>10</TasaImpOtrMnda><VlrImpOtrMnda>5.56</VlrImpOtrMnda></ImpRetOtrMnda>"
         "<ImpRetOtrMnda><TipoImpOtrMnda>27</TipoImpOtrMnda><TasaImpOtrMnda>10</TasaImpOtrMnda><VlrImpOtrMnda>5.55"
         "</VlrImpOtrMnda></ImpRetOtrMnda></OtraMoneda>"},
        // A tax without a rate, the law's or its own, stands on the lines that carry it.
        {"código 28 del resto que ninguna línea lleva", 33,
         "<MntNeto>1</MntNeto><TasaIVA>19</TasaIVA><IVA>0</IVA><ImptoReten><TipoImp>28</TipoImp><MontoImp>10641"
         "</MontoImp></ImptoReten><MntTotal>10642</MntTotal>",
         0,
         "El impuesto código 28 (ImptoReten) de 10641 no tiene una tasa que fije la ley ni una suya (TasaImp), y "
         "ninguna línea del detalle lo lleva (CodImpAdic): su monto no se sigue de nada del documento.",
         "<Detalle><MontoItem>1</MontoItem></Detalle>"},
        // The lines of an exempt invoice, or of a note correcting one, name their specific taxes too; the types whose
        // lines the format does not ask to name them (43, 46, 110 to 112) are not held to it.
        {"factura exenta cuya única línea lleva el código 35", 34,
         "<MntExe>10000</MntExe><ImptoReten><TipoImp>35</TipoImp><MontoImp>500</MontoImp></ImptoReten>"
         "<MntTotal>10500</MntTotal>",
         0, "", "<Detalle><NroLinDet>1</NroLinDet><CodImpAdic>35</CodImpAdic><MontoItem>10000</MontoItem></Detalle>"},
        {"nota de una factura exenta cuya única línea lleva el código 35", 61,
         "<MntExe>10000</MntExe><ImptoReten><TipoImp>35</TipoImp><MontoImp>500</MontoImp></ImptoReten>"
         "<MntTotal>10500</MntTotal>",
         0, "", "<Detalle><NroLinDet>1</NroLinDet><CodImpAdic>35</CodImpAdic><MontoItem>10000</MontoItem></Detalle>",
         "<Referencia><NroLinRef>1</NroLinRef><TpoDocRef>34</TpoDocRef></Referencia>"},
        {"factura exenta con el código 35 que ninguna línea lleva", 34,
         "<MntExe>10000</MntExe><ImptoReten><TipoImp>35</TipoImp><MontoImp>500</MontoImp></ImptoReten>"
         "<MntTotal>10500</MntTotal>",
         0,
         "El impuesto código 35 (ImptoReten) de 500 no tiene una tasa que fije la ley ni una suya (TasaImp), y "
         "ninguna línea del detalle lo lleva (CodImpAdic)",
         "<Detalle><NroLinDet>1</NroLinDet><MontoItem>10000</MontoItem></Detalle>"},
        {"factura de compra con el código 28 sin líneas que lo nombren", 46,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten><TipoImp>28</TipoImp>"
         "<MontoImp>700</MontoImp></ImptoReten><MntTotal>12600</MntTotal>",
         0, "", "<Detalle><NroLinDet>1</NroLinDet><MontoItem>10000</MontoItem></Detalle>"},
        {"liquidación-factura con el código 28 sin líneas que lo nombren", 43,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten><TipoImp>28</TipoImp>"
         "<MontoImp>700</MontoImp></ImptoReten><MntTotal>12600</MntTotal>",
         0, "", "<Detalle><NroLinDet>1</NroLinDet><MontoItem>10000</MontoItem></Detalle>"},
        {"código 35 de la mitad del total que ninguna línea lleva", 33,
         "<MntNeto>5000</MntNeto><TasaIVA>19</TasaIVA><IVA>950</IVA><ImptoReten><TipoImp>35</TipoImp><MontoImp>5950"
         "</MontoImp></ImptoReten><MntTotal>11900</MntTotal>",
         0, "El impuesto código 35 (ImptoReten) de 5950 no tiene una tasa que fije la ley ni una suya (TasaImp)",
         "<Detalle><MontoItem>2000</MontoItem></Detalle><Detalle><MontoItem>3000</MontoItem></Detalle>"},
        {"código 35 que su línea lleva", 33,
         "<MntNeto>5000</MntNeto><TasaIVA>19</TasaIVA><IVA>950</IVA><ImptoReten><TipoImp>35</TipoImp><MontoImp>5950"
         "</MontoImp></ImptoReten><MntTotal>11900</MntTotal>",
         0, "",
         "<Detalle><MontoItem>2000</MontoItem></Detalle><Detalle><CodImpAdic>35</CodImpAdic><MontoItem>3000"
         "</MontoItem></Detalle>"},
        {"impuesto específico de su línea", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten><TipoImp>28</TipoImp>"
         "<MontoImp>2345</MontoImp></ImptoReten><MntTotal>14245</MntTotal>",
         0, "", "<Detalle><CodImpAdic>28</CodImpAdic><MontoItem>10000</MontoItem></Detalle>"},
        {"factura de compra con la retención total en sus líneas", 46,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten><TipoImp>15</TipoImp><TasaImp>19"
         "</TasaImp><MontoImp>1900</MontoImp></ImptoReten><MntTotal>10000</MntTotal>",
         0, "",
         "<Detalle><CodImpAdic>15</CodImpAdic><MontoItem>6000</MontoItem></Detalle>"
         "<Detalle><CodImpAdic>15</CodImpAdic><MontoItem>4000</MontoItem></Detalle>"},
        {"impuesto que ninguna línea nombra", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten><TipoImp>27</TipoImp>"
         "<TasaImp>10</TasaImp><MontoImp>100</MontoImp></ImptoReten><ImptoReten><TipoImp>24</TipoImp>"
         "<TasaImp>31.5</TasaImp><MontoImp>3150</MontoImp></ImptoReten><MntTotal>15150</MntTotal>",
         0,
         "El impuesto código 24 (ImptoReten) de 3150 no lo lleva ninguna línea del detalle (CodImpAdic), y las "
         "líneas nombran los impuestos que llevan (27).",
         "<Detalle><CodImpAdic>27</CodImpAdic><MontoItem>1000</MontoItem></Detalle>"
         "<Detalle><MontoItem>9000</MontoItem></Detalle>"},
        {"impuesto de una línea que el documento no declara", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><MntTotal>11900</MntTotal>", 0,
         "Las líneas del detalle con el impuesto código 27 (CodImpAdic) suman 1000, y el documento no declara ese "
         "impuesto (ImptoReten), que es 100.",
         "<Detalle><CodImpAdic>27</CodImpAdic><MontoItem>1000</MontoItem></Detalle>"
         "<Detalle><MontoItem>9000</MontoItem></Detalle>"},
        // The constructors' credit: 65 % of the VAT rounded half up, not a peso more.
        {"crédito de constructoras al 65 % redondeado", 33,
         "<MntNeto>100005</MntNeto><TasaIVA>19</TasaIVA><IVA>19001</IVA><CredEC>12351</CredEC>"
         "<MntTotal>106655</MntTotal>",
         1, ""},
        {"crédito de constructoras un peso sobre el 65 %", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><CredEC>12351</CredEC>"
         "<MntTotal>106649</MntTotal>",
         1,
         "El crédito especial de empresas constructoras (CredEC 12351) es mayor que el 65 % del IVA del documento "
         "(12350)."},
        // The commissions of a settlement invoice, on a note that corrects one.
        {"nota de una liquidación-factura con sus comisiones", 61,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><Comisiones><ValComNeto>10000</ValComNeto>"
         "<ValComExe>500</ValComExe><ValComIVA>1900</ValComIVA></Comisiones><MntTotal>106600</MntTotal>",
         1, "", "",
         "<Referencia><NroLinRef>1</NroLinRef><TpoDocRef>43</TpoDocRef></Referencia><Comisiones><NroLinCom>1"
         "</NroLinCom><TipoMovim>C</TipoMovim><Glosa>Comision</Glosa><ValComNeto>10000</ValComNeto><ValComExe>500"
         "</ValComExe><ValComIVA>1900</ValComIVA></Comisiones>"},
        {"nota de una factura con comisiones", 61,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><Comisiones><ValComNeto>10000</ValComNeto>"
         "<ValComIVA>1900</ValComIVA></Comisiones><MntTotal>107100</MntTotal>",
         1,
         "El documento tipo 61 informa comisiones (ValComNeto 10000), que solo lleva una liquidación-factura (tipo 43) "
         "o una nota que corrige una (TpoDocRef 43).",
         "", "<Referencia><NroLinRef>1</NroLinRef><TpoDocRef>33</TpoDocRef></Referencia>"},
        {"comisiones cuyo IVA no es la tasa", 61,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><Comisiones><ValComNeto>10000</ValComNeto>"
         "<ValComIVA>11900</ValComIVA></Comisiones><MntTotal>97100</MntTotal>",
         1,
         "El IVA de las comisiones (ValComIVA 11900) no es el 19 % de su valor neto (ValComNeto 10000), que es 1900.",
         "", "<Referencia><NroLinRef>1</NroLinRef><TpoDocRef>43</TpoDocRef></Referencia>"},
        {"líneas de comisiones que no hacen sus totales", 61,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><Comisiones><ValComNeto>10000</ValComNeto>"
         "<ValComIVA>1900</ValComIVA></Comisiones><MntTotal>107100</MntTotal>",
         1,
         "Las líneas de comisiones del documento (Comisiones) suman 1000 en ValComNeto y sus totales "
         "(Totales/Comisiones) informan 10000.",
         "",
         "<Referencia><NroLinRef>1</NroLinRef><TpoDocRef>43</TpoDocRef></Referencia><Comisiones><NroLinCom>1"
         "</NroLinCom><TipoMovim>C</TipoMovim><Glosa>Comision</Glosa><ValComNeto>1000</ValComNeto><ValComExe>0"
         "</ValComExe><ValComIVA>1900</ValComIVA></Comisiones>"},
        // A margin or a slaughter base no larger than the lines it comes from.
        {"margen de comercialización de sus líneas", 33,
         "<MntNeto>10000</MntNeto><MntMargenCom>2000</MntMargenCom><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten>"
         "<TipoImp>14</TipoImp><TasaImp>19</TasaImp><MontoImp>380</MontoImp></ImptoReten><MntTotal>12280</MntTotal>",
         0, "",
         "<Detalle><Retenedor><IndAgente>R</IndAgente><MntMargComer>2000</MntMargComer></Retenedor>"
         "<MontoItem>10000</MontoItem></Detalle>"},
        {"margen de comercialización mayor que sus líneas", 33,
         "<MntNeto>10000</MntNeto><MntMargenCom>50000</MntMargenCom><TasaIVA>19</TasaIVA><IVA>11400</IVA>"
         "<MntTotal>21400</MntTotal>",
         0,
         "El documento informa un margen de comercialización (MntMargenCom 50000) mayor que sus líneas afectas, que "
         "suman 10000.",
         "<Detalle><MontoItem>10000</MontoItem></Detalle>"},
        {"margen de comercialización mayor que el de sus líneas", 33,
         "<MntNeto>10000</MntNeto><MntMargenCom>5000</MntMargenCom><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten>"
         "<TipoImp>14</TipoImp><TasaImp>19</TasaImp><MontoImp>950</MontoImp></ImptoReten><MntTotal>12850</MntTotal>",
         0,
         "El documento informa un margen de comercialización (MntMargenCom 5000) mayor que el de sus líneas "
         "(MntMargComer), que suman 2000.",
         "<Detalle><Retenedor><IndAgente>R</IndAgente><MntMargComer>2000</MntMargComer></Retenedor>"
         "<MontoItem>10000</MontoItem></Detalle>"},
        {"base de faenamiento mayor que el neto", 33,
         "<MntNeto>10000</MntNeto><MntBase>30000</MntBase><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten><TipoImp>17"
         "</TipoImp><TasaImp>5</TasaImp><MontoImp>1500</MontoImp></ImptoReten><MntTotal>13400</MntTotal>",
         1,
         "El documento informa una base de faenamiento (MntBase 30000) mayor que sus líneas afectas, que suman "
         "10000."},
        // The VAT's parts and the amounts of the period.
        {"IVA propio y de terceros que no hacen el IVA", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><IVAProp>1000</IVAProp><IVATerc>1000</IVATerc>"
         "<MntTotal>11900</MntTotal>",
         1, "El IVA propio (IVAProp 1000) y el de terceros (IVATerc 1000) suman 2000 y el IVA del documento es 1900."},
        {"montos del período", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><MntTotal>11900</MntTotal><MontoNF>500"
         "</MontoNF><MontoPeriodo>12400</MontoPeriodo><SaldoAnterior>-400</SaldoAnterior><VlrPagar>12000</VlrPagar>",
         1, ""},
        {"valor a pagar que no es el período más el saldo", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><MntTotal>11900</MntTotal><MontoNF>500"
         "</MontoNF><MontoPeriodo>12400</MontoPeriodo><SaldoAnterior>-400</SaldoAnterior><VlrPagar>99000</VlrPagar>",
         1,
         "El valor a pagar (VlrPagar 99000) no es el monto del período (12400) más el saldo anterior (SaldoAnterior "
         "-400), que suman 12000."},
        // The totals in another currency by the declared exchange rate, where one side is in pesos.
        {"factura con otra moneda", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><MntTotal>119000</MntTotal>", 1, "", "", "", "",
         "<OtraMoneda><TpoMoneda>DOLAR USA</TpoMoneda><TpoCambio>900</TpoCambio><MntNetoOtrMnda>111.11</MntNetoOtrMnda>"
         "<IVAOtrMnda>21.11</IVAOtrMnda><MntTotOtrMnda>132.22</MntTotOtrMnda></OtraMoneda>"},
        {"exportación con sus pesos", 110,
         "<TpoMoneda>DOLAR USA</TpoMoneda><MntExe>1234.56</MntExe><MntTotal>1234.56</MntTotal>", 1, "", "", "", "",
         "<OtraMoneda><TpoMoneda>PESO CL</TpoMoneda><TpoCambio>900.5</TpoCambio><MntExeOtrMnda>1111721</MntExeOtrMnda>"
         "<MntTotOtrMnda>1111721</MntTotOtrMnda></OtraMoneda>"},
        {"total en otra moneda que no es el de los pesos", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><MntTotal>119000</MntTotal>", 1,
         "El monto en otra moneda MntTotOtrMnda (232.22) y MntTotal (119000) no se corresponden al tipo de cambio del "
         "documento (TpoCambio 900): 232.22 por 900 son 208998 pesos, no 119000.",
         "", "", "",
         "<OtraMoneda><TpoMoneda>DOLAR USA</TpoMoneda><TpoCambio>900</TpoCambio><MntNetoOtrMnda>111.11</MntNetoOtrMnda>"
         "<IVAOtrMnda>21.11</IVAOtrMnda><MntTotOtrMnda>232.22</MntTotOtrMnda></OtraMoneda>"},
        {"impuesto en otra moneda que no es el de los pesos", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>27</TipoImp><TasaImp>10"
         "</TasaImp><MontoImp>10000</MontoImp></ImptoReten><MntTotal>129000</MntTotal>",
         1,
         "El impuesto código 27 en otra moneda (VlrImpOtrMnda) (22.22) y el impuesto código 27 (ImptoReten) (10000) no "
         "se corresponden al tipo de cambio del documento (TpoCambio 900): 22.22 por 900 son 19998 pesos, no 10000.",
         "", "", "",
         "<OtraMoneda><TpoMoneda>DOLAR USA</TpoMoneda><TpoCambio>900</TpoCambio><ImpRetOtrMnda><TipoImpOtrMnda>27"
         "</TipoImpOtrMnda><TasaImpOtrMnda>10</TasaImpOtrMnda><VlrImpOtrMnda>22.22</VlrImpOtrMnda></ImpRetOtrMnda>"
         "</OtraMoneda>"},
        // Each entry a contradiction adds is named; what the totals do not declare is said so.
        {"impuesto en otra moneda en dos entradas que no es el de los pesos", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>27</TipoImp><TasaImp>10"
         "</TasaImp><MontoImp>10000</MontoImp></ImptoReten><MntTotal>129000</MntTotal>",
         1,
         "El impuesto código 27 en otra moneda (VlrImpOtrMnda 0.6 y 0.42, que suman 1.02) y el impuesto código 27 "
         "(ImptoReten) (10000) no se corresponden al tipo de cambio del documento (TpoCambio 900): 1.02 por 900 son "
         "918 pesos, no 10000.",
         "", "", "",
         "<OtraMoneda><TpoMoneda>DOLAR USA</TpoMoneda><TpoCambio>900</TpoCambio><ImpRetOtrMnda><TipoImpOtrMnda>27"
         "</TipoImpOtrMnda><TasaImpOtrMnda>10</TasaImpOtrMnda><VlrImpOtrMnda>0.6</VlrImpOtrMnda></ImpRetOtrMnda>"
         "<ImpRetOtrMnda><TipoImpOtrMnda>27</TipoImpOtrMnda><TasaImpOtrMnda>10</TasaImpOtrMnda><VlrImpOtrMnda>0.42"
         "</VlrImpOtrMnda></ImpRetOtrMnda></OtraMoneda>"},
        {"impuesto en otra moneda que los totales no declaran", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><MntTotal>119000</MntTotal>", 1,
         "El impuesto código 35 en otra moneda (VlrImpOtrMnda) (5.5) y el impuesto código 35 (ImptoReten), que el "
         "documento no declara, no se corresponden al tipo de cambio del documento (TpoCambio 900): 5.5 por 900 son "
         "4950 pesos, no 0.",
         "", "", "",
         "<OtraMoneda><TpoMoneda>DOLAR USA</TpoMoneda><TpoCambio>900</TpoCambio><ImpRetOtrMnda><TipoImpOtrMnda>35"
         "</TipoImpOtrMnda><VlrImpOtrMnda>5.5</VlrImpOtrMnda></ImpRetOtrMnda></OtraMoneda>"},
        {"monto exento en otra moneda que los totales no declaran", 33,
         "<MntNeto>100000</MntNeto><TasaIVA>19</TasaIVA><IVA>19000</IVA><MntTotal>119000</MntTotal>", 1,
         "El monto en otra moneda MntExeOtrMnda (5) y MntExe, que el documento no declara, no se corresponden al tipo "
         "de cambio del documento (TpoCambio 900): 5 por 900 son 4500 pesos, no 0.",
         "", "", "",
         "<OtraMoneda><TpoMoneda>DOLAR USA</TpoMoneda><TpoCambio>900</TpoCambio><MntExeOtrMnda>5</MntExeOtrMnda>"
         "</OtraMoneda>"},
        // The total in another currency to four decimals: half a unit of its fourth decimal by the rate.
        {"total en otra moneda a cuatro decimales", 33,
         "<MntNeto>100003</MntNeto><TasaIVA>19</TasaIVA><IVA>19001</IVA><MntTotal>119004</MntTotal>", 1, "", "", "", "",
         "<OtraMoneda><TpoMoneda>DOLAR USA</TpoMoneda><TpoCambio>900</TpoCambio><MntTotOtrMnda>132.2267"
         "</MntTotOtrMnda></OtraMoneda>"},
        {"total en otra moneda a cuatro decimales, cuatro pesos más", 33,
         "<MntNeto>100003</MntNeto><TasaIVA>19</TasaIVA><IVA>19001</IVA><MntTotal>119004</MntTotal>", 1,
         "El monto en otra moneda MntTotOtrMnda (132.2222) y MntTotal (119004) no se corresponden al tipo de cambio "
         "del "
         "documento (TpoCambio 900): 132.2222 por 900 son 119000 pesos, no 119004.",
         "", "", "",
         "<OtraMoneda><TpoMoneda>DOLAR USA</TpoMoneda><TpoCambio>900</TpoCambio><MntTotOtrMnda>132.2222"
         "</MntTotOtrMnda></OtraMoneda>"},
        // A line's own margin or slaughter base comes from the line.
        {"margen de la línea cien veces ella, con su IVA", 33,
         "<MntNeto>10000</MntNeto><MntMargenCom>1000000</MntMargenCom><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten>"
         "<TipoImp>14</TipoImp><TasaImp>19</TasaImp><MontoImp>190000</MontoImp></ImptoReten><MntTotal>201900"
         "</MntTotal>",
         0,
         "La línea 1 del detalle declara un margen de comercialización (MntMargComer 1000000) mayor que su monto neto "
         "(MontoItem 10000).",
         "<Detalle><NroLinDet>1</NroLinDet><Retenedor><IndAgente>R</IndAgente><MntMargComer>1000000</MntMargComer>"
         "</Retenedor><MontoItem>10000</MontoItem></Detalle>"},
        {"base de faenamiento de la línea dentro de ella", 33,
         "<MntNeto>100000</MntNeto><MntBase>80000</MntBase><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>"
         "17</TipoImp><TasaImp>5</TasaImp><MontoImp>4000</MontoImp></ImptoReten><MntTotal>123000</MntTotal>",
         0, "",
         "<Detalle><Retenedor><IndAgente>R</IndAgente><MntBaseFaena>80000</MntBaseFaena></Retenedor><MontoItem>100000"
         "</MontoItem></Detalle>"},
        {"base de faenamiento de la línea ochenta veces ella, con su impuesto", 33,
         "<MntNeto>100000</MntNeto><MntBase>8000000</MntBase><TasaIVA>19</TasaIVA><IVA>19000</IVA><ImptoReten><TipoImp>"
         "17</TipoImp><TasaImp>5</TasaImp><MontoImp>400000</MontoImp></ImptoReten><MntTotal>519000</MntTotal>",
         0,
         "La línea 1 del detalle declara una base de faenamiento (MntBaseFaena 8000000) mayor que su monto neto "
         "(MontoItem 100000).",
         "<Detalle><NroLinDet>1</NroLinDet><Retenedor><IndAgente>R</IndAgente><MntBaseFaena>8000000</MntBaseFaena>"
         "</Retenedor><MontoItem>100000</MontoItem></Detalle>"},
        {"margen de una línea bruta sobre su neto", 33,
         "<MntNeto>10000</MntNeto><MntMargenCom>11000</MntMargenCom><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten>"
         "<TipoImp>14</TipoImp><TasaImp>19</TasaImp><MontoImp>2090</MontoImp></ImptoReten><MntTotal>13990</MntTotal>",
         0,
         "La línea 1 del detalle declara un margen de comercialización (MntMargComer 11000) mayor que su monto neto "
         "(MontoItem 11900 sin su IVA, 10000).",
         "<Detalle><NroLinDet>1</NroLinDet><Retenedor><IndAgente>R</IndAgente><MntMargComer>11000</MntMargComer>"
         "</Retenedor><MontoItem>11900</MontoItem></Detalle>",
         "", "<MntBruto>1</MntBruto>"},
        // What is not billed is what the lines outside the sale carry.
        {"monto no facturable de sus líneas, con las que se restan y un descuento global", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><MntTotal>11900</MntTotal><MontoNF>2700"
         "</MontoNF><MontoPeriodo>14600</MontoPeriodo><SaldoAnterior>400</SaldoAnterior><VlrPagar>15000</VlrPagar>",
         0, "",
         "<Detalle><MontoItem>10000</MontoItem></Detalle><Detalle><IndExe>2</IndExe><MontoItem>4000</MontoItem>"
         "</Detalle><Detalle><IndExe>6</IndExe><MontoItem>1000</MontoItem></Detalle>",
         "<DscRcgGlobal><NroLinDR>1</NroLinDR><TpoMov>D</TpoMov><TpoValor>%</TpoValor><ValorDR>10</ValorDR>"
         "<IndExeDR>2</IndExeDR></DscRcgGlobal>"},
        {"monto no facturable que no es el de sus líneas", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><MntTotal>11900</MntTotal><MontoNF>500000"
         "</MontoNF>",
         0,
         "El monto no facturable del documento (MontoNF 500000) no es el de sus líneas no facturables (IndExe 2, menos "
         "las de IndExe 6, con sus descuentos y recargos globales no facturables), que suman 4000.",
         "<Detalle><MontoItem>10000</MontoItem></Detalle><Detalle><IndExe>2</IndExe><MontoItem>4000</MontoItem>"
         "</Detalle>"},
        // The pesos of a line in another currency: its amount there by its factor, or its price there by it.
        {"línea a su precio en otra moneda por el factor, redondeado a pesos", 33,
         "<MntNeto>1111000</MntNeto><TasaIVA>19</TasaIVA><IVA>211090</IVA><MntTotal>1322090</MntTotal>", 0, "",
         "<Detalle><NroLinDet>1</NroLinDet><QtyItem>1000</QtyItem><PrcItem>1111</PrcItem><OtrMnda><PrcOtrMon>1.2345"
         "</PrcOtrMon><Moneda>USD</Moneda><FctConv>900.12</FctConv><MontoItemOtrMnda>1234.5</MontoItemOtrMnda>"
         "</OtrMnda><MontoItem>1111000</MontoItem></Detalle>"},
        {"línea de un décimo de su monto en otra moneda por el factor", 33,
         "<MntNeto>27000</MntNeto><TasaIVA>19</TasaIVA><IVA>5130</IVA><MntTotal>32130</MntTotal>", 0,
         "La línea 1 del detalle tiene un monto (MontoItem 27000) que no es su monto en otra moneda (MontoItemOtrMnda "
         "300) por su factor de conversión a pesos (FctConv 900), que es 270000, y un precio (PrcItem 9000) que no es "
         "su precio en otra moneda (PrcOtrMon 100) por ese factor (FctConv 900), que es 90000.",
         "<Detalle><NroLinDet>1</NroLinDet><QtyItem>3</QtyItem><PrcItem>9000</PrcItem><OtrMnda><PrcOtrMon>100"
         "</PrcOtrMon><Moneda>USD</Moneda><FctConv>900</FctConv><MontoItemOtrMnda>300</MontoItemOtrMnda></OtrMnda>"
         "<MontoItem>27000</MontoItem></Detalle>"},
        {"línea sin precio de un décimo de su monto en otra moneda", 33,
         "<MntNeto>27000</MntNeto><TasaIVA>19</TasaIVA><IVA>5130</IVA><MntTotal>32130</MntTotal>", 0,
         "La línea 1 del detalle tiene un monto (MontoItem 27000) que no es su monto en otra moneda (MontoItemOtrMnda "
         "300) por su factor de conversión a pesos (FctConv 900), que es 270000.",
         "<Detalle><NroLinDet>1</NroLinDet><OtrMnda><PrcOtrMon>100</PrcOtrMon><Moneda>USD</Moneda><FctConv>900"
         "</FctConv><MontoItemOtrMnda>300</MontoItemOtrMnda></OtrMnda><MontoItem>27000</MontoItem></Detalle>"},
        // Without a price in pesos, its amount there (86.4192 rounded to the cent its own tie allows) by the factor:
        // the half cent by the factor is the pesos' allowance too.
        {"línea sin precio a su monto en otra moneda redondeado, por el factor", 33,
         "<MntNeto>78076</MntNeto><TasaIVA>19</TasaIVA><IVA>14834</IVA><MntTotal>92910</MntTotal>", 0, "",
         "<Detalle><NroLinDet>1</NroLinDet><QtyItem>7</QtyItem><OtrMnda><PrcOtrMon>12.3456</PrcOtrMon><Moneda>USD"
         "</Moneda><FctConv>903.4567</FctConv><MontoItemOtrMnda>86.42</MontoItemOtrMnda></OtrMnda><MontoItem>78076"
         "</MontoItem></Detalle>"},
        {"línea sin precio seis pesos más allá de su monto en otra moneda por el factor", 33,
         "<MntNeto>78083</MntNeto><TasaIVA>19</TasaIVA><IVA>14836</IVA><MntTotal>92919</MntTotal>", 0,
         "La línea 1 del detalle tiene un monto (MontoItem 78083) que no es su monto en otra moneda (MontoItemOtrMnda "
         "86.42) por su factor de conversión a pesos (FctConv 903.4567), que es 78077.",
         "<Detalle><NroLinDet>1</NroLinDet><QtyItem>7</QtyItem><OtrMnda><PrcOtrMon>12.3456</PrcOtrMon><Moneda>USD"
         "</Moneda><FctConv>903.4567</FctConv><MontoItemOtrMnda>86.42</MontoItemOtrMnda></OtrMnda><MontoItem>78083"
         "</MontoItem></Detalle>"},
        // A discount or a surcharge is the same on both sides of the factor.
        {"línea con su descuento en pesos y en otra moneda", 33,
         "<MntNeto>9000</MntNeto><TasaIVA>19</TasaIVA><IVA>1710</IVA><MntTotal>10710</MntTotal>", 0, "",
         "<Detalle><NroLinDet>1</NroLinDet><QtyItem>10</QtyItem><PrcItem>1000</PrcItem><OtrMnda><PrcOtrMon>1"
         "</PrcOtrMon><Moneda>USD</Moneda><FctConv>1000</FctConv><DctoOtrMnda>1</DctoOtrMnda><MontoItemOtrMnda>9"
         "</MontoItemOtrMnda></OtrMnda><DescuentoMonto>1000</DescuentoMonto><MontoItem>9000</MontoItem></Detalle>"},
        {"línea con su descuento en porcentaje", 33,
         "<MntNeto>9000</MntNeto><TasaIVA>19</TasaIVA><IVA>1710</IVA><MntTotal>10710</MntTotal>", 0, "",
         "<Detalle><NroLinDet>1</NroLinDet><QtyItem>10</QtyItem><PrcItem>1000</PrcItem><OtrMnda><PrcOtrMon>1"
         "</PrcOtrMon><Moneda>USD</Moneda><FctConv>1000</FctConv><MontoItemOtrMnda>9</MontoItemOtrMnda></OtrMnda>"
         "<DescuentoPct>10</DescuentoPct><DescuentoMonto>1000</DescuentoMonto><MontoItem>9000</MontoItem></Detalle>"},
        {"línea con descuento solo en pesos", 33,
         "<MntNeto>9000</MntNeto><TasaIVA>19</TasaIVA><IVA>1710</IVA><MntTotal>10710</MntTotal>", 0,
         "La línea 1 del detalle tiene un monto en otra moneda (MontoItemOtrMnda 10) que no es su cantidad (QtyItem "
         "10) por su precio en esa moneda (PrcOtrMon 1) menos su descuento (DescuentoMonto 1000 al factor de "
         "conversión (FctConv 1000): 1) más su recargo (0), que es 9.",
         "<Detalle><NroLinDet>1</NroLinDet><QtyItem>10</QtyItem><PrcItem>1000</PrcItem><OtrMnda><PrcOtrMon>1"
         "</PrcOtrMon><Moneda>USD</Moneda><FctConv>1000</FctConv><MontoItemOtrMnda>10</MontoItemOtrMnda></OtrMnda>"
         "<DescuentoMonto>1000</DescuentoMonto><MontoItem>9000</MontoItem></Detalle>"},
        {"línea con recargo solo en otra moneda", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><MntTotal>11900</MntTotal>", 0,
         "La línea 1 del detalle tiene un monto (MontoItem 10000) que no es su cantidad (QtyItem 10) por su precio "
         "(PrcItem 1000) menos su descuento (0) más su recargo (RecargoOtrMnda 1 al factor de conversión (FctConv "
         "1000): 1000), que es 11000.",
         "<Detalle><NroLinDet>1</NroLinDet><QtyItem>10</QtyItem><PrcItem>1000</PrcItem><OtrMnda><PrcOtrMon>1"
         "</PrcOtrMon><Moneda>USD</Moneda><FctConv>1000</FctConv><RecargoOtrMnda>1</RecargoOtrMnda>"
         "<MontoItemOtrMnda>11</MontoItemOtrMnda></OtrMnda><MontoItem>10000</MontoItem></Detalle>"},
        // The trading margin is what the consumer's final price leaves over the line, which may be more than it.
        {"margen de la línea hasta su precio al consumidor final", 33,
         "<MntNeto>10000</MntNeto><MntMargenCom>15000</MntMargenCom><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten>"
         "<TipoImp>14</TipoImp><TasaImp>19</TasaImp><MontoImp>2850</MontoImp></ImptoReten><MntTotal>14750</MntTotal>",
         0, "",
         "<Detalle><NroLinDet>1</NroLinDet><Retenedor><IndAgente>R</IndAgente><MntMargComer>15000</MntMargComer>"
         "<PrcConsFinal>25000</PrcConsFinal></Retenedor><QtyItem>1</QtyItem><PrcItem>10000</PrcItem><MontoItem>10000"
         "</MontoItem></Detalle>"},
        {"margen de la línea más allá de su precio al consumidor final", 33,
         "<MntNeto>10000</MntNeto><MntMargenCom>40000</MntMargenCom><TasaIVA>19</TasaIVA><IVA>1900</IVA><ImptoReten>"
         "<TipoImp>14</TipoImp><TasaImp>19</TasaImp><MontoImp>7600</MontoImp></ImptoReten><MntTotal>19500</MntTotal>",
         0,
         "La línea 1 del detalle declara un margen de comercialización (MntMargComer 40000) mayor que lo que su precio "
         "al consumidor final (PrcConsFinal 25000) por su cantidad (1) deja sobre su monto neto (MontoItem 10000), que "
         "es 15000.",
         "<Detalle><NroLinDet>1</NroLinDet><Retenedor><IndAgente>R</IndAgente><MntMargComer>40000</MntMargComer>"
         "<PrcConsFinal>25000</PrcConsFinal></Retenedor><QtyItem>1</QtyItem><PrcItem>10000</PrcItem><MontoItem>10000"
         "</MontoItem></Detalle>"},
        // MontoNF subtracts the non-billable lines that come off, and the reason names what the lines make with the
        // document's global discounts on what is not billed.
        {"monto no facturable que suma las líneas que se restan", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><MntTotal>11900</MntTotal><MontoNF>5000"
         "</MontoNF>",
         0,
         "El monto no facturable del documento (MontoNF 5000) no es el de sus líneas no facturables (IndExe 2, menos "
         "las de IndExe 6, con sus descuentos y recargos globales no facturables), que suman 3000.",
         "<Detalle><MontoItem>10000</MontoItem></Detalle><Detalle><IndExe>2</IndExe><MontoItem>4000</MontoItem>"
         "</Detalle><Detalle><IndExe>6</IndExe><MontoItem>1000</MontoItem></Detalle>"},
        {"monto no facturable sin el descuento global no facturable", 33,
         "<MntNeto>10000</MntNeto><TasaIVA>19</TasaIVA><IVA>1900</IVA><MntTotal>11900</MntTotal><MontoNF>3602"
         "</MontoNF>",
         0,
         "El monto no facturable del documento (MontoNF 3602) no es el de sus líneas no facturables (IndExe 2, menos "
         "las de IndExe 6, con sus descuentos y recargos globales no facturables), que suman 3600.",
         "<Detalle><MontoItem>10000</MontoItem></Detalle><Detalle><IndExe>2</IndExe><MontoItem>4000</MontoItem>"
         "</Detalle>",
         "<DscRcgGlobal><NroLinDR>1</NroLinDR><TpoMov>D</TpoMov><TpoValor>%</TpoValor><ValorDR>10</ValorDR>"
         "<IndExeDR>2</IndExeDR></DscRcgGlobal>"},
        // The constructors' credit: 65 % of the VAT as the authority rounds it.
        {"crédito de constructoras al 65 % redondeado hacia abajo", 33,
         "<MntNeto>9979</MntNeto><TasaIVA>19</TasaIVA><IVA>1896</IVA><CredEC>1232</CredEC><MntTotal>10643</MntTotal>",
         1, ""},
        {"crédito de constructoras sobre el 65 % redondeado hacia abajo", 33,
         "<MntNeto>9979</MntNeto><TasaIVA>19</TasaIVA><IVA>1896</IVA><CredEC>1233</CredEC><MntTotal>10642</MntTotal>",
         1,
         "El crédito especial de empresas constructoras (CredEC 1233) es mayor que el 65 % del IVA del documento "
         "(1232)."},
        {"crédito de constructoras al 65 % en medio peso", 33,
         "<MntNeto>10053</MntNeto><TasaIVA>19</TasaIVA><IVA>1910</IVA><CredEC>1242</CredEC><MntTotal>10721</MntTotal>",
         1, ""},
        // The reasons show prices and quantities as the document states them.
        {"línea de precio con seis decimales", 33,
         "<MntNeto>5</MntNeto><TasaIVA>19</TasaIVA><IVA>1</IVA><MntTotal>6</MntTotal>", 0,
         "La línea 1 del detalle tiene un monto (MontoItem 5) que no es su cantidad (QtyItem 2.5) por su precio "
         "(PrcItem 0.123456) menos su descuento (0) más su recargo (0), que es 0.",
         "<Detalle><NroLinDet>1</NroLinDet><QtyItem>2.5</QtyItem><PrcItem>0.123456</PrcItem><MontoItem>5</MontoItem>"
         "</Detalle>"},
    };
    for (const Caso& c : casos) {
        // UTF-8, since the reasons and names in this source contain accented letters.
        QString detalle = QString::fromUtf8(c.detalle);
        // Adds the lines without amounts, numbered from 1. In the rows that give their own lines
        // the count is 0.
        for (int i = 0; i < c.lineas; ++i)
            detalle += QStringLiteral("<Detalle><NroLinDet>%1</NroLinDet></Detalle>").arg(i + 1);
        // The placeholders do not stand in the order of the arguments: %5 is the extra heading and
        // comes before the totals (%2), and %6 the section in another currency. The five texts are
        // filled by a single call, so a percent sign inside one of them, as in a discount's type,
        // is not taken for a placeholder.
        const QString texto = QStringLiteral("<Documento><Encabezado><IdDoc><TipoDTE>%1</TipoDTE>%5</IdDoc><Totales>%2"
                                             "</Totales>%6</Encabezado>%3%4</Documento>")
                                  .arg(c.tipo)
                                  .arg(QString::fromUtf8(c.totales), detalle, QString::fromUtf8(c.despues),
                                       QString::fromUtf8(c.idDoc), QString::fromUtf8(c.otraMoneda));
        // There is no declaration, so the text is read as UTF-8, which is what toUtf8() gives.
        const xml::Document doc = xml::Document::Parse(texto.toUtf8());
        // The root is the Documento itself. The result is the reason, and an empty one means that
        // the amounts agree.
        const QString motivo = ContradiccionMontos(doc.Root());
        // An empty expectation cannot be tested with contains(), as every text contains the empty
        // one; it calls for an empty reason instead.
        if (*c.motivo == '\0')
            EXPECT_TRUE(motivo.isEmpty()) << c.nombre << ": " << motivo.toStdString();
        else
            EXPECT_TRUE(motivo.contains(QString::fromUtf8(c.motivo))) << c.nombre << ": " << motivo.toStdString();
    }
}

// A line in another currency is one sale in two currencies: its discount and surcharge, in percent or in amount, on
// either side, are one reading both amounts agree with, within half a unit of each figure's last written decimal.
// Each contradiction beside its genuine counterpart; the reason names the figures it compared.
TEST(ContradiccionMontos, UnaLineaEnDosMonedasEsUnaSolaVenta)
{
    // Just the line varies. The totals are worked out from its amount in the loop, so they agree
    // with it and the reason can come from nothing but the line.
    struct Caso {
        const char* nombre;
        qint64 montoItem;     // MontoItem, which the totals follow
        const char* detalle;  // the line's elements before MontoItem
        const char* motivo;   // empty: agrees
    };
    // 3 at 9000 pesos, USD 10 at 900.
    const char* const precio9000 =
        "<QtyItem>3</QtyItem><PrcItem>9000</PrcItem><OtrMnda><PrcOtrMon>10</PrcOtrMon><Moneda>USD</Moneda><FctConv>900"
        "</FctConv>";
    // Joins the common beginning of a line with what distinguishes the case. The result is kept in
    // a named QByteArray, because the table stores pointers into it.
    const auto linea = [](const char* inicio, const char* resto) { return QByteArray(inicio) + resto; };
    // 27000 less 20 % is 21600 pesos and USD 30 less 20 % is 24: the discount, stated in pesos, is
    // carried by both amounts.
    const QByteArray descuento20 = linea(precio9000, "<MontoItemOtrMnda>24</MontoItemOtrMnda></OtrMnda><DescuentoPct>20"
                                                     "</DescuentoPct><DescuentoMonto>5400</DescuentoMonto>");
    // The same discount in pesos with the full USD 30 on the other side, so the line would be two
    // different sales.
    const QByteArray descuento20SinDolares =
        linea(precio9000,
              "<MontoItemOtrMnda>30</MontoItemOtrMnda></OtrMnda><DescuentoPct>20</DescuentoPct><DescuentoMonto>5400"
              "</DescuentoMonto>");
    // The percentage alone, with no amount in pesos: it must still be applied to the amount in
    // dollars.
    const QByteArray soloPorcentaje =
        linea(precio9000, "<MontoItemOtrMnda>30</MontoItemOtrMnda></OtrMnda><DescuentoPct>20</DescuentoPct>");
    // Both sides state the amount of the discount: USD 6 is 5400 pesos at 900, and 20 % of either
    // side.
    const QByteArray descuentoAmbos = linea(
        precio9000, "<DctoOtrMnda>6</DctoOtrMnda><MontoItemOtrMnda>24</MontoItemOtrMnda></OtrMnda><DescuentoPct>20"
                    "</DescuentoPct><DescuentoMonto>5400</DescuentoMonto>");
    // USD 3 is just 10 % of 30. The amount of 27 follows from it, so the contradiction lies
    // between the discount and the percentage and is reported as such.
    const QByteArray descuentoAlDiez = linea(
        precio9000, "<DctoOtrMnda>3</DctoOtrMnda><MontoItemOtrMnda>27</MontoItemOtrMnda></OtrMnda><DescuentoPct>20"
                    "</DescuentoPct><DescuentoMonto>5400</DescuentoMonto>");
    // 27000 plus 10 % is 29700, and USD 30 plus 10 % is 33.
    const QByteArray recargo10 =
        linea(precio9000, "<MontoItemOtrMnda>33</MontoItemOtrMnda></OtrMnda><RecargoPct>10</RecargoPct>");
    // The surcharge is missing in dollars, the mirror image of the discount stated in pesos alone.
    const QByteArray recargo10SinDolares =
        linea(precio9000, "<MontoItemOtrMnda>30</MontoItemOtrMnda></OtrMnda><RecargoPct>10</RecargoPct>");
    // 3 at USD 33.3333 by 903.4567, without a price in pesos: 99.9999 is 90345.58 pesos.
    const char* const cuatroDecimales = "<QtyItem>3</QtyItem><OtrMnda><PrcOtrMon>33.3333</PrcOtrMon><Moneda>USD"
                                        "</Moneda><FctConv>903.4567</FctConv>";
    // Used with three amounts in pesos. 90346 is the rounding of 90345.58 and agrees; 90347 is
    // refused, since half of 0.0001 by 903.4567 adds less than 0.05 to the tolerance.
    const QByteArray alCentesimo = linea(cuatroDecimales, "<MontoItemOtrMnda>99.9999</MontoItemOtrMnda></OtrMnda>");
    // Less USD 9.9999 (9034.48 pesos): 90.
    const auto conDescuento = [&](qint64 pesos) {
        // USD 90 by 903.4567 is 81311.10, hence the 81311 pesos that the cases give as the line's
        // amount. What varies is the discount in pesos.
        return linea(cuatroDecimales, "<DctoOtrMnda>9.9999</DctoOtrMnda><MontoItemOtrMnda>90</MontoItemOtrMnda>"
                                      "</OtrMnda><DescuentoMonto>") +
               QByteArray::number(pesos) + "</DescuentoMonto>";
    };
    // The rounding of 9034.48, which agrees.
    const QByteArray descuento9034 = conDescuento(9034);
    // Four pesos more than the discount in dollars is worth; the line's amount is the same, so the
    // discount is what the reason names.
    const QByteArray descuento9038 = conDescuento(9038);
    // 10 at 1000 pesos, USD 1 at 1000: a discount or surcharge one side states, which the other side's amount carries
    // or not.
    const char* const precio1000 = "<QtyItem>10</QtyItem><PrcItem>1000</PrcItem><OtrMnda><PrcOtrMon>1</PrcOtrMon>"
                                   "<Moneda>USD</Moneda><FctConv>1000</FctConv>";
    // 1000 pesos at a factor of 1000 is USD 1, so 10 - 1 = 9 carries a discount that the other
    // side does not state.
    const QByteArray descuentoLlevado =
        linea(precio1000, "<MontoItemOtrMnda>9</MontoItemOtrMnda></OtrMnda><DescuentoMonto>1000</DescuentoMonto>");
    // USD 1 is 1000 pesos, so the line must come to 11000. It is used with that amount and with
    // 10000, which leaves the surcharge out.
    const QByteArray recargoLlevado =
        linea(precio1000, "<RecargoOtrMnda>1</RecargoOtrMnda><MontoItemOtrMnda>11</MontoItemOtrMnda></OtrMnda>");
    // The same without a factor: the other side's amount carries some such amount.
    const char* const sinFactor =
        "<QtyItem>10</QtyItem><PrcItem>1000</PrcItem><OtrMnda><PrcOtrMon>1</PrcOtrMon><Moneda>USD</Moneda>";
    // Without a factor the discount cannot be converted. It can still be seen that the amount in
    // dollars, 9, is below 10 at 1, so some discount is in it.
    const QByteArray sinFactorLlevado =
        linea(sinFactor, "<MontoItemOtrMnda>9</MontoItemOtrMnda></OtrMnda><DescuentoMonto>1000</DescuentoMonto>");
    // Here the amount in dollars is the full 10: the discount it leaves is 0, and that is what the
    // reason says.
    const QByteArray sinFactorNoLlevado =
        linea(sinFactor, "<MontoItemOtrMnda>10</MontoItemOtrMnda></OtrMnda><DescuentoMonto>1000</DescuentoMonto>");
    // The surcharge is stated in dollars. The case with 11000 pesos carries one, and the case with
    // 10000 carries none.
    const QByteArray sinFactorRecargo =
        linea(sinFactor, "<RecargoOtrMnda>1</RecargoOtrMnda><MontoItemOtrMnda>11</MontoItemOtrMnda></OtrMnda>");
    // The pointers in this table lead into the byte arrays above, so those must stay alive and
    // unchanged while it is used.
    const Caso casos[] = {
        // A percentage on one side: the other side's amount must carry it.
        {"descuento del 20 % en ambas monedas", 21600, descuento20.constData(), ""},
        {"descuento del 20 % solo en pesos", 21600, descuento20SinDolares.constData(),
         "La línea 1 del detalle tiene un monto en otra moneda (MontoItemOtrMnda 30) que no es su cantidad (QtyItem 3) "
         "por su precio en esa moneda (PrcOtrMon 10) menos su descuento (DescuentoPct 20 %, 6) más su recargo (0), que "
         "es 24."},
        {"porcentaje sin monto solo en pesos", 21600, soloPorcentaje.constData(),
         "(MontoItemOtrMnda 30) que no es su cantidad (QtyItem 3) por su precio en esa moneda (PrcOtrMon 10) menos su "
         "descuento (DescuentoPct 20 %, 6)"},
        {"descuento del 20 % con su monto en otra moneda", 21600, descuentoAmbos.constData(), ""},
        {"descuento del 20 % en pesos y del 10 % en otra moneda", 21600, descuentoAlDiez.constData(),
         "La línea 1 del detalle informa un descuento en otra moneda (DctoOtrMnda 3) que no es el 20 % (DescuentoPct) "
         "de su cantidad por su precio en esa moneda (30), que es 6."},
        {"recargo del 10 % en ambas monedas", 29700, recargo10.constData(), ""},
        {"recargo del 10 % solo en pesos", 29700, recargo10SinDolares.constData(),
         "La línea 1 del detalle tiene un monto en otra moneda (MontoItemOtrMnda 30) que no es su cantidad (QtyItem 3) "
         "por su precio en esa moneda (PrcOtrMon 10) menos su descuento (0) más su recargo (RecargoPct 10 %, 3), que "
         "es 33."},
        // The allowance is half a unit of the figure's last written decimal by the factor, and the pesos' rounding.
        {"monto a cuatro decimales por el factor", 90346, alCentesimo.constData(), ""},
        {"monto a cuatro decimales por el factor, un peso más", 90347, alCentesimo.constData(),
         "La línea 1 del detalle tiene un monto (MontoItem 90347) que no es su monto en otra moneda (MontoItemOtrMnda "
         "99.9999) por su factor de conversión a pesos (FctConv 903.4567), que es 90346."},
        {"monto a cuatro decimales por el factor, cuatro pesos más", 90350, alCentesimo.constData(),
         "(MontoItem 90350) que no es su monto en otra moneda (MontoItemOtrMnda 99.9999)"},
        {"descuento a cuatro decimales por el factor", 81311, descuento9034.constData(), ""},
        {"descuento a cuatro decimales por el factor, cuatro pesos más", 81311, descuento9038.constData(),
         "La línea 1 del detalle tiene un descuento (DescuentoMonto 9038) que no es su descuento en otra moneda "
         "(DctoOtrMnda 9.9999) por su factor de conversión a pesos (FctConv 903.4567), que es 9034."},
        // An amount one side states, which the other side's amount carries.
        {"descuento en pesos que lleva el monto en otra moneda", 9000, descuentoLlevado.constData(), ""},
        {"recargo en otra moneda que lleva el monto en pesos", 11000, recargoLlevado.constData(), ""},
        {"sin factor, descuento en pesos que lleva el monto en otra moneda", 9000, sinFactorLlevado.constData(), ""},
        {"sin factor, descuento en pesos que el monto en otra moneda no lleva", 9000, sinFactorNoLlevado.constData(),
         "La línea 1 del detalle tiene un descuento (DescuentoMonto 1000) que su monto en otra moneda "
         "(MontoItemOtrMnda "
         "10) no lleva: sobre su cantidad (QtyItem 10) por su precio en esa moneda (PrcOtrMon 1) deja un descuento de "
         "0."},
        {"sin factor, recargo en otra moneda que lleva el monto en pesos", 11000, sinFactorRecargo.constData(), ""},
        {"sin factor, recargo en otra moneda que el monto en pesos no lleva", 10000, sinFactorRecargo.constData(),
         "La línea 1 del detalle tiene un recargo en otra moneda (RecargoOtrMnda 1) que su monto (MontoItem 10000) no "
         "lleva: sobre su cantidad (QtyItem 10) por su precio (PrcItem 1000) deja un recargo de 0."},
        {"recargo en otra moneda que el monto en pesos no lleva", 10000, recargoLlevado.constData(),
         "(MontoItem 10000) que no es su cantidad (QtyItem 10) por su precio (PrcItem 1000) menos su descuento (0) más "
         "su recargo (RecargoOtrMnda 1 al factor de conversión (FctConv 1000): 1000), que es 11000."},
    };
    for (const Caso& c : casos) {
        // The VAT of the line's amount to the peso: 21600 gives 4104 and a total of 25704.
        const qint64 iva = std::llround(c.montoItem * 0.19);
        // The amount fills both MntNeto and MontoItem, as %1 stands in the text twice.
        const QString texto =
            QStringLiteral("<Documento><Encabezado><IdDoc><TipoDTE>33</TipoDTE></IdDoc><Totales><MntNeto>%1</MntNeto>"
                           "<TasaIVA>19</TasaIVA><IVA>%2</IVA><MntTotal>%3</MntTotal></Totales></Encabezado><Detalle>"
                           "<NroLinDet>1</NroLinDet>%4<MontoItem>%1</MontoItem></Detalle></Documento>")
                .arg(c.montoItem)
                .arg(iva)
                .arg(c.montoItem + iva)
                .arg(QString::fromUtf8(c.detalle));
        const xml::Document doc = xml::Document::Parse(texto.toUtf8());
        const QString motivo = ContradiccionMontos(doc.Root());
        // As in the table on totals, an agreeing line needs an explicit test for an empty reason.
        if (*c.motivo == '\0')
            EXPECT_TRUE(motivo.isEmpty()) << c.nombre << ": " << motivo.toStdString();
        else
            EXPECT_TRUE(motivo.contains(QString::fromUtf8(c.motivo))) << c.nombre << ": " << motivo.toStdString();
    }
}

// The documents of the repository's samples and fixtures (the authority's example, suppliers' envelopes, our writer's
// golden envelopes with global discounts and additional taxes, a receipt) agree as they are.
TEST(ContradiccionMontos, LosDocumentosDeLasMuestrasCuadran)
{
    // Envelopes of different structure and encoding, read from the repository. They keep the rule
    // from becoming stricter than the documents in real use.
    const QStringList archivos = {
        QStringLiteral(OVLN_SCHEMAS_DIR "/../samples/EnvioDTE-official-example-F60T33.xml"),
        QStringLiteral(OVLN_FIXTURES_DIR "/recepcion/envio-proveedor-latin1.xml"),
        QStringLiteral(OVLN_FIXTURES_DIR "/golden/EnvioDTE-F84T33.xml"),
        QStringLiteral(OVLN_FIXTURES_DIR "/golden/EnvioBOLETA-F777T39.xml"),
    };
    // Counts what was examined, for the check at the end.
    int documentos = 0;
    for (const QString& archivo : archivos) {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << archivo.toStdString();
        // No encoding is given, so each file is read by its own declaration.
        const xml::Document doc = xml::Document::Parse(f.readAll());
        // Goes through the tree because the depth of a Documento differs between the envelope
        // kinds. The function is stored in a std::function so that it can call itself through the
        // captured reference.
        std::function<void(const xml::Element&)> recorrer = [&](const xml::Element& e) {
            if (e.Name() == QLatin1String("Documento")) {
                ++documentos;
                // Prints the folio found in the document's heading, as a file can hold several
                // documents.
                EXPECT_EQ(ContradiccionMontos(e), QString()) << archivo.toStdString() << ": folio "
                                                             << e.FirstChild(QStringLiteral("Encabezado"))
                                                                    .FirstChild(QStringLiteral("IdDoc"))
                                                                    .FirstChild(QStringLiteral("Folio"))
                                                                    .Text()
                                                                    .toStdString();
                // A Documento is judged as a whole, so its children are not visited.
                return;
            }
            for (const xml::Element& h : e.Children())
                recorrer(h);
        };
        recorrer(doc.Root());
    }
    // Without a fixed number, a file in which no Documento was found, for instance after a change
    // of namespace, would pass unnoticed. Update it when a sample is added.
    EXPECT_EQ(documentos, 6);
}

TEST(DiferenciasTimbre, CadaValorDelTimbreContraElDocumento)
{
    // Holds the fields that the stamp repeats. The customer's name and the article's are longer
    // than 40 characters on purpose, because the stamp keeps the first 40 of each.
    const QString documento = QStringLiteral(
        "<Documento><Encabezado><IdDoc><TipoDTE>33</TipoDTE><Folio>7</Folio><FchEmis>2021-02-26</FchEmis></IdDoc>"
        "<Emisor><RUTEmisor>76543210-3</RUTEmisor></Emisor><Receptor><RUTRecep>77777777-7</RUTRecep>"
        "<RznSocRecep>Comercial Peñalolén &amp; Compañía de Importaciones Limitada</RznSocRecep></Receptor>"
        "<Totales><MntTotal>11900</MntTotal></Totales></Encabezado>"
        "<Detalle><NmbItem>Tornillo hexagonal galvanizado de tres cuartos de pulgada</NmbItem></Detalle>"
        "<TED><DD>%1</DD></TED></Documento>");
    // A stamp that agrees although its text is not identical: the issuer's RUT has a leading zero,
    // and name and article are cut at 40 characters. "Tornillo hexagonal galvanizado de tres c"
    // has exactly 40, and in the customer's name the escaped ampersand counts as one.
    const QString bueno = QStringLiteral("<RE>076543210-3</RE><TD>33</TD><F>7</F><FE>2021-02-26</FE><RR>77777777-7</RR>"
                                         "<RSR>Comercial Peñalolén &amp; Compañía de Import</RSR>"
                                         "<MNT>11900</MNT><IT1>Tornillo hexagonal galvanizado de tres c</IT1>");
    // A replacement in the good stamp and the fields that must then be reported.
    struct Caso {
        QString de;
        QString por;
        QStringList diferencias;
    };
    // The first row changes nothing and expects no difference. The others change one field each
    // and expect that field alone, so a mistake that spreads to its neighbours shows as well.
    const Caso casos[] = {
        {{}, {}, {}},
        {QStringLiteral("<MNT>11900"), QStringLiteral("<MNT>11901"), {QStringLiteral("MNT")}},
        {QStringLiteral("<F>7"), QStringLiteral("<F>8"), {QStringLiteral("F")}},
        {QStringLiteral("<TD>33"), QStringLiteral("<TD>34"), {QStringLiteral("TD")}},
        {QStringLiteral("<RE>076543210-3"), QStringLiteral("<RE>11111111-1"), {QStringLiteral("RE")}},
        {QStringLiteral("<RR>77777777-7"), QStringLiteral("<RR>66666666-6"), {QStringLiteral("RR")}},
        {QStringLiteral("<FE>2021-02-26"), QStringLiteral("<FE>2021-02-27"), {QStringLiteral("FE")}},
        {QStringLiteral("<IT1>Tornillo"), QStringLiteral("<IT1>Clavo"), {QStringLiteral("IT1")}},
        {QStringLiteral(" de tres c</IT1>"), QStringLiteral("</IT1>"), {QStringLiteral("IT1")}},  // shorter than 40
        {QStringLiteral("<RSR>Comercial"), QStringLiteral("<RSR>Industrial"), {QStringLiteral("RSR")}},
    };
    for (const Caso& c : casos) {
        // A fresh copy of the good stamp, so changes do not add up from row to row.
        QString dd = bueno;
        if (!c.de.isEmpty())
            dd.replace(c.de, c.por);
        const xml::Document doc = xml::Document::Parse(documento.arg(dd).toUtf8());
        const xml::Element raiz = doc.Root();
        // The stamp's data and the document are passed separately; the result lists the names of
        // the fields that differ.
        EXPECT_EQ(DiferenciasTimbre(raiz.FirstChild(QStringLiteral("TED")).FirstChild(QStringLiteral("DD")), raiz),
                  c.diferencias)
            << c.por.toStdString();
    }
}

// Every amount the format allows, 18 digits, is compared to the peso: the stamp's total against the document's, the
// parts against the total, the lines against the exempt amount and the VAT against its rate; one peso apart is a
// contradiction at every size (a double reads two amounts of 18 digits a peso apart as one). An amount of 19 digits
// is refused naming its element. What the answers write back as the document's total is the DTE's, whole.
TEST(ContradiccionMontos, CadaMontoDelFormatoSeComparaAlPeso)
{
    // Type, totals, lines and the stamped amount are independent arguments, so a test can put each
    // of them a peso off without touching the rest.
    const auto documento = [](int tipo, const QString& totales, const QString& lineas, const QString& mnt) {
        return QStringLiteral("<Documento><Encabezado><IdDoc><TipoDTE>%1</TipoDTE><Folio>7</Folio></IdDoc><Totales>%2"
                              "</Totales></Encabezado>%3<TED><DD><TD>%1</TD><F>7</F><MNT>%4</MNT></DD></TED>"
                              "</Documento>")
            .arg(tipo)
            .arg(totales, lineas, mnt);
    };
    // One line whose amount is its only figure: there is no quantity or price to compare it with.
    const auto linea = [](qint64 monto) {
        return QStringLiteral("<Detalle><NroLinDet>1</NroLinDet><MontoItem>%1</MontoItem></Detalle>").arg(monto);
    };
    // The sizes lie where number types give out: both sides of the limit of a signed 32-bit
    // integer, then 10^15, and last the largest amount of 18 digits. A double holds whole numbers
    // without gaps up to 2^53, about 9 * 10^15, so the last one is beyond it.
    for (const qint64 n : {2'147'483'647LL, 2'147'483'648LL, 1'000'000'000'000'000LL, 999'999'999'999'999'999LL}) {
        const QString total = QString::number(n), unoMenos = QString::number(n - 1);
        // An exempt document of one line with four amounts that should be the same: the exempt
        // amount, the total, the line and the stamp. Each call below changes what it wants to see
        // reported.
        const auto exenta = [&](qint64 exento, qint64 mntTotal, qint64 deLinea, qint64 mnt) {
            const xml::Document d = xml::Document::Parse(
                documento(34, QStringLiteral("<MntExe>%1</MntExe><MntTotal>%2</MntTotal>").arg(exento).arg(mntTotal),
                          linea(deLinea), QString::number(mnt))
                    .toUtf8());
            const xml::Element raiz = d.Root();
            // Both checks run on one document and come back as a pair, with the contradiction
            // first and the stamp's differences second.
            return std::pair(
                ContradiccionMontos(raiz),
                DiferenciasTimbre(raiz.FirstChild(QStringLiteral("TED")).FirstChild(QStringLiteral("DD")), raiz));
        };
        SCOPED_TRACE(n);
        // With four equal amounts both checks are silent.
        EXPECT_EQ(exenta(n, n, n, n), std::pair(QString(), QStringList()));
        // The stamp alone is a peso lower, so the amounts agree and the stamp comparison names
        // MNT.
        EXPECT_EQ(exenta(n, n, n, n - 1).second, QStringList{QStringLiteral("MNT")});
        // The total and the stamp are lower together, so the stamp agrees with the document and
        // the sum of the parts does not.
        EXPECT_EQ(exenta(n, n - 1, n, n - 1).first,
                  QStringLiteral("Los montos del documento no cuadran: neto 0 + exento %1 + IVA 0 + impuestos "
                                 "adicionales 0 - IVA retenido 0 suman %1 y el total es %2.")
                      .arg(total, unoMenos));
        // The line is the one that differs here, and the exempt amount is compared with it.
        EXPECT_EQ(exenta(n, n, n - 1, n).first,
                  QStringLiteral("Las líneas exentas del detalle, con los descuentos y recargos globales, suman %1 y "
                                 "el monto exento del documento es %2.")
                      .arg(unoMenos, total));

        // The answers and the goods receipt write the total the DTE states.
        TDocumento recibido;
        recibido.xmlDTE =
            documento(34, QStringLiteral("<MntExe>%1</MntExe><MntTotal>%1</MntTotal>").arg(n), linea(n), total);
        // The same total as a double. For 999999999999999999 the nearest one is 10^18, so an
        // answer taken from this field would be a peso off.
        recibido.cabecera.totales.mntTotal = double(n);
        // The exact number can come from the DTE's text alone, which shows that the function reads
        // it there.
        EXPECT_EQ(MontoTotalRecibido(recibido), n);
    }

    // A VAT a peso off its rate, on a net amount whose total is the format's largest.
    const auto afecta = [&](qint64 iva) {
        // 19 % of this net amount is 159663865546218487.28. Rounded down and added to it, that
        // makes 999999999999999999, the largest total of 18 digits.
        const qint64 neto = 840'336'134'453'781'512LL;
        const xml::Document d = xml::Document::Parse(
            documento(33,
                      QStringLiteral("<MntNeto>%1</MntNeto><TasaIVA>19</TasaIVA><IVA>%2</IVA><MntTotal>%3</MntTotal>")
                          .arg(neto)
                          .arg(iva)
                          .arg(neto + iva),
                      linea(neto), QString::number(neto + iva))
                .toUtf8());
        return ContradiccionMontos(d.Root());
    };
    // The rounded VAT agrees.
    EXPECT_EQ(afecta(159'663'865'546'218'487LL), QString());
    // One peso less is reported, with the amounts written in full and the expected one beside
    // them.
    EXPECT_EQ(afecta(159'663'865'546'218'486LL),
              QStringLiteral("El IVA del documento (159663865546218486) no es el 19 % de su monto neto "
                             "(840336134453781512), que es 159663865546218487."));

    // Past the format: refused naming the amount.
    const xml::Document fuera = xml::Document::Parse(
        documento(34, QStringLiteral("<MntExe>1000000000000000000</MntExe><MntTotal>1000000000000000000</MntTotal>"),
                  linea(999'999'999'999'999'999LL), QStringLiteral("1000000000000000000"))
            .toUtf8());
    // The check on the number of digits comes before the sums: the line also differs from the
    // exempt amount, and the reason speaks of the size. MntExe is named because it stands before
    // MntTotal.
    EXPECT_EQ(ContradiccionMontos(fuera.Root()),
              QStringLiteral("El monto MntExe (1000000000000000000) supera el máximo que admite el formato del SII, "
                             "999.999.999.999.999.999 (18 dígitos)."));
}

// An envelope whose second invoice states a total of 19 digits is refused by the schema, naming that invoice, the
// element and the limit; the first invoice, sound, is not named.
TEST_F(Recepcion, UnMontoMasAllaDelFormatoRechazaElEnvioNombrandoElDocumento)
{
    // The change is made in the unsigned envelope, which is then signed, so the schema is judged
    // on an envelope with a valid outer signature.
    TDocumentos docs;
    const TResultadoRecepcion r = RecibirEnvioProveedor(
        FirmarSobre(CambiarValor(FSinFirma, TramoDTE(FSinFirma, 1), "MntTotal", "1000000000000000000")), docs, FConfig);
    // The schema limits the digits of the amount, so the envelope is stopped there, before the
    // second DTE's broken signature would count.
    EXPECT_EQ(r.EstadoEnvio, ereErrorSchema);
    // One line for one fault: the schema error is not repeated for each document.
    ASSERT_EQ(r.Fallas.size(), 1);
    // The line begins with the description of the envelope's state and goes on with the label of
    // the document, T33F21, which the schema's own message does not have.
    const QString linea = r.Fallas.first();
    EXPECT_TRUE(linea.startsWith(DescripcionEstadoRecepEnv(ereErrorSchema) + QStringLiteral(": T33F21: ")))
        << linea.toStdString();
    // Element, value and limit have to be present together, so that the supplier can find the
    // fault from this line alone.
    EXPECT_TRUE(linea.contains(QStringLiteral("MntTotal")) && linea.contains(QStringLiteral("1000000000000000000")) &&
                linea.contains(QStringLiteral("(18)")))
        << linea.toStdString();
    // The first invoice shares the envelope's refusal, but the fault is not attributed to it.
    EXPECT_FALSE(linea.contains(QStringLiteral("T33F20"))) << linea.toStdString();
}
