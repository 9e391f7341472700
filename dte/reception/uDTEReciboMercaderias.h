#pragma once
// The goods-receipt envelope (EnvioRecibos): the acknowledgement, under Ley 19.983, that the goods or services of
// each received document were received. One Recibo per document, each signed on its own as soon as it is built (on
// its DocumentoRecibo), and the whole signed on SetRecibos.
//
// The text has no line breaks; elements whose value comes out empty are left out (see uDTE_XMLHelpers.h), except
// MntTotal, which is always written because the schema requires it. The per-Recibo files of the signature live in a
// private temporary folder that is removed on every path.

#include "dte/reception/uDTEMensajeRespuesta.h"
#include "dte/model/uDTE_EnumTypes.h"
#include "dte/xml/uDTE_XMLHelpers.h"

#include "platform/rtl/DateTime.h"

#include <QString>

struct TDTEREME_Caratula {
    QString RutResponde;
    QString RutRecibe;
    QString NmbContacto;
    QString FonoContacto;
    QString MailContacto;
};

struct TDTEREME_DocumentoRecibo {
    TTipoDTE TipoDoc = tdte33;
    double Folio = 0;
    TDateTime FchEmis = 0;
    QString RUTEmisor;
    QString RUTRecep;
    qint64 MntTotal = 0;  // whole pesos, up to the format's 18 digits
    QString Recinto;      // where the goods were received
    QString RutFirma;     // RUT of the person who signs the receipt
    QString Declaracion;
};

class TDTEReciboMercaderias {
public:
    TDTEReciboMercaderias() = default;
    TDTEReciboMercaderias(const TDTEReciboMercaderias&) = delete;
    TDTEReciboMercaderias& operator=(const TDTEReciboMercaderias&) = delete;

    TDTEREME_Caratula& Caratula() { return FCaratula; }
    const TDTEREME_Caratula& Caratula() const { return FCaratula; }

    TDTEREME_DocumentoRecibo* AddRecibo() { return FRecibo.Add(); }
    int AddRecibo(std::unique_ptr<TDTEREME_DocumentoRecibo> Value) { return FRecibo.Add(std::move(Value)); }
    int RemoveRecibo(const TDTEREME_DocumentoRecibo* Value) { return FRecibo.Remove(Value); }
    TEnumeradorLista<TDTEREME_DocumentoRecibo> Recibo() const { return FRecibo.Enumerador(); }
    int ReciboCount() const { return FRecibo.Count(); }

private:
    TDTEREME_Caratula FCaratula;
    TListaRegistros<TDTEREME_DocumentoRecibo> FRecibo;
};

// "T" + type + "F" + folio (T33F1520); folio 0 gives "T33F".
QString IDDocumentoRecibo(const TDTEREME_DocumentoRecibo& Recibo);

class TDTEReciboMercaderias_XMLWriter {
public:
    // The model is borrowed and must outlive the writer.
    explicit TDTEReciboMercaderias_XMLWriter(TDTEReciboMercaderias* DTEReciboMercaderias);
    TDTEReciboMercaderias_XMLWriter(const TDTEReciboMercaderias_XMLWriter&) = delete;
    TDTEReciboMercaderias_XMLWriter& operator=(const TDTEReciboMercaderias_XMLWriter&) = delete;

    // Signs each Recibo and the written file when assigned.
    TSignMethod OnSign;

    const QString& NodeToSign() const { return FNodeToSign; }
    void SetNodeToSign(const QString& Value) { FNodeToSign = Value; }
    const QString& IDRecibo() const { return FIDRecibo; }
    // Stores "REME" followed by Value.
    void SetIDRecibo(const QString& Value) { FIDRecibo = QStringLiteral("REME") + Value; }

    TDTEReciboMercaderias* DTEReciboMercaderias() const { return FDTEReciboMercaderias; }
    TXMLAttributes& Attributes() { return FAttributes; }

    // The whole document, built (and each Recibo signed) on every read. A Recibo that cannot be signed raises an
    // exception with the signer's message.
    QString ReciboMercaderias();
    // The SetRecibos element alone, built the same way.
    QString SectionSetRecibos();

    // Without OnSign: the document as ISO-8859-1 text, no declaration. With OnSign: the text goes to a temporary
    // sibling (GetUniqueFileName), the callback writes the signed envelope to aFileName, and the declaration
    // line <?xml version="1.0" encoding="ISO-8859-1" ?> with CR LF is put in front; the temporary file is deleted.
    // When the callback fails an exception carries its message and the temporary file stays.
    void WriteXMLToFile(const QString& aFileName);

private:
    QString SectionRecibo(const TDTEREME_DocumentoRecibo& r);
    QString SectionCaratula();

    TDTEReciboMercaderias* FDTEReciboMercaderias;
    TXMLAttributes FAttributes;
    QString FNodeToSign = QStringLiteral("SetRecibos");
    QString FIDRecibo = QStringLiteral("REME");
};
