#pragma once
// TContextualFunctionBar: the touch function bar. Each action of a TContextualActions becomes a coloured button
// bound to it (caption, visibility, enabling and execution follow the action), with the action's keyboard shortcut
// written under the caption.

#include "controls/uContextualActions.h"
#include "controls/uScrollableButtonPanel.h"

#include <QKeySequence>

class QAction;
class QLabel;

// The text of a shortcut on a button: "+" and "-" for the keypad's add and subtract keys alone, otherwise the
// platform's text (F5, Ctrl+S).
QString TextoAtajo(const QKeySequence& aAtajo);
// A button's caption: with the keyboard in use and a shortcut, the caption over the shortcut in parentheses;
// otherwise the caption. Line breaks are "\n".
QString CaptionBoton(const QString& aCaption, const QKeySequence& aAtajo, bool aUseKeyboard);

class TContextualFunctionBar : public TScrollableButtonPanel {
    Q_OBJECT
public:
    explicit TContextualFunctionBar(QWidget* aOwner);

    // One button per item, in list order.
    void CreateContextualActions(const TContextualActions& AContextualActions);
    TSmartButton2* AddAction(const TItemAction& AnItemAction);
    // The button bound to the action (the last one when several).
    TSmartButton2* GetButton(QAction* AAction) const;
    void AddControl(QWidget* AControl);
    // The focus goes to the first button that can take it.
    void SetFocus();
    void SetVisible(bool Visible);
    void BeginUpdate();
    void EndUpdate();
    void RefreshShortCut();
    void SetShortCutLabel(TSmartButton2* AButton);

    bool UseKeyboard() const { return FUseKeyboard; }
    void SetUseKeyboard(bool v);
    QWidget* ButtonContainer() const { return FScroller; }
    void SetOnPaintWindow(std::function<void(QPainter&, int, int)> v) { FPanel->OnPaintWindow = std::move(v); }

private:
    void EscribirCaption(TSmartButton2* aBoton);
    bool FUseKeyboard = true;
};
