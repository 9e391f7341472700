#pragma once
// Values written into SQL text. Every text value the program puts into a statement goes through SqlQuoted (or a
// parameter): single quotes around it, each quote inside doubled, so a value can never end the literal.

#include <QString>

namespace db {

inline QString SqlQuoted(const QString& value)
{
    // Made in one piece: the quotes around, each quote inside doubled.
    const qsizetype n = value.size();
    const qsizetype comillas = value.count(u'\'');
    QString s(n + comillas + 2, Qt::Uninitialized);
    QChar* q = s.data();
    *q++ = u'\'';
    for (const QChar c : value) {
        *q++ = c;
        if (c == u'\'')
            *q++ = c;
    }
    *q = u'\'';
    return s;
}

}  // namespace db
