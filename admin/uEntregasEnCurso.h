#pragma once
// The journal of deliveries under way (table OVLN_ENTREGA_EN_CURSO, the module's own, beside the suite's tables).
//
// A document's copy to its customer (the customer step: its mail and/or its paper copy) and the paper copy of the
// print step are each delivered once, however many runs of the company meet. The run claims the document first: it
// reads its row again under an update lock, held in its own transaction until the write-back of what it delivered, so
// another run that wants the same document waits and then finds it delivered (and leaves it). Before anything
// leaves, the delivery is recorded here, committed at once on a connection of the journal's own, so the record
// survives the process killed between the delivery and its write-back; the write-back removes it in the claim's
// transaction. A run that, holding the claim, finds a record finds the delivery of a run that stopped after it may
// have left: it never delivers it blindly again, it records it as delivered and says so, naming what to do if the
// copy did not arrive.

#include "platform/rtl/DateTime.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace db {
class Connection;
}

// The steps that deliver a document outside the database.
inline const QString PasoEntregaCliente = QStringLiteral("C");
inline const QString PasoEntregaImpresion = QStringLiteral("I");
// The media of a delivery, as MEDIOS holds them: mail and paper.
inline constexpr QChar MedioMail = u'M';
inline constexpr QChar MedioPapel = u'P';

struct TEntregaEnCurso {
    QString TComp;
    QString NComp;
    QString Paso;
    QString Medios;   // "M", "P" or "MP"
    QString Destino;  // the addresses mailed or the printer
    QString Archivo;  // the XML file mailed (its name)
    QString Corrida;  // the run that recorded it
    TDateTime FechaReg = 0;
};

// The line of a run that meets another run's claim on a document and waits for it: the document named (its kind and
// number) and what the run does. Paso says which delivery (PasoEntregaCliente: its copy to its customer;
// PasoEntregaImpresion: its paper copy).
QString LineaEsperaEntrega(const QString& Documento, const QString& Paso);
// Where that line goes, at once, before the wait (the demo driver prints it); without it, the log. Program-wide.
void SetAvisoEsperaEntrega(std::function<void(const QString&)> Aviso);
void AvisarEsperaEntrega(const QString& Linea);

class TEntregasEnCurso {
public:
    // The journal opens a connection of its own with the given connection string when it is first used.
    explicit TEntregasEnCurso(const QString& ConnectionString);
    ~TEntregasEnCurso();
    TEntregasEnCurso(const TEntregasEnCurso&) = delete;
    TEntregasEnCurso& operator=(const TEntregasEnCurso&) = delete;

    const QString& Corrida() const { return FCorrida; }

    // Each of these is committed before it returns.
    void Registrar(const TEntregaEnCurso& Entrega);
    void Quitar(const QString& TComp, const QString& NComp, const QString& Paso);

    // The record of a document's delivery, read on the caller's connection (inside its claim).
    static std::optional<TEntregaEnCurso> BuscarEn(db::Connection& Conexion, const QString& TComp, const QString& NComp,
                                                   const QString& Paso);
    // The statement that removes the record, run by the caller inside its own transaction (the write-back).
    static void QuitarEn(db::Connection& Conexion, const QString& TComp, const QString& NComp, const QString& Paso);

private:
    db::Connection& Conexion();

    std::unique_ptr<db::Connection> FConexion;
    QString FCorrida;
};
