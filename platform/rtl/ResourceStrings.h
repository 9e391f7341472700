#pragma once
// The store of component texts: every caption, hint and message that our widget layers (grid, filter dialogs, bars,
// editors, print preview) show is read from here by a key, the component's resource-string identifier
// ("cxSFilterOperatorEqual").
//
// The store starts with the program's table of component texts (ResourceStringDefaults()): every key that the
// start-up translators set (localisation/), with its English default text, so a key read before the start-up reads
// its default. The start-up translators then set the Spanish texts before any window exists. Each widget layer
// declares the keys it shows, with the same English defaults, in one table of its own (Declare). The lookup (Text)
// answers the set text when there is one, else the default. A key's own default (DefaultText) never goes through the
// lookup: it stays the English text whatever was set over it.
//
// Order does not matter: the translators run at start-up and the layers register on first use, so a set that comes
// before the registration of its key survives it. The last set of a key stands. Setting a key to its own default
// (SetOwnDefault) takes back its set text, so the key shows its default, registered now or later.
//
// A key that is in no table nor set answers its own name; the first such lookup of each key writes one log line.
//
// Process-wide, created on first use (ResourceStrings()); ResetResourceStrings() puts it back to its first state,
// the program's table and nothing else (tests). Window thread only.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>

// One row of a layer's table: a key and its English default text (UTF-8).
struct TResourceStringDefault {
    const char* Key;
    const char* Default;
};

class TResourceStringStore {
public:
    using TLogSink = std::function<void(const QString& aLine)>;
    // Sees every set, in order (aOwnDefault: the key was set to its own default text).
    using TSetObserver = std::function<void(const QString& aKey, const QString& aText, bool aOwnDefault)>;

    TResourceStringStore();

    // A key with its English default. The first registration of a key stands (the program's table registers first);
    // a later one with another default is logged once and ignored.
    void Register(const QString& aKey, const QString& aDefault);
    // A widget layer's table, registered once: later calls for the same layer do nothing, so a layer may call this
    // from every constructor of its widgets.
    void Declare(const QString& aLayer, std::span<const TResourceStringDefault> aTable);
    bool IsDeclared(const QString& aLayer) const { return FLayers.contains(aLayer); }
    // The declared layers (sorted) and the keys of one layer in the order of its table.
    QStringList Layers() const;
    QStringList LayerKeys(const QString& aLayer) const { return FLayers.value(aLayer); }

    // The component shows aText for aKey from now on.
    void Set(const QString& aKey, const QString& aText);
    // The component shows aKey's own default text from now on.
    void SetOwnDefault(const QString& aKey);

    // What the component shows for aKey: the set text, else the default, else the key itself (logged once).
    QString Text(const QString& aKey);
    // The key's own default text, whatever was set; an unregistered key answers its own name (logged once).
    QString DefaultText(const QString& aKey);

    bool IsRegistered(const QString& aKey) const { return FDefaults.contains(aKey); }
    bool HasSetText(const QString& aKey) const { return FTexts.contains(aKey); }
    // The keys that carry a set text (sorted).
    QStringList SetKeys() const;

    // Where the store's log lines go; by default Qt's warning output. An empty sink restores the default.
    void SetLogSink(TLogSink aSink);
    void SetObserver(TSetObserver aObserver) { FObserver = std::move(aObserver); }

private:
    void LogOnce(const QString& aKey, const QString& aLine);

    QHash<QString, QString> FDefaults;
    QHash<QString, QString> FTexts;
    QHash<QString, QStringList> FLayers;
    QSet<QString> FLogged;
    TLogSink FLogSink;
    TSetObserver FObserver;
};

// The program's table of component texts: every key the start-up translators set, with its English default, in the
// order they first set it. Every store starts with it.
std::span<const TResourceStringDefault> ResourceStringDefaults();

// The process's store, created on first use.
TResourceStringStore& ResourceStrings();
// Replaces the process's store with a new one: the program's table, no layer, no set text (tests).
void ResetResourceStrings();
