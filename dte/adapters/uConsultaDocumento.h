#pragma once
// A query dataset of one document that can also be opened with rows already read: a statement that read several
// documents at once (a block) holds every document's rows, and each document's dataset takes its own rows from it,
// with the block's field definitions, as if it had run its own statement. Opened either way, it is the same
// dataset to whoever reads it.

#include "platform/dataset/ADODataSet.h"

#include <mutex>
#include <vector>

class TConsultaDocumento : public TCustomADODataSet {
public:
    // Opens with the first Campos field definitions of Bloque (open) and its stored records at Filas, in that order,
    // without running a statement; CommandText becomes Sentencia (the document's own statement).
    void AbrirConFilas(const TConsultaDocumento& Bloque, int Campos, const std::vector<int>& Filas,
                       const QString& Sentencia);

    // Keeps its fields from one opening to the next while its columns stay the same (SetKeepDefaultFields): for a
    // dataset opened for document after document whose readers never change its fields.
    void SetConservarCampos(bool v) { SetKeepDefaultFields(v); }

    // The value of field Campo in the stored record Fila (for the block's own reading of its rows).
    const Variant& ValorGuardado(int Fila, int Campo) const { return StoredRecord(Fila).Values.at(size_t(Campo)); }
    int Filas() const { return StoredRecordCount(); }

protected:
    void InternalInitFieldDefs() override;
    void InternalOpen() override;
    void InternalClose() override;

private:
    void OlvidarCopia();
    // Whether the value the block stored in column Columna is the one Campo would store of it.
    static bool MismoValor(const TField& Campo, const TConsultaDocumento& Bloque, int Columna);

    const TConsultaDocumento* FBloque = nullptr;
    int FCampos = 0;
    const std::vector<int>* FFilas = nullptr;
    // As a block: the definitions its documents' datasets take (its first FCamposCopia), made once.
    // Set back whenever it opens or closes.
    mutable std::mutex FCandadoCopia;
    mutable TFieldDefs FDefinicionesCopia;
    mutable int FCamposCopia = -1;
};
