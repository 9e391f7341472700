#pragma once
// Constants of the ADO-like layer, with the published ADO values the program's code and its helpers compare with.

namespace db {

// Field data types (ADO DataTypeEnum values).
enum class DataType : int {
    Empty = 0,
    SmallInt = 2,
    Integer = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    BSTR = 8,
    Boolean = 11,
    Variant = 12,
    Decimal = 14,
    TinyInt = 16,
    UnsignedTinyInt = 17,
    BigInt = 20,
    GUID = 72,
    Binary = 128,
    Char = 129,
    WChar = 130,
    Numeric = 131,
    DBDate = 133,
    DBTime = 134,
    DBTimeStamp = 135,
    Chapter = 136,
    VarChar = 200,
    LongVarChar = 201,
    VarWChar = 202,
    LongVarWChar = 203,
    VarBinary = 204,
    LongVarBinary = 205,
};

// Field attribute bits (ADO FieldAttributeEnum).
namespace FieldAttr {
inline constexpr int MayDefer = 0x2;
inline constexpr int Updatable = 0x4;
inline constexpr int UnknownUpdatable = 0x8;
inline constexpr int Fixed = 0x10;
inline constexpr int IsNullable = 0x20;
inline constexpr int MayBeNull = 0x40;
inline constexpr int Long = 0x80;
inline constexpr int RowID = 0x100;
inline constexpr int KeyColumn = 0x8000;
}  // namespace FieldAttr

// Record status bits (ADO RecordStatusEnum).
namespace RecordStatus {
inline constexpr int OK = 0x0;
inline constexpr int New = 0x1;
inline constexpr int Modified = 0x2;
inline constexpr int Deleted = 0x4;
inline constexpr int Unmodified = 0x8;
}  // namespace RecordStatus

enum class CursorType : int { ForwardOnly = 0, Keyset = 1, Dynamic = 2, Static = 3 };
enum class CursorLocation : int { Server = 2, Client = 3 };
enum class LockType : int { ReadOnly = 1, Pessimistic = 2, Optimistic = 3, BatchOptimistic = 4 };
enum class EditMode : int { None = 0, InProgress = 1, Add = 2, Delete = 4 };
enum class ObjectState : int { Closed = 0, Open = 1 };
enum class IsolationLevel : int {
    Unspecified = -1,
    ReadUncommitted = 0x100,
    ReadCommitted = 0x1000,
    RepeatableRead = 0x10000,
    Serializable = 0x100000,
};
enum class ParameterDirection : int { Input = 1, Output = 2, InputOutput = 3, ReturnValue = 4 };

}  // namespace db
