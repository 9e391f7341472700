#pragma once
// The automation's pop-up: a small frameless window that stays on top in the corner of the screen with a title, a
// "from" line and a text, and closes itself after its TimeOut in seconds (also offscreen).

#include <QFrame>

class QLabel;
class QTimer;

class TPopUpAviso : public QFrame {
    Q_OBJECT
public:
    explicit TPopUpAviso(QWidget* parent = nullptr);

    QString Title, From, Text;
    int TimeOut = 6;

    // Shows the texts set; the timer starts again.
    void Mostrar();
    QLabel* Etiqueta(int i) const { return FEtiquetas[i]; }

private:
    QLabel* FEtiquetas[3];
    QTimer* FCierre;
};
