/*
 * Connects the bar and ribbon texts to their list file, passing the language on as received.
 */
#include "localisation/udxBarManagerTranslate.h"

#include "localisation/TranslationLists.h"

void TdxBarManagerTranslate::TranslateResourceStrings(TBaseLanguage Language)
{
    TranslateFromListFile(QStringLiteral("TdxBarManagerTranslate.txt"), Language);
}
