#pragma once
// Client-side filter texts of the datasets, in the syntax the program writes:
//
//     Cod_Client='A''B'                      T_Comp='FAC' and N_Comp='A0000100000001'
//     campo>='A' and campo<='C'              campo LIKE 'AB*'
//     VENCIDO = 0 AND TERMINADO = 0          (VENCIDO = 1 OR TERMINADO = 1) AND NOT Anulado = 1
//     Fecha IS NULL                          [Razón Social] <> ''
//
// Operators =, <>, !=, <, >, <=, >=, LIKE (with "*" or "%" for any run of characters), IS [NOT] NULL; AND, OR,
// NOT and parentheses; keywords and field names in any case. Literals: text between single quotes (a quote inside
// doubled), numbers with "." as decimal point, TRUE, FALSE and NULL ("= NULL" reads as IS NULL). A text literal
// compared with a numeric, Boolean or date field is converted to that type when the filter is bound; a Boolean
// field compares with numbers as 0/1. Any comparison with a null value (other than IS NULL) is false.
//
// Parse errors and unknown fields raise EDatabaseError with a Spanish message naming the filter.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// A value as the filter sees it.
struct TFilterValue {
    enum Kind { Null, Text, Number, Boolean, DateTime };
    Kind kind = Null;
    QString text;
    double number = 0;  // Number and DateTime
    bool boolean = false;

    static TFilterValue FromText(const QString& s) { return {Text, s, 0, false}; }
    static TFilterValue FromNumber(double d) { return {Number, QString(), d, false}; }
    static TFilterValue FromBoolean(bool b) { return {Boolean, QString(), 0, b}; }
    static TFilterValue FromDateTime(TDateTime d) { return {DateTime, QString(), d, false}; }
};

// What the filter needs to know about a field when it is bound: its position and the kind of its values.
struct TFilterFieldInfo {
    int index = -1;  // -1: no such field
    TFilterValue::Kind kind = TFilterValue::Text;
};

class TFilterExpression {
public:
    TFilterExpression();
    ~TFilterExpression();
    TFilterExpression(TFilterExpression&&) noexcept;
    TFilterExpression& operator=(TFilterExpression&&) noexcept;

    // Parses a filter text; a blank text gives an expression that accepts every row.
    static TFilterExpression Parse(const QString& text);

    bool IsEmpty() const;
    // Field names in order of appearance (as written, brackets removed).
    QStringList FieldNames() const;

    // Resolves every field name and converts the literals compared with it. Throws EDatabaseError for an unknown
    // field or a literal that does not convert.
    void Bind(const std::function<TFilterFieldInfo(const QString& name)>& resolve);

    // True when the row whose field values `value` gives passes. Bind first.
    bool Evaluate(const std::function<TFilterValue(int index)>& value, bool caseInsensitive) const;

    struct Node;

private:
    QString FText;
    std::unique_ptr<Node> FRoot;
};

// LIKE matching with "*" and "%" as any run of characters.
bool FilterLikeMatch(const QString& value, const QString& pattern, bool caseInsensitive);
