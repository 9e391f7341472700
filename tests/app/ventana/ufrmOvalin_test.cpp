// The main window offscreen on the test database with a fake send module: the five tabs list, the send run's result
// lines, the enabling of "Actualizar", the filters reset per tab, the date check per tab and the manual acceptance
// that asks nothing of a pending row; the send-destination chooser over the data module's book list.
#include "app/ufrmOvalin.h"
#include "dte/authority/SiiHttp.h"

#include "GuiPrueba.h"
#include "MundoVentanas.h"
#include "admin/uAdministraCompElectCL_Imprimir.h"
#include "admin/uAdministraCompElectCL_SII.h"
#include "admin/uDTEComprobantesCLI.h"
#include "admin/uDTEComprobantesIMP.h"
#include "admin/uDmAdminTalonarios.h"
#include "admin/ventanas/uPopUpAviso.h"
#include "admin/ventanas/uTrayIconJw.h"
#include "admin/udmOvln.h"
#include "admin/ventanas/ufrmSelectDestinosEnvio.h"
#include "controls/UCWDBGridJw.h"
#include "controls/core/DatasetTableModel.h"
#include "controls/core/GroupedTableModel.h"
#include "foundation/UEdicion.h"
#include "foundation/uFormato.h"
#include "data/uControlesKolvy.h"
#include "gui/uAplicacion.h"
#include "gui/uAbrirEnEscritorio.h"
#include "dte/authority/uConfigConnectWS.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "dte/sending/udmDTEcl.h"
#include "forms/uQxKeyboard.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/db/PgTestDatabase.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/DateTime.h"
#include "localisation/LocalisationStartup.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Params.h"
#include "platform/rtl/RegistryStore.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QMenuBar>
#include <QMenu>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString Clave = QStringLiteral("Ovln#Talonario");

// The send module of the runs: every document sent gets track id 4242; a state query answers "A".
class ModuloFalso : public IModuloEnvioDTE {
public:
    ModuloFalso(QStringList& e, const QString& falla) : Envios(e), Falla(falla) {}
    TSistema& Sistema() override { return S; }
    bool enviarDTEs(TComprobantes& lista, QString&, bool) override
    {
        if (!Falla.isEmpty())
            throw ESocketErrorSII(Falla, QStringLiteral("Conexión rechazada"), false);
        for (TComprobante* c : lista.Comprobantes()) {
            Envios << c->NComp().trimmed();
            c->SetNroEnvSII(QStringLiteral("4242"));
            c->SetXmlComp(QStringLiteral("<DTE/>"));
            c->SetXmlTimbre(QStringLiteral("<TED/>"));
            static_cast<TCompSII*>(c)->SetDatosEnvio(true);
        }
        return true;
    }
    bool consultarDTEsTrackIds(TComprobantes& lista) override
    {
        if (!Falla.isEmpty())
            throw ESocketErrorSII(Falla, QStringLiteral("Conexión rechazada"), false);
        for (TComprobante* c : lista.Comprobantes()) {
            static_cast<TCompSII*>(c)->SetEstadoDe(QStringLiteral("A"));
            static_cast<TCompSII*>(c)->SetXmlResSII(QStringLiteral("<RESP/>"));
        }
        return true;
    }
    QStringList& Envios;
    // Every exchange with the authority fails so while set (the test's text, read at each call).
    const QString& Falla;
    TSistema S;
};

class CertificadosFalsos : public IConsultaCertificados {
public:
    std::optional<TFilaCertificado> PrimeraFila(const QString&) override
    {
        TFilaCertificado f;
        f.cuit_envio = QStringLiteral("0011111111-1");
        f.clave = QStringLiteral("636C617665");
        f.certif = QByteArray("contenido del certificado");
        f.fecha_des = EncodeDate(2020, 1, 1);
        f.fecha_has = EncodeDate(2090, 1, 1);
        return f;
    }
};

// The desktop's side of the notification-area icon: with or without the area.
struct BandejaDePrueba : ITrayBackendJw {
    explicit BandejaDePrueba(bool hayArea) : HayArea(hayArea) {}
    bool HayArea;
    bool Agregado = false;
    bool IconoNulo = true;
    QString Tip;
    bool Disponible() const override { return HayArea; }
    bool Agregar(const QIcon& icono, const QString& tip) override
    {
        IconoNulo = icono.isNull();
        Tip = tip;
        Agregado = HayArea;
        return Agregado;
    }
    void Modificar(const QIcon& icono, const QString& tip) override
    {
        IconoNulo = icono.isNull();
        Tip = tip;
    }
    void Quitar() override { Agregado = false; }
    bool Globo(const QString&, const QString&, TIconoGlobo, int) override { return Agregado; }
    void MostrarMenu(QMenu*, const QPoint&) override {}
    QPoint PosicionCursor() const override { return {}; }
};

// The on-screen keyboard as the window drives it: what it was asked to do, while installed as the process's keyboard.
class TecladoAnotado : public IOnScreenKeyboard {
public:
    QStringList Llamadas;
    bool Corriendo = false;
    bool Ejecutando() override { return Corriendo; }
    void Iniciar(const QString& p) override
    {
        Corriendo = true;
        Llamadas << QStringLiteral("Iniciar(%1)").arg(p);
    }
    void Cerrar() override
    {
        Corriendo = false;
        Llamadas << QStringLiteral("Cerrar");
    }
    void Posicion(const QPoint& p) override { Llamadas << QStringLiteral("Posicion(%1)").arg(TextoPunto(p)); }
    void Tipo(TKeyboardType t) override { Llamadas << QStringLiteral("Tipo(%1)").arg(int(t)); }
    void Fijo(bool f) override { Llamadas << QStringLiteral("Fijo(%1)").arg(f ? 1 : 0); }
    void PedirPosicion() override {}
};

struct TecladoInstalado {
    TecladoAnotado* Teclado = new TecladoAnotado;
    TecladoInstalado() { InstalarTeclado(std::unique_ptr<IOnScreenKeyboard>(Teclado)); }
    ~TecladoInstalado() { InstalarTeclado(std::make_unique<TNullKeyboard>()); }
};

// A renderer that prints and writes a small PDF without a printer.
struct EmisorDePrueba : IEmisorComprobante {
    void Emitir(TipoDestinoImpresion Tipo, const QString& Destino, const QString&, const QString&, bool, bool,
                const QString&, const QString&) override
    {
        if (Tipo == tdiPDF) {
            QFile f(Destino);
            if (f.open(QIODevice::WriteOnly))
                f.write("%PDF-1.4\n");
        }
    }
};

class VentanaOvalinTest : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        Gui.SetUp();
        // A connection with its connection string: the send run's journal opens its own from it.
        Base = std::make_unique<TCB4DataBaseJW>();
        Base->SetDatabaseName(QStringLiteral("dbOvln"));
        Base->SetConnectionString(Odbc());
        Base->SetConnected(true);
        Con = Base.get();
        TRegistry registro(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registro.OpenKey(RegKeyLlaves, true));
        registro.WriteString(RegValueClaveProximoNumero, Clave);
        Sql(QStringLiteral("INSERT INTO GVA16 (CUIT, RAZON_SOCI, ETAPA_DE, ETAPA_BOLETA, EMITE_BOLETA) "
                           "VALUES ('0076543210-3', 'Comercial Prueba', 'P', 'C', 'S')"));
        Sql(QStringLiteral("INSERT INTO GVA15 (ID_GVA15, IDENT_COMP, TIPO_COMP) VALUES (1, 'FAC', 'D'), "
                           "(2, 'BOL', 'D')"));
        Sql(QStringLiteral("INSERT INTO GVA113 (T_DOC_DTE, DESC_DTE, ELECTRONIC) VALUES ('33', 'Factura electrónica', "
                           "1), ('39', 'Boleta electrónica', 1)"));
        Sql(QStringLiteral("INSERT INTO GVA23 (ID_GVA23, COD_VENDED, NOMBRE_VEN) VALUES (1, 'V1', 'Vendedor Uno')"));
        Libro(1, QStringLiteral("33"));
        Libro(3, QStringLiteral("39"));
        Sql(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, CUIT, AUT_DE, RECIBE_DE, DESTINO_DE, "
                           "MAIL_DE) VALUES (1, 'ELECT1', 'Cliente Correo', '0022222222-2', 0, 1, 'M', "
                           "'compras@example.com')"));
        Documento(1, "FAC", "A0001000000001", "33", "P", "", 1);
        Documento(2, "FAC", "A0001000000002", "33", "S", "", 1);
        Documento(3, "FAC", "A0001000000003", "33", "A", "A", 1);
        Documento(4, "BOL", "B0001000000001", "39", "A", "", 3);
    }
    void TearDown() override
    {
        F.reset();
        ResetConfigOvln();
        Base.reset();
        Gui.TearDown();
        PgTest::TearDown();
    }

    void Sql(const QString& s) { Con->Execute(s); }
    void Libro(int id, const QString& tipo)
    {
        Sql(QStringLiteral("INSERT INTO GVA43 (ID_GVA43, TALONARIO, DESCRIP, T_DOC_DTE, SUCURSAL, NRO_DESDE, "
                           "NRO_HASTA, PROXIMO, DOC_ELECTR, FECHA_VTO, IMP_DE, MAIL_DE, DESTINO) VALUES "
                           "(%1, %1, 'Libro %1', '%2', '0001', '00000001', '00001000', '%3', 1, '20900101', 1, 1, "
                           "'Impresora %1')")
                .arg(id)
                .arg(tipo, CodificarProximoNumero(QStringLiteral("5"), Clave)));
        Sql(QStringLiteral("INSERT INTO GVA116 (ID_GVA116, ID_GVA43, T_DOC_DTE, FOLIO_DES, FOLIO_HAS, XML_FOLIO, "
                           "FECHA_AUT) VALUES (%1, %1, '%2', 1, 1000, '<AUTORIZACION/>', '20230102')")
                .arg(id)
                .arg(tipo));
    }
    void Documento(int id, const char* tcomp, const char* ncomp, const char* tipo, const char* estadoDe,
                   const char* estadoCli, int talonario)
    {
        Sql(QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE, IMPORTE, "
                           "TALONARIO, FECHA_INGRESO, COD_VENDED, ESTADO) VALUES (%1, '%2', '%3', 'ELECT1', '%6', "
                           "'%4', 1190, %5, '%6', 'V1', 'PEN')")
                .arg(id)
                .arg(QString::fromLatin1(tcomp), QString::fromLatin1(ncomp), QString::fromLatin1(tipo))
                .arg(talonario)
                .arg(FormatDateTime(QStringLiteral("yyyymmdd"), Date())));  // today: the lists' default dates
        Sql(QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE, ESTADO_CLI, N_ENV_SII) VALUES "
                           "(%1, '%2', '%3', '%4', '%5', '77')")
                .arg(id)
                .arg(QString::fromLatin1(tcomp), QString::fromLatin1(ncomp), QString::fromLatin1(estadoDe),
                     QString::fromLatin1(estadoCli)));
    }

    // Ajustes: the automation settings of the window; none: the program's own (TConfigOvln), as the start-up reads
    // them.
    TfrmOvalin& Ventana(std::optional<TAjustesAutomatizacion> Ajustes = TAjustesAutomatizacion{})
    {
        F.reset(TfrmAncestroInicialERP::Crear<TfrmOvalin>(nullptr, Con));
        // The user's keyboard setting is off unless a test says otherwise (the machine's information service, which
        // holds it, does not run here: asking it would wait for its time-out).
        F->TecladoConfigurado = [] { return false; };
        if (Ajustes)
            F->LeerAjustes = [a = *Ajustes] { return a; };
        F->AbrirArchivo = [this](const QString& a) { Abiertos << a; };
        F->PresentarResultados = [this](const QStringList& l) { Resultados << l; };
        if (!MascarasDelEntorno)
            F->Mascaras = [this] { return &Mascaras; };
        F->dmOvln().SetPrepararAdministrador([this](TAdministraCompElectCL& a) {
            if (auto* sii = dynamic_cast<TAdministraCompElectCL_SII*>(&a)) {
                sii->SetFabricaModuloEnvio([this] { return std::make_unique<ModuloFalso>(Envios, FallaServicio); });
                sii->SetFabricaCertificado([this] {
                    return std::make_unique<TCertificadoActivo>(Certificados, QStringLiteral("ANA"), true, false);
                });
                sii->SetEspera([](int) {});
                sii->SetDatosEmisor([] {
                    TDatosEmisorDTE d;
                    d.CUIT = QStringLiteral("0076543210-3");
                    d.ResSII = 80.9;
                    return d;
                });
            } else if (auto* imp = dynamic_cast<TAdministraCompElectCL_Imprimir*>(&a); imp && ImpresionPreparada) {
                imp->SetFabricaModuloEnvio([this] { return std::make_unique<ModuloFalso>(Envios, FallaServicio); });
                imp->SetDatosEmisor([] {
                    TDatosEmisorDTE d;
                    d.CUIT = QStringLiteral("0076543210-3");
                    return d;
                });
                imp->SetFabricaCertificado([this] {
                    return std::make_unique<TCertificadoActivo>(Certificados, QStringLiteral("ANA"), true, false);
                });
                if (EmisionFalsa)
                    imp->SetPrepararComprobante([this](TComprobante& c) {
                        c.SetImgTyp(QStringLiteral("<IMAGEN/>"));
                        c.SetXmlTimbre(QStringLiteral("<TED/>"));
                        c.SetXmlComp(QStringLiteral("<DTE/>"));
                        if (auto* i = dynamic_cast<TCompIMP*>(&c)) {
                            i->SetEmisor(std::make_unique<EmisorDePrueba>());
                            i->SetArchivarPDF([](const QString&, TCompIMP&) {});
                        }
                        if (auto* cli = dynamic_cast<TCompCLI*>(&c)) {
                            cli->SetDatosMail([] { return TDatosMailEmpresa{}; });
                            cli->SetRutEmpresa(QStringLiteral("0076543210-3"));
                            cli->SetEnviarMail([this](const TDatosMailEmpresa&, const QString& destino,
                                                      const QStringList&) { Correos << destino; });
                        }
                    });
            }
        });
        return *F;
    }
    // The program started in automation mode ("AUTOMATIZAR") with automation switched on in its own settings, as
    // the start-up starts it, on a desktop with or without a notification area.
    // MinimizadaDeVerdad: whether the desktop takes a minimised window out of view (offscreen it never does).
    // Espera: the time given to the desktop to minimise the window (ms).
    TfrmOvalin& VentanaAutomatizada(bool HayArea, bool Impresion, std::function<bool()> MinimizadaDeVerdad = {},
                                    int Espera = 0)
    {
        SetCommandLine({"ovalin", "XXX", "XXX", "JUAN", "EMP01", "3054", "AUTOMATIZAR"});
        TConfigOvln& c = ConfigOvln();
        c.Automatiza = true;
        c.AutIntervalo = QStringLiteral("00:00:30");
        c.AutRecepSII = true;
        c.AutImpresion = Impresion;
        TfrmOvalin& f = Ventana(std::nullopt);
        auto bandeja = std::make_unique<BandejaDePrueba>(HayArea);
        Area = bandeja.get();
        f.TrayIcon()->SetBackend(std::move(bandeja));
        f.EsperaMinimizar = Espera;
        f.MinimizadaDeVerdad = std::move(MinimizadaDeVerdad);
        Aplicacion().SetMainForm(&f);
        f.ArrancarAutomatizacion();
        // The showing's own steps, then the automation's start: it waits, behind its icon where there is one.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return f.Automatizacion().Esperando() && (!HayArea || !f.isVisible()); }, 60000));
        return f;
    }
    // With OVLN_CAPTURAS set, under a real display: the whole screen (the window, the pop-up, a window over it).
    static void CapturarPantalla(const QString& nombre)
    {
        const QString carpeta = qEnvironmentVariable("OVLN_CAPTURAS");
        if (carpeta.isEmpty() || !QGuiApplication::primaryScreen())
            return;
        QTest::qWait(500);
        QGuiApplication::primaryScreen()->grabWindow(0).save(carpeta + u'/' + nombre);
    }
    QTimer* Temporizador() const { return F->findChild<QTimer*>(QStringLiteral("TimerAutomatizacion")); }
    QLabel* UltimoCiclo() const { return F->findChild<QLabel*>(QStringLiteral("lblUltimoCiclo")); }
    // The program's log lines so far.
    static QStringList LineasLog()
    {
        QStringList lineas;
        const QDir carpeta(qEnvironmentVariable("OVLN_ROOT") + QStringLiteral("/machine/Zelvo/Logs"));
        for (const QString& nombre : carpeta.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
            QFile archivo(carpeta.filePath(nombre));
            if (archivo.open(QIODevice::ReadOnly))
                lineas += DecodeCp1252(archivo.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        }
        return lineas;
    }
    QString Estado(const char* ncomp, const char* columna = "ESTADO_DE")
    {
        return Scalar(*Con, QStringLiteral("SELECT %1 FROM GVA12DE WHERE N_COMP = '%2'")
                                .arg(QLatin1String(columna), QLatin1String(ncomp)))
            .ToString()
            .trimmed();
    }
    int Filas(TfrmOvalin::TIndicePestana i) { return F->Pestanas[i].Modelo->rowCount(); }
    // The documents a tab's list holds, each with the state it shows.
    QMap<QString, QString> EstadosListados(TfrmOvalin::TIndicePestana i) const
    {
        QMap<QString, QString> r;
        TDataSet* d = F->Pestanas[i].Fuente->DataSet();
        if (!d || !d->Active())
            return r;
        for (d->First(); !d->Eof(); d->Next())
            r.insert(d->FieldByName(QStringLiteral("N_COMP"))->AsString().trimmed(),
                     d->FieldByName(QStringLiteral("ESTADO_DE"))->AsString().trimmed());
        return r;
    }
    QStringList Titulos(TfrmOvalin::TIndicePestana i) const
    {
        const QAbstractItemModel* m = F->Pestanas[i].Modelo;
        QStringList t;
        for (int c = 0; c < m->columnCount(); ++c)
            t << m->headerData(c, Qt::Horizontal).toString();
        return t;
    }
    // The captions of the tab's columns, in their order, as the grid shows them: never a field's name.
    void ConSusTitulos(TfrmOvalin::TIndicePestana i) const
    {
        QStringList esperados;
        const TDataSet* d = F->Pestanas[i].Fuente->DataSet();
        for (const auto& [campo, titulo] : F->Pestanas[i].Columnas)
            if (d->FindField(campo))
                esperados << titulo;
        EXPECT_EQ(Titulos(i), esperados) << i;
    }
    // Every document's row of a tab (not a group's) shows its amount as `texto`; the tab lists at least one.
    void ImportesComo(TfrmOvalin::TIndicePestana i, const QString& texto) const
    {
        const QAbstractItemModel* m = F->Pestanas[i].Modelo;
        const int columna = Titulos(i).indexOf(QStringLiteral("Importe"));
        ASSERT_GE(columna, 0) << i;
        int vistos = 0;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, columna).data(GroupedTableModel::FilaFuenteRole).toInt() >= 0) {
                EXPECT_EQ(m->index(r, columna).data().toString(), texto) << i << " row " << r;
                ++vistos;
            }
        EXPECT_GT(vistos, 0) << i;
    }
    QStringList Textos() const
    {
        QStringList t;
        for (const TCajaMensaje& c : Gui.Mensajes->Cajas)
            t << c.Texto;
        return t;
    }

    ventanasprueba::MundoGui Gui;
    std::unique_ptr<TCB4DataBaseJW> Base;
    db::Connection* Con = nullptr;
    std::unique_ptr<TfrmOvalin> F;
    // The installation's masks: amounts with two decimals (none in an installation in pesos), so that an amount in
    // them is neither the raw number nor the usual format by chance.
    // The window takes its masks as the program does, from the environment object.
    bool MascarasDelEntorno = false;
    const TEdicion Mascaras{QStringLiteral("dd/mm/yyyy"),
                            QStringLiteral("#,##0.00"),
                            QStringLiteral("#,##0.00"),
                            QStringLiteral("#,##0.00"),
                            QStringLiteral("#,##0.00"),
                            QStringLiteral("#,##0.00"),
                            QStringLiteral("#,##0.00"),
                            QString(),
                            9999999.99,
                            9999999.99,
                            9999999.99,
                            9999999.99,
                            9999999.99,
                            9999999.99,
                            0};
    QStringList Abiertos, Envios;
    QString FallaServicio;
    QList<QStringList> Resultados;
    CertificadosFalsos Certificados;
    BandejaDePrueba* Area = nullptr;
    // The print runs get as far as each document (the send module and the certificate of the test).
    bool ImpresionPreparada = false;
    // The print and mail runs' work items render and mail through fakes (with ImpresionPreparada).
    bool EmisionFalsa = false;
    QStringList Correos;
};

// The amount format comes from the installation's own road: the environment object's masks, built from the
// company's decimals (two here), with nothing handed to the window.
class EntornoDosDecimales : public guiprueba::TEntornoGui {
public:
    std::unique_ptr<TFormatos> CrearFormatos() override
    {
        return std::make_unique<TFormatos>(LChile, 0, 2, 0, 0, 0, 0);
    }
};

TEST_F(VentanaOvalinTest, TheAmountsTakeTheEnvironmentsFormat)
{
    LiberarInicializacion();
    SetFabricaInicializacion([] { return CrearInicializacion<EntornoDosDecimales>(); });
    ASSERT_EQ(Gui.Entorno().Edicion().GetDisplayFormat(QStringLiteral("IMPORTE")), QStringLiteral("##,###,###,##0.00"));
    MascarasDelEntorno = true;
    TfrmOvalin& f = Ventana();
    using P = TfrmOvalin;
    f.actActualizarCompPendSII->trigger();
    f.actActualizarCompBoletas->trigger();
    for (auto i : {P::tbPendSII, P::tbBoletas}) {
        ImportesComo(i, QStringLiteral("1,190.00"));
    }
}

// A sale of 3,570,008,306 (3,000,006,980 net) shows whole in the tabs that list amounts, in a column wide enough.
TEST_F(VentanaOvalinTest, ALargeSaleShowsWholeInTheLists)
{
    Sql(QStringLiteral("UPDATE GVA12 SET IMPORTE = 3570008306, IMPORTE_GR = 3000006980, IMPORTE_IV = 570001326"));
    TfrmOvalin& f = Ventana();
    using P = TfrmOvalin;
    f.actActualizarCompPendSII->trigger();
    f.actActualizarCompAcept->trigger();
    f.actActualizarCompBoletas->trigger();
    for (auto i : {P::tbPendSII, P::tbAceptCli, P::tbBoletas}) {
        ImportesComo(i, QStringLiteral("3,570,008,306.00"));
        const int columna = Titulos(i).indexOf(QStringLiteral("Importe"));
        EXPECT_LT(f.Pestanas[i].Grilla->fontMetrics().horizontalAdvance(QStringLiteral("3,570,008,306.00")),
                  f.Pestanas[i].Grilla->columnWidth(columna))
            << i;
    }
    EXPECT_TRUE(Textos().isEmpty()) << Textos().join(u'|').toStdString();
}

TEST_F(VentanaOvalinTest, EveryTabListsAndTheSendRunShowsItsResults)
{
    TfrmOvalin& f = Ventana();
    using P = TfrmOvalin;
    f.actActualizarCompPendSII->trigger();
    EXPECT_EQ(Filas(P::tbPendSII), 2);  // P and S; the accepted ones stay out
    EXPECT_TRUE(f.actEnvRecSII->isEnabled());
    for (auto [i, accion] :
         {std::pair{P::tbPendCli, f.actActualizarCompPendCLI}, std::pair{P::tbPendImp, f.actActualizarCompPendImp},
          std::pair{P::tbAceptCli, f.actActualizarCompAcept}, std::pair{P::tbBoletas, f.actActualizarCompBoletas}}) {
        accion->trigger();
        EXPECT_TRUE(f.Pestanas[i].Fuente->DataSet()->Active()) << i;
    }
    EXPECT_EQ(Filas(P::tbAceptCli), 1);
    EXPECT_EQ(Filas(P::tbBoletas), 1);
    EXPECT_TRUE(Textos().isEmpty()) << Textos().join(u'|').toStdString();
    for (auto i : {P::tbPendSII, P::tbPendCli, P::tbPendImp, P::tbAceptCli, P::tbBoletas})
        ConSusTitulos(i);
    // Every tab's amounts in the installation's format: the documents' 1190 as "1,190.00".
    for (auto i : {P::tbPendSII, P::tbAceptCli, P::tbBoletas}) {
        ImportesComo(i, QStringLiteral("1,190.00"));
    }
    EXPECT_TRUE(Titulos(P::tbPendCli).contains(QStringLiteral("Resultado Servicio FE")));

    // The grid shows the columns of its tab with their captions.
    const QAbstractItemModel* m = f.Pestanas[P::tbPendSII].Modelo;
    QStringList titulos;
    for (int c = 0; c < m->columnCount(); ++c)
        titulos << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_TRUE(titulos.contains(QStringLiteral("Nro. envío (SII)"))) << titulos.join(u'|').toStdString();
    EXPECT_TRUE(titulos.contains(QStringLiteral("Receptor electrónico")));
    // Grouped by state, the rows counted in the footer under the folio.
    EXPECT_EQ(f.Pestanas[P::tbPendSII].Grilla->TextoPie(titulos.indexOf(QStringLiteral("Folio"))), QStringLiteral("2"));
    EXPECT_FALSE(f.Pestanas[P::tbPendSII].Grilla->isColumnHidden(titulos.indexOf(QStringLiteral("Folio"))));
    EXPECT_TRUE(f.Pestanas[P::tbPendSII].Grilla->isColumnHidden(titulos.indexOf(QStringLiteral("Estado"))));

    f.actEnvRecSII->trigger();
    EXPECT_TRUE(Textos().isEmpty()) << Textos().join(u'|').toStdString();
    EXPECT_TRUE(Envios.contains(QStringLiteral("A0001000000001")))
        << (Resultados.isEmpty() ? std::string() : Resultados.last().join(u'|').toStdString());
    ASSERT_FALSE(Resultados.isEmpty());
    EXPECT_FALSE(Resultados.last().isEmpty());
    // The five tabs as a user sees them (OVLN_CAPTURAS).
    f.resize(1280, 720);
    for (int i = 0; i < f.pcFacturaElect->count(); ++i) {
        f.pcFacturaElect->setCurrentIndex(i);
        ventanasprueba::Capturar(f, QStringLiteral("ovalin-%1.png").arg(f.pcFacturaElect->widget(i)->objectName()));
    }
}

TEST_F(VentanaOvalinTest, ActionImagesOfTheWindowAndOfTheReports)
{
    TfrmOvalin& f = Ventana();
    EXPECT_FALSE(f.actActualizarCompPendSII->icon().isNull());
    // The accept button shows its image only; its name is in the tip.
    EXPECT_FALSE(f.actCambiarEstadoCLI->icon().isNull());
    EXPECT_TRUE(f.actCambiarEstadoCLI->text().isEmpty());
    EXPECT_EQ(f.actCambiarEstadoCLI->toolTip(), QStringLiteral("Cambiar estado"));
    // Its button on the tab shows that image and that tip.
    auto* boton = f.findChild<QPushButton*>(QStringLiteral("btnCambiarEstadoCLI"));
    ASSERT_NE(boton, nullptr);
    EXPECT_EQ(boton->icon().cacheKey(), f.actCambiarEstadoCLI->icon().cacheKey());
    EXPECT_EQ(boton->toolTip(), QStringLiteral("Cambiar estado"));
    for (QAction* a : {f.actReporteConsumoFolios, f.actResumenVentasDiarias}) {
        EXPECT_EQ(a->property("ImageIndex").toInt(), 116) << a->objectName().toStdString();
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    }
    // The reports and the registry are in a menu of the menu bar as well as on the tool bar.
    auto* libros = f.findChild<QMenu*>(QStringLiteral("mnuLibrosReportes"));
    ASSERT_NE(libros, nullptr);
    EXPECT_TRUE(f.menuBar()->actions().contains(libros->menuAction()));
    for (QAction* a : {f.actReporteConsumoFolios, f.actRegComprasVentas, f.actResumenVentasDiarias})
        EXPECT_TRUE(libros->actions().contains(a)) << a->objectName().toStdString();
}

// The window's toolbars, once its layout is loaded and its hidden actions hidden, neither start nor end with a
// separator nor show two in a row.
TEST_F(VentanaOvalinTest, ToolbarsWithoutStraySeparators)
{
    TfrmOvalin& f = Ventana();
    QApplication::processEvents();

    EXPECT_GT(guiprueba::ComprobarSeparadoresDeBarras(f), 0);
}

// The tax-authority grid's own menu, once the window has been shown (twice), has a separator between its two items
// and no other.
TEST_F(VentanaOvalinTest, ThePendingGridsMenuSeparatesItsItems)
{
    TfrmOvalin& f = Ventana();
    auto* menu = f.findChild<QMenu*>(QStringLiteral("mnuPendSII"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(f.Pestanas[TfrmOvalin::tbPendSII].Grilla->PopupMenu(), menu);
    ASSERT_TRUE(f.Mostrar());
    f.hide();
    ASSERT_TRUE(f.Mostrar());
    QStringList vistos;
    for (const QAction* a : menu->actions())
        vistos << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(vistos, (QStringList{QStringLiteral("Aceptar"), QStringLiteral("-"), QStringLiteral("Rechazar")}));
}

TEST_F(VentanaOvalinTest, AFileTheDesktopDoesNotOpenIsSaidWithItsPlace)
{
    TfrmOvalin& f = Ventana();
    f.AbrirArchivo = nullptr;
    QStringList pedidos;
    f.AbrirUrl = [&pedidos](const QUrl& u) {
        pedidos << u.toLocalFile();
        return pedidos.size() > 1;
    };
    f.AbrirEnEscritorio(QStringLiteral("/tmp/ovln-listados/SII_33_FAC_A0001000000001.xml"));
    f.AbrirEnEscritorio(QStringLiteral("/tmp/ovln-listados/doc.pdf"));
    EXPECT_EQ(pedidos.size(), 2);
    EXPECT_EQ(Textos(),
              QStringList{MensajeArchivoNoAbierto(QStringLiteral("/tmp/ovln-listados/SII_33_FAC_A0001000000001.xml"))});
}

TEST_F(VentanaOvalinTest, AnUnreachableAuthorityIsSaidInItsOwnBoxWithItsDetailOnRequest)
{
    class Respuestas : public IServicioMensajes {
    public:
        int Mostrar(const TCajaMensaje& c) override
        {
            Cajas << c;
            return (c.Flags & 0xF) == 4 ? Si : 1;
        }
        QList<TCajaMensaje> Cajas;
        const int Si = 6;
    };
    auto servicio = std::make_shared<Respuestas>();
    SetServicioMensajes(servicio);
    struct Restaurar {
        std::shared_ptr<IServicioMensajes> s;
        ~Restaurar() { SetServicioMensajes(s); }
    } restaurar{Gui.Mensajes};
    TfrmOvalin& f = Ventana();
    f.actActualizarCompPendSII->trigger();
    FallaServicio = QStringLiteral("No se pudo conectar con el SII: Conexión rechazada");
    f.actEnvRecSII->trigger();
    ASSERT_GE(servicio->Cajas.size(), 2);
    EXPECT_EQ(servicio->Cajas[0].Texto, MensajeFallaServicioSII);
    EXPECT_EQ(servicio->Cajas[0].Titulo, QStringLiteral("Atención"));
    EXPECT_EQ(servicio->Cajas[0].Flags, 0x34);  // Yes/No, exclamation
    EXPECT_EQ(servicio->Cajas[1].Texto, FallaServicio);
    EXPECT_EQ(servicio->Cajas[1].Flags, 0x30);
    // The run's result lines still follow (the log window for several, a box for one).
    EXPECT_TRUE(!Resultados.isEmpty() || servicio->Cajas.size() > 2);
}

// The date filters' calendar pop-up speaks Spanish on a machine whose language is C: its month and day names are
// the program's, set at start-up, not the machine's.
TEST_F(VentanaOvalinTest, TheDateCalendarSpeaksSpanishUnderLangC)
{
    // As the program starts: the language set up before any window.
    const QByteArray lang = qgetenv("LANG");
    qputenv("LANG", "C");
    QLocale::setDefault(QLocale::c());
    InitialiseLocalisation();
    TfrmOvalin& f = Ventana();
    QDateEdit* fecha = f.Pestanas[TfrmOvalin::tbAceptCli].FechaDesde;
    ASSERT_NE(fecha, nullptr);
    ASSERT_TRUE(fecha->calendarPopup());
    QCalendarWidget* calendario = fecha->calendarWidget();
    calendario->setSelectedDate(QDate(2024, 3, 15));
    calendario->setCurrentPage(2024, 3);
    auto* mes = calendario->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(mes, nullptr);
    EXPECT_EQ(mes->text(), QStringLiteral("marzo"));
    auto* vista = calendario->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(vista, nullptr);
    QStringList dias;
    for (int c = 0; c < vista->model()->columnCount(); ++c)
        dias << vista->model()->data(vista->model()->index(0, c)).toString();
    EXPECT_TRUE(dias.contains(calendario->locale().dayName(1, QLocale::ShortFormat))) << dias.join(u',').toStdString();
    EXPECT_EQ(calendario->locale().language(), QLocale::Spanish);
    EXPECT_FALSE(dias.contains(QStringLiteral("Mon"))) << dias.join(u',').toStdString();
    ResetLocalisation();
    qputenv("LANG", lang);
}

// The issue dates take a date typed from the day, however the user came into the box: a click (at its start or past
// the text), Home, Ctrl+A; a digit typed into the month changes the month. A letter says 1254 and keeps the date.
TEST_F(VentanaOvalinTest, IssueDatesTakeTypedDigits)
{
    TfrmOvalin& f = Ventana();
    f.show();
    QApplication::setActiveWindow(&f);
    f.pcFacturaElect->setCurrentIndex(TfrmOvalin::tbAceptCli);
    QDateEdit* fecha = f.Pestanas[TfrmOvalin::tbAceptCli].FechaHasta;
    auto* linea = fecha->findChild<QLineEdit*>();
    ASSERT_NE(linea, nullptr);
    struct Caso {
        const char* Nombre;
        std::function<void()> Entrar;
        const char* Teclas;
        QDate Esperada;
    };
    const std::vector<Caso> casos = {
        {"clic al inicio", [&] { QTest::mouseClick(linea, Qt::LeftButton, {}, QPoint(3, linea->height() / 2)); },
         "01012025", QDate(2025, 1, 1)},
        {"clic pasado el texto",
         [&] { QTest::mouseClick(linea, Qt::LeftButton, {}, QPoint(linea->width() - 3, linea->height() / 2)); },
         "02022025", QDate(2025, 2, 2)},
        {"Inicio", [&] { QTest::keyClick(fecha, Qt::Key_Home); }, "03032025", QDate(2025, 3, 3)},
        {"Ctrl+A", [&] { QTest::keyClick(fecha, Qt::Key_A, Qt::ControlModifier); }, "04042025", QDate(2025, 4, 4)},
        {"en el mes", [&] { linea->setCursorPosition(4); }, "07", QDate(2024, 7, 16)},
    };
    for (const Caso& c : casos) {
        fecha->setDate(QDate(2024, 3, 16));
        fecha->setFocus();
        QApplication::processEvents();
        c.Entrar();
        QTest::keyClicks(fecha, QString::fromLatin1(c.Teclas));
        EXPECT_EQ(fecha->date(), c.Esperada) << c.Nombre << ": " << fecha->text().toStdString();
    }
    Gui.Mensajes->Cajas.clear();
    fecha->setDate(QDate(2024, 3, 16));
    QTest::keyClick(fecha, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(fecha, QStringLiteral("x"));
    EXPECT_EQ(fecha->date(), QDate(2024, 3, 16));
    ASSERT_EQ(Gui.Mensajes->Cajas.size(), 1);
    EXPECT_TRUE(Gui.Mensajes->Cajas[0].Texto.contains(QStringLiteral("1254")) ||
                Gui.Mensajes->Cajas[0].Texto.contains(QStringLiteral("inválido")))
        << Gui.Mensajes->Cajas[0].Texto.toStdString();
}

// A number filter takes a document's number as its list shows it (fourteen characters), entered by a click from
// another field, wherever the click falls.
TEST_F(VentanaOvalinTest, ANumberFilterTakesTheNumberAsTheListShowsIt)
{
    // A user at the window (unattended, the window closes once shown).
    struct Atendida {
        Atendida() { SetModoDesatendido(false); }
        ~Atendida() { SetModoDesatendido(true); }
    } atendida;
    TfrmOvalin& f = Ventana();
    using P = TfrmOvalin;
    ASSERT_TRUE(f.Mostrar());
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f, 60000));
    f.pcFacturaElect->setCurrentIndex(P::tbAceptCli);
    QApplication::processEvents();
    TPestanaOvalin& p = f.Pestanas[P::tbAceptCli];
    for (QLineEdit* e : {p.NumeroDesde, p.NumeroHasta}) {
        p.Grilla->setFocus();
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(3, e->height() / 2));
        ASSERT_TRUE(e->hasFocus());
        QTest::keyClicks(e, QStringLiteral("A0001000000003"));
        EXPECT_EQ(NumeroFiltro(e->text()), QStringLiteral("A0001000000003"));
    }
    f.actActualizarCompAcept->trigger();
    EXPECT_EQ(EstadosListados(P::tbAceptCli).keys(), QStringList{QStringLiteral("A0001000000003")});
}

TEST_F(VentanaOvalinTest, BoxesFiltersAndDatesActOnTheirOwnTab)
{
    TfrmOvalin& f = Ventana();
    using P = TfrmOvalin;
    // Clearing the three tax-authority boxes disables "Actualizar"; the customer tab's four its own.
    for (QCheckBox* c : f.Pestanas[P::tbPendSII].Estados)
        c->setChecked(false);
    EXPECT_FALSE(f.actActualizarCompPendSII->isEnabled());
    f.Pestanas[P::tbPendSII].Estados[1]->setChecked(true);
    EXPECT_TRUE(f.actActualizarCompPendSII->isEnabled());
    for (QCheckBox* c : f.Pestanas[P::tbPendCli].Estados)
        c->setChecked(false);
    EXPECT_FALSE(f.actActualizarCompPendCLI->isEnabled());

    // "Reestablecer filtros" touches the active tab only.
    f.pcFacturaElect->setCurrentIndex(P::tbPendImp);
    const QDate ayer = ToQDate(Date()).addDays(-1);
    for (P::TIndicePestana i : {P::tbPendImp, P::tbAceptCli}) {
        f.Pestanas[i].Cliente->setCurrentIndex(1);
        f.Pestanas[i].FechaDesde->setDate(ayer);
    }
    f.actLimpiarFiltro->trigger();
    EXPECT_EQ(f.Pestanas[P::tbPendImp].Cliente->currentIndex(), 0);
    EXPECT_EQ(f.Pestanas[P::tbPendImp].FechaDesde->date(), ToQDate(Date()));
    EXPECT_EQ(f.Pestanas[P::tbAceptCli].Cliente->currentIndex(), 1);
    EXPECT_EQ(f.Pestanas[P::tbAceptCli].FechaDesde->date(), ayer);
    EXPECT_FALSE(f.Pestanas[P::tbPendCli].Estados[0]->isChecked());  // another tab's boxes stay

    // Reversed receipt dates are refused while the accepted tab's are in order.
    f.Pestanas[P::tbBoletas].FechaDesde->setDate(ToQDate(Date()).addDays(1));
    Gui.Mensajes->Cajas.clear();
    f.actActualizarCompBoletas->trigger();
    EXPECT_EQ(Textos(), QStringList{QStringLiteral("La fecha desde debe ser menor a la fecha hasta.")});
    EXPECT_FALSE(f.Pestanas[P::tbBoletas].Fuente->DataSet()->Active());
    Gui.Mensajes->Cajas.clear();
    f.actActualizarCompAcept->trigger();
    EXPECT_TRUE(Textos().isEmpty()) << Textos().join(u'|').toStdString();
    EXPECT_TRUE(f.Pestanas[P::tbAceptCli].Fuente->DataSet()->Active());
}

TEST_F(VentanaOvalinTest, AcceptingAPendingRowByHandDoesNothingNotEvenAsk)
{
    TfrmOvalin& f = Ventana();
    f.actActualizarCompPendSII->trigger();
    TPestanaOvalin& p = f.Pestanas[TfrmOvalin::tbPendSII];
    TDataSet* d = p.Fuente->DataSet();
    int fila = -1;
    for (int i = 0; i < p.Modelo->rowCount(); ++i) {
        p.Modelo->SetCurrentRow(i);
        if (d->FieldByName(QStringLiteral("N_COMP"))->AsString().trimmed() == QLatin1String("A0001000000001"))
            fila = i;
    }
    ASSERT_GE(fila, 0);
    p.Modelo->SetCurrentRow(fila);
    d->Edit();
    d->FieldByName(QStringLiteral("Seleccionado"))->SetAsBoolean(true);
    d->Post();
    Gui.Mensajes->Cajas.clear();
    f.actSIIAceptar->trigger();
    EXPECT_TRUE(Gui.Mensajes->Cajas.isEmpty());
    EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT ESTADO_DE FROM GVA12DE WHERE N_COMP = 'A0001000000001'"))
                  .ToString()
                  .trimmed(),
              QStringLiteral("P"));
}

TEST_F(VentanaOvalinTest, AutomationModeClosesWhenSwitchedOffAndWaitsMinimisedWhenOn)
{
    struct Linea {
        Linea() { SetCommandLine({"ovalin", "XXX", "XXX", "JUAN", "EMP01", "3054", "automatizar"}); }
        ~Linea() { SetCommandLine({"ovalin"}); }
    } linea;
    {  // Switched off in the settings: the window closes as soon as it is shown.
        TfrmOvalin& f = Ventana();
        EXPECT_TRUE(f.EsModoAutomatizacion());
        EXPECT_FALSE(f.PuedoEjecutarAutomatizacionOnLine());
        f.Mostrar();
        QApplication::processEvents();
        EXPECT_FALSE(f.isVisible());
    }
    // Switched on, on a desktop with a notification area: minimised, the window hides behind the program's icon
    // there and the timer waits with the interval of the settings.
    TfrmOvalin& f = Ventana();
    auto bandeja = std::make_unique<BandejaDePrueba>(true);
    BandejaDePrueba& area = *bandeja;
    f.TrayIcon()->SetBackend(std::move(bandeja));
    EXPECT_FALSE(area.Agregado);  // not before the automation waits
    f.LeerAjustes = [] { return TAjustesAutomatizacion{true, QStringLiteral("00:00:30"), true, false, false, false}; };
    EXPECT_TRUE(f.PuedoEjecutarAutomatizacionOnLine());
    f.ConfigurarAutomatizacion();
    EXPECT_TRUE(f.gbxPie->isVisibleTo(&f));
    f.showMinimized();
    QApplication::processEvents();
    auto* timer = f.findChild<QTimer*>(QStringLiteral("TimerAutomatizacion"));
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive()) << Textos().join(u'|').toStdString();
    EXPECT_EQ(timer->interval(), 30000);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(area.Agregado);
    EXPECT_FALSE(area.IconoNulo);
    EXPECT_EQ(area.Tip, QStringLiteral("Administrador de documentos electrónicos"));
    EXPECT_TRUE(f.Automatizacion().Esperando());
    // One tick: only the state query of the documents sent.
    f.Automatizacion().Ciclo();
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(f.Automatizacion().Log_Automatizacion().isEmpty())
        << f.Automatizacion().Log_Automatizacion().join(u'|').toStdString();
    EXPECT_EQ(f.dmOvln().mdstCompPendSII.RecordCount(), 1);
    // The menu item brings the window back, stops the timer and takes the icon away.
    f.itmAbrir->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(f.Automatizacion().Esperando());
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(area.Agregado);
    // The cycle listed the documents: the first tab shows them under its own captions.
    ConSusTitulos(TfrmOvalin::tbPendSII);
    ventanasprueba::Capturar(f, QStringLiteral("ovalin-tras-ciclo.png"));
}

// Without a notification area nothing could bring a hidden window back: it waits minimised, and restoring it stops
// the automation. A saved place of a maximised window does not keep an automation start from waiting minimised.
TEST_F(VentanaOvalinTest, WithoutANotificationAreaAutomationWaitsMinimised)
{
    {  // The window was last closed maximised: its place is saved so.
        TfrmOvalin& f = Ventana();
        f.showMaximized();
        QApplication::processEvents();
        f.close();
    }
    struct Linea {
        Linea() { SetCommandLine({"ovalin", "XXX", "XXX", "JUAN", "EMP01", "3054", "automatizar"}); }
        ~Linea() { SetCommandLine({"ovalin"}); }
    } linea;
    TfrmOvalin& f = Ventana();
    auto bandeja = std::make_unique<BandejaDePrueba>(false);
    BandejaDePrueba& area = *bandeja;
    f.TrayIcon()->SetBackend(std::move(bandeja));
    f.LeerAjustes = [] { return TAjustesAutomatizacion{true, QStringLiteral("00:00:30"), true, false, false, false}; };
    f.ConfigurarAutomatizacion();
    f.EsperaMinimizar = 0;
    f.showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.Automatizacion().Esperando(); }, 60000));
    auto* timer = f.findChild<QTimer*>(QStringLiteral("TimerAutomatizacion"));
    ASSERT_TRUE(timer);
    EXPECT_TRUE(f.Automatizacion().Esperando());
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(area.Agregado);
    f.setWindowState(f.windowState() & ~Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_FALSE(f.Automatizacion().Esperando());
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(f.isVisible());
}

// Each action of the customer, print, accepted and receipt tabs with no row ticked says why it did nothing (the
// destinations are not asked first); a state changed by hand names each ticked document, and an invoice, whose
// state follows its customer's answer, says why it kept its own.
TEST_F(VentanaOvalinTest, EachActionWithNothingTickedSaysWhyAndAStateChangeNamesEachDocument)
{
    Documento(5, "FAC", "A0001000000005", "33", "A", "", 1);
    TfrmOvalin& f = Ventana();
    using P = TfrmOvalin;
    int destinosPedidos = 0;
    f.ElegirDestinos = [&](TDestinoEnvio&) {
        ++destinosPedidos;
        return true;
    };
    const struct {
        P::TIndicePestana Pestana;
        QAction* Listar;
        QAction* Accion;
        QString Mensaje;
    } casos[] = {
        {P::tbPendCli, f.actActualizarCompPendCLI, f.actCambiarEstadoCLI, MensajeNingunEstadoCambiado},
        {P::tbPendCli, f.actActualizarCompPendCLI, f.actEnviarCli, MensajeNadaEnviadoCliente},
        {P::tbPendImp, f.actActualizarCompPendImp, f.actImprimirComp, MensajeNadaImpreso},
        {P::tbAceptCli, f.actActualizarCompAcept, f.actEnviarAceptados, MensajeNadaEnviadoCliente},
        {P::tbBoletas, f.actActualizarCompBoletas, f.actEnviarBoletas, MensajeNadaEnviadoCliente},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Accion->objectName().toStdString());
        f.pcFacturaElect->setCurrentIndex(c.Pestana);
        c.Listar->trigger();
        f.actUnSelectAll->trigger();
        Gui.Mensajes->Cajas.clear();
        Resultados.clear();
        c.Accion->setEnabled(true);
        c.Accion->trigger();
        EXPECT_EQ(Textos(), QStringList{c.Mensaje});
        EXPECT_TRUE(Resultados.isEmpty());
    }
    EXPECT_EQ(destinosPedidos, 0);

    // The invoice ticked, "Cambiar estado a: Aceptado": its line says why its state stays as it was.
    f.pcFacturaElect->setCurrentIndex(P::tbPendCli);
    f.actActualizarCompPendCLI->trigger();
    ASSERT_GT(Filas(P::tbPendCli), 0);
    f.actSelectAll->trigger();
    Gui.Mensajes->Cajas.clear();
    Resultados.clear();
    f.cbCambiarEstado->setCurrentText(QStringLiteral("Aceptado"));
    f.actCambiarEstadoCLI->trigger();
    ASSERT_EQ(Resultados.size(), 1);
    const QStringList lineas = Resultados.first();
    const auto linea = std::find_if(lineas.begin(), lineas.end(),
                                    [](const QString& l) { return l.contains(QStringLiteral("A0001000000005")); });
    ASSERT_NE(linea, lineas.end()) << lineas.join(u'|').toStdString();
    EXPECT_TRUE(linea->contains(QStringLiteral("No se cambió su estado"))) << linea->toStdString();
    EXPECT_EQ(Estado("A0001000000005", "ESTADO_CLI"), QString());
}

TEST_F(VentanaOvalinTest, ChooserAnswersItsOptionAndKeepsTheEditedDestination)
{
    TfrmOvalin& f = Ventana();
    f.actActualizarCompAcept->trigger();
    TdmOvln& dm = f.dmOvln();
    std::unique_ptr<TfrmSelectDestinosEnvio> v(TfrmAncestroInicialERP::Crear<TfrmSelectDestinosEnvio>(nullptr, dm));
    v->Mostrar();
    EXPECT_EQ(v->GetDestinoEnvio(), tdeCliente);  // accepted at once
    const TDestinoEnvio esperados[] = {tdeImpresion, tdeMail, tdeCliente, tdeTalonario};
    for (int i = 0; i < 4; ++i) {
        v->Opcion(i)->setChecked(true);
        EXPECT_EQ(v->GetDestinoEnvio(), esperados[i]) << i;
    }
    // The accepted list's one book, its destination edited in the grid.
    ASSERT_EQ(v->Grilla()->model()->rowCount(), 1);
    const QModelIndex destino = v->Grilla()->model()->index(0, 2);
    EXPECT_TRUE(v->Grilla()->model()->flags(destino) & Qt::ItemIsEditable);
    EXPECT_FALSE(v->Grilla()->model()->flags(v->Grilla()->model()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(v->Grilla()->model()->setData(destino, QStringLiteral("Impresora nueva")));
    v->actAceptar->trigger();
    EXPECT_EQ(v->ModalResult(), 1);
    dm.mdstTalonario.First();
    EXPECT_EQ(dm.mdstTalonario.FieldByName(QStringLiteral("Destino"))->AsString(), QStringLiteral("Impresora nueva"));
}

}  // namespace

TEST_F(VentanaOvalinTest, WithTheKeyboardSettingOnTheKeyboardFollowsTheFocusIntoATextField)
{
    using P = TfrmOvalin;
    // A user at the window (unattended, the window closes once shown).
    struct Atendida {
        Atendida() { SetModoDesatendido(false); }
        ~Atendida() { SetModoDesatendido(true); }
    } atendida;
    for (const bool ajuste : {false, true}) {
        SCOPED_TRACE(ajuste ? "setting on" : "setting off");
        TecladoInstalado instalado;
        TfrmOvalin& f = Ventana();
        f.TecladoConfigurado = [ajuste] { return ajuste; };
        ASSERT_TRUE(f.Mostrar());
        QApplication::setActiveWindow(&f);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f, 60000));
        f.pcFacturaElect->setCurrentIndex(P::tbPendCli);
        QApplication::processEvents();
        instalado.Teclado->Llamadas.clear();
        // A text field takes the focus: the text keyboard at the field's bottom-right corner.
        QLineEdit* desde = f.Pestanas[P::tbPendCli].NumeroDesde;
        desde->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), desde);
        const QPoint esquina = desde->mapToGlobal(QPoint(desde->width(), desde->height()));
        EXPECT_EQ(instalado.Teclado->Llamadas,
                  ajuste ? QStringList({QStringLiteral("Iniciar(%1 0 %2 0 P)").arg(esquina.y()).arg(esquina.x()),
                                        QStringLiteral("Fijo(0)")})
                         : QStringList());
        // The grid takes no text: the keyboard closes.
        instalado.Teclado->Llamadas.clear();
        f.Pestanas[P::tbPendCli].Grilla->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(instalado.Teclado->Llamadas, ajuste ? QStringList{QStringLiteral("Cerrar")} : QStringList());
        F.reset();
    }
}

TEST_F(VentanaOvalinTest, TheToolBarKeyboardPictureShowsTheKeyboardAndTheShortcutDialogStaysInItsMenu)
{
    TecladoInstalado instalado;
    TfrmOvalin& f = Ventana();
    ASSERT_TRUE(f.Mostrar());
    // The one button of the bar with the keyboard picture is the keyboard.
    QToolBar* barra = f.BarraUtiles();
    ASSERT_NE(barra, nullptr);
    QList<QAction*> conTeclado;
    for (QAction* a : barra->actions())
        if (a->isVisible() &&
            a->property("ImageIndex").toInt() == f.ActOnScreenKeyboard->property("ImageIndex").toInt())
            conTeclado << a;
    ASSERT_EQ(conTeclado, QList<QAction*>{f.ActOnScreenKeyboard});
    ventanasprueba::Capturar(f, QStringLiteral("ovalin-barra-teclado.png"));
    auto* boton = qobject_cast<QToolButton*>(barra->widgetForAction(f.ActOnScreenKeyboard));
    ASSERT_NE(boton, nullptr);
    EXPECT_FALSE(boton->icon().isNull());
    boton->click();
    ASSERT_EQ(instalado.Teclado->Llamadas.size(), 2) << instalado.Teclado->Llamadas.join(u'|').toStdString();
    EXPECT_TRUE(instalado.Teclado->Llamadas.first().startsWith(QStringLiteral("Iniciar(")));
    // Pressed again, it closes the keyboard.
    boton->click();
    EXPECT_EQ(instalado.Teclado->Llamadas.last(), QStringLiteral("Cerrar"));
    // In the "Ver" menu too.
    EXPECT_TRUE(f.actVerItemMenu->isVisible());
    // The shortcut dialog is still in the "Configuración" menu.
    auto* config = f.findChild<QMenu*>(QStringLiteral("dxBarConfig"));
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->actions().contains(f.actConfigurarTeclas));
    EXPECT_TRUE(f.actConfigurarTeclas->isVisible());
    EXPECT_TRUE(config->menuAction()->isVisible());
}
namespace {

// Started in automation mode the window goes out of view at once, behind its icon in the notification area, and the
// start-up's message loop leaves it there; "Abrir" brings it back.
TEST_F(VentanaOvalinTest, AutomationModeStartsHiddenBehindItsIconAndTheLoopLeavesItThere)
{
    TfrmOvalin& f = VentanaAutomatizada(true, false);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(Area->Agregado);
    EXPECT_TRUE(f.Automatizacion().Esperando());
    ASSERT_TRUE(Temporizador());
    EXPECT_TRUE(Temporizador()->isActive());
    EXPECT_EQ(f.MSNPopUpAut()->From, QStringLiteral("Comenzará la automatización"));
    CapturarPantalla(QStringLiteral("automatizacion-inicio.png"));
    // The start-up's loop shows a main form that is not visible, unless told not to.
    QTimer::singleShot(100, [] { Aplicacion().Terminate(0); });
    Aplicacion().Run();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.Automatizacion().Esperando());
    EXPECT_EQ(LineasLog().filter(QStringLiteral("la ventana oculta; se abre desde su icono")).size(), 1);
    f.itmAbrir->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.isVisible() && !Area->Agregado; }, 60000));
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(f.Automatizacion().Esperando());
    EXPECT_FALSE(Area->Agregado);
    // Without a window manager the platform reports its minimised state of before once the window shows again:
    // not the user's minimise, the window stays in view and the automation does not start again.
    f.setWindowState(f.windowState() | Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(f.windowState() & Qt::WindowMinimized); }, 60000));
    EXPECT_FALSE(f.Automatizacion().Esperando());
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.windowState() & Qt::WindowMinimized);
}

// After each cycle the window's footer and the icon's tip say what the cycle did, as counted in the database; the
// next cycle's counters are its own.
TEST_F(VentanaOvalinTest, EachAutomationCycleLeavesItsCountersInTheFooterAndTheIconTip)
{
    TfrmOvalin& f = VentanaAutomatizada(true, false);
    ASSERT_EQ(Estado("A0001000000002"), QStringLiteral("S"));
    f.Automatizacion().Ciclo();
    // The one document sent was asked for and accepted.
    const int aprobados =
        Scalar(*Con, QStringLiteral("SELECT COUNT(*) FROM GVA12DE WHERE N_COMP = 'A0001000000002' AND ESTADO_DE = 'A'"))
            .ToInt();
    ASSERT_EQ(aprobados, 1);
    ASSERT_TRUE(UltimoCiclo());
    const QString texto = UltimoCiclo()->text();
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Último ciclo automático ("))) << texto.toStdString();
    EXPECT_TRUE(texto.endsWith(QStringLiteral("): DTE aprobados: %1.").arg(aprobados))) << texto.toStdString();
    EXPECT_TRUE(Area->Tip.endsWith(texto)) << Area->Tip.toStdString();
    EXPECT_EQ(LineasLog().filter(texto).size(), 1);
    EXPECT_EQ(f.MSNPopUpAut()->Text, QStringLiteral("\r\nDTE aprobados: 1\r\n"));
    f.Automatizacion().Ciclo();
    EXPECT_TRUE(UltimoCiclo()->text().endsWith(QStringLiteral("): sin documentos para procesar.")))
        << UltimoCiclo()->text().toStdString();
    // Opened from the icon, the window shows the last cycle.
    f.itmAbrir->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(UltimoCiclo()->isVisible());
    CapturarPantalla(QStringLiteral("automatizacion-abrir-tras-ciclo.png"));
}

// A print run does not raise for a document it could not print: it lists it among its results. The cycle keeps each
// such document in the automation log, and "Abrir" shows them.
TEST_F(VentanaOvalinTest, ACyclesPrintFailuresAreShownWhenTheWindowIsOpenedFromTheIcon)
{
    ImpresionPreparada = true;
    TfrmOvalin& f = VentanaAutomatizada(true, true);
    f.Automatizacion().Ciclo();
    // Every document accepted waits for printing; none could be printed (the user has no certificate stored).
    const QStringList documentos = {"A0001000000002", "A0001000000003", "B0001000000001"};
    for (const QString& d : documentos)
        EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT CANT_IMP FROM GVA12 WHERE N_COMP = '%1'").arg(d)).ToInt(), 0)
            << d.toStdString();
    const QStringList fallasLog = LineasLog().filter(QStringLiteral("TAdministraCompElectCL_Imprimir.Enviar: "));
    ASSERT_EQ(fallasLog.size(), documentos.size()) << LineasLog().join(u'\n').toStdString();
    EXPECT_TRUE(UltimoCiclo()->text().contains(QStringLiteral("inconvenientes: 3")))
        << UltimoCiclo()->text().toStdString();
    EXPECT_TRUE(Resultados.isEmpty());
    // The icon's tip keeps the count whole within the characters a tip holds.
    EXPECT_TRUE(Area->Tip.endsWith(QStringLiteral("inconvenientes: 3."))) << Area->Tip.toStdString();
    EXPECT_LE(Area->Tip.size(), 127);
    // The next cycle fails on the same documents alike: counted for it, listed once.
    f.Automatizacion().Ciclo();
    EXPECT_TRUE(UltimoCiclo()->text().contains(QStringLiteral("inconvenientes: 3")))
        << UltimoCiclo()->text().toStdString();
    ASSERT_EQ(LineasLog().filter(QStringLiteral("TAdministraCompElectCL_Imprimir.Enviar: ")).size(),
              2 * documentos.size());
    CapturarPantalla(QStringLiteral("automatizacion-tras-ciclo.png"));
    f.itmAbrir->trigger();
    QApplication::processEvents();
    ASSERT_EQ(Resultados.size(), 1);
    const QStringList mostradas = Resultados.first();
    ASSERT_EQ(mostradas.size(), documentos.size()) << mostradas.join(u'|').toStdString();
    for (int i = 0; i < documentos.size(); ++i) {
        EXPECT_TRUE(mostradas[i].startsWith(ErrorAutomatizacionImpresion + QStringLiteral("\r\n(")))
            << mostradas[i].toStdString();
        EXPECT_TRUE(mostradas[i].contains(documentos[i])) << mostradas[i].toStdString();
        // The same failure the log holds.
        EXPECT_TRUE(fallasLog[i].contains(mostradas[i].mid(ErrorAutomatizacionImpresion.size() + 3).chopped(1)))
            << fallasLog[i].toStdString();
    }
    if (!qEnvironmentVariableIsEmpty("OVLN_CAPTURAS")) {
        // The picture of what the user meets: the lines in the window's own results display.
        f.PresentarResultados = nullptr;
        QTimer::singleShot(1500, [] {
            CapturarPantalla(QStringLiteral("automatizacion-abrir-inconvenientes.png"));
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        f.MostrarResultados(mostradas);
        QTest::qWait(2500);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &f && w->isVisible() && w != f.MSNPopUpAut())
                w->close();
    }
}

// One cycle mails and prints: its line and the icon's tip count both, as the database counts them (the print run
// does not take the mail run's count away).
TEST_F(VentanaOvalinTest, ACyclesMailsAndPrintsAreCountedTogether)
{
    ImpresionPreparada = true;
    EmisionFalsa = true;
    ConfigOvln().AutEnvioMail = true;
    ConfigOvln().RecepAutMails = false;
    TfrmOvalin& f = VentanaAutomatizada(true, true);
    f.Automatizacion().Ciclo();
    const int mails = Scalar(*Con, QStringLiteral("SELECT SUM(CANT_MAIL) FROM GVA12")).ToInt();
    const int impresos = Scalar(*Con, QStringLiteral("SELECT SUM(CANT_IMP) FROM GVA12")).ToInt();
    ASSERT_GT(mails, 0) << LineasLog().join(u'\n').toStdString();
    ASSERT_GT(impresos, 0) << LineasLog().join(u'\n').toStdString();
    EXPECT_EQ(Correos.size(), mails);
    ASSERT_TRUE(UltimoCiclo());
    const QString texto = UltimoCiclo()->text();
    EXPECT_TRUE(texto.contains(QStringLiteral("Mails enviados: %1").arg(mails))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("DTE impresos: "))) << texto.toStdString();
    // The icon's tip (cut at the platform's length) counts the mails too.
    EXPECT_TRUE(Area->Tip.contains(QStringLiteral("Mails enviados: %1").arg(mails))) << Area->Tip.toStdString();
}

// Where the window stays in view while the automation waits (no window manager), its first tab shows its list with
// its captions from the start, and after each cycle the documents as the cycle left them: one approved by the
// authority no longer shows as sent.
TEST_F(VentanaOvalinTest, InViewTheFirstTabShowsTheDocumentsAsTheLastCycleLeftThem)
{
    TfrmOvalin& f = VentanaAutomatizada(false, false, [] { return false; });
    (void)QTest::qWaitFor([&] { return Filas(TfrmOvalin::tbPendSII) > 0; }, 60000);
    ASSERT_TRUE(f.Automatizacion().Esperando());
    ASSERT_TRUE(f.isVisible());
    ASSERT_TRUE(f.Pestanas[TfrmOvalin::tbPendSII].Fuente->DataSet()->Active());
    ConSusTitulos(TfrmOvalin::tbPendSII);
    EXPECT_FALSE(Titulos(TfrmOvalin::tbPendSII).isEmpty());
    EXPECT_FALSE(f.Pestanas[TfrmOvalin::tbPendSII].Grilla->horizontalHeader()->isHidden());
    ASSERT_EQ(EstadosListados(TfrmOvalin::tbPendSII).value(QStringLiteral("A0001000000002")), QStringLiteral("S"));
    CapturarPantalla(QStringLiteral("automatizacion-en-vista-antes.png"));

    f.Automatizacion().Ciclo();
    ASSERT_EQ(Estado("A0001000000002"), QStringLiteral("A"));
    QApplication::processEvents();
    // The list as the database holds it now, with the user's three states ticked, its captions kept.
    const QMap<QString, QString> listados = EstadosListados(TfrmOvalin::tbPendSII);
    EXPECT_FALSE(listados.contains(QStringLiteral("A0001000000002")));
    for (auto it = listados.begin(); it != listados.end(); ++it)
        EXPECT_EQ(it.value(), Estado(it.key().toLatin1().constData())) << it.key().toStdString();
    EXPECT_EQ(listados.size(),
              Scalar(*Con, QStringLiteral("SELECT COUNT(*) FROM GVA12DE WHERE ESTADO_DE IN ('P', 'S', 'R')")).ToInt());
    ConSusTitulos(TfrmOvalin::tbPendSII);
    CapturarPantalla(QStringLiteral("automatizacion-en-vista-tras-ciclo.png"));
}

// Without a notification area the window waits minimised, and the log says so only when the desktop took it out of
// view; where nothing minimises it (no window manager) the log says it stays in view, and the window offers to stop
// the automation.
TEST_F(VentanaOvalinTest, WithoutANotificationAreaTheLogSaysWhereTheWindowReallyWaits)
{
    const QString minimizada = QStringLiteral("la ventana queda minimizada mientras la automatización espera");
    const QString aLaVista = QStringLiteral("la ventana queda a la vista mientras la automatización espera");
    for (const bool seMinimiza : {false, true}) {
        SCOPED_TRACE(seMinimiza);
        const QStringList antes = LineasLog();
        TfrmOvalin& f = VentanaAutomatizada(false, false, [seMinimiza] { return seMinimiza; });
        // The check of the window comes a moment after the start: on a loaded machine, later than the start's wait.
        (void)QTest::qWaitFor(
            [&] {
                const QStringList l = LineasLog().mid(antes.size());
                return !l.filter(minimizada).isEmpty() || !l.filter(aLaVista).isEmpty();
            },
            60000);
        const QStringList lineas = LineasLog().mid(antes.size());
        EXPECT_TRUE(f.Automatizacion().Esperando());
        EXPECT_TRUE(Temporizador()->isActive());
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(Area->Agregado);
        EXPECT_EQ(lineas.filter(minimizada).size(), seMinimiza ? 1 : 0) << lineas.join(u'\n').toStdString();
        EXPECT_EQ(lineas.filter(aLaVista).size(), seMinimiza ? 0 : 1) << lineas.join(u'\n').toStdString();
        auto* detener = f.findChild<QPushButton*>(QStringLiteral("btnDetenerAutomatizacion"));
        ASSERT_TRUE(detener);
        EXPECT_EQ(detener->isVisible(), !seMinimiza);
        if (!seMinimiza) {
            detener->click();
            QApplication::processEvents();
            EXPECT_FALSE(f.Automatizacion().Esperando());
            EXPECT_FALSE(Temporizador()->isActive());
            EXPECT_FALSE(f.windowState() & Qt::WindowMinimized);
            EXPECT_FALSE(detener->isVisible());
        }
        F.reset();
    }
    // A window manager that maps the minimised window normally at first has not brought it back for the user: it is
    // minimised again while the desktop still has its time (here longer than the test runs)...
    {
        TfrmOvalin& f = VentanaAutomatizada(
            false, false, [] { return true; }, 600000);
        f.setWindowState(f.windowState() & ~Qt::WindowMinimized);
        EXPECT_TRUE(QTest::qWaitFor([&] { return bool(f.windowState() & Qt::WindowMinimized); }, 60000));
        EXPECT_TRUE(f.Automatizacion().Esperando());
        F.reset();
    }
    // ...and once that time is over (the window's check came), a restore stops the automation.
    const QStringList antes = LineasLog();
    TfrmOvalin& f = VentanaAutomatizada(false, false, [] { return true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !LineasLog().mid(antes.size()).filter(minimizada).isEmpty(); }, 60000));
    f.setWindowState(f.windowState() & ~Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_FALSE(f.Automatizacion().Esperando());
}

}  // namespace
