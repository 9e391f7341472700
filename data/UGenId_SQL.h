#pragma once
// New primary-key values: the highest stored value plus one, read once per table and field and then counted up
// in memory until Reset (the connection resets it at every StartTransaction).

#include "data/uGenId_Common.h"

#include <QString>
#include <map>

namespace db {
class Connection;
}

class TGenId_SQL {
public:
    explicit TGenId_SQL(db::Connection& Database);
    ~TGenId_SQL();
    TGenId_SQL(const TGenId_SQL&) = delete;
    TGenId_SQL& operator=(const TGenId_SQL&) = delete;

    // The next value for TableName/IdFieldName (both upper-cased and trimmed; "gva12 "/"id_gva12" and
    // "GVA12"/"ID_GVA12" share one entry). The first call for a key reads the highest stored value; any failure of
    // that read raises "Error al Generar ID" and caches nothing.
    int NewId(const QString& TableName, const QString& IdFieldName);
    // Forgets every entry.
    void Reset();

    // Number of cached entries (tests).
    int Count() const { return int(ListaIds.size()); }

    // The statement that reads the highest value; empty when the names are not plain identifiers.
    static QString HighestIdStatement(const QString& T, const QString& F);

private:
    db::Connection& FDatabase;
    std::map<QString, TItemID> ListaIds;
};
