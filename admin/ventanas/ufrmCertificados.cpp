#include "admin/ventanas/ufrmCertificados.h"

#include "controls/UCWDBGridJw.h"
#include "controls/UCWDialogs.h"
#include "controls/core/DatasetTableModel.h"
#include "environment/uInicializacion.h"
#include "foundation/uArchivoNuevo.h"
#include "foundation/uLogueoJW.h"
#include "gui/uAplicacion.h"
#include "gui/uHtmlHelp.h"
#include "platform/rtl/Exceptions.h"

#include <QAction>
#include <QChildEvent>
#include <QFile>
#include <QLineEdit>
#include <QToolBar>
#include <cerrno>

namespace {

// Certificate files are a few kilobytes; anything far larger is not one.
constexpr qint64 TamanoMaximoCertificado = 1024 * 1024;

// A step of a control's event: its failure goes to the application's handler, which shows it.
template <class F> void Proteger(QObject* aEmisor, F&& aPaso)
{
    try {
        aPaso();
    } catch (const std::exception& e) {
        Aplicacion().HandleException(aEmisor, e);
    }
}

// The password is typed hidden: the grid's editor of the column "CLAVE" echoes it as a password.
class TEditorClaveOculta : public QObject {
public:
    explicit TEditorClaveOculta(TDBGridJw* aGrilla) : QObject(aGrilla), FGrilla(aGrilla) {}

protected:
    bool eventFilter(QObject*, QEvent* aEvento) override
    {
        if (aEvento->type() != QEvent::ChildPolished)
            return false;
        auto* editor = qobject_cast<QLineEdit*>(static_cast<QChildEvent*>(aEvento)->child());
        const TField* f = FGrilla->Modelo()->FieldOfColumn(FGrilla->currentIndex().column());
        if (editor && f && f->FieldName().compare(QLatin1String("CLAVE"), Qt::CaseInsensitive) == 0)
            editor->setEchoMode(QLineEdit::Password);
        return false;
    }

private:
    TDBGridJw* FGrilla;
};

}  // namespace

TAyudaVentana AyudaCertificados(const QString& IdMenu)
{
    static const QStringList menusVentas = {QStringLiteral("2558"), QStringLiteral("2559"), QStringLiteral("2560"),
                                            QStringLiteral("3055")};
    if (menusVentas.contains(IdMenu.trimmed()))
        return {true, 1004241};
    return {false, 12889};
}

TfrmCertificados::TfrmCertificados(QWidget* aOwner, TCB4DatabaseJW_SQL* aDatabase,
                                   TdmCertificados::TListaUsuarios aUsuarios)
    : TfrmAncestroProcesoERP(aOwner), FDm(std::make_unique<TdmCertificados>(aDatabase, std::move(aUsuarios)))
{
    setObjectName(QStringLiteral("frmCertificados"));
    setWindowTitle(QStringLiteral("Certificados"));
}

TfrmCertificados::~TfrmCertificados()
{
    if (FGrilla)
        FGrilla->SetDataSource(nullptr);
}

void TfrmCertificados::FormCreate()
{
    TfrmAncestroProcesoERP::FormCreate();
    FFuente = std::make_unique<TDataSource>(&FDm->dstCertificados());
    FGrilla = new TDBGridJw(this);
    FGrilla->setObjectName(QStringLiteral("grdCertificados"));
    FGrilla->SetDataSource(FFuente.get());
    for (const char* campo : {"LoadCert", "CUIT_ENVIO"})
        FGrilla->Column(QString::fromLatin1(campo));
    for (const char* campo : {"LoadCert", "PUBLICADOA", "FECHA_DES", "FECHA_HAS"})
        FGrilla->Column(QString::fromLatin1(campo)).ReadOnly = true;
    setCentralWidget(FGrilla);
    FGrilla->viewport()->installEventFilter(new TEditorClaveOculta(FGrilla));
    resize(900, 360);

    connect(FGrilla, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        const TField* f = FGrilla->Modelo()->FieldOfColumn(i.column());
        if (f && f->FieldName() == QStringLiteral("LoadCert"))
            Proteger(this, [this] { CargarCertificado(); });
    });
}

void TfrmCertificados::actAyudaExecute() { Ayuda(); }

void TfrmCertificados::FormShow()
{
    TfrmAncestroProcesoERP::FormShow();
    FDm->ConsultarCertificados();
    actBuscar->setVisible(false);
    // The holder's name is the longest text of a row.
    for (int c = 0; c < FGrilla->Modelo()->columnCount(); ++c)
        if (const TField* f = FGrilla->Modelo()->FieldOfColumn(c); f && f->FieldName() == QStringLiteral("PUBLICADOA"))
            FGrilla->setColumnWidth(c, 220);
}

TEstadoMaestro TfrmCertificados::Maestro() const
{
    const TDataSet& t = FDm->dstCertificados();
    TEstadoMaestro m;
    m.Existe = true;
    m.Abierto = t.Active();
    m.Bof = t.Bof();
    m.Eof = t.Eof();
    m.Vacio = t.IsEmpty();
    m.Editando = t.State() == dsEdit || t.State() == dsInsert;
    return m;
}

void TfrmCertificados::AceptarDatos()
{
    TDataSet& t = FDm->dstCertificados();
    if (t.State() == dsEdit || t.State() == dsInsert)
        t.Post();
}

void TfrmCertificados::CancelarDatos()
{
    TDataSet& t = FDm->dstCertificados();
    if (t.State() == dsEdit || t.State() == dsInsert)
        t.Cancel();
}

// The base form's sequences run these steps: Eliminar after its question was answered "Sí".
void TfrmCertificados::NuevoRegistro()
{
    if (FDm->dstCertificados().Active())
        FDm->dstCertificados().Append();
}

void TfrmCertificados::actEditarExecute(QObject* Sender)
{
    if (FDm->dstCertificados().Active() && !FDm->dstCertificados().IsEmpty())
        FDm->dstCertificados().Edit();
    TfrmAncestroProcesoERP::actEditarExecute(Sender);
}

void TfrmCertificados::RefrescarDatos() { FDm->ConsultarCertificados(); }

void TfrmCertificados::EliminarRegistro()
{
    if (FDm->dstCertificados().Active() && !FDm->dstCertificados().IsEmpty())
        FDm->dstCertificados().Delete();
}

void TfrmCertificados::IrAlPrimero() { FDm->dstCertificados().First(); }

void TfrmCertificados::IrAlUltimo() { FDm->dstCertificados().Last(); }

QString TfrmCertificados::ElegirConDialogo()
{
    TOpenDialogJw dialogo(this);
    dialogo.Filter = QStringLiteral("Certificados PFX (*.pfx)|*.pfx|Certificados CER (*.cer)|*.cer");
    dialogo.FilterIndex = 1;
    dialogo.DefaultExt = QStringLiteral("pfx");
    dialogo.Options |= ofFileMustExist;
    return dialogo.Execute(this) ? dialogo.FileName : QString();
}

void TfrmCertificados::CargarCertificado()
{
    const QString archivo = ElegirArchivo ? ElegirArchivo() : ElegirConDialogo();
    if (archivo.isEmpty())
        return;
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("No se puede leer el archivo %1: %2").arg(archivo, MotivoFallaArchivo(f, errno)));
    if (f.size() > TamanoMaximoCertificado)
        throw Exception(QStringLiteral("El archivo %1 no es un certificado.").arg(archivo));
    FDm->CargarCertificado(f.readAll());
    SetModoEdit(true);
}

void TfrmCertificados::Ayuda()
{
    const TAyudaVentana a = AyudaCertificados(HayInicializacion() ? Inicializacion().Logueo().IdMenu : QString());
    const QString archivo = ArchivoAyuda ? ArchivoAyuda(a.Ventas) : Aplicacion().HelpFile;
    HtmlHelpContext(a.Contexto, archivo, this);
}
