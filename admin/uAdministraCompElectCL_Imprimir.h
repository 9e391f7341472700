#pragma once
// The batch managers of the documents the tax authority accepted.
//
// TAdministraCompElectCL_Imprimir lists the accepted documents that still go on paper (the customer's destination
// or a book that prints) and were never printed, and prints them or files them as PDF. The customer, accepted and
// receipt batches derive from it and inherit its run: each item is sent on its own, so one failing item adds its
// line to the results, goes to the log, and the run goes on with the next. The run counts the items printed and the
// items mailed in it.
//
// TAdministraCompElectCL_ImprimirEstadoEnviado does the same for the documents just sent (the unattended single
// send).

#include "admin/uAdministraCompElectCL.h"

#include "platform/rtl/Variant.h"

#include <QString>

#include <functional>

class TCompIMP;

class TAdministraCompElectCL_Imprimir : public TAdministraCompElectCL {
public:
    // A date filter quoted as 'yyyymmdd', which every server reads alike: a date value, or a text written
    // yyyymmdd, yyyy-mm-dd or d/m/yyyy. Raises EConvertError for anything else.
    static QString FechaFiltro(const Variant& v);
    using TAdministraCompElectCL::TAdministraCompElectCL;

    static const QString CondicionReceptorElectronico;
    static const QString CondicionReceptorPapel;

    const Variant& Filtro_Vendedor() const { return FFiltro_Vendedor; }
    void SetFiltro_Vendedor(const Variant& v) { FFiltro_Vendedor = v; }
    const Variant& Filtro_Cli() const { return FFiltro_Cli; }
    void SetFiltro_Cli(const Variant& v) { FFiltro_Cli = v; }
    const Variant& Filtro_FechaHasta() const { return FFiltro_FechaHasta; }
    void SetFiltro_FechaHasta(const Variant& v) { FFiltro_FechaHasta = v; }
    const Variant& Filtro_FechaDesde() const { return FFiltro_FechaDesde; }
    void SetFiltro_FechaDesde(const Variant& v) { FFiltro_FechaDesde = v; }
    const Variant& Filtro_Talonario() const { return FFiltro_Talonario; }
    void SetFiltro_Talonario(const Variant& v) { FFiltro_Talonario = v; }

    // Seam: every new work item passes here before it is filled (tests give it a fake renderer or mailer).
    void SetPrepararComprobante(std::function<void(TComprobante&)> f) { FPrepararComprobante = std::move(f); }

    // --- Overridden virtual operations ---
    QString SelectVentas() override;
    QString SelectDespachos(bool Clientes) override;
    QString WhereVentas() override;
    QString WhereDespachos(bool Clientes) override;
    QString WhereEstados() override;
    QString SentenciaComprobantes() override;
    std::unique_ptr<TComprobante> NuevoComprobante() override;
    bool CargarComprobante(TComprobante& Comprobante) override;
    // Each item is sent on its own: a failing item gives the line DescDocDte + " - " + NComp + ": " + the message,
    // is logged, and the others go on; a failure of the database stops the run at once (raised as it came). Counts
    // the items printed and mailed.
    void Enviar(TComprobantes& AComprobantes) override;
    void EnviarRecibir(bool RefrescarDocumentos, int Reintentos) override;
    using TAdministraCompElectCL::EnviarRecibir;

    // --- Virtual operations introduced here ---
    virtual QString WhereFiltrosVentas();
    virtual QString WhereFiltrosDespachos();
    // The PDF of a listed document: the file's path, or empty when it is not listed.
    virtual QString ConsultarPDF(const QString& TComp, const QString& NComp);

    // Items printed and mailed in the last run.
    int ImpresosEnCorrida() const { return FImpresos; }
    int MailsEnCorrida() const { return FMails; }

protected:
    // Applies the seam to a new item.
    std::unique_ptr<TComprobante> Preparado(std::unique_ptr<TComprobante> c);
    // The memory table's row with T_COMP and N_COMP; false when there is none (the table stays on its last row).
    bool UbicarComprobante(const QString& TComp, const QString& NComp);
    // The book number as a number (it goes unquoted); a clear error when it is not one.
    static QString SoloNumero(const Variant& v);

private:
    Variant FFiltro_Vendedor;
    Variant FFiltro_Cli;
    Variant FFiltro_FechaHasta;
    Variant FFiltro_FechaDesde;
    Variant FFiltro_Talonario;
    std::function<void(TComprobante&)> FPrepararComprobante;
    int FImpresos = 0;
    int FMails = 0;
};

class TAdministraCompElectCL_ImprimirEstadoEnviado : public TAdministraCompElectCL_Imprimir {
public:
    using TAdministraCompElectCL_Imprimir::TAdministraCompElectCL_Imprimir;
    QString WhereEstados() override;
};
