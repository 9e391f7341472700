/*
 * Turns a filter text into a tree of conditions and tests rows against it. Parse sends the text
 * through Tokenize and Parser, which build nodes whose leaves compare two operands. Bind then
 * walks the tree, gives the field operands their index and kind, and converts text literals to the
 * kind of the field beside them. Evaluate walks the same tree for one row and fetches values by
 * those indexes through a callback, so Bind has to come first. Syntax errors surface in Parse,
 * unknown fields and literals that do not convert in Bind. A blank text has no tree and lets every
 * row pass.
 */
#include "platform/dataset/FilterExpr.h"

#include "platform/rtl/FloatFormat.h"

#include <cmath>

namespace {

enum class Tok { End, Ident, String, Number, LParen, RParen, Op, And, Or, Not, Like, Is, Null, True, False };

struct Token {
    Tok kind = Tok::End;
    QString text;  // identifier (brackets removed), string contents, number text or operator
    int pos = 0;   // 1-based, for messages
};

[[noreturn]] void SyntaxError(const QString& filter, int pos, const QString& what)
{
    throw EDatabaseError(
        QStringLiteral("Error de sintaxis en el filtro \"%1\" (posición %2): %3.").arg(filter).arg(pos).arg(what));
}

bool IsIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

std::vector<Token> Tokenize(const QString& s)
{
    std::vector<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        const int pos = int(i) + 1;
        if (c.isSpace()) {
            ++i;
        } else if (c == u'(') {
            out.push_back({Tok::LParen, QStringLiteral("("), pos});
            ++i;
        } else if (c == u')') {
            out.push_back({Tok::RParen, QStringLiteral(")"), pos});
            ++i;
        } else if (c == u'\'') {
            // The text up to the closing quote, each doubled quote inside taken as one: copied a stretch at a time.
            QString text;
            ++i;
            bool closed = false;
            while (i < n) {
                // For 'A''B' the first search stops at the quote after A; another quote follows,
                // so one quote is kept and reading goes on at B. The next quote has none after it
                // and closes the text, giving A'B.
                const qsizetype q = s.indexOf(u'\'', i);
                if (q < 0) {
                    i = n;
                    break;
                }
                text += QStringView(s).mid(i, q - i);
                if (q + 1 < n && s.at(q + 1) == u'\'') {
                    text += u'\'';
                    i = q + 2;
                    continue;
                }
                i = q + 1;
                closed = true;
                break;
            }
            if (!closed)
                SyntaxError(s, pos, QStringLiteral("falta la comilla de cierre"));
            out.push_back({Tok::String, text, pos});
        } else if (c == u'[') {
            const qsizetype close = s.indexOf(u']', i + 1);
            if (close < 0)
                SyntaxError(s, pos, QStringLiteral("falta el corchete de cierre"));
            // A bracketed name becomes an Ident without going through the keyword test, so [And]
            // names a field. It runs to the first closing bracket, which therefore cannot be part
            // of a name.
            out.push_back({Tok::Ident, s.mid(i + 1, close - i - 1), pos});
            i = close + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s.at(i + 1).isDigit())) {
            qsizetype j = i;
            while (j < n && (s.at(j).isDigit() || s.at(j) == u'.'))
                ++j;
            out.push_back({Tok::Number, s.mid(i, j - i), pos});
            i = j;
        } else if (c == u'-' && i + 1 < n && (s.at(i + 1).isDigit() || s.at(i + 1) == u'.')) {
            // There is no arithmetic, so a minus counts only as the sign of a number; before
            // anything but a digit or a point it ends up as an unexpected character.
            qsizetype j = i + 1;
            while (j < n && (s.at(j).isDigit() || s.at(j) == u'.'))
                ++j;
            out.push_back({Tok::Number, s.mid(i, j - i), pos});
            i = j;
        } else if (c == u'<' || c == u'>' || c == u'=' || c == u'!') {
            QString op(c);
            if (i + 1 < n) {
                const QChar d = s.at(i + 1);
                // Only <=, <>, >= and != join two characters. A text such as => gives two tokens,
                // and the parser rejects the second because it expects a value there.
                if ((c == u'<' && (d == u'=' || d == u'>')) || (c == u'>' && d == u'=') || (c == u'!' && d == u'='))
                    op += d;
            }
            if (op == QStringLiteral("!"))
                SyntaxError(s, pos, QStringLiteral("operador desconocido \"!\""));
            if (op == QStringLiteral("!="))
                op = QStringLiteral("<>");
            out.push_back({Tok::Op, op, pos});
            i += op.size();
        } else if (IsIdentStart(c)) {
            qsizetype j = i;
            while (j < n && IsIdentChar(s.at(j)))
                ++j;
            const QString word = s.mid(i, j - i);
            // A keyword in any case: an ASCII word compared letter by letter, any other as its upper case.
            bool ascii = true;
            for (const QChar x : word)
                ascii = ascii && x.unicode() < 0x80;
            const QString up = ascii ? QString() : word.toUpper();
            const auto es = [&](QLatin1StringView k) {
                if (!ascii)
                    return up == k;
                if (word.size() != k.size())
                    return false;
                for (qsizetype x = 0; x < word.size(); ++x) {
                    const char16_t u = word.at(x).unicode();
                    if ((u >= u'a' && u <= u'z' ? char16_t(u - 0x20) : u) != char16_t(k.at(x).unicode()))
                        return false;
                }
                return true;
            };
            Tok kind = Tok::Ident;
            if (es(QLatin1StringView("AND")))
                kind = Tok::And;
            else if (es(QLatin1StringView("OR")))
                kind = Tok::Or;
            else if (es(QLatin1StringView("NOT")))
                kind = Tok::Not;
            else if (es(QLatin1StringView("LIKE")))
                kind = Tok::Like;
            else if (es(QLatin1StringView("IS")))
                kind = Tok::Is;
            else if (es(QLatin1StringView("NULL")))
                kind = Tok::Null;
            else if (es(QLatin1StringView("TRUE")))
                kind = Tok::True;
            else if (es(QLatin1StringView("FALSE")))
                kind = Tok::False;
            out.push_back({kind, word, pos});
            i = j;
        } else {
            SyntaxError(s, pos, QStringLiteral("carácter inesperado \"%1\"").arg(c));
        }
    }
    // The parser depends on this last token to know where to stop. Its position is one past the
    // text, which is where a missing value or operator is reported.
    out.push_back({Tok::End, QString(), int(n) + 1});
    return out;
}

enum class Cmp { Eq, Ne, Lt, Gt, Le, Ge, Like, IsNull, IsNotNull };

}  // namespace

// One node of the condition tree. It owns its children, so releasing the root releases the whole
// tree; a Compare node has no children and uses op, a and b instead.
struct TFilterExpression::Node {
    enum Kind { And, Or, Not, Compare, True } kind = True;
    std::unique_ptr<Node> left, right;  // And/Or: both; Not: left

    // Compare: each side is a field or a literal.
    struct Operand {
        bool isField = false;
        QString name;    // field name
        int index = -1;  // bound field
        TFilterValue::Kind fieldKind = TFilterValue::Text;
        TFilterValue literal;
        int pos = 0;
    };
    // With IsNull and IsNotNull only a is read; b keeps whatever it held.
    Cmp op = Cmp::Eq;
    Operand a, b;
};

namespace {

using Node = TFilterExpression::Node;

// Recursive descent over the token list, one method per level of precedence: ParseOr calls
// ParseAnd, that calls ParseNot, and that reaches ParseComparison or, through parentheses, ParseOr
// again. The further along this chain a method is, the tighter its operator binds.
class Parser {
public:
    Parser(const QString& text) : FText(text), FToks(Tokenize(text)) {}

    std::unique_ptr<Node> ParseAll()
    {
        auto n = ParseOr();
        // ParseOr stops at the first token it cannot use. Without this test a text such as A=1 B=2
        // would be accepted and its second half ignored.
        if (Peek().kind != Tok::End)
            SyntaxError(FText, Peek().pos, QStringLiteral("texto sobrante \"%1\"").arg(Peek().text));
        return n;
    }

private:
    // No bounds test is needed as long as End is the last token and whoever consumes it throws, as
    // ParseOperand and ParseComparison do. New code that calls Next has to keep to that.
    const Token& Peek() const { return FToks[FPos]; }
    Token Next() { return FToks[FPos++]; }

    std::unique_ptr<Node> ParseOr()
    {
        auto left = ParseAnd();
        while (Peek().kind == Tok::Or) {
            Next();
            auto n = std::make_unique<Node>();
            n->kind = Node::Or;
            n->left = std::move(left);
            n->right = ParseAnd();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> ParseAnd()
    {
        auto left = ParseNot();
        // Operands are taken from the level below, so A=1 OR B=2 AND C=3 is read as A=1 OR (B=2
        // AND C=3).
        while (Peek().kind == Tok::And) {
            Next();
            auto n = std::make_unique<Node>();
            n->kind = Node::And;
            n->left = std::move(left);
            n->right = ParseNot();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> ParseNot()
    {
        if (Peek().kind == Tok::Not) {
            Next();
            auto n = std::make_unique<Node>();
            n->kind = Node::Not;
            // Recurses into itself so that NOT NOT works. The operand is a single comparison or a
            // parenthesis, hence NOT A=1 AND B=2 means (NOT A=1) AND B=2.
            n->left = ParseNot();
            return n;
        }
        if (Peek().kind == Tok::LParen) {
            Next();
            auto n = ParseOr();
            if (Peek().kind != Tok::RParen)
                SyntaxError(FText, Peek().pos, QStringLiteral("falta el paréntesis de cierre"));
            Next();
            return n;
        }
        return ParseComparison();
    }

    Node::Operand ParseOperand()
    {
        const Token t = Next();
        Node::Operand o;
        o.pos = t.pos;
        switch (t.kind) {
        case Tok::Ident:
            o.isField = true;
            o.name = t.text;
            break;
        case Tok::String:
            o.literal = TFilterValue::FromText(t.text);
            break;
        case Tok::Number: {
            double d = 0;
            TFormatSettings fs = TFormatSettings::Defaults();
            // The point is set explicitly so that a filter reads the same whatever decimal
            // separator the defaults carry.
            fs.DecimalSeparator = u'.';
            if (!TryStrToFloat(t.text, d, fs))
                SyntaxError(FText, t.pos, QStringLiteral("número no válido \"%1\"").arg(t.text));
            o.literal = TFilterValue::FromNumber(d);
            break;
        }
        case Tok::True:
            o.literal = TFilterValue::FromBoolean(true);
            break;
        case Tok::False:
            o.literal = TFilterValue::FromBoolean(false);
            break;
        case Tok::Null:
            o.literal = TFilterValue();
            break;
        case Tok::End:
            SyntaxError(FText, t.pos, QStringLiteral("falta un valor al final"));
        default:
            SyntaxError(FText, t.pos, QStringLiteral("se esperaba un campo o un valor en lugar de \"%1\"").arg(t.text));
        }
        return o;
    }

    std::unique_ptr<Node> ParseComparison()
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::Compare;
        n->a = ParseOperand();
        const Token op = Next();
        if (op.kind == Tok::Is) {
            bool negated = false;
            if (Peek().kind == Tok::Not) {
                Next();
                negated = true;
            }
            if (Next().kind != Tok::Null)
                SyntaxError(FText, op.pos, QStringLiteral("se esperaba NULL después de IS"));
            n->op = negated ? Cmp::IsNotNull : Cmp::IsNull;
            return n;
        }
        // Here NOT stands after the left operand, as in x NOT LIKE 'A*'. It becomes a Not node
        // over a Like comparison, so a row where x is null passes.
        if (op.kind == Tok::Not && Peek().kind == Tok::Like) {
            Next();
            n->op = Cmp::Like;
            n->b = ParseOperand();
            auto neg = std::make_unique<Node>();
            neg->kind = Node::Not;
            neg->left = std::move(n);
            return neg;
        }
        if (op.kind == Tok::Like) {
            n->op = Cmp::Like;
        } else if (op.kind == Tok::Op) {
            if (op.text == u"=")
                n->op = Cmp::Eq;
            else if (op.text == u"<>")
                n->op = Cmp::Ne;
            else if (op.text == u"<")
                n->op = Cmp::Lt;
            else if (op.text == u">")
                n->op = Cmp::Gt;
            else if (op.text == u"<=")
                n->op = Cmp::Le;
            else
                n->op = Cmp::Ge;
        } else if (op.kind == Tok::End) {
            SyntaxError(FText, op.pos, QStringLiteral("falta el operador de comparación"));
        } else {
            SyntaxError(FText, op.pos, QStringLiteral("se esperaba un operador en lugar de \"%1\"").arg(op.text));
        }
        n->b = ParseOperand();
        // "x = NULL" / "x <> NULL" read as IS NULL / IS NOT NULL.
        const bool bNull = !n->b.isField && n->b.literal.kind == TFilterValue::Null;
        const bool aNull = !n->a.isField && n->a.literal.kind == TFilterValue::Null;
        // Only = and <> are rewritten; x < NULL stays a comparison and is false for every row. The
        // swap brings the x of NULL = x into a, the operand the null tests read. NULL = NULL swaps
        // two nulls and ends as a test that is true.
        if ((bNull || aNull) && (n->op == Cmp::Eq || n->op == Cmp::Ne)) {
            if (aNull)
                std::swap(n->a, n->b);
            n->op = n->op == Cmp::Eq ? Cmp::IsNull : Cmp::IsNotNull;
        }
        return n;
    }

    QString FText;
    std::vector<Token> FToks;
    size_t FPos = 0;
};

void CollectNames(const Node* n, QStringList& out)
{
    if (!n)
        return;
    if (n->kind == Node::Compare) {
        if (n->a.isField)
            out << n->a.name;
        if (n->b.isField)
            out << n->b.name;
    }
    CollectNames(n->left.get(), out);
    CollectNames(n->right.get(), out);
}

// Converts a text literal compared with a field of another kind, once, when binding.
void ConvertLiteral(Node::Operand& lit, TFilterValue::Kind kind, const QString& fieldName, const QString& filter)
{
    // Fields, literals that are not text, and literals beside a text field need nothing. A literal
    // converted earlier is no longer Text, so binding again leaves it alone.
    if (lit.isField || lit.literal.kind != TFilterValue::Text || kind == TFilterValue::Text)
        return;
    const QString s = lit.literal.text.trimmed();
    auto fail = [&] {
        throw EDatabaseError(QStringLiteral("El valor '%1' no es válido para el campo '%2' en el filtro \"%3\".")
                                 .arg(lit.literal.text, fieldName, filter));
    };
    switch (kind) {
    case TFilterValue::Number: {
        double d = 0;
        TFormatSettings fs = TFormatSettings::Defaults();
        fs.DecimalSeparator = u'.';
        if (!TryStrToFloat(s, d, fs))
            fail();
        lit.literal = TFilterValue::FromNumber(d);
        break;
    }
    case TFilterValue::Boolean:
        if (s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || s == u"1")
            lit.literal = TFilterValue::FromBoolean(true);
        else if (s.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0 || s == u"0")
            lit.literal = TFilterValue::FromBoolean(false);
        else
            fail();
        break;
    case TFilterValue::DateTime: {
        TDateTime d = 0;
        if (!TryStrToDateTime(s, d))
            fail();
        lit.literal = TFilterValue::FromDateTime(d);
        break;
    }
    default:
        break;
    }
}

void BindNode(Node* n, const std::function<TFilterFieldInfo(const QString&)>& resolve, const QString& filter)
{
    if (!n)
        return;
    if (n->kind == Node::Compare) {
        // Both sides are resolved before a literal is converted, because the conversion takes the
        // kind of the field on the opposite side.
        for (Node::Operand* o : {&n->a, &n->b}) {
            if (!o->isField)
                continue;
            const TFilterFieldInfo info = resolve(o->name);
            if (info.index < 0)
                throw EDatabaseError(
                    QStringLiteral("El filtro \"%1\" nombra un campo inexistente: '%2'.").arg(filter, o->name));
            o->index = info.index;
            o->fieldKind = info.kind;
        }
        // A LIKE pattern stays text whatever the field is: EvalNode matches it with the text of
        // the value, so '1*' can be used on a numeric field.
        if (n->op != Cmp::Like) {
            if (n->a.isField)
                ConvertLiteral(n->b, n->a.fieldKind, n->a.name, filter);
            if (n->b.isField)
                ConvertLiteral(n->a, n->b.fieldKind, n->b.name, filter);
        }
    }
    BindNode(n->left.get(), resolve, filter);
    BindNode(n->right.get(), resolve, filter);
}

// Ordered comparison of two present values; `ok` false when they cannot be compared.
int CompareValues(const TFilterValue& x, const TFilterValue& y, bool ci, bool& ok)
{
    ok = true;
    auto num = [](const TFilterValue& v, double& d) {
        switch (v.kind) {
        case TFilterValue::Number:
        case TFilterValue::DateTime:
            d = v.number;
            return true;
        case TFilterValue::Boolean:
            d = v.boolean ? 1 : 0;
            return true;
        default:
            return false;
        }
    };
    if (x.kind == TFilterValue::Text && y.kind == TFilterValue::Text) {
        const int c = x.text.compare(y.text, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    double a = 0, b = 0;
    // Numbers, dates and Booleans share one scale, with True as 1, so VENCIDO = 0 holds for a
    // False value.
    if (num(x, a) && num(y, b))
        return a < b ? -1 : (a > b ? 1 : 0);
    // A text value against a number (two fields of different kinds): compare the texts of both.
    const auto asText = [](const TFilterValue& v) {
        switch (v.kind) {
        case TFilterValue::Text:
            return v.text;
        case TFilterValue::Boolean:
            return v.boolean ? QStringLiteral("True") : QStringLiteral("False");
        default:
            return FloatToStr(v.number);
        }
    };
    // A text field against a number literal also ends here, since only text literals are
    // converted. The order is then that of characters: '10' comes before 9.
    const int c = asText(x).compare(asText(y), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Tests one row by recursion. AND and OR stop at the left side when it decides the result, so the
// value callback is not called for the fields on the right.
bool EvalNode(const Node* n, const std::function<TFilterValue(int)>& value, bool ci)
{
    switch (n->kind) {
    case Node::True:
        return true;
    case Node::And:
        return EvalNode(n->left.get(), value, ci) && EvalNode(n->right.get(), value, ci);
    case Node::Or:
        return EvalNode(n->left.get(), value, ci) || EvalNode(n->right.get(), value, ci);
    case Node::Not:
        // The logic has two values: a comparison with null is false, so its negation is true. NOT
        // (x = 1) accepts rows where x is null, while x <> 1 does not.
        return !EvalNode(n->left.get(), value, ci);
    case Node::Compare:
        break;
    }
    const TFilterValue a = n->a.isField ? value(n->a.index) : n->a.literal;
    if (n->op == Cmp::IsNull)
        return a.kind == TFilterValue::Null;
    if (n->op == Cmp::IsNotNull)
        return a.kind != TFilterValue::Null;
    const TFilterValue b = n->b.isField ? value(n->b.index) : n->b.literal;
    // The null tests have to come before this line, which turns the other comparisons with a null,
    // <> included, into false.
    if (a.kind == TFilterValue::Null || b.kind == TFilterValue::Null)
        return false;
    if (n->op == Cmp::Like) {
        const auto text = [](const TFilterValue& v) {
            switch (v.kind) {
            case TFilterValue::Text:
                return v.text;
            case TFilterValue::Boolean:
                return v.boolean ? QStringLiteral("True") : QStringLiteral("False");
            case TFilterValue::DateTime:
                return DateTimeToStr(v.number);
            default:
                return FloatToStr(v.number);
            }
        };
        // The right side is the pattern even when it is a field, so * and % inside that field's
        // value act as wildcards.
        return FilterLikeMatch(text(a), text(b), ci);
    }
    bool ok = true;
    const int c = CompareValues(a, b, ci, ok);
    switch (n->op) {
    case Cmp::Eq:
        return c == 0;
    case Cmp::Ne:
        return c != 0;
    case Cmp::Lt:
        return c < 0;
    case Cmp::Gt:
        return c > 0;
    case Cmp::Le:
        return c <= 0;
    case Cmp::Ge:
        return c >= 0;
    default:
        return false;
    }
}

}  // namespace

// Neither wildcard can be escaped, so a literal * or % in the value can only be matched through a
// wildcard. An empty pattern matches only an empty value.
bool FilterLikeMatch(const QString& value, const QString& pattern, bool caseInsensitive)
{
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Split the pattern at the wildcards; the pieces must appear in order, the first at the start and the last at
    // the end unless a wildcard stands there.
    QStringList pieces;
    QString cur;
    for (QChar c : pattern) {
        if (c == u'*' || c == u'%') {
            pieces << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // Adds the piece after the last wildcard, empty or not: AB* gives AB and an empty piece, *
    // gives two empty ones. There is thus at least one piece, and front and back are valid.
    pieces << cur;
    if (pieces.size() == 1)
        return value.compare(pattern, cs) == 0;
    qsizetype pos = 0;
    const QString& first = pieces.front();
    if (!value.startsWith(first, cs))
        return false;
    pos = first.size();
    for (qsizetype i = 1; i + 1 < pieces.size(); ++i) {
        if (pieces[i].isEmpty())
            continue;
        // Taking the leftmost occurrence leaves the longest rest for the later pieces, so no other
        // position has to be tried.
        const qsizetype at = value.indexOf(pieces[i], pos, cs);
        if (at < 0)
            return false;
        pos = at + pieces[i].size();
    }
    const QString& last = pieces.back();
    // The length test keeps the last piece from overlapping text already used: AB against AB*B has
    // pos 2 and no characters left, so it fails although AB ends in B.
    return value.size() - pos >= last.size() && value.endsWith(last, cs);
}

// These are defined here and not in the header because destroying the unique_ptr needs the
// complete Node. Declaring the moves also makes the class move-only.
TFilterExpression::TFilterExpression() = default;
TFilterExpression::~TFilterExpression() = default;
TFilterExpression::TFilterExpression(TFilterExpression&&) noexcept = default;
TFilterExpression& TFilterExpression::operator=(TFilterExpression&&) noexcept = default;

TFilterExpression TFilterExpression::Parse(const QString& text)
{
    TFilterExpression e;
    e.FText = text;
    // Leaves the root null for a blank text, which Evaluate takes as true. The text itself is kept
    // for the messages of Bind.
    if (!text.trimmed().isEmpty())
        e.FRoot = Parser(text).ParseAll();
    return e;
}

bool TFilterExpression::IsEmpty() const { return !FRoot; }

QStringList TFilterExpression::FieldNames() const
{
    QStringList out;
    CollectNames(FRoot.get(), out);
    return out;
}

void TFilterExpression::Bind(const std::function<TFilterFieldInfo(const QString&)>& resolve)
{
    // Needed again if the fields change position, since the indexes are stored in the tree.
    BindNode(FRoot.get(), resolve, FText);
}

bool TFilterExpression::Evaluate(const std::function<TFilterValue(int)>& value, bool caseInsensitive) const
{
    return !FRoot || EvalNode(FRoot.get(), value, caseInsensitive);
}
