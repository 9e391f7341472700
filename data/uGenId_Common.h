#pragma once
// The cached state of one identifier sequence ("TABLE,FIELD") of the identifier generator.

#include <QString>

class TItemID {
public:
    TItemID(const QString& ATableName, const QString& AIdFieldName, int AIdValue);

    QString TableName;
    QString IdFieldName;
    // The last value handed out.
    int idValue = 0;
};
