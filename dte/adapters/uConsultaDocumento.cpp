#include "dte/adapters/uConsultaDocumento.h"

#include <typeinfo>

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
    // definition, in order). A value the block's field of that column stored is taken as it is where this field
    // would store it unchanged (a field of the same kind and size: its values are already what this field makes of
    // them); any other goes through the field, as a fetched value does.
    struct TCampo {
        const TField* Campo;
        size_t Columna;
        bool Directo;
    };
    std::vector<TCampo> campos;
    campos.reserve(size_t(FieldCount()));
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
        campos.push_back({f, size_t(columna), MismoValor(*f, *FBloque, columna)});
    }
    // Every field the block's column of its place, stored as the block stored it: each record copied whole.
    bool entero = int(campos.size()) == FieldCount();
    for (size_t k = 0; entero && k < campos.size(); ++k)
        entero = campos[k].Directo && campos[k].Columna == k && campos[k].Campo->Index() == int(k);
    for (const int fila : *FFilas) {
        const TRecordData& origen = FBloque->StoredRecord(fila);
        if (entero) {
            AddStoredRecord(origen.Values);
            continue;
        }
        TRecordData& r = AddStoredRecord();
        for (const TCampo& c : campos) {
            if (c.Directo)
                r.Values[size_t(c.Campo->Index())] = origen.Values.at(c.Columna);
            else
                SetStoredValue(r, c.Campo, origen.Values.at(c.Columna));
        }
    }
}

bool TConsultaDocumento::MismoValor(const TField& Campo, const TConsultaDocumento& Bloque, int Columna)
{
    // The block's fields are its own default ones, one per definition, in order; a field of the block's column
    // whose class, type and size are this field's stores the same value (a field's stored value depends on nothing
    // else).
    if (!Bloque.DefaultFields() || Columna >= Bloque.FieldCount())
        return false;
    const TField& origen = *Bloque.Fields(Columna);
    return origen.FieldKind() == fkData && origen.FieldNo() == Columna + 1 && typeid(origen) == typeid(Campo) &&
           origen.DataType() == Campo.DataType() && origen.Size() == Campo.Size();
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
