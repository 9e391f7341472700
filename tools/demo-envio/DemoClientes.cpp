#include "tools/demo-envio/DemoClientes.h"

#include "admin/uAdministraCompElectCL_CLI.h"
#include "admin/udmOvln.h"
#include "admin/uDTEComprobantesIMP.h"
#include "data/uControlesKolvy.h"
#include "environment/uInicializacion.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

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

QString Escapar(const QString& s) { return s.toHtmlEscaped(); }

QString Campo(const QString& Nombre, int Pos, const QString& Valor, bool Negrita = false,
              const QString& CodigoBarras = QString())
{
    return QStringLiteral("<CAMPO NOMBRE=\"%1\" POS=\"%2\" LENGTH=\"0\" NEGR=\"%3\" SUBR=\"NO\" COMP=\"NOR\" "
                          "CBAR=\"%4\" ALTOBAR=\"0\">%5</CAMPO>\n")
        .arg(Nombre)
        .arg(Pos)
        .arg(Negrita ? QStringLiteral("SI") : QStringLiteral("NO"), CodigoBarras, Escapar(Valor));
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

QString ImagenImpresionDemo(const QString& Titulo, const QString& Cliente, const QString& Importe)
{
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML>\n<PAGINA NUMERO=\"1\">\n"
                               "<COPIA NUMERO=\"1\">\n");
    int n = 0;
    const auto linea = [&](const QString& campos) {
        s += QStringLiteral("<LINEA NUMERO=\"%1\">\n").arg(++n) + campos + QStringLiteral("</LINEA>\n");
    };
    linea(Campo(QStringLiteral("RAZON"), 1, QStringLiteral("COMERCIALIZADORA LOS ANDES SPA"), true));
    linea(Campo(QStringLiteral("RUT"), 1, QStringLiteral("R.U.T.: 76.354.771-K")));
    linea(QString());
    linea(Campo(QStringLiteral("TITULO"), 1, Titulo.toUpper(), true) +
          Campo(QStringLiteral(""), 45, QStringLiteral("N°")) + Campo(QStringLiteral("@NF"), 49, QString()));
    linea(Campo(QStringLiteral(""), 1, QStringLiteral("Fecha de emisión:")) +
          Campo(QStringLiteral("@FF"), 20, QString()));
    linea(Campo(QStringLiteral("CLIENTE"), 1, QStringLiteral("Señor(es): ") + Cliente));
    linea(Campo(QStringLiteral("TOTAL"), 1, QStringLiteral("Total: $ ") + Importe, true));
    linea(QString());
    linea(Campo(QStringLiteral("@TQ"), 1, QString(), false, QStringLiteral("PDF417")));
    for (int i = 0; i < 8; ++i)
        linea(QString());
    linea(Campo(QStringLiteral("LEYENDA"), 1,
                QStringLiteral("Timbre electrónico SII - Verifique documento: www.sii.cl")));
    s += QStringLiteral("</COPIA>\n</PAGINA>\n</XML>\n");
    return s;
}

void PrepararClientes(db::Connection& c)
{
    // The electronic customers receive their documents by mail at their exchange address; the paper ones on paper.
    c.Execute(QStringLiteral("UPDATE GVA14 SET MAIL_DE = E_MAIL, DESTINO_DE = 'M' WHERE (AUT_DE = 1 OR RECIBE_DE = 1) "
                             "AND MAIL_DE = '' AND E_MAIL IS NOT NULL"));
    c.Execute(
        QStringLiteral("UPDATE GVA14 SET DESTINO_DE = 'P' WHERE AUT_DE = 0 AND RECIBE_DE = 0 AND DESTINO_DE = ''"));
    c.Execute(
        QStringLiteral("UPDATE GVA38 SET DESTINO_DE = 'P' WHERE AUT_DE = 0 AND RECIBE_DE = 0 AND DESTINO_DE = ''"));

    // The print image of each sales document and dispatch guide, as the invoicing stores it.
    struct Fila {
        QString Tabla, TComp, NComp, Titulo, Cliente, Importe;
    };
    std::vector<Fila> filas;
    const auto leer = [&](const QString& tabla, const QString& sql) {
        const auto rs = c.OpenRecordset(sql);
        for (; rs->IsOpen() && !rs->Eof(); rs->MoveNext())
            filas.push_back({tabla, rs->Fields(0).Value().ToString(), rs->Fields(1).Value().ToString(),
                             rs->Fields(2).Value().ToString().trimmed(), rs->Fields(3).Value().ToString().trimmed(),
                             QString::number(qRound64(rs->Fields(4).Value().ToDouble()))});
    };
    leer(QStringLiteral("GVA12DE"),
         QStringLiteral("SELECT GVA12.T_COMP, GVA12.N_COMP, COALESCE(GVA113.DESC_DTE, GVA12.T_COMP), "
                        "CASE GVA12.COD_CLIENT WHEN '000000' THEN GVA38.RAZON_SOCI ELSE GVA14.RAZON_SOCI END, "
                        "GVA12.IMPORTE FROM GVA12 INNER JOIN GVA12DE ON GVA12.T_COMP = GVA12DE.T_COMP AND "
                        "GVA12.N_COMP = GVA12DE.N_COMP LEFT JOIN GVA14 ON GVA14.COD_CLIENT = GVA12.COD_CLIENT "
                        "LEFT JOIN GVA38 ON GVA38.T_COMP = GVA12.T_COMP AND GVA38.N_COMP = GVA12.N_COMP "
                        "LEFT JOIN GVA113 ON GVA113.T_DOC_DTE = GVA12.T_DOC_DTE "
                        "WHERE GVA12DE.IMG_TYP IS NULL OR GVA12DE.IMG_TYP = ''"));
    leer(QStringLiteral("STA14DE"),
         QStringLiteral("SELECT STA14.TCOMP_IN_S, STA14.NCOMP_IN_S, COALESCE(GVA113.DESC_DTE, STA14.TCOMP_IN_S), "
                        "COALESCE(GVA14.RAZON_SOCI, ''), 0 FROM STA14 INNER JOIN STA14DE ON "
                        "STA14.TCOMP_IN_S = STA14DE.TCOMP_IN_S AND STA14.NCOMP_IN_S = STA14DE.NCOMP_IN_S "
                        "LEFT JOIN GVA14 ON GVA14.COD_CLIENT = STA14.COD_PRO_CL "
                        "LEFT JOIN GVA113 ON GVA113.T_DOC_DTE = STA14.T_DOC_DTE "
                        "WHERE STA14DE.IMG_TYP IS NULL OR STA14DE.IMG_TYP = ''"));
    for (const Fila& f : filas) {
        db::Parameter imagen;
        imagen.Value = Variant(ImagenImpresionDemo(f.Titulo, f.Cliente, f.Importe));
        const QString claves = f.Tabla == u"GVA12DE" ? QStringLiteral(" WHERE T_COMP = %1 AND N_COMP = %2")
                                                     : QStringLiteral(" WHERE TCOMP_IN_S = %1 AND NCOMP_IN_S = %2");
        c.Execute(QStringLiteral("UPDATE %1 SET IMG_TYP = ?, COMPRIMIDO = 0").arg(f.Tabla) +
                      claves.arg(db::SqlQuoted(f.TComp), db::SqlQuoted(f.NComp)),
                  {imagen});
    }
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

QStringList GuardarPDFs(db::Connection& c, const AjustesCorrida& A, const QString& Carpeta, QStringList& Fallas)
{
    QDir().mkpath(Carpeta);
    QStringList escritos;
    QSet<QString> hechos;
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
                QFile::remove(destino);
                if (!QFile::copy(pdf, destino))
                    throw EInOutError(QStringLiteral("No se pudo copiar el PDF a %1").arg(destino));
                QFile::remove(pdf);
                escritos << destino;
                hechos.insert(clave);
            } catch (const Exception& e) {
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
    ListaResultados().clear();
    return escritos;
}

}  // namespace demo
