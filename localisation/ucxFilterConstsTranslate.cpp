/*
 * Ties the filter operator texts to their own list file; the language passes through unchanged.
 */
#include "localisation/ucxFilterConstsTranslate.h"

#include "localisation/TranslationLists.h"

void TcxFilterConstsTranslate::TranslateResourceStrings(TBaseLanguage Language)
{
    TranslateFromListFile(QStringLiteral("TcxFilterConstsTranslate.txt"), Language);
}
