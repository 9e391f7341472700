#pragma once
// The translators' lists and the data files they are read from.
//
// Each translator reads its Spanish list and its English list from a data file of its own, "<class>.txt" (the
// printing system's routine: "TranslatePrintingSystemStrings.txt"), kept in the program's resources under
// ":/localisation/". A data file is UTF-8 text, one row per line:
//
//     # a comment; blank lines are left out
//     [es]
//     cxSFilterOperatorEqual<TAB>es igual a
//     scxGridFilterIsEmpty
//     [en]
//     cxSFilterOperatorEqual
//
// "[es]" starts the Spanish list and "[en]" the English list; a file without "[en]" belongs to a translator without
// an English list. A row is a key, a tab and the text it sets (possibly empty), or a key alone: the key is set to its
// own default text. In a text, "\r", "\n", "\t" and "\\" stand for a carriage return, a line feed, a tab and a
// backslash; a line break written in a component text is "\r\n". The key is the component's identifier (colour-list
// keys: their default text) with no blank at either end.

#include "localisation/uBaseTranslator.h"

#include <QString>
#include <QStringList>
#include <vector>

struct TTranslationRow {
    QString Key;
    QString Text;
    bool OwnDefault = false;

    bool operator==(const TTranslationRow&) const = default;
};

using TTranslationList = std::vector<TTranslationRow>;

struct TTranslationLists {
    TTranslationList Spanish;
    TTranslationList English;
    bool HasEnglish = false;
};

// The lists of a data file's text. Each faulty line adds "línea N: ..." to aErrors and is left out.
TTranslationLists ParseTranslationLists(const QString& aText, QStringList& aErrors);

// The folder the data files are read from: ":/localisation/" unless tests name another (empty: back to the
// resources).
QString TranslationListsFolder();
void SetTranslationListsFolder(const QString& aFolder);

// The lists of one data file of the folder. A missing file, or a faulty line, is written to the log; what could be
// read is kept.
TTranslationLists LoadTranslationLists(const QString& aFileName);

// Sets the rows into the store of component texts, in order.
void ApplyTranslationList(const TTranslationList& aList);

// What every translator does: the language's list of its data file into the store (blSpanish the Spanish list,
// blEnglish the English one when the file has it, any other value nothing).
void TranslateFromListFile(const QString& aFileName, TBaseLanguage aLanguage);
