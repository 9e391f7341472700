#pragma once
// The editing of one electronic document book (TALONARIO) and the folio authorisations (CAF) behind its range: the
// sales books (GVA43, authorisations in GVA116) and the purchase-side books of dispatch guides (CPA56, CPA132).
//
// The data module loads a book and its authorisations, makes new books with their defaults, loads a CAF and derives
// the book range from it (the whole authorisation, the quantity the company gives each book, or the first part of
// an authorisation that other books do not use yet), checks the range, and saves or deletes the book with its
// authorisation rows, its print-format rows (GVA44) and its automatic-assignment row in one transaction.
// Validation failures of the range come out through the callbacks, which the book editor turns into messages; the
// other failures are exceptions with their Spanish text.
//
// The rules that need no database are free functions below, so a table test can drive them.

#include "platform/dataset/ADODataSet.h"
#include "platform/dataset/MemData.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace db {
class Connection;
}

// --- Rules without a database -------------------------------------------------------------------------------------

// A range of folios, both ends included; {0, 0} is "none".
struct TRangoFolios {
    qint64 Desde = 0;
    qint64 Hasta = 0;
    bool operator==(const TRangoFolios&) const = default;
};

// The first part of the authorisation AFolio that none of AOcupados (the ranges other rows hold of the same CAF,
// ordered by their start) uses: before the first range, in the first gap, or after the last one. {0, 0} when the
// authorisation is used up.
TRangoFolios PrimeraParteLibre(TRangoFolios AFolio, const std::vector<TRangoFolios>& AOcupados);

// The range check of a book, in the order its failures are reported.
enum class TFallaRango { Ninguna, Invalido, HastaInvalido, DesdeInvalido, ConInterseccion, ProximoFueraDeRango };
// ARango the book's range, AFolio the authorisation's, AOtros the ranges other rows hold of the same CAF, AProximo
// the next number as typed. Two ranges [a, b] and [c, d] intersect when c <= b and d >= a.
TFallaRango RevisarRango(TRangoFolios ARango, TRangoFolios AFolio, const std::vector<TRangoFolios>& AOtros,
                         qint64 AProximo);

// The number proposed for a new book: the highest existing one + 1, or 1 when there is none (AMaximo <= 0) or the
// highest is 9999.
int TalonarioPropuesto(int AMaximo);

// SUCURSAL of a book: the trimmed document type followed by the branch as two digits, left-padded with "0" to 5.
QString SucursalTalonario(const QString& ATipoDte, int ASucursal);

// The sales book's TIPO and COMPROB for its document type (read as StrToTipoDTE reads it: an unknown number is an
// invoice), with or without the restaurant module.
QString TipoTalonarioVentas(const QString& ATipoDte, bool AModuloRestaurante);
QString ComprobTalonarioVentas(const QString& ATipoDte, bool AModuloRestaurante);

// The print-format rows of a new sales book that do not depend on other books: (tipo, nomb_typ) pairs for a
// dispatch-guide book; empty for the other types (their form comes from the latest book of the kind, else
// FormularioPorDefecto).
std::vector<std::pair<QString, QString>> FormulariosGuia(bool AModuloRestaurante);
// "FACT1" for 33, 34, 39 and 41, "NOCD1" for 56, "NOCR1" for 61, "" for 46 (no row).
QString FormularioPorDefecto(const QString& ATipoDte);

// A CAF text as a LIKE pattern (with ESCAPE '\'): "\", "%", "_" and "[" stand for themselves; carriage returns,
// line feeds and blanks match any run of characters, so the same CAF saved with other line ends is found.
QString PatronXmlFolio(const QString& AXml);

// The document types whose books have no expiry date (receipts and dispatch guides).
bool TipoSinVencimiento(const QString& ATipoDte);

// --- Head-office folio requests -------------------------------------------------------------------------------------

// The request of folios of a document type (origin "V" sales, "C" purchases) to the head office: one row that takes
// the next free negative book number (-1, -2, ...).
QString SentenciaSolicitudFolio(const QString& ATipoDte, const QString& AOrigen);
// Runs the request in a transaction of its own. The number is taken inside that transaction after the request
// counter's lock (the key procedure p_ProviderId_Serializable holds it until the transaction ends), so two requests
// at once never take the same number. A failure is logged and raised with the reason.
void SolicitarFoliosACentral(db::Connection& AConexion, const QString& ATipoDte, const QString& AOrigen);

// --- The data module ----------------------------------------------------------------------------------------------

class TdmAdminFolios {
public:
    // The connection is borrowed and must outlive the module.
    explicit TdmAdminFolios(db::Connection* AConexion);
    virtual ~TdmAdminFolios();
    TdmAdminFolios(const TdmAdminFolios&) = delete;
    TdmAdminFolios& operator=(const TdmAdminFolios&) = delete;

    // Branch (cash register) of the SUCURSAL code; read from the book when 0.
    int Sucursal = 0;
    // Asks whether the range of a newly loaded authorisation may be edited; the answer is the result.
    std::function<bool()> OnPreguntarSiEditaRangoTalonario;
    // The authorisation's from and to as texts.
    std::function<void(const QString&, const QString&)> OnMensajeRangoHastaInvalido;
    std::function<void(const QString&, const QString&)> OnMensajeRangoDesdeInvalido;
    std::function<void()> OnMensajeRangoConInterseccion;
    std::function<void()> OnMensajeRangoAgotado;
    std::function<void()> OnMensajeRangoInvalido;
    std::function<void()> OnMensajeTalonarioExistente;
    std::function<void()> OnMensajeProximoFueraDeRango;

    // The book range being edited and its next number as typed.
    qint64 RangoNroDesde = 0;
    qint64 RangoNroHasta = 0;
    qint64 Proximo = 0;
    // The range of the loaded authorisation (its RNG D and H).
    qint64 RangoNroDesdeFolio = 0;
    qint64 RangoNroHastaFolio = 0;
    // Folios come from the head office (requests) / are assigned automatically from downloaded ranges.
    bool FolioModoCentralizado = false;
    bool AsignaFolioAutomaticamente = false;
    // The restaurant module is installed.
    bool ModuloRestaurante = false;
    // FOLIO_DES of the authorisation rows added in this edit; keys of saved rows removed in it.
    QStringList lstFoliosInsertados;
    QStringList lstFoliosBorrados;

    // The book row; its authorisation rows as stored; the authorisations being edited (with VerXML and Eliminar);
    // scratch queries; the DTE document types.
    TCustomADODataSet dstTalonarios;
    TCustomADODataSet dstFolios;
    TMemData mdstFolios;
    TCustomADODataSet dstConsulta;
    TCustomADODataSet dstTipoComp;

    // The key of the sales books' next-number encoding: the installation's (ClaveProximoNumero) unless one is set.
    void SetClaveProximoNumero(const QString& AClave) { FClaveProximo = AClave; }
    // Today's date for the loads (FECHA_XML) and the checks; the system's unless set.
    void SetHoy(std::function<TDateTime()> AHoy) { FHoy = std::move(AHoy); }
    TDateTime Hoy() const;
    // The key in use (read from the installation on first use).
    QString ClaveProximo();

    // Opens the document types. Called by the sides' constructors.
    void Inicializar();

    // A new, empty book with its defaults.
    void Insert();
    // Loads one authorisation into the book being edited: from AXml when given, else from the file. Raises the
    // load's failures; the range failures that only stop the load (an exhausted authorisation) go through the
    // callbacks.
    void CargarFolio(const QString& AFileName, bool& AHabilitaEdicionRango, const QString& AXml = QString(),
                     qint64 AFolioDesde = 0, qint64 AFolioHasta = 0, bool AEditaRangoDeFolios = true);
    // Checks RangoNroDesde, RangoNroHasta and Proximo; the first failure goes to its callback and gives False.
    bool ValidarRango();
    // RangoNroDesdeFolio and RangoNroHastaFolio from the current memory authorisation.
    void SetDesdeHastaFromFolio();
    // True when the book has no automatic-assignment row.
    bool TalonarioNoAutomatizado(int ATalonario);
    // Saves the book, its authorisations, print formats and assignment row in one transaction; AIdFolioUtilizado is
    // the downloaded or head-office range used (0 when none). False when the save was abandoned for a book number
    // that exists (after OnMensajeTalonarioExistente); failures raise "Se produjo un error al grabar el
    // talonario." (or the check's own text), and nothing is left written.
    bool GrabarTalonario(int AIdFolioUtilizado = 0);
    // Deletes the book, its authorisations, print formats and assignment row in one transaction.
    void EliminarTalonario(int AIdTalonario);
    // Removes the current memory authorisation from the book being edited.
    void EliminarFolioTemporal();
    // Loads the book (id -1: none) and its authorisations into memory.
    virtual void ConsultarTalonario(int AIdTalonario);
    virtual void ConsultarFolios(int AIdTalonario) { Q_UNUSED(AIdTalonario); }
    // True when no document uses the book, so its range may be edited.
    virtual bool HabilitaEdicionRangos(int ATalonario);

    // --- What each side supplies ---------------------------------------------------------------------------------
    virtual QString CampoIdFolio() const { return QString(); }
    virtual QString CampoIdTalonario() const { return QString(); }
    virtual QString TablaTalonarios() const { return QString(); }
    virtual QString TablaFolios() const { return QString(); }
    virtual QString CampoDescripcion() const { return QString(); }
    virtual void ValidarTipoDocumento(const QString& ATipoDte) { Q_UNUSED(ATipoDte); }
    virtual QString SentenciaFoliosDelXML(const QString& AXml) = 0;
    virtual bool ExisteTalonario(int ATalonario) = 0;
    virtual void ValidarEliminacionFolio(int AIdFolio) { Q_UNUSED(AIdFolio); }
    virtual void ValidarEliminacionTalonario(int ATalonario);
    virtual void InicializarTalonario();
    virtual void CompletarTalonario();
    virtual QString ProximoNumero();
    virtual QString CondicionDespachos() const { return QStringLiteral(" "); }
    QString FormatearNumero(const QString& ATexto) const;
    QString FormatearNumero(qint64 ANumero) const { return FormatearNumero(QString::number(ANumero)); }
    virtual void CrearFormularios() {}
    virtual void EliminarFormularios(int ATalonario) { Q_UNUSED(ATalonario); }
    QString SentenciaFolioExistenteVentas(const QString& AXml) const;
    QString SentenciaFolioExistenteCompras(const QString& AXml) const;
    virtual QString SentenciaFolioExistente(const QString& AXml) const
    {
        Q_UNUSED(AXml);
        return QString();
    }
    virtual QString SentenciaParametroAsignacion(int ATalonario) const = 0;
    virtual int ConsultarCantidadAsignacion(const QString& ATipoDte) = 0;
    virtual void CrearParametroAsignacion() = 0;
    virtual QString SentenciaEliminarParametroAsignacion(int ATalonario) const = 0;

    // The statement that reads the book (id -1 reads none).
    virtual QString SentenciaTalonario(int AIdTalonario) const = 0;

protected:
    db::Connection& Conexion() const { return *FConexion; }
    // The book being edited is new (not yet saved).
    bool Insertando() const { return FInsertando; }
    // The first row of ASQL, its first column (Null without rows).
    Variant Escalar(const QString& ASQL);
    // True when ASQL gives a row.
    bool HayFilas(const QString& ASQL);
    // The ranges ASQL (FOLIO_DES, FOLIO_HAS) gives, in its order.
    std::vector<TRangoFolios> Rangos(const QString& ASQL);
    // The book's value of a column, "" when the book lacks the column.
    QString ValorTalonario(const QString& ACampo) const;
    // Sets a column of the book when the book has it (Booleans become 1/0 on integer columns).
    void AsignarSiExiste(const QString& ACampo, const Variant& AValor);
    void EditarTalonario();
    int NumeroTalonario() const;
    int IdTalonario() const;
    // The key of the current memory authorisation (0 for a row not saved yet).
    int IdFolioActual() const;
    // Runs ASQL and raises "Los datos fueron modificados por otro usuario." when it changed no row.
    void EjecutarConControl(const QString& ASQL);

private:
    void CrearFoliosEnMemoria();
    void AgregarFolio(TRangoFolios ARango, const QString& AXml, const QString& ATipoDte, TDateTime AFechaAut);
    void PostearTalonario();
    void GrabarFolios();
    void InsertarFolio(const QString& AFolioDes, bool AEsElEditado);
    void EliminarFolio(int AIdFolio);
    void EliminarFolios();
    QString LeerXml(const QString& AFileName, const QString& AXml);

    db::Connection* FConexion;
    QString FClaveProximo;
    std::function<TDateTime()> FHoy;
    bool FInsertando = false;
    // The book's range as stored when it was loaded.
    qint64 FNroDesdeGuardado = 0;
    qint64 FNroHastaGuardado = 0;
};

class TdmAdminFoliosVtas : public TdmAdminFolios {
public:
    explicit TdmAdminFoliosVtas(db::Connection* AConexion);

    QString CampoIdFolio() const override { return QStringLiteral("ID_GVA116"); }
    QString CampoIdTalonario() const override { return QStringLiteral("ID_GVA43"); }
    QString TablaTalonarios() const override { return QStringLiteral("GVA43"); }
    QString TablaFolios() const override { return QStringLiteral("GVA116"); }
    QString CampoDescripcion() const override { return QStringLiteral("DESCRIP"); }
    QString SentenciaFoliosDelXML(const QString& AXml) override;
    bool ExisteTalonario(int ATalonario) override;
    void ValidarEliminacionFolio(int AIdFolio) override;
    void ValidarEliminacionTalonario(int ATalonario) override;
    void InicializarTalonario() override;
    void CompletarTalonario() override;
    QString ProximoNumero() override;
    QString CondicionDespachos() const override;
    void CrearFormularios() override;
    void EliminarFormularios(int ATalonario) override;
    QString SentenciaFolioExistente(const QString& AXml) const override { return SentenciaFolioExistenteVentas(AXml); }
    QString SentenciaParametroAsignacion(int ATalonario) const override;
    int ConsultarCantidadAsignacion(const QString& ATipoDte) override;
    void CrearParametroAsignacion() override;
    QString SentenciaEliminarParametroAsignacion(int ATalonario) const override;
    QString SentenciaTalonario(int AIdTalonario) const override;
    void ConsultarFolios(int AIdTalonario) override;
    bool HabilitaEdicionRangos(int ATalonario) override;

    // The habitual form of the latest electronic book of the same kind and type.
    static QString SentenciaFormularioHabitual(const QString& AComprob, const QString& ATipoDte);
};

class TdmAdminFoliosCompras : public TdmAdminFolios {
public:
    explicit TdmAdminFoliosCompras(db::Connection* AConexion);

    QString CampoIdFolio() const override { return QStringLiteral("ID_CPA132"); }
    QString CampoIdTalonario() const override { return QStringLiteral("ID_CPA56"); }
    QString TablaTalonarios() const override { return QStringLiteral("CPA56"); }
    QString TablaFolios() const override { return QStringLiteral("CPA132"); }
    QString CampoDescripcion() const override { return QStringLiteral("DESCRIPCIO"); }
    void ValidarTipoDocumento(const QString& ATipoDte) override;
    QString SentenciaFoliosDelXML(const QString& AXml) override;
    bool ExisteTalonario(int ATalonario) override;
    void ValidarEliminacionFolio(int AIdFolio) override;
    void CompletarTalonario() override;
    QString CondicionDespachos() const override;
    QString SentenciaFolioExistente(const QString& AXml) const override { return SentenciaFolioExistenteCompras(AXml); }
    QString SentenciaParametroAsignacion(int ATalonario) const override;
    int ConsultarCantidadAsignacion(const QString& ATipoDte) override;
    void CrearParametroAsignacion() override;
    QString SentenciaEliminarParametroAsignacion(int ATalonario) const override;
    QString SentenciaTalonario(int AIdTalonario) const override;
    void ConsultarFolios(int AIdTalonario) override;
};
