#pragma once
// The document print work item: one accepted document printed from the print image the suite stored for it, with
// the document's own values put into the image's macros, on a printer or into a PDF (which the PDF archive store
// keeps when the company asks). Afterwards the document's print and mail counters are raised and, for customers
// that take paper documents only, the customer state becomes accepted.
//
// Each document is printed once however many runs meet (EntregarUnaVez and uEntregasEnCurso.h): the print is claimed
// (the print counter read again under an update lock, held until the counters are written), recorded as under way
// before it leaves, and written back with the record's removal. A failed rendering writes nothing.

#include "admin/uEntregasEnCurso.h"
#include "dte/sending/uDTEComprobantes.h"

#include "platform/rtl/DateTime.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace db {
class Connection;
}

class TPrntDestGraphic;
class TRC_Preview;

enum TipoDestinoImpresion { tdiPDF = 0, tdiPrint = 1 };

// The macro lines of the print image, in order: "@FF=" issue date, "@DD=", "@MM=", "@AA=" (two-digit year), "@ML="
// and "@MT=" (long and short month names), "@NF=" the number with hyphen, "@NU=" point of sale and number + "-" +
// number, "@NC=" the number without leading zeros padded with blanks to 8, "@FD="/"@FH=" the service period (only
// when the company invoices services), "@TQ=" the stamp.
QStringList MacrosImpresion(TDateTime FechaEmis, const QString& NComp, bool PrestaServicios, TDateTime ServDesde,
                            TDateTime ServHasta, const QString& XmlTimbre);

// True when the print image holds a page and at least one field: anything else would print a blank document.
bool ImagenImprimible(const QString& Imagen);

// The printer a document goes to: the exact name when the list holds it, else the name Resolver gives (a printer
// given by its port or network path) when the list holds that, else empty (the default printer).
QString ElegirImpresora(const QString& Destino, const QStringList& Impresoras,
                        const std::function<QString(const QString&)>& Resolver);

// The rendering of one document.
class TEmitirComp {
public:
    TEmitirComp();
    virtual ~TEmitirComp();
    TEmitirComp(const TEmitirComp&) = delete;
    TEmitirComp& operator=(const TEmitirComp&) = delete;

    QString Destino;  // printer name, or the PDF file's path
    QString Imagen_FileName;
    QString Titulo = QStringLiteral("Emisión de documentos");
    bool CalculatePageHeight = false;

    // Renders the print image with the macro lines (one "key=value" per line). Raises with a Spanish message when
    // the image cannot be read or the renderer answers that it printed nothing.
    void Imprimir(const QString& aXML, const QString& Reemplazos);

    TPrntDestGraphic* DestinoPagina() const { return FDestino.get(); }
    TRC_Preview& Reimpresion() { return *FRC; }

protected:
    virtual std::unique_ptr<TPrntDestGraphic> CrearDestino() = 0;
    virtual void PrepararDestino();
    void Crear();

    std::unique_ptr<TPrntDestGraphic> FDestino;
    std::unique_ptr<TRC_Preview> FRC;
};

class TEmitirCompPDF : public TEmitirComp {
public:
    TEmitirCompPDF();

protected:
    std::unique_ptr<TPrntDestGraphic> CrearDestino() override;
    void PrepararDestino() override;
};

class TEmitirCompPrint : public TEmitirComp {
public:
    TEmitirCompPrint();
    void SetReplaceNewPageByEndDoc(bool v);
    // The printer chosen for Destino (empty: the default printer).
    QString ImpresoraElegida() const { return FImpresora; }

protected:
    std::unique_ptr<TPrntDestGraphic> CrearDestino() override;
    void PrepararDestino() override;

private:
    QString FImpresora;
};

// Renders one document; the seam of the work items (a fake in tests of the counters).
class IEmisorComprobante {
public:
    virtual ~IEmisorComprobante() = default;
    // Renders to the PDF at Destino or to the printer named Destino. Raises on any failure.
    virtual void Emitir(TipoDestinoImpresion Tipo, const QString& Destino, const QString& Titulo,
                        const QString& Imagen_FileName, bool CalculatePageHeight, bool ReplaceNewPageByEnddoc,
                        const QString& aXML, const QString& Reemplazos) = 0;
};
// The real renderer (TEmitirCompPDF / TEmitirCompPrint).
std::unique_ptr<IEmisorComprobante> CrearEmisorComprobante();

class TCompIMP : public TComprobante {
public:
    explicit TCompIMP(TCustomADODataSet* dstConsulta = nullptr);

    QString DestImpresion;
    QString Imagen_FileName;
    bool ReplaceNewPageByEnddoc = false;
    bool MailEnviado = false;
    // The mail went to the server, which did not confirm it: it may have reached the customer. Written back as a
    // mail sent (EntregarUnaVez), not counted as one.
    bool MailDudoso = false;
    bool DTEImpreso = false;
    bool CalculatePageHeight = false;
    // The company invoices services (GVA16.SERV_PREST = "S"); filled by the batch.
    bool PrestaServicios = false;

    // The renderer (by default CrearEmisorComprobante) and the PDF archive (by default the PDF archive store).
    void SetEmisor(std::unique_ptr<IEmisorComprobante> e) { FEmisor = std::move(e); }
    void SetArchivarPDF(std::function<void(const QString& Path, TCompIMP& Item)> f) { FArchivarPDF = std::move(f); }
    // The run's journal of deliveries under way (not owned; nullptr: the item opens one of its own when it delivers).
    void SetEntregasEnCurso(TEntregasEnCurso* Diario) { FEntregasEnCurso = Diario; }

    // TComp + NComp + ".pdf" in the process's private printing folder (two processes never share the name).
    QString GetPDF_FileName() override;
    bool EstadoPosibleEnviar() override { return true; }
    bool EstadoPosibleRecibir() override { return false; }
    void Enviar() override;

    // Renders the document once; sets DTEImpreso only when it was rendered; the PDF road hands the file to the
    // archive.
    void EmitirComprobante(TipoDestinoImpresion Tipo);

    // --- Virtual operations introduced here, in slot order ---
    virtual void GrabarEnvio();
    virtual void ActualizarContadores();
    virtual bool SeEnviaPorMail() { return false; }
    virtual bool SeImprime() { return true; }
    virtual void MarcarAceptado();

    // The statement of the claim: the document's row read again under the update lock, answering the value that
    // says whether it is still as listed (ValorReclamado).
    virtual QString SentenciaReclamo() const;
    // The statements (today as "dd/MM/yyyy").
    QString SentenciaMarcarAceptado() const;
    QString SentenciaContadores(bool ConMail, bool ConImpresion, TDateTime Hoy);

protected:
    // The result of a delivery made once (EntregarUnaVez).
    enum class TEntrega {
        Hecha,   // delivered by this run (or nothing was to be delivered) and written back
        Tomada,  // another run delivered it since it was listed: left to it, nothing done
        Dudosa,  // a run that stopped after its delivery may have left recorded it: written back as delivered
    };
    // Delivers the document once however many runs meet: claims it (SentenciaReclamo, in a transaction of its own
    // held until the write-back), settles a delivery a stopped run left recorded (written back as delivered, with
    // the result line TextoEntregaDudosa), records the delivery of Medios to Destino in the journal (committed)
    // when Entregar is about to let the first thing leave (AntesDeSalir), then writes back (GrabarEnvio, when something left or may have left:
    // MailEnviado, MailDudoso or DTEImpreso) and removes the record in the claim's transaction. A failure of Entregar
    // after something left still writes that back before it is raised; one before anything left takes the record
    // back. A failure of the database itself leaves the record: the next run cannot know what left. A failure before
    // the record (the database lost while the mail is made ready) leaves no record: nothing left.
    TEntrega EntregarUnaVez(const QString& Medios, const QString& Destino, const QString& Archivo,
                            const std::function<void()>& Entregar);
    // The step whose deliveries the journal records (PasoEntregaCliente or PasoEntregaImpresion).
    virtual QString PasoEntrega() const;
    // The value the claim's statement reads of a document still as listed.
    virtual QString ValorReclamado() const { return QStringLiteral("0"); }
    // The result text of a delivery a stopped run may have made, recorded as made.
    virtual QString TextoEntregaDudosa() const;
    // What a delivery a stopped run left recorded sets before its write-back (the file mailed).
    virtual void TomarEntregaDudosa(const TEntregaEnCurso& Entrega) { Q_UNUSED(Entrega); }

    std::unique_ptr<IEmisorComprobante> FEmisor;
    std::function<void(const QString&, TCompIMP&)> FArchivarPDF;

    // GrabarEnvio with a mail that may have left written back as sent.
    void GrabarLoEntregado();
    // Called by a delivery when nothing but the mail or the print itself remains before it leaves: the delivery's
    // record is written in the journal then (once per delivery; nothing outside EntregarUnaVez).
    void AntesDeSalir();

private:
    TEntregasEnCurso& EntregasEnCurso();
    // Whether another run holds the claim on the document right now (asked without waiting).
    bool ReclamadoPorOtraCorrida(db::Connection& c);

    TEntregasEnCurso* FEntregasEnCurso = nullptr;
    std::unique_ptr<TEntregasEnCurso> FEntregasPropias;
    // The delivery under way's record, until AntesDeSalir writes it; whether it was written.
    std::optional<TEntregaEnCurso> FEntregaPorRegistrar;
    bool FEntregaRegistrada = false;
};
