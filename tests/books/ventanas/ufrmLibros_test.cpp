// The book windows offscreen on the demo company's March 2024 (its electronic documents accepted): the sales book
// generated with no selection, listed, sent and followed (an authority double that takes the book and accepts it),
// its XML and its documents; an adjustment with a document chosen by hand and marked "Eliminar"; the detail window's
// Cancel; the sworn statement of the single-process menu; the dispatch-guide book; the receipts book; the errors
// window's module program; a stored book's documents saved as a text file and printed as PDF by the component
// printer (read back with pdftotext). Pictures go to OVLN_CAPTURAS when it is set.

#include "books/udmLibroVentas.h"
#include "books/ventanas/uListasLookup.h"
#include "books/ventanas/uVentanasLibros.h"
#include "books/ventanas/ufrmComprobantesConErrores.h"
#include "books/ventanas/ufrmComprobantesGen.h"
#include "books/ventanas/ufrmDetalleComprobantes.h"
#include "books/ventanas/ufrmLibroBoletas.h"
#include "books/ventanas/ufrmLibroDespacho.h"
#include "books/ventanas/ufrmLibroVentas.h"

#include "AutoridadLibrosFalsa.h"
#include "OtraCorridaConBloqueo.h"
#include "CertificadoLibros.h"
#include "DocumentosDemo.h"
#include "GuiPrueba.h"
#include "LectoresArchivos.h"
#include "RechazoAlSalir.h"
#include "RespuestasDialogos.h"
#include "../../dte/ValidacionXml_support.h"
#include "controls/UCWCalenPopJw.h"
#include "controls/UCWDBCombos.h"
#include "controls/UCWDBGridJw.h"
#include "controls/UCWMaskEdit.h"
#include "controls/UCWNumEdit.h"
#include "controls/UCWPeriod.h"
#include "controls/uPieGrillaJw.h"
#include "controls/core/DatasetTableModel.h"
#include "controls/core/GroupedTableModel.h"
#include "controls/core/UCWCalenPopJwReglas.h"
#include "controls/uControlesEntorno.h"
#include "data/uControlesKolvy.h"
#include "dte/signature/uCertificadoActivo.h"
#include "environment/uFabricasEntorno.h"
#include "forms/udmConfigureKeys.h"
#include "forms/UFrmLog.h"
#include "forms/UfrmConfigureKeysERP.h"
#include "foundation/UEdicion.h"
#include "foundation/uFormato.h"
#include "foundation/uLogueoJW.h"
#include "platform/dataset/DataSet.h"
#include "platform/db/Recordset.h"
#include "platform/print/PrintServer_support.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/services/ConnectionCipher.h"
#include "printing/ventanas/uPrintingSystemReportJW.h"
#include "printing/ventanas/ufrmAncestroImpresionERP.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QToolBar>
#include <QTableWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using guiprueba::Capturar;
using guiprueba::MontoPie;
using guiprueba::MundoGui;

QByteArray Leer(const QString& Archivo)
{
    QFile f(Archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using librosprueba::AutoridadFalsa;

// A guide list as the user reads it: every shown column under its caption, no cell "(MEMO)".
void ConTitulosDeGuias(TDBGridJw& Grilla)
{
    static const QStringList titulos = {
        QStringLiteral("Folio Documento"), QStringLiteral("Fecha"),  QStringLiteral("Cliente"),
        QStringLiteral("Razón Social"),    QStringLiteral("R.U.T."), QStringLiteral("Monto Total"),
        QStringLiteral("Tipo Guía"),       QStringLiteral("Estado"), QStringLiteral("Tipo de traslado")};
    const QAbstractItemModel* m = Grilla.model();
    QStringList vistos;
    for (int c = 0; c < m->columnCount(); ++c) {
        const TField* f = Grilla.Modelo()->FieldOfColumn(c);
        if (Grilla.isColumnHidden(c) || !f ||
            f->FieldName().compare(QLatin1String("Seleccionado"), Qt::CaseInsensitive) == 0 ||
            f->FieldName().compare(QLatin1String("CORRECCION"), Qt::CaseInsensitive) == 0)
            continue;
        const QString titulo = m->headerData(c, Qt::Horizontal).toString();
        vistos << titulo;
        EXPECT_TRUE(titulos.contains(titulo)) << titulo.toStdString() << " (" << f->FieldName().toStdString() << ")";
        for (int r = 0; r < m->rowCount(); ++r)
            EXPECT_NE(m->index(r, c).data().toString().toUpper(), QStringLiteral("(MEMO)")) << titulo.toStdString();
    }
    EXPECT_TRUE(vistos.contains(QStringLiteral("Tipo Guía"))) << vistos.join(u'|').toStdString();
    EXPECT_TRUE(vistos.contains(QStringLiteral("Folio Documento"))) << vistos.join(u'|').toStdString();
}

// Chooses in a lookup combo as the user does: the text selected, the code typed, Enter; while the list is open the
// keys reach it (the open list holds the keyboard), as on a desktop.
void Elegir(TDBLookupComboBoxJw* Combo, const QString& Codigo)
{
    Combo->setFocus();
    Combo->selectAll();
    const auto destino = [Combo]() -> QWidget* {
        return Combo->ListVisible() ? static_cast<QWidget*>(Combo->DataList()->Vista()) : Combo;
    };
    for (const QChar c : Codigo)
        QTest::keyClick(destino(), c.toLatin1());
    QTest::keyClick(destino(), Qt::Key_Return);
}

// Every amount cell of a document grid (the grid's rows read back) shows its document's amount in the mask: the
// texts seen, at least one.
QStringList ImportesEnMascara(TDBGridJw& Grilla, const QString& Mascara)
{
    QStringList vistos;
    const QAbstractItemModel* m = Grilla.model();
    const TDataSet* d = Grilla.Modelo()->DataSource()->DataSet();
    for (int c = 0; c < m->columnCount(); ++c) {
        const TField* f = Grilla.Modelo()->FieldOfColumn(c);
        if (!f || Grilla.isColumnHidden(c) || !f->FieldName().startsWith(QLatin1String("importe"), Qt::CaseInsensitive))
            continue;
        for (int r = 0; r < m->rowCount(); ++r) {
            const QVariant fila = m->index(r, c).data(GroupedTableModel::FilaFuenteRole);
            const int fuente = fila.isValid() ? fila.toInt() : r;
            if (fuente < 0)
                continue;
            const QString texto = m->index(r, c).data().toString();
            EXPECT_EQ(texto, FormatFloat(Mascara, d->ValueAt(fuente, f).ToDouble()))
                << f->FieldName().toStdString() << " row " << r;
            vistos << texto;
        }
    }
    EXPECT_FALSE(vistos.isEmpty()) << Grilla.objectName().toStdString();
    return vistos;
}

// The documents-with-errors window's grid as a person reads it: each reason a group row ("Motivo: ..."), open over
// its documents ("T_COMP N_COMP"); the reason is the group's caption, not a column of its rows.
QMap<QString, QStringList> GruposDeErrores(TfrmComprobantesConErrores& w)
{
    QMap<QString, QStringList> enGrilla;
    TDBGridJw* grilla = w.grdComprobantes;
    EXPECT_TRUE(grilla->Agrupada());
    GroupedTableModel* g = grilla->Agrupacion();
    const TDataSet* errores = grilla->Modelo()->DataSource()->DataSet();
    const TField* tcomp = errores ? errores->FindField(QStringLiteral("T_COMP")) : nullptr;
    const TField* ncomp = errores ? errores->FindField(QStringLiteral("N_COMP")) : nullptr;
    if (!g || !tcomp || !ncomp) {
        ADD_FAILURE() << "the errors grid is not grouped over its documents";
        return enGrilla;
    }
    QString grupo;
    for (int r = 0; r < g->rowCount(); ++r) {
        if (g->ClaseFila(r) == GroupedTableModel::cfGrupo) {
            const QString titulo = g->index(r, 0).data().toString();
            EXPECT_TRUE(titulo.startsWith(QStringLiteral("Motivo: "))) << titulo.toStdString();
            grupo = titulo.mid(8);
            EXPECT_TRUE(g->Expandido(r)) << titulo.toStdString();
            enGrilla[grupo];
        } else if (g->ClaseFila(r) == GroupedTableModel::cfDato) {
            EXPECT_FALSE(grupo.isEmpty()) << "a document before any reason";
            const int f = g->FilaFuente(r);
            enGrilla[grupo] << errores->ValueAt(f, tcomp).ToString().trimmed() + u' ' +
                                   errores->ValueAt(f, ncomp).ToString().trimmed();
        }
    }
    const int motivo = g->ColumnaDeCampo(QStringLiteral("Motivo"));
    EXPECT_GE(motivo, 0);
    EXPECT_TRUE(motivo < 0 || grilla->isColumnHidden(motivo));
    return enGrilla;
}

class VentanasLibros : public demo::BaseDemo {
protected:
    void SetUp() override
    {
        BaseDemo::SetUp();
        if (HasFatalFailure())
            return;
        Gui.SetUp();
        // The windows take their keys from the company's shortcut table, as in the program (the demo's has no row:
        // each window answers the keys it was built with).
        InstalarFabricaConfigureKeys();
        Gui.Entorno();
        if (TConfigureKeys* teclas = TConfigureKeys::DelEntorno()) {
            DbTeclas = std::make_unique<TCB4DataBaseJW>();
            DbTeclas->SetConnectionString(Odbc());
            DbTeclas->SetConnected(true);
            teclas->Conexion = [this]() -> TCB4DatabaseJW_SQL& { return *DbTeclas; };
        }
        Gui.Mensajes->EscribirSalida = false;
        Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A' WHERE ESTADO_DE = 'P'"));
        Ejecutar(QStringLiteral("UPDATE STA14DE SET ESTADO_DE = 'A' WHERE ESTADO_DE = 'P'"));
        Contexto.Conexion = &Conexion();
        Contexto.Certificado = &Certificado;
        Contexto.DatosEmisor.CUIT = QStringLiteral("76543210-3");
        Contexto.DatosEmisor.FecInsDE = EncodeDate(2014, 8, 22);
        Contexto.DatosEmisor.ResSII = 80;
        Contexto.CrearEnvio = [this]() -> std::unique_ptr<IEnvioLibros> {
            auto a = std::make_unique<AutoridadFalsa>();
            a->Subidos = Subidos;
            Subidos += 10;
            return a;
        };
        Contexto.AbrirArchivo = [this](const QString& a) { Abiertos << a; };
        Contexto.Edicion = &Mascaras;
        Contexto.EjecutarModal = [this](TfrmAncestroInicialERP& f) {
            f.Mostrar();
            QApplication::processEvents();
            return AlAbrir ? AlAbrir(f) : 2;
        };
    }
    void TearDown() override
    {
        Gui.TearDown();
        DbTeclas.reset();
        SetFabricaConfigureKeys(nullptr);
        BaseDemo::TearDown();
    }

    QStringList Cajas()
    {
        QStringList t;
        for (const TCajaMensaje& c : Gui.Mensajes->Cajas)
            t << c.Texto;
        Gui.Mensajes->Cajas.clear();
        return t;
    }
    QString Texto(const QString& Sql)
    {
        auto rs = Conexion().OpenRecordset(Sql);
        return rs->Eof() ? QString() : rs->Fields(0).Value().ToString().trimmed();
    }

    template <class V, class... A> std::unique_ptr<V> Abrir(A&&... Args)
    {
        std::unique_ptr<V> v(TfrmAncestroInicialERP::Crear<V>(nullptr, Contexto, std::forward<A>(Args)...));
        v->Mostrar();
        QApplication::processEvents();
        return v;
    }

    static void Periodo(TfrmAncestroLibros& v, int Mes, int MesHasta = 0)
    {
        v.deDesdePeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(2024, Mes, 1)));
        v.deHastaPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(2024, MesHasta ? MesHasta : Mes, 1)));
        v.edtDesdeFechaLibro->SetDateTime(Variant::FromDateTime(EncodeDate(2024, Mes, 1)));
        v.edtHastaFechaLibro->SetDateTime(Variant::FromDateTime(EncodeDate(2024, MesHasta ? MesHasta : Mes, 1)));
    }

    // Ticks (or unticks) every row of the book list.
    static void MarcarLibros(TfrmAncestroLibros& v)
    {
        TDataSet* l = v.DataModule().Libros();
        for (l->First(); !l->Eof(); l->Next()) {
            l->Edit();
            l->FieldByName(QStringLiteral("Seleccionado"))->SetAsBoolean(true);
            l->Post();
        }
    }

    static void Marcar(TfrmDetalleComprobantes& d, const QString& NComp, const QString& Correccion = QString())
    {
        TDataSet* o = d.grdComp->Modelo()->DataSource()->DataSet();
        ASSERT_TRUE(o && o->Locate(QStringLiteral("n_comp"), NComp)) << NComp.toStdString();
        o->Edit();
        o->FieldByName(QStringLiteral("Seleccionado"))->SetAsBoolean(true);
        if (!Correccion.isEmpty())
            o->FieldByName(QStringLiteral("CORRECCION"))->SetAsString(Correccion);
        o->Post();
    }

    // The installation's masks: amounts with two decimals (an installation in pesos has none), so that an amount
    // shown in them cannot be a raw number or the usual format by chance.
    const TEdicion Mascaras{QStringLiteral("dd/mm/yyyy"),
                            TFormatos::Formatear(14, 2),
                            TFormatos::Formatear(14, 2),
                            TFormatos::Formatear(14, 2),
                            TFormatos::Formatear(14, 2),
                            TFormatos::Formatear(14, 2),
                            TFormatos::Formatear(14, 2),
                            QString(),
                            99999999999.99,
                            99999999999.99,
                            99999999999.99,
                            99999999999.99,
                            99999999999.99,
                            99999999999.99,
                            0};
    MundoGui Gui;
    std::unique_ptr<TCB4DataBaseJW> DbTeclas;
    CertificadoLibros Consulta;
    TCertificadoActivo Certificado{Consulta, QStringLiteral("ANA"), true, false};
    TContextoLibros Contexto;
    int Subidos = 0;
    QStringList Abiertos;
    std::function<int(TfrmAncestroInicialERP&)> AlAbrir;
};

}  // namespace

TEST_F(VentanasLibros, LibroDeVentasGeneradoEnviadoYAceptado)
{
    auto v = Abrir<TfrmLibroVentas>(false);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Información electrónica de ventas"));
    EXPECT_FALSE(v->gbDestinoArchivos->isVisible());
    Periodo(*v, 3);
    EXPECT_EQ(v->actConsultarComp->text(), QStringLiteral("Consultar documentos"));
    ASSERT_TRUE(v->actGenerarLibro->isEnabled());  // a monthly total needs no selection
    Capturar(*v, QStringLiteral("TfrmLibroVentas-generacion.png"));
    v->actGenerarLibro->trigger();
    EXPECT_EQ(Cajas(), QStringList{QStringLiteral("Libro generado. Envíe la información al SII desde la solapa "
                                                  "\"Consulta de libros generados\".")});
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM GVA114 WHERE TIPO_LIBRO = 'Mensual'")), QStringLiteral("1"));

    v->pcLibros->setCurrentWidget(v->tsPendientes);
    v->actConsultarLibro->trigger();
    TDataSet* libros = v->DataModule().Libros();
    ASSERT_TRUE(libros);
    ASSERT_EQ(libros->RecordCount(), 1);
    EXPECT_EQ(libros->FieldByName(QStringLiteral("DescEstado"))->AsString(), QStringLiteral("Pendiente"));
    EXPECT_TRUE(v->actEnvRecSII->isEnabled());
    Capturar(*v, QStringLiteral("TfrmLibroVentas-consulta-pendiente.png"));

    // Sent, then followed: one line each time, in a message box.
    MarcarLibros(*v);
    v->actEnvRecSII->trigger();
    QStringList cajas = Cajas();
    ASSERT_EQ(cajas.size(), 1);
    EXPECT_TRUE(cajas[0].startsWith(QStringLiteral("Libro "))) << cajas[0].toStdString();
    MarcarLibros(*v);
    v->actEnvRecSII->trigger();
    Cajas();
    libros = v->DataModule().Libros();
    EXPECT_EQ(libros->FieldByName(QStringLiteral("DescEstado"))->AsString(), QStringLiteral("Aceptado"));
    Capturar(*v, QStringLiteral("TfrmLibroVentas-consulta-aceptado.png"));

    // The XML button writes the stored book, which validates.
    v->ConsultarXML();
    ASSERT_EQ(Abiertos.size(), 1);
    EXPECT_EQ(pruebas::ErroresEsquema(Leer(Abiertos[0]), QStringLiteral("LibroCV_v10.xsd")), QString());

    // "Documentos": the book's documents with their count and sums.
    AlAbrir = [&](TfrmAncestroInicialERP& f) {
        auto& gen = dynamic_cast<TfrmComprobantesGen&>(f);
        EXPECT_GT(gen.grdComp->Modelo()->rowCount(), 0);
        EXPECT_TRUE(gen.grdComp->Agrupada());
        QStringList pie;
        for (int c = 0; c < gen.grdComp->Modelo()->columnCount(); ++c)
            pie << gen.grdComp->TextoPie(c);
        EXPECT_TRUE(pie.contains(QStringLiteral("Documentos: %1").arg(gen.grdComp->Modelo()->rowCount())))
            << pie.join(u'|').toStdString();
        EXPECT_TRUE(pie.join(u'|').contains(QStringLiteral("$ "))) << pie.join(u'|').toStdString();
        EXPECT_TRUE(v->FiltroLibro().EsConsultaDeDocumentos());
        Capturar(gen, QStringLiteral("TfrmComprobantesGen.png"));
        return 1;
    };
    v->DocumentosDelLibro();
    EXPECT_FALSE(v->FiltroLibro().EsConsultaDeDocumentos());

    // An adjustment: "Seleccionar documentos", nothing to generate until a document is chosen by hand; Cancel
    // chooses nothing; Accept keeps the chosen document with its correction.
    v->pcLibros->setCurrentWidget(v->tsGenerar);
    v->rgxTipoEnvio->SetIndice(1);
    EXPECT_EQ(v->actConsultarComp->text(), QStringLiteral("Seleccionar documentos"));
    EXPECT_FALSE(v->actGenerarLibro->isEnabled());
    const QString documento = QStringLiteral("A0300100000301");
    AlAbrir = [&](TfrmAncestroInicialERP& f) {
        auto& d = dynamic_cast<TfrmDetalleComprobantes&>(f);
        d.RefrescarDatos();
        Marcar(d, documento, QStringLiteral("Eliminar"));
        d.AgregarSeleccionados();
        EXPECT_EQ(d.grdCompSelec->Modelo()->rowCount(), 1);
        // The chosen grid heads its correction as the offered grid does.
        const int correccion = d.grdCompSelec->Agrupacion()->ColumnaDeCampo(QStringLiteral("CORRECCION"));
        EXPECT_GE(correccion, 0);
        if (correccion >= 0) {
            EXPECT_EQ(d.grdCompSelec->Agrupacion()->headerData(correccion, Qt::Horizontal).toString(),
                      QStringLiteral("Corrección"));
        }
        d.Cancelar();
        return 2;
    };
    v->actConsultarComp->trigger();
    EXPECT_FALSE(v->DataModule().ComprobantesSeleccionados());
    EXPECT_FALSE(v->actGenerarLibro->isEnabled());
    AlAbrir = [&](TfrmAncestroInicialERP& f) {
        auto& d = dynamic_cast<TfrmDetalleComprobantes&>(f);
        d.RefrescarDatos();
        Marcar(d, documento, QStringLiteral("Eliminar"));
        d.AgregarSeleccionados();
        Capturar(d, QStringLiteral("TfrmDetalleComprobantesVtas-ajuste.png"));
        d.Aceptar();
        return 1;
    };
    v->actConsultarComp->trigger();
    ASSERT_TRUE(v->actGenerarLibro->isEnabled());
    v->actGenerarLibro->trigger();
    EXPECT_EQ(Cajas().size(), 1);
    EXPECT_EQ(Texto(QStringLiteral("SELECT CORRECCION FROM GVA115 JOIN GVA114 ON GVA114.ID_GVA114 = GVA115.ID_GVA114 "
                                   "WHERE TIPO_ENVIO = 'Ajuste' AND N_COMP = 'A0300100000301'")),
              QStringLiteral("Eliminar"));

    // A second adjustment, then both sent at once: their lines in the results window, no message box (the
    // accepted monthly book gives no line).
    AlAbrir = [&](TfrmAncestroInicialERP& f) {
        auto& d = dynamic_cast<TfrmDetalleComprobantes&>(f);
        d.RefrescarDatos();
        Marcar(d, QStringLiteral("A0300100000302"), QStringLiteral("Eliminar"));
        d.AgregarSeleccionados();
        d.Aceptar();
        return 1;
    };
    v->actConsultarComp->trigger();
    ASSERT_TRUE(v->actGenerarLibro->isEnabled());
    v->actGenerarLibro->trigger();
    EXPECT_EQ(Cajas().size(), 1);
    v->pcLibros->setCurrentWidget(v->tsPendientes);
    v->actConsultarLibro->trigger();
    ASSERT_EQ(v->DataModule().Libros()->RecordCount(), 3);
    MarcarLibros(*v);
    QStringList titulos, lineas;
    SetEjecutorDialogos([&](QDialog& d) {
        titulos << d.windowTitle();
        if (auto* log = qobject_cast<TFrmLogRepos*>(&d))
            for (int i = 0; i < log->Grid()->rowCount(); ++i)
                lineas << log->Grid()->item(i, 0)->text();
        return int(QDialog::Accepted);
    });
    v->actEnvRecSII->trigger();
    SetEjecutorDialogos({});
    EXPECT_EQ(titulos, QStringList{QStringLiteral("Resultados ")});
    EXPECT_EQ(lineas.size(), 2) << lineas.join(u'\n').toStdString();
    EXPECT_EQ(Cajas(), QStringList());
}

// A month typed wrong into any period edit of the sales book and left with Tab: told once, the user back in the
// edit, the window alive.
TEST_F(VentanasLibros, UnPeriodoMalTecleadoSeAvisaUnaVez)
{
    auto v = Abrir<TfrmLibroVentas>(false);
    Periodo(*v, 3);
    v->rgxTipoLibro->SetIndice(1);  // "Especial": the period's "Hasta" is open too
    ASSERT_TRUE(v->deHastaPeriodo->isEnabled());
    const struct {
        QWidget* Hoja;
        TDateJw* Editor;
        const char* Tecleado;
        const char* Mensaje;
    } casos[] = {
        {v->tsGenerar, v->deDesdePeriodo, "132024", "El período 13/2024 ingresado es inválido."},
        {v->tsGenerar, v->deHastaPeriodo, "002024", "El período 00/2024 ingresado es inválido."},
        {v->tsPendientes, v->edtDesdeFechaLibro, "132024", "El período 13/2024 ingresado es inválido."},
        {v->tsPendientes, v->edtHastaFechaLibro, "992024", "El período 99/2024 ingresado es inválido."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Tecleado);
        v->pcLibros->setCurrentWidget(c.Hoja);
        QApplication::processEvents();
        guiprueba::UnaVezAlSalir(c.Editor, QString::fromLatin1(c.Tecleado), QString::fromUtf8(c.Mensaje),
                                 QStringLiteral("032024"), *Gui.Mensajes);
    }
    // "Enviar y recibir información de SII" with no book ticked says why nothing happened.
    v->pcLibros->setCurrentWidget(v->tsPendientes);
    v->actEnvRecSII->setEnabled(true);
    v->actEnvRecSII->trigger();
    EXPECT_EQ(Cajas(), QStringList{MensajeNingunLibroMarcado});
}

// A month the edit refuses is never the month an action uses. With "00/2024" typed in "Desde" (the last month it
// took being March), a click on the query tab and one on "Generar libro" each tell the edit's message: the tab stays,
// the user is back in the edit with the text typed, and no book is made. Corrected, the same click makes March's book;
// on the query tab, "Enviar y recibir información de SII" with the book listed and not ticked says why nothing goes.
TEST_F(VentanasLibros, UnPeriodoRechazadoDetieneLasAcciones)
{
    auto v = Abrir<TfrmLibroVentas>(false);
    Periodo(*v, 3);
    guiprueba::ManejadorDelPrograma manejador;
    v->activateWindow();
    QApplication::setActiveWindow(v.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
    Cajas();
    TDateJw* desde = v->deDesdePeriodo;
    const auto teclear = [&](const QString& Texto) {
        if (!desde->hasFocus())
            QTest::mouseClick(desde, Qt::LeftButton, {}, QPoint(6, desde->height() / 2));
        ASSERT_TRUE(desde->hasFocus());
        desde->selectAll();
        QTest::keyClicks(desde, Texto);
    };
    teclear(QStringLiteral("002024"));
    const QStringList rechazo{QStringLiteral("El período 00/2024 ingresado es inválido.")};
    QTabBar* solapas = v->pcLibros->tabBar();
    QTest::mouseClick(solapas, Qt::LeftButton, {}, solapas->tabRect(1).center());
    EXPECT_EQ(Cajas(), rechazo);
    EXPECT_EQ(v->pcLibros->currentWidget(), v->tsGenerar);
    EXPECT_TRUE(desde->hasFocus());
    EXPECT_EQ(desde->text(), QStringLiteral("00/2024"));
    ASSERT_TRUE(v->btnGenerarLibro->isVisible());
    QTest::mouseClick(v->btnGenerarLibro, Qt::LeftButton);
    EXPECT_EQ(Cajas(), rechazo);
    EXPECT_TRUE(desde->hasFocus());
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM GVA114")), QStringLiteral("0"));

    teclear(QStringLiteral("032024"));
    QTest::mouseClick(v->btnGenerarLibro, Qt::LeftButton);
    EXPECT_EQ(Cajas(), QStringList{QStringLiteral("Libro generado. Envíe la información al SII desde la solapa "
                                                  "\"Consulta de libros generados\".")});
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM GVA114 WHERE FECHA_DES = '01/03/2024'")), QStringLiteral("1"));

    QTest::mouseClick(solapas, Qt::LeftButton, {}, solapas->tabRect(1).center());
    ASSERT_EQ(v->pcLibros->currentWidget(), v->tsPendientes);
    v->actConsultarLibro->trigger();
    ASSERT_EQ(v->DataModule().Libros()->RecordCount(), 1);
    Cajas();
    QPushButton* enviar = nullptr;
    for (QPushButton* b : v->tsPendientes->findChildren<QPushButton*>())
        if (b->text() == v->actEnvRecSII->text())
            enviar = b;
    ASSERT_TRUE(enviar && enviar->isEnabled());
    QTest::mouseClick(enviar, Qt::LeftButton);
    EXPECT_EQ(Cajas(), QStringList{MensajeNingunLibroMarcado});
    EXPECT_EQ(Subidos, 0);
    Capturar(*v, QStringLiteral("TfrmLibroVentas-envio-sin-marcar.png"));
}

// A period the window refuses (00/2024, typed, the user still in the edit) stops exactly what uses it: "Generar libro"
// gives the message each time it is pressed, and no book is made. Help and leaving the window use no value: F1 and the
// help icon open the help at once, and each way out closes the window without a word, as with the period empty
// (Escape empties the edit first, as it does any typed text, and closes at the second press).
TEST_F(VentanasLibros, UnPeriodoRechazadoDetieneSoloLoQueLoUsa)
{
    guiprueba::ManejadorDelPrograma manejador;
    const QStringList rechazo{QStringLiteral("El período 00/2024 ingresado es inválido.")};
    const auto conRechazo = [&] {
        auto v = Abrir<TfrmLibroVentas>(false);
        Periodo(*v, 3);
        v->activateWindow();
        QApplication::setActiveWindow(v.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
        TDateJw* desde = v->deDesdePeriodo;
        QTest::mouseClick(desde, Qt::LeftButton, {}, QPoint(6, desde->height() / 2));
        EXPECT_TRUE(desde->hasFocus());
        desde->selectAll();
        QTest::keyClicks(desde, QStringLiteral("002024"));
        Cajas();
        return v;
    };
    const QString ayuda = QStringLiteral("La ayuda no está instalada (contexto 1004201)");
    {
        auto v = conRechazo();
        for (int vez = 1; vez <= 3; ++vez) {
            QTest::mouseClick(v->btnGenerarLibro, Qt::LeftButton);
            EXPECT_EQ(Cajas(), rechazo) << "vez " << vez;
            EXPECT_TRUE(v->deDesdePeriodo->hasFocus());
        }
        for (int vez = 1; vez <= 2; ++vez) {
            QTest::keyClick(v->windowHandle(), Qt::Key_F1);
            const QStringList cajas = Cajas();
            ASSERT_EQ(cajas.size(), 1) << cajas.join(u'|').toStdString();
            EXPECT_TRUE(cajas[0].startsWith(ayuda)) << cajas[0].toStdString();
        }
        QWidget* iconoAyuda = v->BarraUtiles()->widgetForAction(v->actAyuda);
        ASSERT_TRUE(iconoAyuda && iconoAyuda->isVisible());
        QTest::mouseClick(iconoAyuda, Qt::LeftButton);
        const QStringList cajas = Cajas();
        ASSERT_EQ(cajas.size(), 1) << cajas.join(u'|').toStdString();
        EXPECT_TRUE(cajas[0].startsWith(ayuda)) << cajas[0].toStdString();
        // Opening the "Archivo" menu uses no value: it opens without a word, and Escape gives the edit back; F5 is
        // no key of this window: nothing happens.
        QTest::keyClick(v->windowHandle(), Qt::Key_A, Qt::AltModifier);
        EXPECT_EQ(Cajas(), QStringList());
        EXPECT_EQ(QApplication::activePopupWidget(), v->MenuArchivo());
        if (QWidget* menu = QApplication::activePopupWidget())
            QTest::keyClick(menu, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        QTest::keyClick(v->windowHandle(), Qt::Key_F5);
        EXPECT_EQ(Cajas(), QStringList());
        QTest::mouseClick(v->btnGenerarLibro, Qt::LeftButton);
        EXPECT_EQ(Cajas(), rechazo);
        EXPECT_EQ(v->deDesdePeriodo->text(), QStringLiteral("00/2024"));
        EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM GVA114")), QStringLiteral("0"));
    }
    struct Salida {
        const char* Nombre;
        std::function<void(TfrmLibroVentas&)> Hacer;
    };
    const QList<Salida> salidas{
        {"icono de salida",
         [](TfrmLibroVentas& v) {
             QWidget* icono = v.BarraUtiles()->widgetForAction(v.actSalir);
             ASSERT_TRUE(icono && icono->isVisible());
             QTest::mouseClick(icono, Qt::LeftButton);
         }},
        {"Alt+F4", [](TfrmLibroVentas& v) { QTest::keyClick(v.windowHandle(), Qt::Key_F4, Qt::AltModifier); }},
        {"Escape dos veces",
         [](TfrmLibroVentas& v) {
             QTest::keyClick(v.windowHandle(), Qt::Key_Escape);
             EXPECT_TRUE(v.isVisible());
             QTest::keyClick(v.windowHandle(), Qt::Key_Escape);
         }},
        {"cierre de la barra de título", [](TfrmLibroVentas& v) { v.close(); }},
    };
    for (const Salida& salida : salidas) {
        auto v = conRechazo();
        salida.Hacer(*v);
        QApplication::processEvents();
        EXPECT_FALSE(v->isVisible()) << salida.Nombre;
        EXPECT_EQ(Cajas(), QStringList()) << salida.Nombre;
    }
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM GVA114")), QStringLiteral("0"));
}

// The guides' amount range reads what its edits show, separators and all: 92,000 to 93,000, typed, finds the guide of
// 92,397, refreshed with F5 pressed as the user does (the key reaches the window, the focus still in "Hasta"; then again
// after a Tab). The window's key configuration shows that key for "Actualizar datos".
TEST_F(VentanasLibros, RangoDeMontoTecleadoEncuentraLaGuia)
{
    auto v = Abrir<TfrmLibroDespacho>();
    Periodo(*v, 3);
    v->deHastaPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(2024, 3, 31)));
    v->neNotif->SetText(QStringLiteral("102006"));
    QStringList antes, conFoco, trasTab, teclas;
    int contextoAyuda = 0, aceptado = 0;
    const auto listados = [](TfrmDetalleComprobantes& d) {
        QStringList l;
        TDataSet* o = d.grdComp->DataSource()->DataSet();
        for (o->First(); o && !o->Eof(); o->Next())
            l << o->FieldByName(QStringLiteral("n_comp"))->DisplayText().trimmed() + u' ' +
                     o->FieldByName(QStringLiteral("importe"))->AsString();
        return l;
    };
    AlAbrir = [&](TfrmAncestroInicialERP& f) {
        auto& d = dynamic_cast<TfrmDetalleComprobantesDesp&>(f);
        d.activateWindow();
        QApplication::setActiveWindow(&d);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        d.RefrescarDatos();
        antes = listados(d);
        for (const auto& [e, t] : {std::pair{d.neMontoDesde, "92000"}, std::pair{d.neMontoHasta, "93000"}}) {
            QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(6, e->height() / 2));
            EXPECT_TRUE(e->hasFocus());
            e->selectAll();
            QTest::keyClicks(e, QString::fromLatin1(t));
        }
        EXPECT_TRUE(d.neMontoHasta->hasFocus());
        QTest::keyClick(d.windowHandle(), Qt::Key_F5);
        conFoco = listados(d);
        // Again from the control a Tab leads to, on a list emptied first.
        d.neMontoDesde->SetText(QStringLiteral("1"));
        d.neMontoHasta->SetText(QStringLiteral("2"));
        d.RefrescarDatos();
        EXPECT_EQ(listados(d), QStringList());
        d.neMontoDesde->SetText(QStringLiteral("92000"));
        d.neMontoHasta->setFocus();
        d.neMontoHasta->selectAll();
        QTest::keyClicks(d.neMontoHasta, QStringLiteral("93000"));
        QTest::keyClick(d.windowHandle(), Qt::Key_Tab);
        EXPECT_FALSE(d.neMontoHasta->hasFocus());
        QTest::keyClick(d.windowHandle(), Qt::Key_F5);
        trasTab = listados(d);
        Capturar(d, QStringLiteral("TfrmDetalleComprobantesDesp-rango-monto.png"));
        if (TConfigureKeys* keys = TConfigureKeys::DelEntorno()) {
            TListaTeclas lista;
            lista.Llenar(d.ListasDeAcciones(), *keys, d.IDConfigKey());
            for (const TFilaAccionTeclas& fila : lista.Filas)
                if (fila.Accion == QStringLiteral("actActualizar"))
                    teclas << fila.Descripcio + u'=' + fila.Teclas;
        }
        // The help of the documents is the book's, at the book's context.
        contextoAyuda = d.HelpContext();
        // Ctrl+A is "Aceptar" with the focus in an edit too (not the edit's select-all).
        d.neMontoHasta->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(d.neMontoHasta->hasFocus());
        QTest::keyClick(d.windowHandle(), Qt::Key_A, Qt::ControlModifier);
        aceptado = d.ModalResult();
        if (aceptado != 1)
            d.Cancelar();
        return aceptado == 1 ? 1 : 2;
    };
    v->actConsultarComp->trigger();
    EXPECT_EQ(Cajas(), QStringList());
    EXPECT_GT(antes.size(), 1) << antes.join(u'|').toStdString();
    const QStringList guia{QStringLiteral("0100000007 92397")};
    EXPECT_EQ(conFoco, guia) << antes.join(u'|').toStdString();
    EXPECT_EQ(trasTab, guia);
    EXPECT_EQ(teclas, QStringList{QStringLiteral("Actualizar datos=F5")});
    EXPECT_EQ(contextoAyuda, 1004351);
    EXPECT_EQ(aceptado, 1);
}

TEST_F(VentanasLibros, ChequeosDeLaGeneracion)
{
    auto v = Abrir<TfrmLibroVentas>(false);
    Periodo(*v, 3);
    v->rgxTipoLibro->SetIndice(1);  // "Especial" with notification 0
    EXPECT_FALSE(v->rgxTipoEnvio->isEnabled());
    EXPECT_TRUE(v->deHastaPeriodo->isEnabled());
    v->DataModule();
    v->neNotif->SetText(QStringLiteral("0"));
    // Generation is not enabled without a choice; the check runs first when asked anyway.
    v->actGenerarLibro->setEnabled(true);
    v->actGenerarLibro->trigger();
    EXPECT_EQ(Cajas(), QStringList{QStringLiteral("El número de notificación es un valor requerido.")});
    v->rgxTipoLibro->SetIndice(2);
    EXPECT_EQ(v->gbxLibroEspecial->title(), QStringLiteral("Rectificación de Libro"));
    v->actGenerarLibro->setEnabled(true);
    v->actGenerarLibro->trigger();
    EXPECT_EQ(Cajas(), QStringList{QStringLiteral("El código de autorización es un valor requerido.")});
    v->rgxTipoLibro->SetIndice(1);
    v->deHastaPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(2024, 2, 1)));
    v->actConsultarComp->trigger();
    EXPECT_EQ(Cajas(), QStringList{QStringLiteral("El valor desde debe ser menor o igual al valor hasta")});
}

// A monthly total whose month holds an invoice sent and not yet answered is not made: the window says which document
// keeps it waiting and what to do, and stores no book.
TEST_F(VentanasLibros, UnLibroQueEsperaEstadosLoDiceEnSuMensaje)
{
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'S' WHERE N_COMP = 'A0330100000081'"));
    auto v = Abrir<TfrmLibroVentas>(false);
    Periodo(*v, 3);
    v->actGenerarLibro->trigger();
    EXPECT_EQ(Cajas(), QStringList{QStringLiteral(
                           "No se generó el libro: 1 documento(s) del período fueron enviados al SII y aún no se "
                           "conoce su estado: FAC A0330100000081 (33). El libro los dejaría fuera. Consulte su estado "
                           "(Enviar y recibir información del SII) y genere el libro de nuevo.")});
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM GVA114")), QStringLiteral("0"));
}

// The month editors are the library's: typed through their mask, or picked in the month calendar that the ellipsis
// opens once the typed text is valid; an empty one stops the run with the required-value message.
// The book window's toolbars neither start nor end with a separator nor show two in a row (its record and
// navigation actions are hidden).
TEST_F(VentanasLibros, BarrasSinSeparadoresSobrantes)
{
    auto v = Abrir<TfrmLibroVentas>(false);

    EXPECT_GT(guiprueba::ComprobarSeparadoresDeBarras(*v), 0);
}

TEST_F(VentanasLibros, MesTecleadoOElegidoEnElCalendarioYPeriodoVacio)
{
    auto v = Abrir<TfrmLibroVentas>(false);
    TDateJw* desde = v->deDesdePeriodo;
    EXPECT_EQ(desde->DisplayDate(), QStringLiteral("mm/yyyy"));
    EXPECT_EQ(desde->MaskDate(), QStringLiteral("00/0000"));
    EXPECT_EQ(desde->LinkStyle(), lsEllipsis);
    const auto mes = [](int m) { return Variant::FromDateTime(EncodeDate(2024, m, 1)); };

    // Typed: the monthly book's "to" month follows the "from" month.
    QApplication::setActiveWindow(v.get());
    desde->setFocus();
    desde->selectAll();
    QTest::keyClicks(desde, QStringLiteral("052024"));
    desde->ValidateEdit();
    EXPECT_EQ(desde->DateTime(), mes(5));
    EXPECT_EQ(v->deHastaPeriodo->DateTime(), mes(5));

    // Picked: the calendar opens on the typed month; a double click on August writes it.
    int vistas = 0;
    QString abiertoEn;
    SetEjecutorDialogos([&](QDialog& d) {
        ++vistas;
        auto* dlg = qobject_cast<TfrmDateTimeDlg*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        d.show();
        QApplication::setActiveWindow(&d);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d, 60000));
        EXPECT_TRUE(dlg->sgrdMonths->isVisible());
        abiertoEn = dlg->sgrdMonths->currentItem()->text() + u' ' + dlg->sbtnMonthYear->text();
        const QPoint celda = PosMonthInGrid(8);
        const QRect r = dlg->sgrdMonths->visualRect(dlg->sgrdMonths->model()->index(celda.y(), celda.x()));
        QTest::mouseClick(dlg->sgrdMonths->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(dlg->sgrdMonths->viewport(), Qt::LeftButton, {}, r.center());
        return d.result();
    });
    desde->ButtonClick();
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(abiertoEn, QStringLiteral("May 2024"));
    EXPECT_EQ(desde->DateTime(), mes(8));
    EXPECT_EQ(v->deHastaPeriodo->DateTime(), mes(8));
    EXPECT_EQ(Cajas(), QStringList());

    // An invalid month is refused by the editor and no calendar opens.
    desde->SetText(QStringLiteral("13/2024"));
    desde->ButtonClick();
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(Cajas().size(), 1);
    SetEjecutorDialogos({});

    // Empty: neither the documents nor the book go further than the message.
    desde->Clear();
    v->actConsultarComp->trigger();
    EXPECT_EQ(Cajas(), QStringList{QStringLiteral("Desde período es un valor requerido.")});
    v->actGenerarLibro->setEnabled(true);
    v->actGenerarLibro->trigger();
    EXPECT_EQ(Cajas(), QStringList{QStringLiteral("Desde período es un valor requerido.")});
}

// The type and customer lookups are the library's: a type and a customer range chosen through them (typed, the
// list following) give the documents the data module gives for the same values; the lists of several fields offer
// their orders (the chosen one searched); a double click empties a choice.
TEST_F(VentanasLibros, TipoYRangoDeClientesElegidosEnLosLookups)
{
    Ejecutar(QStringLiteral("INSERT INTO GVA113 (T_DOC_DTE, DESC_DTE) VALUES ('33', 'Factura electrónica'), "
                            "('61', 'Nota de crédito electrónica')"));
    auto v = Abrir<TfrmLibroVentas>(false);
    Periodo(*v, 3);
    v->rgxTipoLibro->SetIndice(1);
    v->deHastaPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(2024, 3, 31)));
    v->neNotif->SetText(QStringLiteral("555"));
    const auto folios = [](TDataSet* d) {
        QStringList f;
        for (d->First(); !d->Eof(); d->Next())
            f << d->FieldByName(QStringLiteral("n_comp"))->AsString().trimmed();
        f.sort();
        return f;
    };
    QStringList elegidos;
    bool enviados = false, noEnviados = false;
    AlAbrir = [&](TfrmAncestroInicialERP& f) {
        auto& d = dynamic_cast<TfrmDetalleComprobantes&>(f);
        QApplication::setActiveWindow(&d);
        Elegir(d.lkpTipoComp, QStringLiteral("33"));
        Elegir(d.lkpDesdeCli, QStringLiteral("C00001"));
        Elegir(d.lkpHastaCli, QStringLiteral("C00002"));
        EXPECT_EQ(d.lkpTipoComp->text(), QStringLiteral("33"));
        EXPECT_EQ(d.lkpDesdeCli->text(), QStringLiteral("C00001"));
        EXPECT_EQ(d.lkpHastaCli->text(), QStringLiteral("C00002"));
        enviados = d.cbxCompEnv->isChecked();
        noEnviados = d.cbxCompNoEnv->isChecked();
        d.RefrescarDatos();
        elegidos = folios(d.grdComp->Modelo()->DataSource()->DataSet());
        Capturar(d, QStringLiteral("TfrmDetalleComprobantesVtas-lookups.png"));

        // The orders of each list of several fields, the first chosen; by name, the name is searched.
        const auto items = [&](TDBLookupComboBoxJw* c) {
            QStringList t;
            if (QMenu* m = d.PopupOrden(c))
                for (QAction* a : m->actions())
                    t << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
            return t;
        };
        EXPECT_EQ(items(d.lkpTipoComp), (QStringList{QStringLiteral("Documento*"), QStringLiteral("Descripción")}));
        EXPECT_EQ(items(d.lkpDesdeCli), (QStringList{QStringLiteral("Cód. cliente*"), QStringLiteral("Razón social"),
                                                     QStringLiteral("R.U.T.")}));
        d.PopupOrden(d.lkpHastaCli)->actions().at(1)->trigger();
        Elegir(d.lkpHastaCli, QStringLiteral("Ferre"));
        EXPECT_EQ(ClaveLookup(d.lkpHastaCli), Variant(QStringLiteral("C00001")));
        EXPECT_EQ(ClaveLookup(d.lkpDesdeCli), Variant(QStringLiteral("C00001")));

        // A double click empties the choice, as the hint says.
        EXPECT_EQ(d.lkpDesdeCli->toolTip(), QStringLiteral("Doble click para limpiar"));
        QTest::mouseDClick(d.lkpDesdeCli, Qt::LeftButton);
        EXPECT_TRUE(ClaveLookup(d.lkpDesdeCli).IsEmpty());
        EXPECT_EQ(d.lkpDesdeCli->text(), QString());
        d.Cancelar();
        return 2;
    };
    v->actConsultarComp->trigger();
    EXPECT_EQ(Cajas(), QStringList());

    // The same values given to the data module's query: the same documents, none of another customer or type.
    TdmLibroVentas modulo(Conexion());
    TFiltroVentas filtro;
    filtro.SetTipoLibro(QStringLiteral("Especial"));
    filtro.SetTipoEnvio(QStringLiteral("Total"));
    filtro.SetFechaDesde(EncodeDate(2024, 3, 1));
    filtro.SetFechaHasta(EncodeDate(2024, 3, 31));
    filtro.SetTipoComp(QStringLiteral("33"));
    filtro.SetReceptorDesde(QStringLiteral("C00001"));
    filtro.SetReceptorHasta(QStringLiteral("C00002"));
    filtro.SetEnviados(enviados);
    filtro.SetNoEnviados(noEnviados);
    modulo.ConsultarComprobantes(filtro);
    EXPECT_EQ(elegidos, folios(modulo.ConsultaComp()));
    EXPECT_FALSE(elegidos.isEmpty());
    EXPECT_FALSE(elegidos.contains(QStringLiteral("A0300100000301")));  // the occasional customer's
    TDataSet* docs = modulo.ConsultaComp();
    for (docs->First(); !docs->Eof(); docs->Next()) {
        EXPECT_EQ(docs->FieldByName(QStringLiteral("t_doc_dte"))->AsString().trimmed(), QStringLiteral("33"));
        const QString cliente = docs->FieldByName(QStringLiteral("razon_soci"))->AsString().trimmed();
        EXPECT_TRUE(cliente.startsWith(QStringLiteral("Ferretería")) ||
                    cliente.startsWith(QStringLiteral("Constructora")))
            << cliente.toStdString();
    }

    // A listing window adds no buttons to its "Utiles" bar.
    const QList<QAction*> botones = v->BarraUtiles()->actions();
    v->AgregarBotonesUtiles();
    EXPECT_EQ(v->BarraUtiles()->actions(), botones);

    // The query by document: the type chosen in the book window's lookup, its description beside it.
    v->pcLibros->setCurrentWidget(v->tsPendientes);
    v->rgrTipoConsulta->SetIndice(1);
    QApplication::setActiveWindow(v.get());
    Elegir(v->lkpTComp, QStringLiteral("61"));
    EXPECT_EQ(v->lblDescTComp->text(), QStringLiteral("Nota de crédito electrónica"));
    Capturar(*v, QStringLiteral("TfrmLibroVentas-consulta-por-documento.png"));
    QTest::mouseDClick(v->lkpTComp, Qt::LeftButton);
    EXPECT_EQ(v->lkpTComp->text(), QString());
    EXPECT_EQ(v->lblDescTComp->text(), QString());
}

// The folio edits take a folio through their mask (a letter where a digit goes is not taken), the amount bounds are
// the library's numeric edits, the splitter over the chosen documents says what dragging it does and leaves the
// offered ones more than 280 pixels; the customers' range reads "Desde cliente:" / "Hasta cliente:".
TEST_F(VentanasLibros, DetalleConMascarasMontosYDivisor)
{
    auto v = Abrir<TfrmLibroVentas>(false);
    EXPECT_EQ(v->edtDesdeCompCons->EditMask(), QStringLiteral("c99999-99999999;1; "));
    EXPECT_EQ(v->edtHastaCompCons->EditMask(), QStringLiteral("c99999-99999999;1; "));
    EXPECT_EQ(v->meNotif->EditMask(), QStringLiteral("aaaaaaaaaa;0; "));
    Periodo(*v, 3);
    v->rgxTipoLibro->SetIndice(1);
    v->deHastaPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(2024, 3, 31)));
    v->neNotif->SetText(QStringLiteral("555"));
    auto& filtro = static_cast<TFiltroVentas&>(v->FiltroLibro());
    bool abierta = false;
    AlAbrir = [&](TfrmAncestroInicialERP& f) {
        auto& d = dynamic_cast<TfrmDetalleComprobantesVtas&>(f);
        abierta = true;
        QApplication::setActiveWindow(&d);
        for (TMaskEditJw* e : {d.edtDesdeComp, d.edtHastaComp})
            EXPECT_EQ(e->EditMask(), QStringLiteral("c99999-99999999;1; "));
        d.edtDesdeComp->setFocus();
        d.edtDesdeComp->setCursorPosition(0);
        QTest::keyClicks(d.edtDesdeComp, QStringLiteral("A03X00100000301"));
        EXPECT_EQ(d.edtDesdeComp->Text(), QStringLiteral("A03001-00000301"));

        TNumEditJw* montos[] = {d.neMontoDesde,     d.neMontoHasta,     d.neImpNoAfDesde, d.neImpNoAfHasta,
                                d.neMontoNetoDesde, d.neMontoNetoHasta, d.neImpIVADesde,  d.neImpIVAHasta};
        double valor = 100;
        for (TNumEditJw* e : montos) {
            EXPECT_EQ(e->metaObject()->className(), QByteArray("TNumEditJw"));
            e->SetText(QString::number(valor));
            valor += 100;
        }
        d.neMontoHasta->SetText(QStringLiteral("1234567.5"));
        d.RefrescarDatos();
        EXPECT_EQ(filtro.NCompDesde(), Variant(QStringLiteral("A0300100000301")));
        EXPECT_TRUE(filtro.NCompHasta().ToString().isEmpty());
        EXPECT_EQ(filtro.MontoTotalDesde().ToDouble(), 100.0);
        EXPECT_EQ(filtro.MontoTotalHasta().ToDouble(), 1234567.5);
        EXPECT_EQ((std::vector<double>{filtro.NoAfectaDesde, filtro.NoAfectaHasta, filtro.MontoNetoDesde,
                                       filtro.MontoNetoHasta, filtro.ImporteIVADesde, filtro.ImporteIVAHasta}),
                  (std::vector<double>{300, 400, 500, 600, 700, 800}));
        EXPECT_EQ(d.neMontoHasta->DisplayText(), QStringLiteral("1,234,567.50"));

        QStringList etiquetas;
        for (QLabel* l : d.lkpDesdeCli->parentWidget()->findChildren<QLabel*>())
            etiquetas << l->text();
        EXPECT_EQ(etiquetas, (QStringList{QStringLiteral("Desde cliente:"), QStringLiteral("Hasta cliente:")}));

        // The splitter: open, then dragged to the bottom (closed), then up as far as it goes.
        QSplitterHandle* manija = d.Splitter->handle(1);
        EXPECT_EQ(manija->toolTip(), QStringLiteral("Ocultar documentos seleccionados"));
        const auto arrastrar = [&](int dy) {
            const QPoint centro = manija->rect().center();
            QTest::mousePress(manija, Qt::LeftButton, {}, centro);
            QTest::mouseMove(manija, centro + QPoint(0, dy));
            QTest::mouseRelease(manija, Qt::LeftButton, {}, centro + QPoint(0, dy));
        };
        Capturar(d, QStringLiteral("TfrmDetalleComprobantesVtas-filtros.png"));
        arrastrar(2000);
        EXPECT_EQ(d.Splitter->sizes().value(1), 0);
        EXPECT_EQ(manija->toolTip(), QStringLiteral("Mostrar documentos seleccionados"));
        EXPECT_EQ(d.Splitter->toolTip(), QStringLiteral("Mostrar documentos seleccionados"));
        arrastrar(-4000);
        EXPECT_GT(d.Splitter->sizes().value(0), 280);
        // Dragged up as far as it goes, the filters keep their height.
        EXPECT_GE(d.gbxFiltros->height(), d.gbxFiltros->sizeHint().height());
        Capturar(d, QStringLiteral("TfrmDetalleComprobantesVtas-divisor-arriba.png"));
        EXPECT_GT(d.Splitter->sizes().value(1), 0);
        EXPECT_EQ(manija->toolTip(), QStringLiteral("Ocultar documentos seleccionados"));
        d.Cancelar();
        return 2;
    };
    v->actConsultarComp->trigger();
    EXPECT_TRUE(abierta);
    EXPECT_EQ(Cajas(), QStringList());
}

// A folio typed into the range as the offered list shows it finds that document.
TEST_F(VentanasLibros, FolioTecleadoComoLoMuestraLaLista)
{
    auto v = Abrir<TfrmLibroVentas>(false);
    Periodo(*v, 3);
    v->rgxTipoLibro->SetIndice(1);
    v->deHastaPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(2024, 3, 31)));
    v->neNotif->SetText(QStringLiteral("555"));
    bool abierta = false;
    AlAbrir = [&](TfrmAncestroInicialERP& f) {
        auto& d = dynamic_cast<TfrmDetalleComprobantesVtas&>(f);
        abierta = true;
        QApplication::setActiveWindow(&d);
        d.RefrescarDatos();
        TDataSet* ofrecidos = d.grdComp->DataSource()->DataSet();
        if (!ofrecidos || ofrecidos->RecordCount() < 2) {
            ADD_FAILURE() << "no documents offered";
            return 2;
        }
        ofrecidos->Last();
        const QString folio = ofrecidos->FieldByName(QStringLiteral("n_comp"))->DisplayText().trimmed();
        EXPECT_EQ(folio.size(), 14) << folio.toStdString();
        for (TMaskEditJw* e : {d.edtDesdeComp, d.edtHastaComp}) {
            e->setFocus();
            e->setCursorPosition(0);
            QTest::keyClicks(e, folio);
        }
        d.RefrescarDatos();
        ofrecidos = d.grdComp->DataSource()->DataSet();
        EXPECT_GE(ofrecidos->RecordCount(), 1) << d.edtDesdeComp->Text().toStdString();
        for (ofrecidos->First(); !ofrecidos->Eof(); ofrecidos->Next())
            EXPECT_EQ(ofrecidos->FieldByName(QStringLiteral("n_comp"))->DisplayText().trimmed(), folio);
        d.Cancelar();
        return 2;
    };
    v->actConsultarComp->trigger();
    EXPECT_TRUE(abierta);
    EXPECT_EQ(Cajas(), QStringList());
}

// The sales book's and the guide book's document lists show their amounts in the installation's format, as their
// footers: "23,800.00" here, never the raw "23800".
TEST_F(VentanasLibros, ImportesDeLasListasEnElFormatoDeLaInstalacion)
{
    const QString mascara = Mascaras.GetDisplayFormat(QStringLiteral("IMPORTE"));
    ASSERT_EQ(mascara, QStringLiteral("##,###,###,##0.00"));
    const QRegularExpression enMascara(QStringLiteral("^-?\\d{1,3}(,\\d{3})*\\.\\d{2}$"));
    const auto revisar = [&](TfrmDetalleComprobantes& d) {
        d.RefrescarDatos();
        d.MarcarTodos(true);
        d.AgregarSeleccionados();
        QStringList vistos = ImportesEnMascara(*d.grdComp, mascara) + ImportesEnMascara(*d.grdCompSelec, mascara);
        bool miles = false;
        for (const QString& t : vistos) {
            EXPECT_TRUE(enMascara.match(t).hasMatch()) << t.toStdString();
            miles = miles || t.contains(u',');
        }
        EXPECT_TRUE(miles) << vistos.join(u'|').toStdString();
        // The amount filters take the same format.
        d.neMontoHasta->SetText(QStringLiteral("1234567.5"));
        EXPECT_EQ(d.neMontoHasta->DisplayText(), QStringLiteral("1,234,567.50"));
    };
    int abiertas = 0;
    AlAbrir = [&](TfrmAncestroInicialERP& f) {
        ++abiertas;
        auto& d = dynamic_cast<TfrmDetalleComprobantes&>(f);
        revisar(d);
        d.Cancelar();
        return 2;
    };
    {
        auto v = Abrir<TfrmLibroVentas>(false);
        Periodo(*v, 3);
        v->rgxTipoLibro->SetIndice(1);
        v->deHastaPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(2024, 3, 31)));
        v->neNotif->SetText(QStringLiteral("555"));
        v->actConsultarComp->trigger();
    }
    {
        auto v = Abrir<TfrmLibroDespacho>();
        Periodo(*v, 3);
        v->deHastaPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(2024, 3, 31)));
        v->neNotif->SetText(QStringLiteral("102006"));
        v->actConsultarComp->trigger();
    }
    EXPECT_EQ(abiertas, 2);
    EXPECT_EQ(Cajas(), QStringList());
}

// A sale of 3,000,006,980 net (3,570,008,306 with VAT) in the sales book's documents: its row shows its database
// amounts whole in the installation's format, an amount range typed around it finds it (the edits read what they
// show), and once chosen the chosen list's footer totals it whole under its column.
TEST_F(VentanasLibros, UnaVentaGrandeSeMuestraEnteraEnLosDocumentosDelLibro)
{
    const QString folio = QStringLiteral("A0300100000301");
    Ejecutar(QStringLiteral("UPDATE GVA12 SET IMPORTE_GR = 3000006980, IMPORTE_IV = 570001326, IMPORTE_EX = 0, "
                            "IMPORTE = 3570008306 WHERE N_COMP = '%1'")
                 .arg(folio));
    const QString mascara = Mascaras.GetDisplayFormat(QStringLiteral("IMPORTE"));
    QStringList vistos, enRango;
    QString pie, mostradoDesde, mayor;
    int anchoPie = 0, anchoColumna = 0, sobra = -1;
    AlAbrir = [&](TfrmAncestroInicialERP& f) {
        auto& d = dynamic_cast<TfrmDetalleComprobantes&>(f);
        QApplication::setActiveWindow(&d);
        d.RefrescarDatos();
        TDataSet* o = d.grdComp->DataSource()->DataSet();
        const int fila =
            o && o->Locate(QStringLiteral("n_comp"), folio) ? d.grdComp->FilaDeRegistro(o->CurrentViewIndex()) : -1;
        const auto columna = [](TDBGridJw& g, const char* campo) {
            for (int c = 0; c < g.model()->columnCount(); ++c)
                if (const TField* f = g.Modelo()->FieldOfColumn(c);
                    f && f->FieldName().compare(QLatin1String(campo), Qt::CaseInsensitive) == 0)
                    return c;
            return -1;
        };
        for (const char* campo : {"importe_gr", "importe_iv", "importe"}) {
            const int c = columna(*d.grdComp, campo);
            const QString texto =
                fila >= 0 && c >= 0 ? d.grdComp->model()->index(fila, c).data().toString() : QString();
            vistos << texto;
            const double enBase =
                Texto(QStringLiteral("SELECT %1 FROM GVA12 WHERE N_COMP = '%2'").arg(QString::fromLatin1(campo), folio))
                    .toDouble();
            EXPECT_EQ(texto, FormatFloat(mascara, enBase)) << campo;
        }
        // Typed as a user types it, then left.
        for (TNumEditJw* e : {d.neMontoDesde, d.neMontoHasta}) {
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, e == d.neMontoDesde ? QStringLiteral("3570008306") : QStringLiteral("3570008306.5"));
        }
        d.grdComp->setFocus();
        mostradoDesde = d.neMontoDesde->DisplayText();
        d.RefrescarDatos();
        o = d.grdComp->DataSource()->DataSet();
        for (o->First(); o && !o->Eof(); o->Next())
            enRango << o->FieldByName(QStringLiteral("n_comp"))->AsString().trimmed();
        // The database's largest amount fits where the edit paints its number.
        d.neMontoHasta->SetText(QStringLiteral("9999999999999.99"));
        mayor = d.neMontoHasta->DisplayText();
        QStyleOptionFrame marco;
        marco.initFrom(d.neMontoHasta);
        const QRect donde = d.neMontoHasta->style()
                                ->subElementRect(QStyle::SE_LineEditContents, &marco, d.neMontoHasta)
                                .marginsRemoved(d.neMontoHasta->textMargins())
                                .adjusted(2, 0, -2, 0);
        sobra = donde.width() - d.neMontoHasta->fontMetrics().horizontalAdvance(mayor);
        d.MarcarTodos(true);
        d.AgregarSeleccionados();
        const int c = columna(*d.grdCompSelec, "importe");
        pie = d.grdCompSelec->TextoPie(c);
        anchoPie = d.grdCompSelec->Pie() ? d.grdCompSelec->Pie()->AnchoNecesario(c) : -1;
        anchoColumna = d.grdCompSelec->columnWidth(c);
        Capturar(d, QStringLiteral("TfrmDetalleComprobantesVtas-venta-grande.png"));
        d.Cancelar();
        return 2;
    };
    auto v = Abrir<TfrmLibroVentas>(false);
    Periodo(*v, 3);
    v->rgxTipoLibro->SetIndice(1);
    v->deHastaPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(2024, 3, 31)));
    v->neNotif->SetText(QStringLiteral("555"));
    v->actConsultarComp->trigger();
    EXPECT_EQ(vistos, (QStringList{QStringLiteral("3,000,006,980.00"), QStringLiteral("570,001,326.00"),
                                   QStringLiteral("3,570,008,306.00")}));
    EXPECT_EQ(mostradoDesde, QStringLiteral("3,570,008,306.00"));
    EXPECT_EQ(mayor, QStringLiteral("9,999,999,999,999.99"));
    EXPECT_GE(sobra, 0);
    EXPECT_EQ(enRango, QStringList{folio});
    EXPECT_EQ(pie, QStringLiteral("$ 3,570,008,306"));
    EXPECT_LE(anchoPie, anchoColumna);
    EXPECT_GT(anchoPie, 0);
    EXPECT_EQ(Cajas(), QStringList());
}

// The installation's road to the masks: the environment object, logged on to the company of the test database and
// with the company's decimals (two for amounts here), gives the book windows its masks through the context it
// makes; nothing is injected.
namespace {

struct EmpresaDeLaBase : services::ICompany {
    QString Cadena;
    QString Name() override { return QStringLiteral("Empresa de prueba"); }
    QString DataDir() override { return QStringLiteral("EMP01"); }
    QString Id() override { return QStringLiteral("1"); }
    QString ConnectionString() override { return services::EncipherConnectionString(Cadena); }
};

struct LogOnConEmpresa : guiprueba::LogOnFalso {
    QString Cadena;
    std::shared_ptr<services::ICompany> ActiveCompany() override
    {
        auto e = std::make_shared<EmpresaDeLaBase>();
        e->Cadena = Cadena;
        return e;
    }
};

class EntornoDosDecimales : public guiprueba::TEntornoGui {
public:
    std::unique_ptr<TFormatos> CrearFormatos() override
    {
        return std::make_unique<TFormatos>(LChile, 0, 2, 0, 0, 0, 0);
    }
};

}  // namespace

TEST_F(VentanasLibros, MascarasDelEntornoPorElContextoDeLasVentanas)
{
    LiberarInicializacion();
    SetFabricaInicializacion([] { return CrearInicializacion<EntornoDosDecimales>(); });
    auto servicio = std::make_shared<LogOnConEmpresa>();
    servicio->Cadena = Odbc();
    TLogueoJw::SetLogOnFactory([servicio] { return servicio; });
    TInicializacion& entorno = Gui.Entorno();
    const TContextoLibros contexto = ContextoLibrosDelEntorno(QString(), &Certificado);
    EXPECT_EQ(contexto.Edicion, &entorno.Edicion());
    EXPECT_EQ(MascarasLibros(contexto).GetDisplayFormat(QStringLiteral("IMPORTE")),
              QStringLiteral("##,###,###,##0.00"));
    EXPECT_EQ(Cajas(), QStringList());
}

// The guides' list shows a guide's folio by its ten last characters: typed so into the range, it finds that guide.
TEST_F(VentanasLibros, FolioDeGuiaTecleadoComoLoMuestraLaLista)
{
    auto v = Abrir<TfrmLibroDespacho>();
    Periodo(*v, 3);
    v->deHastaPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(2024, 3, 31)));
    v->neNotif->SetText(QStringLiteral("102006"));
    bool abierta = false;
    AlAbrir = [&](TfrmAncestroInicialERP& f) {
        auto& d = dynamic_cast<TfrmDetalleComprobantesDesp&>(f);
        abierta = true;
        QApplication::setActiveWindow(&d);
        d.RefrescarDatos();
        TDataSet* ofrecidos = d.grdComp->DataSource()->DataSet();
        if (!ofrecidos || ofrecidos->RecordCount() < 2) {
            ADD_FAILURE() << "no guides offered";
            return 2;
        }
        ofrecidos->Last();
        const QString guardado = ofrecidos->FieldByName(QStringLiteral("n_comp"))->AsString().trimmed();
        const QString folio = ofrecidos->FieldByName(QStringLiteral("n_comp"))->DisplayText().trimmed();
        EXPECT_EQ(folio.size(), 10) << folio.toStdString();
        for (TMaskEditJw* e : {d.edtDesdeComp, d.edtHastaComp}) {
            e->setFocus();
            e->setCursorPosition(0);
            QTest::keyClicks(e, folio);
            EXPECT_EQ(e->text().trimmed(), folio);
        }
        d.RefrescarDatos();
        ofrecidos = d.grdComp->DataSource()->DataSet();
        EXPECT_EQ(ofrecidos->RecordCount(), 1) << d.edtDesdeComp->Text().toStdString();
        for (ofrecidos->First(); !ofrecidos->Eof(); ofrecidos->Next())
            EXPECT_EQ(ofrecidos->FieldByName(QStringLiteral("n_comp"))->AsString().trimmed(), guardado);
        d.Cancelar();
        return 2;
    };
    v->actConsultarComp->trigger();
    EXPECT_TRUE(abierta);
    EXPECT_EQ(Cajas(), QStringList());
}

TEST_F(VentanasLibros, DeclaracionJuradaDelMenu2558)
{
    SetClock([] { return EncodeDateTime(2024, 5, 20, 10, 0, 0, 0); });
    QTemporaryDir comunes;
    Contexto.DirComunes = comunes.path();
    Contexto.IdMenu = QStringLiteral("2558");
    auto v = Abrir<TfrmLibroVentas>(true);
    EXPECT_TRUE(v->gbDestinoArchivos->isVisible());
    EXPECT_FALSE(v->actEnvRecSII->isVisible());
    EXPECT_FALSE(v->btnConsultarComp->isVisible());
    EXPECT_EQ(v->edtDirectorio->text(), comunes.path());
    EXPECT_EQ(v->rgxTipoLibro->Texto(), QStringLiteral("Especial"));
    Capturar(*v, QStringLiteral("TfrmLibroVentas-DJ3328.png"));
    v->actGenerarLibro->trigger();
    EXPECT_EQ(Cajas(), QStringList{QStringLiteral("Libro generado. Recuerde enviar la información al SII.")});
    // One book per month of the six months before May.
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM GVA114")), QStringLiteral("6"));
    // March's file holds the demo's documents of March (a manual invoice and a receipt among them).
    for (const char* numero : {"A0300100000301", "B0390100000501"})
        EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM GVA115 JOIN GVA114 ON GVA114.ID_GVA114 = "
                                       "GVA115.ID_GVA114 WHERE FECHA_DES = '01/03/2024' AND N_COMP = '%1'")
                            .arg(QString::fromLatin1(numero))),
                  QStringLiteral("1"))
            << numero;
}

TEST_F(VentanasLibros, LibroDeGuiasDeDespacho)
{
    auto v = Abrir<TfrmLibroDespacho>();
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Libro de guías de despacho electrónicas"));
    EXPECT_FALSE(v->cbxDocElect->isVisible());
    EXPECT_EQ(v->lkpTComp->text(), QStringLiteral("52"));
    EXPECT_FALSE(v->lkpTComp->isEnabled());
    // The authority takes a guide book only as a special book: it is chosen, the other kinds cannot be.
    EXPECT_EQ(v->rgxTipoLibro->Texto(), QStringLiteral("Especial"));
    EXPECT_FALSE(v->rgxTipoLibro->Boton(0)->isEnabled());
    EXPECT_FALSE(v->rgxTipoLibro->Boton(2)->isEnabled());
    EXPECT_TRUE(v->neNotif->isEnabled());
    Periodo(*v, 3);
    v->deHastaPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(2024, 3, 31)));
    v->neNotif->SetText(QStringLiteral("102006"));
    AlAbrir = [&](TfrmAncestroInicialERP& f) {
        auto& d = dynamic_cast<TfrmDetalleComprobantesDesp&>(f);
        EXPECT_FALSE(d.lkpTipoComp->isEnabled());
        d.RefrescarDatos();
        d.MarcarTodos(true);
        d.AgregarSeleccionados();
        ConTitulosDeGuias(*d.grdComp);
        ConTitulosDeGuias(*d.grdCompSelec);
        Capturar(d, QStringLiteral("TfrmDetalleComprobantesDesp.png"));
        d.Aceptar();
        return 1;
    };
    v->actConsultarComp->trigger();
    ASSERT_TRUE(v->actGenerarLibro->isEnabled());
    // The query tab shows another month: once the book is generated it lists the one generated.
    for (TDateJw* e : {v->edtDesdeFechaLibro, v->edtHastaFechaLibro})
        e->SetDateTime(Variant::FromDateTime(EncodeDate(2024, 6, 1)));
    v->actGenerarLibro->trigger();
    Cajas();
    EXPECT_EQ(v->edtDesdeFechaLibro->text(), QStringLiteral("03/2024"));
    EXPECT_EQ(v->edtHastaFechaLibro->text(), QStringLiteral("03/2024"));
    v->pcLibros->setCurrentWidget(v->tsPendientes);
    v->actConsultarLibro->trigger();
    MarcarLibros(*v);
    v->actEnvRecSII->trigger();
    MarcarLibros(*v);
    v->actEnvRecSII->trigger();
    EXPECT_EQ(v->DataModule().Libros()->FieldByName(QStringLiteral("DescEstado"))->AsString(),
              QStringLiteral("Aceptado"));
    Capturar(*v, QStringLiteral("TfrmLibroDespacho.png"));
}

// Another run of the company making March's sales book (another connection holds that month's lock): the user's
// "Generar libro" says so at once, while that run still holds it, and the window answers; nothing was made. When
// that run ends the same click makes the book, once; a send meeting another run names the book and leaves it
// pending.
TEST_F(VentanasLibros, GenerarLibroMientrasOtraCorridaLoHaceLoDiceAlInstante)
{
    auto v = Abrir<TfrmLibroVentas>(false);
    Periodo(*v, 3);
    ASSERT_TRUE(v->btnGenerarLibro->isEnabled());
    const QString ocupado = QStringLiteral("Otra corrida de la empresa está generando o enviando el libro de ventas de "
                                           "03/2024: espere a que termine e inténtelo de nuevo.");
    {
        OtraCorridaConBloqueo otra(Connect(), RecursoBloqueoLibro(QStringLiteral("GVA114"), EncodeDate(2024, 3, 1)));
        QTest::mouseClick(v->btnGenerarLibro, Qt::LeftButton);
        const QStringList cajas = Cajas();
        otra.Terminar();
        EXPECT_FALSE(otra.Vencida()) << "the window waited for the other run";
        EXPECT_EQ(cajas, QStringList{ocupado});
    }
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM GVA114")), QStringLiteral("0"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(v->btnGenerarLibro->isEnabled());

    QTest::mouseClick(v->btnGenerarLibro, Qt::LeftButton);
    EXPECT_EQ(Cajas(), QStringList{QStringLiteral("Libro generado. Envíe la información al SII desde la solapa "
                                                  "\"Consulta de libros generados\".")});
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM GVA114")), QStringLiteral("1"));

    v->pcLibros->setCurrentWidget(v->tsPendientes);
    v->actConsultarLibro->trigger();
    MarcarLibros(*v);
    const QString id = Texto(QStringLiteral("SELECT ID_GVA114 FROM GVA114"));
    {
        OtraCorridaConBloqueo otra(Connect(), RecursoBloqueoLibro(QStringLiteral("GVA114"), EncodeDate(2024, 3, 1)));
        v->actEnvRecSII->trigger();
        const QStringList cajas = Cajas();
        otra.Terminar();
        EXPECT_FALSE(otra.Vencida()) << "the window waited for the other run";
        EXPECT_EQ(cajas, QStringList{QStringLiteral("Libro de ventas 03/2024, libro ") + id + QStringLiteral(" - ") +
                                     ocupado});
    }
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("P"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM GVA114 WHERE TRACK_ID IS NOT NULL")), QStringLiteral("0"));
}

// The guides book's window names its own book.
TEST_F(VentanasLibros, LibroDeGuiasMientrasOtraCorridaLoHaceLoNombra)
{
    auto v = Abrir<TfrmLibroDespacho>();
    Periodo(*v, 3);
    v->deHastaPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(2024, 3, 31)));
    v->neNotif->SetText(QStringLiteral("102006"));
    AlAbrir = [&](TfrmAncestroInicialERP& f) {
        auto& d = dynamic_cast<TfrmDetalleComprobantesDesp&>(f);
        d.RefrescarDatos();
        d.MarcarTodos(true);
        d.AgregarSeleccionados();
        d.Aceptar();
        return 1;
    };
    v->actConsultarComp->trigger();
    ASSERT_TRUE(v->btnGenerarLibro->isEnabled());
    OtraCorridaConBloqueo otra(Connect(), RecursoBloqueoLibro(QStringLiteral("STA40"), EncodeDate(2024, 3, 1)));
    QTest::mouseClick(v->btnGenerarLibro, Qt::LeftButton);
    const QStringList cajas = Cajas();
    otra.Terminar();
    EXPECT_FALSE(otra.Vencida()) << "the window waited for the other run";
    EXPECT_EQ(cajas, QStringList{QStringLiteral("Otra corrida de la empresa está generando o enviando el libro de "
                                                "guías de despacho de 03/2024: espere a que termine e inténtelo de "
                                                "nuevo.")});
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM STA40")), QStringLiteral("0"));
}

TEST_F(VentanasLibros, LibroDeBoletasSoloEspecial)
{
    auto v = Abrir<TFrmLibroBoletas>();
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Libro de boletas electrónicas"));
    EXPECT_EQ(v->rgxTipoLibro->Texto(), QStringLiteral("Especial"));
    EXPECT_FALSE(v->actEnvRecSII->isVisible());
    EXPECT_FALSE(v->cbxDocNoElect->isChecked());
    v->rgxTipoLibro->SetIndice(0);
    EXPECT_EQ(Cajas(), QStringList{QStringLiteral("Sólo es posible generar un libro de tipo Especial.")});
    EXPECT_EQ(v->rgxTipoLibro->Texto(), QStringLiteral("Especial"));

    Periodo(*v, 3);
    v->deHastaPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(2024, 3, 31)));
    v->neNotif->SetText(QStringLiteral("555"));
    AlAbrir = [&](TfrmAncestroInicialERP& f) {
        auto& d = dynamic_cast<TfrmDetalleComprobantes&>(f);
        d.RefrescarDatos();
        TDataSet* o = d.grdComp->Modelo()->DataSource()->DataSet();
        for (o->First(); !o->Eof(); o->Next()) {
            const QString t = o->FieldByName(QStringLiteral("T_DOC_DTE"))->AsString().trimmed();
            EXPECT_TRUE(t == QStringLiteral("39") || t == QStringLiteral("41")) << t.toStdString();
            EXPECT_FALSE(o->FieldByName(QStringLiteral("CANTIDAD_TICKETS"))->IsNull());
        }
        d.MarcarTodos(true);
        d.AgregarSeleccionados();
        // The chosen documents by issue date, type and number, their amounts summed under the grid.
        GroupedTableModel* elegidos = d.grdCompSelec->Agrupacion();
        EXPECT_EQ(elegidos->rowCount(), d.grdCompSelec->Modelo()->rowCount());
        QStringList orden;
        for (int i = 0; i < elegidos->rowCount(); ++i) {
            const auto celda = [&](const char* campo) {
                return elegidos->data(elegidos->index(i, elegidos->ColumnaDeCampo(QString::fromLatin1(campo))),
                                      Qt::EditRole);
            };
            orden << celda("FECHA_EMIS").toDateTime().toString(QStringLiteral("yyyyMMdd")) + u' ' +
                         celda("T_DOC_DTE").toString().trimmed() + u' ' + celda("N_COMP").toString();
        }
        QStringList ordenado = orden;
        ordenado.sort();
        EXPECT_EQ(orden, ordenado);
        TDataSet* copia = d.grdCompSelec->Modelo()->DataSource()->DataSet();
        for (const char* campo : {"IMPORTE", "IMPORTE_IV"}) {
            double suma = 0;
            for (copia->First(); !copia->Eof(); copia->Next())
                suma += copia->FieldByName(QString::fromLatin1(campo))->AsFloat();
            EXPECT_EQ(MontoPie(d.grdCompSelec->TextoPie(elegidos->ColumnaDeCampo(QString::fromLatin1(campo)))),
                      qRound64(suma))
                << campo;
        }
        EXPECT_TRUE(d.grdCompSelec->TextoPie(elegidos->ColumnaDeCampo(QStringLiteral("IMPORTE")))
                        .startsWith(QStringLiteral("$ ")));
        Capturar(d, QStringLiteral("TFrmLibroBoletas-detalle.png"));
        d.Aceptar();
        return 1;
    };
    v->actConsultarComp->trigger();
    v->actGenerarLibro->trigger();
    EXPECT_EQ(Cajas(), QStringList{QStringLiteral("Libro generado, consulte el archivo desde la solapa \"Consulta de "
                                                  "libros generados\".")});
    v->pcLibros->setCurrentWidget(v->tsPendientes);
    v->actConsultarLibro->trigger();
    // A receipts book is sent by itself: its grid has no selection, sending type, state, sending number or
    // regeneration, and no send button.
    const QStringList columnas = v->grdLibros->Modelo()->FieldNames();
    EXPECT_TRUE(columnas.contains(QStringLiteral("ConsXML"), Qt::CaseInsensitive)) << columnas.join(u',').toStdString();
    for (const char* oculta : {"Seleccionado", "tipo_envio", "DescEstado", "track_id", "Regenerar"})
        EXPECT_FALSE(columnas.contains(QString::fromLatin1(oculta), Qt::CaseInsensitive)) << oculta;
    EXPECT_FALSE(v->actEnvRecSII->isVisible());
    // By document: the receipts' book rows without type, book type, sending type, state, sending number or correction.
    v->rgrTipoConsulta->SetIndice(1);
    // (the test company's type table is empty: the receipt type is put in the list by hand)
    ListaDe(v->lkpTComp)->Agregar({QStringLiteral("39"), QStringLiteral("Boleta electrónica")});
    Elegir(v->lkpTComp, QStringLiteral("39"));
    v->edtDesdeCompCons->setText(QStringLiteral("0"));
    v->edtHastaCompCons->setText(QStringLiteral("ZZZZZZZZZZZZZ"));
    v->actConsultarLibroComp->trigger();
    EXPECT_EQ(Cajas(), QStringList());
    const QStringList porDocumento = v->grdComp->Modelo()->FieldNames();
    EXPECT_TRUE(porDocumento.contains(QStringLiteral("n_comp"), Qt::CaseInsensitive))
        << porDocumento.join(u',').toStdString();
    for (const char* oculta : {"t_doc_dte", "tipo_libro", "tipo_envio", "DescEstado", "track_id", "correccion"})
        EXPECT_FALSE(porDocumento.contains(QString::fromLatin1(oculta), Qt::CaseInsensitive)) << oculta;
    v->rgrTipoConsulta->SetIndice(0);
    v->ConsultarXML();
    ASSERT_EQ(Abiertos.size(), 1);
    const QByteArray xml = Leer(Abiertos[0]);
    EXPECT_TRUE(xml.contains("<Signature xmlns=\"http://www.sii.cl/SiiDte\">"));
    EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("LibroBOLETA_v10.xsd")), QString());
    Capturar(*v, QStringLiteral("TFrmLibroBoletas.png"));
}

// A customer without R.U.T. and an occasional customer whose document carries no name, as the book would write them
// (the occasional customer's own R.U.T. and name stand in its document, not the customer "000000"'s): a monthly total
// book is refused with the documents grouped by reason and nothing is written; in a special book the user's "Agregar
// documentos seleccionados" shows the same window and adds only the other documents.
TEST_F(VentanasLibros, DocumentosSinRutONombreRechazadosEnLosLibros)
{
    Ejecutar(QStringLiteral("UPDATE GVA14 SET CUIT = '' WHERE COD_CLIENT = 'C00002'"));  // four documents in March
    Ejecutar(QStringLiteral("UPDATE GVA38 SET RAZON_SOCI = '' WHERE N_COMP = 'A0330100000082'"));
    const QMap<QString, QStringList> esperados{
        {QStringLiteral("Debe asignarle un R.U.T. al cliente"),
         {QStringLiteral("FAC A0300100000302"), QStringLiteral("FAC A0330100000083"),
          QStringLiteral("FAC A0340100000012"), QStringLiteral("N/C A0600100000015")}},
        {QStringLiteral("Debe asignarle una razón social al cliente"), {QStringLiteral("FAC A0330100000082")}}};
    QList<QMap<QString, QStringList>> vistos;
    QStringList duenos;
    const auto errores = [&](TfrmAncestroInicialERP& f) {
        auto& w = dynamic_cast<TfrmComprobantesConErrores&>(f);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Comprobantes con errores"));
        vistos << GruposDeErrores(w);
        duenos << (w.parentWidget() ? w.parentWidget()->metaObject()->className() : "");
        Capturar(w, QStringLiteral("TfrmComprobantesConErrores-%1.png").arg(vistos.size()));
        // And the whole screen, the window over the one that opened it, as the user sees it.
        if (const QString carpeta = qEnvironmentVariable("OVLN_CAPTURAS"); !carpeta.isEmpty()) {
            QApplication::processEvents();
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                carpeta + QStringLiteral("/pantalla-errores-%1.png").arg(vistos.size()));
        }
        return 2;
    };

    auto v = Abrir<TfrmLibroVentas>(false);
    Periodo(*v, 3);
    AlAbrir = errores;
    v->actGenerarLibro->trigger();
    ASSERT_EQ(vistos.size(), 1);
    EXPECT_EQ(vistos[0], esperados);
    EXPECT_EQ(duenos[0], QByteArray("TfrmLibroVentas"));
    EXPECT_EQ(Cajas(), QStringList());  // no "Libro generado"
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM GVA114")), QStringLiteral("0"));

    v->rgxTipoLibro->SetIndice(1);  // "Especial"
    v->deHastaPeriodo->SetDateTime(Variant::FromDateTime(EncodeDate(2024, 3, 31)));
    v->neNotif->SetText(QStringLiteral("555"));
    QStringList elegidos;
    AlAbrir = [&](TfrmAncestroInicialERP& f) {
        auto* d = dynamic_cast<TfrmDetalleComprobantes*>(&f);
        if (!d)
            return errores(f);
        d->actActualizar->trigger();
        d->actSelectAll->trigger();
        d->actAddComp->trigger();  // the errors window comes through this same runner
        if (TDataSet* t = d->grdCompSelec->Modelo()->DataSource()->DataSet())
            for (t->First(); !t->Eof(); t->Next())
                elegidos << t->FieldByName(QStringLiteral("N_COMP"))->AsString().trimmed();
        d->actAceptar->trigger();
        return 1;
    };
    v->actConsultarComp->trigger();
    ASSERT_EQ(vistos.size(), 2);
    EXPECT_EQ(vistos[1], esperados);
    EXPECT_EQ(duenos[1], QByteArray("TfrmDetalleComprobantesVtas"));
    EXPECT_FALSE(elegidos.isEmpty());
    for (const char* n : {"A0330100000082", "A0300100000302", "A0330100000083", "A0340100000012", "A0600100000015"})
        EXPECT_FALSE(elegidos.contains(QString::fromLatin1(n))) << n;
    EXPECT_TRUE(elegidos.contains(QStringLiteral("A0330100000081")));
    EXPECT_TRUE(v->actGenerarLibro->isEnabled());
    EXPECT_EQ(Cajas(), QStringList());
}

TEST_F(VentanasLibros, ComprobantesConErroresYElProgramaDeModificacion)
{
    TdmLibroVentas modulo(Conexion());
    TFiltroVentas filtro;
    filtro.SetTipoLibro(QStringLiteral("Especial"));
    filtro.SetTipoEnvio(QStringLiteral("Total"));
    filtro.SetFechaDesde(EncodeDate(2024, 3, 1));
    filtro.SetFechaHasta(EncodeDate(2024, 3, 31));
    // Every customer without a R.U.T. and one of them without a name too: two reasons, one document under both.
    Ejecutar(QStringLiteral("UPDATE GVA14 SET CUIT = ''"));
    Ejecutar(QStringLiteral("UPDATE GVA14 SET RAZON_SOCI = '' WHERE COD_CLIENT = 'C00002'"));
    modulo.ConsultarComprobantes(filtro);
    modulo.SeleccionarTodosLosComprobantes();
    ASSERT_FALSE(modulo.ComprobantesConErrores().empty());
    QMap<QString, QStringList> porMotivo;  // reason -> "T_COMP N_COMP" of its documents, as the module refused them
    for (const TComprobanteConError& e : modulo.ComprobantesConErrores())
        porMotivo[e.Motivo] << e.TComp.trimmed() + u' ' + e.NComp.trimmed();
    ASSERT_EQ(porMotivo.keys(), QStringList({QStringLiteral("Debe asignarle un R.U.T. al cliente"),
                                             QStringLiteral("Debe asignarle una razón social al cliente")}));

    QStringList lanzados;
    Contexto.IniciarPrograma = [&](const QString& p, const QString& a) {
        lanzados << p + u' ' + a;
        return true;
    };
    Contexto.DataDir = [] { return QStringLiteral("/datos/EMP01"); };
    Contexto.Usuario = [] { return QStringLiteral("ANA"); };
    Contexto.IdEmpresa = [] { return QStringLiteral("3"); };
    std::unique_ptr<TfrmComprobantesConErrores> w(
        TfrmAncestroInicialERP::Crear<TfrmComprobantesConErrores>(nullptr, modulo, Contexto));
    w->Mostrar();
    // The rows under their reason, each reason a group row ("Motivo: ...") open over its documents.
    EXPECT_EQ(GruposDeErrores(*w), porMotivo);
    Capturar(*w, QStringLiteral("TfrmComprobantesConErrores.png"));
    EXPECT_FALSE(w->ModificarComprobantes());  // no program configured
    EXPECT_EQ(Cajas().size(), 1);
    Contexto.ProgramaCompras = QStringLiteral("/opt/suite/compras");
    EXPECT_TRUE(w->ModificarComprobantes());
    EXPECT_EQ(lanzados, QStringList{QStringLiteral("/opt/suite/compras \"/datos/EMP01\" 40 ANA 3 326 \"\"")});
}

TEST_F(VentanasLibros, DocumentosDelLibroATextoYPdf)
{
    // The print server gives the window its printer destinations (the screen preview among them).
    UsePrintServer();
    // One sale of 3,000,006,980 net among them: its amounts and the totals print whole.
    Ejecutar(QStringLiteral("UPDATE GVA12 SET IMPORTE_GR = 3000006980, IMPORTE_IV = 570001326, IMPORTE_EX = 0, "
                            "IMPORTE = 3570008306 WHERE N_COMP = 'A0300100000301'"));
    auto v = Abrir<TfrmLibroVentas>(false);
    Periodo(*v, 3);
    v->actGenerarLibro->trigger();
    Cajas();
    v->pcLibros->setCurrentWidget(v->tsPendientes);
    v->actConsultarLibro->trigger();
    ASSERT_EQ(v->DataModule().Libros()->RecordCount(), 1);

    QTemporaryDir carpeta;
    const QString pdf = carpeta.filePath(QStringLiteral("documentos.pdf"));
    const QString texto = carpeta.filePath(QStringLiteral("documentos"));
    QString errorPdf;
    QStringList folios;
    QString pieTotal;  // the window's footer under the total amount
    QStringList importes;
    TfrmComprobantesGen* abierta = nullptr;
    // The preview gets the component printer's pages; the same printer writes them as a PDF file.
    SetVistaPreviaComponente([&](const TPaginasImpresas&) {
        ASSERT_TRUE(abierta && abierta->HayPSReportJW());
        EXPECT_TRUE(abierta->PSReportJW()->ExportarPDF(pdf, errorPdf)) << errorPdf.toStdString();
    });
    AlAbrir = [&](TfrmAncestroInicialERP& f) {
        auto& gen = dynamic_cast<TfrmComprobantesGen&>(f);
        abierta = &gen;
        TDataSet* docs = gen.grdComp->Modelo()->DataSource()->DataSet();
        for (docs->First(); !docs->Eof(); docs->Next())
            folios << docs->FieldByName(QStringLiteral("N_COMP"))->AsString().trimmed();
        pieTotal = gen.grdComp->TextoPie(gen.grdComp->Agrupacion()->ColumnaDeCampo(QStringLiteral("IMPORTE")));
        // Every amount cell in the installation's format.
        importes = ImportesEnMascara(*gen.grdComp, Mascaras.GetDisplayFormat(QStringLiteral("IMPORTE")));
        {
            componentesprueba::TRespuestas r;
            r.Destino(Qt::Key_T).Archivo(texto);
            gen.Imprimir();
        }
        {
            componentesprueba::TRespuestas r;
            r.Destino(Qt::Key_P);
            gen.Imprimir();
        }
        return 1;
    };
    v->DocumentosDelLibro();
    SetVistaPreviaComponente({});
    EXPECT_TRUE(Cajas().isEmpty());
    ASSERT_GT(folios.size(), 1);
    ASSERT_TRUE(pieTotal.startsWith(QStringLiteral("$ "))) << pieTotal.toStdString();
    EXPECT_GT(MontoPie(pieTotal), 3570008306) << pieTotal.toStdString();
    EXPECT_TRUE(std::any_of(importes.begin(), importes.end(), [](const QString& t) {
        return t.contains(u',') && t.endsWith(QLatin1String(".00"));
    })) << importes.join(u'|').toStdString();

    // The text file: the titles, then each type's and date's caption, documents and footer (count and sums),
    // every document once, and last the window's footer; the type footers' counts and totals add up to it.
    QStringList lineas = QString::fromLatin1(Leer(texto + QStringLiteral(".txt"))).split(QStringLiteral("\r\n"));
    while (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    ASSERT_GT(lineas.size(), folios.size());
    const QStringList pieArchivo = lineas.takeLast().split(u'\t');
    const QStringList titulos = lineas[0].split(u'\t');
    EXPECT_EQ(titulos.value(0), QStringLiteral("Folio"));
    const int total = int(titulos.indexOf(QStringLiteral("Importe total")));
    ASSERT_GT(total, 0) << lineas[0].toStdString();
    QStringList listados;
    int cuenta = 0;
    qint64 suma = 0;
    for (int i = 1; i < lineas.size(); ++i) {
        const QStringList celdas = lineas[i].split(u'\t');
        if (folios.contains(celdas[0]))
            listados << celdas[0];
        // A type's footer comes right before the next type's caption or at the end.
        const QString siguiente = lineas.value(i + 1);
        if (celdas[0].startsWith(QStringLiteral("Documentos: ")) &&
            (siguiente.isEmpty() || siguiente.startsWith(QStringLiteral("Documento: ")))) {
            cuenta += celdas[0].mid(12).toInt();
            suma += MontoPie(celdas.value(total));
        }
    }
    EXPECT_TRUE(std::any_of(lineas.begin(), lineas.end(),
                            [](const QString& l) { return l.startsWith(QStringLiteral("Documento: 33\t")); }));
    listados.sort();
    folios.sort();
    EXPECT_EQ(listados, folios);
    EXPECT_EQ(cuenta, folios.size());
    EXPECT_EQ(suma, MontoPie(pieTotal));
    EXPECT_EQ(pieArchivo.value(0), QStringLiteral("Documentos: %1").arg(folios.size()));
    EXPECT_EQ(pieArchivo.value(total), pieTotal);

    // The PDF: the title and the book's type and period over the documents and the groups' footers.
    ASSERT_TRUE(QFile::exists(pdf));
    const QString enPdf = componentesprueba::TextoPdf(pdf);
    for (const QString& t :
         QStringList{QStringLiteral("Documentos incluidos en el libro electrónico"),
                     QStringLiteral("Tipo de libro: Mensual"), QStringLiteral("Período: 03/2024 - 03/2024"),
                     QStringLiteral("Documento: 33"), QStringLiteral("Documentos: 3"),
                     QStringLiteral("Documentos: %1").arg(folios.size()), pieTotal, QStringLiteral("Página 1 de "),
                     QStringLiteral("3,570,008,306.00"), QStringLiteral("3,000,006,980.00")} +
             folios)
        EXPECT_TRUE(enPdf.contains(t)) << t.toStdString() << "\n" << enPdf.toStdString();
}
