#include "data/UGenId_SQL.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/rtl/Strings.h"

#include <QRegularExpression>

namespace {

bool IsPlainIdentifier(const QString& s)
{
    // Names the program writes into the statement: letters, digits, "_", and an optional owner prefix.
    static const QRegularExpression re(QStringLiteral("^[A-Z_][A-Z0-9_]*(\\.[A-Z_][A-Z0-9_]*)?$"));
    return re.match(s).hasMatch();
}

}  // namespace

TGenId_SQL::TGenId_SQL(db::Connection& Database) : FDatabase(Database) {}

TGenId_SQL::~TGenId_SQL() { Reset(); }

QString TGenId_SQL::HighestIdStatement(const QString& T, const QString& F)
{
    if (!IsPlainIdentifier(T) || !IsPlainIdentifier(F) || F.contains(u'.'))
        return QString();
    // The highest value without reading the whole table (NULLs are left out, as the last row of the ordered table
    // is never NULL unless every row is).
    return QStringLiteral("SELECT MAX(%1) FROM %2").arg(F, T);
}

int TGenId_SQL::NewId(const QString& TableName, const QString& IdFieldName)
{
    const QString T = UpperCase(Trim(TableName));
    const QString F = UpperCase(Trim(IdFieldName));
    const QString key = T + u',' + F;
    auto it = ListaIds.find(key);
    if (it == ListaIds.end()) {
        int value = 0;
        try {
            const QString sql = HighestIdStatement(T, F);
            if (sql.isEmpty())
                throw Exception(QStringLiteral("Nombre de tabla o campo inválido"));
            std::unique_ptr<db::Recordset> rs = FDatabase.OpenRecordset(sql);
            if (rs->IsOpen() && !rs->Eof() && !rs->Fields(0).Value().IsClear())
                value = rs->Fields(0).Value().ToInt();
        } catch (const std::exception&) {
            throw Exception(QStringLiteral("Error al Generar ID"));
        }
        it = ListaIds.emplace(key, TItemID(T, F, value)).first;
    }
    return ++it->second.idValue;
}

void TGenId_SQL::Reset() { ListaIds.clear(); }
