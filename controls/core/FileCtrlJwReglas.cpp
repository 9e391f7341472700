/*
 * Works on copies: the option functions take the options by value and return them adjusted, so the
 * caller must store the result.
 */
#include "controls/core/FileCtrlJwReglas.h"

// An empty path becomes "/".
QString IncludeBackslash(const QString& aPath) { return aPath.endsWith(u'/') ? aPath : aPath + u'/'; }

QString RemoveBackslash(const QString& aPath)
{
    // Drops one slash at most: "/a/" gives "/a".
    return aPath.size() > 1 && aPath.endsWith(u'/') ? aPath.left(aPath.size() - 1) : aPath;
}

TOpcionesCarpeta ConBtnType(TOpcionesCarpeta o, TBtnType aValor)
{
    if (aValor == o.BtnType)
        return o;
    if (aValor == btNew && o.BrowseKind == bfComputers)
        aValor = btnone;
    // Choosing btnone leaves the former caption in place.
    o.BtnType = aValor;
    if (aValor == btNew)
        o.BtnCaption = QStringLiteral("&Nuevo");
    else if (aValor == btHelp)
        o.BtnCaption = QStringLiteral("&Ayuda");
    return o;
}

TOpcionesCarpeta ConBrowseKind(TOpcionesCarpeta o, TBrowseKind aValor)
{
    if (aValor == o.BrowseKind)
        return o;
    o.BrowseKind = aValor;
    if (aValor == bfComputers) {
        // BrowseKind is already set here, as ConShowStatus reads it. Going back to bfFolders does
        // not restore the status line or the button.
        o = ConShowStatus(o, false);
        if (o.BtnType == btNew)
            o.BtnType = btnone;
    }
    return o;
}

TOpcionesCarpeta ConShowStatus(TOpcionesCarpeta o, bool aValor)
{
    if (aValor == o.ShowStatus)
        return o;
    o.ShowStatus = o.BrowseKind == bfComputers ? false : aValor;
    return o;
}

QString CaptionBotonExtra(const TOpcionesCarpeta& o)
{
    if (!o.BtnCaption.isEmpty())
        return o.BtnCaption;
    return o.BtnType == btNew ? QStringLiteral("&Nuevo") : QStringLiteral("&Ayuda");
}
