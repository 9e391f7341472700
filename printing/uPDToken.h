#pragma once
// The print-template language: a template is a list of text lines printed column for column, except for tokens
// introduced by "@": data variables whose values the application supplies while printing, special values (page,
// date, time), control keywords that configure the run (copies, lines per page, ticket mode ...), typography
// switches and comments. This unit holds the tokens, the keyword lists, the token syntax, the formatting and fitting
// of values, and TParserTyp, the quick scan that tells whether a template prints tickets.
//
// Templates are single-byte Windows-1252 text: they are read with DecodeCp1252, never as UTF-8.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

enum TPDTokenType { ttNone, ttCtrl, ttComment, ttSpecial, ttStructr, ttTypoGph, ttKeyword };

enum TPDFieldType {
    pdftNone,
    pdftDate,
    pdftDateTime,
    pdftInteger,
    pdftFloat,
    pdftString,
    pdftGraphic,
    pdftTime,
    pdftBoolean,
    pdftCurrency,
    pdftImporte,
    pdftCantidad,
    pdftPrecio,
    pdftBarCode,
    pdftScaledGraphic
};

// The decimals every new token starts with (the process's currency decimals; 2 until the program sets them).
int DecimalesMonedaProceso();
void SetDecimalesMonedaProceso(int aDecimales);

class TPDToken;
using TPDTokenEvent = std::function<void(const QString& aLinea, TPDToken& aToken)>;

class TPDToken {
public:
    TPDToken(const QString& aVariable, int Column, TPDTokenType aTipo = ttKeyword);
    virtual ~TPDToken();

    // The value as printed: converted, formatted and fitted to the token's columns. Raises EConvertError when the
    // value does not convert to the token's type.
    QString Value() const;
    // Writing infers the type of an untyped token: a number (without the currency symbol and the thousands
    // separator) makes it a float.
    void SetValue(const QString& aValue);
    const QString& RawValue() const { return FValue; }

    TPDFieldType FieldType() const { return FFieldType; }
    void SetFieldType(TPDFieldType aValue);
    bool TreatLikeText() const { return FTreatLikeText; }
    void SetTreatLikeText(bool aValue);

    TPDTokenType TknType() const { return FTknType; }
    const QString& Text() const { return FText; }
    const QString& FullText() const { return FFullText; }
    int FullTextLength() const { return FFullTextLength; }
    int Column() const { return FColumn; }
    int Row() const { return FRow; }
    void SetRow(int aValue) { FRow = aValue; }
    int Order() const { return FOrder; }
    void SetOrder(int aValue) { FOrder = aValue; }
    QChar DecimalSeparator() const { return FDecimalSeparator; }
    QChar ThousandSeparator() const { return FThousandSeparator; }
    bool HasDigitSmbl() const { return FHasDigitSmbl; }
    bool HasCurrencySmbl() const { return FHasCurrencySmbl; }
    bool HasCurrencyDesc() const { return FHasCurrencyDesc; }
    bool HasEqualSmbl() const { return FHasEqualSmbl; }
    int ValueLength() const { return FValueLength; }
    bool MultiLine() const { return FMultiLine; }
    int LineWidth() const { return FLineWidth; }
    const QString& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& aValue) { FDisplayFormat = aValue; }
    int Decimals() const { return FDecimals; }
    // The "T" (truncate) or "R" (round) suffix digit; -1 without one.
    int TruncDigits() const { return FTrunc; }
    int RoundDigits() const { return FRound; }

    // Options the application sets on a token.
    bool ImprimirALoKolvy = false;
    bool ExtenderImporte = false;
    bool TruncateText = true;
    bool ExtenderCantidad = false;
    bool ExtenderPrecio = false;
    bool TruncateRight = false;
    QString Barcode = QStringLiteral("NO");
    bool TruncarNroComp = false;
    bool EsNroComp = false;
    int Tag = 0;
    TPDTokenEvent OnTokenRead;

    // 1 for a single-line token; otherwise the number of LineWidth pieces of the value, the last one partial.
    int MultiLinesCount() const;
    // Piece n (from 1) of a multi-line value; empty past the end or above 255.
    QString MultiLineValue(int n) const;

    void SetAsDate(int aMaxLen, const QString& aDispFormat, const QString& aValue);
    void SetAsTime(int aMaxLen, const QString& aDispFormat, const QString& aValue);
    void SetAsDateTime(int aMaxLen, const QString& aDispFormat, const QString& aValue);
    void SetAsInteger(int aMaxLen, const QString& aDispFormat, const QString& aValue);
    void SetAsFloat(int aMaxLen, const QString& aDispFormat, const QString& aValue);
    void SetAsImporte(int aMaxLen, const QString& aDispFormat, const QString& aValue);
    void SetAsPrecio(int aMaxLen, const QString& aDispFormat, const QString& aValue);
    void SetAsCantidad(int aMaxLen, const QString& aDispFormat, const QString& aValue);
    void SetAsCurrency(int aMaxLen, const QString& aDispFormat, const QString& aValue);
    void SetAsString(int aMaxLen, const QString& aDispFormat, const QString& aValue);

    // Reads the suffix characters of the token text (run by the constructor).
    void CheckFormat();

private:
    void SetAs(TPDFieldType aTipo, int aMaxLen, const QString& aDispFormat, const QString& aValue);
    QString Formatear() const;
    QString Ajustar(const QString& aValor) const;
    void ActualizarFormato();

    QString FValue;
    TPDFieldType FFieldType = pdftNone;
    bool FTreatLikeText = false;
    TPDTokenType FTknType;
    QString FText;
    QString FFullText;
    int FFullTextLength = 0;
    int FColumn = 0;
    int FRow = 0;
    int FOrder = 0;
    QChar FDecimalSeparator = u'.';
    QChar FThousandSeparator = u',';
    bool FHasDigitSmbl = false;
    bool FHasCurrencySmbl = false;
    bool FHasCurrencyDesc = false;
    bool FHasEqualSmbl = false;
    int FValueLength = -1;
    bool FMultiLine = false;
    int FLineWidth = 0;
    QString FDisplayFormat;
    int FDecimals = 2;
    int FTrunc = -1;
    int FRound = -1;
};

// The kinds: each only fixes the token type.
class TPDCtrlToken : public TPDToken {
public:
    TPDCtrlToken(const QString& v, int c) : TPDToken(v, c, ttCtrl) {}
};
class TPDCommentToken : public TPDToken {
public:
    TPDCommentToken(const QString& v, int c) : TPDToken(v, c, ttComment) {}
};
class TPDSpecialToken : public TPDToken {
public:
    TPDSpecialToken(const QString& v, int c) : TPDToken(v, c, ttSpecial) {}
};
class TPDSTructrToken : public TPDToken {
public:
    TPDSTructrToken(const QString& v, int c) : TPDToken(v, c, ttStructr) {}
};
class TPDTypoGphToken : public TPDToken {
public:
    TPDTypoGphToken(const QString& v, int c) : TPDToken(v, c, ttTypoGph) {}
};
class TPDKeywordToken : public TPDToken {
public:
    TPDKeywordToken(const QString& v, int c) : TPDToken(v, c, ttKeyword) {}
};

class TPDKeywords {
public:
    QStringList Control, Comment, Special, Structr, TypoGph, UserDef;

    // The keyword table of the language.
    void Cargar();
    // The texts of the first five lists, right-trimmed, one after the other.
    QStringList GetKeywordsList() const;
    // The kind of a token text: its part before the first ":" or "=" against Control, Comment, Special, Structr
    // and TypoGph in that order, without regard to case; ttKeyword when none matches.
    TPDTokenType TipoDe(const QString& aTextoToken) const;
};

// ---- Token syntax -----------------------------------------------------------------------------------------------

// The variable name of a token text: its leading letters and digits upper-cased; with an upper-case "T" or "R"
// third and a digit fourth, the first two characters only ("PUT2" names PU, "PRECIOT2" itself).
QString NombreToken(const QString& aTextoToken);

// The value of a control keyword written at column aColumna (1-based, the "@") of a line: the keyword is looked for
// from the token's own column, without regard to case; after it and one more character, every letter and digit up
// to the end of the line is concatenated ("@LINEAS 66" gives "66"; "@COPIAS=2" gives "2").
QString ValorControl(const QString& aLinea, int aColumna, const QString& aKeyword);

struct TLineaTokenizada {
    QString Texto;  // the line right-trimmed, with "@@" reduced
    std::vector<std::unique_ptr<TPDToken>> Tokens;
};
// Cuts a line into tokens: "@@" prints one "@" (a blank inserted at the next blank keeps the columns after the
// word); "@" and the run of letters, digits and "$*,.:=" that follows make a token of the kind its text names.
// Control tokens take their value at once. aFila is the template line index.
TLineaTokenizada TokenizarLinea(const QString& aLinea, const TPDKeywords& aKeywords, int aFila = 0);
// A token of that kind.
std::unique_ptr<TPDToken> CrearToken(TPDTokenType aTipo, const QString& aTexto, int aColumna);

// The lines of a template file, read as Windows-1252 text (never as UTF-8). Raises Exception with a Spanish message
// when the file cannot be read.
QStringList LeerPlantilla(const QString& aArchivo);

// ---- Quick scan -------------------------------------------------------------------------------------------------

class TParserTyp {
public:
    // True when the first line holding "@TICKET" says "S" (after blanks, ":" and "=").
    static bool IsTicketMode(const QString& aTyp);
    // True when the template is in ticket mode with more than one copy (an empty template too).
    static bool ReplaceNewPageByEndDoc(const QString& aTyp);
};
