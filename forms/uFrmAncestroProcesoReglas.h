// The process form's enabling rules: which standard actions a form allows in and out of edit mode and at which
// place of its master dataset; the texts of its questions and failures.
#pragma once

#include <QList>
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

// Which separators of a toolbar show, its items given in order (aEsSeparador) with whether each shows
// (aVisible, read for the items that are not separators): a separator shows only between two groups that each show
// an item, so a bar never starts or ends with one and never shows two in a row (of a run, the first shows).
// The answer has one entry per item, false for those that are not separators.
QList<bool> SeparadoresVisibles(const QList<bool>& aEsSeparador, const QList<bool>& aVisible);
