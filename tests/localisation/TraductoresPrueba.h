#pragma once
// The translator tests' world: a new store (the program's table of defaults, nothing set) that records every set,
// and the small lists of tests/fixtures/localisation/listas, where each list first sets the key "paso" to its own name.

#include "localisation/TranslationLists.h"
#include "platform/rtl/ResourceStrings.h"

#include <QStringList>

#include <gtest/gtest.h>

class TraductoresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetResourceStrings();
        ResourceStrings().SetLogSink([](const QString&) {});
        ResourceStrings().SetObserver([this](const QString& aKey, const QString& aText, bool aOwnDefault) {
            Sets << (aOwnDefault ? aKey : aKey + u'=' + aText);
        });
        SetTranslationListsFolder(QStringLiteral(OVLN_FIXTURES_DIR "/localisation/listas/"));
    }
    void TearDown() override
    {
        SetTranslationListsFolder(QString());
        ResetResourceStrings();
    }

    // The lists that ran, by the text they set for "paso" ("paso" alone: an English list set it back).
    QStringList Pasos() const
    {
        QStringList pasos;
        for (const QString& s : Sets)
            if (s == QLatin1String("paso") || s.startsWith(QLatin1String("paso=")))
                pasos << s.mid(5);
        return pasos;
    }

    QStringList Sets;  // "key=text" for a text, "key" for the key's own default
};
