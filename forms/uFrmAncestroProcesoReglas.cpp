// The process form's enabling rules.

#include "forms/uFrmAncestroProcesoReglas.h"

bool EnModoEdicion(bool aModoEdit, const TEstadoMaestro& aMaestro)
{
    return aModoEdit || (aMaestro.Existe && aMaestro.Editando);
}

THabilitacionAcciones HabilitacionAcciones(bool aModoEdit, const TEstadoMaestro& m)
{
    THabilitacionAcciones h;
    const bool edicion = EnModoEdicion(aModoEdit, m);
    h.Aceptar = h.Cancelar = edicion;
    h.Nuevo = h.Buscar = h.Editar = h.Imprimir = !edicion;
    const bool alPrincipio = m.Existe && (m.Bof || m.Vacio);
    const bool alFinal = m.Existe && (m.Eof || m.Vacio);
    h.Primero = h.Anterior = !edicion && !alPrincipio;
    h.Siguiente = h.Ultimo = !edicion && !alFinal;
    h.Eliminar = !edicion && (!m.Existe || (m.Abierto && !m.Vacio));
    h.Actualizar = !(aModoEdit && (!m.Existe || m.Editando));
    return h;
}

QString PreguntaSalirEnEdicion()
{
    return QStringLiteral("La aplicación se encuentra en modo edición ¿Desea cerrarla sin actualizar?.");
}

QString MensajeFalloBarras() { return QStringLiteral("Fallo la grabación en el INI de la barra de botones."); }

QList<bool> SeparadoresVisibles(const QList<bool>& aEsSeparador, const QList<bool>& aVisible)
{
    QList<bool> r(aEsSeparador.size(), false);
    bool itemAntes = false;    // an item shows before the place reached
    qsizetype pendiente = -1;  // the first separator after the last item that shows
    for (qsizetype i = 0; i < aEsSeparador.size(); ++i) {
        if (aEsSeparador[i]) {
            if (itemAntes && pendiente < 0)
                pendiente = i;
            continue;
        }
        if (!aVisible.value(i))
            continue;
        if (pendiente >= 0)
            r[pendiente] = true;
        pendiente = -1;
        itemAntes = true;
    }
    return r;
}
