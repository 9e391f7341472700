/*
 * Records a document page by page and shows it in a preview window with page moves, zoom and
 * printing. The destination class at the end owns the window, the window owns the page store, and
 * the view holds just a raw pointer to that store, so the view has to be detached or redirected
 * before a store is freed. A document runs through BeginDoc, NewPage for each further page, and
 * Execute, which ends it and shows it modally. Free functions hold the rules for zoom entries and
 * page keys, and the window's handlers apply their results to the view.
 */
#include "printing/ventanas/UCWPrntDestPrvJw.h"

#include "printing/ventanas/uPrntSelection.h"
#include "printing/ventanas/uVistaPaginas.h"

#include "controls/uControlesEntorno.h"
#include "foundation/uQxWriteToLog.h"
#include "forms/uQxRepositoryImages.h"
#include "forms/uShortcutToTextJW.h"
#include "gui/uKolvyMessageBox.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

// ---- Rules --------------------------------------------------------------------------------------------------------

QStringList EntradasZoom()
{
    QStringList out;
    // The six percentages take positions 0 to 5, which is what makes ZoomAjustar 6 and ZoomAncho
    // 7; adding or removing one means changing both constants. ZoomDeEntrada and SetZoom also rely
    // on the form number, space, percent sign.
    for (int z : {200, 150, 100, 75, 50, 25})
        out << QString::number(z) + QStringLiteral(" %");
    out << QStringLiteral("Ajustar para Entrar") << QStringLiteral("Ajustar al Ancho");
    return out;
}

int ZoomDeEntrada(int aIndice, const QString& aTexto, int aCalculado, int aAnterior)
{
    int z = aAnterior;
    if (aIndice == ZoomAjustar || aIndice == ZoomAncho) {
        z = aCalculado;
    } else {
        bool ok = false;
        // Takes what stands before the first space, so "75 %" gives 75. If that is not a number,
        // the previous zoom stays.
        const int leido = aTexto.section(u' ', 0, 0).toInt(&ok);
        if (ok)
            z = leido;
    }
    // The limits also apply to calculated zooms: a fit of 12 becomes 25 and a width of 340 becomes
    // 200.
    return std::clamp(z, ZoomMinimo, ZoomMaximo);
}

int PaginaDeTecla(int aTecla, const QString& aTexto, int aPaginas)
{
    bool ok = false;
    const int n = aTexto.trimmed().toInt(&ok);
    switch (aTecla) {
    case Qt::Key_Home:
        // An empty document has no page 1, so the result is 0; Key_End reaches the same 0 through
        // aPaginas.
        return aPaginas > 0 ? 1 : 0;
    case Qt::Key_End:
        return aPaginas;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ok && n > 0 && n <= aPaginas ? n : 0;
    case Qt::Key_PageUp:
        // The target page is what has to exist, not the number typed. With 5 pages, "6" goes to 5,
        // while "7" and "1" go nowhere.
        return ok && n >= 2 && n - 1 <= aPaginas ? n - 1 : 0;
    case Qt::Key_PageDown:
        // "0" is accepted and leads to page 1; on the last page, "5" of 5, the result is 0.
        return ok && n >= 0 && n + 1 <= aPaginas ? n + 1 : 0;
    default:
        return 0;
    }
}

namespace {

// The Spanish names of the keys of the page moves, as the system names them.
std::optional<QKeyCombination> AtajoDeNombre(const QString& aNombre)
{
    static const QList<QPair<QString, Qt::Key>> nombres = {{QStringLiteral("Inicio"), Qt::Key_Home},
                                                           {QStringLiteral("Re Pág"), Qt::Key_PageUp},
                                                           {QStringLiteral("Av Pág"), Qt::Key_PageDown},
                                                           {QStringLiteral("Fin"), Qt::Key_End}};
    // These four names are tried first, ignoring case, so "fin" gives Key_End; any other text goes
    // to the general converter.
    for (const auto& [n, k] : nombres)
        if (n.compare(aNombre, Qt::CaseInsensitive) == 0)
            return QKeyCombination(k);
    return TextToShortCut(aNombre);
}

QIcon Icono(TImageEnum aImagen)
{
    try {
        return QxRepositoryImages().CreateIcon(aImagen, is16p);
    } catch (const std::exception&) {
        // A failed icon leaves the button blank but still usable, instead of stopping the
        // construction of the window.
        return QIcon();
    }
}

// The keys that the page box takes for itself. eventFilter passes just these to TeclaPagina, so a
// key handled there must be listed here too.
bool EsTeclaCaja(int k)
{
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---- The window ---------------------------------------------------------------------------------------------------

TfrmPrntDestPrvJw::TfrmPrntDestPrvJw(QWidget* aOwner) : QDialog(aOwner)
{
    setObjectName(QStringLiteral("frmPrntDestPrvJw"));
    setWindowTitle(QStringLiteral("Presentación Preliminar"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    resize(732, 541);

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);

    // Menu.
    auto* menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* archivo = menu->addMenu(QStringLiteral("&Archivo"));
    Imprimir1 = archivo->addAction(QStringLiteral("&Imprimir"));
    Imprimir1->setObjectName(QStringLiteral("Imprimir1"));
    Imprimir1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    c1 = archivo->addAction(QStringLiteral("&Cerrar"));
    c1->setObjectName(QStringLiteral("c1"));
    c1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    QMenu* buscar = menu->addMenu(QStringLiteral("&Buscar"));
    Primero1 = buscar->addAction(QStringLiteral("&Primero"));
    Anterior1 = buscar->addAction(QStringLiteral("&Anterior"));
    Siguiente1 = buscar->addAction(QStringLiteral("&Siguiente"));
    Ultimo1 = buscar->addAction(QStringLiteral("Último"));
    const QList<QPair<QAction*, QString>> atajos = {{Primero1, QStringLiteral("Inicio")},
                                                    {Anterior1, QStringLiteral("Re Pág")},
                                                    {Siguiente1, QStringLiteral("Av Pág")},
                                                    {Ultimo1, QStringLiteral("Fin")}};
    for (const auto& [accion, nombre] : atajos)
        if (const auto atajo = AtajoDeNombre(nombre))
            accion->setShortcut(QKeySequence(*atajo));
    Zoom1 = menu->addAction(QStringLiteral("&Zoom"));
    Zoom1->setObjectName(QStringLiteral("Zoom1"));
    Zoom1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    capa->setMenuBar(menu);

    // Tool bar.
    auto* barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("ToolBar1"));
    barra->setIconSize(QSize(16, 16));
    barra->setAutoFillBackground(true);
    QPalette pb = barra->palette();
    pb.setColor(QPalette::Window, Qt::white);
    barra->setPalette(pb);
    ToolButton4 = barra->addAction(Icono(ieActPrint), QString());
    ToolButton4->setToolTip(QStringLiteral("Imprimir (Ctrl + I)"));
    barra->addSeparator();
    PrimerButton = barra->addAction(Icono(ieNavFirst), QString());
    PrimerButton->setToolTip(QStringLiteral("Primera Página  (Inicio)"));
    AnteriorButton = barra->addAction(Icono(ieNavPrev), QString());
    AnteriorButton->setToolTip(QStringLiteral("Página Anterior  (Re Pág)"));
    SiguienteButton = barra->addAction(Icono(ieNavNext), QString());
    SiguienteButton->setToolTip(QStringLiteral("Página Siguiente (Av Pág)"));
    UltimoButton = barra->addAction(Icono(ieNavLast), QString());
    UltimoButton->setToolTip(QStringLiteral("Última Página  (Fin)"));
    barra->addSeparator();
    auto* etiquetaZoom = new QLabel(QStringLiteral("&Zoom "), barra);
    etiquetaZoom->setToolTip(QStringLiteral("Zoom (Ctrl + Z)"));
    barra->addWidget(etiquetaZoom);
    ComboSizeZoom = new QComboBox(barra);
    ComboSizeZoom->setObjectName(QStringLiteral("ComboSizeZoom"));
    ComboSizeZoom->setToolTip(QStringLiteral("Valor del Zoom"));
    ComboSizeZoom->setFixedWidth(126);
    ComboSizeZoom->addItems(EntradasZoom());
    // Selected before the signal is connected, because ZoomCambiado uses QRPreview1, which does
    // not exist yet at this point.
    ComboSizeZoom->setCurrentIndex(ZoomAjustar);
    etiquetaZoom->setBuddy(ComboSizeZoom);
    barra->addWidget(ComboSizeZoom);
    barra->addSeparator();
    auto* etiquetaPagina = new QLabel(QStringLiteral("&Página "), barra);
    barra->addWidget(etiquetaPagina);
    NumberPage = new QLineEdit(barra);
    NumberPage->setObjectName(QStringLiteral("NumberPage"));
    NumberPage->setToolTip(QStringLiteral("Número de Página"));
    NumberPage->setFixedWidth(42);
    etiquetaPagina->setBuddy(NumberPage);
    barra->addWidget(NumberPage);
    barra->addSeparator();
    btnCerrar = new QPushButton(QStringLiteral("Cerrar"), barra);
    btnCerrar->setObjectName(QStringLiteral("btnCerrar"));
    // Push buttons in a QDialog are auto-default, so an Enter that no other widget consumes could
    // otherwise close the window.
    btnCerrar->setAutoDefault(false);
    barra->addWidget(btnCerrar);
    capa->addWidget(barra);

    QRPreview1 = new TVistaPaginas(this);
    capa->addWidget(QRPreview1, 1);

    connect(ToolButton4, &QAction::triggered, this, &TfrmPrntDestPrvJw::Imprimir);
    connect(Imprimir1, &QAction::triggered, this, &TfrmPrntDestPrvJw::Imprimir);
    connect(c1, &QAction::triggered, this, &QDialog::reject);
    connect(btnCerrar, &QPushButton::clicked, this, &QDialog::reject);
    // Each page move has a tool button and a menu entry, both tied to the same method; the
    // keyboard shortcut belongs to the menu entry alone.
    for (QAction* a : {PrimerButton, Primero1})
        connect(a, &QAction::triggered, this, &TfrmPrntDestPrvJw::FirstPage);
    for (QAction* a : {AnteriorButton, Anterior1})
        connect(a, &QAction::triggered, this, &TfrmPrntDestPrvJw::PrevPage);
    for (QAction* a : {SiguienteButton, Siguiente1})
        connect(a, &QAction::triggered, this, &TfrmPrntDestPrvJw::NextPage);
    for (QAction* a : {UltimoButton, Ultimo1})
        connect(a, &QAction::triggered, this, &TfrmPrntDestPrvJw::LastPage);
    connect(Zoom1, &QAction::triggered, this, [this] {
        ComboSizeZoom->setFocus(Qt::ShortcutFocusReason);
        ComboSizeZoom->showPopup();
    });
    connect(ComboSizeZoom, &QComboBox::currentIndexChanged, this, &TfrmPrntDestPrvJw::ZoomCambiado);
    // The filter lets the window see the keys of both controls before they do, which page moves
    // from the box and the return of focus from the zoom list depend on.
    NumberPage->installEventFilter(this);
    ComboSizeZoom->installEventFilter(this);
}

TfrmPrntDestPrvJw::~TfrmPrntDestPrvJw()
{
    // The child widgets outlive this body, since the QObject base deletes them later. The flag
    // stops zoom handling from here on, and the view drops its pointer before the store it refers
    // to is freed.
    FDestruyendo = true;
    QRPreview1->SetQRPrinter(nullptr);
    FQRPrinter.reset();
}

TAlmacenPaginas* TfrmPrntDestPrvJw::QRPrinter()
{
    if (!FQRPrinter) {
        FQRPrinter = std::make_unique<TAlmacenPaginas>();
        // The orientation is copied once, at creation; a later change in the printer object does
        // not reach an existing store through here.
        FQRPrinter->SetOrientation(Printer().Orientation());
    }
    return FQRPrinter.get();
}

void TfrmPrntDestPrvJw::SetQRPrinter(std::unique_ptr<TAlmacenPaginas> aValue)
{
    // The view follows the change if it was showing the current store, or if neither had one. This
    // has to come before the move below, which frees the old store and empties aValue.
    if (QRPreview1->QRPrinter() == FQRPrinter.get())
        QRPreview1->SetQRPrinter(aValue.get());
    FQRPrinter = std::move(aValue);
}

void TfrmPrntDestPrvJw::IrA(int aPagina)
{
    QRPreview1->SetPageNumber(aPagina);
    // The box is filled from the view, not from aPagina, so it shows the page the view really
    // holds after a request such as 0 from PrevPage on page 1.
    NumberPage->setText(QString::number(QRPreview1->PageNumber()));
}

void TfrmPrntDestPrvJw::FirstPage() { IrA(1); }

void TfrmPrntDestPrvJw::LastPage()
{
    if (QRPreview1->QRPrinter())
        IrA(QRPreview1->QRPrinter()->PageCount());
}

void TfrmPrntDestPrvJw::NextPage() { IrA(QRPreview1->PageNumber() + 1); }

void TfrmPrntDestPrvJw::PrevPage() { IrA(QRPreview1->PageNumber() - 1); }

void TfrmPrntDestPrvJw::ZoomCambiado(int aIndice)
{
    // A combo box reports index -1 when it has no current entry.
    if (FDestruyendo || aIndice < 0)
        return;
    // Read before the reset to 100 on the next line; otherwise the fallback for an unreadable
    // entry would be 100 instead of the zoom in use.
    const int anterior = QRPreview1->Zoom();
    QRPreview1->SetZoom(100);
    int calculado = anterior;
    if (aIndice == ZoomAjustar) {
        QRPreview1->SetZoomState(zsFit);
        QRPreview1->ZoomToFit();
        calculado = QRPreview1->Zoom();
    } else if (aIndice == ZoomAncho) {
        QRPreview1->SetZoomState(zsWidth);
        QRPreview1->ZoomToWidth();
        calculado = QRPreview1->Zoom();
    } else {
        QRPreview1->SetZoomState(zsNormal);
    }
    // For the fit and width entries the view has already set its own zoom; it is set again here so
    // that the limits of ZoomDeEntrada apply to it as well.
    QRPreview1->SetZoom(ZoomDeEntrada(aIndice, ComboSizeZoom->itemText(aIndice), calculado, anterior));
    QRPreview1->UpdateZoom();
}

void TfrmPrntDestPrvJw::resizeEvent(QResizeEvent* aEvento)
{
    QDialog::resizeEvent(aEvento);
    // QRPreview1 is null until the constructor creates it. The combo box is created earlier, so
    // this test covers its use below too.
    if (FDestruyendo || !QRPreview1)
        return;
    const int i = ComboSizeZoom->currentIndex();
    // Fit and width depend on the size of the window and must be calculated again; a fixed
    // percentage stays as it is and needs just the refresh.
    if (i == ZoomAjustar || i == ZoomAncho)
        ZoomCambiado(i);
    else
        QRPreview1->UpdateZoom();
}

void TfrmPrntDestPrvJw::showEvent(QShowEvent* aEvento)
{
    QDialog::showEvent(aEvento);
    // The navigation keys are handled through the filter on this box, so they work as soon as the
    // window opens.
    NumberPage->setFocus(Qt::OtherFocusReason);
}

void TfrmPrntDestPrvJw::closeEvent(QCloseEvent* aEvento)
{
    if (FQRPrinter)
        FQRPrinter->SetShowingPreview(false);
    QDialog::closeEvent(aEvento);
}

void TfrmPrntDestPrvJw::done(int aResultado)
{
    // Escape, the Cerrar button and the menu entry all call reject, which ends here, so the store
    // stops being marked as on show on those paths too.
    if (FQRPrinter)
        FQRPrinter->SetShowingPreview(false);
    QDialog::done(aResultado);
}

// Handles a key of the page box. Every branch returns true, so the line edit never acts on the key
// itself, even when there is no page to go to.
bool TfrmPrntDestPrvJw::TeclaPagina(int aTecla)
{
    QScrollBar* h = QRPreview1->horizontalScrollBar();
    QScrollBar* v = QRPreview1->verticalScrollBar();
    switch (aTecla) {
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // setValue keeps within the range of the scroll bar, so a step of 100 to the left from 60
        // stops at 0.
        h->setValue(h->value() + (aTecla == Qt::Key_Left ? -100 : 100));
        NumberPage->setCursorPosition(1);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        v->setValue(v->value() + (aTecla == Qt::Key_Up ? -100 : 100));
        NumberPage->setCursorPosition(1);
        return true;
    default: {
        // With no store the count is 0, and PaginaDeTecla then answers 0 for every key, so nothing
        // moves.
        const int paginas = QRPreview1->QRPrinter() ? QRPreview1->QRPrinter()->PageCount() : 0;
        // The move starts from the text in the box, not from the page on show: typing 4 while page
        // 1 is visible and pressing Page Down goes to page 5.
        const int destino = PaginaDeTecla(aTecla, NumberPage->text(), paginas);
        if (destino > 0)
            IrA(destino);
        return true;
    }
    }
}

bool TfrmPrntDestPrvJw::eventFilter(QObject* aObjeto, QEvent* aEvento)
{
    if (aObjeto == NumberPage) {
        // Qt asks with ShortcutOverride before it fires a shortcut. Accepting it makes Home, End,
        // Page Up and Page Down arrive as ordinary key presses here instead of triggering the menu
        // entries that use them.
        if (aEvento->type() == QEvent::ShortcutOverride && EsTeclaCaja(static_cast<QKeyEvent*>(aEvento)->key())) {
            aEvento->accept();
            return true;
        }
        if (aEvento->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(aEvento);
            // Keys of the numeric keypad, such as its Enter, carry KeypadModifier and must count
            // as unmodified. Combinations with Shift or Ctrl go on to the line edit for normal
            // editing.
            if (k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier)
                if (EsTeclaCaja(k->key()))
                    return TeclaPagina(k->key());
        }
    } else if (aObjeto == ComboSizeZoom && aEvento->type() == QEvent::KeyRelease) {
        const int k = static_cast<QKeyEvent*>(aEvento)->key();
        // Once the choice is confirmed or dropped, focus returns to the page box so that the page
        // keys work again. The event is still passed on below.
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape)
            NumberPage->setFocus(Qt::OtherFocusReason);
    }
    return QDialog::eventFilter(aObjeto, aEvento);
}

void TfrmPrntDestPrvJw::Preview(bool EsTyp)
{
    if (FQRPrinter)
        QRPreview1->SetQRPrinter(FQRPrinter.get());
    QRPreview1->SetPageNumber(1);
    NumberPage->setText(QStringLiteral("1"));
    // setCurrentIndex signals just a change of index. If the width entry is already selected, the
    // zoom has to be calculated by a direct call, or the new pages would keep the old one.
    if (ComboSizeZoom->currentIndex() == ZoomAncho)
        ZoomCambiado(ZoomAncho);
    else
        ComboSizeZoom->setCurrentIndex(ZoomAncho);
    Imprimir1->setEnabled(!EsTyp);
    ToolButton4->setEnabled(true);
    try {
        if (EsTyp) {
            if (!FQRPrinter) {
                KolvyMessageBox(MensajeSinQRPrinter, windowTitle(), 0x10);
                return;
            }
            // TPrntDestPrvJw::Execute has already ended the document when it gets here, so on that
            // path the store receives EndDoc twice and has to tolerate it.
            FQRPrinter->EndDoc();
            FQRPrinter->SetShowingPreview(true);
            QRPreview1->SetQRPrinter(FQRPrinter.get());
            setWindowState(windowState() | Qt::WindowMaximized);
            EjecutarDialogo(*this);
            // Runs after the modal window has closed. The pages are dropped and the view goes to
            // page 0, so showing the document again means drawing it again.
            FQRPrinter->Cleanup();
            QRPreview1->SetPageNumber(0);
        } else {
            setWindowState(windowState() | Qt::WindowMaximized);
            // show returns at once, so the pages must stay in the store while the user looks at
            // them; hence no Cleanup in this branch.
            show();
        }
    } catch (const std::exception& e) {
        // The detail goes to the log and the user gets a fixed message, unlike Imprimir, which
        // shows the exception's own text.
        ManagedLog().Write(ltError, QStringLiteral("TfrmPrntDestPrvJw.Preview: %1").arg(QString::fromUtf8(e.what())));
        KolvyMessageBox(MensajeErrorPreview, windowTitle(), 0x10);
    }
}

void TfrmPrntDestPrvJw::Imprimir()
{
    try {
        TFrmPrint FrmPrint(this);
        // A title set by TPrntDestPrvJw::Preview is kept; the window caption serves just when
        // there is none.
        if (QRPreview1->Titulo().isEmpty())
            QRPreview1->SetTitulo(windowTitle());
        FrmPrint.Imprimir(QRPreview1);
    } catch (const std::exception& e) {
        // What the log says, the user reads ("No hay ninguna impresora disponible ..." among others).
        ManagedLog().Write(ltError, QStringLiteral("TfrmPrntDestPrvJw.Imprimir: %1").arg(QString::fromUtf8(e.what())));
        KolvyMessageBox(QString::fromUtf8(e.what()), QStringLiteral("Imprimir"), 0x10);
    }
}

// ---- The destination ----------------------------------------------------------------------------------------------

TPrntDestPrvJw::TPrntDestPrvJw()
{
    FPrintingMode = pmScreen;
    FLeftMargin = 7;
}

TPrntDestPrvJw::~TPrntDestPrvJw() = default;

TfrmPrntDestPrvJw& TPrntDestPrvJw::Ventana()
{
    // QRPrinter() goes through here, so even a query such as PixelsPerInch or PaperSize creates
    // the window and its store.
    if (!Ffrm) {
        Ffrm = std::make_unique<TfrmPrntDestPrvJw>();
        FfrmCreated = true;
    }
    return *Ffrm;
}

void TPrntDestPrvJw::Preview(bool EsTyp)
{
    TfrmPrntDestPrvJw& v = Ventana();
    v.QRPreview1->SetTitulo(Title());
    v.Preview(EsTyp);
}

void TPrntDestPrvJw::BeginDoc()
{
    TAlmacenPaginas* p = QRPrinter();
    // The order matters: earlier pages are cleared, the store opens the document, and a page must
    // exist before PrepararCanvas can work on its canvas. The base class is told last.
    p->Cleanup();
    p->BeginDoc();
    p->NewPage();
    // The first page gets its canvas prepared like every later one.
    PrepararCanvas();
    TPrntDestGraphic::BeginDoc();
}

void TPrntDestPrvJw::NewPage()
{
    // The store changes page first so that PrepararCanvas acts on the canvas of the new page and
    // not on that of the previous one.
    QRPrinter()->NewPage();
    PrepararCanvas();
    TPrntDestGraphic::NewPage();
}

void TPrntDestPrvJw::EndDoc() { QRPrinter()->EndDoc(); }

void TPrntDestPrvJw::Execute()
{
    EndDoc();
    // Blocks until the user closes the window, and the pages are gone afterwards; a further
    // Execute needs a new BeginDoc.
    Preview(true);
}

void TPrntDestPrvJw::Abort() { QRPrinter()->AbortDoc(); }

QPainter* TPrntDestPrvJw::Canvas() { return QRPrinter()->Canvas(); }

int TPrntDestPrvJw::TopMargin() { return QRPrinter()->TopWaste(); }

double TPrntDestPrvJw::GetPageHeight()
{
    // Converts millimetres to pixels: 10 / 254 is one inch per 25.4 mm, so a length of 254 mm at
    // 300 pixels per inch gives 3000.
    if (FixedHeight())
        return PixelsPerInch() * QRPrinter()->PaperLengthMm() * 10 / 254;
    return TPrntDestGraphic::GetPageHeight();
}

int TPrntDestPrvJw::NormalTextHeight()
{
    const int h = TPrntDestGraphic::NormalTextHeight();
    // With a fixed height each line is one pixel lower, so 60 lines take 60 pixels less than in
    // the base class.
    return FixedHeight() ? h - 1 : h;
}

int TPrntDestPrvJw::PaperSize() { return QRPrinter()->PaperSize(); }

void TPrntDestPrvJw::SetPaperSize(int aValue) { QRPrinter()->SetPaperSize(aValue); }

int TPrntDestPrvJw::PixelsPerInch() { return QRPrinter()->Resolution(); }

int TPrntDestPrvJw::PrinterIndex() const { return Printer().PrinterIndex(); }

void TPrntDestPrvJw::SetPrinterIndex(int aValue) { QRPrinter()->SetPrinterIndex(aValue); }

int TPrntDestPrvJw::Zoom() { return Ventana().QRPreview1->Zoom(); }

void TPrntDestPrvJw::SetZoom(int aValue)
{
    TfrmPrntDestPrvJw& v = Ventana();
    v.QRPreview1->SetZoom(aValue);
    // Looks for the entry with exactly this text: 75 gives "75 %" at position 3, while 120 gives
    // -1 and leaves the list as it was. If the list stays on fit or width, the next resize
    // calculates the zoom again and replaces this value, and Preview does so too by selecting the
    // width entry.
    const int i = EntradasZoom().indexOf(QString::number(aValue) + QStringLiteral(" %"));
    if (i >= 0 && i < ZoomAjustar) {
        // Without the block, the change of index would call ZoomCambiado, which resets the view to
        // 100 and sets the zoom a second time.
        const QSignalBlocker bloqueo(v.ComboSizeZoom);
        v.ComboSizeZoom->setCurrentIndex(i);
    }
    v.QRPreview1->UpdateZoom();
}

QPaintDevice* TPrntDestPrvJw::MetricsDevice() { return QRPrinter()->MetricsDevice(); }
