#pragma once
// The rules of the document book windows that need no window: the list's filter, the range chooser's result, the
// allowance of "Asignar folio...", the statements of the chooser and the document-type question, the import
// program's arguments, and the settings the windows run with.

#include "platform/rtl/DateTime.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace db {
class Connection;
}

// The settings the book windows run with (sales side from GVA16, purchase side from CPA10).
struct TConfigAdminFolios {
    bool AsignaFolioAutomaticamente = false;
    bool FolioModoCentralizado = false;
    // The company issues receipts (GVA16.EMITE_BOLETA = "S").
    bool EmiteBoleta = false;
    bool ModuloRestaurante = false;
    // The installation's folio-XML import program ("" when it names none) and the program's own command-line
    // arguments 3 and 4 (user and company).
    QString ProgramaImportacion;
    QString Usuario;
    QString Empresa;
    // The installation's system folder (the help files) and whether the purchases module is installed (its help
    // file, else the suppliers' one).
    QString DirSistema;
    bool TieneCompras = true;
};

// The list's help: with the sales side the sales module's file at 100402; otherwise the purchases module's file
// ("Compras.chm", or "Proveedores.chm" without that module) at 12890; both in the system folder.
struct TAyudaTalonarios {
    QString Archivo;
    int Contexto = 0;
};
TAyudaTalonarios AyudaTalonarios(bool AConfigModoVentas, const TConfigAdminFolios& AConfig);

// The machine setting (under RegKeyLlaves) that names the folio-XML import program of this installation.
inline const QString RegValueProgramaImportacionFolios = QStringLiteral("ProgramaImportacionFolios");

// The settings of the side read on the connection, the import program from the machine settings and the user and
// company from the process's command line.
TConfigAdminFolios LeerConfigAdminFolios(db::Connection& AConexion, bool AConfigModoVentas);

// The list filter of the two boxes "Vigentes" and "Terminados / vencidos" ("" for no filter).
QString FiltroTalonarios(bool AVigentes, bool ATerminados);

// One row of the range chooser.
struct TFilaFolioDisponible {
    bool Seleccionado = false;
    qint64 FolioDesde = 0;
    qint64 FolioHasta = 0;
    qint64 CantDisponibles = 0;
    QString XmlFolios;
    int IdFolio = 0;
};
struct TFolioElegido {
    // "" when a range was chosen; the warning otherwise.
    QString Mensaje;
    qint64 FolioDesde = 0;
    qint64 FolioHasta = 0;
    QString XmlFolio;
    int IdFolio = 0;
};
// Exactly one checked row: a head-office range whole, a downloaded one from its first number still available.
TFolioElegido ElegirFolio(const std::vector<TFilaFolioDisponible>& AFilas, bool ACentralizado);

// Whether a book may take a new authorisation through "Asignar folio...".
enum class TPermisoAsignarFolio { Permitido, NoTerminadoNiVencido, Automatizado };
struct TLibroAAsignar {
    bool Nuevo = false;
    // The book has an automatic-assignment row.
    bool TieneParametroAsignacion = false;
    QString TipoDte;
    qint64 Proximo = 0;
    qint64 NroHasta = 0;
    // FECHA_VTO (0 when none).
    TDateTime FechaVto = 0;
};
TPermisoAsignarFolio PermiteAsignarFolio(const TLibroAAsignar& ALibro, bool AAsignaFolioAutomaticamente,
                                         TDateTime AHoy);
// The warning of a refusal ("" when allowed).
QString MensajeAsignarFolio(TPermisoAsignarFolio APermiso);

// The ranges the chooser lists.
QString SentenciaFoliosDisponibles(bool AEsVentas, bool AAsignaFolioAutomaticamente, bool AFolioModoCentralizado,
                                   bool AModuloRestaurante);
// The document types of a head-office request.
QString SentenciaTiposASolicitar(bool AEmiteBoleta, bool AModuloRestaurante);

// The import program's arguments: a blank, "A", user, company, "3487", a blank and a blank.
QStringList ArgumentosImportacion(const QString& AUsuario, const QString& AEmpresa);

// The sales editor's expiry questions for the date typed (AFechaVto, 0 when none) against the authorisation's
// expiry: which one applies.
enum class TControlVencimiento { Ninguno, FaltaFecha, ExcedeCaf, Vencido };
// Types other than 33, 34, 56 and 61 are not checked. The date beyond the authorisation is asked before the
// expired authorisation.
std::vector<TControlVencimiento> ControlesVencimiento(const QString& ATipoDte, TDateTime AFechaVto,
                                                      TDateTime AFechaVtoTalonario, TDateTime AHoy);
