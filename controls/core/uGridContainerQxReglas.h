#pragma once
// The rules of the grid containers' dataset actions: when delete and insert are enabled, and the texts of the six
// actions in their order.

#include <QString>
#include <array>

struct TAccionGrilla {
    const char* Nombre;   // the repository image's name
    const char* Caption;  // UTF-8
    const char* Hint;     // UTF-8
};

// delete, insert, last, next, prior, first; their images land at indexes 0 to 5 of the container's image list.
const std::array<TAccionGrilla, 6>& AccionesGrilla();
enum TIndiceAccion { iaEliminar, iaInsertar, iaUltimo, iaSiguiente, iaAnterior, iaPrimero };

struct TEstadoGrilla {
    bool HayGrilla = false;
    bool Abierto = false;  // the grid's dataset is open
    bool CanDelete = true;
    bool CanInsert = true;
    bool ReadOnly = false;
    int RecNo = 0;
    bool CanModify = true;
};

bool PuedeEliminarFila(const TEstadoGrilla& e);
bool PuedeInsertarFila(const TEstadoGrilla& e);

// "No puede haber más de una grilla en un " + the container's class name.
QString TextoSegundaGrilla(const QString& aClaseContenedor);
