#pragma once
// TSpinEditJW: a numeric edit with two step buttons, a number of decimals and an increment. Its rules differ from
// QDoubleSpinBox's (bounds only when they differ, the sign key, silent refusal at the maximum's length), so it is
// an edit with two buttons; the rules are in controls/core/uCWSpinJWReglas.h.

#include <QLineEdit>
#include <QToolButton>
#include <functional>

class TSpinEditJW : public QLineEdit {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TSpinEditJW(QWidget* parent = nullptr);

    int Decimals() const { return FDecimals; }
    void SetDecimals(int v);
    double Increment() const { return FIncrement; }
    void SetIncrement(double v) { FIncrement = v; }
    double MinValue() const { return FMinValue; }
    void SetMinValue(double v) { FMinValue = v; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double v) { FMaxValue = v; }
    // The text read as a number (MinValue when it cannot be read), within the bounds.
    double Value() const;
    void SetValue(double v);
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool v) { FEditorEnabled = v; }
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool v) { FAutoSelect = v; }

    virtual bool IsValidChar(QChar Key);
    virtual void UpClick();
    virtual void DownClick();

    TNotifyEvent OnUpClick;
    TNotifyEvent OnDownClick;

    QToolButton* BotonArriba() const { return FArriba; }
    QToolButton* BotonAbajo() const { return FAbajo; }
    // The lowest height the font allows.
    int AlturaMinima() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void UbicarBotones();
    bool PuedeEditar() const { return FEditorEnabled && !isReadOnly(); }
    double FMinValue = 0;
    double FMaxValue = 0;
    double FIncrement = 0.1;
    int FDecimals = 2;
    bool FEditorEnabled = true;
    bool FAutoSelect = true;
    QToolButton* FArriba = nullptr;
    QToolButton* FAbajo = nullptr;
};
