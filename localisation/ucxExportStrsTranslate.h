#pragma once
// Spanish texts of the component's export (start-up step 5).

#include "localisation/uBaseTranslator.h"

class TcxExportStrsTranslate : public TBaseTranslator {
public:
    using TBaseTranslator::TranslateResourceStrings;
    void TranslateResourceStrings(TBaseLanguage Language) override;
};
