/*
 * Passes the editors' list file name and the language, unchecked, to the shared list routine.
 */
#include "localisation/ucxEditConstsTranslate.h"

#include "localisation/TranslationLists.h"

void TcxEditConstsTranslate::TranslateResourceStrings(TBaseLanguage Language)
{
    TranslateFromListFile(QStringLiteral("TcxEditConstsTranslate.txt"), Language);
}
