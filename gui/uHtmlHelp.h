#pragma once
// The program's help. There is no compiled help on this platform: a help "file" F is the folder F without its
// extension, holding the contents page "index.html" and the map "contextos.txt" (lines "<context>=<page>",
// blank lines and lines starting with "#" skipped). Pages open in the desktop's browser. A help whose folder or
// map is missing counts as not installed: the standard help runs, which tells the user (and the log) that the help
// is not installed and which folder it is looked for in.

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

inline constexpr int HH_DISPLAY_TOC = 1;
inline constexpr int HH_HELP_CONTEXT = 15;

// The folder of a help file (extension dropped, trailing "/").
QString CarpetaAyuda(const QString& aHelpFile);
// Installed: the folder holds "index.html" and "contextos.txt".
bool AyudaInstalada(const QString& aHelpFile);
// The page of a context ("" when the map has none).
QString PaginaDeContexto(const QString& aHelpFile, int aContext);

// Opens a command of the help: HH_DISPLAY_TOC the contents, HH_HELP_CONTEXT the context's page. 0 when the help is
// not installed or the context has no page, 1 otherwise.
int HtmlHelp(QWidget* hwndCaller, const QString& pszFile, int uCommand, qintptr dwData);
// What the standard help says: the help is not installed, and the folder it is looked for in.
QString TextoAyudaNoInstalada(const QString& aHelpFile, int aContext);
// A help topic: the contents for a context below 1, otherwise the context's page; without installed help, the
// standard help. Every failure is said: no help installed, a context without page, a page the desktop cannot open.
void HtmlHelpContext(int AContext, const QString& AHelpFile, QWidget* AWnd);
// Shows the context's page when the help is installed (a context without page shows "Tópico de la ayuda no
// encontrada"); False when it is not installed (the standard help runs) or on any error.
bool MostrarTemaAyuda(const QString& HelpFile, int Context);

// What opens a page (the desktop's browser by default; tests record instead). An empty function restores it.
void SetAbridorAyuda(std::function<bool(const QUrl&)> aAbridor);
