// The folder dialog's rules.

#include "controls/core/FileCtrlJwReglas.h"

#include <gtest/gtest.h>

// Checks the folder dialog's rules as plain functions, without opening a dialog: adding and
// removing the trailing slash, and how button type, caption, status line and browse kind affect
// each other. The option functions return a changed copy, so a result that is not assigned back to
// o is a trial that leaves the next checks unaffected.
TEST(ControlesCarpeta, Barras)
{
    const std::pair<const char*, const char*> incluir[] = {{"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"", "/"}};
    for (const auto& [de, a] : incluir)
        EXPECT_EQ(IncludeBackslash(QString::fromLatin1(de)), QString::fromLatin1(a)) << de;
    // The root keeps its slash. The two functions are not inverses for an empty path: it becomes
    // "/" and stays "/".
    const std::pair<const char*, const char*> quitar[] = {
        {"/tmp/", "/tmp"}, {"/tmp", "/tmp"}, {"/", "/"}, {"", ""}, {"a/", "a"}};
    for (const auto& [de, a] : quitar)
        EXPECT_EQ(RemoveBackslash(QString::fromLatin1(de)), QString::fromLatin1(a)) << de;
}

TEST(ControlesCarpeta, BotonYTipoDeBusqueda)
{
    TOpcionesCarpeta o;
    EXPECT_EQ(CaptionBotonExtra(o), QStringLiteral("&Ayuda"));
    o = ConBtnType(o, btNew);
    EXPECT_EQ(o.BtnCaption, QStringLiteral("&Nuevo"));
    o = ConShowStatus(o, true);
    EXPECT_TRUE(o.ShowStatus);
    // Browsing computers turns "&Nuevo" and the status line off...
    o = ConBrowseKind(o, bfComputers);
    EXPECT_EQ(o.BtnType, btnone);
    EXPECT_FALSE(o.ShowStatus);
    // ...and refuses them while it lasts.
    EXPECT_EQ(ConBtnType(o, btNew).BtnType, btnone);
    EXPECT_FALSE(ConShowStatus(o, true).ShowStatus);
    // The help button, unlike "&Nuevo", is accepted while browsing computers.
    o = ConBtnType(o, btHelp);
    EXPECT_EQ(o.BtnType, btHelp);
    EXPECT_EQ(o.BtnCaption, QStringLiteral("&Ayuda"));
    EXPECT_EQ(ConBrowseKind(o, bfFolders).BtnType, btHelp);
    // btnone keeps the caption (the button is only hidden).
    EXPECT_EQ(ConBtnType(o, btnone).BtnCaption, QStringLiteral("&Ayuda"));
    TOpcionesCarpeta h;
    h.BtnType = btHelp;
    EXPECT_EQ(CaptionBotonExtra(h), QStringLiteral("&Ayuda"));
}
