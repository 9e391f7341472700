#include "controls/core/uArrastreTextoReglas.h"

#include "controls/core/UCWNumEditReglas.h"

int UmbralArrastre(TClaseArrastre aClase)
{
    switch (aClase) {
    case TClaseArrastre::DBEdit:
    case TClaseArrastre::DBMemo:
    case TClaseArrastre::Edit:
        return 3;
    default:
        return 4;
    }
}

bool InsertarArrastrado(const TSoltar& s, QString& aResultado)
{
    const int largo = int(s.Texto.size());
    const int inicio = qBound(0, s.SelStart, largo);
    const int seleccion = qBound(0, s.SelLength, largo - inicio);
    int p = qBound(0, s.Posicion, largo);
    QString texto = s.Texto;
    if (s.DesdeSiMismo) {
        if (seleccion > 0 && p >= inicio && p <= inicio + seleccion)
            return false;
        texto.remove(inicio, seleccion);
        // The drop position was taken before the selection went away.
        if (p > inicio + seleccion)
            p -= seleccion;
    }
    aResultado = texto.left(p) + s.Arrastrado + texto.mid(p);
    return true;
}

namespace {

TResultadoSoltar Rechazo()
{
    TResultadoSoltar r;
    r.Rechazado = true;
    return r;
}

TResultadoSoltar Acepta(const QString& texto, bool desdeSiMismo)
{
    TResultadoSoltar r;
    r.Cambia = true;
    r.Texto = texto;
    r.AvisarOrigen = !desdeSiMismo;
    return r;
}

}  // namespace

TResultadoSoltar ReglaSoltar(TClaseArrastre aClase, const TSoltar& s)
{
    QString texto;
    switch (aClase) {
    case TClaseArrastre::NumEdit:
        if (!DigitsFit(s.Arrastrado, s.EditFormat, s.Decimal))
            return Rechazo();
        return Acepta(s.Arrastrado, s.DesdeSiMismo);
    case TClaseArrastre::MaskEdit:
        if (s.ConMascara) {
            if (!s.DesdeSiMismo)
                texto = s.Arrastrado;
            else if (!InsertarArrastrado(s, texto))
                return {};
            if (s.Valida && !s.Valida(texto))
                return Rechazo();
            return Acepta(texto, s.DesdeSiMismo);
        }
        [[fallthrough]];
    case TClaseArrastre::DBEdit:
    case TClaseArrastre::DBMemo:
    case TClaseArrastre::Edit:
        if (!InsertarArrastrado(s, texto))
            return {};
        if (s.MaxLength > 0)
            texto = texto.left(s.MaxLength);
        return Acepta(texto, s.DesdeSiMismo);
    case TClaseArrastre::Memo:
        if (!InsertarArrastrado(s, texto))
            return {};
        return Acepta(texto, s.DesdeSiMismo);
    }
    return {};
}
