/*
 * Turns an editable combo box into a plain editor that reports requests for its list through
 * OnPopup.
 */
#include "controls/uQxLookupComboBox.h"

#include "controls/uControlesEntorno.h"
#include "controls/uTextosControles.h"

#include <QKeyEvent>
#include <QLineEdit>

TQxLookupComboBox::TQxLookupComboBox(QWidget* parent) : QComboBox(parent)
{
    // Goes first: the completer removed next belongs to the line edit created here.
    setEditable(true);
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
}

void TQxLookupComboBox::showPopup()
{
    if (OnPopup)
        OnPopup(this);
}

void TQxLookupComboBox::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)
        return;
    QComboBox::keyPressEvent(e);
}

void TQxLookupComboBox::focusOutEvent(QFocusEvent* e)
{
    // Decided once, before any handler runs, so BeforeExit and OnExit fire together or not at all.
    const bool sale = SaleDelControl(e);
    if (sale && BeforeExit)
        BeforeExit(this);
    QComboBox::focusOutEvent(e);
    if (sale && OnExit)
        OnExit(this);
}

QStringList EditoresRegistradosQx()
{
    return {TextoControl(QStringLiteral("QxLookupCombo")), TextoControl(QStringLiteral("QxButtonEdit"))};
}
