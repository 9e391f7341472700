// Shortcut texts of the shared table, the help lines' display text and the shortcut dialog's key rules.

#include "forms/uShortcutToTextJW.h"

#include <gtest/gtest.h>

namespace {

QKeyCombination K(Qt::KeyboardModifiers m, Qt::Key k) { return QKeyCombination(m, k); }

}  // namespace

TEST(ShortCutText, IdaYVueltaPorTabla)
{
    const struct {
        Qt::KeyboardModifiers m;
        Qt::Key k;
        const char* texto;
    } casos[] = {
        {Qt::ControlModifier, Qt::Key_A, "Ctrl+A"},
        {Qt::ControlModifier, Qt::Key_F9, "Ctrl+F9"},
        {Qt::AltModifier, Qt::Key_F4, "Alt+F4"},
        {Qt::NoModifier, Qt::Key_F5, "F5"},
        {Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_Delete, "Shift+Ctrl+Del"},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, Qt::Key_PageDown, "Shift+Ctrl+Alt+PgDn"},
        {Qt::NoModifier, Qt::Key_Backspace, "BkSp"},
        {Qt::NoModifier, Qt::Key_Return, "Enter"},
        {Qt::NoModifier, Qt::Key_Insert, "Ins"},
        {Qt::NoModifier, Qt::Key_Escape, "Esc"},
        {Qt::ControlModifier, Qt::Key_Space, "Ctrl+Space"},
        {Qt::AltModifier, Qt::Key_7, "Alt+7"},
        {Qt::KeypadModifier, Qt::Key_Plus, "Num +"},
        {Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus, "Ctrl+Num +"},
        {Qt::KeypadModifier, Qt::Key_3, "Num 3"},
        {Qt::NoModifier, Qt::Key_F12, "F12"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(ShortCutToText(K(c.m, c.k)), QString::fromLatin1(c.texto));
        const auto leido = TextToShortCut(QString::fromLatin1(c.texto));
        ASSERT_TRUE(leido.has_value());
        EXPECT_EQ(*leido, K(c.m, c.k));
    }
}

TEST(ShortCutText, LecturaTolerante)
{
    // Other modules' rows: any modifier order and letter case, blanks around.
    EXPECT_EQ(TextToShortCut(QStringLiteral(" ctrl+shift+del ")),
              K(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_Delete));
    EXPECT_EQ(TextToShortCut(QStringLiteral("alt+x")), K(Qt::AltModifier, Qt::Key_X));
    // Nothing, or a name no module writes: no shortcut.
    for (const char* t : {"", "   ", "Ctrl+", "Ctrl+Backspace", "PgDown", "Return", "F0", "F25", "F01", "Ctrl+Ctrl+A"})
        EXPECT_FALSE(TextToShortCut(QString::fromLatin1(t)).has_value()) << t;
    // A key without a stored name has no text.
    EXPECT_TRUE(ShortCutToText(K(Qt::ControlModifier, Qt::Key_Semicolon)).isEmpty());
}

TEST(ShortCutText, TextoAtajoEnCastellano)
{
    EXPECT_EQ(TextoAtajo(K(Qt::NoModifier, Qt::Key_Space)), QStringLiteral("Espacio"));
    EXPECT_EQ(TextoAtajo(K(Qt::NoModifier, Qt::Key_Backspace)), QStringLiteral("<-"));
    EXPECT_EQ(TextoAtajo(K(Qt::NoModifier, Qt::Key_End)), QStringLiteral("Fin"));
    EXPECT_EQ(TextoAtajo(K(Qt::NoModifier, Qt::Key_Home)), QStringLiteral("Inicio"));
    EXPECT_EQ(TextoAtajo(K(Qt::KeypadModifier, Qt::Key_Asterisk)), QStringLiteral("*"));
    EXPECT_EQ(TextoAtajo(K(Qt::KeypadModifier, Qt::Key_Slash)), QStringLiteral("/"));
    // With a modifier, or a key without a Spanish name: the stored text.
    EXPECT_EQ(TextoAtajo(K(Qt::ControlModifier, Qt::Key_Space)), QStringLiteral("Ctrl+Space"));
    EXPECT_EQ(TextoAtajo(K(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Asterisk)), QStringLiteral("Ctrl+Num *"));
    EXPECT_EQ(TextoAtajo(K(Qt::NoModifier, Qt::Key_F5)), QStringLiteral("F5"));
}

TEST(ShortCutText, AccionesQueConservanSuAtajo)
{
    EXPECT_TRUE(ConservaAtajoAlCargar(QStringLiteral("actAceptar"), 1));
    EXPECT_TRUE(ConservaAtajoAlCargar(QStringLiteral("ActCDImprimir"), 0));
    EXPECT_TRUE(ConservaAtajoAlCargar(QStringLiteral("ArtSC0001"), 0));
    EXPECT_FALSE(ConservaAtajoAlCargar(QStringLiteral("actCDImprimir"), 0));
    EXPECT_FALSE(ConservaAtajoAlCargar(QStringLiteral("actAceptar"), 0));
    EXPECT_FALSE(ConservaAtajoAlCargar(QStringLiteral("actAceptar"), 2));
}

TEST(ShortCutText, TeclasQueCapturaElDialogo)
{
    const struct {
        Qt::KeyboardModifiers m;
        Qt::Key k;
        TCapturaTecla esperado;
    } casos[] = {
        {Qt::NoModifier, Qt::Key_Delete, TCapturaTecla::Borrar},
        {Qt::ControlModifier, Qt::Key_Delete, TCapturaTecla::Asignar},
        {Qt::NoModifier, Qt::Key_F1, TCapturaTecla::Ignorar},
        {Qt::ControlModifier, Qt::Key_F1, TCapturaTecla::Ignorar},
        {Qt::NoModifier, Qt::Key_F2, TCapturaTecla::Asignar},
        {Qt::ShiftModifier, Qt::Key_F12, TCapturaTecla::Asignar},
        {Qt::NoModifier, Qt::Key_A, TCapturaTecla::Asignar},
        {Qt::ControlModifier | Qt::AltModifier, Qt::Key_Z, TCapturaTecla::Asignar},
        {Qt::ShiftModifier, Qt::Key_A, TCapturaTecla::Ignorar},
        {Qt::ControlModifier, Qt::Key_5, TCapturaTecla::Asignar},
        {Qt::KeypadModifier, Qt::Key_5, TCapturaTecla::Ignorar},
        {Qt::KeypadModifier, Qt::Key_Plus, TCapturaTecla::Asignar},
        {Qt::KeypadModifier, Qt::Key_Period, TCapturaTecla::Asignar},
        {Qt::NoModifier, Qt::Key_Return, TCapturaTecla::Ignorar},
        {Qt::NoModifier, Qt::Key_Space, TCapturaTecla::Ignorar},
        {Qt::NoModifier, Qt::Key_F13, TCapturaTecla::Ignorar},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ClasificarTecla(K(c.m, c.k)), c.esperado) << ShortCutToText(K(c.m, c.k)).toStdString();
}

TEST(ShortCutText, MensajeDeDuplicado)
{
    EXPECT_EQ(MensajeTeclaDuplicada(QStringLiteral("Aceptar"), ShortCutToText(K(Qt::ControlModifier, Qt::Key_A))),
              QStringLiteral("La acción \"Aceptar\" ya contiene la secuencia de teclas Ctrl+A."));
}
