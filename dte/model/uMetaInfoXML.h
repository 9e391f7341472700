#pragma once
// The DTE tag rule table: for a section of the document and a document type, whether an element is written at
// all (required level), how long its text may be and whether it is text, a number or a date. The DTE writer asks
// it for every simple element it writes.
//
// Required levels: 0 = the element does not apply to the type and is never written; 1 = required; 2 =
// conditional; 3 = optional. Only types 33, 34, 39, 41, 52, 56 and 61 are mapped; any other type gets level 0.

#include <QString>

#include <memory>
#include <vector>

enum enumSeccion { esCabecera, esItem, esSubTotales, esDescuentoRecargo, esInformacionReferencia, esComisionCargos };

enum enumTipoCampo { _Alfa, _Num, _Fecha };

// One rule: the element name as written in the XML, the maximum number of characters of a text value (a nominal
// width for numbers and dates), the kind of value and the required level for each document kind.
class TElementMetaInfo {
public:
    TElementMetaInfo(const QString& Tag, qint32 Longitud, enumTipoCampo Tipo, quint8 Factura, quint8 Factura_Exenta,
                     quint8 Guia, quint8 Nota_Credito, quint8 Nota_Debito, quint8 Factura_Compra, quint8 Liq_Factura,
                     quint8 Factura_Exportacion, quint8 Nota_Credito_Exp, quint8 Nota_Debito_Exp, quint8 Boleta,
                     quint8 Boleta_Ex);

    QString Tag;
    qint32 Longitud;
    enumTipoCampo Tipo;
    quint8 Factura;              // 33
    quint8 Factura_Exenta;       // 34
    quint8 Guia;                 // 52
    quint8 Nota_Credito;         // 61
    quint8 Nota_Debito;          // 56
    quint8 Factura_Comprea;      // 46
    quint8 Liq_Factura;          // 43
    quint8 Factura_Exportacion;  // 110
    quint8 Nota_Credito_Exp;     // 112
    quint8 Nota_Debito_Exp;      // 111
    quint8 Boleta;               // 39
    quint8 Boleta_Ex;            // 41

    // The level the lookup answers for a document type: 33, 34, 39, 41, 52, 56 and 61 are mapped, any other 0.
    quint8 NivelPara(int tipoDte) const;
};

// A section of the table: its rules in load order.
class TSeccionMetaInfo {
public:
    virtual ~TSeccionMetaInfo();
    virtual void LoadInfo();

    // First rule, in load order, whose Tag equals `Tag` when both are upper-cased (ASCII); nullptr when none.
    // A few rules also answer to the model's spelling of their element (TpoTiket for TpoTicket, tipoCtaPago for
    // TpoCtaPago, IVANoRetOtrMnd for IVANoRetOtrMnda), so the element is written with the schema's name.
    const TElementMetaInfo* buscarElementoporTag(const QString& Tag) const;

    const std::vector<std::unique_ptr<TElementMetaInfo>>& Elementos() const { return FElementos; }

protected:
    std::vector<std::unique_ptr<TElementMetaInfo>> FElementos;
};

class TCabeceraMetaInfo : public TSeccionMetaInfo {
public:
    void LoadInfo() override;
};
class TItemMetaInfo : public TSeccionMetaInfo {
public:
    void LoadInfo() override;
};
class TSubTotalesMetaInfo : public TSeccionMetaInfo {
public:
    void LoadInfo() override;
};
class TDescuentoRecargoMetaInfo : public TSeccionMetaInfo {
public:
    void LoadInfo() override;
};
class TInformacionReferenciaMetaInfo : public TSeccionMetaInfo {
public:
    void LoadInfo() override;
};

class TMetaInfoXML {
public:
    TMetaInfoXML();
    ~TMetaInfoXML();
    TMetaInfoXML(const TMetaInfoXML&) = delete;
    TMetaInfoXML& operator=(const TMetaInfoXML&) = delete;

    // Looks `tag` up in the section's rules (esComisionCargos uses the reference rules). Found: `tag` takes the
    // rule's own spelling, `requerido`, `longitud` and `tipoDato` are set, and the answer is true. Not found: false,
    // and every argument is left as it was.
    bool obtenerDatosTag(enumSeccion Seccion, int tipoDte, QString& tag, quint8& requerido, qint32& longitud,
                         enumTipoCampo& tipoDato);

    // The rules of a section, loaded on first use (each section is loaded once).
    const TSeccionMetaInfo& Seccion(enumSeccion Seccion);

    // How many sections have been loaded so far.
    int SeccionesCargadas() const { return FCargas; }

private:
    std::unique_ptr<TCabeceraMetaInfo> FCabecera;
    std::unique_ptr<TItemMetaInfo> FItem;
    std::unique_ptr<TSubTotalesMetaInfo> FSubtotales;
    std::unique_ptr<TDescuentoRecargoMetaInfo> FDescuentoRecargo;
    std::unique_ptr<TInformacionReferenciaMetaInfo> FInformacionReferencia;
    std::unique_ptr<TSeccionMetaInfo> FComisionesCargos;  // never filled: commissions use the reference rules
    int FCargas = 0;
};
