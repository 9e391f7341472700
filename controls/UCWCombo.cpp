#include "controls/UCWCombo.h"

#include "gui/uAplicacion.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>

TComboBoxJw::TComboBoxJw(QWidget* parent) : QComboBox(parent)
{
    setMaxVisibleItems(8);
    setInsertPolicy(QComboBox::NoInsert);
    SetStyle(csDropDown);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) { Elegido(i); });
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { Tooltips(); });
}

void TComboBoxJw::SetStyle(TComboStyleJw v)
{
    FStyle = v;
    setEditable(v != csDropDownList);
    if (QLineEdit* e = lineEdit()) {
        e->installEventFilter(this);
        connect(e, &QLineEdit::textEdited, this, [this](const QString& t) {
            if (FMostrando)
                return;
            // The user changed the text some other way (Delete, a paste): search it afresh.
            FSearch = t;
            showPopup();
            MostrarBusqueda();
        });
    }
}

void TComboBoxJw::SetHintWithText(bool v)
{
    FHintWithText = v;
    Tooltips();
}

void TComboBoxJw::Tooltips()
{
    for (int i = 0; i < count(); ++i)
        setItemData(i, FHintWithText ? itemText(i) : QVariant(), Qt::ToolTipRole);
}

void TComboBoxJw::SetItemIndex(int v)
{
    const QSignalBlocker bloqueo(this);
    setCurrentIndex(v);
    if (v < 0 && lineEdit())
        lineEdit()->clear();
}

void TComboBoxJw::SetText(const QString& v)
{
    if (lineEdit())
        lineEdit()->setText(v);
    else
        SetItemIndex(findText(v));
}

void TComboBoxJw::Click()
{
    if (OnClick)
        OnClick(this);
}

void TComboBoxJw::Change()
{
    if (OnChange)
        OnChange(this);
}

void TComboBoxJw::showPopup()
{
    if (FDropDownWidth != 0)
        view()->setMinimumWidth(FDropDownWidth);
    QComboBox::showPopup();
    // While the list is open the keys reach its view: the type-ahead sees them first.
    view()->installEventFilter(this);
}

bool TComboBoxJw::eventFilter(QObject* o, QEvent* e)
{
    // Enter and Escape are the accept keys even while the list is open: the list must not take them first.
    if (e->type() == QEvent::ShortcutOverride && lineEdit() && (o == lineEdit() || o == view())) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
            e->accept();
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress && lineEdit() && (o == lineEdit() || o == view())) {
        try {
            if (Tecla(static_cast<QKeyEvent*>(e)))
                return true;
        } catch (const std::exception& error) {
            Aplicacion().HandleException(this, error);
            return true;
        }
    }
    return QComboBox::eventFilter(o, e);
}

bool TComboBoxJw::Tecla(QKeyEvent* e)
{
    const int k = e->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
        if (view()->isVisible())
            hidePopup();
        Aceptar();
        return true;
    }
    if (k == Qt::Key_Backspace) {
        PasoBusqueda(QChar(8));
        return true;
    }
    const QString texto = e->text();
    if (texto.size() != 1 || !texto[0].isPrint() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    FSelStart = -1;
    QLineEdit* edit = lineEdit();
    if (edit->hasSelectedText()) {
        FSelStart = edit->selectionStart();
        FMostrando = true;
        edit->del();
        FMostrando = false;
        FSearch = edit->text();
    }
    if (!view()->isVisible())
        showPopup();
    PasoBusqueda(texto[0]);
    return true;
}

void TComboBoxJw::PasoBusqueda(QChar aTecla)
{
    if (aTecla == QChar(8)) {
        if (!FSearch.isEmpty())
            FSearch.chop(1);
    } else if (aTecla.unicode() >= 32 && aTecla.unicode() <= 255) {
        if (FSelStart != -1)
            FSearch.insert(qMin(FSelStart, int(FSearch.size())), aTecla);
        else
            FSearch += aTecla;
    }
    MostrarBusqueda();
}

void TComboBoxJw::MostrarBusqueda()
{
    Fitm = FSearch.isEmpty() ? 0 : findText(FSearch, Qt::MatchStartsWith);
    if (Fitm < 0)
        Fitm = 0;
    FMostrando = true;
    {
        const QSignalBlocker bloqueo(this);
        setCurrentIndex(count() > 0 ? Fitm : -1);
        if (view()->isVisible() && count() > 0)
            view()->setCurrentIndex(model()->index(Fitm, modelColumn(), rootModelIndex()));
        lineEdit()->setText(FSearch);
        lineEdit()->setCursorPosition(int(FSearch.size()));
    }
    FMostrando = false;
}

void TComboBoxJw::Aceptar()
{
    if (view()->isVisible() && view()->currentIndex().isValid())
        Fitm = view()->currentIndex().row();
    else
        Fitm = currentIndex() < 0 ? 0 : currentIndex();
    const QString texto = lineEdit() ? lineEdit()->text() : currentText();
    FMostrando = true;
    {
        const QSignalBlocker bloqueo(this);
        if ((FAllowBlankText && texto.trimmed().isEmpty()) || FAllowUserItems) {
            Fitm = -1;
            setCurrentIndex(-1);
            if (lineEdit()) {
                lineEdit()->setText(texto);
                lineEdit()->selectAll();
            }
        } else {
            setCurrentIndex(count() > 0 ? Fitm : -1);
            if (lineEdit())
                lineEdit()->setText(itemText(Fitm));
        }
    }
    FMostrando = false;
    Click();
    Change();
    FSearch.clear();
}

void TComboBoxJw::Elegido(int aIndice)
{
    if (lineEdit()) {
        FMostrando = true;
        lineEdit()->setText(itemText(aIndice));
        FMostrando = false;
    }
    Click();
    Change();
    FSearch.clear();
}
