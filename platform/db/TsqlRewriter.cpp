/*
 * Turns one T-SQL batch into a list of PostgreSQL steps by editing tokens, without a full grammar.
 * RewriteForPostgres starts a new Rewriter, which refuses procedural batches, splits the tokens
 * into statements and sends each to the handler for SET, DECLARE, EXEC or everything else; the
 * handlers add their steps to FBatch in source order. General runs a chain of passes over one
 * token list, and their order matters. A construct with no translation throws EDatabaseError,
 * which abandons the whole batch. Assignments to variables become hidden steps with a capture
 * name, and SubstituteVariables puts values in place of @names in a finished text.
 */
#include "platform/db/TsqlRewriter.h"

#include "platform/rtl/Exceptions.h"

#include <QSet>

namespace db {

namespace {

using Tokens = QList<Token>;

// Callers use this to end a branch and write no return after it, which noreturn allows. When the
// text is a cache template, MakeEntry catches the error and marks the template Direct.
[[noreturn]] void Unsupported(const QString& what)
{
    throw EDatabaseError(QStringLiteral("La instrucción usa %1, que no tiene traducción para PostgreSQL.").arg(what));
}

// These build output tokens. One of them may hold more than a single lexical token, such as ", "
// or "lastval()"; IsSymbol matches one character only, so later passes do not see a comma or
// parenthesis inside such a token.
Token Sym(const QString& s) { return Token{TokenKind::Symbol, s}; }
Token Word(const QString& s) { return Token{TokenKind::Word, s}; }
Token Space() { return Token{TokenKind::Space, QStringLiteral(" ")}; }

// Finds the first token after `i` that is not a Space, so comments are skipped too. It gives -1 at
// the end, which callers must test before they index with it.
int NextSig(const Tokens& t, int i)
{
    for (++i; i < t.size(); ++i)
        if (!t[i].Is(TokenKind::Space))
            return i;
    return -1;
}

int PrevSig(const Tokens& t, int i)
{
    for (--i; i >= 0; --i)
        if (!t[i].Is(TokenKind::Space))
            return i;
    return -1;
}

// Index of the ")" matching the "(" at `open`; -1 when unbalanced.
int MatchParen(const Tokens& t, int open)
{
    // The token at `open` raises the depth to 1, so it must be a "(" itself. In "(a (b))" the
    // first ")" takes the depth from 2 to 1 and the second to 0, which is the match.
    int depth = 0;
    for (int i = open; i < t.size(); ++i) {
        if (t[i].IsSymbol(u'('))
            ++depth;
        if (t[i].IsSymbol(u')') && --depth == 0)
            return i;
    }
    return -1;
}

QString Upper(const QString& s) { return s.toUpper(); }

bool IsWordIn(const Token& t, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (t.IsWord(w))
            return true;
    return false;
}

// Leading and trailing comments go as well, since they are Space tokens. After this t[0], if there
// is one, is a significant token, and the handlers test it directly.
Tokens Trimmed(const Tokens& t)
{
    int a = 0, b = t.size();
    while (a < b && t[a].Is(TokenKind::Space))
        ++a;
    while (b > a && t[b - 1].Is(TokenKind::Space))
        --b;
    return t.mid(a, b - a);
}

// Splits a token list at the top-level commas.
QList<Tokens> SplitArgs(const Tokens& t)
{
    // Commas inside parentheses stay with their argument: "a, f(b, c)" gives "a" and "f(b, c)". An
    // empty input gives one empty part rather than none, and "a,,b" gives an empty part in the
    // middle, so callers must be ready for empty parts.
    QList<Tokens> out;
    Tokens cur;
    int depth = 0;
    for (const Token& tok : t) {
        if (tok.IsSymbol(u'('))
            ++depth;
        if (tok.IsSymbol(u')'))
            --depth;
        if (depth == 0 && tok.IsSymbol(u',')) {
            out.append(Trimmed(cur));
            cur.clear();
            continue;
        }
        cur.append(tok);
    }
    out.append(Trimmed(cur));
    return out;
}

Tokens Join(const QList<Tokens>& parts, const QString& sep)
{
    Tokens out;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out.append(Sym(sep));
        out += parts[i];
    }
    return out;
}

QString QuoteIdent(const QString& name)
{
    // PostgreSQL folds unquoted names to lower case, so a quoted name is lowered to mean the same
    // object: [Clientes] becomes "clientes", which an unquoted Clientes also reaches.
    QString n = name.toLower();
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

QString DatePart(const QString& word)
{
    // Never destroyed: a statement may still be rewritten while the process's statics go at exit.
    static const auto& parts = *new const QHash<QString, QString>{
        {QStringLiteral("YEAR"), QStringLiteral("year")},
        {QStringLiteral("YY"), QStringLiteral("year")},
        {QStringLiteral("YYYY"), QStringLiteral("year")},
        {QStringLiteral("QUARTER"), QStringLiteral("quarter")},
        {QStringLiteral("QQ"), QStringLiteral("quarter")},
        {QStringLiteral("Q"), QStringLiteral("quarter")},
        {QStringLiteral("MONTH"), QStringLiteral("month")},
        {QStringLiteral("MM"), QStringLiteral("month")},
        {QStringLiteral("M"), QStringLiteral("month")},
        {QStringLiteral("DAYOFYEAR"), QStringLiteral("doy")},
        {QStringLiteral("DY"), QStringLiteral("doy")},
        {QStringLiteral("Y"), QStringLiteral("doy")},
        {QStringLiteral("DAY"), QStringLiteral("day")},
        {QStringLiteral("DD"), QStringLiteral("day")},
        {QStringLiteral("D"), QStringLiteral("day")},
        {QStringLiteral("WEEK"), QStringLiteral("week")},
        {QStringLiteral("WK"), QStringLiteral("week")},
        {QStringLiteral("WW"), QStringLiteral("week")},
        {QStringLiteral("WEEKDAY"), QStringLiteral("dow")},
        {QStringLiteral("DW"), QStringLiteral("dow")},
        {QStringLiteral("HOUR"), QStringLiteral("hour")},
        {QStringLiteral("HH"), QStringLiteral("hour")},
        {QStringLiteral("MINUTE"), QStringLiteral("minute")},
        {QStringLiteral("MI"), QStringLiteral("minute")},
        {QStringLiteral("N"), QStringLiteral("minute")},
        {QStringLiteral("SECOND"), QStringLiteral("second")},
        {QStringLiteral("SS"), QStringLiteral("second")},
        {QStringLiteral("S"), QStringLiteral("second")},
        {QStringLiteral("MILLISECOND"), QStringLiteral("millisecond")},
        {QStringLiteral("MS"), QStringLiteral("millisecond")},
    };
    // An unknown part gives an empty text, which Expressions turns into an error.
    return parts.value(Upper(word));
}

// to_char patterns of the CONVERT styles the program uses (and their close relatives).
QString StylePattern(int style)
{
    switch (style) {
    case 101:
        return QStringLiteral("MM/DD/YYYY");
    case 102:
        return QStringLiteral("YYYY.MM.DD");
    case 103:
        return QStringLiteral("DD/MM/YYYY");
    case 104:
        return QStringLiteral("DD.MM.YYYY");
    case 105:
        return QStringLiteral("DD-MM-YYYY");
    case 108:
        return QStringLiteral("HH24:MI:SS");
    case 111:
        return QStringLiteral("YYYY/MM/DD");
    case 112:
        return QStringLiteral("YYYYMMDD");
    case 114:
        return QStringLiteral("HH24:MI:SS:MS");
    case 120:
        return QStringLiteral("YYYY-MM-DD HH24:MI:SS");
    case 121:
        return QStringLiteral("YYYY-MM-DD HH24:MI:SS.MS");
    case 23:
        return QStringLiteral("YYYY-MM-DD");
    case 126:
        return QStringLiteral("YYYY-MM-DD\"T\"HH24:MI:SS.MS");
    default:
        // An empty pattern makes Convert refuse the style instead of choosing some other format.
        return QString();
    }
}

// Expects the word already in upper case. Convert uses the answer to choose between writing a date
// as text and reading text as a date.
bool IsCharType(const QString& upperWord)
{
    return upperWord == u"VARCHAR" || upperWord == u"CHAR" || upperWord == u"NVARCHAR" || upperWord == u"NCHAR" ||
           upperWord == u"TEXT" || upperWord == u"NTEXT";
}

// Rewrites a type written as tokens ("VARCHAR(10)", "DECIMAL (13,2)", "BIT", "NVARCHAR(MAX)").
Tokens RewriteType(const Tokens& type)
{
    const Tokens t = Trimmed(type);
    if (t.isEmpty() || !t[0].Is(TokenKind::Word))
        return t;
    const QString u = Upper(t[0].Text);
    const int open = NextSig(t, 0);
    if (open >= 0 && t[open].IsSymbol(u'(')) {
        const int close = MatchParen(t, open);
        const int inner = NextSig(t, open);
        // PostgreSQL has no MAX length: NVARCHAR(MAX) becomes text, and a type that is not a
        // character type, such as VARBINARY(MAX), becomes bytea.
        if (close > 0 && inner > 0 && inner < close && t[inner].IsWord("MAX")) {
            if (IsCharType(u))
                return Tokens{Word(QStringLiteral("text"))};
            return Tokens{Word(QStringLiteral("bytea"))};
        }
        // bytea and double precision take no length, so the parentheses must go along with the
        // name: VARBINARY(50) gives bytea and FLOAT(53) gives double precision.
        if (u == u"VARBINARY" || u == u"BINARY")
            return Tokens{Word(QStringLiteral("bytea"))};
        if (u == u"FLOAT")
            return Tokens{Word(QStringLiteral("double precision"))};
    }
    // Only the type word is replaced and the rest is kept: NVARCHAR(20) becomes varchar(20). A
    // word that is not in the map comes back unchanged, be it DECIMAL(13,2) or no type at all, and
    // TableDdl relies on that.
    const QString pg = PostgresTypeName(t[0].Text);
    if (pg.isEmpty())
        return t;
    Tokens out = t;
    out[0] = Word(pg);
    return out;
}

class Rewriter {
public:
    // Meant to run once per object: FBatch only grows, so a second call would return the first
    // batch's steps too. The procedural check reads the whole batch before the first statement is
    // rewritten.
    PgBatch Run(const QString& tsql)
    {
        const Tokens all = Tokenize(tsql);
        CheckProcedural(all);
        for (const Tokens& st : SplitStatements(all))
            Statement(st);
        return FBatch;
    }

private:
    PgBatch FBatch;

    void Add(const Tokens& t, bool hidden = false, const QString& capture = QString())
    {
        // The text loses the blanks and comments around it but keeps those inside. A statement
        // that comes out empty adds no step.
        const QString sql = JoinTokens(Trimmed(t));
        if (sql.isEmpty())
            return;
        FBatch.Steps.append(PgStep{sql, hidden, capture});
    }

    static void CheckProcedural(const Tokens& all)
    {
        // Only Word tokens outside parentheses are judged, so a column written [open] or a keyword
        // inside a literal does not stop the batch. At that level a listed word is refused
        // wherever it stands, not just at the start of a statement.
        int depth = 0;
        for (int i = 0; i < all.size(); ++i) {
            const Token& t = all[i];
            if (t.IsSymbol(u'('))
                ++depth;
            if (t.IsSymbol(u')'))
                --depth;
            if (depth != 0 || !t.Is(TokenKind::Word))
                continue;
            // "DROP TABLE IF EXISTS x", "CREATE INDEX IF NOT EXISTS ...": IF inside a statement.
            const int p = PrevSig(all, i);
            if (t.IsWord("IF") && p >= 0 &&
                IsWordIn(all[p], {"TABLE", "INDEX", "VIEW", "DATABASE", "SCHEMA", "FUNCTION", "PROCEDURE", "SEQUENCE",
                                  "TRIGGER", "TYPE", "DOMAIN", "COLUMN", "CONSTRAINT", "COLLATION", "ROLE", "USER"}))
                continue;
            if (IsWordIn(t, {"IF", "WHILE", "GOTO", "RETURN", "PRINT", "RAISERROR", "THROW", "OPEN", "FETCH", "CLOSE",
                             "DEALLOCATE"}))
                Unsupported(QStringLiteral("un lote procedimental (%1)").arg(Upper(t.Text)));
            // BEGIN TRAN passes here and is refused in Statement, where the message speaks of
            // transactions. A BEGIN that opens a block is refused at once.
            if (t.IsWord("BEGIN")) {
                const int n = NextSig(all, i);
                if (n < 0 || !IsWordIn(all[n], {"TRAN", "TRANSACTION"}))
                    Unsupported(QStringLiteral("un lote procedimental (BEGIN ... END)"));
            }
        }
    }

    static QList<Tokens> SplitStatements(const Tokens& all)
    {
        // T-SQL needs no ";" between statements, so boundaries are also found from keywords
        // outside parentheses. In "INSERT INTO a SELECT x FROM b SELECT 1" the first SELECT finds
        // topSelect false and stays with the INSERT; it then sets topSelect, so the second SELECT
        // starts a new statement.
        QList<Tokens> out;
        Tokens cur;
        int depth = 0;
        QString first;           // first word of the current statement, upper case
        bool topSelect = false;  // the current statement has a top-level SELECT
        auto flush = [&]() {
            // Blanks, comments and a repeated ";" leave nothing after trimming and make no
            // statement.
            if (!Trimmed(cur).isEmpty())
                out.append(cur);
            cur.clear();
            first.clear();
            topSelect = false;
        };
        for (int i = 0; i < all.size(); ++i) {
            const Token& t = all[i];
            if (t.IsSymbol(u'('))
                ++depth;
            if (t.IsSymbol(u')'))
                --depth;
            if (depth == 0 && t.IsSymbol(u';')) {
                flush();
                continue;
            }
            if (depth == 0 && t.Is(TokenKind::Word)) {
                // The first word opens the statement without a call to StartsStatement. Words in
                // parentheses are not looked at: in "(SELECT 1) UNION (SELECT 2)" the first word
                // is UNION.
                if (first.isEmpty()) {
                    first = Upper(t.Text);
                } else if (StartsStatement(all, i, cur, first, topSelect)) {
                    // flush clears `first` and `topSelect`, so the new statement's first word has
                    // to be stored after it.
                    flush();
                    first = Upper(t.Text);
                }
                if (t.IsWord("SELECT"))
                    topSelect = true;
            }
            cur.append(t);
        }
        flush();
        return out;
    }

    static bool StartsStatement(const Tokens& all, int i, const Tokens& cur, const QString& first, bool topSelect)
    {
        // Decides whether the keyword at `i` opens a statement or continues the current one, from
        // the significant token before it and the statement's first word. SplitStatements asks
        // this only for words outside parentheses that are not the first of their statement.
        const Token& t = all[i];
        const int p = PrevSig(all, i);
        const Token* prev = p >= 0 ? &all[p] : nullptr;
        auto prevIs = [&](std::initializer_list<const char*> words) { return prev && IsWordIn(*prev, words); };
        Q_UNUSED(cur);
        if (t.IsWord("SELECT")) {
            if (prev && prev->IsSymbol(u'('))
                return false;
            // A SELECT continues the statement after a set operator and after AS, as in CREATE
            // VIEW v AS SELECT.
            if (prevIs({"UNION", "ALL", "EXCEPT", "INTERSECT", "AS"}))
                return false;
            // The SELECT that feeds an INSERT, or the main query after the definitions of a WITH,
            // belongs to that statement. Definitions stand in parentheses, so they have not set
            // topSelect.
            if ((first == u"INSERT" || first == u"WITH") && !topSelect)
                return false;
            return true;
        }
        // SET is a clause in UPDATE t SET and in the foreign key actions ON DELETE SET NULL and ON
        // UPDATE SET NULL.
        if (t.IsWord("SET"))
            return first != u"UPDATE" && !prevIs({"DELETE", "UPDATE", "ON"});
        // These words also occur inside a statement: ON DELETE CASCADE, FOR UPDATE, or an event
        // list such as AFTER INSERT, UPDATE.
        if (IsWordIn(t, {"INSERT", "UPDATE", "DELETE"}))
            return !prevIs({"ON", "FOR", "AFTER", "OF"}) && !(prev && prev->IsSymbol(u','));
        // Keeps ALTER TABLE t ALTER COLUMN and ALTER TABLE t DROP COLUMN whole.
        if (IsWordIn(t, {"ALTER", "DROP"}))
            return first != u"ALTER";
        if (IsWordIn(t, {"DECLARE", "EXEC", "EXECUTE", "CREATE", "TRUNCATE"}))
            return true;
        return false;
    }

    void Statement(const Tokens& raw)
    {
        Tokens st = Trimmed(raw);
        // SetStatement calls back with whatever follows a SET DATEFORMAT, which may be nothing.
        if (st.isEmpty())
            return;
        const Token& head = st[0];
        if (head.IsWord("SET")) {
            SetStatement(st);
            return;
        }
        if (head.IsWord("DECLARE")) {
            Declare(st);
            return;
        }
        if (IsWordIn(head, {"EXEC", "EXECUTE"})) {
            Exec(st);
            return;
        }
        if (head.IsWord("BEGIN") || IsWordIn(head, {"COMMIT", "ROLLBACK"}))
            Unsupported(QStringLiteral("el control de transacciones dentro del texto (use la conexión)"));
        Add(General(st));
    }

    void SetStatement(const Tokens& st)
    {
        const int a = NextSig(st, 0);
        if (a < 0)
            Unsupported(QStringLiteral("SET sin opción"));
        if (st[a].IsWord("DATEFORMAT")) {
            const int b = NextSig(st, a);
            if (b < 0)
                Unsupported(QStringLiteral("SET DATEFORMAT sin formato"));
            // The format may be a literal or a bare word. In a cache template the literal holds a
            // marker instead of an order, so no case below matches and the error makes MakeEntry
            // mark the template Direct.
            const QString order = Upper(st[b].Is(TokenKind::String) ? StringTokenValue(st[b]) : st[b].Text);
            QString style;
            // PostgreSQL's datestyle knows three field orders, so the six of DATEFORMAT fold into
            // them by their first field: DYM is treated as DMY, MYD as MDY and YDM as YMD.
            if (order == u"DMY" || order == u"DYM")
                style = QStringLiteral("DMY");
            else if (order == u"MDY" || order == u"MYD")
                style = QStringLiteral("MDY");
            else if (order == u"YMD" || order == u"YDM")
                style = QStringLiteral("YMD");
            else
                Unsupported(QStringLiteral("SET DATEFORMAT %1").arg(st[b].Text));
            FBatch.Steps.append(PgStep{QStringLiteral("SET datestyle TO 'ISO, %1'").arg(style), true, QString()});
            // "set dateformat dmy (SELECT ...) UNION (...)": what follows is a statement of its own.
            Statement(st.mid(b + 1));
            return;
        }
        if (st[a].Is(TokenKind::Variable)) {
            // An assignment becomes a query for the new value: "SET @Total = 5" gives the hidden
            // step "SELECT 5" with the capture "@total", in the lower case that
            // SubstituteVariables looks up. "SET @x += 1" is refused, because the token after the
            // name is "+".
            const int eq = NextSig(st, a);
            if (eq < 0 || !st[eq].IsSymbol(u'='))
                Unsupported(QStringLiteral("SET %1 sin asignación").arg(st[a].Text));
            Tokens sel{Word(QStringLiteral("SELECT")), Space()};
            sel += General(st.mid(eq + 1));
            Add(sel, true, st[a].Text.toLower());
            return;
        }
        // Adds no step. Any option not handled above reaches the error below, so a setting is not
        // dropped without notice.
        if (st[a].IsWord("NOCOUNT"))
            return;
        Unsupported(QStringLiteral("SET %1").arg(Upper(st[a].Text)));
    }

    void Declare(const Tokens& st)
    {
        // Only initial values make steps: "DECLARE @a INT = 1, @b INT" adds the hidden step
        // "SELECT 1" captured as "@a", and nothing for @b. Apart from the refusal of TABLE and
        // CURSOR, the declared type is not used.
        for (const Tokens& decl : SplitArgs(st.mid(1))) {
            if (decl.isEmpty() || !decl[0].Is(TokenKind::Variable))
                Unsupported(QStringLiteral("DECLARE sin variable"));
            const int type = NextSig(decl, 0);
            if (type >= 0 && IsWordIn(decl[type], {"TABLE", "CURSOR"}))
                Unsupported(QStringLiteral("DECLARE ... %1").arg(Upper(decl[type].Text)));
            for (int i = 0; i < decl.size(); ++i) {
                // The first "=" introduces the value. A later one belongs to the expression, hence
                // the break.
                if (decl[i].IsSymbol(u'=')) {
                    Tokens sel{Word(QStringLiteral("SELECT")), Space()};
                    sel += General(decl.mid(i + 1));
                    Add(sel, true, decl[0].Text.toLower());
                    break;
                }
            }
        }
    }

    void Exec(const Tokens& st)
    {
        // A procedure call becomes a function call in a SELECT: "EXEC dbo.Calc 'x', @Anyo = 2020"
        // gives "SELECT calc('x', anyo => 2020)". With "EXEC @r = Calc" the step is "SELECT
        // calc()", hidden and captured as "@r".
        int i = NextSig(st, 0);
        QString capture;
        if (i >= 0 && st[i].Is(TokenKind::Variable)) {
            const int eq = NextSig(st, i);
            if (eq < 0 || !st[eq].IsSymbol(u'='))
                Unsupported(QStringLiteral("EXECUTE @variable sin asignación"));
            capture = st[i].Text.toLower();
            i = NextSig(st, eq);
        }
        // A name must come next. EXEC ('...') has a parenthesis there, so it ends in this error.
        if (i < 0 || !(st[i].Is(TokenKind::Word) || st[i].Is(TokenKind::QuotedName)))
            Unsupported(QStringLiteral("EXECUTE de un texto dinámico"));
        // Procedure name, possibly qualified; the dbo prefix is dropped (the procedures live in the default schema).
        QString name = TokenName(st[i]);
        int j = i;
        while (true) {
            // Each further part overwrites `name`, so the last one remains. `j` stays on that
            // part, because the arguments begin right after it.
            const int dot = NextSig(st, j);
            if (dot < 0 || !st[dot].IsSymbol(u'.'))
                break;
            const int part = NextSig(st, dot);
            if (part < 0)
                break;
            name = TokenName(st[part]);
            j = part;
        }
        QList<Tokens> args;
        const Tokens rest = Trimmed(st.mid(j + 1));
        if (!rest.isEmpty()) {
            for (const Tokens& a : SplitArgs(rest)) {
                if (a.isEmpty())
                    continue;
                // A function called from a SELECT cannot write back into a variable of the caller,
                // so an OUTPUT argument fails the batch.
                for (const Token& t : a)
                    if (t.IsWord("OUTPUT") || t.IsWord("OUT"))
                        Unsupported(QStringLiteral("parámetros OUTPUT"));
                // "@name = value" becomes PostgreSQL's named notation, without the "@". A variable
                // passed by position has no "=" after it: it goes on to General, which keeps it as
                // a lower-case @name for SubstituteVariables.
                if (a[0].Is(TokenKind::Variable)) {
                    const int eq = NextSig(a, 0);
                    if (eq >= 0 && a[eq].IsSymbol(u'=')) {
                        Tokens named{Word(a[0].Text.mid(1).toLower()), Sym(QStringLiteral(" => "))};
                        named += General(a.mid(eq + 1));
                        args.append(named);
                        continue;
                    }
                }
                args.append(General(a));
            }
        }
        Tokens sel{Word(QStringLiteral("SELECT")), Space(), Word(name.toLower()), Sym(QStringLiteral("("))};
        sel += Join(args, QStringLiteral(", "));
        sel.append(Sym(QStringLiteral(")")));
        Add(sel, !capture.isEmpty(), capture);
    }

    // --- General statements -----------------------------------------------------------------------------------

    Tokens General(const Tokens& in)
    {
        // The order of the passes matters. Expressions turns #name into the quoted form that
        // TempTables looks for. Selects must read the lock hints before DropHints discards the
        // remaining ones. TempTables adds TEMP before TableDdl, which has to recognise CREATE TEMP
        // TABLE.
        Tokens t = Expressions(Trimmed(in));
        Selects(t);
        DropHints(t);
        if (!t.isEmpty() && t[0].IsWord("DELETE"))
            DeleteFrom(t);
        TempTables(t);
        if (!t.isEmpty() && IsWordIn(t[0], {"CREATE", "ALTER"}))
            TableDdl(t);
        return t;
    }

    // Names, temporary tables, identity, dbo prefixes, DATEADD parts, CONVERT and CAST, left to right.
    Tokens Expressions(const Tokens& in)
    {
        // The result goes to a new list, so the input can be read ahead by index, and moving `i`
        // forward skips what has been handled. Cast and Convert call back here for their value, so
        // nested conversions are rewritten too.
        Tokens out;
        for (int i = 0; i < in.size(); ++i) {
            const Token& t = in[i];
            switch (t.Kind) {
            case TokenKind::QuotedName:
                out.append(Token{TokenKind::QuotedName, QuoteIdent(TokenName(t))});
                continue;
            case TokenKind::TempName:
                out.append(Token{TokenKind::QuotedName, QuoteIdent(t.Text)});
                continue;
            case TokenKind::Variable:
                if (t.Text.startsWith(QStringLiteral("@@"))) {
                    // Of the @@ names only this one is translated. It has no parentheses in T-SQL,
                    // so lastval() is written whole; any other one is an error.
                    if (Upper(t.Text) == u"@@IDENTITY") {
                        out.append(Word(QStringLiteral("lastval()")));
                        continue;
                    }
                    Unsupported(Upper(t.Text));
                }
                out.append(Token{TokenKind::Variable, t.Text.toLower()});
                continue;
            default:
                break;
            }
            if (!t.Is(TokenKind::Word)) {
                out.append(t);
                continue;
            }
            const int n = NextSig(in, i);
            const bool call = n >= 0 && in[n].IsSymbol(u'(');
            if (t.IsWord("SCOPE_IDENTITY") && call) {
                // Just the name is replaced: the "()" of the source is copied by the next turns of
                // the loop.
                out.append(Word(QStringLiteral("lastval")));
                continue;
            }
            if (t.IsWord("dbo") && n >= 0 && in[n].IsSymbol(u'.')) {
                const int name = NextSig(in, n);
                const int after = name >= 0 ? NextSig(in, name) : -1;
                const bool function = after >= 0 && in[after].IsSymbol(u'(');
                // What decides is a "(" after the name: "dbo.Clientes" becomes "Clientes", while
                // "dbo.Saldo(1)" keeps its prefix.
                if (!function) {
                    i = n;  // drop "dbo."
                    continue;
                }
                out.append(t);
                continue;
            }
            if (call && IsWordIn(t, {"DATEADD", "DATEDIFF", "DATEPART", "DATENAME"})) {
                const int part = NextSig(in, n);
                if (part >= 0 && in[part].Is(TokenKind::Word)) {
                    const QString p = DatePart(in[part].Text);
                    if (p.isEmpty())
                        Unsupported(QStringLiteral("%1 con la parte %2").arg(Upper(t.Text), in[part].Text));
                    out.append(Word(t.Text.toLower()));
                    out.append(Sym(QStringLiteral("(")));
                    // PostgreSQL would take a bare word here for a column, so the part is passed
                    // as text: "DATEADD(mm, 1, f)" gives "dateadd('month', 1, f)". DATEADD,
                    // DATEDIFF and DATENAME are not built into PostgreSQL, so the database must
                    // provide functions of those names.
                    out.append(Token{TokenKind::String, u'\'' + p + u'\''});
                    i = part;
                    continue;
                }
            }
            if (call && (t.IsWord("CONVERT") || t.IsWord("CAST"))) {
                const int close = MatchParen(in, n);
                // Without a closing parenthesis there is no body to convert, so the word is copied
                // as it stands.
                if (close < 0) {
                    out.append(t);
                    continue;
                }
                const Tokens inner = in.mid(n + 1, close - n - 1);
                out += t.IsWord("CAST") ? Cast(inner) : Convert(inner);
                i = close;
                continue;
            }
            out.append(t);
        }
        return out;
    }

    Tokens Cast(const Tokens& inner)
    {
        int depth = 0, as = -1;
        for (int i = 0; i < inner.size(); ++i) {
            if (inner[i].IsSymbol(u'('))
                ++depth;
            if (inner[i].IsSymbol(u')'))
                --depth;
            // An AS inside a nested CAST lies deeper and does not count, so the last one at this
            // level is the one before the type.
            if (depth == 0 && inner[i].IsWord("AS"))
                as = i;  // the last top-level AS
        }
        if (as < 0)
            Unsupported(QStringLiteral("CAST sin AS"));
        Tokens out{Word(QStringLiteral("CAST")), Sym(QStringLiteral("("))};
        // This slice still ends with the blank that stood before AS, so none is added. Convert
        // works with trimmed arguments and has to add its own.
        out += Expressions(inner.mid(0, as));
        out += Tokens{Word(QStringLiteral("AS")), Space()};
        out += RewriteType(inner.mid(as + 1));
        out.append(Sym(QStringLiteral(")")));
        return out;
    }

    Tokens Convert(const Tokens& inner)
    {
        // The arguments come as type, value and optional style. Without a style the result is a
        // plain cast: "CONVERT(INT, x)" gives "CAST(x AS INT)".
        const QList<Tokens> args = SplitArgs(inner);
        if (args.size() < 2 || args.size() > 3 || args[0].isEmpty())
            Unsupported(QStringLiteral("CONVERT con %1 argumentos").arg(args.size()));
        const Tokens type = args[0];
        const Tokens expr = Expressions(args[1]);
        const QString typeWord = Upper(type[0].Text);
        // Stays -1 when the type has no length or has MAX, which is a Word and not a Number; the
        // formatted text is then not cut.
        int length = -1;
        const int open = NextSig(type, 0);
        if (open >= 0 && type[open].IsSymbol(u'(')) {
            const int num = NextSig(type, open);
            if (num >= 0 && type[num].Is(TokenKind::Number))
                length = type[num].Text.toInt();
        }
        if (args.size() == 3) {
            bool ok = false;
            // The style has to be written as a whole number. A variable or an expression fails the
            // conversion and ends in the same error as an unknown style.
            const int style = JoinTokens(args[2]).trimmed().toInt(&ok);
            const QString pattern = ok ? StylePattern(style) : QString();
            if (pattern.isEmpty())
                Unsupported(QStringLiteral("CONVERT con el estilo %1").arg(JoinTokens(args[2])));
            if (IsCharType(typeWord)) {
                Tokens out{Word(QStringLiteral("to_char")), Sym(QStringLiteral("("))};
                out += expr;
                out += Tokens{Sym(QStringLiteral(", ")), Token{TokenKind::String, u'\'' + pattern + u'\''},
                              Sym(QStringLiteral(")"))};
                // SQL Server cuts the text to the declared length, and to_char does not.
                // "CONVERT(VARCHAR(10), f, 120)" gives "left(to_char(f, 'YYYY-MM-DD HH24:MI:SS'),
                // 10)", whose 10 characters are the date alone.
                if (length > 0) {
                    Tokens cut{Word(QStringLiteral("left")), Sym(QStringLiteral("("))};
                    cut += out;
                    cut += Tokens{Sym(QStringLiteral(", ")), Token{TokenKind::Number, QString::number(length)},
                                  Sym(QStringLiteral(")"))};
                    return cut;
                }
                return out;
            }
            // Text read with a style into a date.
            Tokens out{Word(QStringLiteral("CAST")), Sym(QStringLiteral("(")), Word(QStringLiteral("to_timestamp")),
                       Sym(QStringLiteral("("))};
            // "CONVERT(DATETIME, '31/12/2024', 103)" gives "CAST(to_timestamp('31/12/2024',
            // 'DD/MM/YYYY') AS timestamp(3))". The outer CAST is needed because to_timestamp
            // returns a timestamp with time zone, not the type asked for.
            out += expr;
            out += Tokens{Sym(QStringLiteral(", ")),  Token{TokenKind::String, u'\'' + pattern + u'\''},
                          Sym(QStringLiteral(")")),   Space(),
                          Word(QStringLiteral("AS")), Space()};
            out += RewriteType(type);
            out.append(Sym(QStringLiteral(")")));
            return out;
        }
        Tokens out{Word(QStringLiteral("CAST")), Sym(QStringLiteral("("))};
        out += expr;
        out += Tokens{Space(), Word(QStringLiteral("AS")), Space()};
        out += RewriteType(type);
        out.append(Sym(QStringLiteral(")")));
        return out;
    }

    static bool IsHintList(const Tokens& t, int open, int close, bool& forUpdate, bool& skipLocked)
    {
        // Never destroyed: a statement may still be rewritten while the process's statics go at exit.
        static const auto& hints = *new const QSet<QString>{
            QStringLiteral("NOLOCK"),       QStringLiteral("UPDLOCK"),         QStringLiteral("ROWLOCK"),
            QStringLiteral("HOLDLOCK"),     QStringLiteral("READPAST"),        QStringLiteral("XLOCK"),
            QStringLiteral("PAGLOCK"),      QStringLiteral("TABLOCK"),         QStringLiteral("TABLOCKX"),
            QStringLiteral("NOWAIT"),       QStringLiteral("READUNCOMMITTED"), QStringLiteral("READCOMMITTED"),
            QStringLiteral("SERIALIZABLE"), QStringLiteral("REPEATABLEREAD"),
        };
        // The list counts as hints only when it holds at least one and nothing else; a single
        // unknown word leaves the whole WITH in the text. The flags may already be set when that
        // word is met, so a caller may use them only if the result is true.
        bool any = false;
        for (int i = open + 1; i < close; ++i) {
            if (t[i].Is(TokenKind::Space) || t[i].IsSymbol(u','))
                continue;
            if (!t[i].Is(TokenKind::Word) || !hints.contains(Upper(t[i].Text)))
                return false;
            if (t[i].IsWord("UPDLOCK") || t[i].IsWord("XLOCK"))
                forUpdate = true;
            if (t[i].IsWord("READPAST"))
                skipLocked = true;
            any = true;
        }
        return any;
    }

    // TOP and locking hints of every SELECT, innermost last so that indices before each SELECT stay valid.
    static void Selects(Tokens& t)
    {
        for (int s = t.size() - 1; s >= 0; --s) {
            if (!t[s].IsWord("SELECT"))
                continue;
            // TOP n / TOP (n)
            QString limit;
            int j = NextSig(t, s);
            if (j >= 0 && IsWordIn(t[j], {"DISTINCT", "ALL"}))
                j = NextSig(t, j);
            // T-SQL puts the row limit first and PostgreSQL last: "SELECT TOP 5 a FROM t ORDER BY
            // b" becomes "SELECT a FROM t ORDER BY b LIMIT 5". The amount is kept in `limit` until
            // the end of this SELECT is known.
            if (j >= 0 && t[j].IsWord("TOP")) {
                int arg = NextSig(t, j);
                int end = arg;
                if (arg >= 0 && t[arg].IsSymbol(u'(')) {
                    end = MatchParen(t, arg);
                    if (end < 0)
                        Unsupported(QStringLiteral("TOP sin cerrar"));
                    // The outer parentheses go and the content is kept as text: TOP (@n) ends as
                    // LIMIT @n. The variable is still found later, because SubstituteVariables
                    // tokenizes the finished text again.
                    limit = JoinTokens(t.mid(arg + 1, end - arg - 1)).trimmed();
                } else if (arg >= 0 && (t[arg].Is(TokenKind::Number) || t[arg].Is(TokenKind::Variable))) {
                    limit = t[arg].Text;
                } else {
                    Unsupported(QStringLiteral("TOP sin cantidad"));
                }
                const int after = NextSig(t, end);
                // LIMIT can express neither PERCENT nor WITH TIES, so both are refused. A WITH
                // followed by "(" is let through, as it does not spell TIES.
                if (after >= 0 && IsWordIn(t[after], {"PERCENT", "WITH"}) &&
                    !(t[after].IsWord("WITH") && NextSig(t, after) >= 0 && t[NextSig(t, after)].IsSymbol(u'(')))
                    Unsupported(QStringLiteral("TOP ... %1").arg(Upper(t[after].Text)));
                t.remove(j, end - j + 1);
                // The removed words stood between two blanks, of which one is enough.
                if (j < t.size() && t[j].Is(TokenKind::Space) && j > 0 && t[j - 1].Is(TokenKind::Space))
                    t.remove(j);
            }
            // Scope of this SELECT: up to the ")" that closes its level, a ";" or a set operator.
            int depth = 0, e = t.size();
            bool compound = false;
            bool forUpdate = false;
            bool skipLocked = false;
            const int p = PrevSig(t, s);
            if (p >= 0 && IsWordIn(t[p], {"UNION", "ALL", "EXCEPT", "INTERSECT"}))
                compound = true;
            for (int i = s + 1; i < t.size(); ++i) {
                // A group in parentheses is passed over: a SELECT inside it has a higher index, so
                // the outer loop has already dealt with it.
                if (t[i].IsSymbol(u'(')) {
                    ++depth;
                    continue;
                }
                if (t[i].IsSymbol(u')')) {
                    if (depth == 0) {
                        e = i;
                        break;
                    }
                    --depth;
                    continue;
                }
                if (depth != 0)
                    continue;
                if (t[i].IsSymbol(u';')) {
                    e = i;
                    break;
                }
                if (IsWordIn(t[i], {"UNION", "EXCEPT", "INTERSECT"})) {
                    e = i;
                    compound = true;
                    break;
                }
                if (t[i].IsWord("WITH")) {
                    const int open = NextSig(t, i);
                    if (open >= 0 && t[open].IsSymbol(u'(')) {
                        const int close = MatchParen(t, open);
                        // Fresh flags for each list: they are merged into those of the SELECT only
                        // once the list proves to be all hints.
                        bool upd = false, skip = false;
                        if (close > 0 && IsHintList(t, open, close, upd, skip)) {
                            forUpdate = forUpdate || upd;
                            skipLocked = skipLocked || skip;
                            t.remove(i, close - i + 1);
                            // The token after the list has moved to `i`. Stepping back makes the
                            // loop look at it next, so the hints of a following joined table are
                            // found too.
                            --i;
                            continue;
                        }
                    }
                }
            }
            // `e` began as the size before any hints were removed. If no closing token was met it
            // now lies past the end, and inserting there would be out of range.
            if (e > t.size())
                e = t.size();
            Tokens tail;
            if (!limit.isEmpty())
                tail += Tokens{Space(), Word(QStringLiteral("LIMIT")), Space(), Word(limit)};
            // READPAST with the update lock: the rows another session holds are passed over, not waited for.
            if (forUpdate)
                tail += Tokens{Space(), Word(skipLocked ? QStringLiteral("FOR UPDATE SKIP LOCKED")
                                                        : QStringLiteral("FOR UPDATE"))};
            // Reached with no TOP and no update lock. NOLOCK, or READPAST without UPDLOCK or
            // XLOCK, leaves no trace except that the hint is gone.
            if (tail.isEmpty())
                continue;
            // Keep blanks that end the scope after the insertion.
            int at = e;
            // A Space token may be a "--" comment, and words inserted right after one would become
            // part of it.
            while (at > s + 1 && t[at - 1].Is(TokenKind::Space))
                --at;
            // In a set operation a bare LIMIT would apply to the combined result, so the limited
            // branch is put in parentheses: "SELECT TOP 1 a FROM t UNION SELECT b FROM u" gives
            // "(SELECT a FROM t LIMIT 1) UNION SELECT b FROM u".
            if (compound && !limit.isEmpty()) {
                tail.append(Sym(QStringLiteral(")")));
                for (int k = 0; k < tail.size(); ++k)
                    t.insert(at + k, tail[k]);
                // The opening parenthesis goes in last, since it moves everything after `s` by one
                // and `at` would no longer be right.
                t.insert(s, Sym(QStringLiteral("(")));
            } else {
                for (int k = 0; k < tail.size(); ++k)
                    t.insert(at + k, tail[k]);
            }
        }
    }

    // Table hints outside a SELECT (UPDATE t WITH (ROWLOCK) SET ...) have no counterpart: dropped.
    static void DropHints(Tokens& t)
    {
        for (int i = 0; i < t.size(); ++i) {
            if (!t[i].IsWord("WITH"))
                continue;
            // A common table expression has a name after WITH, not a "(", and is left alone.
            const int open = NextSig(t, i);
            if (open < 0 || !t[open].IsSymbol(u'('))
                continue;
            const int close = MatchParen(t, open);
            bool upd = false, skip = false;
            if (close > 0 && IsHintList(t, open, close, upd, skip))
                t.remove(i, close - i + 1);
        }
    }

    static void DeleteFrom(Tokens& t)
    {
        // PostgreSQL requires the FROM that T-SQL lets one omit: "DELETE Lineas WHERE id = 1"
        // becomes "DELETE FROM Lineas WHERE id = 1". Expects t[0] to be the DELETE.
        const int n = NextSig(t, 0);
        if (n < 0 || t[n].IsWord("FROM"))
            return;
        // "DELETE t FROM t JOIN ..." has no lexical counterpart.
        int depth = 0;
        for (int i = n + 1; i < t.size(); ++i) {
            if (t[i].IsSymbol(u'('))
                ++depth;
            if (t[i].IsSymbol(u')'))
                --depth;
            // A FROM inside a subquery is deeper and does not count: "DELETE t WHERE id IN (SELECT
            // id FROM u)" is accepted.
            if (depth == 0 && t[i].IsWord("FROM"))
                Unsupported(QStringLiteral("DELETE ... FROM ... JOIN"));
        }
        // Both tokens go in at `n`, the blank first, so FROM ends up in front of it.
        t.insert(n, Space());
        t.insert(n, Word(QStringLiteral("FROM")));
    }

    static bool IsTempName(const Token& t)
    {
        // Holds only after Expressions, which writes both #tmp and [#tmp] as "#tmp" in double
        // quotes. A ##name matches as well and is treated as an ordinary temporary table.
        return t.Is(TokenKind::QuotedName) && t.Text.startsWith(QStringLiteral("\"#"));
    }

    static void TempTables(Tokens& t)
    {
        for (int i = 0; i < t.size(); ++i) {
            if (t[i].IsWord("INTO")) {
                const int n = NextSig(t, i);
                const int p = PrevSig(t, i);
                // SELECT ... INTO #t creates the table and needs TEMP. INSERT INTO #t writes to
                // one that exists, where TEMP would be a syntax error.
                if (n >= 0 && IsTempName(t[n]) && !(p >= 0 && t[p].IsWord("INSERT"))) {
                    t.insert(n, Space());
                    t.insert(n, Word(QStringLiteral("TEMP")));
                }
            }
            if (t[i].IsWord("CREATE")) {
                const int tb = NextSig(t, i);
                const int n = tb >= 0 ? NextSig(t, tb) : -1;
                // CREATE TABLE #t becomes CREATE TEMP TABLE "#t".
                if (tb >= 0 && t[tb].IsWord("TABLE") && n >= 0 && IsTempName(t[n])) {
                    t.insert(tb, Space());
                    t.insert(tb, Word(QStringLiteral("TEMP")));
                }
            }
        }
    }

    // Column types, IDENTITY and storage clauses of CREATE TABLE / ALTER TABLE.
    static void TableDdl(Tokens& t)
    {
        const int kind = NextSig(t, 0);
        if (kind < 0)
            return;
        // TEMP TABLE is the form TempTables leaves for a # table. For anything else, such as
        // CREATE INDEX, only the storage words are removed, so names there are not mistaken for
        // column types.
        const bool table = t[kind].IsWord("TABLE") ||
                           (t[kind].IsWord("TEMP") && NextSig(t, kind) >= 0 && t[NextSig(t, kind)].IsWord("TABLE"));
        for (int i = 0; i < t.size(); ++i) {
            if (IsWordIn(t[i], {"CLUSTERED", "NONCLUSTERED"})) {
                t.remove(i);
                --i;
                continue;
            }
            if (t[i].IsWord("ON")) {
                const int n = NextSig(t, i);
                // ON [PRIMARY] arrives as ON "primary", already quoted and lowered by Expressions.
                // It is removed when it follows a ")", the place of a storage clause after a
                // column list.
                if (n >= 0 &&
                    (t[n].Text.compare(QStringLiteral("\"primary\""), Qt::CaseInsensitive) == 0 ||
                     t[n].IsWord("PRIMARY")) &&
                    (PrevSig(t, i) < 0 || t[PrevSig(t, i)].IsSymbol(u')'))) {
                    t.remove(i, n - i + 1);
                    --i;
                    continue;
                }
            }
            if (!table)
                continue;
            if (t[i].IsWord("IDENTITY")) {
                // BY DEFAULT still accepts a value given in an INSERT, which ALWAYS would refuse.
                // "IDENTITY(100,1)" becomes "GENERATED BY DEFAULT AS IDENTITY (START WITH 100
                // INCREMENT BY 1)".
                QString clause = QStringLiteral("GENERATED BY DEFAULT AS IDENTITY");
                int end = i;
                const int open = NextSig(t, i);
                if (open >= 0 && t[open].IsSymbol(u'(')) {
                    const int close = MatchParen(t, open);
                    const QList<Tokens> args = SplitArgs(t.mid(open + 1, close - open - 1));
                    if (args.size() == 2)
                        clause += QStringLiteral(" (START WITH %1 INCREMENT BY %2)")
                                      .arg(JoinTokens(args[0]), JoinTokens(args[1]));
                    end = close;
                }
                t.remove(i, end - i + 1);
                // The clause is a single Word, so the loop steps over it and does not examine the
                // words inside.
                t.insert(i, Word(clause));
                continue;
            }
            if (!t[i].Is(TokenKind::Word))
                continue;
            const int p = PrevSig(t, i);
            // A type stands right after a name. A word after "(" or "," is itself a column's name
            // and is skipped here.
            if (p < 0 || !(t[p].Is(TokenKind::Word) || t[p].Is(TokenKind::QuotedName)))
                continue;
            // After these words comes a name or another part of the clause, not a type. The list
            // need not be complete: in "id INT PRIMARY KEY" the word PRIMARY passes for a type,
            // but RewriteType does not know it and returns it unchanged.
            if (IsWordIn(t[p], {"TABLE", "ALTER", "ADD", "COLUMN", "CONSTRAINT", "KEY", "NOT", "DEFAULT", "REFERENCES",
                                "EXISTS", "CREATE", "TEMP", "DROP"}))
                continue;
            // t[i] follows a column name: it is the column's type.
            int end = i;
            // The length is taken with the word, since RewriteType may have to drop it.
            const int open = NextSig(t, i);
            if (open >= 0 && t[open].IsSymbol(u'('))
                end = MatchParen(t, open);
            if (end < 0)
                continue;
            const Tokens type = RewriteType(t.mid(i, end - i + 1));
            t.remove(i, end - i + 1);
            for (int k = 0; k < type.size(); ++k)
                t.insert(i + k, type[k]);
            // Moves to the last token of the new type, whose number of tokens can differ from the
            // source: varchar(10) has four and moves `i` by three, while timestamp(3) is a single
            // Word and moves it by none.
            i += type.size() - 1;
        }
    }
};

}  // namespace

// Gives the new name for a type whose name must change, ignoring case. An empty result means the
// type is kept as written, as with INT or VARCHAR. Expects the bare word: "NVARCHAR(20)" would not
// be found. BIT becomes smallint rather than boolean, so comparisons with 0 and 1 stay valid.
QString PostgresTypeName(const QString& sqlServerType)
{
    // Never destroyed: a statement may still be rewritten while the process's statics go at exit.
    static const auto& map = *new const QHash<QString, QString>{
        {QStringLiteral("BIT"), QStringLiteral("smallint")},
        {QStringLiteral("TINYINT"), QStringLiteral("smallint")},
        {QStringLiteral("DATETIME"), QStringLiteral("timestamp(3)")},
        {QStringLiteral("DATETIME2"), QStringLiteral("timestamp")},
        {QStringLiteral("SMALLDATETIME"), QStringLiteral("timestamp(0)")},
        {QStringLiteral("NVARCHAR"), QStringLiteral("varchar")},
        {QStringLiteral("NCHAR"), QStringLiteral("char")},
        {QStringLiteral("NTEXT"), QStringLiteral("text")},
        {QStringLiteral("IMAGE"), QStringLiteral("bytea")},
        {QStringLiteral("VARBINARY"), QStringLiteral("bytea")},
        {QStringLiteral("BINARY"), QStringLiteral("bytea")},
        {QStringLiteral("MONEY"), QStringLiteral("numeric(19,4)")},
        {QStringLiteral("SMALLMONEY"), QStringLiteral("numeric(10,4)")},
        {QStringLiteral("UNIQUEIDENTIFIER"), QStringLiteral("uuid")},
        {QStringLiteral("FLOAT"), QStringLiteral("double precision")},
        {QStringLiteral("SQL_VARIANT"), QStringLiteral("text")},
    };
    return map.value(sqlServerType.toUpper());
}

// Each call has its own Rewriter, so no steps carry over from one batch to another and threads
// share only the constant tables.
PgBatch RewriteForPostgres(const QString& tsql) { return Rewriter().Run(tsql); }

// The keys of `values` are lower case and include the "@", as "@total". The values go in as raw
// SQL, so a text must already be quoted, for example by SqlQuoted.
QString SubstituteVariables(const QString& pgSql, const QHash<QString, QString>& values)
{
    // Tokenizing the text again keeps an "@" inside a literal, a quoted name or a comment from
    // being replaced.
    QList<Token> tokens = Tokenize(pgSql);
    bool any = false;
    for (Token& t : tokens) {
        if (!t.Is(TokenKind::Variable))
            continue;
        const QString key = t.Text.toLower();
        const auto it = values.constFind(key);
        // A variable without a value stops the statement here, before its name could reach the
        // server.
        if (it == values.constEnd())
            throw EDatabaseError(QStringLiteral("La variable %1 no tiene valor.").arg(t.Text));
        // The value goes in as one token and is not scanned again, so an "@x" inside it is not
        // replaced in turn. With "@id" set to 7, "SELECT @Id" becomes "SELECT 7".
        t = Token{TokenKind::Word, it.value()};
        any = true;
    }
    return any ? JoinTokens(tokens) : pgSql;
}

}  // namespace db
