#pragma once
// The file dialogs in Spanish, every one of them: the program's own (the common dialogs of controls/UCWDialogs.h)
// and those a window opens straight from Qt (a folder to choose, a file to open). Qt's Spanish catalogue leaves
// some words in English (the type "Folder") and says "fichero" where the program says "archivo"; its file list
// writes dates in the system's locale ("15 Dec" under LANG=C). So:
// - a translator, installed after Qt's catalogue, gives the dialogs' words in the program's vocabulary;
// - the file list goes through a model that writes its headers, sizes, types and dates in the program's formats
//   ("Carpeta", "Archivo CSV", "05/03/2026 14:07"), whatever the system's locale;
// - InstalarDialogosArchivoEnEspanol puts both in place once, and then every file dialog that shows (one the program
//   did not prepare itself) gets the list and the tips.

#include "platform/rtl/DateTime.h"

#include <QString>

class QFileDialog;

// The text of the size (1), type (2) and modified (3) columns of the file list: "12 KB", "Carpeta" or
// "Archivo CSV", "05/03/2026 14:07".
QString ColumnaArchivo(int aColumna, bool aCarpeta, qint64 aTamano, const QString& aExtension, TDateTime aModificado);

// The program's word for one of Qt's file-dialog texts (context as Qt's catalogue names it); an empty text when
// Qt's own catalogue stands.
QString TextoDialogoArchivo(const char* aContexto, const char* aTexto);

// Prepares a (non-native) file dialog: the Spanish file list, the buttons' tips, the date column's width. Its labels
// are Qt's in the translator's words ("Buscar en:", "Nombre:" or for a folder "Carpeta:", "Archivos de tipo:"); the
// common dialogs set their own.
void PrepararDialogoArchivo(QFileDialog& aDialogo);
// Whether the dialog was prepared.
bool DialogoArchivoPreparado(const QFileDialog& aDialogo);

// Installs the translator and the preparation of every file dialog the program shows, once; a later call only puts
// the program's words back in front of the catalogues installed since. Call it after Qt's own catalogue.
void InstalarDialogosArchivoEnEspanol();
