#pragma once
// TAlphaNumericScrollbar: the narrow strip of letters A to Z at the right edge of a touch list. Pressing a letter,
// or sliding the finger over the strip, reports the letter under the finger once; the list then jumps to the first
// record that begins with it. Every measure is scaled to the screen (vertical v * height / 768, horizontal
// h * width / 1024).

#include "controls/core/uAlphaNumericScrollbarReglas.h"

#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>

class QFrame;
class QPainter;
class QWidget;

class TAlphaNumericScrollbar : public QObject {
    Q_OBJECT
public:
    using TItemClickEvent = std::function<void(const QString& Text)>;

    TAlphaNumericScrollbar();
    ~TAlphaNumericScrollbar() override;

    // The outer box goes into the parent, along its right edge and as high as it.
    void SetParent(QWidget* aParent);
    bool Visible() const;
    void SetVisible(bool v);
    void SetOnItemClick(TItemClickEvent v) { FOnItemClickEvent = std::move(v); }
    // No letter is highlighted any more, so the next press reports its letter again. No event.
    void ClearFilter();
    // The focus frame: a thick border in the selection colour.
    void ShowFocus();
    void HideFocus();

    // The highlighted letter (QChar() at first, "1" after a clear).
    QChar PreviousChar() const { return FPreviousChar; }
    const TMedidasLetras& Medidas() const { return FMedidas; }
    QFrame* OuterContainer() const { return FOuterContainer; }
    QWidget* Container() const { return FContainer; }

    // The screen size the measures scale from (an empty function: the primary screen).
    static void SetTamanoPantalla(std::function<QSize()> aTamano);

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;

private:
    void Elegir(int y);
    void Dibujar(QPainter& p);
    void Acomodar();

    bool FSeleccionando = false;
    TItemClickEvent FOnItemClickEvent;
    QPointer<QFrame> FOuterContainer;
    QPointer<QWidget> FContainer;
    QChar FPreviousChar;
    TMedidasLetras FMedidas;
    bool FFoco = false;
};
