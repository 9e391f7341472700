#pragma once
// Spanish texts of the printing system: dialogs, preview window, header and footer functions (start-up step 9,
// first the class, then the routine).

#include "localisation/uBaseTranslator.h"

// The printing system's main list. It has no English list.
class TdxPSResTranslate : public TBaseTranslator {
public:
    using TBaseTranslator::TranslateResourceStrings;
    void TranslateResourceStrings(TBaseLanguage Language) override;
};

// The printing system's supplementary list (it sets some header and footer keys of the class's list again), with
// an English list of fixed texts. Languages as in TBaseTranslator.
void TranslatePrintingSystemStrings(TBaseLanguage Language);
