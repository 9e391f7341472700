#include "platform/rtl/SystemFolders.h"

#include <QMap>

#include <gtest/gtest.h>

TEST(SystemFolders, MappingOfEachFolder)
{
    using F = TSystemFolder;
    struct Row {
        QMap<QString, QString> env;
        F folder;
        const char* expected;
    };
    const QMap<QString, QString> root = {{QStringLiteral("OVLN_ROOT"), QStringLiteral("/tmp/r")},
                                         {QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/ignorado")}};
    const QMap<QString, QString> xdg = {{QStringLiteral("HOME"), QStringLiteral("/home/ana")},
                                        {QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/cfg")},
                                        {QStringLiteral("XDG_DATA_HOME"), QStringLiteral("relativo/no")},
                                        {QStringLiteral("XDG_DOCUMENTS_DIR"), QStringLiteral("/docs/")}};
    const QMap<QString, QString> bare = {{QStringLiteral("HOME"), QStringLiteral("/home/ana")}};
    const Row rows[] = {
        {root, F::CommonAppData, "/tmp/r/machine/"},
        {root, F::AppData, "/tmp/r/config/"},
        {root, F::LocalAppData, "/tmp/r/data/"},
        {root, F::Personal, "/tmp/r/documents/"},
        {root, F::MachineSettings, "/tmp/r/etc/"},
        {root, F::UserSettings, "/tmp/r/config/ovln/"},
        {xdg, F::CommonAppData, "/var/lib/ovln/"},
        {xdg, F::AppData, "/cfg/"},
        {xdg, F::LocalAppData, "/home/ana/.local/share/"},  // a relative XDG value is ignored
        {xdg, F::Personal, "/docs/"},
        {xdg, F::MachineSettings, "/etc/ovln/"},
        {xdg, F::UserSettings, "/cfg/ovln/"},
        {bare, F::AppData, "/home/ana/.config/"},
        {bare, F::Personal, "/home/ana/Documents/"},
        {{}, F::AppData, "/fallback/.config/"},
    };
    for (const Row& r : rows) {
        const auto env = [&](const QString& name) { return r.env.value(name); };
        EXPECT_EQ(SystemFolderPathFor(r.folder, env, QStringLiteral("/fallback")), QString::fromLatin1(r.expected))
            << r.expected;
    }
}

TEST(SystemFolders, TrailingDelimiter)
{
    EXPECT_EQ(IncludeTrailingPathDelimiter(QString()), QString());
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/a")), QStringLiteral("/a/"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/a/")), QStringLiteral("/a/"));
}
