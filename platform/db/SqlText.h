#pragma once
// Values written into SQL text. Every text value the program puts into a statement goes through SqlQuoted (or a
// parameter): single quotes around it, each quote inside doubled, so a value can never end the literal.

#include <QString>

namespace db {

inline QString SqlQuoted(const QString& value)
{
    QString s = value;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

}  // namespace db
