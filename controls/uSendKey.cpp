/*
 * Synthesises keyboard input for the widget that holds the focus. Both PressKey forms that take a
 * key code share one path, the character form has its own, and all of them deliver through Enviar.
 * Enviar looks the focus up again for each event, so when a press moves the focus, the release
 * goes to the new widget. Esperar runs on the calling thread after the press and after the
 * release.
 */
#include "controls/uSendKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QThread>
#include <QWidget>

TSendKey::TSendKey() : Esperar([](int ms) { QThread::msleep(ms); })
{
    const QLocale idioma = QLocale::system();
    FLayoutName = idioma.name();
    FLocalizedName = QLocale::languageToString(idioma.language());
    FEnglishName = QLocale::languageToString(idioma.language());
    FAbbreviatedName = QLocale::languageToCode(idioma.language(), QLocale::ISO639Part2).toUpper();
    FNativeName = idioma.nativeLanguageName();
}

// Works under any system language, because QLocale::languageToString gives the language's English
// name.
bool TSendKey::KeyboardIsSpanish() const { return FEnglishName.toUpper() == QLatin1String("SPANISH"); }

void TSendKey::Enviar(bool Baja, int Key, Qt::KeyboardModifiers Modificadores, const QString& Texto)
{
    QWidget* destino = QApplication::focusWidget();
    // Without a focused widget the event is dropped silently, though the caller's pauses still
    // run.
    if (!destino)
        return;
    QKeyEvent evento(Baja ? QEvent::KeyPress : QEvent::KeyRelease, Key, Modificadores, Texto);
    // sendEvent delivers synchronously and doesn't take ownership, so the event can live on the
    // stack.
    QCoreApplication::sendEvent(destino, &evento);
}

namespace {

// The text a key types by itself.
QString TextoDeTecla(int Key)
{
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    case Qt::Key_Space:
        return QStringLiteral(" ");
    default:
        // Qt's codes for digits and letters equal their ASCII codes: Key_A is 0x41, giving "A",
        // then "a". Keys not handled here, such as arrows, carry no text.
        if (Key >= Qt::Key_0 && Key <= Qt::Key_9)
            return QString(QChar(char16_t(Key)));
        if (Key >= Qt::Key_A && Key <= Qt::Key_Z)
            return QString(QChar(char16_t(Key)).toLower());
        return QString();
    }
}

}  // namespace

void TSendKey::PressKey(int Key) { PressKey(Key, Qt::NoModifier); }

void TSendKey::PressKey(int Key, Qt::KeyboardModifiers Shift)
{
    const std::pair<Qt::KeyboardModifier, int> modificadores[] = {
        {Qt::ShiftModifier, Qt::Key_Shift}, {Qt::ControlModifier, Qt::Key_Control}, {Qt::AltModifier, Qt::Key_Alt}};
    // Grows and shrinks with the modifiers held. For Ctrl+Shift+A: Shift goes down with {Shift},
    // Ctrl with {Shift, Ctrl}, A is struck with both, Ctrl goes up with {Shift} and Shift with
    // none.
    Qt::KeyboardModifiers activos;
    for (const auto& [m, tecla] : modificadores)
        if (Shift.testFlag(m)) {
            activos |= m;
            Enviar(true, tecla, activos, QString());
        }
    // With Ctrl or Alt the event carries no text, so an editor doesn't insert the letter of a
    // shortcut.
    QString texto =
        Shift.testFlag(Qt::ControlModifier) || Shift.testFlag(Qt::AltModifier) ? QString() : TextoDeTecla(Key);
    if (Shift.testFlag(Qt::ShiftModifier))
        texto = texto.toUpper();
    Enviar(true, Key, activos, texto);
    if (Esperar)
        Esperar(10);
    Enviar(false, Key, activos, texto);
    if (Esperar)
        Esperar(10);
    for (int i = 2; i >= 0; --i)
        if (Shift.testFlag(modificadores[i].first)) {
            activos &= ~modificadores[i].first;
            Enviar(false, modificadores[i].second, activos, QString());
        }
}

void TSendKey::PressKey(QChar Key)
{
    // The key code of a character is its upper-case code (Qt's codes for Latin-1 letters); the event carries the
    // character itself, so characters of any layout are typed as they are.
    const QChar mayuscula = Key.toUpper();
    const int codigo = mayuscula.unicode() <= 0xFF ? int(mayuscula.unicode()) : int(Qt::Key_unknown);
    // A capital sets the Shift flag on its own events, but no separate Shift stroke is sent.
    const Qt::KeyboardModifiers mods = Key.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    Enviar(true, codigo, mods, QString(Key));
    if (Esperar)
        Esperar(10);
    Enviar(false, codigo, mods, QString(Key));
    if (Esperar)
        Esperar(10);
}

void TSendKey::PressKeys(const QString& Keys)
{
    for (QChar c : Keys)
        PressKey(c);
}
