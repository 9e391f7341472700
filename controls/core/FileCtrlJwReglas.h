#pragma once
// The folder dialog's rules (TBrowseFolderDlgJW), free of widgets: the trailing "/" of a folder path and how the
// extra button, the kind of browsing and the status line restrict one another.

#include <QString>

enum TBrowseKind { bfFolders, bfComputers };
enum TBtnType { btnone, btNew, btHelp };
enum TDialogPosition { dpDefault, dpScreenCenter };

// Appends "/" unless the path ends with one.
QString IncludeBackslash(const QString& aPath);
// Drops a final "/" unless the path is the root "/".
QString RemoveBackslash(const QString& aPath);

// The properties that restrict one another.
struct TOpcionesCarpeta {
    TBrowseKind BrowseKind = bfFolders;
    TBtnType BtnType = btnone;
    QString BtnCaption;
    bool ShowStatus = false;
    bool operator==(const TOpcionesCarpeta&) const = default;
};
// BtnType: btNew is not offered while browsing computers; btNew and btHelp set their captions.
TOpcionesCarpeta ConBtnType(TOpcionesCarpeta o, TBtnType aValor);
// BrowseKind: browsing computers turns the status line and the "&Nuevo" button off.
TOpcionesCarpeta ConBrowseKind(TOpcionesCarpeta o, TBrowseKind aValor);
// ShowStatus: never while browsing computers.
TOpcionesCarpeta ConShowStatus(TOpcionesCarpeta o, bool aValor);
// The extra button's caption when the caller left it empty.
QString CaptionBotonExtra(const TOpcionesCarpeta& o);
