// The process form's enabling rules: which standard actions a form allows in and out of edit mode and at which
// place of its master dataset; the texts of its questions and failures.
#pragma once

#include <QString>

// The master dataset as the actions see it; a form may have none.
struct TEstadoMaestro {
    bool Existe = false;
    bool Abierto = true;
    bool Bof = false;
    bool Eof = false;
    bool Vacio = false;
    bool Editando = false;  // edit or insert state
};

struct THabilitacionAcciones {
    bool Aceptar = false, Cancelar = false, Nuevo = false, Buscar = false, Editar = false, Eliminar = false;
    bool Primero = false, Anterior = false, Siguiente = false, Ultimo = false, Imprimir = false, Actualizar = false;
};

// Edit mode: the form's flag, or a master dataset in edit or insert state.
bool EnModoEdicion(bool aModoEdit, const TEstadoMaestro& aMaestro);
THabilitacionAcciones HabilitacionAcciones(bool aModoEdit, const TEstadoMaestro& aMaestro);

// "La aplicación se encuentra en modo edición ¿Desea cerrarla sin actualizar?." (caption "Salir").
QString PreguntaSalirEnEdicion();
// "Fallo la grabación en el INI de la barra de botones."
QString MensajeFalloBarras();
