#include "tools/demo-envio/DemoClientes.h"

#include "admin/uAdministraCompElectCL_CLI.h"
#include "admin/uAdministraCompElectCL_SII.h"
#include "admin/uDmAdminTalonarios.h"
#include "admin/udmOvln.h"
#include "admin/uDTEComprobantesIMP.h"
#include "dte/adapters/UDTEAdapterDespachos.h"
#include "dte/adapters/UDTEAdapterVentas.h"
#include "dte/adapters/udmDTEclConsultas.h"
#include "dte/model/uDocumentos.h"
#include "dte/model/uSistema.h"
#include "dte/model/uTiposDTE.h"
#include "dte/xml/UDTEXMLAdapter.h"
#include "printing/uPDToken.h"
#include "data/uControlesKolvy.h"
#include "environment/uInicializacion.h"
#include "foundation/uArchivoNuevo.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cmath>
#include <utility>
#include <vector>

namespace demo {

namespace {

class TEntornoDemo : public TInicializacion {
public:
    explicit TEntornoDemo(const QString& Usuario) : FUsuario(Usuario) {}
    QString UsuarioNombre() override { return FUsuario; }
    QString GetShortCutTableName() override { return QStringLiteral("TRA71"); }
    QString NameModuleConfigKeys() override { return QStringLiteral("Demo"); }
    QString GetIdxAccionForm() override { return QStringLiteral("ACCION;FORM"); }
    QString GetDatabaseName() override { return QStringLiteral("dbDemoClientes"); }

private:
    QString FUsuario;
};

// The main data module with the demo's settings given to every manager it makes.
class ModuloDemo : public TdmOvln {
public:
    ModuloDemo(db::Connection& c, const AjustesCorrida& A) : TdmOvln(&c)
    {
        SetPrepararAdministrador([A](TAdministraCompElectCL& m) {
            m.SetEsDulan(false);
            if (A.FabricaModulo)
                m.SetFabricaModuloEnvio(A.FabricaModulo);
            if (A.FabricaCertificado)
                m.SetFabricaCertificado(A.FabricaCertificado);
            if (A.DatosEmisor)
                m.SetDatosEmisor(A.DatosEmisor);
            if (auto* imp = dynamic_cast<TAdministraCompElectCL_Imprimir*>(&m); imp && A.PrepararComprobante)
                imp->SetPrepararComprobante(A.PrepararComprobante);
        });
    }
};

// The listed documents (T_COMP, N_COMP) of a tab whose tax-authority state is accepted.
std::vector<std::pair<QString, QString>> Aceptados(TCustomMemDataJw& Memoria)
{
    std::vector<std::pair<QString, QString>> v;
    for (Memoria.First(); !Memoria.Eof(); Memoria.Next()) {
        const QString estado = Memoria.FieldByName(QStringLiteral("ESTADO_DE"))->AsString().trimmed();
        if (estado == u"A" || estado == u"O")
            v.emplace_back(Memoria.FieldByName(QStringLiteral("T_COMP"))->AsString(),
                           Memoria.FieldByName(QStringLiteral("N_COMP"))->AsString());
    }
    return v;
}

// A document kept in the foreign currency, in pesos as the books and the folio-consumption report read it: the taxed
// net and the exempt amount at the document's exchange rate, the VAT on that net, the lines at the same rate. Where
// the writer recomputes the amounts (ImportesComoSeEscriben), the totals come from the converted lines instead.
void EnMonedaCorriente(TDocumento& d, double Cotizacion, double NetoGravado, double Exento)
{
    TTotales& t = d.cabecera.totales;
    const double tasa = t.tasaIva > 0 ? t.tasaIva : 19;
    t.mntNeto = std::round(NetoGravado * Cotizacion);
    t.mntExe = std::round(Exento * Cotizacion);
    t.iva = std::round(t.mntNeto * tasa / 100);
    t.mntTotal = t.mntNeto + t.mntExe + t.iva;
    for (int i = 0; i < d.detalles.Count(); ++i) {
        TDetalle& l = *d.detalles.GetDetalle(i);
        l.prcItem *= Cotizacion;
        l.prcItemConIva *= Cotizacion;
        l.montoItem *= Cotizacion;
    }
}

// Whether the document's stamp (TED) is stored, as the print of its PDF reads it.
bool TieneTimbreGuardado(db::Connection& c, const QString& TComp, const QString& NComp)
{
    const QString donde =
        QStringLiteral(" WHERE T_COMP = %1 AND N_COMP = %2").arg(db::SqlQuoted(TComp), db::SqlQuoted(NComp));
    const auto rs = c.OpenRecordset(QStringLiteral("SELECT XML_TIMBRE FROM GVA12DE") + donde +
                                    QStringLiteral(" UNION ALL SELECT XML_TIMBRE FROM STA14DE") + donde);
    for (; rs->IsOpen() && !rs->Eof(); rs->MoveNext())
        if (!rs->Fields(0).Value().ToString().trimmed().isEmpty())
            return true;
    return false;
}

// The resolution the company's printed documents cite: the documents' (RES_SII of FEC_INS_DE's year) or the
// receipts' (RESOLUCION_SII_BOLETA of FECHA_INC_BOLETA's year).
TResolucionSII ResolucionDe(db::Connection& c, bool Boletas)
{
    const auto rs =
        c.OpenRecordset(Boletas ? QStringLiteral("SELECT RESOLUCION_SII_BOLETA, FECHA_INC_BOLETA FROM GVA16")
                                : QStringLiteral("SELECT RES_SII, FEC_INS_DE FROM GVA16"));
    TResolucionSII r;
    if (!rs->IsOpen() || rs->Eof())
        throw Exception(QStringLiteral("La empresa de demostración no tiene parámetros de ventas (GVA16)."));
    r.Numero = rs->Fields(0).Value().ToInt();
    if (!rs->Fields(1).Value().IsClear()) {
        int anio = 0, mes = 0, dia = 0;
        DecodeDate(rs->Fields(1).Value().ToDateTime(), anio, mes, dia);
        r.Anio = anio;
    }
    return r;
}

}  // namespace

EntornoDemo::EntornoDemo(const QString& Odbc, const QString& Usuario)
{
    SetFabricaInicializacion([Usuario] {
        auto e = std::make_unique<TEntornoDemo>(Usuario);
        e->AfterConstruction();
        return e;
    });
    auto empresa = std::make_unique<TCB4DataBaseJW>();
    empresa->SetDatabaseName(QStringLiteral("dbDemoClientes"));
    empresa->SetConnectionString(Odbc);
    empresa->SetConnected(true);
    Inicializacion().AsignarDbConnection(std::move(empresa));
}

EntornoDemo::~EntornoDemo()
{
    LiberarInicializacion();
    SetFabricaInicializacion({});
}

bool CargarDocumentoDemo(db::Connection& c, const QString& TComp, const QString& NComp, bool Guia, bool Restaurante,
                         TDocumentos& Docs, QString& Error)
{
    try {
        TdmDTEclConsultas q;
        q.SetConexion(&c);
        q.SetEsDulan(Restaurante);
        if (Guia) {
            if (!q.abrirTablasFiltradasDespachos(TComp, NComp, Error))
                return false;
            TDTEAdapterDespachos a;
            a.SetAmbienteCertificacion(Docs.AmbienteCertificacion);
            return a.Fill(Docs, q.ADOQParametros, q.ADOQCabeceraRemito, q.ADOQDetalleRemitos, q.ADOQCompRelacDespacho);
        }
        if (!q.abrirTablasFiltradasVentas(TComp, NComp, Error))
            return false;
        const QString tipo = q.ADOQCabeceraFacturas.FieldByName(QStringLiteral("t_doc_dte"))->AsString().trimmed();
        TDataSet& referencias =
            EsBoletaDTE(tipo.toInt()) ? static_cast<TDataSet&>(q.ADOQReferenciasBoleta) : q.ADOQCompRelacionados;
        TDTEAdapterVentas a;
        a.SetAmbienteCertificacion(Docs.AmbienteCertificacion);
        return a.Fill(Docs, q.ADOQParametros, q.ADOQCabeceraFacturas, q.ADOQDetalle, q.ADOQArticuloCliente, q.ADOQPagos,
                      q.ADOQImpuestos, referencias);
    } catch (const Exception& e) {
        Error = e.Message();
        return false;
    }
}

void PrepararClientes(db::Connection& c, const QString& CarpetaPlantillas)
{
    // The electronic customers receive their documents by mail at their exchange address; the paper ones on paper.
    c.Execute(QStringLiteral("UPDATE GVA14 SET MAIL_DE = E_MAIL, DESTINO_DE = 'M' WHERE (AUT_DE = 1 OR RECIBE_DE = 1) "
                             "AND MAIL_DE = '' AND E_MAIL IS NOT NULL"));
    c.Execute(
        QStringLiteral("UPDATE GVA14 SET DESTINO_DE = 'P' WHERE AUT_DE = 0 AND RECIBE_DE = 0 AND DESTINO_DE = ''"));
    c.Execute(
        QStringLiteral("UPDATE GVA38 SET DESTINO_DE = 'P' WHERE AUT_DE = 0 AND RECIBE_DE = 0 AND DESTINO_DE = ''"));

    // The print image of each sales document and dispatch guide, as the invoicing stores it: the document's template
    // printed with the document as the send road reads it.
    struct Fila {
        QString Tabla, TComp, NComp;
        bool Guia;
        bool Extranjera;  // in the foreign currency: its amounts at the exchange rate below
        double Cotizacion, NetoGravado, Exento;
    };
    std::vector<Fila> filas;
    const auto leer = [&](const QString& tabla, bool guia, const QString& sql) {
        const auto rs = c.OpenRecordset(sql);
        for (; rs->IsOpen() && !rs->Eof(); rs->MoveNext())
            filas.push_back({tabla, rs->Fields(0).Value().ToString().trimmed(),
                             rs->Fields(1).Value().ToString().trimmed(), guia, rs->Fields(2).Value().ToInt() == 0,
                             rs->Fields(3).Value().ToDouble(), rs->Fields(4).Value().ToDouble(),
                             rs->Fields(5).Value().ToDouble()});
    };
    leer(QStringLiteral("GVA12DE"), false,
         QStringLiteral("SELECT GVA12DE.T_COMP, GVA12DE.N_COMP, GVA12.MON_CTE, GVA12.COTIZ, GVA12.IMPORTE_GR, "
                        "GVA12.IMPORTE_EX FROM GVA12DE INNER JOIN GVA12 ON GVA12.T_COMP = GVA12DE.T_COMP AND "
                        "GVA12.N_COMP = GVA12DE.N_COMP WHERE GVA12DE.IMG_TYP IS NULL OR GVA12DE.IMG_TYP = ''"));
    leer(QStringLiteral("STA14DE"), true,
         QStringLiteral("SELECT T_COMP, N_COMP, 1, 1, 0, 0 FROM STA14DE WHERE IMG_TYP IS NULL OR IMG_TYP = ''"));
    if (filas.empty())
        return;
    const TResolucionSII resolucion = ResolucionDe(c, false);
    const TResolucionSII resolucionBoletas = ResolucionDe(c, true);
    TSistema sistema;
    for (const Fila& f : filas) {
        TDocumentos docs;
        docs.Sistema = &sistema;
        docs.AmbienteCertificacion = true;
        QString error;
        if (!CargarDocumentoDemo(c, f.TComp, f.NComp, f.Guia, false, docs, error) || docs.Count() != 1)
            throw Exception(QStringLiteral("No se pudo leer el documento %1 %2 para su imagen de impresión: %3")
                                .arg(f.TComp, f.NComp, error));
        TDocumento& d = *docs.GetDocumento(0);
        if (f.Extranjera && f.Cotizacion > 0)
            EnMonedaCorriente(d, f.Cotizacion, f.NetoGravado, f.Exento);
        // The print declares the amounts of the DTE: the lines and totals as the writer writes them (the demo's
        // program is not the restaurant edition).
        ImportesComoSeEscriben(d, false, docs.AmbienteCertificacion);
        const int tipo = d.cabecera.idDoc.tipoDTE;
        const QString archivo = ArchivoPlantilla(tipo);
        if (archivo.isEmpty())
            continue;
        const QStringList plantilla = LeerPlantilla(QDir(CarpetaPlantillas).filePath(archivo));
        db::Parameter imagen;
        imagen.Value = Variant(
            ImagenDesdePlantilla(plantilla, DatosImagenDe(d, EsBoletaDTE(tipo) ? resolucionBoletas : resolucion)));
        c.Execute(QStringLiteral("UPDATE %1 SET IMG_TYP = ?, COMPRIMIDO = 0 WHERE T_COMP = %2 AND N_COMP = %3")
                      .arg(f.Tabla, db::SqlQuoted(f.TComp), db::SqlQuoted(f.NComp)),
                  {imagen});
    }
}

namespace {

Variant Valor(db::Connection& c, const QString& sql)
{
    const auto rs = c.OpenRecordset(sql);
    return rs->IsOpen() && !rs->Eof() ? rs->Fields(0).Value() : Variant();
}

// Copies the rows of Tabla that belong to the model document into the new one: every column as it stands but the
// document's number, the row key (moved past the table's highest) and the columns of Cambios (SQL expressions).
void CopiarFilas(db::Connection& c, const QString& Tabla, const QString& Clave, const QString& Donde,
                 const QString& NComp, const QMap<QString, QString>& Cambios)
{
    const auto rs = c.OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(Tabla));
    const qint64 desplazamiento =
        Valor(c, QStringLiteral("SELECT MAX(%1) FROM %2").arg(Clave, Tabla)).ToInt() -
        Valor(c, QStringLiteral("SELECT MIN(%1) FROM %2 WHERE %3").arg(Clave, Tabla, Donde)).ToInt() + 1;
    QStringList columnas, valores;
    for (int i = 0; i < rs->FieldCount(); ++i) {
        const QString col = rs->Fields(i).Name().toUpper();
        columnas << col;
        if (col == u"N_COMP")
            valores << db::SqlQuoted(NComp);
        else if (col == Clave)
            valores << QStringLiteral("%1 + %2").arg(col).arg(desplazamiento);
        else
            valores << Cambios.value(col, col);
    }
    c.Execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4")
                  .arg(Tabla, columnas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")), Donde));
}

}  // namespace

DocumentoNuevo GuardarFacturaNueva(db::Connection& c, const QString& CarpetaPlantillas)
{
    const QString modelo = QStringLiteral("T_COMP = 'FAC' AND N_COMP = 'A0330100000083'");
    // The book's next number is read under the update lock of its row, in the transaction that stores the invoice
    // and moves the number on: a second save at the same time waits for this one and then reads the next number.
    DocumentoNuevo nuevo{QStringLiteral("FAC"), QStringLiteral("33"), QString()};
    c.BeginTrans();
    try {
        const auto libro = c.OpenRecordset(QStringLiteral(
            "SELECT GVA43.ID_GVA43, GVA43.TALONARIO, GVA43.SUCURSAL, GVA43.PROXIMO, GVA43.NRO_HASTA FROM GVA43 WITH "
            "(UPDLOCK) INNER JOIN GVA12 ON GVA12.TALONARIO = GVA43.TALONARIO WHERE GVA12.T_COMP = 'FAC' AND "
            "GVA12.N_COMP = 'A0330100000083'"));
        if (!libro->IsOpen() || libro->Eof())
            throw Exception(
                QStringLiteral("La empresa de demostración no tiene la factura A0330100000083 ni su talonario."));
        const int idLibro = libro->Fields(0).Value().ToInt();
        const QString talonario = libro->Fields(1).Value().ToString().trimmed();
        const QString sucursal = libro->Fields(2).Value().ToString().trimmed();
        const QString leido = libro->Fields(3).Value().ToString();
        const QString guardado = leido.trimmed();
        const qint64 hasta = libro->Fields(4).Value().ToString().trimmed().toLongLong();
        // The book's next number is enciphered once the book has been edited with the installation's key.
        const bool cifrado = guardado.size() > 8;
        const QString clave = cifrado ? ClaveProximoNumero() : QString();
        const qint64 numero = (cifrado ? DecodificarProximoNumero(guardado, clave) : guardado).toLongLong();
        if (numero <= 0 || numero > hasta)
            throw Exception(QStringLiteral("El talonario %1 no tiene más números (el último es %2); `make clean-demo` "
                                           "empieza la demostración de nuevo.")
                                .arg(talonario)
                                .arg(hasta));
        // No authorisation covering the number reads as NULL.
        const Variant cubre =
            Valor(c, QStringLiteral("SELECT MAX(ID_GVA116) FROM GVA116 WHERE ID_GVA43 = %1 AND FOLIO_DES <= %2 AND "
                                    "FOLIO_HAS >= %2")
                         .arg(idLibro)
                         .arg(numero));
        const int folio = cubre.IsClear() ? 0 : cubre.ToInt();
        if (folio <= 0)
            throw Exception(QStringLiteral("Ninguna autorización de folios (CAF) del talonario %1 cubre el número %2: "
                                           "incorpore la que lo cubre, o `make clean-demo` empieza la demostración de "
                                           "nuevo.")
                                .arg(talonario)
                                .arg(numero));
        const QString nComp = QStringLiteral("A%1%2").arg(sucursal).arg(numero, 8, 10, QLatin1Char('0'));
        const QString hoy = db::SqlQuoted(FormatDateTime(QStringLiteral("yyyymmdd"), Date()));
        QString siguiente = QStringLiteral("%1").arg(numero + 1, 8, 10, QLatin1Char('0'));
        if (cifrado)
            siguiente = CodificarProximoNumero(siguiente, clave);

        CopiarFilas(c, QStringLiteral("GVA12"), QStringLiteral("ID_GVA12"), modelo, nComp,
                    {{QStringLiteral("COD_CLIENT"), QStringLiteral("'C00003'")},
                     {QStringLiteral("FECHA_EMIS"), hoy},
                     {QStringLiteral("FECHA_INGRESO"), hoy},
                     {QStringLiteral("CANT_IMP"), QStringLiteral("0")},
                     {QStringLiteral("CANT_MAIL"), QStringLiteral("0")}});
        CopiarFilas(c, QStringLiteral("GVA53"), QStringLiteral("ID_GVA53"), modelo, nComp, {});
        CopiarFilas(c, QStringLiteral("GVA42"), QStringLiteral("ID_GVA42"), modelo, nComp, {});
        const int id = Valor(c, QStringLiteral("SELECT MAX(ID_GVA12DE) FROM GVA12DE")).ToInt() + 1;
        c.Execute(QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE, IND_SERVIC, "
                                 "SIN_DETALLE_ARTIC, ID_GVA116) VALUES (%1, 'FAC', %2, 'P', 0, 0, %3)")
                      .arg(id)
                      .arg(db::SqlQuoted(nComp))
                      .arg(folio));
        // Moved on only from the number read: a save that took it meanwhile makes this one fail whole.
        if (c.Execute(QStringLiteral("UPDATE GVA43 SET PROXIMO = %1 WHERE ID_GVA43 = %2 AND PROXIMO = %3")
                          .arg(db::SqlQuoted(siguiente))
                          .arg(idLibro)
                          .arg(db::SqlQuoted(leido))) != 1)
            throw Exception(QStringLiteral("Otro usuario guardó el número %1 del talonario %2 al mismo tiempo; "
                                           "guarde la factura de nuevo.")
                                .arg(numero)
                                .arg(talonario));
        PrepararClientes(c, CarpetaPlantillas);
        c.CommitTrans();
        nuevo.NComp = nComp;
    } catch (...) {
        if (c.InTransaction())
            c.RollbackTrans();
        throw;
    }
    return nuevo;
}

ResultadoCorrida CorridaClientes(db::Connection& c, const AjustesCorrida& A, bool LeerCorreo)
{
    ListaResultados().clear();
    ModuloDemo dm(c, A);
    // "Pendientes de aceptar por los clientes" with its four state flags: pending, mailed, rejected and read.
    const Variant nada;
    dm.ConsultarPendientesCLI(true, true, true, true, nada, nada, nada, nada, nada, nada, nada, nada);
    ResultadoCorrida r;
    r.Listados = dm.mdstCompPendCLI.RecordCount();
    dm.Enviar_Recibir_CLI(LeerCorreo, true);
    r.Mails = dm.ResumenDTE().MailsEnviados();
    r.Lineas = ListaResultados();
    return r;
}

namespace {

// Copies the file Origen to Destino (a new file): empty, or why it could not, in Spanish. Nothing of a failed copy
// stays.
QString CopiarArchivo(const QString& Origen, const QString& Destino)
{
    QFile origen(Origen);
    errno = 0;
    if (!origen.open(QIODevice::ReadOnly))
        return MotivoFallaArchivo(origen, errno);
    const QByteArray bytes = origen.readAll();
    origen.close();
    // Another run may leave the same document's PDF there at the same time: each file is put in place whole, once,
    // and the last one stays (never removed first, never a cut copy).
    try {
        GrabarArchivoEntero(Destino, bytes, QStringLiteral("PDF"));
    } catch (const EInOutError& e) {
        // The writer names the file; the line that gathers the documents keeps only why.
        static const QRegularExpression conRuta(QStringLiteral("^No se pudo escribir el PDF .*? \\((.*)\\)$"));
        const QRegularExpressionMatch m = conRuta.match(e.Message());
        return m.hasMatch() ? m.captured(1) : e.Message();
    }
    return QString();
}

}  // namespace

QStringList GuardarPDFs(db::Connection& c, const AjustesCorrida& A, const QString& Carpeta, QStringList& Fallas,
                        QStringList* SinTimbre)
{
    QDir().mkpath(Carpeta);
    const qsizetype fallasAntes = Fallas.size();
    QStringList escritos;
    QSet<QString> hechos;
    QStringList sinFirma;
    QString motivoSinFirma;
    QMap<QString, QStringList> sinCopia;  // the documents whose PDF could not be copied, by the reason
    ModuloDemo dm(c, A);
    const auto guardar = [&](TCustomMemDataJw& memoria,
                             const std::function<QString(const QString&, const QString&)>& pdfDe) {
        for (const auto& [tcomp, ncomp] : Aceptados(memoria)) {
            const QString clave = tcomp.trimmed() + u' ' + ncomp.trimmed();
            if (hechos.contains(clave))
                continue;
            try {
                const QString pdf = pdfDe(tcomp, ncomp);
                if (pdf.isEmpty())
                    continue;
                const QString destino = QDir(Carpeta).filePath(QFileInfo(pdf).fileName());
                const QString motivo = CopiarArchivo(pdf, destino);
                if (!motivo.isEmpty()) {
                    // A document listed twice (a receipt is in the print tab and among the receipts) fails once;
                    // the documents that fail for one reason share one line.
                    hechos.insert(clave);
                    sinCopia[motivo] << clave;
                    continue;
                }
                QFile::remove(pdf);
                escritos << destino;
                hechos.insert(clave);
                if (SinTimbre && !TieneTimbreGuardado(c, tcomp.trimmed(), ncomp.trimmed()))
                    *SinTimbre << clave;
            } catch (const Exception& e) {
                // Without the database no other document can be read: the step stops here.
                if (EsFallaDeBaseDeDatos(e))
                    throw;
                hechos.insert(clave);  // told once, though listed twice
                // A stored password that does not open the certificate fails every document that must be signed
                // alike: one line names them all.
                if (e.Message().contains(QStringLiteral("clave guardada no abre el certificado"))) {
                    sinFirma << clave;
                    motivoSinFirma = e.Message();
                    continue;
                }
                Fallas << QStringLiteral("%1 %2: %3").arg(tcomp.trimmed(), ncomp.trimmed(), e.Message());
            }
        }
    };
    const Variant nada;
    // The electronic customers' documents: still in the exchange (customer tab), accepted by the customer (accepted
    // tab, which also holds the paper documents once printed).
    dm.ConsultarPendientesCLI(true, true, true, true, nada, nada, nada, nada, nada, nada, nada, nada);
    guardar(dm.mdstCompPendCLI, [&](const QString& t, const QString& n) { return dm.ConsultarPDFCompCLI(t, n); });
    dm.ConsultarAceptados(nada, nada, nada, nada, nada, nada, nada, nada);
    guardar(dm.mdstCompAcept, [&](const QString& t, const QString& n) { return dm.ConsultarPDFCompAcept(t, n); });
    // The paper customers' documents and the dispatch guides not printed yet (print tab), the receipts.
    dm.ConsultarPendientesIMP(nada, nada, nada, nada, nada, nada, nada, nada);
    guardar(dm.mdstCompPendIMP, [&](const QString& t, const QString& n) { return dm.ConsultarPDFCompIMP(t, n); });
    dm.ConsultarBoletas(nada, nada, nada, nada, nada, nada, nada, nada);
    guardar(dm.mdstCompBoleta, [&](const QString& t, const QString& n) { return dm.ConsultarPDFBoleta(t, n); });
    for (auto it = sinCopia.cbegin(); it != sinCopia.cend(); ++it)
        Fallas << QStringLiteral("No se pudo copiar a %1 el PDF de %2: %3. Libere espacio o revise la carpeta y "
                                 "ejecute de nuevo la corrida de clientes: los PDF que faltan se generan otra vez.")
                      .arg(Carpeta, it.value().join(QStringLiteral(", ")), it.key());
    sinFirma.removeDuplicates();
    if (!sinFirma.isEmpty())
        Fallas << QStringLiteral("%1: %2").arg(sinFirma.join(QStringLiteral(", ")), motivoSinFirma);
    // Each failure the caller counts is a failure line of the log as well.
    for (qsizetype i = fallasAntes; i < Fallas.size(); ++i)
        ManagedLog().Write(ltError, QStringLiteral("PDF de los documentos aceptados: ") + Fallas.at(i));
    ListaResultados().clear();
    return escritos;
}

bool EnvioNoCompletado(const QString& Linea)
{
    // The documents' own lines start with the document's name; these two are the run's.
    return Linea.startsWith(QStringLiteral("No se pudo completar el envío y la recepción con el SII")) ||
           Linea.startsWith(QStringLiteral("No se envió al SII: "));
}

}  // namespace demo
