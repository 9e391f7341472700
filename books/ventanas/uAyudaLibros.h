#pragma once
// The suite's help files the book and report windows open, in the installation's system folder: the sales module's
// ("Ventas.chm", the same file the registry windows and the main window's default open) and the head office's
// ("CasaCentral.chm"). A help file is the folder of pages beside it (gui/uHtmlHelp.h).

#include <QString>

inline const QString ArchivoAyudaVentas = QStringLiteral("Ventas.chm");
inline const QString ArchivoAyudaCasaCentral = QStringLiteral("CasaCentral.chm");

// The head office's help file with CasaCentral, else the sales module's, in DirSistema (the bare name without one).
QString ArchivoAyudaLibros(const QString& DirSistema, bool CasaCentral);
