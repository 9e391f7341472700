/*
 * Turns a list of touch actions into coloured buttons and keeps their captions up to date.
 * AddAction stores the action in the button's AccionBoton property, and the search and caption
 * code find it there again. EscribirCaption composes the caption on creation, on a change of the
 * action and on a change of keyboard use. CreateContextualActions arranges the row after the last
 * button is added.
 */
#include "controls/uContextualFunctionBar.h"

#include "controls/uColoresTactiles.h"
#include "controls/uGraphics.h"
#include "controls/uLockWindowUpdate.h"

#include <QAction>
#include <QLabel>

QString TextoAtajo(const QKeySequence& aAtajo)
{
    if (aAtajo.isEmpty())
        return QString();
    const QKeyCombination c = aAtajo[0];
    // Only a single key with the keypad modifier and no other is shortened; Ctrl with the keypad's
    // plus, or a sequence of several keys, gets the platform's text.
    if (aAtajo.count() == 1 && c.keyboardModifiers() == Qt::KeypadModifier) {
        if (c.key() == Qt::Key_Plus)
            return QStringLiteral("+");
        if (c.key() == Qt::Key_Minus)
            return QStringLiteral("-");
    }
    return aAtajo.toString(QKeySequence::NativeText);
}

QString CaptionBoton(const QString& aCaption, const QKeySequence& aAtajo, bool aUseKeyboard)
{
    QString caption = aCaption;
    // Pairs are turned into "\n" first, so the carriage returns removed afterwards are the lone
    // ones. "Save\r\nall" with F5 ends as "Save\nall\n(F5)".
    caption.replace(QLatin1String("\r\n"), QLatin1String("\n")).remove(QLatin1Char('\r'));
    // Both texts go into one arg call, so a "%2" inside the caption is not taken for the place of
    // the shortcut.
    if (aUseKeyboard && !aAtajo.isEmpty())
        return QStringLiteral("%1\n(%2)").arg(caption, TextoAtajo(aAtajo));
    return caption;
}

TContextualFunctionBar::TContextualFunctionBar(QWidget* aOwner) : TScrollableButtonPanel(aOwner)
{
    FScroller->setFocusPolicy(Qt::NoFocus);
}

void TContextualFunctionBar::CreateContextualActions(const TContextualActions& AContextualActions)
{
    for (int i = 0; i < AContextualActions.Count(); ++i)
        AddAction(*AContextualActions.GetItem(i));
    // The filled row is laid out at once.
    ArrangeControls();
}

TSmartButton2* TContextualFunctionBar::AddAction(const TItemAction& AnItemAction)
{
    if (FPanel->isHidden())
        FPanel->show();
    QAction* accion = AnItemAction.Action;
    TSmartButton2* b = AddButton(0, AnItemAction.Align, AnItemAction.FontName, false);
    b->setProperty("AccionBoton", QVariant::fromValue(static_cast<QObject*>(accion)));
    if (accion) {
        b->setDefaultAction(accion);
        b->setVisible(accion->isVisible());
        // The button follows the action's visibility; its caption keeps the shortcut line.
        connect(accion, &QAction::changed, b, [this, b, accion] {
            // isHidden is the button's own state, while isVisible would also be false under a
            // hidden parent. Equal answers mean that button and action disagree.
            if (b->isHidden() == accion->isVisible())
                b->setVisible(accion->isVisible());
            EscribirCaption(b);
        });
    }
    if (AnItemAction.Color == clTactilGris) {
        b->ColorPlano = false;
        b->ColorDefault = ColorTactil(clTactilGrisBoton);
    } else {
        b->ColorPlano = true;
        b->ColorDefault = ColorTactil(AnItemAction.Color);
    }
    // The pressed and hot colours may derive from ColorDefault, so it must be set before them, and
    // AplicarColores comes after all three.
    b->ColorPressed = AnItemAction.PressedColor != 0 ? ColorTactil(AnItemAction.PressedColor)
                                                     : TGraphics::LightenUp(b->ColorDefault, -0.5);
    b->ColorHot = TGraphics::LightenUp(b->ColorDefault, 0.2);
    b->AplicarColores();
    b->setFocusPolicy(AnItemAction.DoTabStop ? Qt::StrongFocus : Qt::NoFocus);
    b->setProperty("TabOrder", AnItemAction.Order);
    // SetShortCutLabel writes the caption itself, so each branch writes it once.
    if (FUseKeyboard && AnItemAction.CreateShortcutLabel)
        SetShortCutLabel(b);
    else
        EscribirCaption(b);
    return b;
}

void TContextualFunctionBar::EscribirCaption(TSmartButton2* aBoton)
{
    const QAction* a = qobject_cast<QAction*>(aBoton->property("AccionBoton").value<QObject*>());
    if (!a)
        return;
    QString texto = CaptionBoton(a->text(), a->shortcut(), FUseKeyboard);
    // A button with its own shortcut label gets the bare caption; otherwise the shortcut would
    // appear twice.
    if (aBoton->property("EtiquetaAtajo").toBool())
        texto = CaptionBoton(a->text(), QKeySequence(), false);
    if (aBoton->text() != texto)
        aBoton->setText(texto);
}

// Answers nullptr when no button has the action; a null argument matches a button that was added
// without one.
TSmartButton2* TContextualFunctionBar::GetButton(QAction* AAction) const
{
    TSmartButton2* r = nullptr;
    for (TSmartButton2* b : FButtons)
        if (b->property("AccionBoton").value<QObject*>() == AAction)
            r = b;
    return r;
}

void TContextualFunctionBar::AddControl(QWidget* AControl) { AControl->setParent(FScroller); }

void TContextualFunctionBar::SetFocus()
{
    // Goes by the order of the button list, not by the TabOrder property. isVisible is false while
    // the bar is not on screen, and then nothing takes the focus.
    for (TSmartButton2* b : std::as_const(FButtons))
        if (b->focusPolicy() != Qt::NoFocus && b->isVisible() && b->isEnabled()) {
            b->setFocus();
            return;
        }
}

void TContextualFunctionBar::SetVisible(bool Visible) { FPanel->setVisible(Visible); }

// Each call needs its EndUpdate, which resumes the panel's painting and asks for a repaint.
void TContextualFunctionBar::BeginUpdate() { SuspenderRepintado(FPanel); }

void TContextualFunctionBar::EndUpdate() { ReanudarRepintado(FPanel, mrInvalidarYActualizar); }

void TContextualFunctionBar::RefreshShortCut()
{
    for (TSmartButton2* b : std::as_const(FButtons))
        EscribirCaption(b);
}

void TContextualFunctionBar::SetUseKeyboard(bool v)
{
    if (v == FUseKeyboard)
        return;
    FUseKeyboard = v;
    RefreshShortCut();
}

void TContextualFunctionBar::SetShortCutLabel(TSmartButton2* AButton)
{
    // A label already present ends the call, so a button never gets a second one here.
    if (!FUseKeyboard || AButton->findChild<QLabel*>())
        return;
    const QAction* a = qobject_cast<QAction*>(AButton->property("AccionBoton").value<QObject*>());
    // Set before EscribirCaption, which reads it to leave the shortcut out of the caption.
    AButton->setProperty("EtiquetaAtajo", true);
    EscribirCaption(AButton);
    auto l = new QLabel(AButton);
    // Clicks on the label pass through to the button beneath.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f(QString::fromLatin1(FuenteTactil));
    f.setPointSize(10);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    l->setText(QStringLiteral("(%1)").arg(a ? TextoAtajo(a->shortcut()) : QString()));
    l->adjustSize();
    // Placed from the button's size at this moment: on a button of 100 by 80 the label goes to 21,
    // 40.
    l->move(AButton->width() / 4 - 4, int(AButton->height() * 0.5));
    l->show();
}
