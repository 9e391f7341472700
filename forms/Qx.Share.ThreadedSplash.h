#pragma once
// The busy window shown while a long run blocks the window thread.
//
// Qt widgets live on the window thread only, so the busy window is a small helper program of ours
// (ovln-aviso-espera, installed beside the program) that keeps animating in its own process. TThreadedSplash starts
// it with its texts and placement as arguments and then drives it by lines on its standard input:
//
//     texto <text>        the first line           mensaje2 <text>     the second line
//     mensajeppal <text>  the third line           salir               close the window and end
//
// (backslash and line breaks of a text are written "\\" and "\n"). The helper answers "Cancel" on its standard
// output when its "Cancelar" button is clicked, and ends by itself when its standard input closes.
//
// The window is shown only when "QxProgress.avi" lies in the folder given at creation (the program's folder): the
// file is the switch, its content is not read; the helper draws an animation of its own.

#include "platform/rtl/Exceptions.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProcess;
class QPushButton;

// ---- Rules of the window, pure ----------------------------------------------------------------------------------

inline constexpr int SplashDefaultWidth = 272;
// Thickness of the window's border on each side.
inline constexpr int SplashEdge = 2;

// The inner height: 160 when a second or main message is set at start, else 80.
int SplashHeight(const QString& AMensaje2, const QString& AMensajePpal);
// The outer size: the inner size plus the border, and nine more border widths below for the Cancel button.
QSize SplashWindowSize(int AWidth, int AHeight, bool AVisibleCancelButton);
// Top of the animation inside the window's inner area: centred, 10 pixels below the middle; below the Cancel
// button when the two would overlap (inner height 160 with the button).
int SplashAnimationTop(int AHeight, bool AVisibleCancelButton);
// Top-left corner of a window of size AWindow centred over the owner's rectangle (global coordinates), or over the
// work area when there is no owner.
QPoint SplashWindowPosition(const std::optional<QRect>& AOwner, const QRect& AWorkArea, const QSize& AWindow);

// What the helper is started with.
struct TSplashOptions {
    QString Text = QStringLiteral("Cargando...");
    QString Mensaje2;
    QString MensajePpal;
    int Width = SplashDefaultWidth;
    bool VisibleCancelButton = false;
    std::optional<QRect> Owner;  // global geometry of the owner window
};

QStringList SplashArguments(const TSplashOptions& AOptions);
// The options of the helper's arguments; unknown arguments are ignored.
TSplashOptions ParseSplashArguments(const QStringList& AArguments);

// One command line, with its line break ("texto Hola\n").
QByteArray SplashCommandLine(const QString& ACommand, const QString& AText = QString());
// A line without its line break: false when it is not a known command.
bool ParseSplashCommand(const QByteArray& ALine, QString& ACommand, QString& AText);

// The helper program: beside the running executable, unless replaced (tests and tools; empty puts the default
// back).
QString SplashHelperProgram();
void SetSplashHelperProgram(const QString& AProgram);

// ---- The helper's window ----------------------------------------------------------------------------------------

// The spinning dots of the busy window.
class TSplashAnimation : public QWidget {
    Q_OBJECT
public:
    explicit TSplashAnimation(QWidget* AParent);
    int Step() const { return FStep; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    int FStep = 0;
};

class TSplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit TSplashWindow(const TSplashOptions& AOptions);

    // Applies one command ("texto", "mensaje2", "mensajeppal", "salir").
    void Command(const QString& ACommand, const QString& AText);

    // The lines (null when their text was empty at start), the animation and the Cancel button (null when hidden).
    QLabel* lblText() const { return FText; }
    QLabel* lblMensaje2() const { return FMensaje2; }
    QLabel* lblMensajePpal() const { return FMensajePpal; }
    TSplashAnimation* Animation() const { return FAnimation; }
    QPushButton* btnCancelar() const { return FCancelar; }

signals:
    void Cancelled();
    void QuitRequested();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QLabel* Line(const QString& AText, int ATop, int AHeight, int APixelSize);

    int FWidth;
    QLabel* FText = nullptr;
    QLabel* FMensaje2 = nullptr;
    QLabel* FMensajePpal = nullptr;
    TSplashAnimation* FAnimation = nullptr;
    QPushButton* FCancelar = nullptr;
};

// ---- The handle the forms use ----------------------------------------------------------------------------------

// The helper process of one busy window.
class TSplashThread {
public:
    TSplashThread();
    // Ends the helper: "salir", then at most 2 s of waiting, then it is killed. Always returns.
    ~TSplashThread();
    TSplashThread(const TSplashThread&) = delete;
    TSplashThread& operator=(const TSplashThread&) = delete;

    TSplashOptions& Options() { return FOptions; }
    std::function<void(const Exception&)> OnException;

    // Starts the helper; a failure goes to OnException (or to the log) and never to the caller.
    void Start();
    // Passes a text to the running helper.
    void Send(const QString& ACommand, const QString& AText);
    // True once the helper has reported Cancel.
    bool Cancel();
    // The helper's process id, 0 when none runs.
    qint64 ProcessId() const;

private:
    TSplashOptions FOptions;
    std::unique_ptr<QProcess> FProcess;
    QByteArray FOutput;
    bool FCancel = false;
};

class TThreadedSplash {
public:
    explicit TThreadedSplash(const QString& QxProgressFilePath);
    ~TThreadedSplash();
    TThreadedSplash(const TThreadedSplash&) = delete;
    TThreadedSplash& operator=(const TThreadedSplash&) = delete;

    // Once only: starts the helper when "QxProgress.avi" lies in the folder; Showing becomes true either way.
    void Show();
    bool Showing() const { return FShowing; }
    bool Cancel() const { return FSplashThread->Cancel(); }

    const QString& Text() const { return FSplashThread->Options().Text; }
    void SetText(const QString& AValue);
    const QString& Mensaje2() const { return FSplashThread->Options().Mensaje2; }
    void SetMensaje2(const QString& AValue);
    const QString& MensajePpal() const { return FSplashThread->Options().MensajePpal; }
    void SetMensajePpal(const QString& AValue);

    // Take effect for a window not yet shown.
    QWidget* Owner() const { return FOwner; }
    void SetOwner(QWidget* AValue) { FOwner = AValue; }
    int Width() const { return FSplashThread->Options().Width; }
    void SetWidth(int AValue) { FSplashThread->Options().Width = AValue; }
    bool VisibleCancelButton() const { return FSplashThread->Options().VisibleCancelButton; }
    void SetVisibleCancelButton(bool AValue) { FSplashThread->Options().VisibleCancelButton = AValue; }
    void SetOnException(std::function<void(const Exception&)> AValue) { FSplashThread->OnException = AValue; }

    // The helper's process id, 0 when none runs.
    qint64 ProcessId() const { return FSplashThread->ProcessId(); }

private:
    std::unique_ptr<TSplashThread> FSplashThread;
    QString FQxProgressFilePath;
    QPointer<QWidget> FOwner;
    bool FShowing = false;
};
