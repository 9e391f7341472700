#pragma once
// The rewrite of a T-SQL batch for PostgreSQL, kept per statement shape. The program writes the same statements
// again and again with other values in their string literals (a document's keys, a date as text), and the lexical
// rewrite costs far more than the round trip it serves. The rewriter never lets a literal's content decide what it
// writes, so a batch is rewritten once with each literal's content stood in for by a marker (its template), and each
// later batch of that template gets the kept steps with its own contents put back.
//
// A template whose markers do not each come out exactly once (the rewriter consumed or copied a literal, as SET
// DATEFORMAT 'dmy' does), or whose rewrite fails, is rewritten from its own text every time, exactly as
// RewriteForPostgres does: the cache never changes a step's text nor an error's message. Safe to call from any
// thread.

#include "platform/db/TsqlRewriter.h"

#include <QString>
#include <QStringList>

namespace db {

// A batch with the content of each string literal ('...', N'...') replaced by a marker; Literals holds the
// contents in order. Usable is false when the text cannot be templated (an unclosed literal, or a text that holds
// the marker characters itself).
struct StatementTemplate {
    QString Text;
    QStringList Literals;
    bool Usable = false;
};

StatementTemplate TemplateOf(const QString& tsql);

// Out gets the text with each marker replaced by its literal's content; Count (when given, as long as Literals)
// adds how many times each literal was put in. False when a marker is malformed or names no literal.
bool FillTemplate(const QString& text, const QStringList& literals, QString& out, QList<int>* count = nullptr);

// RewriteForPostgres through the cache: the same steps, hidden flags and captures, the same errors. Each step also
// says how many "?" markers it holds and whether it holds a @variable.
PgBatch CachedRewriteForPostgres(const QString& tsql);

// How the cache is used since the process started or the cache was emptied (for the tests and the benches).
struct RewriteCacheStats {
    qint64 Hits = 0;
    qint64 Misses = 0;
    qint64 Entries = 0;
};
RewriteCacheStats RewriteCacheUse();
void ClearRewriteCache();

}  // namespace db
