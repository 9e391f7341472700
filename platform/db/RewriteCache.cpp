#include "platform/db/RewriteCache.h"

#include "platform/db/SqlLexer.h"

#include <QHash>

#include <memory>
#include <mutex>

namespace db {

namespace {

// The marker of literal k is OpenMark, k in decimal, CloseMark: private-use characters that no statement of the
// program holds (a text that does is not templated).
constexpr char16_t OpenMark = u'\uE000';
constexpr char16_t CloseMark = u'\uE001';

// Texts longer than this are rewritten without the cache (a long batch is written once: it would only take room).
constexpr qsizetype MaxCachedText = 16 * 1024;
// Templates kept at most; past this the cache starts again empty.
constexpr qsizetype MaxEntries = 1024;

// Index just past the closing `close` of a quoted text or name whose content starts at `i` (a doubled `close`
// stands for itself), as the lexer reads it; -1 when it is not closed.
qsizetype SkipQuoted(const QString& s, qsizetype i, QChar close)
{
    const qsizetype n = s.size();
    while (i < n) {
        if (s.at(i) == close) {
            if (i + 1 < n && s.at(i + 1) == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return -1;
}

struct Entry {
    // The template's rewrite, each step's markers counted; empty when Direct.
    PgBatch Batch;
    // The template does not serve: every text of it is rewritten from its own text.
    bool Direct = false;
};

struct Cache {
    std::mutex Lock;
    QHash<QString, std::shared_ptr<const Entry>> Entries;
    RewriteCacheStats Stats;
};

Cache& TheCache()
{
    static Cache c;
    return c;
}

// Counts the "?" markers of a step and whether it holds a @variable, as the connection would find them.
void Describe(PgStep& step)
{
    int markers = 0;
    bool variables = false;
    for (const Token& t : Tokenize(step.Sql)) {
        if (t.Kind == TokenKind::Parameter)
            ++markers;
        else if (t.Kind == TokenKind::Variable)
            variables = true;
    }
    step.ParameterMarkers = markers;
    step.MayHoldVariables = variables;
}

std::shared_ptr<const Entry> MakeEntry(const StatementTemplate& tpl)
{
    auto entry = std::make_shared<Entry>();
    try {
        entry->Batch = RewriteForPostgres(tpl.Text);
    } catch (...) {
        // The template's rewrite failed: each text of it is rewritten on its own, which raises its own error
        // (with its own literals in the message).
        entry->Direct = true;
        entry->Batch = PgBatch();
        return entry;
    }
    // Every literal must come out exactly once, else the rewriter read or copied one and the template does not
    // stand for its texts.
    QList<int> count(tpl.Literals.size(), 0);
    QString filled;
    for (PgStep& step : entry->Batch.Steps) {
        if (!FillTemplate(step.Sql, tpl.Literals, filled, &count)) {
            entry->Direct = true;
            break;
        }
        Describe(step);
    }
    for (int c : count)
        if (c != 1)
            entry->Direct = true;
    if (entry->Direct)
        entry->Batch = PgBatch();
    return entry;
}

}  // namespace

StatementTemplate TemplateOf(const QString& tsql)
{
    StatementTemplate out;
    const qsizetype n = tsql.size();
    if (tsql.contains(QChar(OpenMark)) || tsql.contains(QChar(CloseMark)))
        return out;
    out.Text.reserve(n);
    qsizetype i = 0, copied = 0;
    // The places where the lexer starts a literal: outside comments, quoted names and other literals, a quote. No
    // other token of the lexer can hold a quote, a bracket, a double quote or the start of a comment.
    while (i < n) {
        const QChar c = tsql.at(i);
        if (c == u'-' && i + 1 < n && tsql.at(i + 1) == u'-') {
            const qsizetype end = tsql.indexOf(u'\n', i);
            i = end < 0 ? n : end;
        } else if (c == u'/' && i + 1 < n && tsql.at(i + 1) == u'*') {
            const qsizetype end = tsql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'[' || c == u'"') {
            const qsizetype end = SkipQuoted(tsql, i + 1, c == u'[' ? QChar(u']') : c);
            i = end < 0 ? n : end;
        } else if (c == u'\'') {
            const qsizetype end = SkipQuoted(tsql, i + 1, c);
            if (end < 0)
                return StatementTemplate();
            out.Text.append(QStringView(tsql).mid(copied, i + 1 - copied));
            out.Text.append(QChar(OpenMark));
            out.Text.append(QString::number(out.Literals.size()));
            out.Text.append(QChar(CloseMark));
            out.Literals.append(tsql.mid(i + 1, end - 1 - (i + 1)));
            copied = end - 1;
            i = end;
        } else {
            ++i;
        }
    }
    out.Text.append(QStringView(tsql).mid(copied));
    out.Usable = true;
    return out;
}

bool FillTemplate(const QString& text, const QStringList& literals, QString& out, QList<int>* count)
{
    out.clear();
    qsizetype from = 0;
    qsizetype open = text.indexOf(QChar(OpenMark));
    if (open < 0 && !text.contains(QChar(CloseMark))) {
        out = text;
        return true;
    }
    while (open >= 0) {
        const qsizetype close = text.indexOf(QChar(CloseMark), open + 1);
        if (close < 0)
            return false;
        qsizetype k = 0;
        if (close == open + 1 || close - open > 10)
            return false;
        for (qsizetype d = open + 1; d < close; ++d) {
            const char16_t c = text.at(d).unicode();
            if (c < u'0' || c > u'9')
                return false;
            k = k * 10 + (c - u'0');
        }
        if (k >= literals.size())
            return false;
        out.append(QStringView(text).mid(from, open - from));
        out.append(literals.at(k));
        if (count)
            ++(*count)[k];
        from = close + 1;
        open = text.indexOf(QChar(OpenMark), from);
    }
    const QStringView rest = QStringView(text).mid(from);
    if (rest.contains(QChar(CloseMark)))
        return false;
    out.append(rest);
    return true;
}

PgBatch CachedRewriteForPostgres(const QString& tsql)
{
    if (tsql.size() > MaxCachedText)
        return RewriteForPostgres(tsql);
    const StatementTemplate tpl = TemplateOf(tsql);
    if (!tpl.Usable)
        return RewriteForPostgres(tsql);
    Cache& cache = TheCache();
    std::shared_ptr<const Entry> entry;
    {
        std::lock_guard<std::mutex> l(cache.Lock);
        entry = cache.Entries.value(tpl.Text);
        if (entry)
            ++cache.Stats.Hits;
        else
            ++cache.Stats.Misses;
    }
    if (!entry) {
        // Made outside the lock: two threads may make the same entry, the second one kept is as good.
        entry = MakeEntry(tpl);
        std::lock_guard<std::mutex> l(cache.Lock);
        if (cache.Entries.size() >= MaxEntries)
            cache.Entries.clear();
        cache.Entries.insert(tpl.Text, entry);
    }
    if (entry->Direct)
        return RewriteForPostgres(tsql);
    PgBatch out;
    out.Steps.reserve(entry->Batch.Steps.size());
    for (const PgStep& step : entry->Batch.Steps) {
        PgStep s = step;
        if (!tpl.Literals.isEmpty() && !FillTemplate(step.Sql, tpl.Literals, s.Sql))
            return RewriteForPostgres(tsql);
        out.Steps.append(std::move(s));
    }
    return out;
}

RewriteCacheStats RewriteCacheUse()
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> l(cache.Lock);
    RewriteCacheStats s = cache.Stats;
    s.Entries = cache.Entries.size();
    return s;
}

void ClearRewriteCache()
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> l(cache.Lock);
    cache.Entries.clear();
    cache.Stats = RewriteCacheStats();
}

}  // namespace db
