#pragma once
// TOwnerDrawComboBoxJW: a combo whose items are painted by the control, one text line high (the font's height + 1,
// at least 9). TColorComboBoxJW: a colour picker over the 68 named colours of controls/core/CombosJWReglas.h; a
// colour is the stored integer 0xBBGGRR and becomes a QColor only for painting. Any value written to ColorValue
// selects the nearest colour of the table.

#include "controls/UCWCombo.h"

#include <QComboBox>
#include <QStringList>
#include <functional>

class TOwnerDrawComboBoxJW : public QComboBox {
    Q_OBJECT
public:
    explicit TOwnerDrawComboBoxJW(QWidget* parent = nullptr);

    TComboStyleJw Style() const { return FStyle; }
    void SetStyle(TComboStyleJw v);
    virtual int GetItemHeight() const;

protected:
    void changeEvent(QEvent* e) override;

private:
    TComboStyleJw FStyle = csDropDownList;
};

// 0xBBGGRR as a colour ("Ninguno" is transparent).
QColor ColorQt(qint64 aValor);

class TColorComboBoxJW : public TOwnerDrawComboBoxJW {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TColorComboBoxJW(QWidget* parent = nullptr);

    qint64 ColorValue() const;
    void SetColorValue(qint64 v);
    // Display names by table row; an empty or missing row keeps the table's name.
    QStringList ColorNames() const { return FColorNames; }
    void SetColorNames(const QStringList& v);
    bool DisplayNames() const { return FDisplayNames; }
    void SetDisplayNames(bool v);

    // Fills the list with the table's rows in order.
    virtual void PopulateList();

    TNotifyEvent OnChange;
    TNotifyEvent OnClick;

protected:
    virtual void Change();
    virtual void Click();

private:
    void Notificar();
    qint64 FColorValue = 0;
    bool FDisplayNames = true;
    QStringList FColorNames;
};
