/*
 * Packs a printed document's PDF into a ZIP archive and stores the archive's bytes in a database
 * row keyed by T_COMP and N_COMP. Both store operations look for the row, get the bytes through
 * BytesArchivo (ComprimirPDF writes the archive into the private folder, from where it is read
 * back and removed) and then update or insert. They log their failures and roll back only a
 * transaction they began themselves. Two pieces of process-wide state are shared: the function
 * that supplies the user name, and the printing folder, which a mutex guards.
 */
#include "printing/archivo/uGrabacionPDF.h"

#include "foundation/uArchivoNuevo.h"
#include "foundation/uArchivoTemporal.h"
#include "foundation/uCarpetaTemporal.h"
#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/rtl/DateTime.h"
#include "platform/zip/ZipLzma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

// A function-local static is built on first use, so it can be set from the start-up code of
// another unit. No lock guards it: set it before other threads store PDFs.
std::function<QString()>& Usuario()
{
    static std::function<QString()> usuario;
    return usuario;
}

// The function is called anew for each stored row, so a change of user shows in the next one. A
// name of blanks counts as empty.
QString UsuarioActual()
{
    const QString u = Usuario() ? Usuario()().trimmed() : QString();
    return u.isEmpty() ? QStringLiteral("SUPERVISOR") : u;
}

QByteArray LeerArchivo(const QString& aRuta)
{
    QFile f(aRuta);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("No se pudo leer el archivo %1: %2").arg(aRuta, MotivoFallaArchivo(f, errno)));
    return f.readAll();
}

// The archive's bytes, made in memory: one LZMA entry named by the PDF's bare file name.
QByteArray ArchivoDelPDF(const QString& aPath)
{
    const QByteArray pdf = LeerArchivo(aPath);
    const QFileInfo info(aPath);
    // The folder is dropped from the name: /tmp/x/A1.pdf becomes the entry A1.pdf. The PDF's own
    // modification time is the entry's date.
    return zip::ArchivoZipLzma({{info.fileName(), pdf, info.lastModified()}});
}

// The bytes of the archive ComprimirPDF writes for the PDF; its file is removed once read, whatever happens.
QByteArray BytesArchivo(const QString& aPath)
{
    // The holder must stay a named variable: an unnamed temporary would end with its statement and
    // take the file away before LeerArchivo opens it.
    const TArchivoTemporal archivo(TGrabacionPDF::ComprimirPDF(aPath));
    return LeerArchivo(archivo.Ruta());
}

// The statements mark their values with "?", so what counts is the order of the parameters in the
// list, which must follow the order of the marks.
db::Parameter Param(const QString& aNombre, const Variant& aValor)
{
    db::Parameter p;
    p.Name = aNombre;
    p.Value = aValor;
    return p;
}

// Only the first row is looked at. No row, NULL and anything but a capital S (blanks around it
// ignored) all mean no; "S " means yes.
bool GuardaPdfEnBD(db::Connection& aConn)
{
    std::unique_ptr<db::Recordset> rs = aConn.OpenRecordset(QStringLiteral("SELECT GUARDA_PDF_EN_BD FROM GVA16"));
    if (rs->Eof())
        return false;
    const Variant v = rs->FieldByName(QStringLiteral("GUARDA_PDF_EN_BD")).Value();
    return !v.IsNull() && v.ToString().trimmed() == u"S";
}

}  // namespace

namespace {

// Shared by the creation and the cleaning of the folders: with different prefixes the cleaning
// would not find what was created.
const QString PrefijoCarpetaImpresion = QString::fromLatin1(CarpetasPrivadas::Impresion);

// The process's printing folder, removed with what it holds when the process ends normally (never by a forked child
// that exits through the parent's code: the folder is the parent's).
struct TCarpetaImpresion {
    std::mutex Mutex;
    QString Ruta;
    // The process that made Ruta, 0 before the first folder. A forked child inherits the value
    // while its own getpid() differs, which is how the two are told apart.
    qint64 Pid = 0;
    ~TCarpetaImpresion()
    {
        if (!Ruta.isEmpty() && Pid == ::getpid())
            QuitarCarpetaPrivada(Ruta);
    }
};

// Built on first use and destroyed at normal exit; that destruction is what removes the folder.
TCarpetaImpresion& CarpetaImpresion()
{
    static TCarpetaImpresion c;
    return c;
}

}  // namespace

QString CarpetaPrivadaImpresion()
{
    TCarpetaImpresion& c = CarpetaImpresion();
    // Held over both the check and the creation, so two threads arriving together share one
    // folder.
    const std::lock_guard<std::mutex> guarda(c.Mutex);
    // A new folder is made in three cases: first use, a forked child that still holds its parent's
    // path (made by 100, asked by 101), and a folder that something else deleted meanwhile.
    if (c.Ruta.isEmpty() || c.Pid != ::getpid() || !QFileInfo(c.Ruta).isDir()) {
        // The customers' PDFs and XMLs stay in no shared place: a killed run's folder goes when the next run makes
        // its own (or starts its print or customer step).
        c.Ruta = CrearCarpetaPrivadaProceso(PrefijoCarpetaImpresion);
        // Set only after the creation succeeded. If that raises, Ruta and Pid keep their former
        // values and the next call tries again.
        c.Pid = ::getpid();
    }
    return c.Ruta;
}

int LimpiarCarpetasImpresionAbandonadas() { return LimpiarCarpetasPrivadasAbandonadas(PrefijoCarpetaImpresion); }

void SetUsuarioGrabacionPDF(std::function<QString()> aUsuario) { Usuario() = std::move(aUsuario); }

// The archive is complete in memory before a file is created, so an unreadable PDF leaves nothing
// in the folder. The GUID name keeps simultaneous calls apart. Once returned, the file is the
// caller's to remove.
QString TGrabacionPDF::ComprimirPDF(const QString& Path)
{
    const QByteArray bytes = ArchivoDelPDF(Path);
    const QString zip = QDir(CarpetaPrivadaImpresion()).filePath(GenerarNombreArchivoGUID(QStringLiteral("zip")));
    QFile f(zip);
    // Cleared so that a failure that sets no errno is not explained by an earlier, unrelated one.
    errno = 0;
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        // The reason is taken before close and remove, since either may overwrite it. The
        // incomplete file is then removed, as the caller gets no path to do so.
        const QString error = MotivoFallaArchivo(f, errno);
        f.close();
        QFile::remove(zip);
        throw EInOutError(QStringLiteral("No se pudo escribir el archivo %1: %2").arg(zip, error));
    }
    return zip;
}

// Runs the stored procedure and takes the first column of the first row. No row, no column or NULL
// raises, so that a missing number cannot pass for identifier 0.
int TGrabacionPDF::ObtenerIdGva12Pdf(db::Connection& DBConn)
{
    std::unique_ptr<db::Recordset> rs =
        DBConn.OpenRecordset(QStringLiteral("Exec p_ProviderId_Serializable 'GVA12DE_PDF'"));
    if (rs->Eof() || rs->FieldCount() == 0 || rs->Fields(0).Value().IsNull())
        throw Exception(QStringLiteral("p_ProviderId_Serializable no devolvió un identificador para la tabla "
                                       "GVA12DE_PDF."));
    return rs->Fields(0).Value().ToInt();
}

void TGrabacionPDF::GrabarPdf(const QString& Path, const QString& TComp, const QString& NComp, db::Connection& DBConn,
                              bool NuevaTransaccion)
{
    const QString metodo = QStringLiteral("TGrabarPDF.GrabarPdf");
    ManagedLog().Write(ltStart, metodo);
    // True only from a successful BeginTrans to a successful CommitTrans. After the handlers it
    // tells whether there is a transaction to undo.
    bool propia = false;
    try {
        if (GuardaPdfEnBD(DBConn)) {
            if (NuevaTransaccion) {
                DBConn.BeginTrans();
                // Set after BeginTrans: if that raises, no rollback is tried on a transaction that
                // was not begun.
                propia = true;
            }
            const QList<db::Parameter> clave = {Param(QStringLiteral("T_COMP"), TComp),
                                                Param(QStringLiteral("N_COMP"), NComp)};
            std::unique_ptr<db::Recordset> rs = DBConn.OpenRecordset(
                QStringLiteral("SELECT ID_GVA12DE_PDF FROM GVA12DE_PDF WHERE T_COMP = ? AND N_COMP = ?"),
                db::CursorType::Static, clave);
            const bool existe = !rs->Eof();
            // Closes the query before the procedure and the update use the same connection.
            rs.reset();
            // An existing row keeps its identifier; the 0 is only a filler, as the UPDATE does not
            // mention it.
            const int id = existe ? 0 : ObtenerIdGva12Pdf(DBConn);
            // Made before anything is written, so a PDF that cannot be read leaves the row as it
            // was, also inside a caller's transaction.
            const QByteArray bytes = BytesArchivo(Path);
            const QList<db::Parameter> datos = {Param(QStringLiteral("FECHA_CREACION"), Variant::FromDateTime(Now())),
                                                Param(QStringLiteral("USUARIO"), UsuarioActual()),
                                                Param(QStringLiteral("TERMINAL"), QSysInfo::machineHostName().left(50)),
                                                Param(QStringLiteral("ARCHIVO_BINARIO"), bytes)};
            // The lists are joined in the order of the marks: the UPDATE has the key last, in its
            // WHERE, while the INSERT has identifier, key and then data.
            if (existe)
                DBConn.Execute(QStringLiteral("UPDATE GVA12DE_PDF SET FECHA_CREACION = ?, USUARIO = ?, TERMINAL = ?, "
                                              "ARCHIVO_BINARIO = ? WHERE T_COMP = ? AND N_COMP = ?"),
                               datos + clave);
            else
                DBConn.Execute(QStringLiteral("INSERT INTO GVA12DE_PDF (ID_GVA12DE_PDF, T_COMP, N_COMP, "
                                              "FECHA_CREACION, USUARIO, TERMINAL, ARCHIVO_BINARIO) "
                                              "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                               QList<db::Parameter>{Param(QStringLiteral("ID_GVA12DE_PDF"), id)} + clave + datos);
            // A commit that raises leaves propia true, so the rollback below still runs.
            if (propia)
                DBConn.CommitTrans();
            propia = false;
        }
    } catch (const Exception& e) {
        ManagedLog().Write(ltFail, metodo + QStringLiteral(" - ") + e.Message());
    } catch (const std::exception& e) {
        ManagedLog().Write(ltFail, metodo + QStringLiteral(" - ") + QString::fromUtf8(e.what()));
    }
    // Placed after the handlers so that both share it. A transaction of the caller is left open
    // and untouched here; whether to commit it remains the caller's decision.
    if (propia) {
        try {
            // A failing rollback is only logged, in keeping with the rule that storing the PDF
            // does not stop the caller.
            DBConn.RollbackTrans();
        } catch (const Exception& e) {
            ManagedLog().Write(ltFail, metodo + QStringLiteral(" - ") + e.Message());
        }
    }
    ManagedLog().Write(ltDown, metodo);
}

// Same course as GrabarPdf with three differences: GVA16 is not consulted, no identifier is
// requested, and the transaction is begun unconditionally, so the work cannot join one of the
// caller's.
void TGrabacionPDF::GrabarPdfAPublicar(const QString& APath, const QString& ATComp, const QString& ANComp,
                                       db::Connection& ADBConn)
{
    const QString metodo = QStringLiteral("TGrabacionPDF.GrabarPdfAPublicar");
    ManagedLog().Write(ltStart, metodo);
    bool propia = false;
    try {
        ADBConn.BeginTrans();
        propia = true;
        const QList<db::Parameter> clave = {Param(QStringLiteral("T_COMP"), ATComp),
                                            Param(QStringLiteral("N_COMP"), ANComp)};
        std::unique_ptr<db::Recordset> rs = ADBConn.OpenRecordset(
            QStringLiteral("SELECT T_COMP FROM FIMO_PEDIDOS_COMPROBANTES WHERE T_COMP = ? AND N_COMP = ?"),
            db::CursorType::Static, clave);
        const bool existe = !rs->Eof();
        rs.reset();
        // Runs inside the transaction; if it raises, nothing has been written and the rollback
        // just closes it.
        const QList<db::Parameter> datos = {Param(QStringLiteral("ARCHIVO_BINARIO"), BytesArchivo(APath))};
        // As in GrabarPdf, the key goes last for the UPDATE and first for the INSERT.
        if (existe)
            ADBConn.Execute(QStringLiteral("UPDATE FIMO_PEDIDOS_COMPROBANTES SET ARCHIVO_BINARIO = ? "
                                           "WHERE T_COMP = ? AND N_COMP = ?"),
                            datos + clave);
        else
            ADBConn.Execute(QStringLiteral("INSERT INTO FIMO_PEDIDOS_COMPROBANTES (T_COMP, N_COMP, ARCHIVO_BINARIO) "
                                           "VALUES (?, ?, ?)"),
                            clave + datos);
        ADBConn.CommitTrans();
        propia = false;
    } catch (const Exception& e) {
        ManagedLog().Write(ltFail, metodo + QStringLiteral(" - ") + e.Message());
    } catch (const std::exception& e) {
        ManagedLog().Write(ltFail, metodo + QStringLiteral(" - ") + QString::fromUtf8(e.what()));
    }
    if (propia) {
        try {
            ADBConn.RollbackTrans();
        } catch (const Exception& e) {
            ManagedLog().Write(ltFail, metodo + QStringLiteral(" - ") + e.Message());
        }
    }
    ManagedLog().Write(ltDown, metodo);
}
