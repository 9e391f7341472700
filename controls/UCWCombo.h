#pragma once
// TComboBoxJw: a text combo with type-ahead search. In the drop-down style every typed character is handled here:
// the list drops down, the first item that begins with the typed text (case ignored) is highlighted while the edit
// keeps showing what was typed, and Enter or Escape accepts: the highlighted item's text, or, with AllowBlankText
// and an empty text or with AllowUserItems, the text as typed and no item. OnClick then OnChange fire on every
// accept and every choice in the list. DropDownWidth widens the list; HintWithText shows an item's whole text as
// its tool tip. The base of the period combo (TPeriodJw).

#include <QComboBox>
#include <functional>

enum TComboStyleJw { csDropDown, csSimple, csDropDownList };

class TComboBoxJw : public QComboBox {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TComboBoxJw(QWidget* parent = nullptr);

    TComboStyleJw Style() const { return FStyle; }
    void SetStyle(TComboStyleJw v);
    bool AllowUserItems() const { return FAllowUserItems; }
    void SetAllowUserItems(bool v) { FAllowUserItems = v; }
    bool AllowBlankText() const { return FAllowBlankText; }
    void SetAllowBlankText(bool v) { FAllowBlankText = v; }
    int DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int v) { FDropDownWidth = v; }
    bool HintWithText() const { return FHintWithText; }
    void SetHintWithText(bool v);
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int v);
    QString Text() const { return currentText(); }
    void SetText(const QString& v);
    // The text typed since the last accept.
    QString Busqueda() const { return FSearch; }

    // Runs the accept rule (Enter, Escape, the list closing).
    void Aceptar();

    void showPopup() override;

    TNotifyEvent OnClick;
    TNotifyEvent OnChange;

protected:
    // The click and change notifications (OnClick, OnChange); descendants add to them.
    virtual void Click();
    virtual void Change();
    bool eventFilter(QObject* o, QEvent* e) override;
    // A key of the edit part or of the open list; true when it was handled here.
    virtual bool Tecla(QKeyEvent* e);

private:
    void PasoBusqueda(QChar aTecla);
    void MostrarBusqueda();
    void Elegido(int aIndice);
    void Tooltips();

    TComboStyleJw FStyle = csDropDown;
    QString FSearch;
    bool FAllowUserItems = false;
    bool FAllowBlankText = true;
    int Fitm = 0;
    int FSelStart = -1;
    int FDropDownWidth = 0;
    bool FHintWithText = false;
    bool FMostrando = false;
};
