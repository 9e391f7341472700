// Every window of the program on a 1366x768 screen, the smallest it is used on (offscreen, on the demo company): each
// window the main window's factory opens shows, runs modally and lies with its frame inside the screen's available
// area; so do the windows the main window opens itself (certificates, settings) and the receipts' document detail.
// A window placed where a user left it on a larger screen comes back inside. In each of them every key the window
// answers is listed once in its key dialog, and every listed key, pressed with the focus in one of its edits, reaches
// its action.

#include "admin/ventanas/ufrmCertificados.h"
#include "app/ufrmOvalin.h"
#include "admin/ventanas/ufrmConfiguracion.h"
#include "admin/ventanas/uAdminFoliosReglas.h"
#include "admin/ventanas/ufrmAdminTalonarios.h"
#include "environment/uInicializacion.h"
#include "books/ventanas/ufrmAncestroLibros.h"
#include "books/ventanas/uVentanasLibros.h"
#include "registry/ventanas/uVentanasRegistro.h"

#include "admin/udmOvln.h"
#include "controls/UCWDBGridJw.h"
#include "controls/core/DatasetTableModel.h"
#include "controls/core/GroupedTableModel.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Fields.h"

#include "DocumentosDemo.h"
#include "GuiPrueba.h"
#include "forms/UfrmConfigureKeysERP.h"
#include "forms/uFabricaVentanas.h"
#include "forms/udmConfigureKeys.h"
#include "data/uControlesKolvy.h"
#include "environment/uFabricasEntorno.h"
#include "forms/uShortcutToTextJW.h"
#include "forms/uQxKeyboard.h"
#include "foundation/uLogueoJW.h"
#include "dte/authority/uConfigConnectWS.h"
#include "foundation/uQxRadUtils.h"
#include "gui/uAdministraVentanas.h"
#include "ventanas/ufrmLogueoDulan.h"
#include "platform/services/ConnectionCipher.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QPainter>
#include <QTest>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace {

// The whole screen as a person sees it, into OVLN_CAPTURAS when it is set.
void CapturarPantalla(const QString& aNombre)
{
    const QString carpeta = qEnvironmentVariable("OVLN_CAPTURAS");
    if (carpeta.isEmpty())
        return;
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(carpeta + u'/' + aNombre);
}

struct EmpresaDemo : services::ICompany {
    QString Conexion;
    QString Name() override { return QStringLiteral("EMP01"); }
    QString DataDir() override { return QStringLiteral("EMP01"); }
    QString Id() override { return QStringLiteral("1"); }
    QString ConnectionString() override { return services::EncipherConnectionString(Conexion); }
};

struct UsuarioDemo : services::IUser {
    QString Name() override { return QStringLiteral("DEMO"); }
    QString Code() override { return QStringLiteral("D"); }
};

struct LogOnDemo : guiprueba::LogOnFalso {
    QString Conexion;
    std::shared_ptr<services::ICompany> ActiveCompany() override
    {
        auto e = std::make_shared<EmpresaDemo>();
        e->Conexion = Conexion;
        return e;
    }
    std::shared_ptr<services::IUser> ActiveUser() override { return std::make_shared<UsuarioDemo>(); }
};

// No on-screen keyboard program runs on this machine (the real ones are asked through the system-information
// service).
struct SinTeclados : IProgramasTeclado {
    bool Corriendo(const QString&) override { return false; }
    QString Parametros(const QString&) override { return QString(); }
    void Cerrar(const QString&) override {}
    void Iniciar(const QString&, const QString&) override {}
};

// What one window looked like once it showed.
struct Vista {
    QString Clase;
    QString Titulo;
    bool Modal = false;
    QRect Marco;
    QRect Area;
};

std::ostream& operator<<(std::ostream& o, const Vista& v)
{
    const QRect& m = v.Marco;
    return o << v.Clase.toStdString() << " \"" << v.Titulo.toStdString() << "\" " << m.x() << ',' << m.y() << ' '
             << m.width() << 'x' << m.height();
}

// The actions a key reaches: recorded and held there, so that nothing runs (no dialog, no closing).
class RegistroDeAtajos : public QObject {
public:
    RegistroDeAtajos() { qApp->installEventFilter(this); }
    QList<QAction*> Alcanzadas;

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override
    {
        if (aEvento->type() == QEvent::Shortcut)
            if (auto* a = qobject_cast<QAction*>(aObjeto)) {
                Alcanzadas << a;
                return true;
            }
        return QObject::eventFilter(aObjeto, aEvento);
    }
};

// Where a user leaves the focus: in the window's first edit that takes text (the window itself when it has none).
QWidget* EnfocarUnaEdicion(TfrmAncestroInicialERP& f)
{
    f.activateWindow();
    QApplication::setActiveWindow(&f);
    (void)QTest::qWaitForWindowActive(&f);
    QWidget* foco = &f;
    for (QLineEdit* e : f.findChildren<QLineEdit*>())
        if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && e->focusPolicy() != Qt::NoFocus) {
            foco = e;
            break;
        }
    foco->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    return QApplication::focusWidget() ? QApplication::focusWidget() : foco;
}

// Every action the window answers with a key is listed once in its key dialog, with that key and a description no
// other row has; every listed key of an enabled action, pressed with the focus in an edit, reaches that action and
// only it. Answers what went wrong, one line each.
QStringList RevisarTeclas(TfrmAncestroInicialERP& f)
{
    QStringList fallas;
    TConfigureKeys* keys = TConfigureKeys::DelEntorno();
    if (!keys)
        return {QStringLiteral("sin módulo de teclas")};
    TListaTeclas lista;
    lista.Llenar(f.ListasDeAcciones(), *keys, f.IDConfigKey());
    QMap<QAction*, int> veces;
    QMap<QString, QString> descripciones;
    for (const TFilaAccionTeclas& fila : lista.Filas) {
        ++veces[fila.Objeto.data()];
        if (descripciones.contains(fila.Descripcio))
            fallas << QStringLiteral("\"%1\" listada dos veces (%2, %3)")
                          .arg(fila.Descripcio, descripciones.value(fila.Descripcio), fila.Accion);
        descripciones.insert(fila.Descripcio, fila.Accion);
    }
    // What the window answers: its own actions with a key, reachable from anywhere in it.
    QList<QAction*> responde;
    for (QAction* a : f.findChildren<QAction*>())
        if (a->isVisible() && !a->shortcuts().isEmpty() &&
            (a->shortcutContext() == Qt::WindowShortcut || a->shortcutContext() == Qt::ApplicationShortcut) &&
            f.actions().contains(a))
            responde << a;
    for (QAction* a : responde) {
        const QString tecla = ShortCutToText(a->shortcut()[0]).trimmed();
        if (veces.value(a) != 1) {
            fallas << QStringLiteral("%1 (%2) listada %3 veces").arg(a->objectName(), tecla).arg(veces.value(a));
            continue;
        }
        for (const TFilaAccionTeclas& fila : lista.Filas)
            if (fila.Objeto == a && fila.Teclas != tecla)
                fallas << QStringLiteral("%1 listada con \"%2\", responde %3").arg(a->objectName(), fila.Teclas, tecla);
    }
    QWidget* foco = EnfocarUnaEdicion(f);
    f.ActualizarAcciones();
    RegistroDeAtajos registro;
    for (const TFilaAccionTeclas& fila : lista.Filas) {
        QAction* a = fila.Objeto.data();
        const auto tecla = TextToShortCut(fila.Teclas);
        if (!a || !tecla || !a->isEnabled() || !a->isVisible())
            continue;
        registro.Alcanzadas.clear();
        foco->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(f.windowHandle(), tecla->key(), tecla->keyboardModifiers());
        if (registro.Alcanzadas != QList<QAction*>{a}) {
            QStringList alcanzadas;
            for (QAction* x : registro.Alcanzadas)
                alcanzadas << x->objectName();
            QWidget* activa = QApplication::activeWindow();
            fallas << QStringLiteral("%1 con el foco en %2 (ventana activa %5): alcanza [%3], no %4")
                          .arg(fila.Teclas,
                               QString::fromLatin1(foco->metaObject()->className()) + u' ' + foco->objectName(),
                               alcanzadas.join(u','), fila.Accion,
                               activa ? QString::fromLatin1(activa->metaObject()->className()) : QStringLiteral("-"));
        }
    }
    return fallas;
}

class VentanasPantallaTest : public demo::BaseDemo {
protected:
    void SetUp() override
    {
        BaseDemo::SetUp();
        if (HasFatalFailure())
            return;
        Gui.SetUp();
        Servicio->Conexion = Odbc();
        TLogueoJw::SetLogOnFactory([this] { return Servicio; });
        // The windows take their keys from the company's shortcut table, as in the program.
        InstalarFabricaConfigureKeys();
        Gui.Entorno();
        if (TConfigureKeys* teclas = TConfigureKeys::DelEntorno()) {
            DbTeclas = std::make_unique<TCB4DataBaseJW>();
            DbTeclas->SetConnectionString(Odbc());
            DbTeclas->SetConnected(true);
            teclas->Conexion = [this]() -> TCB4DatabaseJW_SQL& { return *DbTeclas; };
        }
        Gui.Mensajes->EscribirSalida = false;
        // The signing certificate of the logged user for the demo's day (the book windows need one to open).
        Ejecutar(QStringLiteral("INSERT INTO GVA112 (ID_GVA112, USUARIO, CUIT_ENVIO, CLAVE, FECHA_DES, FECHA_HAS, "
                                "PUBLICADOA) VALUES (1, 'DEMO', '12345678-5', '', '20240101', '20241231', 'DEMO')"));
        InstalarProgramasTeclado(std::make_unique<SinTeclados>());
        Rad.SetHKCUPath(CarpetaConfig.path());
        Config = std::make_unique<TConfigOvln>(&Rad);
        RegistrarVentanasLibros();
        RegistrarVentanasRegistro();
        Dueno = std::make_unique<QMainWindow>();
        Dueno->setWindowTitle(QStringLiteral("Principal"));
        // As the program's main window opens maximised: over the whole area also where no window manager
        // maximises it (xvfb-run with QT_QPA_PLATFORM=xcb, for the pictures).
        Dueno->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        Dueno->showMaximized();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        OlvidarVentanas();
        InstalarProgramasTeclado(nullptr);
        Dueno.reset();
        Gui.TearDown();
        DbTeclas.reset();
        SetFabricaConfigureKeys(nullptr);
        BaseDemo::TearDown();
    }

    // Runs `aAbrir` and looks at every window of the program that shows meanwhile: its look is kept and
    // `aAlMostrar` decides what to do with it (by default it is closed).
    QList<Vista> Abrir(const std::function<void()>& aAbrir,
                       const std::function<void(TfrmAncestroInicialERP&)>& aAlMostrar = {})
    {
        QList<Vista> vistas;
        QSet<QWidget*> vistos;
        QTimer reloj;
        reloj.setInterval(10);
        QObject::connect(&reloj, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* f = qobject_cast<TfrmAncestroInicialERP*>(w);
                if (!f || !f->isVisible() || vistos.contains(f))
                    continue;
                vistos.insert(f);
                // Looked at once its showing steps are over (they may fill, grow and place it while events run).
                QTimer::singleShot(300, f, [&vistas, &aAlMostrar, f] {
                    CapturarPantalla(QString::fromLatin1(f->metaObject()->className()) + QStringLiteral("-") +
                                     f->windowTitle().simplified().replace(u' ', u'_') + QStringLiteral(".png"));
                    vistas << Vista{QString::fromLatin1(f->metaObject()->className()), f->windowTitle(),
                                    f->windowModality() == Qt::ApplicationModal, f->frameGeometry(), AreaDisponible(f)};
                    if (aAlMostrar)
                        aAlMostrar(*f);
                    else
                        f->close();
                });
            }
        });
        reloj.start();
        aAbrir();
        reloj.stop();
        return vistas;
    }

    guiprueba::MundoGui Gui;
    // The settings window's file (the program-wide one asks the system-information service).
    QTemporaryDir CarpetaConfig;
    TRadUtils Rad;
    std::unique_ptr<TConfigOvln> Config;
    std::shared_ptr<LogOnDemo> Servicio = std::make_shared<LogOnDemo>();
    std::unique_ptr<QMainWindow> Dueno;
    std::unique_ptr<TCB4DataBaseJW> DbTeclas;
};

void EsperarDentro(const Vista& v)
{
    EXPECT_EQ(v.Area, QRect(0, 0, 1366, 768)) << v;
    EXPECT_TRUE(v.Area.contains(v.Marco)) << v;
    // Centred on its owner (the maximised main window) unless it takes the whole screen.
    EXPECT_LE(qAbs(v.Marco.center().x() - v.Area.center().x()), 3) << v;
}

}  // namespace

TEST_F(VentanasPantallaTest, CadaVentanaDeLaFabricaSeMuestraModalYDentroDeLaPantalla)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1366, 768));
    struct Caso {
        TVentanaProceso Ventana;
        bool Centralizado;
        bool DJ3328;
        const char* Clase;
    };
    const Caso casos[] = {
        {TVentanaProceso::LibroVentas, false, false, "TfrmLibroVentas"},
        {TVentanaProceso::LibroVentas, false, true, "TfrmLibroVentas"},
        {TVentanaProceso::LibroDespacho, false, false, "TfrmLibroDespacho"},
        {TVentanaProceso::LibroBoletas, false, false, "TFrmLibroBoletas"},
        {TVentanaProceso::ReporteConsumoFolios, false, false, "TfrmReporteConsumoFoliosBoletas"},
        {TVentanaProceso::ReporteConsumoFolios, true, false, "TfrmReporteConsumoFoliosBoletas"},
        {TVentanaProceso::ResumenVentasDiarias, false, false, "TfrmResumenVentasDiarias"},
        {TVentanaProceso::ResumenVentasDiarias, true, false, "TfrmResumenVentasDiarias"},
        {TVentanaProceso::RegistroComprasVentas, false, false, "TfrmRegistroComprasVentas"},
        {TVentanaProceso::RegistroComprasVentas, true, false, "TfrmRegistroComprasVentas"},
        {TVentanaProceso::LibroConsolidado, false, false, "TfrmLibroConsolidado"},
        {TVentanaProceso::ConciliacionConsolidada, false, false, "TfrmSeleccionArchivosCSVConciliacion"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.Clase) + (c.Centralizado ? " consolidado" : "") + (c.DJ3328 ? " DJ" : ""));
        TPedidoVentana pedido;
        pedido.Padre = Dueno.get();
        pedido.Centralizado = c.Centralizado;
        pedido.EsDJ3328 = c.DJ3328;
        bool abierta = false;
        QStringList fallas;
        const auto teclas = [&fallas](TfrmAncestroInicialERP& f) {
            fallas = RevisarTeclas(f);
            f.close();
        };
        const QList<Vista> vistas = Abrir([&] { abierta = AbrirVentana(c.Ventana, pedido); }, teclas);
        EXPECT_TRUE(abierta);
        EXPECT_EQ(fallas, QStringList()) << fallas.join(u'\n').toStdString();
        QStringList cajas;
        for (const TCajaMensaje& m : Gui.Mensajes->Cajas)
            cajas << m.Texto;
        ASSERT_EQ(vistas.size(), 1) << cajas.join(u'|').toStdString();
        EXPECT_EQ(vistas[0].Clase, QString::fromLatin1(c.Clase));
        EXPECT_TRUE(vistas[0].Modal) << vistas[0];
        EsperarDentro(vistas[0]);
        // The window was closed and freed: nothing of it is left on the screen.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<TfrmAncestroInicialERP*>(w) && w->isVisible()) << w->windowTitle().toStdString();
    }
    EXPECT_EQ(Gui.Mensajes->Cajas.size(), 0u);
}

TEST_F(VentanasPantallaTest, LasVentanasDeLaPrincipalYElDetalleDeBoletasCabenEnLaPantalla)
{
    // The main window's own windows, opened as it opens them.
    for (const auto& abrir : std::initializer_list<std::function<void()>>{
             [this] {
                 std::unique_ptr<TfrmCertificados> v(TfrmAncestroInicialERP::Crear<TfrmCertificados>(
                     Dueno.get(), nullptr, [] { return QStringList{QStringLiteral("DEMO")}; }));
                 v->showModal();
             },
             [this] {
                 std::unique_ptr<TfrmConfiguracion> v(
                     TfrmAncestroInicialERP::Crear<TfrmConfiguracion>(Dueno.get(), nullptr, Config.get()));
                 v->showModal();
             },
             [this] {
                 db::Connection& con = Inicializacion().dbConnection();
                 std::unique_ptr<TfrmAdminTalonarios> v(TfrmAncestroInicialERP::Crear<TfrmAdminTalonarios>(
                     Dueno.get(), &con, LeerConfigAdminFolios(con, true)));
                 v->showModal();
             }}) {
        QStringList fallas;
        const QList<Vista> vistas = Abrir(abrir, [&fallas](TfrmAncestroInicialERP& f) {
            fallas = RevisarTeclas(f);
            f.close();
        });
        ASSERT_EQ(vistas.size(), 1);
        EXPECT_TRUE(vistas[0].Modal) << vistas[0];
        EsperarDentro(vistas[0]);
        EXPECT_EQ(fallas, QStringList()) << vistas[0] << '\n' << fallas.join(u'\n').toStdString();
    }

    // The receipts book's "Consultar documentos": its detail window over the book.
    TPedidoVentana pedido;
    pedido.Padre = Dueno.get();
    QStringList fallas;
    const QList<Vista> vistas = Abrir([&] { AbrirVentana(TVentanaProceso::LibroBoletas, pedido); },
                                      [&fallas](TfrmAncestroInicialERP& f) {
                                          auto* libro = qobject_cast<TfrmAncestroLibros*>(&f);
                                          if (!libro) {
                                              fallas = RevisarTeclas(f);
                                              f.close();
                                              return;
                                          }
                                          QTimer::singleShot(0, &f, [&f, libro] {
                                              libro->actConsultarComp->trigger();
                                              f.close();
                                          });
                                      });
    EXPECT_EQ(fallas, QStringList()) << fallas.join(u'\n').toStdString();
    ASSERT_EQ(vistas.size(), 2);
    EXPECT_EQ(vistas[1].Titulo, QStringLiteral("Detalle de documentos"));
    for (const Vista& v : vistas) {
        EXPECT_TRUE(v.Modal) << v;
        EsperarDentro(v);
    }
}

TEST_F(VentanasPantallaTest, UnaPosicionGuardadaFueraDeLaPantallaVuelveAEntrar)
{
    // Where the user left the settings window on a larger screen: right of and below this one.
    const QString carpeta = QStringLiteral("1/TfrmConfiguracion/");
    TRadUtils& rad = *RadUtils();
    for (const auto& [clave, valor] : {std::pair{"Left", 1700}, {"Top", 900}, {"Width", 700}, {"Height", 500}})
        rad.WriteInt(carpeta, QStringLiteral("Form.ini"), QStringLiteral("DEMO"), QString::fromLatin1(clave), valor,
                     ptHKLM);
    rad.WriteInt(carpeta, QStringLiteral("Form.ini"), QStringLiteral("DEMO"), QStringLiteral("WindowState"), 0, ptHKLM);
    rad.WriteBool(carpeta, QStringLiteral("Form.ini"), QStringLiteral("DEMO"), QStringLiteral("Exists"), true, ptHKLM);
    const QList<Vista> vistas = Abrir([this] {
        std::unique_ptr<TfrmConfiguracion> v(
            TfrmAncestroInicialERP::Crear<TfrmConfiguracion>(Dueno.get(), nullptr, Config.get()));
        v->showModal();
    });
    ASSERT_EQ(vistas.size(), 1);
    EXPECT_TRUE(vistas[0].Area.contains(vistas[0].Marco)) << vistas[0];
    // Brought in as little as needed: against the right and bottom edges, its size kept.
    EXPECT_EQ(vistas[0].Marco.right(), vistas[0].Area.right()) << vistas[0];
    EXPECT_EQ(vistas[0].Marco.bottom(), vistas[0].Area.bottom()) << vistas[0];
}

TEST_F(VentanasPantallaTest, LaVentanaPrincipalYElIngresoTactil)
{
    // The main window as the program opens it on the demo company: inside the screen, its first tab listed.
    std::unique_ptr<TfrmOvalin> f(TfrmAncestroInicialERP::Crear<TfrmOvalin>(nullptr));
    f->LeerAjustes = [] { return TAjustesAutomatizacion{}; };
    f->AbrirArchivo = [](const QString&) {};
    ASSERT_TRUE(f->Mostrar());
    // Maximised by its own geometry as it shows, before any platform or window manager acts on the state (none
    // does under a bare X server): the windows centred on it open at the screen's centre, not at its corner.
    EXPECT_TRUE(f->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(f->size(), AreaDisponible(f.get()).size());
    EXPECT_LE(f->frameGeometry().topLeft().manhattanLength(), 4);
    QApplication::processEvents();
    EXPECT_TRUE(AreaDisponible(f.get()).contains(f->frameGeometry()));
    EXPECT_TRUE(f->Pestanas[TfrmOvalin::tbPendSII].Fuente->DataSet()->Active());
    {
        // Every shown column is as wide as its caption, as the window's theme draws it.
        TDBGridJw* grilla = f->Pestanas[TfrmOvalin::tbPendSII].Grilla;
        QHeaderView* titulos = grilla->horizontalHeader();
        for (int c = 0; c < grilla->model()->columnCount(); ++c) {
            if (grilla->isColumnHidden(c))
                continue;
            const QString titulo = grilla->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_GE(titulos->sectionSize(c), titulos->sectionSizeHint(c)) << titulo.toStdString();
        }
    }
    // The first load shows the values: the grid's own painter writes the memo texts and the receiver's "Si"/"No"
    // (the window's theme, applied after that load, leaves it), never "(MEMO)" or 1/0.
    TDBGridJw* g = f->Pestanas[TfrmOvalin::tbPendSII].Grilla;
    QStyleOptionViewItem opcion;
    opcion.rect = QRect(0, 0, 200, 24);
    int pintadas = 0, documentos = 0;
    for (int fila = 0; fila < g->model()->rowCount() && pintadas == 0; ++fila)
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            const TField* campo = g->Modelo()->FieldOfColumn(c);
            const QModelIndex i = g->model()->index(fila, c);
            if (!campo || i.data(GroupedTableModel::ClaseFilaRole).toInt() != GroupedTableModel::cfDato ||
                (campo->FieldName().compare(QLatin1String("RECIBE_DE"), Qt::CaseInsensitive) != 0 &&
                 !dynamic_cast<const TMemoField*>(campo)))
                continue;
            // An empty text column is left to the grid, which shows it empty.
            EXPECT_NE(i.data().toString().toUpper(), QStringLiteral("(MEMO)")) << campo->FieldName().toStdString();
            if (!i.data(Qt::EditRole).isValid() &&
                campo->FieldName().compare(QLatin1String("DOCUMENTO"), Qt::CaseInsensitive) != 0)
                continue;
            QImage lienzo(opcion.rect.size(), QImage::Format_RGB32);
            lienzo.fill(Qt::white);
            QPainter pintor(&lienzo);
            EXPECT_TRUE(g->DibujoCelda()(g, pintor, opcion, i)) << campo->FieldName().toStdString();
            pintor.end();
            // "Documento" says what the document is: its type's name, or its type code where the types table does
            // not name it (the demo company's has no names), never an empty cell.
            if (campo->FieldName().compare(QLatin1String("DOCUMENTO"), Qt::CaseInsensitive) == 0) {
                int tinta = 0;
                for (int y = 0; y < lienzo.height(); ++y)
                    for (int x = 0; x < lienzo.width(); ++x)
                        tinta += qGray(lienzo.pixel(x, y)) < 128;
                EXPECT_GT(tinta, 10) << "fila " << fila;
                ++documentos;
            }
            ++pintadas;
        }
    EXPECT_GT(pintadas, 0);
    EXPECT_GT(documentos, 0);
    // (The test's message service is unattended: the main window closes once shown, so its picture is its own.)
    if (const QString carpeta = qEnvironmentVariable("OVLN_CAPTURAS"); !carpeta.isEmpty())
        f->grab().save(carpeta + QStringLiteral("/TfrmOvalin.png"));
    // Made small, its status bar's panels share the width side by side, none over another.
    f->showNormal();
    f->resize(480, 320);
    // (The window is closed by then, so its bar is not laid out again: what each panel asks of the width is
    // checked.) The four panels fit side by side in the bar: each asks at most a quarter of it.
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(f->PanelEstado(i)->minimumWidth() * 4, f->statusBar()->width()) << i;
    if (const QString carpeta = qEnvironmentVariable("OVLN_CAPTURAS"); !carpeta.isEmpty())
        f->grab().save(carpeta + QStringLiteral("/TfrmOvalin-480x320.png"));
    f.reset();

    // The touch login over the whole screen, its keyboard shown.
    TfrmLogueoDulan login(true);
    login.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    login.show();
    QApplication::processEvents();
    EXPECT_FALSE(login.imgProductLogo->isVisible());
    CapturarPantalla(QStringLiteral("TfrmLogueoDulan.png"));
}
