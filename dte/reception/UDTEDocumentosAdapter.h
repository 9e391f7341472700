#pragma once
// Reads a received EnvioDTE (a supplier's envelope) into the document model, so that its documents can be checked
// and answered with the same objects the program uses for its own documents.
//
// Only what the envelope signature covers is read: the ID of the root's SetDTE that the envelope signature
// references (the first SetDTE when none matches), its cover RUTs (only when it holds
// exactly one Caratula), the digest of the envelope's own signature (none for an unsigned envelope) and the
// Documento of each DTE of that SetDTE in file order (never a Documento elsewhere; a DTE that holds a Liquidacion or
// Exportaciones adds nothing, since the answer cannot name its type: the reception refuses it by name), with the
// fields of IdDoc, Emisor, Receptor, Totales and the Detalle lines. References, global discounts and surcharges,
// subtotals, commissions, the VAT amount, additional taxes, other currencies, item codes, the stamp and the
// signatures are not read; each document keeps its Documento element as text in xmlDTE.
//
// Section lookup: the name as written, else all upper case, else all lower case ("IDDOC" and "iddoc" are found,
// "idDoc" is not, and the section is then left empty). Field names compare case-folded. Element names are
// compared without their namespace prefix.

#include "dte/model/uDocumentos.h"

#include "platform/xml/Dom.h"

#include <QByteArray>
#include <QString>

// The most documents one received envelope may carry.
inline constexpr int MaximoDocumentosEnvioDTE = 2000;
inline constexpr int MaximoDocumentosEnvioBoleta = 500;
// Raises when the bytes of an envelope carry far more DTEs than any envelope may (counted before parsing, so that
// such a file costs no tree).
void VerificarCantidadDocumentos(const QByteArray& XML);

class TDTEDocumentosAdapter {
public:
    TDTEDocumentosAdapter() = default;
    TDTEDocumentosAdapter(const TDTEDocumentosAdapter&) = delete;
    TDTEDocumentosAdapter& operator=(const TDTEDocumentosAdapter&) = delete;

    // Tuned the former parser's buffer; ignored.
    void SetBuferSize(int /*Value*/) {}

    // Reads the envelope and adds its documents to Docs (the caller owns Docs). XML is the file's text as read in
    // the ANSI code page (each byte one character), so the parser sees the original bytes and their declared
    // encoding; a text that Windows-1252 cannot hold is parsed as the Unicode text it is.
    // Throws xml::EXmlError for text that cannot be parsed or is refused, and EConvertError / ELimiteExcedido for a
    // field that cannot be read; the documents read before stay in Docs, the one being read is taken out.
    // Envelope values absent from the file leave Docs' values as they were. True otherwise.
    bool Fill(TDocumentos& Docs, const QString& XML);
    // The same, from the received bytes as they are (`Encoding` forces an encoding; empty: the file's own).
    bool FillBytes(TDocumentos& Docs, const QByteArray& XML, const QByteArray& Encoding = QByteArray());

    // The same, from a tree the caller already holds and keeps alive (the reception reads the very tree it checks).
    bool FillArbol(TDocumentos& Docs, const xml::Element& Raiz);

    int BufferSize() const { return FBufferSize; }

private:
    bool FillDocument(TDocumentos& Docs, const xml::Element& raiz);

    xml::Document FDoc;  // the document of the last Fill
    int FBufferSize = 0;
};
