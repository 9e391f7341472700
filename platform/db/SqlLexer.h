#pragma once
// A lexer for T-SQL text: enough to rewrite statements and find parameter markers without touching what is inside
// string literals, quoted names or comments. Joining the texts of all tokens gives back the input exactly.

#include <QList>
#include <QString>

namespace db {

enum class TokenKind {
    Space,       // blanks, line ends and comments (-- ... and /* ... */)
    Word,        // identifier or keyword
    QuotedName,  // [name] or "name"
    String,      // 'text' (quotes doubled inside), N'text'
    Number,      // 12, 12.5, .5, 1e3
    Variable,    // @name, @@name
    TempName,    // #name, ##name
    Parameter,   // ? or :name (only when named parameters are asked for)
    Symbol,      // any other character, or one of the pairs <= >= <> != ::
};

struct Token {
    TokenKind Kind = TokenKind::Space;
    QString Text;

    bool Is(TokenKind k) const { return Kind == k; }
    // A Word equal to `word` ignoring ASCII case.
    bool IsWord(const char* word) const;
    bool IsSymbol(char16_t c) const { return Kind == TokenKind::Symbol && Text.size() == 1 && Text.at(0) == c; }
};

// Splits the text. With `namedParameters`, ":name" outside literals is a Parameter token (as the dataset layer's
// prepared statements write them); otherwise ":" is a Symbol.
QList<Token> Tokenize(const QString& sql, bool namedParameters = false);

// Concatenation of the token texts.
QString JoinTokens(const QList<Token>& tokens);

// The unquoted name of a Word or QuotedName token ("[Tipo Doc]" gives "Tipo Doc").
QString TokenName(const Token& token);

// The text of a String token without its quotes, inner doubled quotes undone ("N'a''b'" gives "a'b").
QString StringTokenValue(const Token& token);

}  // namespace db
