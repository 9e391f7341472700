#pragma once
// The base of the translators that give the component texts their Spanish at start-up.
//
// A translator holds no state: one call sets the rows of one of its lists into the store of component texts
// (platform/rtl/ResourceStrings.h), in order. Its two lists, Spanish and English, are read from a data file of its
// own (TranslationLists.h).

enum TBaseLanguage : int {
    blSpanish = 0,
    blEnglish = 1,
};

class TBaseTranslator {
public:
    virtual ~TBaseTranslator() = default;

    // Slot 1: blSpanish sets every row of the Spanish list, blEnglish every row of the English list (nothing when
    // the translator has none), any other value does nothing.
    virtual void TranslateResourceStrings(TBaseLanguage Language) = 0;
    // Slot 2: the integer as the language, through slot 1 of the object's own class, without a range check.
    virtual void TranslateResourceStrings(int Language);
};
