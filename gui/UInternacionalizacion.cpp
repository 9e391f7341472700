#include "gui/UInternacionalizacion.h"

#include "foundation/uQxWriteToLog.h"
#include "gui/uAplicacion.h"
#include "platform/dataset/DataSet.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

namespace {

QString Lineas(const QStringList& lineas) { return lineas.join(u'\r'); }

QString Blancos(int n) { return QString(n, u' '); }

QString AvisoFiscalArgentina()
{
    return Lineas(
        {QStringLiteral("Existe un comprobante sin finalizar en el equipo fiscal."), QString(),
         Blancos(7) + QStringLiteral("EJECUTAR DIAGNÓSTICO (Ir a la opción Controlador Fiscal dentro de la "
                                     "opción Otros)"),
         QString(),
         QStringLiteral("Esta acción hará que se termine ese comprobante y el equipo quede preparado para "
                        "el siguiente."),
         QString(),
         QStringLiteral("IMPORTANTE: Luego, registre en el sistema el comprobante generado mediante un "
                        "talonario manual."),
         Blancos(12) + QStringLiteral("(Para grabar el mismo comprobante ya emitido por el equipo fiscal.)")});
}

QString AvisoFiscalChile()
{
    return Lineas({QStringLiteral("Existe un comprobante sin finalizar en el equipo fiscal."), QString(),
                   Blancos(7) + QStringLiteral("EJECUTAR DIAGNÓSTICO (Ir a la opción Controlador Fiscal dentro de la "
                                               "opción Otros)"),
                   QString(),
                   QStringLiteral("Esta acción hará que se termine ese comprobante y el equipo quede preparado para "
                                  "el siguiente."),
                   QString(),
                   QStringLiteral("IMPORTANTE: Luego, dependiendo de cómo terminó el comprobante realice los "
                                  "siguientes pasos:"),
                   QString(),
                   Blancos(7) + QStringLiteral("- Registre en el sistema el comprobante generado mediante un "
                                               "talonario manual."),
                   Blancos(9) + QStringLiteral("(Para grabar el mismo comprobante ya emitido por el controlador "
                                               "fiscal.)"),
                   QString(),
                   Blancos(7) + QStringLiteral("- Si la boleta no se generó por el total: emita una nueva boleta "
                                               "fiscal por el valor pendiente.")});
}

bool EsClase(const QObject* o, std::initializer_list<const char*> exactas, std::initializer_list<const char*> mayus)
{
    const QString clase = ClaseDePlataforma(QString::fromLatin1(o->metaObject()->className()));
    for (const char* c : exactas)
        if (clase == QLatin1String(c))
            return true;
    const QString mayusculas = clase.toUpper();
    for (const char* c : mayus)
        if (mayusculas == QLatin1String(c))
            return true;
    return false;
}

}  // namespace

const std::vector<std::pair<QString, QString>>& ParesLocalizacionChile()
{
    static const std::vector<std::pair<QString, QString>> pares = [] {
        const char* const texto[][2] = {{"Bonificado", "Descontado"},
                                        {"bonificado", "descontado"},
                                        {"Bonificación", "Descuento"},
                                        {"bonificación", "descuento"},
                                        {"Concepto", "Glosa"},
                                        {"concepto", "glosa"},
                                        {"Bonific.", "Descto."},
                                        {"bonific.", "descto."},
                                        {"bonif.", "descto."},
                                        {"Bonif.", "Descto."},
                                        {"Bon.", "Dto."},
                                        {"bon.", "dto."},
                                        {"Leyendas", "Glosas"},
                                        {"leyendas", "glosas"},
                                        {"Leyenda", "Glosa"},
                                        {"leyenda", "glosa"},
                                        {"C.U.I.T.", "R.U.T."},
                                        {"C.&U.I.T.", "R.&U.T."},
                                        {"Provincia", "Región"},
                                        {"Teléfono", "Fono"},
                                        {"&Tel.", "F&ono"},
                                        {"del depósito", "de la bodega"},
                                        {"el depósito", "la bodega"},
                                        {"El depósito", "La bodega"},
                                        {"un depósito", "una bodega"},
                                        {"Depósito", "Bodega"},
                                        {"depósito", "bodega"},
                                        {"Fondos", "Tesorería"},
                                        {"fondos", "tesorería"},
                                        {"Stock", "Inventario"},
                                        {"stock", "inventario"},
                                        {"M&ozo", "&Garzón"},
                                        {"mozos", "garzones"},
                                        {"Mozos", "Garzones"},
                                        {"Mozo", "Garzón"},
                                        {"mozo", "garzón"},
                                        {"localidades", "comunas"},
                                        {"Localidades", "Comunas"},
                                        {"localidad", "comuna"},
                                        {"Localidad", "Comuna"},
                                        {"Loc.", "Com."},
                                        {"loc.", "com."},
                                        {"Prov.", "Reg."},
                                        {"prov.", "reg."},
                                        {"Clearing", "Retención"},
                                        {"clearing", "retención"},
                                        {"CLEARING", "Retención"},
                                        {"Adicionista", "Cajero"},
                                        {"punto de venta", "número de caja"},
                                        {"Punto de venta", "Número de caja"},
                                        {"invitación", "cortesía"},
                                        {"Invitación", "Cortesía"},
                                        {"Invitar", "Cortesía"},
                                        {"Talonario A", "Factura"},
                                        {"Talonario B", "Boleta"},
                                        {"Actividad", "Giro"},
                                        {"actividad", "giro"},
                                        {"Cajón de dinero abierto.", "Gaveta de dinero abierta."}};
        std::vector<std::pair<QString, QString>> v;
        for (const auto& par : texto)
            v.emplace_back(QString::fromUtf8(par[0]), QString::fromUtf8(par[1]));
        v.emplace_back(AvisoFiscalArgentina(), AvisoFiscalChile());
        return v;
    }();
    return pares;
}

QString ClaseDePlataforma(const QString& aClaseQt)
{
    static const std::pair<const char*, const char*> tabla[] = {
        {"QLabel", "TLabel"},           {"QGroupBox", "TGroupBox"},   {"QCheckBox", "TCheckBox"},
        {"QTabWidget", "TPageControl"}, {"QMenu", "TPopupMenu"},      {"QComboBox", "TComboBox"},
        {"QAction", "TAction"},         {"QLineEdit", "TEdit"},       {"QPlainTextEdit", "TMemo"},
        {"QTextEdit", "TMemo"},         {"QPushButton", "TButton"},   {"QToolButton", "TSpeedButton"},
        {"QListView", "TListView"},     {"QListWidget", "TListView"}, {"QTreeView", "TListView"},
        {"QTreeWidget", "TListView"},   {"QTableView", "TcxGrid"},    {"QTableWidget", "TcxGrid"},
        {"QTextBrowser", "TRichEdit"},
    };
    for (const auto& [qt, plataforma] : tabla)
        if (aClaseQt == QLatin1String(qt))
            return QString::fromLatin1(plataforma);
    return aClaseQt;
}

// --- TLocalizacion ----------------------------------------------------------------------------------------------

void TLocalizacion::Localizar()
{
    TAplicacion& app = Aplicacion();
    app.SetTitle(CambiarEtiqueta(app.Title()));
    CambiarTextos(Frm);
}

void TLocalizacion::CambiarTextos(QObject* component)
{
    if (!component)
        return;
    if (auto ventana = qobject_cast<QWidget*>(component); ventana && ventana->isWindow())
        ventana->setWindowTitle(CambiarEtiqueta(ventana->windowTitle()));
    // One walk over every descendant (frames included), so each text is relabelled once.
    std::vector<const QObject*> hechos;
    const QList<QObject*> hijos = component->findChildren<QObject*>();
    for (QObject* hijo : hijos)
        CambiarComponente(hijo, hechos);
}

void TLocalizacion::CambiarComponente(QObject* component, std::vector<const QObject*>& hechos)
{
    const auto primeraVez = [&](const QObject* o) {
        if (std::find(hechos.begin(), hechos.end(), o) != hechos.end())
            return false;
        hechos.push_back(o);
        return true;
    };
    const auto accion = [&](QAction* a) {
        if (!primeraVez(a))
            return;
        a->setText(CambiarEtiqueta(a->text()));
        a->setToolTip(CambiarEtiqueta(a->toolTip()));
    };

    if (auto a = qobject_cast<QAction*>(component)) {
        // Actions listed by a menu are its items: the menu relabels them.
        if (EsClase(a, {"TAction"}, {}) && !qobject_cast<QMenu*>(a->parent()))
            accion(a);
        return;
    }
    auto control = qobject_cast<QWidget*>(component);
    if (!control || !primeraVez(control))
        return;
    if (EsClase(control, {"TGroupBox", "TLabel", "TCheckBox"},
                {"TCXGROUPBOX", "TCXLABEL", "TCXCHECKBOX", "TCXDBCHECKBOX"})) {
        if (auto l = qobject_cast<QLabel*>(control))
            l->setText(CambiarEtiqueta(l->text()));
        else if (auto g = qobject_cast<QGroupBox*>(control))
            g->setTitle(CambiarEtiqueta(g->title()));
        else if (auto c = qobject_cast<QAbstractButton*>(control))
            c->setText(CambiarEtiqueta(c->text()));
    } else if (EsClase(control, {"TPageControl"}, {"TCXPAGECONTROL"})) {
        if (auto t = qobject_cast<QTabWidget*>(control))
            for (int i = 0; i < t->count(); ++i)
                t->setTabText(i, CambiarEtiqueta(t->tabText(i)));
    } else if (EsClase(control, {"TPopupMenu"}, {})) {
        if (auto m = qobject_cast<QMenu*>(control))
            for (QAction* item : m->actions())
                if (primeraVez(item))
                    item->setText(CambiarEtiqueta(item->text()));
    } else if (EsClase(control, {"TDBGridJw", "TDxDbgridJW", "TdxDBGrid"}, {})) {
        auto grilla = qobject_cast<QAbstractItemView*>(control);
        QAbstractItemModel* modelo = grilla ? grilla->model() : nullptr;
        for (int c = 0; modelo && c < modelo->columnCount(); ++c) {
            const QString titulo = modelo->headerData(c, Qt::Horizontal).toString();
            const QString nuevo = CambiarEtiqueta(titulo);
            if (nuevo != titulo)
                modelo->setHeaderData(c, Qt::Horizontal, nuevo);
        }
    } else if (EsClase(control, {"TComboBox"}, {"TCXCOMBOBOX"})) {
        if (auto c = qobject_cast<QComboBox*>(control))
            for (int i = 0; i < c->count(); ++i)
                c->setItemText(i, CambiarEtiqueta(c->itemText(i)));
    } else if (!control->toolTip().isEmpty()) {
        control->setToolTip(CambiarEtiqueta(control->toolTip()));
    }
}

void TLocalizacion::CambiarCampos(TDataSet& aDataSet)
{
    for (int i = 0; i < aDataSet.FieldCount(); ++i) {
        TField* f = aDataSet.Fields(i);
        const QString nuevo = CambiarEtiqueta(f->DisplayLabel());
        if (nuevo != f->DisplayLabel())
            f->SetDisplayLabel(nuevo);
    }
}

// --- Chile and Argentina ----------------------------------------------------------------------------------------

QString TLocalizaChile::CambiarEtiqueta(const QString& etiqueta)
{
    for (const auto& [argentino, chileno] : ParesLocalizacionChile()) {
        const qsizetype pos = etiqueta.indexOf(argentino);
        if (pos >= 0) {
            QString resultado = etiqueta;
            resultado.replace(pos, argentino.size(), chileno);
            return resultado;
        }
    }
    return etiqueta;
}

void TLocalizaArg::Localizar()
{
    auto form = qobject_cast<QWidget*>(Frm);
    if (!form)
        return;
    const auto ocultar = [](QObject* dentro, std::initializer_list<const char*> nombres) {
        for (QWidget* w : dentro->findChildren<QWidget*>())
            for (const char* nombre : nombres)
                if (w->objectName().toLower() == QLatin1String(nombre))
                    w->setVisible(false);
    };
    const QString nombre = form->objectName().toUpper();
    if (nombre == QLatin1String("FRMCLIENTE") || nombre == QLatin1String("FRMALTACLIENTE")) {
        for (QWidget* frame : form->findChildren<QWidget*>())
            if (frame->objectName().toLower() == QLatin1String("frameabmcliente"))
                ocultar(frame, {"lblgiro", "dbedtgiro"});
    } else if (nombre == QLatin1String("FRMCLIENTEOCASIONAL")) {
        ocultar(form, {"lblgiro", "edtgiro"});
        form->resize(form->width(), 270);
    } else if (nombre == QLatin1String("FRMCLIENTEHABITUAL")) {
        ocultar(form, {"lblgiro", "lbltitulogiro"});
    }
}

// --- TInternacionalizacion --------------------------------------------------------------------------------------

const QStringList& TInternacionalizacion::EjecutablesSinLocalizar()
{
    static const QStringList lista;
    return lista;
}

void TInternacionalizacion::Internacionalizar(QObject* afrm, TLegislacion aLegislacion)
{
    FLegislacion = aLegislacion;
    if (!FLocalizacion) {
        if (aLegislacion == LChile) {
            const QString programa = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUpper();
            if (!EjecutablesSinLocalizar().contains(programa))
                FLocalizacion = std::make_unique<TLocalizaChile>();
        } else {
            FLocalizacion = std::make_unique<TLocalizaArg>();
        }
    }
    if (FLocalizacion) {
        FLocalizacion->Frm = afrm;
        FLocalizacion->Localizar();
    }
}

void TInternacionalizacion::Internacionalizar(QString& str, TLegislacion aLegislacion)
{
    if (aLegislacion != LChile)
        return;
    if (!FLocalizacion)
        FLocalizacion = std::make_unique<TLocalizaChile>();
    str = FLocalizacion->CambiarEtiqueta(str);
}

void TInternacionalizacion::Internacionalizar(TDataSet& aDataSet, TLegislacion aLegislacion)
{
    if (aLegislacion != LChile)
        return;
    if (!FLocalizacion)
        FLocalizacion = std::make_unique<TLocalizaChile>();
    FLocalizacion->CambiarCampos(aDataSet);
}

namespace {
std::unique_ptr<TInternacionalizacion>& Instancia()
{
    static std::unique_ptr<TInternacionalizacion> instancia;
    return instancia;
}
}  // namespace

TInternacionalizacion& Internacionalizacion()
{
    if (!Instancia())
        Instancia() = std::make_unique<TInternacionalizacion>();
    return *Instancia();
}

void LiberarInternacionalizacion()
{
    if (!Instancia())
        return;
    ManagedLog().Write(ltStart, QStringLiteral("TInternacionalizacion.finalization"));
    Instancia().reset();
    ManagedLog().Write(ltDown, QStringLiteral("TInternacionalizacion.finalization"));
}
