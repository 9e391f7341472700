#pragma once
// TSendKey types keys and characters into the widget that has the keyboard focus, by sending it key events (press
// and release, with their text). This is all the touch keyboards need. What the platform did beyond that has no
// counterpart here: loading keyboard layouts by their identifier, scan codes, and typing into other programs.
// The language names come from the system locale.

#include <QString>
#include <functional>

class TSendKey {
public:
    TSendKey();

    QString LayoutName() const { return FLayoutName; }
    QString LocalizedName() const { return FLocalizedName; }
    QString EnglishName() const { return FEnglishName; }
    QString AbbreviatedName() const { return FAbbreviatedName; }
    QString NativeName() const { return FNativeName; }
    // The input language is Spanish.
    bool KeyboardIsSpanish() const;

    // One stroke of a key (Qt::Key): down, a pause, up, a pause.
    void PressKey(int Key);
    // The modifiers pressed in the order Shift, Ctrl, Alt, one stroke, then released in the reverse order.
    void PressKey(int Key, Qt::KeyboardModifiers Shift);
    // One character.
    void PressKey(QChar Key);
    void PressKeys(const QString& Keys);

    // The pause between strokes, 10 ms (tests set an empty function).
    std::function<void(int Milisegundos)> Esperar;

private:
    void Enviar(bool Baja, int Key, Qt::KeyboardModifiers Modificadores, const QString& Texto);
    QString FAbbreviatedName;
    QString FEnglishName;
    QString FNativeName;
    QString FLayoutName;
    QString FLocalizedName;
};
