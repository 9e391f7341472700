#pragma once
// Spanish letters of print images written by older versions of the suite: they hold the DOS code page 850 byte of
// each letter taken as a Windows-1252 character ("Direcci¢n" for "Dirección"). TCharConv turns them back and forth
// with a fixed table; ConvDosToWin and ConvWinToDos convert whole code pages.

#include <QString>

class TCharConv {
public:
    // Each Windows letter of the table to its DOS form, and back.
    static QString TransformToDos(const QString& s);
    static QString TransformToWin(const QString& s);
    // TransformToWin, and "?" to "é".
    static QString TransformToWinFormularios(const QString& s);
    static QString TransformToDosWide(const QString& s) { return TransformToDos(s); }
    static QString TransformToWinWide(const QString& s) { return TransformToWin(s); }
    // The Windows-1252 bytes of the text read as code page 850, and the reverse (characters code page 850 lacks
    // become "?").
    static QString ConvDosToWin(const QString& s);
    static QString ConvWinToDos(const QString& s);
};

// Whether an image is a legacy DOS image: it holds one of the DOS forms of á é í ó ô ú ñ Ñ º and none of the
// Windows letters á é í ó ú ñ Ñ. A current image may well hold "¡" or a no-break space (both DOS forms too), and
// converting it would spoil its "ó" ("Direcci¾n"); one that holds a real Spanish letter is therefore left alone.
bool EsImagenDos(const QString& aImagen);
// The image converted with TransformToWin when it is a legacy DOS image; otherwise unchanged.
QString SolucionCompatibilidad_930_950(const QString& aImagen);
