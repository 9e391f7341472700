#include "printing/ventanas/uPrntSelection.h"

#include "printing/ventanas/uVistaPaginas.h"

#include "controls/uControlesEntorno.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/print/Printers.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRadioButton>

// ---- The selection --------------------------------------------------------------------------------------------

bool TSeleccionPaginas::Contiene(int aPagina) const
{
    for (const auto& [a, b] : Rangos)
        if (aPagina == a || (b >= a && aPagina >= a && aPagina <= b))
            return true;
    return false;
}

bool LeerSeleccionPaginas(const QString& aTexto, TSeleccionPaginas& aSeleccion)
{
    aSeleccion = {};
    for (QChar c : aTexto)
        if (!(c >= u'0' && c <= u'9') && c != u',' && c != u'-')
            return false;
    for (const QString& item : aTexto.split(u',')) {
        if (item.isEmpty())
            continue;
        const QStringList numeros = item.split(u'-');
        QList<qint64> valores;
        for (const QString& n : numeros) {
            bool ok = false;
            const qint64 v = n.toLongLong(&ok);
            if (n.isEmpty() || !ok || n.size() > 12)
                return false;
            valores << v;
        }
        if (valores.size() == 1)
            aSeleccion.Rangos << qMakePair(valores[0], valores[0]);
        for (qsizetype i = 1; i < valores.size(); ++i)
            aSeleccion.Rangos << qMakePair(valores[i - 1], valores[i]);
    }
    return true;
}

QList<int> PaginasSeleccionadas(const TSeleccionPaginas& aSeleccion, int aCantidad)
{
    QList<int> out;
    for (int p = 1; p <= aCantidad; ++p)
        if (aSeleccion.Contiene(p))
            out << p;
    return out;
}

// ---- Outputs ------------------------------------------------------------------------------------------------------

struct TSalidaImpresora::Datos {
    QString Impresora;
    QString Titulo;
    QBuffer Buffer;
    std::unique_ptr<QPdfWriter> Writer;
    std::unique_ptr<QPainter> Painter;
    bool Primera = true;
};

TSalidaImpresora::TSalidaImpresora(const QString& aImpresora) : D(std::make_unique<Datos>())
{
    D->Impresora = aImpresora;
}

TSalidaImpresora::~TSalidaImpresora() { Abortar(); }

void TSalidaImpresora::Comenzar(const QString& aTitulo, const TAlmacenPaginas& aPaginas)
{
    if (D->Impresora.isEmpty())
        throw EPrintError(QStringLiteral("No hay ninguna impresora disponible para imprimir \"%1\"").arg(aTitulo));
    D->Titulo = aTitulo;
    print::MediaInfo media;
    QPageSize pagina(QPageSize::A4);
    if (print::DefaultMedia(D->Impresora, media))
        pagina =
            QPageSize(QSizeF(media.WidthMm, media.LengthMm), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    const int resolucion = print::Resolution(D->Impresora) > 0 ? print::Resolution(D->Impresora) : 300;
    D->Buffer.open(QIODevice::WriteOnly);
    D->Writer = std::make_unique<QPdfWriter>(&D->Buffer);
    D->Writer->setTitle(aTitulo);
    D->Writer->setCreator(QStringLiteral("ovln"));
    D->Writer->setResolution(resolucion);
    D->Writer->setPageLayout(
        QPageLayout(pagina, aPaginas.Orientation() == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                    QMarginsF(0, 0, 0, 0)));
    D->Primera = true;
}

void TSalidaImpresora::Pagina(int, const QPicture& aPagina)
{
    if (!D->Writer)
        return;
    if (!D->Primera)
        D->Writer->newPage();
    if (!D->Painter)
        D->Painter = std::make_unique<QPainter>(D->Writer.get());
    D->Primera = false;
    const QRect origen = aPagina.boundingRect();
    QPainter& p = *D->Painter;
    p.save();
    if (origen.width() > 0 && origen.height() > 0)
        p.scale(double(D->Writer->width()) / origen.width(), double(D->Writer->height()) / origen.height());
    p.drawPicture(0, 0, aPagina);
    p.restore();
}

void TSalidaImpresora::Terminar()
{
    if (!D->Writer)
        return;
    const bool ok = D->Painter ? D->Painter->end() : false;
    D->Painter.reset();
    D->Writer.reset();
    const QByteArray pdf = D->Buffer.data();
    D->Buffer.close();
    if (!ok || pdf.isEmpty())
        throw EPrintError(
            QStringLiteral("No se pudo preparar el trabajo \"%1\" para la impresora %2").arg(D->Titulo, D->Impresora));
    FTrabajo = print::SubmitJob(D->Impresora, D->Titulo, pdf, print::JobFormat::Pdf);
}

void TSalidaImpresora::Abortar()
{
    if (D->Painter)
        D->Painter->end();
    D->Painter.reset();
    D->Writer.reset();
    if (D->Buffer.isOpen())
        D->Buffer.close();
}

namespace {
TFabricaSalidaPaginas& Fabrica()
{
    static TFabricaSalidaPaginas f;
    return f;
}
}  // namespace

std::unique_ptr<ISalidaPaginas> CrearSalidaPaginas(const QString& aImpresora)
{
    if (Fabrica())
        return Fabrica()(aImpresora);
    return std::make_unique<TSalidaImpresora>(aImpresora);
}

void SetFabricaSalidaPaginas(TFabricaSalidaPaginas aFabrica) { Fabrica() = std::move(aFabrica); }

int ImprimirPaginasEn(const TAlmacenPaginas& aAlmacen, const QList<int>& aPaginas, ISalidaPaginas& aSalida,
                      const QString& aTitulo)
{
    int impresas = 0;
    try {
        aSalida.Comenzar(aTitulo, aAlmacen);
        for (int p : aPaginas) {
            if (p < 1 || p > aAlmacen.PageCount())
                continue;
            QCoreApplication::processEvents();
            aSalida.Pagina(p, aAlmacen.Page(p));
            ++impresas;
            if (aAlmacen.Cancelled())
                break;
        }
        if (impresas > 0)
            aSalida.Terminar();
        else
            aSalida.Abortar();
    } catch (...) {
        aSalida.Abortar();
        throw;
    }
    return impresas;
}

// ---- The dialog ---------------------------------------------------------------------------------------------------

TFrmPrint::TFrmPrint(QWidget* aOwner) : QDialog(aOwner)
{
    setObjectName(QStringLiteral("FrmPrint"));
    setWindowTitle(QStringLiteral("Imprimir"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(335, 191);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(0, 0, 335, 150);
    auto* grupo = new QGroupBox(QStringLiteral(" Intervalo de páginas "), panel);
    grupo->setObjectName(QStringLiteral("GroupBox1"));
    grupo->setGeometry(8, 6, 319, 138);
    RB_Todos = new QRadioButton(QStringLiteral("&Todo"), grupo);
    RB_Todos->setObjectName(QStringLiteral("RB_Todos"));
    RB_Todos->setGeometry(12, 22, 200, 18);
    RB_Todos->setChecked(true);
    RB_PagAct = new QRadioButton(QStringLiteral("Página actua&I"), grupo);
    RB_PagAct->setObjectName(QStringLiteral("RB_PagAct"));
    RB_PagAct->setGeometry(12, 44, 200, 18);
    RB_SelPag = new QRadioButton(QStringLiteral("Págin&as :"), grupo);
    RB_SelPag->setObjectName(QStringLiteral("RB_SelPag"));
    RB_SelPag->setGeometry(12, 66, 90, 18);
    EPages = new QLineEdit(grupo);
    EPages->setObjectName(QStringLiteral("EPages"));
    EPages->setGeometry(104, 64, 200, 21);
    EPages->setEnabled(false);
    auto* ayuda = new QLabel(
        QStringLiteral("Escriba números de página e intervalos separados por comas, Ejemplo: 1,3,5-12,14"), grupo);
    ayuda->setWordWrap(true);
    ayuda->setGeometry(12, 92, 295, 36);
    Button1 = new QPushButton(QStringLiteral("&Aceptar"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(168, 156, 75, 25);
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(252, 156, 75, 25);
    Button2->setAutoDefault(false);

    for (QRadioButton* rb : {RB_Todos, RB_PagAct, RB_SelPag})
        connect(rb, &QRadioButton::clicked, this, [this, rb] { RadioClick(rb); });
    connect(Button1, &QPushButton::clicked, this, &TFrmPrint::Aceptar);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget* w : std::initializer_list<QWidget*>{RB_Todos, RB_PagAct, EPages, Button1})
        w->installEventFilter(this);
}

TFrmPrint::~TFrmPrint() = default;

void TFrmPrint::Imprimir(TVistaPaginas* QRPrev)
{
    QRPreview = QRPrev;
    EjecutarDialogo(*this);
}

void TFrmPrint::RadioClick(QRadioButton* aBoton)
{
    EPages->setEnabled(aBoton == RB_SelPag);
    if (aBoton == RB_SelPag)
        EPages->setFocus(Qt::OtherFocusReason);
    Opcion = aBoton == RB_Todos ? 1 : aBoton == RB_PagAct ? 2 : 3;
}

bool TFrmPrint::eventFilter(QObject* aObjeto, QEvent* aEvento)
{
    if (aEvento->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(aEvento)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            Button1->click();
            return true;
        }
    }
    return QDialog::eventFilter(aObjeto, aEvento);
}

void TFrmPrint::Aceptar()
{
    if (!QRPreview || !QRPreview->QRPrinter())
        return;
    TAlmacenPaginas& almacen = *QRPreview->QRPrinter();
    switch (Opcion) {
    case 1:
        try {
            // The preview's own printer: every page.
            QList<int> todas;
            for (int p = 1; p <= almacen.PageCount(); ++p)
                todas << p;
            auto salida = CrearSalidaPaginas(Printer().PrinterName());
            ImprimirPaginasEn(almacen, todas, *salida, QRPreview->Titulo());
        } catch (const std::exception& e) {
            ManagedLog().Write(ltError, QStringLiteral("TFrmPrint.Imprimir: %1").arg(QString::fromUtf8(e.what())));
            KolvyMessageBox(QString::fromUtf8(e.what()), QStringLiteral("Imprimir"), 0x10);
            return;
        }
        accept();
        return;
    case 2:
        if (ImprimirPaginas(QString::number(QRPreview->PageNumber())))
            accept();
        return;
    default:
        if (EPages->text().trimmed().isEmpty()) {
            KolvyMessageBox(MensajeSinPaginas, QStringLiteral("Imprimir"), 0x30);
            return;
        }
        if (ImprimirPaginas(EPages->text()))
            accept();
        return;
    }
}

bool TFrmPrint::ImprimirPaginas(const QString& S)
{
    TSeleccionPaginas seleccion;
    if (!LeerSeleccionPaginas(S, seleccion)) {
        KolvyMessageBox(MensajeSecuenciaPaginas, QStringLiteral("Imprimir"), 0x30);
        return false;
    }
    TAlmacenPaginas& almacen = *QRPreview->QRPrinter();
    const QList<int> paginas =
        Opcion == 2 ? QList<int>{S.toInt()} : PaginasSeleccionadas(seleccion, almacen.PageCount());
    Printer().SetPrinterIndex(-1);
    int impresas = 0;
    try {
        auto salida = CrearSalidaPaginas(Printer().PrinterName());
        impresas = ImprimirPaginasEn(almacen, paginas, *salida, QRPreview->Titulo());
    } catch (const std::exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TFrmPrint.ImprimirPaginas: %1").arg(QString::fromUtf8(e.what())));
        KolvyMessageBox(MensajeSeleccionPaginas + QStringLiteral("\n") + QString::fromUtf8(e.what()),
                        QStringLiteral("Imprimir"), 0x10);
        return false;
    }
    if (impresas == 0)
        KolvyMessageBox(MensajeSeleccionPaginas, QStringLiteral("Imprimir"), 0x30);
    return true;
}
