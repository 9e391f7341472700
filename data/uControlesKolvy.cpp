#include "data/uControlesKolvy.h"

#include "platform/rtl/Strings.h"

std::unique_ptr<TCB4DataBaseJW> TCB4DataBaseJW::NewInstance() const { return std::make_unique<TCB4DataBaseJW>(); }

std::unique_ptr<TCB4DataBaseJW> TCB4DataBaseJW::Clone(const QString& NewDatabaseName) const
{
    std::unique_ptr<TCB4DataBaseJW> clone = NewInstance();
    if (!Trim(NewDatabaseName).isEmpty())
        clone->SetDatabaseName(NewDatabaseName);
    clone->SetConnectionString(ConnectionString());
    return clone;
}
