#include "data/uGenId_Common.h"

TItemID::TItemID(const QString& ATableName, const QString& AIdFieldName, int AIdValue)
    : TableName(ATableName), IdFieldName(AIdFieldName), idValue(AIdValue)
{}
