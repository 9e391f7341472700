#pragma once
// Spanish texts of the filter builder: its tree of conditions, its dialog, its actions and its file dialogs (start-up step 2).

#include "localisation/uBaseTranslator.h"

class TcxFilterControlStrsTranslate : public TBaseTranslator {
public:
    using TBaseTranslator::TranslateResourceStrings;
    void TranslateResourceStrings(TBaseLanguage Language) override;
};
