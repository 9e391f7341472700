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
    OlvidarCopia();
    if (!FBloque) {
        TCustomADODataSet::InternalInitFieldDefs();
        return;
    }
    // The block's first FCampos definitions, as adding them one by one gives them (name, type, size, required,
    // precision, number), copied whole: they are kept for the next document of the block (readers copying one
    // block at once take turns).
    std::lock_guard<std::mutex> l(FBloque->FCandadoCopia);
    if (FBloque->FCamposCopia != FCampos) {
        TFieldDefs copia;
        for (int i = 0; i < FCampos; ++i) {
            const TFieldDef& d = FBloque->FieldDefs().Items(i);
            copia.Add(d.Name, d.DataType, d.Size, d.Required).Precision = d.Precision;
        }
        FBloque->FDefinicionesCopia = std::move(copia);
        FBloque->FCamposCopia = FCampos;
    }
    FieldDefs() = FBloque->FDefinicionesCopia;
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
        // The fields are made from the copied definitions, in their order: a field's column is usually its own.
        const int columna = i < FCampos && FBloque->FieldDefs().Items(i).Name == f->FieldName()
                                ? i
                                : FBloque->FieldDefs().IndexOf(f->FieldName());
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

void TConsultaDocumento::InternalClose()
{
    OlvidarCopia();
    TCustomADODataSet::InternalClose();
}

void TConsultaDocumento::OlvidarCopia()
{
    std::lock_guard<std::mutex> l(FCandadoCopia);
    FCamposCopia = -1;
    FDefinicionesCopia.Clear();
}
