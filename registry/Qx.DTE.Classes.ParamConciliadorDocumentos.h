#pragma once
// What a reconciliation asks of the registry data module: which side (sales or purchases), the month, which
// purchase registry files were given, and the documents named in the files as an SQL condition and a RUT list.

#include "platform/rtl/DateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

// A document a registry file names, as the filter compares it: type, folio padded to the books' width, RUT.
struct TDocumentoRegistro {
    QString Tipo;
    QString Folio;
    QString Rut;
    bool operator==(const TDocumentoRegistro&) const = default;
};

class TParamConciliadorDocumentos {
public:
    bool EsVentas() const { return FEsVentas; }
    void SetEsVentas(bool v) { FEsVentas = v; }
    // The purchase registry files given: registered, pending, not to include, claimed.
    bool Registro() const { return FRegistro; }
    void SetRegistro(bool v) { FRegistro = v; }
    bool Pendiente() const { return FPendiente; }
    void SetPendiente(bool v) { FPendiente = v; }
    bool NoIncluir() const { return FNoIncluir; }
    void SetNoIncluir(bool v) { FNoIncluir = v; }
    bool Reclamado() const { return FReclamado; }
    void SetReclamado(bool v) { FReclamado = v; }
    // Any day of the month reconciled.
    TDateTime Periodo() const { return FPeriodo; }
    void SetPeriodo(TDateTime v) { FPeriodo = v; }
    // The RUTs of the files' rows as a comma-separated list of quoted texts.
    const QString& FiltroRuts() const { return FFiltroRuts; }
    void SetFiltroRuts(const QString& v) { FFiltroRuts = v; }
    // An SQL condition that selects the documents the files name.
    const QString& FiltroComprobantes() const { return FFiltroComprobantes; }
    void SetFiltroComprobantes(const QString& v) { FFiltroComprobantes = v; }

    // The same documents and RUTs as lists (RUTs without quotes, each once): a large month is selected by a join
    // on them rather than by the condition's text.
    const QList<TDocumentoRegistro>& DocumentosRegistro() const { return FDocumentosRegistro; }
    void SetDocumentosRegistro(const QList<TDocumentoRegistro>& v) { FDocumentosRegistro = v; }
    const QStringList& ListaRuts() const { return FListaRuts; }
    void SetListaRuts(const QStringList& v) { FListaRuts = v; }

private:
    bool FEsVentas = false;
    bool FRegistro = false;
    bool FPendiente = false;
    bool FNoIncluir = false;
    bool FReclamado = false;
    TDateTime FPeriodo = 0;
    QString FFiltroRuts;
    QString FFiltroComprobantes;
    QList<TDocumentoRegistro> FDocumentosRegistro;
    QStringList FListaRuts;
};
