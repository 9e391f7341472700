#pragma once
// The suite's own message box, used when the restaurant module is installed: borderless, on top of a dimmed
// screen, with large buttons and an optional count-down on its first button.
//
// The layout rules are plain functions; the box is a thin widget over them. One box serves the process, created at
// its first use and kept until Liberate.

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

// The buttons' results from left to right for the button kind (Flags & 15): 0 OK; 1 OK, Cancel; 3 Yes, No, Cancel;
// 4 Yes, No; 5 Retry, Cancel. The kinds without buttons of their own (2 abort/retry/ignore, 6 cancel/try/continue)
// get Retry and Cancel, so the box can always be answered.
QList<int> BotonesMsjBox(int Flags);
// The picture by Flags & 0xF0: 0x10 → 1 (error), 0x20 → 2 (question), 0x40 → 3 (information), else 0 (warning).
int IconoMsjBox(int Flags);
// lines := text width div label width + 1; height := line height × lines + line height × (lines div 2) + 187.
int AltoMsjBox(int AnchoTexto, int AnchoEtiqueta, int AltoLinea);
// The caption of a button's result ("&Aceptar", "&Cancelar", "&Si", "&No", "&Reintentar").
QString TextoBotonMsjBox(int Resultado);

// A caller-defined button of the suite box: its caption, the result it closes the box with, and its place in the tab
// order (applied when above 0).
struct TBotonMsjBox {
    QString Titulo;
    int Resultado = 0;
    int OrdenTab = 0;
};

class TfrmMsjBox : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMsjBox(QWidget* parent = nullptr);
    ~TfrmMsjBox() override;

    // The process's box: shows Mensaje modally with the buttons and icon of Flags and, when Timeout is not 0, a
    // count-down of that many seconds on the first button. The title is not shown (the box has no title bar).
    static int RadMessageBox(QWidget* Wnd, const QString& Mensaje, int Timeout, int Flags, const QString& Titulo);
    // The process's box with the buttons of List instead of the standard ones, no count-down, the picture Icono
    // (0 warning, 1 error, 2 question, 3 information): one word-wrapping button per entry, the first entry rightmost
    // and each next one 108 pixels to its left. The buttons are freed when the box closes; the answer is the result
    // of the button pressed (2 for Esc).
    static int MensajePersonalizado(const QString& Mensaje, const QString& Titulo, int Icono,
                                    const QList<TBotonMsjBox>& List);
    // Closes and frees the process's box.
    static void Liberate();
    static TfrmMsjBox* Instancia();

    // Sets the box up without showing it (RadMessageBox's steps 1-5 and 7).
    void Preparar(const QString& Mensaje, int Timeout, int Flags);
    // One second of the count-down: at 0 the first (rightmost) button's action runs (the box closes with its
    // result); otherwise that button shows its own caption and the remaining seconds ("&Aceptar (3)" on an OK
    // box, "&No (3)" on a Yes/No box: the caption always names the answer the count-down gives).
    void Tick();
    // Sets the box up with caller-defined buttons without showing it (MensajePersonalizado's steps).
    void PrepararPersonalizado(const QString& Mensaje, int Icono, const QList<TBotonMsjBox>& List);
    // The caller-defined buttons, in the order of their entries; freed by LiberarPersonalizados.
    const QList<QPushButton*>& BotonesPersonalizados() const { return FPersonalizados; }
    void LiberarPersonalizados();

    QLabel* lblMensaje() const { return FlblMensaje; }
    QLabel* imgMsj() const { return FimgMsj; }
    int Icono() const { return FIcono; }
    // The three standard buttons, the rightmost first.
    QPushButton* Boton(int i) const { return FBotones[i]; }
    int Restante() const { return FRestante; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void UbicarBotones();

    QWidget* FpnlFondo = nullptr;
    QWidget* FpnlButton = nullptr;
    QLabel* FlblMensaje = nullptr;
    QLabel* FimgMsj = nullptr;
    QPushButton* FBotones[3] = {};
    int FResultados[3] = {};
    QWidget* FOscuro = nullptr;
    QTimer* FTimer = nullptr;
    int FRestante = 0;
    int FIcono = 0;
    QList<QPushButton*> FPersonalizados;
};
