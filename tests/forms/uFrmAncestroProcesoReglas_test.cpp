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
