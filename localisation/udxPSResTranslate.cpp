/*
 * Sets the printing texts from two list files through independent calls; the routine runs second
 * because its rows overwrite some of the class's.
 */
#include "localisation/udxPSResTranslate.h"

#include "localisation/TranslationLists.h"

void TdxPSResTranslate::TranslateResourceStrings(TBaseLanguage Language)
{
    TranslateFromListFile(QStringLiteral("TdxPSResTranslate.txt"), Language);
}

void TranslatePrintingSystemStrings(TBaseLanguage Language)
{
    TranslateFromListFile(QStringLiteral("TranslatePrintingSystemStrings.txt"), Language);
}
