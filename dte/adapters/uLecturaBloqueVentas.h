#pragma once
// The queries of several sales documents answered from block reads: one statement per table for the documents of
// one T_COMP (their N_COMPs in a list), the rows split by document key into each document's datasets
// (TdmDTEclConsultas), which then hold the same rows, in the same order, with the same fields and types as the
// document's own statements give them.
//
// Where the document's own statement leaves the choice or the order of its rows to the server, the block does not
// guess: a document with more than one header row (its "Top 1" chooses), with more than one referenced document
// (the UNION's order), with its detail grouped under one line per VAT rate or under its description (the lines
// are numbered per document), with detail rows that its ORDER BY does not tell apart, or whose key is written in
// two ways in the block, opens that table with its own statement. A document whose own statement then fails is
// left unread, and the caller reads it alone, so that its failure is reported as its own.

#include <QString>

#include <memory>
#include <vector>

class TdmDTEclConsultas;

// What a set of queries keeps for reading blocks (TdmDTEclConsultas::LecturaBloque): the block statements' datasets,
// opened again for each block with its keys (their fields and the room of their records kept from one block to the
// next) and closed once the block's documents hold their rows, and the statements split once where their keys go.
class TLecturaBloqueVentas {
public:
    TLecturaBloqueVentas();
    ~TLecturaBloqueVentas();
    TLecturaBloqueVentas(const TLecturaBloqueVentas&) = delete;
    TLecturaBloqueVentas& operator=(const TLecturaBloqueVentas&) = delete;

    // Closes every dataset (what they read goes, their fields stay).
    void Cerrar();

    struct TDatos;
    TDatos& Datos() { return *FDatos; }

private:
    std::unique_ptr<TDatos> FDatos;
};

struct TDocumentoEnBloque {
    QString TComp;
    QString NComp;
    TdmDTEclConsultas* Consultas = nullptr;  // the document's datasets (their connection runs its own statements)
    bool Leido = false;                      // answer: every dataset open with the document's rows
};

// Reads the documents' header, detail, instalments, taxes, referenced documents and receipt references on the
// connection of Bloque (its edition too), which opens the block statements. A block statement that fails raises
// its error with nothing marked read.
void LeerVentasEnBloque(TdmDTEclConsultas& Bloque, std::vector<TDocumentoEnBloque>& Docs);
