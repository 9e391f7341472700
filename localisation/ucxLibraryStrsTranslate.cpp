/*
 * Forwards the language with the library texts' file name, so rows can change without touching
 * this code.
 */
#include "localisation/ucxLibraryStrsTranslate.h"

#include "localisation/TranslationLists.h"

void TcxLibraryStrsTranslate::TranslateResourceStrings(TBaseLanguage Language)
{
    TranslateFromListFile(QStringLiteral("TcxLibraryStrsTranslate.txt"), Language);
}
