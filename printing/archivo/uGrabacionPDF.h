#pragma once
// Keeping the PDF of a printed document in the company database: the PDF goes into a ZIP archive (one LZMA entry
// named by the PDF's bare file name) and the archive's bytes into the document's GVA12DE_PDF row, when the sales
// parameters ask for it (GVA16.GUARDA_PDF_EN_BD = "S"). A second operation writes the same archive into the
// publication table of the online-sales integration.
//
// Both operations never raise: a failure is logged and the caller goes on without an archived PDF, so nobody may
// assume the row exists. Both keep the archive ComprimirPDF writes, read back and removed at once: nothing of it is
// left on disk.

#include <QString>
#include <functional>

namespace db {
class Connection;
}

// The process's private folder for the PDFs and archives of printed documents, and the XML files mailed to the
// customers: "ovln-impresion-<process id>-XXXXXX" in the system's temporary folder, mode 0700, created on first use
// and removed when the process ends; the folders of killed runs are removed when a run makes its own.
QString CarpetaPrivadaImpresion();
// Removes the printing folders of runs that no longer run (a killed run's); answers how many went. The print and
// customer steps call it when they start.
int LimpiarCarpetasImpresionAbandonadas();

// The name stored as the user of an archived PDF: the program sets it to the logged-on user of its session. Without
// it, or when it answers an empty name, the user is "SUPERVISOR".
void SetUsuarioGrabacionPDF(std::function<QString()> aUsuario);

class TGrabacionPDF {
public:
    // Stores the PDF at Path for the document (TComp, NComp): one row per document, the identifier kept when the row
    // exists, date, user, terminal and archive replaced. With NuevaTransaccion in a transaction of its own;
    // otherwise inside the caller's. Nothing is read or written beyond GVA16 when the company does not keep PDFs.
    static void GrabarPdf(const QString& Path, const QString& TComp, const QString& NComp, db::Connection& DBConn,
                          bool NuevaTransaccion);
    // Stores the archive of the PDF in FIMO_PEDIDOS_COMPROBANTES, in a transaction of its own.
    static void GrabarPdfAPublicar(const QString& APath, const QString& ATComp, const QString& ANComp,
                                   db::Connection& ADBConn);
    // The next identifier of GVA12DE_PDF.
    static int ObtenerIdGva12Pdf(db::Connection& DBConn);
    // Writes the archive of the PDF at Path (the one the stores keep) into the private folder and answers its path.
    // Raises when the PDF cannot be read or the archive cannot be written.
    static QString ComprimirPDF(const QString& Path);
};
