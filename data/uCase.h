#pragma once
// Text folding and comparison of the legacy index engine: some text keys compare without regard to case and
// accents, others exactly. TCase folds accented Latin letters to their base letters (with or without lower-casing)
// and compares folded texts; IsInsensitiveField says which fields of the suite's tables compare exactly.

#include "platform/rtl/Variant.h"

#include <QString>

class TCase {
public:
    // Lower-cases the whole text, then folds à-å, ç, è-ë, ì-ï, ð, ò-ö, ø, ù-ü, ý, ÿ, š, ž and ƒ to their base
    // letters. ñ and Ñ are never folded.
    static QString NormalizeText(const QString& Str);
    // Keeps the case: À-Å, Ç, È-Ë, Ì-Ï, Ò-Ö, Ø, Ù-Ü fold to upper-case base letters and the lower-case rows to
    // lower-case ones; Ð, Ý, Š, Ž and Ÿ stay.
    static QString NormalizeTextSensitive(const QString& Str);

    // With Insensitive, the case-insensitive comparison of NormalizeText(S1) and NormalizeText(S2); otherwise the
    // ordinal comparison of NormalizeTextSensitive(S1) and NormalizeTextSensitive(S2). < 0, 0 or > 0.
    static int CompareText(const QString& S1, const QString& S2, bool Insensitive);
    // Prefix comparison: both texts are first cut to the length of the shorter one (see the Part's rules for the
    // two flags).
    static int CompareText(const QString& S1, const QString& S2, bool InsensitiveField, bool InsensitiveSearch);

    // True when substr is empty or Str begins with it (both normalised with Insensitive).
    static bool StartsWithText(const QString& Str, const QString& substr, bool Insensitive);
    // An empty substr gives False here.
    static bool StartsWithText(const QString& Str, const QString& substr, bool InsensitiveField,
                               bool InsensitiveSearch);

    // Compare with V1's type as the type.
    static int Compare(const Variant& V1, const Variant& V2, bool Insensitive);
    // Numeric types (16, 32 and 64-bit integers, double, currency) compare as numbers (CompareNumber); any other
    // type compares the values' texts (CompareText).
    static int Compare(const Variant& V1, const Variant& V2, VarType aType, bool Insensitive);
    // Each value brought to aType (a text that does not read as a number in the process's format counts as 0); a
    // failed conversion answers 1; otherwise -1, 0 or 1.
    static int CompareNumber(const Variant& V1, const Variant& V2, VarType aType);
};

// True when FieldName of TableName compares without regard to case and accents: the table (upper-cased) is one
// of the suite's tables with such fields, and the field (upper-cased and trimmed) is not one of that table's
// exactly-compared fields.
bool IsInsensitiveField(const QString& TableName, const QString& FieldName);
