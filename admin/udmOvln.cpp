/*
 * Drives the electronic document window: each tab has a query dataset, a memory table and a
 * manager that fills the table and runs the sending, printing or resending. Managers are made on
 * first use by the Administrador methods and share dstConsulta and FResumenDTE. A listing sets the
 * manager's filters, calls PrepararMemoria so the table has the right columns, and then consults.
 * The print listings and boleta printing share one table, so its owner is tracked. Single-document
 * questions go through dstConsulta, which the direct queries close again when they end.
 */
#include "admin/udmOvln.h"

#include "admin/uDmAdminTalonarios.h"
#include "data/uDataSetUtils.h"
#include "dte/authority/SiiHttp.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "environment/uInicializacion.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/AlSalir.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <exception>

using db::SqlQuoted;

const QString TdmOvln::SentenciaCliente = QStringLiteral("SELECT id_gva14, cod_client, razon_soci, cuit FROM gva14");
const QString TdmOvln::SentenciaVendedor = QStringLiteral("SELECT id_gva23, cod_vended, nombre_ven FROM gva23");
const QString TdmOvln::SentenciaTalonario =
    QStringLiteral(" SELECT id_gva43, talonario, descrip, destino, sucursal  FROM gva43 WHERE doc_electr = 1 ");
// This statement and the next split the electronic types in two: 39 and 41 go to the boleta list,
// the others here. A null T_DOC_DTE satisfies neither condition and appears in no list.
const QString TdmOvln::SentenciaTipoComp = QStringLiteral(
    " SELECT id_gva113, t_doc_dte, desc_dte  FROM gva113 WHERE electronic = 1  and not (T_DOC_DTE in (39, 41))");
const QString TdmOvln::SentenciaTipoCompBoleta = QStringLiteral(
    " SELECT id_gva113, t_doc_dte, desc_dte  FROM gva113 WHERE electronic = 1  and T_DOC_DTE in (39, 41)");
const QString TdmOvln::SentenciaParametrosVentas =
    QStringLiteral(" SELECT EMITE_BOLETA, ETAPA_DE, ETAPA_BOLETA FROM GVA16");

namespace {

// The owners of a memory table's columns.
const QString DuenoSII = QStringLiteral("SII");
// PrepararMemoria compares these names to tell whether a table still has the columns of the
// listing about to fill it. They must differ between listings that share a table.
const QString DuenoCLI = QStringLiteral("CLI");
const QString DuenoAcept = QStringLiteral("Aceptados");
const QString DuenoIMP = QStringLiteral("IMP");
const QString DuenoIMPEnviado = QStringLiteral("IMPEstadoEnviado");
const QString DuenoBoleta = QStringLiteral("Boleta");

// These three helpers accept a null field because the tabs do not have the same columns. A missing
// column reads as empty or False, and writing to it does nothing.
QString Texto(const TField* f) { return f ? f->AsString() : QString(); }

bool Logico(const TField* f) { return f && !f->IsNull() && f->AsBoolean(); }

void Fijar(TField* f, const QString& Valor)
{
    if (f)
        f->SetAsString(Valor);
}

}  // namespace

// --- Creation ------------------------------------------------------------------------------------------------------

TdmOvln::TdmOvln(db::Connection* Conexion)
    : dsCompPendSII(&mdstCompPendSII), dsCompPendCLI(&mdstCompPendCLI), dsCompAcept(&mdstCompAcept),
      dsCompPendIMP(&mdstCompPendIMP), dsCompBoleta(&mdstCompBoleta), dsCliente(&dstCliente), dsVendedor(&dstVendedor),
      dsTalonario(&dstTalonario), dsTipoComp(&dstTipoComp), dsTipoCompBoleta(&dstTipoCompBoleta),
      dsmTalonario(&mdstTalonario)
{
    // The environment is touched only when no connection is given, so a caller with its own
    // connection does not need one.
    FConexion = Conexion ? Conexion : &Inicializacion().dbConnection();
    // Every query dataset gets its connection before AbrirBusquedas and LeerParametrosVentas run
    // below, since both open queries at once.
    for (TCustomADODataSet* d :
         {&dstCompPendSII, &dstCompPendCLI, &dstCompAcept, &dstCompPendIMP, &dstCompBoleta, &dstConsulta, &dstCliente,
          &dstVendedor, &dstTalonario, &dstTipoComp, &dstTipoCompBoleta, &dstTalonarioCompVtas})
        d->SetConnection(FConexion);
    // The calculated columns exist from the start, before any listing has run, and each table's
    // calculation handler is set with them.
    for (TPestana p : {pSII, pCLI, pAcept, pIMP, pBoleta})
        CrearCamposCalculados(p);
    mdstTalonario.AddField<TSmallintField>(QStringLiteral("Talonario"));
    mdstTalonario.AddField<TStringField>(QStringLiteral("Descrip"), 30);
    mdstTalonario.AddField<TStringField>(QStringLiteral("Sucursal"), 5);
    mdstTalonario.AddField<TIntegerField>(QStringLiteral("id_gva43"));
    mdstTalonario.AddField<TStringField>(QStringLiteral("Destino"), 255);
    mdstTalonario.AddField<TBooleanField>(QStringLiteral("Ventas"));
    AbrirBusquedas();
    LeerParametrosVentas();
    FSoloGeneraXML = false;
    FImprimirBoleta = false;
}

TdmOvln::~TdmOvln()
{
    // The managers hold pointers to the datasets of this module, so they are destroyed here while
    // those datasets are all still alive, whatever the order in which the members are declared.
    FAdministraCompElectCL_Aceptados.reset();
    FAdministraCompElectCL_SII.reset();
    FAdministraCompElectCL_CLI.reset();
    FAdministraCompElectCL_IMP.reset();
    FAdministraCompElectCL_IMPEstadoEnviado.reset();
    FAdministraCompElectCL_Boleta.reset();
}

void TdmOvln::AbrirBusquedas()
{
    const std::pair<TCustomADODataSet*, const QString*> busquedas[] = {{&dstCliente, &SentenciaCliente},
                                                                       {&dstVendedor, &SentenciaVendedor},
                                                                       {&dstTalonario, &SentenciaTalonario},
                                                                       {&dstTipoComp, &SentenciaTipoComp},
                                                                       {&dstTipoCompBoleta, &SentenciaTipoCompBoleta}};
    // The guard belongs to one pass of the loop: each dataset gets its controls back as soon as
    // its own query is done, and also when the query raises.
    for (const auto& [d, sql] : busquedas) {
        d->DisableControls();
        AlSalir habilitar([d] { d->EnableControls(); });
        AbrirConsulta(d, *sql, false);
    }
}

void TdmOvln::LeerParametrosVentas()
{
    const TCerrarAlSalir cierre(dstConsulta);
    // Without a row in GVA16 the parameters keep the values they already had.
    if (!AbrirConsulta(&dstConsulta, SentenciaParametrosVentas, false))
        return;
    FParametrosVentas.SetEmiteBoletas(dstConsulta.FieldByName(QStringLiteral("EMITE_BOLETA"))->AsString());
    FParametrosVentas.SetEtapaDE(dstConsulta.FieldByName(QStringLiteral("ETAPA_DE"))->AsString());
    FParametrosVentas.SetEtapaBoleta(dstConsulta.FieldByName(QStringLiteral("ETAPA_BOLETA"))->AsString());
}

// --- Calculated fields ---------------------------------------------------------------------------------------------

QString TdmOvln::CodigoDestino(const QString& DestinoDe, bool ImpDeTal, bool MailDeTal)
{
    // The document's own destination wins; only blank or T leaves the decision to the book's print
    // and mail flags. With T and both flags set the result is A, with the mail flag alone it is M,
    // and with neither it is empty. A document with P stays P whatever the book says.
    const QString d = DestinoDe.trimmed();
    if (!d.isEmpty() && d != QLatin1String("T"))
        return d;
    if (ImpDeTal && MailDeTal)
        return QStringLiteral("A");
    if (ImpDeTal)
        return QStringLiteral("P");
    if (MailDeTal)
        return QStringLiteral("M");
    return QString();
}

QString TdmOvln::DescripcionDestino(const QString& Codigo)
{
    // An unknown code gives an empty text, so the grid shows a blank cell and no raw letter.
    const QString c = Codigo.trimmed();
    if (c == QLatin1String("M"))
        return QStringLiteral("E-mail");
    if (c == QLatin1String("P"))
        return QStringLiteral("Papel");
    if (c == QLatin1String("A"))
        return QStringLiteral("Mail/Papel");
    return QString();
}

QString TdmOvln::DescripcionEstadoDE(const QString& Estado)
{
    // The authority's states and the customer's have separate tables because the letters differ:
    // sent is S here and E for the customer. An empty state here has no text, while for the
    // customer it means pending.
    const QString e = Estado.trimmed();
    if (e == QLatin1String("P"))
        return QStringLiteral("Pendiente");
    if (e == QLatin1String("S"))
        return QStringLiteral("Enviado");
    if (e == QLatin1String("R"))
        return QStringLiteral("Rechazado");
    if (e == QLatin1String("A"))
        return QStringLiteral("Aceptado");
    if (e == QLatin1String("O"))
        return QStringLiteral("Aceptado c/ discrepancia");
    return QString();
}

QString TdmOvln::DescripcionEstadoCli(const QString& Estado)
{
    const QString e = Estado.trimmed();
    // The empty state is tested first since a document the customer has not been sent yet carries
    // no letter at all.
    if (e.isEmpty())
        return QStringLiteral("Pendiente");
    if (e == QLatin1String("E"))
        return QStringLiteral("Enviado");
    if (e == QLatin1String("R"))
        return QStringLiteral("Rechazado (comercialmente)");
    if (e == QLatin1String("A"))
        return QStringLiteral("Aceptado");
    if (e == QLatin1String("L"))
        return QStringLiteral("Leído");
    if (e == QLatin1String("O"))
        return QStringLiteral("Aceptado c/ discrepancia");
    return QString();
}

TCustomMemDataJw& TdmOvln::Memoria(TPestana Pestana)
{
    // The boleta table is the result for pBoleta and also for the count value, so the function
    // returns a table for every enumerator.
    switch (Pestana) {
    case pSII:
        return mdstCompPendSII;
    case pCLI:
        return mdstCompPendCLI;
    case pAcept:
        return mdstCompAcept;
    case pIMP:
        return mdstCompPendIMP;
    case pBoleta:
    case CantidadPestanas:
        break;
    }
    return mdstCompBoleta;
}

void TdmOvln::CrearCamposCalculados(TPestana Pestana)
{
    TCustomMemDataJw& m = Memoria(Pestana);
    // The label is decoded as UTF-8 because some of them have accents, while the names are plain
    // Latin-1. Without a label the column keeps its default caption.
    const auto campo = [&m](const char* nombre, int tamano, const char* etiqueta = nullptr) {
        auto* f = m.AddField<TStringField>(QString::fromLatin1(nombre), tamano, fkCalculated);
        if (etiqueta)
            f->SetDisplayLabel(QString::fromUtf8(etiqueta));
    };
    switch (Pestana) {
    case pSII:
        // The width of 26 is that of the longest state text, "Rechazado (comercialmente)". A
        // longer description needs wider columns on every tab that shows the state.
        campo("Estado", 26);
        campo("Destino", 15, "Forma de envío");
        campo("XML_RES_SI", 10, "XML Respuesta (SII)");
        campo("PDF", 10);
        break;
    case pCLI:
        campo("Estado", 26);
        campo("Destino", 15);
        campo("XML", 10);
        campo("PDF", 10);
        campo("LoadXML", 10, "Respuesta cliente");
        campo("Reenviar", 10);
        campo("RESULTADO_WS", 10, "Resultado Servicio FE");
        break;
    case pAcept:
        campo("Estado", 26);
        campo("Destino", 15);
        campo("XML", 10);
        campo("PDF", 10);
        campo("RESULTADO_WS", 10);
        break;
    case pIMP:
        campo("Destino", 15);
        campo("XML", 10);
        campo("PDF", 10);
        break;
    case pBoleta:
    case CantidadPestanas:
        // The widths fit the texts exactly: "Consultar" has 9 characters and "Mail/Papel" has 10.
        campo("XML", 9);
        campo("PDF", 9);
        campo("DESTINO", 10);
        campo("Estado", 26);
        break;
    }
    // The tab is captured by value, so the handler knows which rules to apply. Boletas being
    // printed fill the print table and so are calculated with the rules of pIMP, which give no
    // state.
    m.OnCalcFields = [this, Pestana](TDataSet* d) { CalcularCampos(Pestana, d); };
}

const TdmOvln::TCamposCalculo& TdmOvln::CamposCalculo(TPestana Pestana, TDataSet* D)
{
    // Field pointers are looked up once per opening and kept per tab, as the calculation runs for
    // row after row. A changed table or opening number makes them be found again, and 0 is never
    // taken as a match. The columns must therefore not be destroyed while the table stays open;
    // PrepararMemoria closes it first.
    TCamposCalculo& c = FCamposCalculo[Pestana];
    if (c.Tabla == D && c.Apertura == D->OpenSerial() && c.Apertura != 0)
        return c;
    const auto campo = [D](const char* Nombre) { return D->FindField(QString::fromLatin1(Nombre)); };
    c.Tabla = D;
    c.Apertura = D->OpenSerial();
    c.DestinoDe = campo("DESTINO_DE");
    c.ImpDeTal = campo("IMP_DE_TAL");
    c.MailDeTal = campo("MAIL_DE_TAL");
    c.EstadoDe = campo("ESTADO_DE");
    c.EstadoCli = campo("ESTADO_CLI");
    c.Destino = campo("Destino");
    c.XML = campo("XML");
    c.PDF = campo("PDF");
    c.Estado = campo("Estado");
    c.XmlResSi = campo("XML_RES_SI");
    c.LoadXML = campo("LoadXML");
    c.Reenviar = campo("Reenviar");
    c.ResultadoWS = campo("RESULTADO_WS");
    return c;
}

void TdmOvln::CalcularCampos(TPestana Pestana, TDataSet* D)
{
    const TCamposCalculo& c = CamposCalculo(Pestana, D);
    const QString consultar = QStringLiteral("Consultar");
    // The columns common to several tabs are set without asking for the tab, as Fijar skips those
    // the table does not have.
    Fijar(c.Destino, DescripcionDestino(CodigoDestino(Texto(c.DestinoDe), Logico(c.ImpDeTal), Logico(c.MailDeTal))));
    Fijar(c.XML, consultar);
    Fijar(c.PDF, consultar);
    switch (Pestana) {
    case pSII:
        Fijar(c.Estado, DescripcionEstadoDE(Texto(c.EstadoDe)));
        Fijar(c.XmlResSi, consultar);
        break;
    case pCLI:
        Fijar(c.Estado, DescripcionEstadoCli(Texto(c.EstadoCli)));
        Fijar(c.LoadXML, QStringLiteral("Importar"));
        // Only a document in state E offers to be sent again; the other rows leave the cell empty.
        Fijar(c.Reenviar, Texto(c.EstadoCli).trimmed() == QLatin1String("E") ? QStringLiteral("Reenviar") : QString());
        Fijar(c.ResultadoWS, consultar);
        break;
    case pAcept:
        Fijar(c.Estado, DescripcionEstadoCli(Texto(c.EstadoCli)));
        Fijar(c.ResultadoWS, consultar);
        break;
    case pIMP:
        break;
    case pBoleta:
    case CantidadPestanas:
        Fijar(c.Estado, DescripcionEstadoDE(Texto(c.EstadoDe)));
        break;
    }
}

void TdmOvln::PrepararMemoria(TPestana Pestana, const QString& Dueno)
{
    // This is a reference to the stored owner, so the assignment at the end records the new one.
    // The first listing of a table finds it empty and keeps the columns as created.
    QString& actual = FDuenoMemoria[Pestana];
    if (!actual.isEmpty() && actual != Dueno) {
        // Another listing filled it: its columns go, the calculated fields are made again.
        TCustomMemDataJw& m = Memoria(Pestana);
        // The table is closed before its fields go, which also keeps the cached field pointers
        // from being used with the new columns. For example, printing pending documents and then
        // sent ones rebuilds the pIMP table, while two pending listings in a row keep it.
        m.Close();
        m.DestroyFields();
        m.FieldDefs().Clear();
        m.SetTag(0);
        CrearCamposCalculados(Pestana);
    }
    actual = Dueno;
}

// --- Managers ------------------------------------------------------------------------------------------------------

template <class T> std::unique_ptr<T> TdmOvln::Crear(TCustomADODataSet& Listado, TCustomMemDataJw& Memoria)
{
    // All managers work with the same query dataset and the same summary, so one manager must not
    // count on dstConsulta staying open while another one runs.
    auto a = std::make_unique<T>(&Listado, &Memoria, &dstConsulta, &FResumenDTE);
    // The preparation hook runs before the manager is stored or used, so what it sets is in force
    // from the first operation. AdministradorSII relies on this to find a send module factory set
    // by the hook.
    if (FPrepararAdministrador)
        FPrepararAdministrador(*a);
    return a;
}

namespace {

// The send module of the tax-authority manager seen from outside: every call goes to the module; a failure of the
// connection with the authority's web service is noted (and still raised), an exchange that answers clears it, so
// that after a run the note says whether its last exchange failed so.
class TModuloEnvioVigilado : public IModuloEnvioDTE {
public:
    // The note is shared with TdmOvln, which can read it after the module that wrote it is gone.
    TModuloEnvioVigilado(std::unique_ptr<IModuloEnvioDTE> Modulo, std::shared_ptr<QString> Falla)
        : FModulo(std::move(Modulo)), FFalla(std::move(Falla))
    {}
    TSistema& Sistema() override { return FModulo->Sistema(); }
    bool enviarDTEs(TComprobantes& compSII, QString& Error, bool ASoloGeneraXML) override
    {
        // A False result also clears the note: the authority did answer, and only a transport
        // exception counts as a failed connection.
        return Vigilar([&] { return FModulo->enviarDTEs(compSII, Error, ASoloGeneraXML); });
    }
    bool consultarDTEsTrackIds(TComprobantes& CompSII) override
    {
        return Vigilar([&] { return FModulo->consultarDTEsTrackIds(CompSII); });
    }
    // This call and the journal setter pass straight through and leave the note as it is.
    bool generarXMLEnvioCliente(TComprobantes& CompSII) override { return FModulo->generarXMLEnvioCliente(CompSII); }
    void SetEnviosEnCurso(TEnviosEnCurso* Diario) override { FModulo->SetEnviosEnCurso(Diario); }
    // Settling an earlier upload may need no exchange at all: only its failure counts.
    bool RecuperarEnvioEnCurso(TComprobante& Item, TEnviosEnCurso& Diario, QStringList& Resultados) override
    {
        return Vigilar([&] { return FModulo->RecuperarEnvioEnCurso(Item, Diario, Resultados); }, false);
    }
    int SaldarCopiasRepetidas(TComprobantes& CompSII) override
    {
        int n = 0;
        // As the recovery: it may make no exchange at all, so only its failure counts.
        Vigilar(
            [&] {
                n = FModulo->SaldarCopiasRepetidas(CompSII);
                return true;
            },
            false);
        return n;
    }

private:
    // Runs the call and keeps the note: a return clears it when the call counts as an exchange,
    // and a transport failure stores its message and goes on to the caller. Other exceptions pass
    // without touching it. With Intercambio False a normal return keeps an earlier failure, since
    // it does not prove that the service answered.
    template <class F> bool Vigilar(F&& Llamada, bool Intercambio = true)
    {
        try {
            const bool r = Llamada();
            if (Intercambio)
                FFalla->clear();
            return r;
        } catch (const ETransporteSII& e) {
            *FFalla = e.Message();
            throw;
        }
    }

    std::unique_ptr<IModuloEnvioDTE> FModulo;
    std::shared_ptr<QString> FFalla;
};

}  // namespace

TAdministraCompElectCL_SII& TdmOvln::AdministradorSII()
{
    if (!FAdministraCompElectCL_SII) {
        FAdministraCompElectCL_SII = Crear<TAdministraCompElectCL_SII>(dstCompPendSII, mdstCompPendSII);
        TAdministraCompElectCL_SII& a = *FAdministraCompElectCL_SII;
        // The factory in force is copied into the lambda before being replaced, so the wrapper
        // calls the earlier one and not itself. Without one, the standard module is made on the
        // connection dstConsulta has at that moment.
        a.SetFabricaModuloEnvio([this, fabrica = a.FabricaModuloEnvio()]() -> std::unique_ptr<IModuloEnvioDTE> {
            return std::make_unique<TModuloEnvioVigilado>(
                fabrica ? fabrica() : CrearModuloEnvioDTE(dstConsulta.Connection()), FFallaServicioSII);
        });
    }
    return *FAdministraCompElectCL_SII;
}

TAdministraCompElectCL_CLI& TdmOvln::AdministradorCLI()
{
    if (!FAdministraCompElectCL_CLI)
        FAdministraCompElectCL_CLI = Crear<TAdministraCompElectCL_CLI>(dstCompPendCLI, mdstCompPendCLI);
    return *FAdministraCompElectCL_CLI;
}

TAdministraCompElectCL_Aceptados& TdmOvln::AdministradorAceptados()
{
    if (!FAdministraCompElectCL_Aceptados)
        FAdministraCompElectCL_Aceptados = Crear<TAdministraCompElectCL_Aceptados>(dstCompAcept, mdstCompAcept);
    return *FAdministraCompElectCL_Aceptados;
}

TAdministraCompElectCL_Imprimir& TdmOvln::AdministradorIMP()
{
    if (!FAdministraCompElectCL_IMP)
        FAdministraCompElectCL_IMP = Crear<TAdministraCompElectCL_Imprimir>(dstCompPendIMP, mdstCompPendIMP);
    return *FAdministraCompElectCL_IMP;
}

TAdministraCompElectCL_ImprimirEstadoEnviado& TdmOvln::AdministradorIMPEstadoEnviado()
{
    // This manager and the one of AdministradorIMP are separate objects over the same query and
    // memory table. The last of the two to list decides what the table holds.
    if (!FAdministraCompElectCL_IMPEstadoEnviado)
        FAdministraCompElectCL_IMPEstadoEnviado =
            Crear<TAdministraCompElectCL_ImprimirEstadoEnviado>(dstCompPendIMP, mdstCompPendIMP);
    return *FAdministraCompElectCL_IMPEstadoEnviado;
}

TAdministraCompElectCL_Boleta& TdmOvln::AdministradorBoletas()
{
    // The print request is used up by the first call, whichever method makes it: the old manager
    // is dropped and a new one is made over the print tables. FBoletaEnImpresion remembers this
    // after the flag is lowered, and ConsultarBoletas needs it to prepare the right table.
    if (FImprimirBoleta) {
        FAdministraCompElectCL_Boleta.reset();
        FAdministraCompElectCL_Boleta = Crear<TAdministraCompElectCL_Boleta>(dstCompPendIMP, mdstCompPendIMP);
        FAdministraCompElectCL_Boleta->SetEsImpresionBoleta(true);
        FBoletaEnImpresion = true;
        FImprimirBoleta = false;
    } else if (!FAdministraCompElectCL_Boleta) {
        // The manager for the boleta tab is made only when none exists, and takes the value
        // FSoloGeneraXML has at this moment.
        FAdministraCompElectCL_Boleta = Crear<TAdministraCompElectCL_Boleta>(dstCompBoleta, mdstCompBoleta);
        FAdministraCompElectCL_Boleta->SetEsImpresionBoleta(false);
        FAdministraCompElectCL_Boleta->SetSoloGeneraXML(FSoloGeneraXML);
        FBoletaEnImpresion = false;
    }
    return *FAdministraCompElectCL_Boleta;
}

// --- Listings ------------------------------------------------------------------------------------------------------

void TdmOvln::FijarFiltros(TAdministraCompElectCL_Imprimir& A, const Variant& Cliente, const Variant& Vendedor,
                           const Variant& Talonario, const Variant& TComp, const Variant& NCompDesde,
                           const Variant& NCompHasta, const Variant& FechaDesde, const Variant& FechaHasta)
{
    // The parameter is the print manager because the customer, accepted, sent and boleta managers
    // are passed here as that type too. The authority's listing has state flags instead and does
    // not come through here.
    A.SetFiltro_Cli(Cliente);
    A.SetFiltro_Vendedor(Vendedor);
    A.SetFiltro_Talonario(Talonario);
    // The window's type filter is the tax document type.
    A.SetFiltro_TDocDTE(TComp);
    A.SetFiltro_NCompDesde(NCompDesde);
    A.SetFiltro_NCompHasta(NCompHasta);
    A.SetFiltro_FechaDesde(FechaDesde);
    A.SetFiltro_FechaHasta(FechaHasta);
}

void TdmOvln::ConsultarPendientesSII(bool Pendiente, bool Enviado, bool Rechazado)
{
    ManagedLog().Write(ltStart, QStringLiteral("TdmOvln.ConsultarPendientesSII"));
    TAdministraCompElectCL_SII& a = AdministradorSII();
    a.SetPendiente_SII(Pendiente);
    a.SetEnviado_SII(Enviado);
    a.SetRechazado_SII(Rechazado);
    // The columns are prepared after the manager exists and before it fills the table; consulting
    // first would load rows into the columns of another listing.
    PrepararMemoria(pSII, DuenoSII);
    a.ConsultarComprobantes();
    ManagedLog().Write(ltDown, QStringLiteral("TdmOvln.ConsultarPendientesSII"));
}

void TdmOvln::ConsultarPendientesCLI(bool Pendiente, bool Enviado, bool Rechazado, bool Leido, const Variant& Cliente,
                                     const Variant& Vendedor, const Variant& Talonario, const Variant& TComp,
                                     const Variant& NCompDesde, const Variant& NCompHasta, const Variant& FechaDesde,
                                     const Variant& FechaHasta)
{
    TAdministraCompElectCL_CLI& a = AdministradorCLI();
    a.SetPendiente_CLI(Pendiente);
    a.SetEnviado_CLI(Enviado);
    a.SetRechazado_CLI(Rechazado);
    a.SetLeido_CLI(Leido);
    // Accepted documents are asked for by leaving the four other states unmarked. With only Leido
    // set this is False; with none set it is True.
    a.SetAceptado_CLI(!Pendiente && !Enviado && !Rechazado && !Leido);
    FijarFiltros(a, Cliente, Vendedor, Talonario, TComp, NCompDesde, NCompHasta, FechaDesde, FechaHasta);
    PrepararMemoria(pCLI, DuenoCLI);
    a.ConsultarComprobantes();
}

void TdmOvln::ConsultarAceptados(const Variant& Cliente, const Variant& Vendedor, const Variant& Talonario,
                                 const Variant& TComp, const Variant& NCompDesde, const Variant& NCompHasta,
                                 const Variant& FechaDesde, const Variant& FechaHasta)
{
    TAdministraCompElectCL_Aceptados& a = AdministradorAceptados();
    FijarFiltros(a, Cliente, Vendedor, Talonario, TComp, NCompDesde, NCompHasta, FechaDesde, FechaHasta);
    PrepararMemoria(pAcept, DuenoAcept);
    a.ConsultarComprobantes();
}

void TdmOvln::ConsultarPendientesIMP(const Variant& Cliente, const Variant& Vendedor, const Variant& Talonario,
                                     const Variant& TComp, const Variant& NCompDesde, const Variant& NCompHasta,
                                     const Variant& FechaDesde, const Variant& FechaHasta)
{
    TAdministraCompElectCL_Imprimir& a = AdministradorIMP();
    FijarFiltros(a, Cliente, Vendedor, Talonario, TComp, NCompDesde, NCompHasta, FechaDesde, FechaHasta);
    PrepararMemoria(pIMP, DuenoIMP);
    a.ConsultarComprobantes();
}

void TdmOvln::ConsultarPendientesIMPEstadoEnviado(const Variant& Cliente, const Variant& Vendedor,
                                                  const Variant& Talonario, const Variant& TComp,
                                                  const Variant& NCompDesde, const Variant& NCompHasta,
                                                  const Variant& FechaDesde, const Variant& FechaHasta)
{
    TAdministraCompElectCL_ImprimirEstadoEnviado& a = AdministradorIMPEstadoEnviado();
    FijarFiltros(a, Cliente, Vendedor, Talonario, TComp, NCompDesde, NCompHasta, FechaDesde, FechaHasta);
    // The owner differs from that of the pending print listing, so switching between the two
    // rebuilds the shared table.
    PrepararMemoria(pIMP, DuenoIMPEnviado);
    a.ConsultarComprobantes();
}

void TdmOvln::ConsultarBoletas(const Variant& Cliente, const Variant& Vendedor, const Variant& Talonario,
                               const Variant& TComp, const Variant& NCompDesde, const Variant& NCompHasta,
                               const Variant& FechaDesde, const Variant& FechaHasta)
{
    // The manager has to be obtained before the test below, because getting it may turn a print
    // request into FBoletaEnImpresion.
    TAdministraCompElectCL_Boleta& a = AdministradorBoletas();
    FijarFiltros(a, Cliente, Vendedor, Talonario, TComp, NCompDesde, NCompHasta, FechaDesde, FechaHasta);
    // In print mode the rows go to the shared print table, where the boleta owner forces a rebuild
    // after another print listing. The boleta tab's own table has a single owner and keeps its
    // columns.
    if (FBoletaEnImpresion)
        PrepararMemoria(pIMP, DuenoBoleta);
    else
        PrepararMemoria(pBoleta, DuenoBoleta);
    a.ConsultarComprobantes();
}

// --- Runs ----------------------------------------------------------------------------------------------------------

void TdmOvln::Enviar_Recibir_SII(bool RefrescarDocumentos)
{
    ManagedLog().Write(ltStart, QStringLiteral("TdmOvln.Enviar_Recibir_SII"));
    TAdministraCompElectCL_SII& a = AdministradorSII();
    // The note is cleared first so that a failure left by an earlier run is not taken for one of
    // this run.
    FFallaServicioSII->clear();
    a.EnviarRecibir(RefrescarDocumentos, 0);
    // Rejections are announced after the run has finished, when the manager knows the results.
    a.AvisarRechazos();
    ManagedLog().Write(ltDown, QStringLiteral("TdmOvln.Enviar_Recibir_SII"));
}

void TdmOvln::Enviar_Recibir_SII(const Variant& TComp, const Variant& NComp)
{
    const QString texto = QStringLiteral("Tiempos - Enviar comprobante = ") + TComp.ToString() + NComp.ToString();
    ManagedLog().Write(ltStart, texto);
    // The manager gets copies, so the caller's values stay as they were whatever it does with
    // them.
    Variant t = TComp;
    Variant n = NComp;
    // The single-document run fills the same table as the listing, so its columns are prepared
    // here too.
    PrepararMemoria(pSII, DuenoSII);
    AdministradorSII().EnviarRecibir(t, n);
    ManagedLog().Write(ltDown, texto);
}

void TdmOvln::Enviar_Recibir_CLI(bool RecepcionAutomaticaMail, bool RefrescarDocumentos)
{
    TAdministraCompElectCL_CLI& a = AdministradorCLI();
    // The mail reception setting is passed at every run because the manager is kept between runs
    // and would otherwise reuse the last one.
    a.SetRecepcionAutomaticaMail(RecepcionAutomaticaMail);
    a.EnviarRecibir(RefrescarDocumentos, 0);
}

void TdmOvln::ImprimirDocumentos(bool RefrescarDocumentos) { AdministradorIMP().EnviarRecibir(RefrescarDocumentos, 0); }

void TdmOvln::Reenviar_Aceptados(TDestinoEnvio DestinoEnvio)
{
    TAdministraCompElectCL_Aceptados& a = AdministradorAceptados();
    // The table of books and the destination type must be set before the run, which takes both
    // from the manager. CargarDestinosImpresionTalonarios fills that table.
    a.SetdstTalonario(&mdstTalonario);
    a.SetTipoDestinoEnvio(DestinoEnvio);
    a.EnviarRecibir(true, 0);
}

void TdmOvln::Reenviar_Boletas(TDestinoEnvio DestinoEnvio)
{
    TAdministraCompElectCL_Boleta& a = AdministradorBoletas();
    // In this call the manager may be the one for printing, if a print request is pending; the
    // settings apply to whichever one is returned.
    a.SetdstTalonario(&mdstTalonario);
    a.SetTipoDestinoEnvio(DestinoEnvio);
    a.EnviarRecibir(true, 0);
}

void TdmOvln::ReenviarComprobante() { AdministradorCLI().Reenviar(); }

void TdmOvln::CambiarEstadosCli(const QString& Estado) { AdministradorCLI().CambiarEstados(Estado); }

void TdmOvln::EvaluarXMLRtaCli(const QString& Arch_XML) { AdministradorCLI().EvaluarXMLRtaCli(Arch_XML); }

// --- Books ---------------------------------------------------------------------------------------------------------

void TdmOvln::CargarDestinosImpresionTalonarios()
{
    // The books offered are those of the listing on screen, boletas or accepted documents.
    TCustomMemDataJw& lista = FEsBoleta ? mdstCompBoleta : mdstCompAcept;
    mdstTalonario.DisableControls();
    lista.DisableControls();
    // This guard is declared before the one that restores the position, so it runs after it: the
    // grids come back to life with the listing already on its original row.
    AlSalir habilitar([this, &lista] {
        mdstTalonario.EnableControls();
        lista.EnableControls();
    });
    mdstTalonario.Close();
    mdstTalonario.Open();
    TdmAdminTalonarios::ConsultarTalonarios(&dstTalonarioCompVtas, true);
    // With no listing open there is nothing to match, and the table of books stays open without
    // getting rows.
    if (!lista.Active())
        return;
    // Locate moves the listing below, so its row is remembered. An empty listing gives 0, which
    // means there is nothing to go back to.
    const TBookmark posicion = lista.IsEmpty() ? TBookmark(0) : lista.GetBookmark();
    AlSalir volver([&lista, posicion] {
        if (posicion && lista.BookmarkValid(posicion))
            lista.GotoBookmark(posicion);
    });
    dstTalonarioCompVtas.First();
    while (!dstTalonarioCompVtas.Eof()) {
        const bool ventas = dstTalonarioCompVtas.FieldByName(QStringLiteral("VENTAS"))->AsBoolean();
        const Variant talonario = dstTalonarioCompVtas.FieldByName(QStringLiteral("TALONARIO"))->Value();
        // The listing's side flag is a bit column: a Boolean or a number, as the driver gives it.
        const Variant clave = dynamic_cast<const TBooleanField*>(lista.FieldByName(QStringLiteral("VENTAS")))
                                  ? Variant(ventas)
                                  : Variant(ventas ? 1 : 0);
        // A book is offered only if the listing has at least one document of it. With books 1 and
        // 2 and documents of book 2 alone, only 2 is added. The side flag is part of the key
        // because a number may be repeated between sales books and the others.
        if (lista.Locate(QStringLiteral("VENTAS;TALONARIO"), Variant(QList<Variant>{clave, talonario}))) {
            // The book row as the chooser shows it; the book list calls its id "id".
            mdstTalonario.Insert();
            try {
                const auto valor = [this](const char* n) {
                    return dstTalonarioCompVtas.FieldByName(QString::fromLatin1(n))->Value();
                };
                mdstTalonario.FieldByName(QStringLiteral("Talonario"))->SetValue(talonario);
                mdstTalonario.FieldByName(QStringLiteral("Descrip"))->SetValue(valor("descrip"));
                mdstTalonario.FieldByName(QStringLiteral("Sucursal"))->SetValue(valor("SUCURSAL"));
                mdstTalonario.FieldByName(QStringLiteral("id_gva43"))->SetValue(valor("id"));
                mdstTalonario.FieldByName(QStringLiteral("Destino"))->SetValue(valor("DESTINO"));
                mdstTalonario.FieldByName(QStringLiteral("Ventas"))->SetAsBoolean(ventas);
                mdstTalonario.Post();
            } catch (...) {
                // The half-filled row is cancelled before the exception goes on, so the table is
                // not left in insert mode.
                mdstTalonario.Cancel();
                throw;
            }
        }
        dstTalonarioCompVtas.Next();
    }
    mdstTalonario.First();
}

void TdmOvln::ConsultarTalonarios()
{
    // Runs the lookup query again to pick up changes to the books; the guard gives the controls
    // back even if the query raises.
    dstTalonario.DisableControls();
    AlSalir habilitar([this] { dstTalonario.EnableControls(); });
    AbrirConsulta(&dstTalonario, SentenciaTalonario, false);
}

// --- Manual tax-authority state ------------------------------------------------------------------------------------

bool TdmOvln::CambiarEstadoManual(const QString& Operacion, const QString& TComp, const QString& NComp,
                                  const QString& Estado, const QString& Motivo)
{
    QString falla;
    try {
        // The document object does its work through the shared dstConsulta.
        TCompSII c(&dstConsulta);
        c.SetTComp(TComp);
        c.SetNComp(NComp);
        // The environment is checked first, so EsDulan is not asked when there is none.
        c.SetEsDulan(HayInicializacion() && TInicializacion::EsDulan());
        // An empty reason is not passed on; accepting a document sends none.
        if (!Motivo.isEmpty())
            c.SetMotivoRechSII(Motivo);
        c.ActualizarEstado(Estado, false);
        return true;
    } catch (const Exception& e) {
        // The program's own exceptions are caught first because they can give their class name for
        // the log; standard ones give only their text.
        falla = e.ClassName() + QStringLiteral(" - ") + e.Message();
    } catch (const std::exception& e) {
        falla = QString::fromLocal8Bit(e.what());
    }
    // The window answers the user with False alone; the reason stays in the log.
    ManagedLog().Write(ltError, QStringLiteral("TdmOvln.%1 %2 %3: %4").arg(Operacion, TComp, NComp, falla));
    return false;
}

bool TdmOvln::AceptarCompSIIManual(const QString& TComp, const QString& NComp)
{
    return CambiarEstadoManual(QStringLiteral("AceptarCompSIIManual"), TComp, NComp, QStringLiteral("A"), QString());
}

bool TdmOvln::RechazarCompSIIManual(const QString& TComp, const QString& NComp)
{
    // The reason carries the moment of the rejection, which tells a manual one from an answer of
    // the authority.
    return CambiarEstadoManual(QStringLiteral("RechazarCompSIIManual"), TComp, NComp, QStringLiteral("R"),
                               QStringLiteral("Rechazo manual - ") + DateTimeToStr(Now()));
}

// --- Stored data of one document -----------------------------------------------------------------------------------

QString TdmOvln::ConsultarXMLComp(const QString& TComp, const QString& NComp)
{
    // A fresh object is made for each query and identified by type and number, so nothing is
    // carried over from the document consulted before.
    TCompSII c(&dstConsulta);
    c.SetTComp(TComp);
    c.SetNComp(NComp);
    c.SetEsDulan(HayInicializacion() && TInicializacion::EsDulan());
    return c.XmlComp();
}

QString TdmOvln::ConsultarXMLResSII(const QString& TComp, const QString& NComp)
{
    TCompSII c(&dstConsulta);
    c.SetTComp(TComp);
    c.SetNComp(NComp);
    c.SetEsDulan(HayInicializacion() && TInicializacion::EsDulan());
    return c.ConsultarXMLResSII();
}

QString TdmOvln::ConsultarPDFCompCLI(const QString& TComp, const QString& NComp)
{
    // Each tab asks its own manager for the PDF, which is made here if no listing has run yet.
    return AdministradorCLI().ConsultarPDF(TComp, NComp);
}

QString TdmOvln::ConsultarPDFCompEnviados(const QString& TComp, const QString& NComp)
{
    return AdministradorSII().ConsultarPDF(TComp, NComp);
}

QString TdmOvln::ConsultarPDFCompAcept(const QString& TComp, const QString& NComp)
{
    return AdministradorAceptados().ConsultarPDF(TComp, NComp);
}

QString TdmOvln::ConsultarPDFBoleta(const QString& TComp, const QString& NComp)
{
    // This goes through AdministradorBoletas, so a pending print request is used up here as well.
    return AdministradorBoletas().ConsultarPDF(TComp, NComp);
}

QString TdmOvln::ConsultarPDFCompIMP(const QString& TComp, const QString& NComp)
{
    return AdministradorIMP().ConsultarPDF(TComp, NComp);
}

QString TdmOvln::SentenciaLaBoletaTieneXML(const QString& T_Comp, const QString& N_Comp)
{
    // Type and number together identify the document, and both go through SqlQuoted so that they
    // become text literals of the statement.
    return QStringLiteral(" SELECT XML_COMP FROM GVA12DE WHERE T_COMP = ") + SqlQuoted(T_Comp) +
           QStringLiteral(" AND N_COMP = ") + SqlQuoted(N_Comp);
}

QString TdmOvln::SentenciaResultadoWS(const QString& ATComp, const QString& ANComp)
{
    return QStringLiteral("SELECT RESULTADO_WS FROM GVA12DE WHERE T_COMP = ") + SqlQuoted(ATComp) +
           QStringLiteral(" AND N_COMP = ") + SqlQuoted(ANComp);
}

QString TdmOvln::SentenciaModalidadOnLine(const QString& ATComp, const QString& ANComp)
{
    // The connection method belongs to the book, so the document's row in GVA12 is joined to GVA43
    // by book number.
    return QStringLiteral(" SELECT GVA43.MET_CON_DE  FROM GVA43  JOIN GVA12 ON GVA43.TALONARIO = GVA12.TALONARIO  "
                          "WHERE GVA12.T_COMP = ") +
           SqlQuoted(ATComp) + QStringLiteral(" AND N_COMP = ") + SqlQuoted(ANComp);
}

QString TdmOvln::SentenciaExisteDocumentoElectronico(const QString& ATComp, const QString& ANComp)
{
    const QString donde =
        QStringLiteral(" WHERE T_COMP = ") + SqlQuoted(ATComp) + QStringLiteral(" AND N_COMP = ") + SqlQuoted(ANComp);
    // The document may be in any of three tables, each searched with the same condition. UNION ALL
    // keeps repeated rows, which does no harm because only the existence of a row matters.
    return QStringLiteral("SELECT T_COMP FROM GVA12DE") + donde +
           QStringLiteral(" UNION ALL SELECT T_COMP FROM STA14DE") + donde +
           QStringLiteral(" UNION ALL SELECT T_COMP FROM TRA84DE") + donde;
}

bool TdmOvln::ExisteDocumentoElectronico(const QString& ATComp, const QString& ANComp)
{
    // The guard closes the shared query on every way out, also when it raises, so the next user
    // finds it closed.
    const TCerrarAlSalir cierre(dstConsulta);
    // AbrirConsulta's answer is the result: it is True when the query brought a row.
    return AbrirConsulta(&dstConsulta, SentenciaExisteDocumentoElectronico(ATComp, ANComp), false);
}

bool TdmOvln::LaBoletaTieneXML(const QString& T_Comp, const QString& N_Comp)
{
    const TCerrarAlSalir cierre(dstConsulta);
    if (!AbrirConsulta(&dstConsulta, SentenciaLaBoletaTieneXML(T_Comp, N_Comp), false))
        return false;
    // A row whose XML is empty or only spaces counts as having none, the same as a missing row.
    return !dstConsulta.FieldByName(QStringLiteral("XML_COMP"))->AsString().trimmed().isEmpty();
}

bool TdmOvln::GenerarXML(const QString& T_Comp, const QString& N_Comp)
{
    // The XML is made by the boleta manager in force, which may be the print one if a request was
    // pending.
    return AdministradorBoletas().GenerarXml(T_Comp, N_Comp);
}

QString TdmOvln::GetRESULTADO_WS(const QString& ATComp, const QString& ANComp)
{
    const TCerrarAlSalir cierre(dstConsulta);
    AbrirConsulta(&dstConsulta, SentenciaResultadoWS(ATComp, ANComp), false);
    // Exactly one row is required. A missing document, a repeated one and an empty result all give
    // the empty text, so the caller cannot tell them apart.
    if (dstConsulta.RecordCount() != 1)
        return QString();
    return dstConsulta.FieldByName(QStringLiteral("RESULTADO_WS"))->AsString();
}

bool TdmOvln::TalonarioModalidadOnLine(const QString& ATComp, const QString& ANComp)
{
    const TCerrarAlSalir cierre(dstConsulta);
    if (!AbrirConsulta(&dstConsulta, SentenciaModalidadOnLine(ATComp, ANComp), false))
        return false;
    dstConsulta.First();
    // The first row decides, and only L counts as online; any other value, or no row at all, gives
    // False.
    return dstConsulta.FieldByName(QStringLiteral("MET_CON_DE"))->AsString().trimmed() == QLatin1String("L");
}
