#pragma once
// The printers of the machine, through libcups: the printer list and the default printer, each printer's device URI
// (what the program calls its "port"), make and model (its "driver"), default media with its margins and
// resolution, and job submission (a PDF or raw bytes, with a job title).
//
// The print server is the one libcups is set up for (CUPS_SERVER, client.conf); SetServer points this process at
// another one (tests). Queries never throw: an unreachable server reads as a machine without printers. Submission
// raises EPrintError with a Spanish message when the printer is missing or the server refuses the job, so a page is
// never counted as printed when it was not.

#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

OVLN_DECLARE_EXCEPTION(EPrintError, Exception)

namespace print {

struct PrinterInfo {
    QString Name;
    QString DeviceUri;     // "socket://host:9100", "cups-pdf:/", "/dev/usb/lp0", "file:/tmp/x"
    QString MakeAndModel;  // "Generic CUPS-PDF Printer (no options)"; "" for a raw queue
    bool IsDefault = false;
};

// Default media of a printer: size and unprintable margins in millimetres.
struct MediaInfo {
    QString Name;  // the server's media name ("iso_a4_210x297mm", "na_letter_8.5x11in", ...)
    double WidthMm = 0;
    double LengthMm = 0;
    double LeftMm = 0;
    double RightMm = 0;
    double TopMm = 0;
    double BottomMm = 0;
};

enum class JobFormat { Pdf, Raw };

// Print server "host:port" or a socket path for this process ("" = libcups's own choice).
void SetServer(const QString& aServer);

QList<PrinterInfo> Printers();
// The default printer's name; "" when there is none (no printers, or none marked default and more than one).
QString DefaultPrinter();
// The printer of that name (compared without regard to letter case); false when there is none.
bool FindPrinter(const QString& aName, PrinterInfo& aInfo);

// The printer's default media; false when the printer or its media cannot be read.
bool DefaultMedia(const QString& aPrinter, MediaInfo& aMedia);
// Vertical resolution of the printer's default print quality in dots per inch; 0 when unknown.
int Resolution(const QString& aPrinter);

// Sends one job and answers its job number. Raises EPrintError:
//   "No hay ninguna impresora disponible para imprimir \"<title>\"" when aPrinter is empty;
//   "La impresora <name> no existe" when the server does not know it;
//   "La impresora <name> rechazó el trabajo \"<title>\" (<reason>)" when the server refuses or fails it.
int SubmitJob(const QString& aPrinter, const QString& aTitle, const QByteArray& aData, JobFormat aFormat);

// The failure of a print with no printer to print on, and what to do: the caller names the document.
QString TextoSinImpresora();

}  // namespace print
