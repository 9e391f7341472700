// The shortcut dialog.

#include "forms/UfrmConfigureKeysERP.h"

#include "forms/uShortcutToTextJW.h"
#include "forms/udmConfigureKeys.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/rtl/Exceptions.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString DescripcionAccion(const QAction& a)
{
    if (!a.statusTip().isEmpty())
        return a.statusTip();
    QString texto = a.text();
    if (const qsizetype i = texto.indexOf(QLatin1Char('&')); i >= 0)
        texto.remove(i, 1);
    return texto.isEmpty() ? a.objectName() : texto;
}

class TCursorEspera {
public:
    TCursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TCursorEspera() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// --- TListaTeclas ---------------------------------------------------------------------------------------------------

void TListaTeclas::Llenar(const QList<QList<QAction*>>& aListas, TConfigureKeys& aKeys, const QString& aOwnerKey)
{
    aKeys.InicializarFormTeclas();
    Filas.clear();
    for (const auto& lista : aListas)
        for (QAction* a : lista) {
            if (!a || a->property("Tag").toInt() != 0 || !a->isVisible())
                continue;
            TFilaAccionTeclas f;
            f.Descripcio = DescripcionAccion(*a);
            f.Accion = a->objectName();
            f.Teclas = aKeys.GetTeclas(f.Accion, aOwnerKey);
            f.Objeto = a;
            Filas << f;
        }
    std::stable_sort(Filas.begin(), Filas.end(), [](const TFilaAccionTeclas& x, const TFilaAccionTeclas& y) {
        return QString::localeAwareCompare(x.Descripcio, y.Descripcio) < 0;
    });
}

bool TListaTeclas::Borrar(int aFila)
{
    if (aFila < 0 || aFila >= Filas.size() || Filas[aFila].Teclas.isEmpty())
        return false;
    Filas[aFila].Teclas.clear();
    Filas[aFila].Modificado = true;
    return true;
}

void TListaTeclas::Asignar(int aFila, QKeyCombination aTeclas)
{
    if (aFila < 0 || aFila >= Filas.size())
        return;
    const QString texto = ShortCutToText(aTeclas).trimmed();
    if (!texto.isEmpty())
        for (int i = 0; i < Filas.size(); ++i)
            if (i != aFila && Filas[i].Teclas == texto)
                throw Exception(MensajeTeclaDuplicada(Filas[i].Descripcio, texto));
    Filas[aFila].Teclas = texto;
    Filas[aFila].Modificado = true;
}

void TListaTeclas::Escribir(TConfigureKeys& aKeys, const QString& aOwnerKey)
{
    for (const TFilaAccionTeclas& f : Filas)
        if (f.Modificado)
            aKeys.Datamodule().ActualizarAccion(f.Accion, aOwnerKey, f.Teclas);
    for (const TFilaAccionTeclas& f : Filas)
        if (f.Objeto) {
            const auto atajo = TextToShortCut(f.Teclas);
            f.Objeto->setShortcut(atajo ? QKeySequence(*atajo) : QKeySequence());
        }
}

void TListaTeclas::Guardar(TConfigureKeys& aKeys, const QString& aOwnerKey)
{
    TdmConfigureKeys& dm = aKeys.Datamodule();
    dm.OnScrollActions = [this, &aKeys, &aOwnerKey] { Escribir(aKeys, aOwnerKey); };
    struct TSoltar {
        TdmConfigureKeys& Dm;
        ~TSoltar() { Dm.OnScrollActions = nullptr; }
    } soltar{dm};
    dm.Grabar();
    for (TFilaAccionTeclas& f : Filas)
        f.Modificado = false;
    aKeys.InicializarFormTeclas();
}

bool TListaTeclas::HayCambios() const
{
    return std::any_of(Filas.begin(), Filas.end(), [](const TFilaAccionTeclas& f) { return f.Modificado; });
}

// --- TfrmConfigureKeysERP -------------------------------------------------------------------------------------------

TfrmConfigureKeysERP::TfrmConfigureKeysERP(QWidget* aOwner, QString aIDOwner, QList<QList<QAction*>> aActionList)
    : TfrmAncestroProcesoERP(aOwner), FOwnerIDConfigKey(std::move(aIDOwner)), FActionList(std::move(aActionList))
{
    setWindowTitle(QStringLiteral("Configuración de teclas"));
    for (QAction* a : {actEliminar, actBuscar, actNuevo, actFirst, actPrior, actNext, actLast, actActualizar})
        a->setVisible(false);
    actValoresAnteriores = new QAction(QStringLiteral("Restaurar teclas "), this);
    actValoresAnteriores->setObjectName(QStringLiteral("actValoresAnteriores"));
    actValoresAnteriores->setStatusTip(QStringLiteral("Restituir teclas anteriores pantalla actual."));
    actValoresAnteriorSistema = new QAction(QStringLiteral("Restaurar teclas sistema"), this);
    actValoresAnteriorSistema->setObjectName(QStringLiteral("actValoresAnteriorSistema"));
    actValoresAnteriorSistema->setStatusTip(QStringLiteral("Restituir teclas anteriores de todo el sistema"));
    actVerTeclasGenerales = new QAction(QStringLiteral("Teclas &General"), this);
    actVerTeclasGenerales->setObjectName(QStringLiteral("actVerTeclasGenerales"));
    BarraUtiles()->addActions({actValoresAnteriores, actValoresAnteriorSistema});
    for (QAction* a : {actValoresAnteriores, actValoresAnteriorSistema, actVerTeclasGenerales})
        RegistrarAccion(a);
    auto protegido = [this](void (TfrmConfigureKeysERP::*aPaso)()) {
        return [this, aPaso] {
            try {
                (this->*aPaso)();
            } catch (const std::exception& e) {
                ManagedLog().Write(ltError,
                                   QStringLiteral("TfrmConfigureKeysERP: %1").arg(QString::fromUtf8(e.what())));
                KolvyMessageBoxActiveForm(QString::fromUtf8(e.what()), QApplication::applicationName(), 0x10);
            }
        };
    };
    connect(actValoresAnteriores, &QAction::triggered, this, protegido(&TfrmConfigureKeysERP::RestaurarForm));
    connect(actValoresAnteriorSistema, &QAction::triggered, this, protegido(&TfrmConfigureKeysERP::RestaurarSistema));

    auto* central = new QWidget(this);
    auto* capa = new QVBoxLayout(central);
    auto* busqueda = new QHBoxLayout;
    busqueda->addWidget(new QLabel(QStringLiteral("Busqueda Rápida:"), central));
    FBusqueda = new QLineEdit(central);
    FBusqueda->setObjectName(QStringLiteral("cxLookupCmbBusquedaRapida"));
    FBusqueda->setToolTip(QStringLiteral("Doble Click Para Limpiar"));
    busqueda->addWidget(FBusqueda);
    capa->addLayout(busqueda);
    auto* titulo =
        new QLabel(QStringLiteral("Seleccione la acción e ingrese el conjunto de teclas a asignar:"), central);
    titulo->setObjectName(QStringLiteral("lblTitle"));
    capa->addWidget(titulo);
    FLista = new QTreeWidget(central);
    FLista->setObjectName(QStringLiteral("lbxAcciones"));
    FLista->setRootIsDecorated(false);
    FLista->setColumnCount(3);
    FLista->setHeaderLabels({QStringLiteral("Descripción"), QStringLiteral("Teclas rápidas"), QString()});
    FLista->setColumnHidden(2, true);
    FLista->header()->resizeSection(0, 456);
    capa->addWidget(FLista);
    setCentralWidget(central);
    resize(680, 480);
    connect(FBusqueda, &QLineEdit::textChanged, this, [this] { Filtrar(); });
}

TConfigureKeys& TfrmConfigureKeysERP::K()
{
    if (!Keys)
        Keys = TConfigureKeys::DelEntorno();
    if (!Keys)
        throw Exception(QStringLiteral("No hay módulo de teclas rápidas configurado."));
    return *Keys;
}

void TfrmConfigureKeysERP::FormShow()
{
    TfrmAncestroProcesoERP::FormShow();
    LlenarListas();
    FBusqueda->setFocus();
}

void TfrmConfigureKeysERP::LlenarListas()
{
    FTeclas.Llenar(FActionList, K(), FOwnerIDConfigKey);
    Pintar();
    if (FLista->topLevelItemCount() > 0)
        FLista->setCurrentItem(FLista->topLevelItem(0));
}

void TfrmConfigureKeysERP::Pintar()
{
    const int actual = FLista->currentItem() ? FLista->indexOfTopLevelItem(FLista->currentItem()) : -1;
    FLista->clear();
    for (const TFilaAccionTeclas& f : FTeclas.Filas)
        new QTreeWidgetItem(FLista, {f.Descripcio, f.Teclas, f.Accion});
    if (actual >= 0 && actual < FLista->topLevelItemCount())
        FLista->setCurrentItem(FLista->topLevelItem(actual));
    Filtrar();
}

void TfrmConfigureKeysERP::Filtrar()
{
    const QString texto = FBusqueda->text();
    for (int i = 0; i < FLista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = FLista->topLevelItem(i);
        item->setHidden(!texto.isEmpty() && !item->text(0).contains(texto, Qt::CaseInsensitive) &&
                        !item->text(1).contains(texto, Qt::CaseInsensitive));
    }
}

bool TfrmConfigureKeysERP::TeclaEnLista(QKeyCombination aTecla)
{
    QTreeWidgetItem* item = FLista->currentItem();
    if (!item)
        return false;
    const int fila = FLista->indexOfTopLevelItem(item);
    switch (ClasificarTecla(aTecla)) {
    case TCapturaTecla::Ignorar:
        return false;
    case TCapturaTecla::Borrar:
        if (FTeclas.Borrar(fila)) {
            SetModoEdit(true);
            Pintar();
        }
        return true;
    case TCapturaTecla::Asignar: {
        TCursorEspera espera;
        FTeclas.Asignar(fila, aTecla);  // a duplicate raises; the row keeps its keys
        SetModoEdit(true);
        Pintar();
        return true;
    }
    }
    return false;
}

bool TfrmConfigureKeysERP::eventFilter(QObject* aObjeto, QEvent* aEvento)
{
    if (aObjeto == FLista && aEvento->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(aEvento);
        try {
            if (TeclaEnLista(k->keyCombination()))
                return true;
        } catch (const std::exception& e) {
            KolvyMessageBoxActiveForm(QString::fromUtf8(e.what()), QApplication::applicationName(), 0x10);
            return true;
        }
    }
    return TfrmAncestroProcesoERP::eventFilter(aObjeto, aEvento);
}

void TfrmConfigureKeysERP::AceptarDatos() { FTeclas.Guardar(K(), FOwnerIDConfigKey); }

void TfrmConfigureKeysERP::CancelarDatos() { LlenarListas(); }

void TfrmConfigureKeysERP::RestaurarForm()
{
    TCursorEspera espera;
    K().RestaurarTeclas(FOwnerIDConfigKey);
    K().GetShortCuts(FActionList, FOwnerIDConfigKey);
    LlenarListas();
}

void TfrmConfigureKeysERP::RestaurarSistema()
{
    if (KolvyMessageBoxActiveForm(QStringLiteral("¿Restaura las Teclas Rápidas Por Defecto?."),
                                  QApplication::applicationName(), 4 /* Yes/No */) != 6)
        return;
    TCursorEspera espera;
    K().RestaurarTeclas(QString());
    K().GetShortCuts(FActionList, FOwnerIDConfigKey);
    LlenarListas();
}
