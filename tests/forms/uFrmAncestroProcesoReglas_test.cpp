// The process form's enabling table: edit mode by the master dataset's place.

#include "forms/uFrmAncestroProcesoReglas.h"

#include <gtest/gtest.h>

TEST(FrmProcesoReglas, TablaDeHabilitacion)
{
    TEstadoMaestro ninguno;
    TEstadoMaestro medio{true, true, false, false, false, false};
    TEstadoMaestro bof{true, true, true, false, false, false};
    TEstadoMaestro eof{true, true, false, true, false, false};
    TEstadoMaestro vacio{true, true, true, true, true, false};
    TEstadoMaestro editando{true, true, false, false, false, true};
    TEstadoMaestro cerrado{true, false, true, true, true, false};
    const struct {
        const char* caso;
        bool modoEdit;
        TEstadoMaestro m;
        // Aceptar, Nuevo, Primero/Anterior, Siguiente/Ultimo, Eliminar, Actualizar
        bool aceptar, nuevo, atras, adelante, eliminar, actualizar;
    } casos[] = {
        {"sin maestro", false, ninguno, false, true, true, true, true, true},
        {"sin maestro, editando", true, ninguno, true, false, false, false, false, false},
        {"en medio", false, medio, false, true, true, true, true, true},
        {"al principio", false, bof, false, true, false, true, true, true},
        {"al final", false, eof, false, true, true, false, true, true},
        {"vacío", false, vacio, false, true, false, false, false, true},
        {"cerrado", false, cerrado, false, true, false, false, false, true},
        {"maestro en edición", false, editando, true, false, false, false, false, true},
        {"modo edición con maestro en edición", true, editando, true, false, false, false, false, false},
        {"modo edición con maestro en consulta", true, bof, true, false, false, false, false, true},
    };
    for (const auto& c : casos) {
        const THabilitacionAcciones h = HabilitacionAcciones(c.modoEdit, c.m);
        EXPECT_EQ(h.Aceptar, c.aceptar) << c.caso;
        EXPECT_EQ(h.Cancelar, c.aceptar) << c.caso;
        EXPECT_EQ(h.Nuevo, c.nuevo) << c.caso;
        EXPECT_EQ(h.Buscar, c.nuevo) << c.caso;
        EXPECT_EQ(h.Editar, c.nuevo) << c.caso;
        EXPECT_EQ(h.Imprimir, c.nuevo) << c.caso;
        EXPECT_EQ(h.Primero, c.atras) << c.caso;
        EXPECT_EQ(h.Anterior, c.atras) << c.caso;
        EXPECT_EQ(h.Siguiente, c.adelante) << c.caso;
        EXPECT_EQ(h.Ultimo, c.adelante) << c.caso;
        EXPECT_EQ(h.Eliminar, c.eliminar) << c.caso;
        EXPECT_EQ(h.Actualizar, c.actualizar) << c.caso;
    }
}

// A bar written as its items: "a" an item that shows, "x" one hidden, "|" a separator; the answer as the bar shows
// it (the items that show and the separators kept).
TEST(FrmProcesoReglas, SeparadoresDeLaBarra)
{
    const auto muestra = [](const QString& aBarra) {
        QList<bool> separador, visible;
        for (QChar c : aBarra) {
            separador << (c == u'|');
            visible << (c == u'a');
        }
        const QList<bool> r = SeparadoresVisibles(separador, visible);
        QString vista;
        for (qsizetype i = 0; i < aBarra.size(); ++i)
            if (aBarra[i] == u'a' || r[i])
                vista += aBarra[i];
        return vista;
    };
    const struct {
        const char* barra;
        const char* vista;
    } casos[] = {
        {"", ""},
        {"|||", ""},
        {"aa|a|a", "aa|a|a"},
        {"xxx|xxx|a|a", "a|a"},  // hidden leading groups: no separator first
        {"a|xx|a", "a|a"},       // a hidden group in the middle: one separator, not two
        {"a|x|x|x|a", "a|a"},
        {"a|a|xx|xx", "a|a"},  // hidden trailing groups: none last
        {"|a||a|", "a|a"},     // separators at the ends and doubled in the design
        {"xx|xx", ""},
        {"x|a|x", "a"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(muestra(QString::fromLatin1(c.barra)), QString::fromLatin1(c.vista)) << c.barra;
}
