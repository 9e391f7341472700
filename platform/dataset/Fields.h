#pragma once
// Fields of a dataset: one object per column (data field) or per computed value (calculated and lookup fields),
// with the value conversions, display and edit texts and validation hooks that data modules and data-aware
// controls rely on. A field reads and writes the value of its dataset's active record; which record that is
// depends on the dataset's state (see TDataSet::GetFieldValue).

#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;

// Field types, in the platform's order.
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// The platform's name of a field type ("String", "Integer", ...).
QString FieldTypeName(TFieldType type);

// Type families used by the helpers and the filter.
bool IsStringType(TFieldType t);    // ftString, ftFixedChar, ftWideString, ftFixedWideChar, ftGuid
bool IsNumericType(TFieldType t);   // integers, floats, currency, BCD
bool IsDateTimeType(TFieldType t);  // ftDate, ftTime, ftDateTime, ftTimeStamp
bool IsBlobType(TFieldType t);      // blobs and memos

// Whether two field names are the same name, as QString::compare ignoring case finds them (ASCII names compared
// here, others by that comparison).
bool SameFieldName(QStringView A, QStringView B);

// The double a decimal text of the form the database gives ("-", digits, and "." and digits) stands for, rounded as
// QString::toDouble rounds it (to the nearest); false, with Value untouched, for any other form.
bool PlainDecimalToDouble(QStringView Text, double& Value);

class TField {
public:
    explicit TField(TFieldType dataType);
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    // --- Identity and layout ---------------------------------------------------------------------------------
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& v);
    // The label shown for the field; the field name when none was set.
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString& v) { FDisplayLabel = v; }
    QString DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : DefaultDisplayWidth(); }
    void SetDisplayWidth(int v) { FDisplayWidth = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool Required() const { return FRequired; }
    void SetRequired(bool v) { FRequired = v; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v) { FAlignment = v; }
    const QString& EditMask() const { return FEditMask; }
    void SetEditMask(const QString& v) { FEditMask = v; }
    // Characters a control lets the user type; empty means any.
    const QString& ValidChars() const { return FValidChars; }
    void SetValidChars(const QString& v) { FValidChars = v; }
    int Size() const { return FSize; }
    virtual void SetSize(int v) { FSize = v; }
    TFieldType DataType() const { return FDataType; }
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind v) { FFieldKind = v; }
    bool Calculated() const { return FFieldKind == fkCalculated || FFieldKind == fkInternalCalc; }
    bool Lookup() const { return FFieldKind == fkLookup; }
    bool IsBlob() const { return IsBlobType(FDataType); }
    // Position among the dataset's data fields, from 1 (0 for calculated and lookup fields or when unbound).
    int FieldNo() const { return FFieldNo; }
    // Position in the dataset's field list, from 0 (-1 when unbound).
    int Index() const { return FIndex; }
    int Tag = 0;

    // --- Lookup fields -----------------------------------------------------------------------------------
    const QString& KeyFields() const { return FKeyFields; }
    void SetKeyFields(const QString& v) { FKeyFields = v; }
    TDataSet* LookupDataSet() const { return FLookupDataSet; }
    void SetLookupDataSet(TDataSet* v) { FLookupDataSet = v; }
    const QString& LookupKeyFields() const { return FLookupKeyFields; }
    void SetLookupKeyFields(const QString& v) { FLookupKeyFields = v; }
    const QString& LookupResultField() const { return FLookupResultField; }
    void SetLookupResultField(const QString& v) { FLookupResultField = v; }

    // --- Dataset -------------------------------------------------------------------------------------------
    TDataSet* DataSet() const { return FDataSet; }
    // Writable now: the field is not read-only and its dataset can be modified.
    bool CanModify() const;

    // --- Values ------------------------------------------------------------------------------------------
    bool IsNull() const { return GetValue().IsClear(); }
    // The stored value (Null when there is none), in the field's own variant type.
    virtual Variant AsVariant() const { return GetValue(); }
    Variant Value() const { return AsVariant(); }
    // Empty and Null clear the field; any other value is converted to the field's type.
    virtual void SetAsVariant(const Variant& v);
    void SetValue(const Variant& v) { SetAsVariant(v); }
    void Clear() { SetAsVariant(Variant::Null()); }

    // Null reads as "", 0, False or date 0.
    virtual QString AsString() const;
    virtual void SetAsString(const QString& v);
    virtual int AsInteger() const;
    virtual void SetAsInteger(int v);
    virtual qint64 AsLargeInt() const;
    virtual void SetAsLargeInt(qint64 v);
    virtual double AsFloat() const;
    virtual void SetAsFloat(double v);
    virtual Currency AsCurrency() const;
    virtual void SetAsCurrency(Currency v);
    virtual bool AsBoolean() const;
    virtual void SetAsBoolean(bool v);
    virtual TDateTime AsDateTime() const;
    virtual void SetAsDateTime(TDateTime v);
    virtual QByteArray AsBytes() const;
    virtual void SetAsBytes(const QByteArray& v);

    // Edit text (Text) and display text: OnGetText when assigned, otherwise the class's formatting.
    QString Text() const { return CallGetText(false); }
    void SetText(const QString& v);
    QString DisplayText() const { return CallGetText(true); }

    // The value of the record as it is stored, before the pending edit (Null while inserting or without record).
    Variant OldValue() const;

    // Asks the attached controls to focus the control editing this field.
    void FocusControl();

    // Checks that `v` may be stored: OnValidate runs with the new value in place of the old one and may throw.
    void Validate(const Variant& v);

    // --- Events ------------------------------------------------------------------------------------------
    std::function<void(TField*)> OnChange;
    std::function<void(TField*)> OnValidate;
    std::function<void(TField*, QString& text, bool displayText)> OnGetText;
    std::function<void(TField*, const QString& text)> OnSetText;

    // Internal: binding to a dataset (TDataSet only).
    void Bind(TDataSet* ds, int index, int fieldNo);
    void SetDataSetInternal(TDataSet* ds) { FDataSet = ds; }
    // Internal: converts a value to the type the field stores (Null for Null or Empty).
    virtual Variant Normalize(const Variant& v) const;
    // The value being validated, readable from OnValidate.
    const Variant* ValidatingValue() const { return FValidating; }

protected:
    virtual QString GetText(bool displayText) const;
    virtual int DefaultDisplayWidth() const { return 10; }
    Variant GetValue() const;
    void SetValueChecked(const Variant& v);
    [[noreturn]] void AccessError(const QString& typeName) const;
    [[noreturn]] void InvalidValue(const QString& text, const QString& what) const;

private:
    QString CallGetText(bool displayText) const;

    TDataSet* FDataSet = nullptr;
    QString FFieldName;
    QString FDisplayLabel;
    QString FEditMask;
    QString FValidChars;
    int FDisplayWidth = 0;
    bool FVisible = true;
    bool FReadOnly = false;
    bool FRequired = false;
    TAlignment FAlignment = taLeftJustify;
    int FSize = 0;
    TFieldType FDataType;
    TFieldKind FFieldKind = fkData;
    int FFieldNo = 0;
    int FIndex = -1;
    QString FKeyFields;
    TDataSet* FLookupDataSet = nullptr;
    QString FLookupKeyFields;
    QString FLookupResultField;
    const Variant* FValidating = nullptr;
};

// --- Text ------------------------------------------------------------------------------------------------------

class TStringField : public TField {
public:
    explicit TStringField(TFieldType t = ftString);
    Variant Normalize(const Variant& v) const override;
    // Text longer than a non-zero Size is cut to Size characters, as the platform's string fields do.
    bool AsBoolean() const override;  // first character T, t, Y or y

protected:
    int DefaultDisplayWidth() const override { return Size() > 0 ? Size() : 20; }
};

class TWideStringField : public TStringField {
public:
    TWideStringField() : TStringField(ftWideString) {}
};

class TGuidField : public TStringField {
public:
    TGuidField() : TStringField(ftGuid) { SetSize(38); }
};

// --- Numbers ---------------------------------------------------------------------------------------------------

class TNumericField : public TField {
public:
    explicit TNumericField(TFieldType t);
    const QString& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& v) { FDisplayFormat = v; }
    const QString& EditFormat() const { return FEditFormat; }
    void SetEditFormat(const QString& v) { FEditFormat = v; }

protected:
    // FormatFloat with DisplayFormat (display) or EditFormat (edit, falling back to DisplayFormat's absence:
    // plain text); `plain` is the unformatted text.
    QString FormatNumber(double v, const QString& plain, bool displayText) const;

private:
    QString FDisplayFormat;
    QString FEditFormat;
};

class TIntegerField : public TNumericField {
public:
    explicit TIntegerField(TFieldType t = ftInteger);
    Variant Normalize(const Variant& v) const override;
    void SetAsString(const QString& v) override;

protected:
    QString GetText(bool displayText) const override;
    int DefaultDisplayWidth() const override { return 11; }
};

class TSmallintField : public TIntegerField {
public:
    TSmallintField() : TIntegerField(ftSmallint) {}
    Variant Normalize(const Variant& v) const override;
};

class TWordField : public TIntegerField {
public:
    TWordField() : TIntegerField(ftWord) {}
    Variant Normalize(const Variant& v) const override;
};

class TAutoIncField : public TIntegerField {
public:
    TAutoIncField() : TIntegerField(ftAutoInc) {}
};

class TLargeintField : public TNumericField {
public:
    TLargeintField();
    Variant Normalize(const Variant& v) const override;
    void SetAsString(const QString& v) override;

protected:
    QString GetText(bool displayText) const override;
    int DefaultDisplayWidth() const override { return 15; }
};

class TFloatField : public TNumericField {
public:
    explicit TFloatField(TFieldType t = ftFloat);
    Variant Normalize(const Variant& v) const override;
    void SetAsString(const QString& v) override;
    // Shown as an amount ("#,##0.00") when no display format is set.
    bool Currency() const { return FCurrency; }
    void SetCurrency(bool v) { FCurrency = v; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int v) { FPrecision = v; }
    // The admissible range of a typed value (both 0: no range). A text outside it is refused by SetAsString.
    double MinValue() const { return FMinValue; }
    void SetMinValue(double v) { FMinValue = v; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double v) { FMaxValue = v; }

protected:
    QString GetText(bool displayText) const override;

private:
    bool FCurrency = false;
    int FPrecision = 15;
    double FMinValue = 0;
    double FMaxValue = 0;
};

class TCurrencyField : public TFloatField {
public:
    TCurrencyField() : TFloatField(ftCurrency) { SetCurrency(true); }
};

// Fixed-point amount with four decimals (the Currency type).
class TBCDField : public TNumericField {
public:
    explicit TBCDField(TFieldType t = ftBCD);
    Variant Normalize(const Variant& v) const override;
    void SetAsString(const QString& v) override;
    int Precision() const { return FPrecision; }
    void SetPrecision(int v) { FPrecision = v; }
    // Shown as an amount ("#,##0.00") when no display format is set.
    bool Currency() const { return FCurrency; }
    void SetCurrency(bool v) { FCurrency = v; }

protected:
    QString GetText(bool displayText) const override;

private:
    int FPrecision = 18;
    bool FCurrency = false;
};

// Exact decimal held as text (the Decimal variant).
class TFMTBCDField : public TBCDField {
public:
    TFMTBCDField() : TBCDField(ftFMTBcd) {}
    Variant Normalize(const Variant& v) const override;
    void SetAsString(const QString& v) override;
};

// --- Boolean ---------------------------------------------------------------------------------------------------

class TBooleanField : public TField {
public:
    TBooleanField();
    Variant Normalize(const Variant& v) const override;
    void SetAsString(const QString& v) override;
    // "True;False" style texts for the two values.
    const QString& DisplayValues() const { return FDisplayValues; }
    void SetDisplayValues(const QString& v);

protected:
    QString GetText(bool displayText) const override;
    int DefaultDisplayWidth() const override { return 5; }

private:
    QString FDisplayValues;
    QString FTrue = QStringLiteral("True");
    QString FFalse = QStringLiteral("False");
};

// --- Dates -----------------------------------------------------------------------------------------------------

class TDateTimeField : public TField {
public:
    explicit TDateTimeField(TFieldType t = ftDateTime);
    Variant Normalize(const Variant& v) const override;
    void SetAsString(const QString& v) override;
    const QString& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& v) { FDisplayFormat = v; }

protected:
    QString GetText(bool displayText) const override;
    int DefaultDisplayWidth() const override { return 18; }

private:
    QString FDisplayFormat;
};

class TDateField : public TDateTimeField {
public:
    TDateField() : TDateTimeField(ftDate) {}

protected:
    int DefaultDisplayWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField {
public:
    TTimeField() : TDateTimeField(ftTime) {}

protected:
    int DefaultDisplayWidth() const override { return 10; }
};

// --- Blobs -----------------------------------------------------------------------------------------------------

class TBlobField : public TField {
public:
    explicit TBlobField(TFieldType t = ftBlob);
    Variant Normalize(const Variant& v) const override;

protected:
    QString GetText(bool displayText) const override;
};

class TMemoField : public TBlobField {
public:
    explicit TMemoField(TFieldType t = ftMemo) : TBlobField(t) {}
    Variant Normalize(const Variant& v) const override;

protected:
    QString GetText(bool displayText) const override;
};

class TWideMemoField : public TMemoField {
public:
    TWideMemoField() : TMemoField(ftWideMemo) {}
};

class TGraphicField : public TBlobField {
public:
    TGraphicField() : TBlobField(ftGraphic) {}
};

class TBytesField : public TBlobField {
public:
    explicit TBytesField(TFieldType t = ftBytes) : TBlobField(t) {}
};

class TVarBytesField : public TBytesField {
public:
    TVarBytesField() : TBytesField(ftVarBytes) {}
};

// --- Definitions -----------------------------------------------------------------------------------------------

// A new field object of the class that serves `type`; EDatabaseError for a type without one.
std::unique_ptr<TField> CreateFieldOfType(TFieldType type);

struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
    int Precision = 0;
    int FieldNo = 0;  // from 1

    // A field object for this definition (name, size, required, precision), not yet in any dataset.
    std::unique_ptr<TField> CreateFieldObject() const;
};

class TFieldDefs {
public:
    int Count() const { return int(FItems.size()); }
    const TFieldDef& Items(int i) const { return FItems.at(size_t(i)); }
    TFieldDef& Add(const QString& name, TFieldType type, int size = 0, bool required = false);
    void Clear() { FItems.clear(); }
    // Index of a definition by name, ignoring case; -1 when absent.
    int IndexOf(const QString& name) const;
    const TFieldDef* Find(const QString& name) const;
    void BeginUpdate() { ++FUpdating; }
    void EndUpdate()
    {
        if (FUpdating > 0)
            --FUpdating;
    }
    bool Updating() const { return FUpdating > 0; }

private:
    std::vector<TFieldDef> FItems;
    int FUpdating = 0;
};
