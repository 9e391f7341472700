#pragma once
// The line machinery of the template engine: TPDParser cuts every template line into tokens and attaches it to a
// band; TPDLine decides whether a line prints and prints it column for column on a page destination or into the
// current record of a line destination, switching typography, drawing images and barcodes, and splitting multi-line
// values over several physical lines.

#include "printing/uPDBands.h"
#include "printing/uPDToken.h"

#include <QString>
#include <vector>

class TPrntDestPreview;
class TPrntDestFile;

// One template line and the band it belongs to.
struct TLineBandAssoc {
    QString Texto;
    TPDCustomBand* Band = nullptr;
};

// The token events of a run, by kind: each receives the line and the token.
struct TPDEventosToken {
    TPDTokenEvent Control, Comment, Special, Structr, TypoGph, UserDef;
    const TPDTokenEvent& De(TPDTokenType aTipo) const;
};

class TPDParser {
public:
    TPDParser(const TPDKeywords& aKeywords, TPDBands& aBands, const TPDEventosToken& aEventos)
        : FKeywords(aKeywords), FBands(aBands), FEventos(aEventos)
    {}
    virtual ~TPDParser() = default;
    // Tokenises every line and attaches it to the deepest band one of its tokens names (the master band when it has
    // no tokens). The texts are kept right-trimmed with "@@" reduced. Always False, as the engine expects.
    virtual bool Analize(std::vector<TLineBandAssoc>& LineBandAssoc);

private:
    const TPDKeywords& FKeywords;
    TPDBands& FBands;
    const TPDEventosToken& FEventos;
};

class TPDLine {
public:
    virtual ~TPDLine() = default;

    // Where the line goes: a page destination or a line destination (one of them).
    TPrntDestPreview* Pagina = nullptr;
    TPrntDestFile* Archivo = nullptr;
    bool EsImpresoraTexto = false;  // the page destination drives a text printer
    int AltoBarra = 0;
    int PageNumber = 1;
    int MaxLinesOfTyp = 0;

    QString LineText;
    QString CommentLineText;
    bool IsRepeated = false;
    bool IsCommentLine = false;
    bool IsControlLine = false;
    bool IsPrintableLine = false;
    bool FontControlsConsumeSpace = true;
    bool LineFeed = true;
    bool ControlsConsumeSpace = true;
    TPDCustomBand* PDBand = nullptr;
    int LineNumber = 0;
    int Interline = 0;
    int FixedLineHeight = 0;

    // Prepares the line printer for a template line.
    void Preparar(int aLineNumber, const QString& aTexto, TPDCustomBand* aBand, bool aRepetida);
    // Whether the line prints: special and data values are read (page number, date, time, the token events).
    void Analize();
    virtual void ClearLine();
    // Prints every piece; AdditionalLines is the number of pieces after the first.
    virtual void PrintLine(int& AdditionalLines);
    // Prints piece aLnNmb (from 1) of the line; PendingLines tells whether more pieces follow.
    virtual void PrintLineEx(const QString& aLine, int aLnNmb, bool& PendingLines);
    int TokensCount() const { return int(Tokens().size()); }
    std::vector<TPDToken*> Tokens() const;

private:
    void Imprimir(const QString& aTexto);
    void Tipografia(const TPDToken& aToken);
    void AltoDeLinea();
    void SendBarCode2OF5ILToPrint(const TPDToken& aToken);
    void SendBarCode128ToPrint(const TPDToken& aToken);

    bool FImprimio = false;
};
