#include "controls/UCWDBCombos.h"

#include "controls/uControlesEntorno.h"
#include "gui/uAplicacion.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

TDBComboBoxJw::TDBComboBoxJw(QWidget* parent) : TComboBoxJw(parent)
{
    FDataLink.OnDataChange = [this] { MostrarCampo(); };
    FDataLink.OnUpdateData = [this] { EscribirCampo(); };
}

TDBComboBoxJw::~TDBComboBoxJw() { FDataLink.SetDataSource(nullptr); }

void TDBComboBoxJw::SetDataSource(TDataSource* v)
{
    FDataLink.SetDataSource(v);
    MostrarCampo();
}

void TDBComboBoxJw::SetDataField(const QString& v) { FDataLink.SetFieldName(v); }

void TDBComboBoxJw::SetValues(const QStringList& v)
{
    FValues = v;
    MostrarCampo();
}

void TDBComboBoxJw::SetItems(const QStringList& v)
{
    const QSignalBlocker bloqueo(this);
    clear();
    addItems(v);
    MostrarCampo();
}

QString TDBComboBoxJw::ValorDeItem(int i) const
{
    if (i < 0)
        return currentText();
    return i < FValues.size() && !FValues[i].isEmpty() ? FValues[i] : itemText(i);
}

void TDBComboBoxJw::SetValue(const QString& v)
{
    if (v == FValue)
        return;
    int elegido = -1;
    for (int i = 0; i < count() && elegido < 0; ++i)
        if (ValorDeItem(i) == v)
            elegido = i;
    FInSetValue = true;
    {
        const QSignalBlocker bloqueo(this);
        setCurrentIndex(elegido);
        if (elegido < 0 && lineEdit())
            lineEdit()->setText(v);
    }
    FInSetValue = false;
    FValue = v;
}

void TDBComboBoxJw::MostrarCampo()
{
    if (view()->isVisible())
        return;
    TField* f = Field();
    FValue = QString();
    SetValue(f ? f->Text() : QString());
    if (!f && lineEdit())
        lineEdit()->clear();
}

void TDBComboBoxJw::EscribirCampo()
{
    TField* f = Field();
    if (!f)
        return;
    QString texto;
    if (!lineEdit()) {
        texto = currentIndex() >= 0 ? ValorDeItem(currentIndex()) : QString();
    } else {
        const int i = findText(lineEdit()->text(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
        texto = i >= 0 ? ValorDeItem(i) : lineEdit()->text();
    }
    if (!texto.isEmpty()) {
        f->SetText(texto);
        return;
    }
    try {
        f->Clear();
    } catch (const std::exception&) {
        f->SetText(QString());
    }
}

void TDBComboBoxJw::Click()
{
    if (!FInSetValue && Field()) {
        FDataLink.Edit();
        FDataLink.SetModified();
    }
    TComboBoxJw::Click();
}

void TDBComboBoxJw::Change()
{
    if (!FInSetValue && Field()) {
        FDataLink.Edit();
        FDataLink.SetModified();
    }
    TComboBoxJw::Change();
}

bool TDBComboBoxJw::Tecla(QKeyEvent* e)
{
    if (!DataSource() || !Field())
        return TComboBoxJw::Tecla(e);
    if (e->key() == Qt::Key_Escape) {
        FDataLink.Reset();
        if (view()->isVisible())
            hidePopup();
        if (lineEdit())
            lineEdit()->selectAll();
        return true;
    }
    const QString t = e->text();
    const bool caracter = t.size() == 1 && t[0].isPrint();
    if ((caracter || e->key() == Qt::Key_Backspace) && (!FDataLink.CanModify() || !FDataLink.Edit())) {
        Pitido();
        return true;
    }
    if (caracter && FValues.isEmpty() && !Field()->ValidChars().isEmpty() && !Field()->ValidChars().contains(t[0])) {
        Pitido();
        return true;
    }
    if (caracter && !view()->isVisible() && lineEdit())
        OldText = lineEdit()->text();
    return TComboBoxJw::Tecla(e);
}

void TDBComboBoxJw::focusOutEvent(QFocusEvent* e)
{
    TComboBoxJw::focusOutEvent(e);
    if (!SaleDelControl(e) || view()->isVisible())
        return;
    try {
        FDataLink.UpdateRecord();
    } catch (const std::exception& error) {
        if (lineEdit())
            lineEdit()->selectAll();
        if (isVisible() && window()->isVisible())
            setFocus(Qt::OtherFocusReason);
        Aplicacion().HandleException(this, error);
    }
}
