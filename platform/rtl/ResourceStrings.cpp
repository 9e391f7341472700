/*
 * Keeps component texts in two maps, defaults by key and set texts by key, so taking back a set
 * text uncovers the default beneath it. Lookups try the set texts, then the defaults, then answer
 * the key itself. A single process-wide instance is built on first request, and its constructor
 * loads the program's table before any layer can declare its own.
 */
#include "platform/rtl/ResourceStrings.h"

#include <QtGlobal>
#include <algorithm>
#include <memory>

namespace {

void WarningSink(const QString& aLine) { qWarning("%s", qUtf8Printable(aLine)); }

// The pointer is a function-local static, so it is ready whenever it is first asked for, and a
// reset can empty it.
std::unique_ptr<TResourceStringStore>& Instance()
{
    static std::unique_ptr<TResourceStringStore> store;
    return store;
}

QStringList Sorted(QStringList aList)
{
    std::sort(aList.begin(), aList.end());
    return aList;
}

}  // namespace

TResourceStringStore::TResourceStringStore() : FLogSink(WarningSink)
{
    const std::span<const TResourceStringDefault> table = ResourceStringDefaults();
    FDefaults.reserve(qsizetype(table.size()));
    for (const TResourceStringDefault& row : table)
        Register(QString::fromUtf8(row.Key), QString::fromUtf8(row.Default));
}

void TResourceStringStore::Register(const QString& aKey, const QString& aDefault)
{
    const auto it = FDefaults.constFind(aKey);
    if (it == FDefaults.constEnd()) {
        FDefaults.insert(aKey, aDefault);
        return;
    }
    if (*it != aDefault)
        LogOnce(aKey,
                QStringLiteral("Texto de componente registrado dos veces con textos distintos: %1 (\"%2\" y \"%3\")")
                    .arg(aKey, *it, aDefault));
}

void TResourceStringStore::Declare(const QString& aLayer, std::span<const TResourceStringDefault> aTable)
{
    if (FLayers.contains(aLayer))
        return;
    QStringList keys;
    keys.reserve(qsizetype(aTable.size()));
    for (const TResourceStringDefault& row : aTable) {
        const QString key = QString::fromUtf8(row.Key);
        Register(key, QString::fromUtf8(row.Default));
        keys << key;
    }
    FLayers.insert(aLayer, keys);
}

QStringList TResourceStringStore::Layers() const { return Sorted(FLayers.keys()); }

void TResourceStringStore::Set(const QString& aKey, const QString& aText)
{
    FTexts.insert(aKey, aText);
    if (FObserver)
        FObserver(aKey, aText, false);
}

// The observer gets an empty text with the flag true, even when the key had no set text.
void TResourceStringStore::SetOwnDefault(const QString& aKey)
{
    FTexts.remove(aKey);
    if (FObserver)
        FObserver(aKey, QString(), true);
}

QString TResourceStringStore::Text(const QString& aKey)
{
    if (const auto it = FTexts.constFind(aKey); it != FTexts.constEnd())
        return *it;
    return DefaultText(aKey);
}

QString TResourceStringStore::DefaultText(const QString& aKey)
{
    if (const auto it = FDefaults.constFind(aKey); it != FDefaults.constEnd())
        return *it;
    LogOnce(aKey, QStringLiteral("Texto de componente sin registrar: %1").arg(aKey));
    return aKey;
}

QStringList TResourceStringStore::SetKeys() const { return Sorted(FTexts.keys()); }

void TResourceStringStore::SetLogSink(TLogSink aSink) { FLogSink = aSink ? std::move(aSink) : TLogSink(WarningSink); }

// Conflicting defaults and missing keys share this memory, so a key logged for one reason stays
// silent for the other.
void TResourceStringStore::LogOnce(const QString& aKey, const QString& aLine)
{
    if (FLogged.contains(aKey))
        return;
    // Marked before the sink runs, so a sink that looks up the same key does not recurse.
    FLogged.insert(aKey);
    FLogSink(aLine);
}

TResourceStringStore& ResourceStrings()
{
    auto& store = Instance();
    if (!store)
        store = std::make_unique<TResourceStringStore>();
    return *store;
}

// References obtained earlier dangle after this; the sink and observer are dropped too.
void ResetResourceStrings() { Instance().reset(); }
