#include "dte/adapters/uConsultaDocumento.h"

void TConsultaDocumento::AbrirConFilas(const TConsultaDocumento& Bloque, int Campos, const std::vector<int>& Filas,
                                       const QString& Sentencia)
{
    Close();
    SetCommandText(Sentencia);
    FBloque = &Bloque;
    FCampos = qMin(Campos, Bloque.FieldDefs().Count());
    FFilas = &Filas;
    struct Olvidar {
        TConsultaDocumento& d;
        ~Olvidar()
        {
            d.FBloque = nullptr;
            d.FFilas = nullptr;
        }
    } olvidar{*this};
    Open();
}

void TConsultaDocumento::InternalInitFieldDefs()
{
    if (!FBloque) {
        TCustomADODataSet::InternalInitFieldDefs();
        return;
    }
    FieldDefs().Clear();
    for (int i = 0; i < FCampos; ++i) {
        const TFieldDef& d = FBloque->FieldDefs().Items(i);
        TFieldDef& copia = FieldDefs().Add(d.Name, d.DataType, d.Size, d.Required);
        copia.Precision = d.Precision;
    }
}

void TConsultaDocumento::InternalOpen()
{
    if (!FBloque) {
        TCustomADODataSet::InternalOpen();
        return;
    }
    // Each data field takes the block's column of its definition (the block's records hold one value per
    // definition, in order).
    std::vector<std::pair<const TField*, size_t>> campos;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField* f = Fields(i);
        if (f->FieldKind() != fkData)
            continue;
        const int columna = FBloque->FieldDefs().IndexOf(f->FieldName());
        if (columna < 0 || columna >= FCampos)
            throw EDatabaseError(DataSetText::FieldNotFound(f->FieldName()));
        campos.emplace_back(f, size_t(columna));
    }
    for (const int fila : *FFilas) {
        const TRecordData& origen = FBloque->StoredRecord(fila);
        TRecordData& r = AddStoredRecord();
        for (const auto& [f, columna] : campos)
            SetStoredValue(r, f, origen.Values.at(columna));
    }
}
