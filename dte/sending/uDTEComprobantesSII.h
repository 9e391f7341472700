#pragma once
// The work item of the exchange with the tax authority. After a batch is sent each item carries the track id, the
// signed DTE, the stamp and the amounts of its document; after a state query, the authority's answer. The state
// writers store that in the suite's document tables: the only place where the send road writes a state back.
//
// Every writer runs its statements in one transaction (unless the caller already holds one on the connection):
// a failure of any statement leaves the document as it was. A statement that changes no row fails with "Los datos
// fueron modificados por otro usuario.". Every value is quoted; a track id that is not 1 to 20 digits is refused.

#include "dte/sending/uDTEComprobantes.h"

class TCompSII : public TComprobante {
public:
    explicit TCompSII(TCustomADODataSet* dstConsulta);

    OVLN_PROPIEDAD(QString, XmlResSII)
    OVLN_PROPIEDAD(QString, MotivoRechSII)

public:
    QString SentenciaUpdate() override;
    // "P" or "R".
    bool EstadoPosibleEnviar() override;
    // "S".
    bool EstadoPosibleRecibir() override;
    // Writes the state letter given (see the writers); EstadoPorDesc is not used.
    void ActualizarEstado(const QString& Estado, bool EstadoPorDesc) override;
    // With a track id: "S", the track id, today's send date, the stamp, the signed DTE and the amounts. Without
    // one (XML generated but not uploaded): only the stamp and the DTE the send road handed over, the state kept.
    // The stamp, DTE and amounts are written only when the send road handed them over (DatosEnvio): an item it
    // handed nothing (its document did not reach the envelope) writes nothing.
    void Enviar() override;
    // Writes the state the last query left; an item whose query failed writes nothing.
    void Recibir() override;
    // The items of one uploaded envelope (same track id, same table and connection, send data handed over) are
    // written back together, in one transaction: the state, track id and send date of all of them, the removal of
    // their upload records and their stamps and DTEs (from a table of values) in set-based statements, then the
    // sales documents' amounts in set-based statements too (a dispatch guide's one by one). On PostgreSQL the
    // stamps and DTEs are copied from the upload records where these hold exactly the item's texts.
    QString ClaveEnvioConjunto() override;
    bool EnviarConjunto(const std::vector<TComprobante*>& Items) override;

    // The stored answer of the authority (XML_RES_SI).
    QString ConsultarXMLResSII();

    // Set by the send road: the stamp and signed DTE of this send are in the item.
    bool DatosEnvio() const { return FDatosEnvio; }
    void SetDatosEnvio(bool v) { FDatosEnvio = v; }
    // Set by the state query: whether this item's last query got an answer.
    bool ConsultaFallida() const { return FConsultaFallida; }
    void SetConsultaFallida(bool v) { FConsultaFallida = v; }
    // Set by the state query: the upload of this item's track id was refused as a repeat, and the state is that of
    // the copy the authority took in another upload. The refused copy's track id is not kept: the accepted copy's
    // (TrackIdAceptado) when known, else none.
    bool EnvioRepetido() const { return FEnvioRepetido; }
    void SetEnvioRepetido(bool v, const QString& TrackIdAceptado = QString())
    {
        FEnvioRepetido = v;
        FTrackIdAceptado = TrackIdAceptado;
    }

    // Set by the recovery of an upload under way: the document goes out again because the authority said it never
    // received it. Once uploaded, the run asks at once whether that copy was refused as a repeat of one the
    // authority holds after all (TdmDTEcl::SaldarCopiasRepetidas).
    bool ReenviadoSinConfirmar() const { return FReenviadoSinConfirmar; }
    void SetReenviadoSinConfirmar(bool v) { FReenviadoSinConfirmar = v; }

    // The statements of a writer, as they are run (tests and the log). Sent: the first statement only; the
    // amount corrections depend on what the database holds and are built while running.
    QStringList SentenciasEstado(const QString& Estado);

private:
    bool FDatosEnvio = false;
    bool FConsultaFallida = false;
    bool FEnvioRepetido = false;
    bool FReenviadoSinConfirmar = false;
    QString FTrackIdAceptado;

    QString Hoy() const;
    QString TablaDE() const;
    void EstadoSIIEnviado();
    void EstadoSIIAceptado();
    void EstadoSIIReparo();
    void EstadoSIIRechazado();
    void EstadoSIIEnviadoSinRespDelSII();
    void EstadoSIIEspera();
    void Ejecutar(const QString& Nombre, const QStringList& Sentencias);
    void CorregirImportes(db::Connection& c);
    // The amounts of a set of sales documents of one type (T_COMP) corrected as CorregirImportes corrects each:
    // one statement per table for all of them.
    static void CorregirImportesConjunto(db::Connection& c, const QString& TComp, const std::vector<TCompSII*>& Docs);
};

// The SHA-256 of a text's UTF-8 bytes, in hexadecimal (what the write-back compares with an upload record's texts).
QString HuellaTexto(const QByteArray& Utf8);
