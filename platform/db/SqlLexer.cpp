/*
 * Cuts SQL text into tokens in one left-to-right scan and gives helpers that read tokens or put
 * them back together. Tokenize tries the token kinds in a fixed order at each position and stores
 * the exact slice it consumed, which is why JoinTokens can restore the input. Comments become
 * Space tokens, while literals and quoted names keep their quotes, so a caller can skip or copy
 * them whole. TokenName and StringTokenValue undo the quoting only when a caller asks for the
 * value.
 */
#include "platform/db/SqlLexer.h"

namespace db {

namespace {

// Index just past the closing `close` of a quoted text or name starting at `i`; a doubled `close` stands for itself.
// An unclosed text runs to the end.
int SkipQuoted(const QString& sql, int i, QChar close)
{
    const int n = int(sql.size());
    while (i < n) {
        if (sql.at(i) == close) {
            if (i + 1 < n && sql.at(i + 1) == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return n;
}

bool IsIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
// A "@" counts as part of a name here, but the loops in Tokenize test for it as well and stop
// there: "a@b" gives the Word "a" and the Variable "@b".
bool IsIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'@' || c == u'#'; }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// Folds only a to z, so a letter outside ASCII must match exactly. A quoted [select] is a
// QuotedName and never equals a keyword.
bool Token::IsWord(const char* word) const
{
    if (Kind != TokenKind::Word)
        return false;
    const int n = int(qstrlen(word));
    if (Text.size() != n)
        return false;
    for (int i = 0; i < n; ++i) {
        char16_t a = Text.at(i).unicode();
        char16_t b = char16_t(static_cast<unsigned char>(word[i]));
        if (a >= u'a' && a <= u'z')
            a = char16_t(a - 32);
        if (b >= u'a' && b <= u'z')
            b = char16_t(b - 32);
        if (a != b)
            return false;
    }
    return true;
}

QList<Token> Tokenize(const QString& sql, bool namedParameters)
{
    QList<Token> out;
    const int n = sql.size();
    int i = 0;
    auto push = [&](TokenKind k, int from, int to) { out.append(Token{k, sql.mid(from, to - from)}); };
    while (i < n) {
        const QChar c = sql.at(i);
        const int start = i;
        if (c.isSpace()) {
            while (i < n && sql.at(i).isSpace())
                ++i;
            push(TokenKind::Space, start, i);
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            // The line end is not part of the comment: it opens the next Space token. Two Space
            // tokens can therefore stand side by side, and callers have to skip them in a loop.
            while (i < n && sql.at(i) != u'\n')
                ++i;
            push(TokenKind::Space, start, i);
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            push(TokenKind::Space, start, i);
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && i + 1 < n && sql.at(i + 1) == u'\'')) {
            // This case must come before identifiers, or the N of N'abc' would be read as a Word
            // of its own.
            i += (c == u'\'') ? 1 : 2;
            i = SkipQuoted(sql, i, u'\'');
            push(TokenKind::String, start, i);
        } else if (c == u'[') {
            ++i;
            i = SkipQuoted(sql, i, u']');
            push(TokenKind::QuotedName, start, i);
        } else if (c == u'"') {
            ++i;
            i = SkipQuoted(sql, i, u'"');
            push(TokenKind::QuotedName, start, i);
        } else if (IsIdentStart(c)) {
            while (i < n && (IsIdentPart(sql.at(i)) && sql.at(i) != u'@'))
                ++i;
            push(TokenKind::Word, start, i);
        } else if (IsDigit(c) || (c == u'.' && i + 1 < n && IsDigit(sql.at(i + 1)))) {
            while (i < n && (IsDigit(sql.at(i)) || sql.at(i) == u'.'))
                ++i;
            // The exponent is taken only when a digit follows: "1e3" is one Number, but "12em"
            // gives the Number "12" and the Word "em".
            if (i < n && (sql.at(i) == u'e' || sql.at(i) == u'E')) {
                int j = i + 1;
                if (j < n && (sql.at(j) == u'+' || sql.at(j) == u'-'))
                    ++j;
                if (j < n && IsDigit(sql.at(j))) {
                    i = j;
                    while (i < n && IsDigit(sql.at(i)))
                        ++i;
                }
            }
            push(TokenKind::Number, start, i);
        } else if (c == u'@') {
            ++i;
            if (i < n && sql.at(i) == u'@')
                ++i;
            while (i < n && IsIdentPart(sql.at(i)) && sql.at(i) != u'@')
                ++i;
            push(TokenKind::Variable, start, i);
        } else if (c == u'#' && i + 1 < n && (IsIdentPart(sql.at(i + 1)))) {
            ++i;
            if (i < n && sql.at(i) == u'#')
                ++i;
            while (i < n && IsIdentPart(sql.at(i)) && sql.at(i) != u'@')
                ++i;
            push(TokenKind::TempName, start, i);
        } else if (c == u'?') {
            ++i;
            push(TokenKind::Parameter, start, i);
        } else if (namedParameters && c == u':' && i + 1 < n && IsIdentStart(sql.at(i + 1)) &&
                   !(i > 0 && sql.at(i - 1) == u':')) {
            // In "a::text" the two colons are taken together as one Symbol further down, so "text"
            // does not become a parameter.
            ++i;
            while (i < n && IsIdentPart(sql.at(i)) && sql.at(i) != u'@' && sql.at(i) != u'#')
                ++i;
            push(TokenKind::Parameter, start, i);
        } else {
            ++i;
            if (i < n) {
                const QChar d = sql.at(i);
                // A pair is one token, so IsSymbol(u'=') does not match the "=" inside "<=" or
                // ">=".
                if ((c == u'<' && (d == u'=' || d == u'>')) || (c == u'>' && d == u'=') || (c == u'!' && d == u'=') ||
                    (c == u':' && d == u':'))
                    ++i;
            }
            push(TokenKind::Symbol, start, i);
        }
    }
    return out;
}

QString JoinTokens(const QList<Token>& tokens)
{
    QString s;
    for (const Token& t : tokens)
        s += t.Text;
    return s;
}

QString TokenName(const Token& token)
{
    if (token.Kind != TokenKind::QuotedName)
        return token.Text;
    QString inner = token.Text.mid(1, token.Text.size() - 2);
    if (token.Text.startsWith(u'['))
        inner.replace(QStringLiteral("]]"), QStringLiteral("]"));
    else
        inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return inner;
}

QString StringTokenValue(const Token& token)
{
    QString t = token.Text;
    if (t.startsWith(u'N') || t.startsWith(u'n'))
        t.remove(0, 1);
    if (t.size() >= 2 && t.startsWith(u'\'') && t.endsWith(u'\''))
        t = t.mid(1, t.size() - 2);
    // Comes after the outer quotes are gone: done first, the empty literal '' would shrink to a
    // single quote.
    t.replace(QStringLiteral("''"), QStringLiteral("'"));
    return t;
}

}  // namespace db
