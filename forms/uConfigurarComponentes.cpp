#include "forms/uConfigurarComponentes.h"

#include "controls/UCWCalenPopJw.h"
#include "controls/UCWDBCombos.h"
#include "controls/UCWDBGridJw.h"
#include "foundation/uQxWriteToLog.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QMenu>

namespace {

// A double click on a combo box empties it (an editable one its text, any other its choice).
class TLimpiarComboConDobleClic : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override
    {
        if (aEvento->type() != QEvent::MouseButtonDblClick)
            return false;
        // The combo itself, or its editor.
        auto* c = qobject_cast<QComboBox*>(aObjeto);
        if (!c && aObjeto)
            c = qobject_cast<QComboBox*>(aObjeto->parent());
        if (c) {
            if (c->isEditable())
                c->clearEditText();
            c->setCurrentIndex(-1);
        }
        return false;
    }
};

void ConfigurarComboBox(QComboBox* aCombo)
{
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.ConfigurarComboBox ") + aCombo->objectName());
    // A combo that handles double clicks itself says so with the property set to false.
    if (aCombo->property("LimpiarConDobleClick").isValid())
        return;
    aCombo->setProperty("LimpiarConDobleClick", true);
    auto* filtro = new TLimpiarComboConDobleClic(aCombo);
    aCombo->installEventFilter(filtro);
    if (QWidget* editor = aCombo->lineEdit())
        editor->installEventFilter(filtro);
    if (aCombo->toolTip().trimmed().isEmpty())
        aCombo->setToolTip(QStringLiteral("Doble click para limpiar"));
}

void ConfigurarGrilla(TDBGridJw* aGrilla)
{
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.ConfigurarGrilla ") + aGrilla->objectName());
    if (QMenu* menu = aGrilla->PopupMenu()) {
        QList<bool> separadores;
        for (const QAction* a : menu->actions())
            separadores << a->isSeparator();
        for (int p : PosicionesSeparadores(separadores)) {
            auto* s = new QAction(menu);
            s->setSeparator(true);
            menu->insertAction(menu->actions().value(p), s);
        }
    }
    // Rows are not deleted in a grid, unless the window made the grid for it (the property "PermiteEliminar"),
    // and never with the grid's own question.
    if (!aGrilla->property("PermiteEliminar").toBool())
        aGrilla->CanDelete = false;
    aGrilla->ConfirmDelete = false;
}

}  // namespace

TTratamientoComponente TratamientoComponente(const QObject* aComponente)
{
    if (!aComponente || dynamic_cast<const TDBLookupComboBoxJw*>(aComponente))
        return TTratamientoComponente::Ninguno;
    if (qobject_cast<const TCalendarPopupJw*>(aComponente))
        return TTratamientoComponente::Calendario;
    if (qobject_cast<const QComboBox*>(aComponente))
        return TTratamientoComponente::ComboBox;
    if (dynamic_cast<const TDBGridJw*>(aComponente))
        return TTratamientoComponente::Grilla;
    return TTratamientoComponente::Ninguno;
}

QList<int> PosicionesSeparadores(const QList<bool>& aEsSeparador)
{
    QList<int> r;
    int agregados = 0;
    for (int i = 1; i < aEsSeparador.size(); ++i)
        if (!aEsSeparador[i - 1] && !aEsSeparador[i])
            r << i + agregados++;
    return r;
}

void ConfigurarComponentes(QWidget* aContenedor)
{
    if (!aContenedor)
        return;
    for (QObject* o : aContenedor->findChildren<QObject*>()) {
        switch (TratamientoComponente(o)) {
        case TTratamientoComponente::ComboBox:
            ConfigurarComboBox(static_cast<QComboBox*>(o));
            break;
        case TTratamientoComponente::Grilla:
            ConfigurarGrilla(static_cast<TDBGridJw*>(o));
            break;
        case TTratamientoComponente::Calendario:
            static_cast<TCalendarPopupJw*>(o)->SetDoubleSize(true);
            break;
        case TTratamientoComponente::Ninguno:
            break;
        }
    }
}
