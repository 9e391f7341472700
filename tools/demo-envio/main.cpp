// ovln-demo-envio: the local demo's "Enviar y recibir información del SII" for the demo company, until the main
// window carries the same run behind its action. It runs the tax-authority batch (TAdministraCompElectCL_SII) on
// the demo database against the simulated authority: a first run sends the pending documents and prints its result
// lines, a second run asks the state of what was sent and prints them, and the documents' states are listed.
//
//   ovln-demo-envio {--empresa ID [--odbc FALLBACK] | --odbc CONNECTION} [--cafs FOLDER]
//                   [--certificado PFX --clave - --rut-envia RUT] [--usuario LOGIN] [--trabajo FOLDER]
//                   [--solo-clientes | --factura-nueva] [--pdf FOLDER] [--plantillas FOLDER]
//                   (--clave -: the password is one line of standard input)
//
// With --empresa the user (--usuario) logs on to company ID through the local logon service (logon.ini of the
// machine settings folder) and the company's connection string comes from the session; when the logon fails the
// reason is printed and --odbc, if given, is used instead.
//
// The first time (the database has no folio authorisations or no certificate yet) it stores the demo's CAF files
// of --cafs (and gives their books an expiry date half a year ahead) and the signing certificate of the demo user.
// The tax authority is reached through OVLN_SII_SERVIDOR and OVLN_SII_CA (scripts/demo-run sets them).
//
// The receipts' folio-consumption reports follow the books: one signed report per day, from the company's first day
// of receipts up to yesterday by the server's clock, written in the working folder's "consumo-folios" and stored; a
// later run writes only the days since. Neither a book nor a day's report is made while a document it reads has no
// final state from the authority: sent and not answered yet (a state query answered by a gateway's page, for
// instance), or never sent (no folio authorisation, a refusal of its own data, an upload that never left): a line
// names the documents and why, the run ends with 3, and the run that sends them and learns their states makes it.
// Two runs at once choose the days under one lock: each day is reported once.
//
// It ends as a user of the registry would: the sales registry of the sent documents' month is downloaded from the
// simulated authority into the working folder and reconciled with the books without a window; the counters and the
// rows that differ are printed.
//
// Then the customer run of the main window (DemoClientes.h): each document accepted for an electronic customer is
// mailed to it (XML, then PDF) through the company's SMTP server, and the answers of those mailed before are read
// from the company's mailbox. With --solo-clientes only the customer run is made (after the simulated customer
// answered), the customer states are listed and, with --pdf FOLDER, the PDF of every accepted document is left there.
// The print images the invoicing stores with the documents are made from the templates of --plantillas
// (scripts/plantillas: one per document kind).
//
// With --factura-nueva it does what the sales program does when a user saves an invoice, and nothing else: after the
// first-time preparations above it stores the next invoice of the demo's invoice book with its print image
// (DemoClientes.h) and prints the line "FACTURA_NUEVA=<type> <tax type> <number>", the three arguments the suite then
// gives the program for the unattended single send.

#include "admin/uAdministraCompElectCL_SII.h"
#include "admin/uAutomatizacion.h"
#include "admin/uDmAdminTalonarios.h"
#include "admin/uEntregasEnCurso.h"
#include "admin/udmAdminFolios.h"
#include "admin/udmCertificados.h"
#include "tools/demo-envio/DemoClientes.h"
#include "books/uEstadosPorConocer.h"
#include "tools/demo-envio/RegistroDescargado.h"
#include "books/udmLibroDespacho.h"
#include "dte/authority/SiiHttp.h"
#include "books/udmLibroVentas.h"
#include "books/udmReporteConsumoFoliosBoletas.h"
#include "environment/uInicializacion.h"
#include "platform/net/HttpClient.h"
#include "registry/uConciliacionDocumentos.h"
#include "registry/udmRegistroDeComprasYVentas.h"
#include "admin/uQxMails.h"
#include "dte/model/uIdentificadorTributario.h"
#include "dte/model/uOvlnConst.h"
#include "dte/model/uTiposDTE.h"
#include "data/uControlesKolvy.h"
#include "data/uTransaccion.h"
#include "dte/adapters/UDTEAdapterDespachos.h"
#include "dte/adapters/UDTEAdapterVentas.h"
#include "dte/sending/UDTECoordinadora.h"
#include "dte/sending/uDTEComprobantes.h"
#include "dte/sending/udmDTEcl.h"
#include "dte/adapters/udmDTEclConsultas.h"
#include "environment/UTParamsGestion.h"
#include "foundation/uArchivoNuevo.h"
#include "foundation/uCarpetaTemporal.h"
#include "foundation/UDulanException.h"
#include "foundation/uLogueoJW.h"
#include "foundation/uQxStrUtils.h"
#include "foundation/uFallasSinRegistrar.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "printing/archivo/uGrabacionPDF.h"

#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>
#include <vector>
#include <optional>
#include <map>
#include <memory>

namespace {

void Escribir(const QString& s)
{
    std::printf("%s\n", s.toUtf8().constData());
    std::fflush(stdout);
}

// The failure of a step, called from the step's handler: logged as the step's; a failure of the database (by its
// own words, or a connection that no longer answers: a driver may name the work it was doing when the server went,
// as psqlODBC's "internal SAVEPOINT failed" does) goes on to main, which says it once in the program's words, and
// nothing after it tries the database again. Any other failure is the step's line: its text is answered.
// Whether the loss of the database was logged already, as the failure of the step where it happened: a step inside
// another (the registry's download inside its reconciliation) does not log it twice.
bool gPerdidaDicha = false;

// Whether a line of the run said already that the stored password does not open the signing certificate: the
// following steps name it without saying it again (once per run).
bool gClaveDicha = false;

// A document the authority rejected was named by a run (its line says why and what to do).
bool gRechazados = false;

// A book of the month the authority accepted leaves out documents of the month (its line names them and says to
// send an adjustment book).
bool gLibroSinDocumentos = false;

// A step's result line that gives the cause of the stored password: as it is the first time, naming it after.
QString ClaveUnaVez(const QString& Linea)
{
    const qsizetype causa = Linea.indexOf(QStringLiteral("la clave guardada no abre el certificado"));
    if (causa < 0)
        return Linea;
    if (!std::exchange(gClaveDicha, true))
        return Linea;
    return Linea.left(causa) +
           QStringLiteral("la clave guardada del certificado de firma no lo abre (vea la línea de arriba).");
}

// The step's line when the certificate's stored password does not open it: the cause itself the first time.
QString FallaDeClave(const QString& Falla)
{
    if (std::exchange(gClaveDicha, true))
        return QStringLiteral("la clave guardada del certificado de firma no lo abre (vea la línea de arriba).");
    return Falla + u'.';
}

QString FallaDelPaso(db::Connection& c, const QString& Paso, const Exception& e)
{
    // The driver's text of a lost database goes to the log once, where main says it: its failure line is main's, the
    // step's line that names where it happened a detail line.
    const QString perdida = Paso + QStringLiteral(": la base de datos de la empresa dejó de responder");
    if (EsFallaDeBaseDeDatos(e)) {
        if (!std::exchange(gPerdidaDicha, true))
            ManagedLog().Write(ltAudit, perdida);
        throw;
    }
    ManagedLog().Write(ltError, Paso, e);
    try {
        c.Execute(QStringLiteral("SELECT 1"));
    } catch (const Exception& sonda) {
        if (EsFallaDeBaseDeDatos(sonda)) {
            if (!std::exchange(gPerdidaDicha, true))
                ManagedLog().Write(ltAudit, perdida);
            throw;
        }
        ManagedLog().Write(ltError, Paso, sonda);
    }
    return e.Message();
}

// Reads each document for the send road with the module's queries and the sales or dispatch adapter.
class CargaDemo : public ICargaDocumentos {
public:
    explicit CargaDemo(db::Connection& c) { FConsultas.SetConexion(&c); }

    bool CargarDocumento(TComprobante& Item, TDTECoordinadora& Coordinadora, bool AmbienteCertificacion,
                         QString& Error) override
    {
        try {
            FConsultas.SetEsDulan(Item.EsDulan());
            if (Item.TipoComprobanteDespachos()) {
                if (!FConsultas.abrirTablasFiltradasDespachos(Item.TComp(), Item.NComp(), Error))
                    return false;
                TDTEAdapterDespachos a;
                a.SetAmbienteCertificacion(AmbienteCertificacion);
                return a.Fill(Coordinadora.Documentos(), FConsultas.ADOQParametros, FConsultas.ADOQCabeceraRemito,
                              FConsultas.ADOQDetalleRemitos, FConsultas.ADOQCompRelacDespacho);
            }
            if (!FConsultas.abrirTablasFiltradasVentas(Item.TComp(), Item.NComp(), Error))
                return false;
            TDataSet& referencias = EsBoletaDTE(Item.TipoDTE())
                                        ? static_cast<TDataSet&>(FConsultas.ADOQReferenciasBoleta)
                                        : FConsultas.ADOQCompRelacionados;
            TDTEAdapterVentas a;
            a.SetAmbienteCertificacion(AmbienteCertificacion);
            return a.Fill(Coordinadora.Documentos(), FConsultas.ADOQParametros, FConsultas.ADOQCabeceraFacturas,
                          FConsultas.ADOQDetalle, FConsultas.ADOQArticuloCliente, FConsultas.ADOQPagos,
                          FConsultas.ADOQImpuestos, referencias);
        } catch (const Exception& e) {
            Error = e.Message();
            return false;
        }
    }

private:
    TdmDTEclConsultas FConsultas;
};

// The send data module of the send road with the demo's document reading.
class ModuloDemo : public IModuloEnvioDTE {
public:
    explicit ModuloDemo(db::Connection& c) : FCarga(c)
    {
        FModulo.ADOConn = &c;
        FModulo.SetCargaDocumentos(&FCarga);
    }
    TSistema& Sistema() override { return FModulo.Sistema(); }
    bool enviarDTEs(TComprobantes& compSII, QString& Error, bool ASoloGeneraXML) override
    {
        return FModulo.enviarDTEs(compSII, Error, ASoloGeneraXML);
    }
    bool consultarDTEsTrackIds(TComprobantes& CompSII) override { return FModulo.consultarDTEsTrackIds(CompSII); }
    void SetEnviosEnCurso(TEnviosEnCurso* Diario) override { FModulo.SetEnviosEnCurso(Diario); }
    bool RecuperarEnvioEnCurso(TComprobante& Item, TEnviosEnCurso& Diario, QStringList& Resultados) override
    {
        return FModulo.RecuperarEnvioEnCurso(Item, Diario, Resultados);
    }
    int SaldarCopiasRepetidas(TComprobantes& CompSII) override { return FModulo.SaldarCopiasRepetidas(CompSII); }

private:
    CargaDemo FCarga;
    TdmDTEcl FModulo;
};

Variant Escalar(db::Connection& c, const QString& sql)
{
    const auto rs = c.OpenRecordset(sql);
    if (!rs->IsOpen() || rs->Eof())
        return Variant();
    return rs->Fields(0).Value();
}

db::Parameter Valor(const Variant& v)
{
    db::Parameter p;
    p.Value = v;
    return p;
}

// The demo's folio authorisations, once: each CAF file loaded into the demo book of its type through the book data
// module, as a user loads it in the book editor (keeping the book's next number and giving it an expiry half a year
// ahead), then linked to the documents of its type.
void PrepararFolios(db::Connection& c, const QString& carpeta, QStringList& hechos)
{
    if (carpeta.isEmpty() || Escalar(c, QStringLiteral("SELECT COUNT(*) FROM GVA116")).ToInt() > 0)
        return;
    const TDateTime vence = Date() + 183;
    const QString clave = ClaveProximoNumero();
    const QStringList archivos = QDir(carpeta).entryList({QStringLiteral("caf-*.xml")}, QDir::Files, QDir::Name);
    for (const QString& nombre : archivos) {
        const QString tipo = nombre.mid(4, nombre.size() - 8);  // caf-<type>.xml
        const int libro =
            Escalar(c, QStringLiteral("SELECT MIN(ID_GVA43) FROM GVA43 WHERE DOC_ELECTR = 1 AND T_DOC_DTE = %1")
                           .arg(db::SqlQuoted(tipo)))
                .ToInt();
        TdmAdminFoliosVtas dm(&c);
        dm.SetClaveProximoNumero(clave);
        dm.ConsultarTalonario(libro);
        if (dm.dstTalonarios.IsEmpty())
            throw Exception(QStringLiteral("No hay talonario electrónico del tipo %1 para %2").arg(tipo, nombre));
        QString proximo = dm.dstTalonarios.FieldByName(QStringLiteral("PROXIMO"))->AsString().trimmed();
        if (proximo.size() <= 8)
            proximo = CodificarProximoNumero(proximo, clave);
        bool editaRango = false;
        dm.CargarFolio(QDir(carpeta).filePath(nombre), editaRango, QString(), 0, 0, false);
        dm.dstTalonarios.FieldByName(QStringLiteral("PROXIMO"))->SetAsString(proximo);
        if (!TipoSinVencimiento(tipo))
            dm.dstTalonarios.FieldByName(QStringLiteral("FECHA_VTO"))->SetAsDateTime(vence);
        dm.Proximo = DecodificarProximoNumero(proximo, clave).toLongLong();
        if (!dm.ValidarRango() || !dm.GrabarTalonario())
            throw Exception(QStringLiteral("%1 no pudo guardarse en su talonario").arg(nombre));
        const int id =
            Escalar(c, QStringLiteral("SELECT MAX(ID_GVA116) FROM GVA116 WHERE ID_GVA43 = %1").arg(libro)).ToInt();
        c.Execute(QStringLiteral("UPDATE GVA12DE SET ID_GVA116 = %1 WHERE EXISTS (SELECT 1 FROM GVA12 WHERE "
                                 "GVA12.T_COMP = GVA12DE.T_COMP AND GVA12.N_COMP = GVA12DE.N_COMP AND "
                                 "GVA12.T_DOC_DTE = %2)")
                      .arg(id)
                      .arg(db::SqlQuoted(tipo)));
        c.Execute(QStringLiteral("UPDATE STA14DE SET ID_GVA116 = %1 WHERE EXISTS (SELECT 1 FROM STA14 WHERE "
                                 "STA14.TCOMP_IN_S = STA14DE.TCOMP_IN_S AND STA14.NCOMP_IN_S = STA14DE.NCOMP_IN_S AND "
                                 "STA14.T_DOC_DTE = %2)")
                      .arg(id)
                      .arg(db::SqlQuoted(tipo)));
        // The purchase side's guide books (the guides that return goods to suppliers) take their folios from the
        // same authorisation, stored on that side.
        QFile f(QDir(carpeta).filePath(nombre));
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("No se pudo leer %1").arg(f.fileName()));
        const QString xml = DecodeLatin1(f.readAll());
        c.Execute(
            QStringLiteral("INSERT INTO CPA132 (ID_CPA132, TALONARIO, T_DOC_DTE, FOLIO_DES, FOLIO_HAS, XML_FOLIO, "
                           "ID_CPA56) SELECT ? + 1000 * ID_CPA56, TALONARIO, ?, ?, ?, ?, ID_CPA56 FROM CPA56 "
                           "WHERE EXISTS (SELECT 1 FROM STA14 WHERE STA14.TALONARIO = CPA56.TALONARIO AND "
                           "STA14.TCOMP_IN_S = 'DS' AND STA14.T_DOC_DTE = ?)"),
            {Valor(id), Valor(tipo), Valor(static_cast<int>(dm.RangoNroDesdeFolio)),
             Valor(static_cast<int>(dm.RangoNroHastaFolio)), Valor(xml), Valor(tipo)});
        c.Execute(QStringLiteral("UPDATE STA14DE SET ID_CPA132 = (SELECT MIN(CPA132.ID_CPA132) FROM CPA132 INNER JOIN "
                                 "STA14 ON STA14.TALONARIO = CPA132.TALONARIO WHERE STA14.TCOMP_IN_S = "
                                 "STA14DE.TCOMP_IN_S AND STA14.NCOMP_IN_S = STA14DE.NCOMP_IN_S AND CPA132.T_DOC_DTE = "
                                 "%1) WHERE STA14DE.TCOMP_IN_S = 'DS' AND EXISTS (SELECT 1 FROM STA14 WHERE "
                                 "STA14.TCOMP_IN_S = STA14DE.TCOMP_IN_S AND STA14.NCOMP_IN_S = STA14DE.NCOMP_IN_S AND "
                                 "STA14.T_DOC_DTE = %1)")
                      .arg(db::SqlQuoted(tipo)));
        hechos << (QStringLiteral("  autorización de folios del tipo %1 (folios %2 a %3) guardada en el talonario %4")
                       .arg(tipo)
                       .arg(dm.RangoNroDesdeFolio)
                       .arg(dm.RangoNroHastaFolio)
                       .arg(dm.dstTalonarios.FieldByName(QStringLiteral("TALONARIO"))->AsString().trimmed()));
    }
}

// The names of the tax document types, once.
void PrepararTiposDocumento(db::Connection& c)
{
    if (Escalar(c, QStringLiteral("SELECT COUNT(*) FROM GVA113")).ToInt() > 0)
        return;
    c.Execute(QStringLiteral("INSERT INTO GVA113 (T_DOC_DTE, DESC_DTE) VALUES ('33', 'Factura electrónica'), "
                             "('34', 'Factura no afecta o exenta electrónica'), ('39', 'Boleta electrónica'), "
                             "('41', 'Boleta exenta electrónica'), ('52', 'Guía de despacho electrónica'), "
                             "('56', 'Nota de débito electrónica'), ('61', 'Nota de crédito electrónica')"));
}

// The demo user's signing certificate, once, stored as a user stores it: through the certificate table's data module
// and its checks (required values, RUT, a certificate that opens with its password and is valid).
void PrepararCertificado(const QString& odbc, const QString& archivo, const QString& clave, const QString& rut,
                         const QString& usuario, QStringList& hechos)
{
    if (archivo.isEmpty())
        return;
    TCB4DataBaseJW empresa;
    empresa.SetConnectionString(odbc);
    empresa.SetConnected(true);
    if (Escalar(empresa, QStringLiteral("SELECT COUNT(*) FROM GVA112")).ToInt() > 0)
        return;
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se pudo leer el certificado %1").arg(archivo));
    TdmCertificados certificados(&empresa, [usuario] { return QStringList{usuario}; });
    certificados.SetLegislacion(LChile);
    certificados.ConsultarCertificados();
    TDataSet& fila = certificados.dstCertificados();
    fila.Append();
    fila.FieldByName(QStringLiteral("USUARIO"))->SetAsString(usuario);
    fila.FieldByName(QStringLiteral("CUIT_ENVIO"))->SetAsString(rut);
    certificados.CargarCertificado(f.readAll());
    certificados.SetClave(clave);
    try {
        fila.Post();
    } catch (const Exception& e) {
        // Nothing of the first run's preparations is kept (one transaction): say so, and where the password comes
        // from.
        throw Exception(QStringLiteral("%1 (certificado %2). Revise la clave del certificado: es la primera línea de "
                                       "la entrada estándar de ovln-demo-envio (--clave -). No se guardó nada: ni el "
                                       "certificado ni las autorizaciones de folios.")
                            .arg(e.Message().trimmed(), archivo));
    }
    hechos << QStringLiteral("  certificado de firma del usuario %1 (RUT %2, %3) guardado")
                  .arg(usuario, rut, fila.FieldByName(QStringLiteral("PUBLICADOA"))->AsString());
}

TDatosEmisorDTE DatosEmisor(db::Connection& c, const QString& trabajo)
{
    const auto rs = c.OpenRecordset(QStringLiteral("SELECT FEC_INS_DE, RES_SII, CUIT, ETAPA_DE, ETAPA_BOLETA, "
                                                   "FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA FROM GVA16"));
    if (!rs->IsOpen() || rs->Eof())
        throw Exception(QStringLiteral("La empresa de demostración no tiene parámetros de ventas (GVA16)."));
    TDatosEmisorDTE d;
    const auto fecha = [&](int i) {
        return rs->Fields(i).Value().IsClear() ? TDateTime(0) : rs->Fields(i).Value().ToDateTime();
    };
    d.FecInsDE = fecha(0);
    d.ResSII = rs->Fields(1).Value().ToDouble();
    d.CUIT = rs->Fields(2).Value().ToString();
    d.AmbienteProduccion = rs->Fields(3).Value().ToString().trimmed().toUpper() == u"P";
    d.AmbienteProduccionBoleta = rs->Fields(4).Value().ToString().trimmed().toUpper() == u"P";
    d.FechaInclusionBoleta = fecha(5);
    d.NroResolucionBoleta = rs->Fields(6).Value().ToInt();
    d.SystemDir = trabajo;
    d.WorkingDir = trabajo;
    return d;
}

void ListarEstados(db::Connection& c)
{
    // An annulled guide is never sent: it says so instead of standing "P" run after run. Nor is a guide of the
    // restaurant (TRA84DE): this run sends as the stock edition does, whose guides are those of stock (STA14); the
    // restaurant's guides are sent by the restaurant edition, and each run says so instead of leaving them
    // unexplained.
    const auto rs = c.OpenRecordset(
        QStringLiteral("SELECT GVA12DE.T_COMP, GVA12DE.N_COMP, GVA12DE.ESTADO_DE, GVA12DE.N_ENV_SII, 0 FROM GVA12DE "
                       "UNION ALL SELECT STA14DE.T_COMP, STA14DE.N_COMP, STA14DE.ESTADO_DE, STA14DE.N_ENV_SII, "
                       "CASE WHEN STA14.ESTADO_MOV = 'A' THEN 1 ELSE 0 END FROM STA14DE LEFT JOIN STA14 ON "
                       "STA14.TCOMP_IN_S = STA14DE.TCOMP_IN_S AND STA14.NCOMP_IN_S = STA14DE.NCOMP_IN_S "
                       "UNION ALL SELECT TRA84DE.T_COMP, TRA84DE.N_COMP, TRA84DE.ESTADO_DE, TRA84DE.N_ENV_SII, 2 "
                       "FROM TRA84DE ORDER BY 1, 2"));
    Escribir(QStringLiteral("Estado de los documentos en la base de la empresa:"));
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString estado = rs->Fields(2).Value().ToString().trimmed();
        const int caso = rs->Fields(4).Value().ToInt();
        const bool anulado = caso == 1;
        const QString nota =
            anulado     ? QStringLiteral("  anulado: no se envía al SII")
            : caso == 2 ? QStringLiteral("  guía del restaurante: no se envía en esta corrida, que envía las guías de "
                                         "stock; la envía la edición de restaurante")
                        : QString();
        Escribir(
            QStringLiteral("  %1 %2  %3  envío %4%5")
                .arg(rs->Fields(0).Value().ToString().trimmed(), -4)
                .arg(rs->Fields(1).Value().ToString().trimmed())
                .arg(anulado ? QStringLiteral("-") : estado)
                .arg(rs->Fields(3).Value().IsClear() ? QStringLiteral("-") : rs->Fields(3).Value().ToString().trimmed())
                .arg(nota));
    }
}

// The first value of a query's first row (Empty when there is none).
Variant ValorDe(db::Connection& c, const QString& sql)
{
    const auto rs = c.OpenRecordset(sql);
    return rs->IsOpen() && !rs->Eof() ? rs->Fields(0).Value() : Variant();
}

class TEntornoDemo : public TInicializacion {
public:
    QString GetShortCutTableName() override { return QStringLiteral("TRA71"); }
    QString NameModuleConfigKeys() override { return QStringLiteral("Demo"); }
    QString GetIdxAccionForm() override { return QStringLiteral("ACCION;FORM"); }
    QString GetDatabaseName() override { return QStringLiteral("dbDemoRegistro"); }
};

// The sales registry of the month of the documents sent, downloaded from the simulated authority and reconciled
// with the books. False when it could not be done (the reason is printed).
bool ConciliarRegistroVentasPaso(db::Connection& c, const QString& odbc, const QString& trabajo);

bool ConciliarRegistroVentas(db::Connection& c, const QString& odbc, const QString& trabajo)
{
    try {
        return ConciliarRegistroVentasPaso(c, odbc, trabajo);
    } catch (const Exception& e) {
        // The step's own failures are its lines; what comes here is the database's (or an unforeseen one).
        Escribir(QStringLiteral("Conciliación del Registro de Ventas: ") +
                 FallaDelPaso(c, QStringLiteral("Conciliación del Registro de Ventas"), e));
        return false;
    }
}

// The company's RUT when it is not valid: nothing may be asked for or signed under it. Says `Que` (what was not
// done) with the reason and what to do, once on the output (after `Sangria`) and once in the log (after `EnElLog`),
// and answers true; false, saying nothing, for a valid RUT.
bool RutEmpresaRechazado(const QString& Rut, const QString& Que, const QString& Sangria = QString(),
                         const QString& EnElLog = QString())
{
    const QString motivo = MotivoRutPropioInvalido(Rut);
    if (motivo.isEmpty())
        return false;
    const QString linea = Que + motivo + QStringLiteral(" Corríjalo en los datos de la empresa y ejecute de nuevo.");
    Escribir(Sangria + linea);
    ManagedLog().Write(ltError, EnElLog + linea);
    return true;
}

// A download of the registry that failed: the run counts it, so it is its line on the output and a failure line of
// the log, unless the log holds its cause already.
void FallaRegistro(const QString& linea, const QString& causa = QString())
{
    Escribir(linea);
    const bool yaRegistrada = !causa.isEmpty() && EsFallaYaRegistrada(linea, causa);
    ManagedLog().Write(yaRegistrada ? ltAudit : ltError, linea);
}

bool ConciliarRegistroVentasPaso(db::Connection& c, const QString& odbc, const QString& trabajo)
{
    const Variant mes = ValorDe(c, QStringLiteral("SELECT MIN(GVA12.FECHA_EMIS) FROM GVA12 INNER JOIN GVA12DE ON "
                                                  "GVA12.T_COMP = GVA12DE.T_COMP AND GVA12.N_COMP = GVA12DE.N_COMP "
                                                  "WHERE GVA12DE.ESTADO_DE IN ('S', 'A', 'O', 'R')"));
    if (mes.IsClear()) {
        Escribir(QStringLiteral("Conciliación del Registro de Ventas: no hay documentos enviados al SII"));
        return true;
    }
    const TDateTime periodo = mes.ToDateTime();
    const QString rut = ValorDe(c, QStringLiteral("SELECT CUIT FROM GVA16")).ToString().trimmed();
    // The registry is asked for the company's RUT: under a bad one the authority has nothing, which would read as a
    // month without documents. Nothing is downloaded nor written.
    if (RutEmpresaRechazado(rut,
                            QStringLiteral("Conciliación del Registro de Ventas de %1: no se descargó el registro de "
                                           "ventas del SII porque ")
                                .arg(FormatDateTime(QStringLiteral("mm/yyyy"), periodo))))
        return false;
    const QString aaaamm = FormatDateTime(QStringLiteral("yyyymm"), periodo);
    net::HttpRequest pedido;
    pedido.Url = QString::fromLocal8Bit(qgetenv("OVLN_SII_SERVIDOR")) + QStringLiteral("/simulador/rcv/ventas/") + rut +
                 u'/' + aaaamm;
    pedido.CaFile = QString::fromLocal8Bit(qgetenv("OVLN_SII_CA"));
    pedido.FailOnError = true;
    const net::HttpResponse respuesta = net::Perform(pedido);
    if (!respuesta.Ok()) {
        // A network cause the run logged already (the send run's, against the same authority) is said here, in a
        // detail line.
        FallaRegistro(QStringLiteral("Conciliación del Registro de Ventas: no se pudo descargar el registro (%1)")
                          .arg(respuesta.ErrorText),
                      dte::CausaFallaRed(respuesta.ErrorCode, respuesta.Detail));
        return false;
    }
    // A gateway's or a login page is not the registry: it is named and never stored as one.
    if (dte::EsPaginaHTML(respuesta.Body)) {
        FallaRegistro(
            QStringLiteral("Conciliación del Registro de Ventas: no se pudo descargar el registro (%1); no se "
                           "guardó ningún archivo.")
                .arg(dte::TextoPaginaHTMLSII(QString::fromUtf8(respuesta.Body), QStringLiteral("del registro"))
                         .chopped(1)));
        return false;
    }
    // Another run of the company may download the same month at once: each reads the download it wrote, and the
    // month's file is replaced whole by the newest once it was read.
    std::optional<demo::TRegistroDescargado> descarga;
    try {
        descarga.emplace(trabajo, rut, aaaamm, respuesta.Body);
    } catch (const Exception& e) {
        FallaRegistro(QStringLiteral("Conciliación del Registro de Ventas: %1").arg(e.Message()));
        return false;
    }

    // The environment object lives for the reconciliation only: freeing it logs, which must happen before the
    // process's static objects go.
    struct Entorno {
        ~Entorno()
        {
            LiberarInicializacion();
            SetFabricaInicializacion({});
        }
    } entorno;
    SetFabricaInicializacion([] { return CrearInicializacion<TEntornoDemo>(); });
    auto empresa = std::make_unique<TCB4DataBaseJW>();
    empresa->SetDatabaseName(QStringLiteral("dbDemoRegistro"));
    empresa->SetConnectionString(odbc);
    empresa->SetConnected(true);
    Inicializacion().AsignarDbConnection(std::move(empresa));
    TdmRegistroDeComprasYVentas registro;
    TConciliacionDocumentos conciliacion(registro);
    TComprobanteChileResultadoComparacionList* resultado = nullptr;
    // The download read becomes the month's file: repeated runs leave one file per month, not one per run.
    QString archivo;
    try {
        resultado = &conciliacion.Conciliar({{descarga->Archivo(), eResumenVenta}}, periodo);
        archivo = descarga->Guardar();
    } catch (const ERegistroSinDocumentos&) {
        // A month the authority registered nothing for: a finding of the download, not a failure (nothing was
        // selected: the file was downloaded). The file is kept as the month's.
        try {
            archivo = descarga->Guardar();
        } catch (const Exception& g) {
            Escribir(QStringLiteral("Conciliación del Registro de Ventas de %1: el registro de ventas descargado del "
                                    "SII no tiene documentos de ese mes. %2")
                         .arg(FormatDateTime(QStringLiteral("mm/yyyy"), periodo), g.Message()));
            ManagedLog().Write(ltError, QStringLiteral("Conciliación del Registro de Ventas"), g);
            return false;
        }
        Escribir(QStringLiteral("Conciliación del Registro de Ventas de %1: el registro de ventas descargado del SII "
                                "no tiene documentos de ese mes (se guardó en %2).")
                     .arg(FormatDateTime(QStringLiteral("mm/yyyy"), periodo), archivo));
        return true;
    } catch (const Exception& e) {
        const QString falla = FallaDelPaso(c, QStringLiteral("Conciliación del Registro de Ventas"), e);
        if (resultado) {
            // Reconciled, but the download could not take the month's name (the month's earlier file stays as it was).
            Escribir(QStringLiteral("Conciliación del Registro de Ventas: %1").arg(falla));
            return false;
        }
        // A registry without our documents (a demo folder older than the authority's memory) is a finding, not a
        // failure of the run: the authority's file is kept as the month's, and the finding names it.
        QString motivo = descarga->Nombrado(falla);
        bool guardado = true;
        try {
            descarga->Guardar();
        } catch (const Exception& g) {
            motivo += u' ' + g.Message();
            guardado = false;
        }
        Escribir(QStringLiteral("Conciliación del Registro de Ventas de %1: %2")
                     .arg(FormatDateTime(QStringLiteral("mm/yyyy"), periodo), motivo));
        return guardado;
    }
    TComprobanteChileResultadoComparacionList& r = *resultado;
    int diferencias = 0;
    for (int i = 0; i < r.Count(); ++i)
        diferencias += r.GetComprobanteChileResultadoComparacionItem(i)->Dif() ? 1 : 0;
    Escribir(QStringLiteral("Conciliación del Registro de Ventas de %1 (%2):")
                 .arg(FormatDateTime(QStringLiteral("mm/yyyy"), periodo), QFileInfo(archivo).fileName()));
    Escribir(QStringLiteral("  %1 documento(s) en el registro del SII, %2 en Vandrel; %3 sin diferencias, %4 con "
                            "diferencias; %5 fila(s) ilegible(s)")
                 .arg(conciliacion.Comparador().ListaComprobantesSII().Count())
                 .arg(conciliacion.CantidadDocumentosProcesados())
                 .arg(r.Count() - diferencias)
                 .arg(diferencias)
                 .arg(conciliacion.ComprobantesInvalidos()));
    // The rows that differ by type, folio and RUT: the same lines in the same order on every run, whatever order
    // the registry and the database gave them in.
    std::vector<std::tuple<int, qint64, QString, QString>> difieren;
    for (int i = 0; i < r.Count(); ++i) {
        TComprobanteChileResultadoComparacionItem& fila = *r.GetComprobanteChileResultadoComparacionItem(i);
        if (fila.Dif())
            difieren.emplace_back(fila.TDocDTE(), fila.Folio(), fila.Rut().trimmed(),
                                  fila.Diferencias().join(QStringLiteral(" ")));
    }
    std::sort(difieren.begin(), difieren.end());
    for (const auto& [tipo, folio, rut, diferencias] : difieren)
        Escribir(QStringLiteral("  %1 %2 %3: %4").arg(tipo).arg(folio).arg(rut, diferencias));
    return true;
}

// The company's values on the covers of its books and reports.
TDatosEmisor DatosEmisorLibros(const TDatosEmisorDTE& emisor)
{
    TDatosEmisor datos;
    datos.CUIT = emisor.CUIT;
    datos.FecInsDE = emisor.FecInsDE;
    datos.ResSII = emisor.ResSII;
    datos.FechaInclusionBoleta = emisor.FechaInclusionBoleta;
    datos.NroResolucionBoleta = emisor.NroResolucionBoleta;
    return datos;
}

// The demo month's books (March 2024): the sales book (a monthly total) and the dispatch-guide book (a special book
// of every guide of the month, the only kind the authority takes for guides), each generated once, sent to the
// simulated authority and followed there; a later run finds them and only follows them. A book whose month holds
// documents without a final state (sent and not yet answered, or never sent) is not made (the line names them and
// why; PorConocer is set): the run that sends them and learns their states makes it. Answers whether every book was
// made and ended accepted; Fallido, whether the step itself failed (no book made or followed: its line says why).
bool LibrosDelMes(db::Connection& c, TCertificadoActivo& certificado, const TDatosEmisorDTE& emisor,
                  const QString& trabajo, bool& PorConocer, bool& Fallido)
{
    const TDateTime mes = EncodeDate(2024, 3, 1);
    const TDatosEmisor datos = DatosEmisorLibros(emisor);
    TEnvioLibrosSII sii(datos, certificado, emisor.AmbienteProduccion, {emisor.SystemDir, trabajo}, &c);
    bool aceptados = true;
    const auto libro = [&](TdmLibro& modulo, TFiltro& filtro, const QString& nombre) {
        modulo.CertificadoActivo = &certificado;
        modulo.DatosEmisor = datos;
        modulo.AlEsperarBloqueo = [](const QString& linea) { Escribir(QStringLiteral("  ") + linea); };
        const auto libros = [&] {
            std::vector<TLibroListado> v;
            try {
                TDataSet* l = modulo.ConsultarLibros(mes, FinDeMes(mes));
                for (l->First(); !l->Eof(); l->Next())
                    v.push_back(modulo.LibroActual(true));
            } catch (const Exception&) {
                // No book of the month yet.
            }
            return v;
        };
        // Under the period's lock: a run started at the same time waits and finds this one's book.
        try {
            if (modulo.GenerarLibroSiFalta(filtro)) {
                Escribir(QStringLiteral("  %1 de marzo de 2024 generado: libro %2")
                             .arg(nombre, TextoIdLibro(modulo.IdLibro())));
            }
        } catch (const EEstadosPorConocer& e) {
            // The run counts a book that waits as a failure: its line goes to the log as well.
            const QString linea = QStringLiteral("%1 de marzo de 2024: %2").arg(nombre, e.Message());
            Escribir(QStringLiteral("  ") + linea);
            ManagedLog().Write(ltError, linea);
            PorConocer = true;
        } catch (const EComprobantesConErrores& e) {
            const QString linea = QStringLiteral("%1 de marzo de 2024: %2").arg(nombre, e.Message());
            Escribir(QStringLiteral("  ") + linea);
            ManagedLog().Write(ltError, linea);
            Fallido = true;
        } catch (const ELibroAceptadoSinDocumentos& e) {
            // The run counts it as a failure: its line goes to the log as well.
            const QString linea = QStringLiteral("%1 de marzo de 2024: %2").arg(nombre, e.Message());
            Escribir(QStringLiteral("  ") + linea);
            ManagedLog().Write(ltError, linea);
            gLibroSinDocumentos = true;
        }
        // A send pass, then a state pass that asks only the books the first pass uploaded: a book whose state the
        // first pass asked (one sent before, or one settled after a lost answer) or that it could not send (its line
        // says why) is not asked again at once, which would say its line twice. Each book has one line: an uploaded
        // book's is the state the second pass learns, said in its place; what is held is said however the step ends.
        std::vector<std::pair<double, QStringList>> subidos;
        // The last line said of each book, for its failure line when it does not end accepted.
        std::map<double, QString> dichas;
        const auto decir = [&](double id, const QStringList& lineas) {
            for (const QString& linea : lineas)
                Escribir(QStringLiteral("  ") + linea);
            if (!lineas.isEmpty())
                dichas[id] = lineas.last();
        };
        const auto decirSubidos = [&] {
            for (const auto& [id, lineas] : std::exchange(subidos, {}))
                decir(id, lineas);
        };
        try {
            for (const TLibroListado& l : OrdenEnvio(libros())) {
                modulo.EnviarRecibirSII({l}, sii);
                const QStringList lineas = ListaResultados();
                if ((l.Estado == TEstadoDE::Pendiente || l.Estado == TEstadoDE::Rechazado) &&
                    lineas == QStringList{LineaResultadoLibro(modulo.TituloDe(l.IdLibro), TEstadoDE::Enviado)}) {
                    subidos.emplace_back(l.IdLibro, lineas);
                    continue;
                }
                decir(l.IdLibro, lineas);
            }
            for (const TLibroListado& l : OrdenEnvio(libros())) {
                const auto subido =
                    std::find_if(subidos.begin(), subidos.end(), [&](const auto& s) { return s.first == l.IdLibro; });
                if (subido == subidos.end() || l.Estado != TEstadoDE::Enviado)
                    continue;
                modulo.EnviarRecibirSII({l}, sii);
                if (!ListaResultados().isEmpty())
                    subido->second = ListaResultados();
            }
        } catch (...) {
            decirSubidos();
            throw;
        }
        decirSubidos();
        for (const TLibroListado& l : libros()) {
            Escribir(
                QStringLiteral("  %1, libro %2 (%3): %4")
                    .arg(nombre, TextoIdLibro(l.IdLibro), l.TipoEnvio, DescripcionEstadoDE(TextoEstadoDE(l.Estado))));
            if (EsAceptadoDE(l.Estado))
                continue;
            aceptados = false;
            // The run counts a book that did not end accepted: its failure line names it and says what to do (a
            // detail line when a step below logged its cause already).
            const auto dicha = dichas.find(l.IdLibro);
            QString linea =
                dicha != dichas.end() ? dicha->second : LineaResultadoLibro(modulo.TituloDe(l.IdLibro), l.Estado);
            if (!linea.endsWith(u'.'))
                linea += u'.';
            linea += l.Estado == TEstadoDE::Rechazado
                         ? QStringLiteral(" Corrija lo que indica el SII y genere el libro de nuevo.")
                     : l.Estado == TEstadoDE::Pendiente
                         ? QStringLiteral(" El libro no quedó recibido por el SII: la próxima ejecución lo envía o "
                                          "consulta de nuevo.")
                         : QStringLiteral(" El SII aún no da su estado final: la próxima ejecución lo consulta.");
            ManagedLog().Write(ltError, linea);
        }
    };
    Escribir(QStringLiteral("Libros electrónicos de marzo de 2024:"));
    // A stored password that does not open the certificate would fail each book and each pass alike: said once.
    if (const QString falla = FallaClaveCertificadoActivo(certificado); !falla.isEmpty()) {
        Escribir(QStringLiteral("  No se generó ni se envió ningún libro: ") + FallaDeClave(falla));
        Fallido = true;
        return false;
    }
    // Each book's cover and each upload and state query carry the company's RUT: a bad one is said once, before
    // anything is signed.
    if (RutEmpresaRechazado(emisor.CUIT, QStringLiteral("No se generó, ni se envió ni se consultó ningún libro: "),
                            QStringLiteral("  "), QStringLiteral("Libros electrónicos del mes: "))) {
        Fallido = true;
        return false;
    }
    try {
        TdmLibroVentas ventas(c);
        TFiltroVentas filtroVentas;
        filtroVentas.SetTipoLibro(QStringLiteral("Mensual"));
        filtroVentas.SetTipoEnvio(QStringLiteral("Total"));
        filtroVentas.SetFechaDesde(mes);
        filtroVentas.SetFechaHasta(mes);
        libro(ventas, filtroVentas, QStringLiteral("Libro de ventas"));

        TdmLibroDespacho guias(c, false);
        TFiltroDespacho filtroGuias;
        filtroGuias.SetTipoLibro(QStringLiteral("Especial"));
        filtroGuias.SetTipoEnvio(QStringLiteral("Total"));
        filtroGuias.SetFechaDesde(mes);
        filtroGuias.SetFechaHasta(FinDeMes(mes));
        filtroGuias.SetNroNotificacion(102006);
        filtroGuias.SetDetalleDocElect(true);
        filtroGuias.SetDetalleDocNoElect(true);
        libro(guias, filtroGuias, QStringLiteral("Libro de guías de despacho"));
    } catch (const Exception& e) {
        Escribir(QStringLiteral("  ") + FallaDelPaso(c, QStringLiteral("Libros electrónicos del mes"), e));
        Fallido = true;
        return false;
    }
    return aceptados;
}

// The receipts' folio-consumption reports of the days not yet reported, as the report window's generation does:
// one signed file and stored report per day, from the company's first receipt day up to yesterday by the server's
// clock, the days without receipts included. A day holding a document sent and not yet answered by the authority
// whose state the report reads is not reported (its line names the documents; PorConocer is set): the run that
// learns their states reports it. Answers whether the run ended without error.
bool ReportesConsumoFolios(db::Connection& c, TCertificadoActivo& certificado, const TDatosEmisorDTE& emisor,
                           const QString& trabajo, bool& PorConocer)
{
    Escribir(QStringLiteral("Reportes de consumo de folios de las boletas:"));
    if (const QString falla = FallaClaveCertificadoActivo(certificado); !falla.isEmpty()) {
        Escribir(QStringLiteral("  No se generó ningún reporte: ") + FallaDeClave(falla));
        return false;
    }
    // A day is reported once: a report signed under a bad RUT would keep it after the RUT is corrected.
    if (RutEmpresaRechazado(emisor.CUIT, QStringLiteral("No se generó ningún reporte: "), QStringLiteral("  "),
                            QStringLiteral("Reportes de consumo de folios: ")))
        return false;
    try {
        const QString carpeta = QDir(trabajo).filePath(QStringLiteral("consumo-folios"));
        if (!QDir().mkpath(carpeta))
            throw Exception(QStringLiteral("No se pudo crear la carpeta %1.").arg(carpeta));
        TdmReporteConsumoFoliosBoletas modulo(c);
        modulo.CertificadoActivo = &certificado;
        modulo.DatosEmisor = DatosEmisorLibros(emisor);
        modulo.AlEsperarBloqueo = [](const QString& linea) { Escribir(QStringLiteral("  ") + linea); };
        TFiltroReporteBoletas filtro;
        filtro.SetTipoLibro(QStringLiteral("Reporte_Consumo_Folios"));
        filtro.PathToSave = carpeta;
        const int n = modulo.GenerarReportes(filtro);
        Escribir(QStringLiteral("  %1 reporte(s) generado(s) en %2").arg(n).arg(carpeta));
        if (!modulo.ComprobantesPorConocer().empty()) {
            for (const QString& linea : ListaResultados())
                if (linea.startsWith(QStringLiteral("Reporte del ")))
                    Escribir(QStringLiteral("  ") + linea);
            PorConocer = true;
        }
    } catch (const Exception& e) {
        Escribir(QStringLiteral("  ") + FallaDelPaso(c, QStringLiteral("Reportes de consumo de folios"), e));
        return false;
    }
    return true;
}

// A result line that says a document could not be sent (or the run could not finish): a document held back for its
// folio authorisation included.
bool EsFalla(const QString& linea)
{
    for (const char* t :
         {"No se pudo completar el envío", "No se envió", "No se incluyó en el envío", "No se pudo leer el documento",
          "sin respuesta del SII", "sin confirmación del SII", "no abre el certificado"})
        if (linea.contains(QString::fromUtf8(t)))
            return true;
    return LineaCAFNoVigente(linea);
}

// Runs the batch and answers whether any document failed; Corrida, when given, whether the run itself failed. The
// run's lines go to Dichas; a line already there (the same failure of an earlier run, a certificate or the schemas)
// is not printed again.
bool Ejecutar(TAdministraCompElectCL_SII& m, TCustomMemDataJw& memoria, const QString& titulo, QStringList& Dichas,
              bool* Corrida = nullptr)
{
    m.ConsultarComprobantes();
    Escribir(QStringLiteral("%1: %2 documento(s) pendiente(s) de aprobar por el SII")
                 .arg(titulo)
                 .arg(memoria.RecordCount()));
    m.EnviarRecibir(true, 0);
    m.AvisarRechazos();
    if (ListaResultados().isEmpty())
        Escribir(QStringLiteral("  (sin resultados)"));
    bool falla = false;
    // Failures said already by the send run: one line says they repeat, however many documents they hold.
    int repetidas = 0;
    for (const QString& linea : ListaResultados()) {
        if (!Dichas.contains(linea))
            Escribir(QStringLiteral("  ") + linea);
        else if (EsFalla(linea) && repetidas++ == 0)
            Escribir(QStringLiteral("  La misma falla que en el envío (vea las líneas de arriba)."));
        Dichas << linea;
        falla = falla || EsFalla(linea);
        gClaveDicha = gClaveDicha || linea.contains(QStringLiteral("no abre el certificado"));
        gRechazados = gRechazados || LineaRechazadoSII(linea);
        if (Corrida)
            *Corrida = *Corrida || demo::EnvioNoCompletado(linea);
    }
    return falla;
}

// Why a listed document went to its customer by no mail: its customer's destination and mail address.
QString MotivoSinMail(const QString& Destino, bool Electronico, const QString& Mail)
{
    const QString d = Destino.trimmed().toUpper();
    if (d == u"P")
        return QStringLiteral("cliente con destino papel: se imprime");
    if (d != u"M" && d != u"A" && d != u"T")
        return QStringLiteral("el cliente no tiene destino de envío");
    if (!Electronico)
        return QStringLiteral("el cliente no recibe documentos electrónicos");
    if (Mail.trimmed().isEmpty())
        return QStringLiteral("el cliente no tiene cuenta de correo");
    return QStringLiteral("aún no enviado");
}

void ListarEstadosClientes(db::Connection& c)
{
    const auto rs = c.OpenRecordset(QStringLiteral(
        "SELECT GVA12DE.T_COMP, GVA12DE.N_COMP, GVA12DE.ESTADO_CLI, GVA12.CANT_MAIL, "
        "CASE WHEN GVA12DE.XML_RECIBOLEY IS NULL OR GVA12DE.XML_RECIBOLEY = '' THEN 0 ELSE 1 END, "
        "CASE GVA12.COD_CLIENT WHEN '000000' THEN GVA38.E_MAIL ELSE GVA14.MAIL_DE END, "
        "CASE GVA12.COD_CLIENT WHEN '000000' THEN GVA38.DESTINO_DE ELSE GVA14.DESTINO_DE END, "
        "CASE WHEN (CASE GVA12.COD_CLIENT WHEN '000000' THEN GVA38.RECIBE_DE ELSE GVA14.RECIBE_DE END) = 1 OR "
        "(CASE GVA12.COD_CLIENT WHEN '000000' THEN GVA38.AUT_DE ELSE GVA14.AUT_DE END) = 1 THEN 1 ELSE 0 END "
        "FROM GVA12DE "
        "INNER JOIN GVA12 ON GVA12.T_COMP = GVA12DE.T_COMP AND GVA12.N_COMP = GVA12DE.N_COMP "
        "LEFT JOIN GVA14 ON GVA14.COD_CLIENT = GVA12.COD_CLIENT LEFT JOIN GVA38 ON GVA38.T_COMP = GVA12.T_COMP AND "
        "GVA38.N_COMP = GVA12.N_COMP WHERE GVA12DE.ESTADO_DE IN ('A', 'O') AND GVA12.T_DOC_DTE NOT IN ('39', '41') "
        "ORDER BY 1, 2"));
    Escribir(QStringLiteral("Estado de los documentos ante sus clientes:"));
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString estado = rs->Fields(2).Value().ToString().trimmed();
        const int mails = rs->Fields(3).Value().ToInt();
        const QString mail = rs->Fields(5).Value().ToString().trimmed();
        const QString motivo =
            mails > 0 ? QString()
                      : QStringLiteral(" (%1)").arg(
                            MotivoSinMail(rs->Fields(6).Value().ToString(), rs->Fields(7).Value().ToInt() != 0, mail));
        Escribir(QStringLiteral("  %1 %2  %3  mails %4%5%6  %7")
                     .arg(rs->Fields(0).Value().ToString().trimmed(), -4)
                     .arg(rs->Fields(1).Value().ToString().trimmed())
                     .arg(estado.isEmpty() ? QStringLiteral("-") : estado)
                     .arg(mails)
                     .arg(motivo)
                     .arg(rs->Fields(4).Value().ToInt() ? QStringLiteral("  recibo de mercaderías") : QString())
                     .arg(mail));
    }
}

// What the customer step left undone: documents not mailed (or whose answers could not be read), PDFs not rendered.
struct ResultadoClientes {
    bool Correo = true;
    bool Pdfs = true;
    bool Ok() const { return Correo && Pdfs; }
    // What failed, for the run's closing line.
    QStringList Fallas() const
    {
        QStringList f;
        if (!Correo)
            f << QStringLiteral("documentos que no pudieron enviarse a sus clientes");
        if (!Pdfs)
            f << QStringLiteral("PDF de documentos aceptados que no se pudieron generar");
        return f;
    }
};

// The customer run of the main window ("Pendientes de aceptar por los clientes", mailbox reading on) and, with
// Listar, the customer states; with a PDF folder, the PDF of every accepted document.
ResultadoClientes Clientes(db::Connection& c, const QString& odbc, const QString& usuario,
                           const demo::AjustesCorrida& ajustes, bool listar, const QString& pdfs,
                           const QString& plantillas)
{
    const demo::EntornoDemo entorno(odbc, usuario);
    ResultadoClientes resultado;
    // A document another run is mailing or printing is waited for, and said at once.
    SetAvisoEsperaEntrega([](const QString& linea) { Escribir(QStringLiteral("  ") + linea); });
    struct TSinAviso {
        ~TSinAviso() { SetAvisoEsperaEntrega(nullptr); }
    } sinAviso;
    try {
        demo::PrepararClientes(c, plantillas);
        const demo::ResultadoCorrida r = demo::CorridaClientes(c, ajustes, true);
        Escribir(QStringLiteral("Pendientes de aceptar por los clientes: %1 documento(s); %2 mail(s) enviado(s)")
                     .arg(r.Listados)
                     .arg(r.Mails));
        for (const QString& linea : r.Lineas) {
            Escribir(QStringLiteral("  ") + ClaveUnaVez(linea));
            resultado.Correo = resultado.Correo && !FallaDeLaCorridaCLI(linea);
        }
        if (listar)
            ListarEstadosClientes(c);
        if (!pdfs.isEmpty()) {
            QStringList fallas, sinTimbre;
            const QStringList escritos = demo::GuardarPDFs(c, ajustes, pdfs, fallas, &sinTimbre);
            Escribir(QStringLiteral("PDF de los documentos aceptados: %1 en %2").arg(escritos.size()).arg(pdfs));
            sinTimbre.sort();  // the same line on every run, whatever order the database gave the documents in
            if (!sinTimbre.isEmpty())
                Escribir(QStringLiteral("  %1 sin timbre electrónico guardado (su PDF lo dice en lugar del timbre): %2")
                             .arg(sinTimbre.size())
                             .arg(sinTimbre.join(QStringLiteral(", "))));
            for (const QString& f : fallas)
                Escribir(QStringLiteral("  ") + f);
            resultado.Pdfs = fallas.isEmpty();
        }
    } catch (const Exception& e) {
        Escribir(QStringLiteral("Pendientes de aceptar por los clientes: ") +
                 FallaDelPaso(c, QStringLiteral("Pendientes de aceptar por los clientes"), e));
        resultado.Correo = false;
    }
    return resultado;
}

// What an interrupted run of the company left in its folders goes before this run writes anything: the private
// files of writes cut short, the envelopes written whose upload never left and the reports written whose rows were
// never stored. Only the folders' private places are read, however many files they hold.
void LimpiarCarpetas(db::Connection& c, const QString& trabajo, const TDatosEmisorDTE& emisor)
{
    const QString sobres = QDir(trabajo).filePath(QStringLiteral("DTE"));
    const QString reportes = QDir(trabajo).filePath(QStringLiteral("consumo-folios"));
    for (const QString& carpeta : {trabajo, sobres, reportes})
        LimpiarTemporalesAbandonados(carpeta);
    // And the printing folder of a killed run (the customers' PDFs and XMLs), in the system's temporary folder.
    LimpiarCarpetasImpresionAbandonadas();
    RetirarSobresPendientes(&c, sobres, emisor.CUIT);
    TdmReporteConsumoFoliosBoletas modulo(c);
    modulo.DatosEmisor = DatosEmisorLibros(emisor);
    TFiltroReporteBoletas filtro;
    filtro.SetTipoLibro(QStringLiteral("Reporte_Consumo_Folios"));
    filtro.PathToSave = reportes;
    modulo.RetirarArchivosPendientes(filtro);
}

}  // namespace

constexpr int kModuloDemo = 3054;
// Exit codes: 0 done; 1 could not start (logon, database, first run's preparations); 2 wrong arguments; 3 finished
// with failures (each one a result line) or interrupted once started (a lost database, a full disk).
constexpr int kTerminoConFallas = 3;

namespace {

int Correr(QGuiApplication& app)
{
    QString odbc, cafs, certificado, clave, rutEnvia, usuario = QStringLiteral("DEMO"), trabajo, empresa, pdfs,
                                                      plantillas;
    bool soloClientes = false, facturaNueva = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        const QString v = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == u"--solo-clientes") {
            soloClientes = true;
            continue;
        }
        if (a == u"--factura-nueva") {
            facturaNueva = true;
            continue;
        }
        if (a == u"--odbc")
            odbc = v;
        else if (a == u"--cafs")
            cafs = v;
        else if (a == u"--certificado")
            certificado = v;
        else if (a == u"--clave")
            clave = v;  // "-": one line of standard input (a password never goes on a command line)
        else if (a == u"--rut-envia")
            rutEnvia = v;
        else if (a == u"--usuario")
            usuario = v;
        else if (a == u"--trabajo")
            trabajo = v;
        else if (a == u"--empresa")
            empresa = v;
        else if (a == u"--pdf")
            pdfs = v;
        else if (a == u"--plantillas")
            plantillas = v;
        else {
            std::fprintf(stderr, "ovln-demo-envio: opción desconocida %s\n", a.toLocal8Bit().constData());
            return 2;
        }
        ++i;
    }
    if (odbc.isEmpty() && empresa.isEmpty()) {
        std::fprintf(stderr, "Uso: ovln-demo-envio {--empresa ID [--odbc RESPALDO] | --odbc CONEXION} [--cafs CARPETA] "
                             "[--certificado PFX --clave CLAVE --rut-envia RUT] [--usuario LOGIN] [--trabajo CARPETA] "
                             "[--solo-clientes | --factura-nueva] [--pdf CARPETA] [--plantillas CARPETA]\n");
        return 2;
    }
    if (clave == u"-") {
        char linea[512] = {};
        if (!std::fgets(linea, sizeof linea, stdin)) {
            std::fprintf(stderr, "ovln-demo-envio: no se pudo leer la clave del certificado de la entrada\n");
            return 2;
        }
        clave = QString::fromUtf8(linea).trimmed();
    }
    // With --empresa the run logs on through the local logon service and takes the company's connection string from
    // the session; --odbc is then only the fallback when the logon fails.
    TLogueoJw sesion;
    if (!empresa.isEmpty()) {
        QString err;
        sesion.CreateLogon(err);
        QString conexion;
        if (sesion.LogOnSvr() && sesion.ActivateLogon(kModuloDemo, QCoreApplication::applicationDirPath(), usuario,
                                                      empresa, QStringLiteral("3054"), err))
            conexion = sesion.ConnectionString();
        if (!conexion.isEmpty()) {
            odbc = conexion;
            Escribir(QStringLiteral("Sesión abierta: %1 en la empresa %2 (%3); conexión tomada de la sesión")
                         .arg(sesion.ActiveUserName(), sesion.ActiveCompanyId(), sesion.ActiveCompanyName().trimmed()));
        } else {
            if (err.isEmpty())
                err = QStringLiteral("la sesión no entregó cadena de conexión (estado %1)").arg(sesion.LogState());
            if (odbc.isEmpty()) {
                std::fprintf(stderr, "ovln-demo-envio: no pudo abrirse la sesión: %s\n", err.toUtf8().constData());
                return 1;
            }
            Escribir(QStringLiteral("Sesión no disponible (%1); se usa la conexión de respaldo").arg(err));
        }
    }
    // What runs that no longer run left in the temporary folder (a killed run's books, PDFs, answers, certificate
    // copy) goes before this run writes anything.
    LimpiarCarpetasPrivadasDeCorridasTerminadas();
    if (trabajo.isEmpty())
        trabajo = QDir::currentPath();
    QDir().mkpath(trabajo);
    bool conectado = false;
    // The run started (its preparations are committed): a failure from here on interrupts it (code 3), it is not a
    // run that could not start (code 1).
    bool empezada = false;
    // Outside the run's block: its failure may ask it whether the database still answers.
    db::Connection con;
    try {
        con.Open(odbc);
        conectado = true;
        {
            // The first run's preparations under the update lock of the company's row: a run started at the same
            // time waits here until they are committed, and then finds them made.
            TTransaccion preparacion(con, QStringLiteral("Preparaciones de la demostración"));
            // However long the other run takes: its lock is waited for, never cut by the command time-out.
            const int plazo = con.CommandTimeout();
            con.SetCommandTimeout(0);
            const auto bloqueo = con.OpenRecordset(QStringLiteral("SELECT CUIT FROM GVA16 WITH (UPDLOCK)"));
            con.SetCommandTimeout(plazo);
            // What they stored is said once it is committed, never before.
            QStringList hechos;
            PrepararTiposDocumento(con);
            PrepararFolios(con, cafs, hechos);
            PrepararCertificado(odbc, certificado, clave, rutEnvia, usuario, hechos);
            preparacion.Confirmar();
            for (const QString& h : hechos)
                Escribir(h);
        }
        if (facturaNueva) {
            demo::DocumentoNuevo d;
            try {
                d = demo::GuardarFacturaNueva(con, plantillas);
            } catch (const Exception& e) {
                // A database that stopped answering while the invoice was stored is a lost database (code 3).
                FallaDelPaso(con, QStringLiteral("Factura nueva de la demostración"), e);
                throw;
            }
            Escribir(QStringLiteral("FACTURA_NUEVA=%1 %2 %3").arg(d.TComp, d.TipoDTE, d.NComp));
            if (sesion.LogOnSvr())
                sesion.DeActivateLogon();
            return 0;
        }

        TCustomADODataSet listado, consulta;
        listado.SetConnection(&con);
        consulta.SetConnection(&con);
        TCustomMemDataJw memoria;
        TResumenDTE resumen;
        TConsultaCertificadosDataSet certificados(&consulta);
        TAdministraCompElectCL_SII m(&listado, &memoria, &consulta, &resumen);
        m.SetEsDulan(false);
        m.SetPendiente_SII(true);
        m.SetEnviado_SII(true);
        m.SetRechazado_SII(true);
        m.SetFabricaModuloEnvio([&con] { return std::make_unique<ModuloDemo>(con); });
        m.SetFabricaCertificado(
            [&] { return std::make_unique<TCertificadoActivo>(certificados, usuario, true, false); });
        const TDatosEmisorDTE emisor = DatosEmisor(con, trabajo);
        empezada = true;
        try {
            LimpiarCarpetas(con, trabajo, emisor);
        } catch (const Exception& e) {
            Escribir(QStringLiteral("Limpieza de las carpetas de trabajo: ") +
                     FallaDelPaso(con, QStringLiteral("Limpieza de las carpetas de trabajo"), e));
        }
        m.SetDatosEmisor([emisor] { return emisor; });
        m.SetArchivoIni(QDir(trabajo).filePath(QStringLiteral("Ovalin.ini")));
        // The rejection report goes with the company's mail settings (GVA16) to the installation's support mailbox.
        TCB4DataBaseJW alias;
        alias.SetDatabaseName(QStringLiteral("dbDemoCorreo"));
        alias.SetConnectionString(odbc);
        alias.SetConnected(true);
        if (sesion.LogOnSvr()) {
            const TDatosInstalacionAviso datos{sesion.InstallationNumber(), sesion.VersionSuite(),
                                               sesion.NombreSistema()};
            m.SetDatosInstalacion([datos] { return datos; });
        }
        m.SetEnviarAviso([](const TAvisoRechazos& a) {
            const TParamsGestion params(QStringLiteral("dbDemoCorreo"));
            const QString casilla = CasillaSoporteDTE();
            const bool enviado = EnviarAvisoRechazosPorCorreo(a, params, casilla);
            if (enviado)
                Escribir(QStringLiteral("  aviso de %1 DTE rechazado(s) enviado a %2").arg(a.Cantidad).arg(casilla));
            return enviado;
        });

        demo::AjustesCorrida ajustes;
        ajustes.FabricaCertificado = [&] {
            return std::make_unique<TCertificadoActivo>(certificados, usuario, true, false);
        };
        ajustes.DatosEmisor = [emisor] { return emisor; };
        if (soloClientes) {
            const ResultadoClientes r = Clientes(con, odbc, usuario, ajustes, true, pdfs, plantillas);
            if (sesion.LogOnSvr())
                sesion.DeActivateLogon();
            if (!r.Ok())
                std::fprintf(stderr, "ovln-demo-envio: terminó con fallas (hubo %s); vea las líneas de resultado\n",
                             r.Fallas().join(QStringLiteral("; ")).toUtf8().constData());
            return r.Ok() ? 0 : kTerminoConFallas;
        }
        bool corridaFallida = false;
        QStringList dichas;
        const bool fallaEnvio = Ejecutar(m, memoria, QStringLiteral("Enviar y recibir información del SII (envío)"),
                                         dichas, &corridaFallida);
        // The state-query run does not upload again, unchanged, a document whose rejection the send run just
        // learned: the next run sends it, once, as it sends every rejected document.
        m.SetRechazado_SII(false);
        const bool fallaConsulta =
            Ejecutar(m, memoria, QStringLiteral("Enviar y recibir información del SII (consulta de estados)"), dichas);
        // The two runs' counters: the documents this run sent, and the states the authority gave, which include
        // documents sent before (by the single send, or an earlier run).
        Escribir(QStringLiteral("Resumen: %1 DTE enviado(s) al SII en esta corrida; estados recibidos del SII (de "
                                "estos y de los enviados antes): %2 aprobado(s), %3 rechazado(s), %4 sin cambios")
                     .arg(resumen.EnviadosSII())
                     .arg(resumen.AprobadosSII())
                     .arg(resumen.RechazadosSII())
                     .arg(resumen.SinCambiosSII()));
        ListarEstados(con);
        const bool conciliado = ConciliarRegistroVentas(con, odbc, trabajo);
        TCertificadoActivo certificadoLibros(certificados, usuario, true, false);
        // A book made while the month's documents could not be sent for the installation's reason would leave them
        // out: the books wait for the next run, which sends them first.
        bool libros = false;
        // Books, and days' reports, that wait for the state of documents already sent (the authority has not
        // answered it yet): the run that learns it makes them.
        bool librosPorConocer = false, reportesPorConocer = false;
        // The books' step failed as a whole (its line says why): no book was made or followed.
        bool librosFallidos = false;
        // Both steps that wait for a run whose send failed say so in one form: what waits, then why.
        const auto esperan = [](const QString& que, const QString& porque) {
            Escribir(que +
                     QStringLiteral(", porque el envío de los documentos no se pudo completar (vea sus líneas "
                                    "de resultado); ") +
                     porque + QStringLiteral(". Solucione la causa y ejecute de nuevo."));
        };
        if (corridaFallida)
            esperan(QStringLiteral("Libros electrónicos de marzo de 2024: no se generan ni se envían"),
                    QStringLiteral("los documentos siguen pendientes y los libros quedarían sin ellos"));
        else
            libros = LibrosDelMes(con, certificadoLibros, emisor, trabajo, librosPorConocer, librosFallidos);
        // Nor the receipts' reports: each day's report declares the folios its receipts used, and those receipts
        // did not reach the authority.
        bool reportes = true;
        if (corridaFallida)
            esperan(QStringLiteral("Reportes de consumo de folios de las boletas: no se generan"),
                    QStringLiteral("las boletas siguen pendientes y los reportes declararían folios que el SII no "
                                   "recibió"));
        else
            reportes = ReportesConsumoFolios(con, certificadoLibros, emisor, trabajo, reportesPorConocer);
        const ResultadoClientes clientes = Clientes(con, odbc, usuario, ajustes, false, pdfs, plantillas);
        if (sesion.LogOnSvr())
            sesion.DeActivateLogon();
        // Every step ran; each failure was a result line. The run ends with the suite's code for "finished with
        // failures", naming what failed.
        QStringList fallas;
        if (fallaEnvio || fallaConsulta)
            fallas << QStringLiteral("documentos que no pudieron enviarse al SII");
        if (gRechazados)
            fallas << QStringLiteral("documentos rechazados por el SII");
        if (gLibroSinDocumentos)
            fallas << QStringLiteral("libros aceptados que no declaran documentos del mes (envíe un libro de ajuste)");
        if (corridaFallida)
            fallas << QStringLiteral("libros y reportes de consumo de folios que no se generaron porque el envío de "
                                     "los documentos no se completó");
        if (librosPorConocer)
            fallas << QStringLiteral("libros que no se generaron porque documentos del mes no tienen estado final del "
                                     "SII (sin enviar, o enviados y sin respuesta); la próxima corrida que los envíe y "
                                     "conozca su estado los genera");
        if (reportesPorConocer)
            fallas << QStringLiteral(
                "reportes de consumo de folios de días con documentos sin estado final del SII; la "
                "próxima corrida que los envíe y conozca su estado los genera");
        if (librosFallidos)
            fallas << QStringLiteral("libros que no se pudieron generar ni enviar");
        else if (!libros && !corridaFallida && !librosPorConocer)
            fallas << QStringLiteral("libros que no quedaron aceptados por el SII");
        if (!reportes)
            fallas << QStringLiteral("reportes de consumo de folios que no se pudieron generar");
        if (!conciliado)
            fallas << QStringLiteral("un Registro de Ventas que no se pudo conciliar");
        fallas << clientes.Fallas();
        if (fallas.isEmpty())
            return 0;
        std::fprintf(stderr, "ovln-demo-envio: terminó con fallas (hubo %s); vea las líneas de resultado\n",
                     fallas.join(QStringLiteral("; ")).toUtf8().constData());
        return kTerminoConFallas;
    } catch (const Exception& e) {
        // A database lost half-way is a run that could not finish its documents: the program's own text, once (the
        // driver's goes to the log), and nothing after it tries the database again.
        const auto perdida = [](const Exception& falla) {
            std::fprintf(stderr, "ovln-demo-envio: %s\n", TextoFallaCorrida(falla).toUtf8().constData());
            std::fprintf(stderr, "ovln-demo-envio: la corrida se interrumpió; la siguiente retoma lo pendiente\n");
            return kTerminoConFallas;
        };
        if (conectado && EsFallaDeBaseDeDatos(e))
            return perdida(e);
        // A driver may name the work it was doing when the server went (psqlODBC's "internal SAVEPOINT failed"): a
        // connection that no longer answers is a lost database all the same.
        if (conectado) {
            try {
                con.Execute(QStringLiteral("SELECT 1"));
            } catch (const Exception& sonda) {
                if (EsFallaDeBaseDeDatos(sonda)) {
                    // The failure line is the lost database's (perdida): what the step met is its detail.
                    ManagedLog().Write(ltAudit, QStringLiteral("ovln-demo-envio"), e);
                    return perdida(sonda);
                }
            }
        }
        // The user reads the program's own text of the failure (the window shows the same); the raw one is logged.
        QString mensaje;
        TranslateExc(e, mensaje);
        if (mensaje.trimmed().isEmpty() || mensaje == u"Falló la creación de la Excepción")
            mensaje = e.Message();
        std::fprintf(stderr, "ovln-demo-envio: %s\n", mensaje.toUtf8().constData());
        if (empezada) {
            std::fprintf(stderr, "ovln-demo-envio: la corrida se interrumpió; la siguiente retoma lo pendiente\n");
            return kTerminoConFallas;
        }
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The PDF road renders pages: a GUI application (offscreen in the demo), never a window.
    QGuiApplication app(argc, argv);
    // The program is one run: a failure is one failure line however many of its steps log it.
    const TUnaLineaPorFalla unaLinea;
    const long sinRegistroAntes = FallasSinRegistrar();
    const int codigo = Correr(app);
    // A failure the log could not hold (its folder full) is said here, and the run does not end as done.
    if (const long sinRegistro = FallasSinRegistrar() - sinRegistroAntes; sinRegistro > 0 && codigo != 2) {
        std::fprintf(stderr, "ovln-demo-envio: %s\n", TextoFallasSinRegistrar(sinRegistro).toUtf8().constData());
        return codigo == 0 ? kTerminoConFallas : codigo;
    }
    return codigo;
}
