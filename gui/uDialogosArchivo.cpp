#include "gui/uDialogosArchivo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QTranslator>
#include <QTreeView>

#include <cstring>

namespace {

constexpr const char* Preparado = "ovlnDialogoEnEspanol";

// Qt's texts that its Spanish catalogue leaves in English or words otherwise than the program.
struct TTextoDialogo {
    const char* Contexto;
    const char* Original;
    const char* Texto;
};
const TTextoDialogo TextosDialogos[] = {
    {"QFileDialog", "Files of type:", "Archivos de tipo:"},
    {"QFileDialog", "File &name:", "&Nombre:"},
    {"QFileDialog", "Look in:", "Buscar en:"},
    {"QFileDialog", "Directory:", "Carpeta:"},
    {"QFileDialog", "Directories", "Carpetas"},
    {"QFileDialog", "All Files (*)", "Todos los archivos (*)"},
    {"QFileDialog", "Show &hidden files", "Mostrar los archivos &ocultos"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "El archivo %1 ya existe.\n¿Desea reemplazarlo?"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nArchivo no encontrado.\nVerifique que el nombre del archivo sea correcto."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nCarpeta no encontrada.\nVerifique que el nombre de la carpeta sea correcto."},
    {"QFileDialog", "Parent Directory", "Subir un nivel"},
    {"QFileDialog", "Go to the parent directory", "Subir un nivel"},
    {"QFileDialog", "Find Directory", "Buscar Carpeta"},
    {"QFileDialog", "Could not delete directory.", "No se pudo borrar la carpeta."},
    {"QFileDialog", "File Folder", "Carpeta"},
    {"QFileSystemModel", "Date Modified", "Modificado"},
    {"QFileSystemModel", "Invalid filename", "Nombre de archivo no válido"},
    {"QFileSystemModel", "My Computer", "Equipo"},
    {"QAbstractFileIconProvider", "Folder", "Carpeta"},
    {"QAbstractFileIconProvider", "File Folder", "Carpeta"},
    {"QAbstractFileIconProvider", "Drive", "Unidad"},
    {"QAbstractFileIconProvider", "File", "Archivo"},
    {"QAbstractFileIconProvider", "%1 File", "Archivo %1"},
    {"QAbstractFileIconProvider", "Shortcut", "Acceso directo"},
    {"QAbstractFileIconProvider", "Alias", "Alias"},
    {"QAbstractFileIconProvider", "Unknown", "Desconocido"},
};

class TTraductorDialogos : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        return TextoDialogoArchivo(context, sourceText);
    }
    bool isEmpty() const override { return false; }
};

// The file list in Spanish: the column headers, and the size, type and date columns in the program's formats
// (the file system model writes them with the system's locale).
class TModeloArchivos : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const textos[] = {"Nombre", "Tamaño", "Tipo", "Modificado", "Atributos"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5)
            return QString::fromUtf8(textos[section]);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        auto modelo = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !modelo || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = modelo->fileInfo(mapToSource(index));
        return ColumnaArchivo(index.column(), info.isDir(), info.size(), info.suffix(),
                              FromQDateTime(info.lastModified()));
    }
};

void Tip(QFileDialog& d, const char* aBoton, const QString& aTexto)
{
    if (auto b = d.findChild<QAbstractButton*>(QLatin1String(aBoton)))
        b->setToolTip(aTexto);
}

// Prepares every file dialog the program did not prepare itself, before it first shows.
class TPreparaDialogos : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override
    {
        if (aEvento->type() == QEvent::Polish)
            if (auto* d = qobject_cast<QFileDialog*>(aObjeto); d && !DialogoArchivoPreparado(*d))
                PrepararDialogoArchivo(*d);
        return false;
    }
};

}  // namespace

QString ColumnaArchivo(int aColumna, bool aCarpeta, qint64 aTamano, const QString& aExtension, TDateTime aModificado)
{
    switch (aColumna) {
    case 1:
        return aCarpeta ? QString() : QStringLiteral("%1 KB").arg((aTamano + 1023) / 1024);
    case 2:
        if (aCarpeta)
            return QStringLiteral("Carpeta");
        return aExtension.isEmpty() ? QStringLiteral("Archivo") : QStringLiteral("Archivo ") + aExtension.toUpper();
    case 3:
        return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), aModificado);
    default:
        return QString();
    }
}

QString TextoDialogoArchivo(const char* aContexto, const char* aTexto)
{
    if (!aContexto || !aTexto)
        return QString();
    for (const TTextoDialogo& t : TextosDialogos)
        if (std::strcmp(t.Contexto, aContexto) == 0 && std::strcmp(t.Original, aTexto) == 0)
            return QString::fromUtf8(t.Texto);
    return QString();
}

void PrepararDialogoArchivo(QFileDialog& d)
{
    d.setProperty(Preparado, true);
    if (!d.proxyModel())
        d.setProxyModel(new TModeloArchivos(&d));
    if (auto lista = d.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QFontMetrics medida = lista->fontMetrics();
        lista->header()->resizeSection(2, medida.horizontalAdvance(QStringLiteral("Archivo XLSX")) + 16);
        lista->header()->resizeSection(3, medida.horizontalAdvance(QStringLiteral("00/00/0000 00:00")) + 16);
    }
    Tip(d, "backButton", QStringLiteral("Atrás"));
    Tip(d, "forwardButton", QStringLiteral("Adelante"));
    Tip(d, "toParentButton", QStringLiteral("Subir un nivel"));
    Tip(d, "newFolderButton", QStringLiteral("Crear nueva carpeta"));
    Tip(d, "listModeButton", QStringLiteral("Lista"));
    Tip(d, "detailModeButton", QStringLiteral("Detalles"));
}

bool DialogoArchivoPreparado(const QFileDialog& aDialogo) { return aDialogo.property(Preparado).toBool(); }

void InstalarDialogosArchivoEnEspanol()
{
    static QPointer<TPreparaDialogos> prepara;
    static QPointer<TTraductorDialogos> traductor;
    if (!qApp)
        return;
    if (!prepara) {
        prepara = new TPreparaDialogos(qApp);
        qApp->installEventFilter(prepara);
        traductor = new TTraductorDialogos(qApp);
    } else {
        // Back in front of the catalogues installed since.
        QCoreApplication::removeTranslator(traductor);
    }
    QCoreApplication::installTranslator(traductor);
}
