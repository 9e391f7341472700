/*
 * Reads translation rows from a text file and puts them into the store of component texts.
 * TranslateFromListFile is the path through it: the file is found in the current folder, parsed
 * into a Spanish and an English list, and the list of the wanted language is applied row by row.
 * Faulty lines are collected during parsing and logged by the loader, and the good rows around
 * them still take effect.
 */
#include "localisation/TranslationLists.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/ResourceStrings.h"

#include <QDir>
#include <QFile>

namespace {

// An empty value means that the built-in resource folder is used.
QString& FolderOverride()
{
    static QString folder;
    return folder;
}

// The text of a row with its escapes resolved; false for an unknown escape or a lone backslash at the end.
bool Unescape(QStringView aText, QString& aOut)
{
    aOut.clear();
    aOut.reserve(aText.size());
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const QChar c = aText[i];
        if (c != u'\\') {
            aOut += c;
            continue;
        }
        // Steps onto the character after the backslash, so the loop's own increment then passes
        // the whole pair. On failure aOut holds only the part read so far, and the caller drops
        // the row.
        if (++i == aText.size())
            return false;
        switch (aText[i].unicode()) {
        case u'r':
            aOut += u'\r';
            break;
        case u'n':
            aOut += u'\n';
            break;
        case u't':
            aOut += u'\t';
            break;
        case u'\\':
            aOut += u'\\';
            break;
        default:
            return false;
        }
    }
    return true;
}

}  // namespace

TTranslationLists ParseTranslationLists(const QString& aText, QStringList& aErrors)
{
    TTranslationLists lists;
    TTranslationList* current = nullptr;
    bool seenSpanish = false;
    const auto error = [&](qsizetype aLine, const QString& aWhat) {
        aErrors << QStringLiteral("línea %1: %2").arg(aLine).arg(aWhat);
    };
    const QList<QStringView> lines = QStringView(aText).split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QStringView line = lines[n];
        // Accepts files with Windows line ends. Only this one character goes; trailing blanks
        // stay, since they belong to the text.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        // Counts from 1 and includes blank and comment lines, so it matches the line an editor
        // shows.
        const qsizetype number = n + 1;
        if (line.startsWith(u'[')) {
            if (line == u"[es]" && !seenSpanish) {
                seenSpanish = true;
                current = &lists.Spanish;
            } else if (line == u"[en]" && !lists.HasEnglish) {
                lists.HasEnglish = true;
                current = &lists.English;
            } else {
                // With no current list, the rows under a rejected heading are each reported as
                // well, instead of being added to the list before it. Headings must match exactly,
                // so a trailing blank is enough to reject one.
                error(number, QStringLiteral("lista desconocida o repetida: %1").arg(line));
                current = nullptr;
            }
            continue;
        }
        if (!current) {
            error(number, QStringLiteral("fila fuera de una lista"));
            continue;
        }
        // Only the first tab separates; later ones stay in the text. A key followed by a tab and
        // nothing else sets an empty text, while a key without a tab has OwnDefault true.
        const qsizetype tab = line.indexOf(u'\t');
        const QStringView key = tab < 0 ? line : line.left(tab);
        if (key.isEmpty() || key.trimmed() != key) {
            error(number, QStringLiteral("clave vacía o con blancos en los extremos"));
            continue;
        }
        TTranslationRow row{key.toString(), QString(), tab < 0};
        if (tab >= 0 && !Unescape(line.mid(tab + 1), row.Text)) {
            error(number, QStringLiteral("secuencia de escape desconocida"));
            continue;
        }
        current->push_back(std::move(row));
    }
    return lists;
}

QString TranslationListsFolder()
{
    return FolderOverride().isEmpty() ? QStringLiteral(":/localisation/") : FolderOverride();
}

void SetTranslationListsFolder(const QString& aFolder) { FolderOverride() = aFolder; }

TTranslationLists LoadTranslationLists(const QString& aFileName)
{
    const QString path = QDir(TranslationListsFolder()).filePath(aFileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ManagedLog().Write(ltError, QStringLiteral("Lista de textos de componentes no encontrada: %1").arg(path));
        // Both lists are empty, so applying either changes nothing.
        return {};
    }
    QStringList errors;
    TTranslationLists lists = ParseTranslationLists(QString::fromUtf8(file.readAll()), errors);
    for (const QString& e : errors)
        ManagedLog().Write(ltError, QStringLiteral("Lista de textos de componentes %1, %2").arg(path, e));
    return lists;
}

void ApplyTranslationList(const TTranslationList& aList)
{
    TResourceStringStore& store = ResourceStrings();
    for (const TTranslationRow& row : aList) {
        if (row.OwnDefault)
            store.SetOwnDefault(row.Key);
        else
            store.Set(row.Key, row.Text);
    }
}

void TranslateFromListFile(const QString& aFileName, TBaseLanguage aLanguage)
{
    // Other languages leave before the file is opened, so they log nothing either.
    if (aLanguage != blSpanish && aLanguage != blEnglish)
        return;
    const TTranslationLists lists = LoadTranslationLists(aFileName);
    // Without an "[en]" heading the English list is empty and the store keeps what it had.
    ApplyTranslationList(aLanguage == blSpanish ? lists.Spanish : lists.English);
}
