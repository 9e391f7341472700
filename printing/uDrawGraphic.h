#pragma once
// Printer routines shared by the page destinations, the template engine, the print-image renderer and the document
// print work: default printer, a printer's port and driver, the printer of a port, paper set-up and the three print
// sizes, the paper table, and the rule that decides which box-drawing characters are drawn as lines.
//
// Texts handed to the destinations hold Windows-1252 code values: the box-drawing characters are the codes 179 to
// 218 ("³" to "Ú" as characters), the same values that accented capitals such as "Ó" (211) and "Ñ" (209) have. Only
// the neighbour rule of CanDrawGraphicChar tells a box corner from a letter.

#include "foundation/uQxStrUtils.h"  // GenerarNombreArchivoGUID

#include <QLine>
#include <QList>
#include <QPageSize>
#include <QString>

// ---- Print sizes ------------------------------------------------------------------------------------------------

// The three font sizes (points) of compressed, normal and expanded print; 0 until SetearHoja runs.
int SizeComprimido();
int SizeNormal();
int SizeExpandido();

struct TTamaniosHoja {
    int Comprimido = 0;
    int Normal = 0;
    int Expandido = 0;
};
// The sizes SetearHoja sets: A4 paper (code 9) on a reachable printer gives 6, 11, 23; any other paper or an
// unreachable printer 7, 12, 24; a non-zero argument replaces its default.
TTamaniosHoja CalcularTamaniosHoja(bool aImpresoraAlcanzable, int aCodigoPapel, int Comprimido, int Normal,
                                   int Expandido);
// Reads the default printer's paper and sets the three sizes. Logs start and end under "SetearHoja".
void SetearHoja(int Comprimido, int Normal, int Expandido);
// Puts the three sizes back to 0 (tests).
void ResetTamaniosHoja();

// The paper code of the current printer (false when it cannot be read; an error line is logged). Logs start and end
// under "SetPrinterJW".
bool SetPrinterJW(int& aCodigoPapel);

// ---- Printers ---------------------------------------------------------------------------------------------------

// True when there are printers, one is selected and its paper can be read. Logs start and end under
// "CanAccessDefaultPrinter".
bool CanAccessDefaultPrinter();
// The default printer's name (at most 200 characters) when it is reachable; "" otherwise.
QString ObtenerImpresoraPorDefecto();
// The port (device URI) of the printer of that name, through ConvertLptToPort; "" when there is no such printer.
QString ObtenerPuertoDeImpresora(const QString& Impresora);
// The driver (make and model) of the printer of that name; "" when there is no such printer.
QString ObtenerDriverDeImpresora(const QString& Impresora);
// The printer for a configured destination (a port, a share path or a printer name; compared upper-case): a printer
// whose port (without a trailing ":") is the destination, or whose port through ConvertLptToPort is, or whose name is
// the destination's file-name part. No match leaves Impresora empty.
void ObtenerImpresoraDePuerto(const QString& Destino, QString& Impresora);
// A port beginning with "LPT" redirected to a network path (value "RemotePath" of the user key "Network\LPTn" of the
// settings store) gives that path; anything else is answered unchanged.
QString ConvertLptToPort(const QString& Puerto);

// ---- Paper ------------------------------------------------------------------------------------------------------

// Width and length in millimetres of the paper codes 0 to 26; false for any other code.
bool PaperTableMm(int aCodigoPapel, double& aWidth, double& aLength);
// The paper code of a sheet of that size (portrait or landscape), 1 mm tolerance; 256 (a user size) when none fits.
int PaperCodeForSize(double aWidthMm, double aLengthMm);
// The page size of a paper code: the table's size for codes 0 to 26, Qt's own paper of that code for the others;
// an unknown code gives A4.
QPageSize PageSizeForPaperCode(int aCodigoPapel);

// ---- Box-drawing characters -------------------------------------------------------------------------------------

class TDrawGraphic {
public:
    // Whether the box character at pos (1-based) of Cadena is drawn as lines, judged on its neighbours.
    static bool CanDrawGraphicChar(const QString& Cadena, int pos);
};

// Box set of the character grid: codes 179 to 186 and 188 to 218 (187 is not in it).
bool EsCaracterGrafico(QChar c);
// The line segments of a box character in the cell at pen X and line top Y, with half cell width w and half line
// height h; each QLine is (X1, Y1) → (X2, Y2) as DibujarLinea receives them. Empty for a code without lines.
// Vertical segments that reach the bottom of the cell end at Y + aAltoLinea (the line's height; 2h when not given),
// so the verticals of consecutive lines join also when the line height is odd.
QList<QLine> SegmentosCaracterGrafico(int aCodigo, int X, int Y, int w, int h, int aAltoLinea = -1);
