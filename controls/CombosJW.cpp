/*
 * Offers a fixed table of colours in a combo whose rows carry the colour number as item data,
 * painted by a delegate. A choice in the list goes through Click to SetColorValue, which stores
 * the number, selects the nearest row and notifies; typed text goes through Change, which stores
 * and notifies without moving the selection. Code that rebuilds or reselects the list blocks the
 * combo's signals, so that it does not come back as user input.
 */
#include "controls/CombosJW.h"

#include "controls/core/CombosJWReglas.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {

// The colour items: a swatch and, with DisplayNames, the name.
class TDelegadoColor : public QStyledItemDelegate {
public:
    // The combo is also the delegate's parent, so the delegate is deleted with it and FCombo stays
    // valid for painting.
    explicit TDelegadoColor(TColorComboBoxJW* aCombo) : QStyledItemDelegate(aCombo), FCombo(aCombo) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool elegido = option.state.testFlag(QStyle::State_Selected);
        const QPalette& pal = option.palette;
        p->fillRect(option.rect, elegido ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        const QRect r = option.rect;
        // With names the swatch ends at left + 24 and the text starts at left + 28; without them
        // it spans the row.
        const int derecha = FCombo->DisplayNames() ? r.left() + 24 : r.right() - 3;
        const QRect muestra(QPoint(r.left() + 2, r.top() + 2), QPoint(derecha, r.bottom() - 2));
        p->setPen(pal.color(QPalette::WindowText));
        p->setBrush(Qt::NoBrush);
        p->drawRect(muestra);
        // A one-pixel outline puts its right and bottom lines just outside the QRect, so trimming
        // the fill only at the left and top covers exactly the inside.
        p->fillRect(muestra.adjusted(1, 1, 0, 0), ColorQt(index.data(Qt::UserRole).toLongLong()));
        if (FCombo->DisplayNames()) {
            p->setPen(elegido ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
            p->drawText(r.adjusted(28, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                        index.data(Qt::DisplayRole).toString());
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The 28 pixels match the text offset used in paint.
        return {QStyledItemDelegate::sizeHint(option, index).width() + 28, FCombo->GetItemHeight()};
    }

private:
    TColorComboBoxJW* FCombo;
};

// Height is 4 less than the row but at least 8: a row of 17 gives 13, a row of 9 gives 8.
QPixmap Muestra(qint64 aValor, int aAlto)
{
    QPixmap m(22, qMax(8, aAlto - 4));
    m.fill(Qt::transparent);
    QPainter p(&m);
    p.setPen(Qt::black);
    p.drawRect(m.rect().adjusted(0, 0, -1, -1));
    p.fillRect(m.rect().adjusted(1, 1, -1, -1), ColorQt(aValor));
    return m;
}

}  // namespace

QColor ColorQt(qint64 aValor)
{
    // Tested first, because the byte masks below would turn this marker into an opaque colour.
    if (aValor == clNone)
        return Qt::transparent;
    // Red is the lowest byte: 0x336699 gives red 153, green 102, blue 51.
    return QColor(int(aValor & 0xFF), int((aValor >> 8) & 0xFF), int((aValor >> 16) & 0xFF));
}

// ---- owner-drawn combo -------------------------------------------------------------------------------------------

TOwnerDrawComboBoxJW::TOwnerDrawComboBoxJW(QWidget* parent) : QComboBox(parent)
{
    // Typed text must not become a new row, as such a row would carry no colour number.
    setInsertPolicy(QComboBox::NoInsert);
}

void TOwnerDrawComboBoxJW::SetStyle(TComboStyleJw v)
{
    FStyle = v;
    setEditable(v != csDropDownList);
}

// A font height of 16 gives 17; a height of 7 is raised to 9.
int TOwnerDrawComboBoxJW::GetItemHeight() const { return qMax(9, fontMetrics().height() + 1); }

void TOwnerDrawComboBoxJW::changeEvent(QEvent* e)
{
    QComboBox::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        updateGeometry();
}

// ---- colour combo ------------------------------------------------------------------------------------------------

TColorComboBoxJW::TColorComboBoxJW(QWidget* parent) : TOwnerDrawComboBoxJW(parent)
{
    setItemDelegate(new TDelegadoColor(this));
    PopulateList();
    SetColorValue(0);
    // The activated signal comes only from the user, so an index set in code does not reach Click.
    // Both lambdas call virtual methods, so overrides in derived classes take part.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] { Click(); });
    connect(this, &QComboBox::editTextChanged, this, [this] { Change(); });
}

void TColorComboBoxJW::PopulateList()
{
    const QSignalBlocker bloqueo(this);
    clear();
    for (int i = 0; i < CantidadColores; ++i) {
        const QString nombre = FColorNames.value(i).isEmpty() ? NombreColor(i) : FColorNames.value(i);
        addItem(QIcon(Muestra(ColorDeTabla(i).Valor, GetItemHeight())), nombre, ColorDeTabla(i).Valor);
    }
}

void TColorComboBoxJW::SetColorNames(const QStringList& v)
{
    // Read before the list is rebuilt, since the answer can depend on the current row and text.
    // The row is then selected again without calling OnChange.
    const qint64 valor = ColorValue();
    FColorNames = v;
    PopulateList();
    const QSignalBlocker bloqueo(this);
    const int item = findData(ColorDeTabla(FilaColorCercano(valor)).Valor);
    setCurrentIndex(item);
}

void TColorComboBoxJW::SetDisplayNames(bool v)
{
    FDisplayNames = v;
    update();
}

// A current row, or the list-only style, answers with the stored number. Otherwise the text is
// tried as a row's name, then as a decimal number: "255" gives 255, which is red. Text that is
// neither keeps the stored number.
qint64 TColorComboBoxJW::ColorValue() const
{
    if (Style() == csDropDownList || currentIndex() >= 0)
        return FColorValue;
    const int item = findText(currentText());
    if (item >= 0)
        return itemData(item).toLongLong();
    bool ok = false;
    const qint64 v = currentText().toLongLong(&ok);
    return ok ? v : FColorValue;
}

// Stores the number exactly as given even when the list can only show the nearest row. Repeating
// the stored number does nothing while a row is current; without one, the row is looked up again
// and OnChange is called.
void TColorComboBoxJW::SetColorValue(qint64 v)
{
    if (currentIndex() >= 0 && v == FColorValue)
        return;
    FColorValue = v;
    {
        const QSignalBlocker bloqueo(this);
        setCurrentIndex(-1);
        const int fila = FilaColorCercano(v);
        const int item = findData(ColorDeTabla(fila).Valor);
        if (item >= 0)
            setCurrentIndex(item);
        else if (Style() != csDropDownList)
            setEditText(NombreColor(fila));
    }
    Notificar();
}

void TColorComboBoxJW::Notificar()
{
    if (OnChange)
        OnChange(this);
}

void TColorComboBoxJW::Change()
{
    const qint64 v = ColorValue();
    if (v != FColorValue) {
        FColorValue = v;
        Notificar();
    }
}

void TColorComboBoxJW::Click()
{
    // OnChange, if the number changes, comes before OnClick. Choosing the stored colour again
    // calls only OnClick.
    if (currentIndex() >= 0)
        SetColorValue(itemData(currentIndex()).toLongLong());
    if (OnClick)
        OnClick(this);
}
