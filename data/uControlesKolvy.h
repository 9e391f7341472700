#pragma once
// The concrete dataset classes that data modules place: the query dataset, the table component and the memory
// table.

#include "data/UControlesKolvy_SQL.h"
#include "data/uCustomMemDataJw.h"

class TADODataSetJW : public TADODataSetJW_SQL {
public:
    TADODataSetJW() = default;
};

// The table component placed on forms and created by code.
class TCB4TableJW : public TCB4TableJW_SQL {
public:
    TCB4TableJW() = default;
};

class TCustomMemDataJw : public TCustomMemDataJwBase {
public:
    TCustomMemDataJw() = default;
};

// The connection class placed on forms and created by code.
class TCB4DataBaseJW : public TCB4DatabaseJW_SQL {
public:
    TCB4DataBaseJW() = default;

    // A new connection of this object's own class with the same connection string, not connected; it takes
    // NewDatabaseName as its alias when that is not blank. The caller owns it.
    std::unique_ptr<TCB4DataBaseJW> Clone(const QString& NewDatabaseName) const;

protected:
    // The virtual constructor: descendants return their own class.
    virtual std::unique_ptr<TCB4DataBaseJW> NewInstance() const;
};
