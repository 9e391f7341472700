/*
 * Delegates the navigation bar texts to the shared routine, identified by their list file name.
 */
#include "localisation/udxNavBarConstsTranslate.h"

#include "localisation/TranslationLists.h"

void TdxNavBarConstsTranslate::TranslateResourceStrings(TBaseLanguage Language)
{
    TranslateFromListFile(QStringLiteral("TdxNavBarConstsTranslate.txt"), Language);
}
