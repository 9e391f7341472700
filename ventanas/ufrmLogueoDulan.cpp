#include "ventanas/ufrmLogueoDulan.h"

#include "controls/uColoresTactiles.h"
#include "controls/uContextualActions.h"
#include "controls/uContextualFunctionBar.h"
#include "controls/uDulanImages.h"
#include "controls/uGraphics.h"
#include "controls/uGridScrollWrapper.h"
#include "controls/uQxTouchKeyboard.h"
#include "controls/uSelectableCardListView.h"
#include "environment/uInicializacion.h"
#include "foundation/uLogueoJW.h"
#include "forms/uQxRepositoryImages.h"
#include "ventanas/uLogueoDulanDisposicion.h"
#include "platform/dataset/Fields.h"
#include "platform/dataset/MemData.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace {

// TColor values ($BBGGRR) of the form and the bar's buttons.
constexpr unsigned kColorFormulario = 5000268;  // #4C4C4C
constexpr unsigned kColorDesplazamiento = 7697781;
constexpr unsigned kColorTeclado = 11243650;
constexpr unsigned kColorAtras = 8228250;
constexpr unsigned kColorSalir = 5329293;
constexpr int kAlturaBarra = 54;
constexpr int kAnchoBoton = 84;

const QString kFuente = QStringLiteral("Segoe UI");

// The tile of the textured background: a dark grey with a fine diagonal.
QPixmap Textura()
{
    QPixmap t(8, 8);
    t.fill(QColor(70, 70, 74));
    QPainter p(&t);
    p.setPen(QColor(82, 82, 88));
    p.drawLine(0, 7, 7, 0);
    return t;
}

QLabel* Etiqueta(QWidget* padre, const QString& nombre, const QString& texto, int puntos, const QColor& color)
{
    auto* l = new QLabel(texto, padre);
    l->setObjectName(nombre);
    QFont f(kFuente);
    f.setPointSize(puntos);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

QLineEdit* Edicion(QWidget* padre, const QString& nombre)
{
    auto* e = new QLineEdit(padre);
    e->setObjectName(nombre);
    QFont f(kFuente);
    f.setPointSize(16);
    e->setFont(f);
    e->setContextMenuPolicy(Qt::NoContextMenu);
    return e;
}

QGroupBox* Caja(QWidget* padre, const QString& nombre)
{
    auto* g = new QGroupBox(padre);
    g->setObjectName(nombre);
    g->setFlat(true);
    g->setStyleSheet(QStringLiteral("QGroupBox#%1 { border: none; background: transparent; margin: 0; }").arg(nombre));
    return g;
}

}  // namespace

TfrmLogueoDulan::TfrmLogueoDulan(bool aMostrarTeclado, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), FMostrarTeclado(aMostrarTeclado)
{
    setObjectName(QStringLiteral("frmLogueoDulan"));
    Construir();
}

TfrmLogueoDulan::~TfrmLogueoDulan()
{
    // The keyboard, the scroll wrapper and the cards before the table they show.
    FKeyBoard.reset();
    FScroll.reset();
    FContextualFunctionBar.reset();
    FCompanyGrid.reset();
    if (FEnterPorTabGuardado && HayInicializacion())
        Inicializacion().EnterPorTab = FEnterPorTabAnterior;
}

void TfrmLogueoDulan::Construir()
{
    resize(977, 546);
    QFont f(kFuente);
    f.setPointSize(10);
    setFont(f);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorTactil(kColorFormulario));
    setPalette(pal);

    TexturedBackground = new QLabel(this);
    TexturedBackground->setObjectName(QStringLiteral("TexturedBackground"));
    TexturedBackground->setPixmap(Textura());
    TexturedBackground->hide();

    imgProductLogo = new QLabel(this);
    imgProductLogo->setObjectName(QStringLiteral("imgProductLogo"));
    imgEnterpriseLogo = new QLabel(this);
    imgEnterpriseLogo->setObjectName(QStringLiteral("imgEnterpriseLogo"));
    QxRepositoryImages();  // the program's pictures, the logos among them, are registered
    // The installation's own logo, or nothing (never the stand-in picture of the repository).
    {
        const QString carpeta = HayInicializacion() && Inicializacion().Logueo().LogOnSvr()
                                    ? Inicializacion().Logueo().SystemDir()
                                    : QString();
        const QString archivo = LogoInstalacion(carpeta);
        QPixmap logo;
        if (!archivo.isEmpty() && logo.load(archivo))
            imgProductLogo->setPixmap(logo);
        imgProductLogo->setVisible(!logo.isNull());
    }
    const bool argentina = HayInicializacion() && Inicializacion().Legislacion() == lArg;
    imgEnterpriseLogo->setVisible(argentina);
    if (argentina) {
        try {
            TDulanImages::GetKolvyImage(imgEnterpriseLogo);
        } catch (const Exception&) {
        }
    }
    imgProductLogo->adjustSize();
    imgEnterpriseLogo->adjustSize();

    // The user page.
    grpContainerUser = Caja(this, QStringLiteral("grpContainerUser"));
    grpContainerUser->resize(460, 250);
    lblUser = Etiqueta(grpContainerUser, QStringLiteral("lblUser"), QStringLiteral("Usuario:"), 14, Qt::white);
    lblUser->setGeometry(0, 0, 460, 30);
    edtUser = Edicion(grpContainerUser, QStringLiteral("edtUser"));
    edtUser->setGeometry(0, 32, 460, 44);
    lblPass = Etiqueta(grpContainerUser, QStringLiteral("lblPass"), QStringLiteral("Contraseña:"), 14, Qt::white);
    lblPass->setGeometry(0, 92, 460, 30);
    edtPass = Edicion(grpContainerUser, QStringLiteral("edtPass"));
    edtPass->setEchoMode(QLineEdit::Password);
    edtPass->setGeometry(0, 124, 460, 44);
    lblErrorUser = Etiqueta(grpContainerUser, QStringLiteral("lblErrorUser"),
                            QStringLiteral("Usuario o contraseña inválidos."), 12, QColor(255, 80, 80));
    lblErrorUser->setGeometry(0, 184, 460, 30);
    lblErrorUser->hide();
    edtUser->installEventFilter(this);
    edtPass->installEventFilter(this);
    connect(edtUser, &QLineEdit::textEdited, lblErrorUser, &QWidget::hide);
    connect(edtPass, &QLineEdit::textEdited, lblErrorUser, &QWidget::hide);
    grpContainerUser->hide();

    // The company page.
    grpContainerCompanies = Caja(this, QStringLiteral("grpContainerCompanies"));
    grpContainerCompanies->resize(860, 470);
    lblUserLogued =
        Etiqueta(grpContainerCompanies, QStringLiteral("lblUserLogued"), QStringLiteral("Empresas:"), 16, Qt::white);
    lblUserLogued->setGeometry(0, 0, 860, 36);
    lblInic =
        Etiqueta(grpContainerCompanies, QStringLiteral("lblInic"), QStringLiteral("Inicializando..."), 18, Qt::white);
    lblInic->setGeometry(0, 200, 860, 40);
    lblInic->setAlignment(Qt::AlignCenter);
    lblInic->hide();
    grpCompanyGrid = Caja(grpContainerCompanies, QStringLiteral("grpCompanyGrid"));
    grpCompanyGrid->setGeometry(0, 44, 860, 420);
    grpContainerCompanies->hide();

    FTblCompany = std::make_unique<TMemData>();
    // The ids as long as the logon service's (a company id is never cut).
    FTblCompany->AddField<TStringField>(QStringLiteral("id"), 50);
    FTblCompany->AddField<TStringField>(QStringLiteral("desc"), 50);
    FTblCompany->Open();
    FdsCompany = std::make_unique<TDataSource>(FTblCompany.get());

    FCompanyGrid = TSelectableItemListView::Create<TSelectableCardListView>(grpCompanyGrid);
    std::shared_ptr<ICardGrid> cartas = FCompanyGrid;
    cartas->SetParent(grpCompanyGrid);
    cartas->SetTabOrderControl(0);
    cartas->Fields({QStringLiteral("desc")});
    cartas->SetkeyField(QStringLiteral("id"));
    cartas->SetDatabinding(FdsCompany.get());
    cartas->SetCardWidth(AnchoTarjetaLogueo(grpCompanyGrid->width()));
    cartas->SetOnSelectingItem([this](const QString& k, bool, bool&) { FClaveElegida = k; });
    cartas->SetOnItemSelected([this](QObject*) {
        if (FOnLogCompany)
            FOnLogCompany();
    });

    // The actions and the function bar.
    auto accion = [this](const QString& nombre, const QString& texto) {
        auto* a = new QAction(texto, this);
        a->setObjectName(nombre);
        addAction(a);
        return a;
    };
    // The two arrows ("é" and "ê" of the arrow font) as the arrows themselves.
    actUpScroll = accion(QStringLiteral("actUpScroll"), QStringLiteral("↑"));
    actDownScroll = accion(QStringLiteral("actDownScroll"), QStringLiteral("↓"));
    actTeclado = accion(QStringLiteral("actTeclado"), QStringLiteral("Teclado"));
    actPreview = accion(QStringLiteral("actPreview"), QStringLiteral("Atrás"));
    actPreview->setShortcut(QKeySequence(Qt::Key_Backspace));
    actPreview->setShortcutContext(Qt::WindowShortcut);
    actExit = accion(QStringLiteral("actExit"), QStringLiteral("Salir\r\n(Esc)"));
    connect(actTeclado, &QAction::triggered, this, [this] { MostrarTeclado(); });
    connect(actPreview, &QAction::triggered, this, [this] {
        if (FOnPreview)
            FOnPreview();
    });
    connect(actExit, &QAction::triggered, this, [this] {
        if (FOnExitLog)
            FOnExitLog();
    });

    FContextualFunctionBar = std::make_unique<TContextualFunctionBar>(this);
    FContextualFunctionBar->SetHeight(kAlturaBarra);
    FContextualFunctionBar->SetButtonWidth(kAnchoBoton);
    FContextualFunctionBar->SetAlign(alBottom);
    FContextualFunctionBar->SetStretchButtons(false);
    FScroll = std::make_unique<TCustomGridScrollWrapper>(cartas->InnerControl(), actUpScroll, actDownScroll);
    FScroll->OnVisibleChange = [this](QObject*) { FContextualFunctionBar->ArrangeControls(); };
    FContextualActions = std::make_unique<TContextualActions>();
    const QString flechas = QStringLiteral("Wingdings");
    FContextualActions->Add(actUpScroll, alLeft, kColorDesplazamiento, 0, false, flechas, 0, false);
    FContextualActions->Add(actDownScroll, alLeft, kColorDesplazamiento, 1, false, flechas, 0, false);
    FContextualActions->Add(actTeclado, alLeft, kColorTeclado, 2, true, kFuente, 0, false);
    FContextualActions->Add(actPreview, alRight, kColorAtras, 3, true, kFuente, 0, false);
    FContextualActions->Add(actExit, alRight, kColorSalir, 4, true, kFuente, 0, false);
    FContextualFunctionBar->CreateContextualActions(*FContextualActions);

    FKeyBoard = std::make_unique<TQxTouchKeyboard>(this);
    FKeyBoard->SetBackground(TexturedBackground);
}

std::shared_ptr<ICardGrid> TfrmLogueoDulan::CompanyGrid() const { return FCompanyGrid; }

QString TfrmLogueoDulan::User() const { return edtUser->text(); }

void TfrmLogueoDulan::SetUser(const QString& v) { edtUser->setText(v); }

QString TfrmLogueoDulan::Password() const { return edtPass->text(); }

void TfrmLogueoDulan::SetPassword(const QString& v) { edtPass->setText(v); }

const TCompany* TfrmLogueoDulan::Company() const
{
    QString clave = FCompanyGrid->KeyValue();
    if (clave.isEmpty())
        clave = FClaveElegida;  // a second tap on the selected card takes its mark away, not its choice
    for (const TCompany& c : FCompanyList)
        if (!clave.isEmpty() && c.Id == clave)
            return &c;
    return nullptr;
}

void TfrmLogueoDulan::SetCompany(const TCompany& v)
{
    FCompanyList.append(v);
    FTblCompany->Append();
    FTblCompany->FieldByName(QStringLiteral("id"))->SetAsString(v.Id);
    FTblCompany->FieldByName(QStringLiteral("desc"))->SetAsString(v.Descripcion);
    FTblCompany->Post();
}

void TfrmLogueoDulan::ClearCompanyList()
{
    while (FTblCompany->RecordCount() > 0) {
        FTblCompany->First();
        FTblCompany->Delete();
    }
    FCompanyList.clear();
    FClaveElegida.clear();
}

void TfrmLogueoDulan::SelectCompany(const QString& ACompany)
{
    if (FTblCompany->Locate(QStringLiteral("id"), Variant(ACompany)))
        FCompanyGrid->SetKeyValue(ACompany);
}

void TfrmLogueoDulan::SetNameUserLogued(const QString& v)
{
    lblUserLogued->setText(QStringLiteral("Bienvenido %1").arg(v));
}

bool TfrmLogueoDulan::ShowView()
{
    // The whole screen also where no window manager maximises.
    if (QScreen* pantalla = screen())
        setGeometry(pantalla->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec() == QDialog::Accepted;
}

void TfrmLogueoDulan::InvalidUser(const QString& AError)
{
    lblErrorUser->setText(AError.isEmpty() ? QStringLiteral("Usuario o contraseña inválidos.") : AError);
    lblErrorUser->show();
    edtUser->setFocus();
}

void TfrmLogueoDulan::ShowViewCompanyLog() { AplicarPagina(tvCompany); }

void TfrmLogueoDulan::ShowViewUserLog() { AplicarPagina(tvUser); }

void TfrmLogueoDulan::AplicarPagina(TipoDeVista aVista)
{
    const TPaginaLogueo p = PaginaLogueo(aVista, FEnableUserLog);
    grpContainerUser->setVisible(p.Usuario);
    grpContainerCompanies->setVisible(p.Empresas);
    actPreview->setVisible(p.AtrasVisible);
    actPreview->setEnabled(p.AtrasHabilitado);
    actTeclado->setVisible(p.Teclado);
    if (!p.Desplazamiento) {
        actUpScroll->setVisible(false);
        actDownScroll->setVisible(false);
    } else {
        FScroll->TickEstado();
    }
    lblErrorUser->setVisible(p.Error);
    if (!p.TecladoVisible)
        FKeyBoard->Hide();
    FContextualFunctionBar->ArrangeControls();
    if (aVista == tvUser)
        edtUser->setFocus();
    else
        FCompanyGrid->SetFocus();
}

void TfrmLogueoDulan::SuccessfulLog(bool Value) { done(Value ? QDialog::Accepted : QDialog::Rejected); }

void TfrmLogueoDulan::Inicializando(bool Value)
{
    grpCompanyGrid->setVisible(!Value);
    FContextualFunctionBar->SetVisible(!Value);
    lblUserLogued->setVisible(!Value);
    lblInic->setVisible(Value);
}

void TfrmLogueoDulan::MostrarTeclado()
{
    if (FKeyBoard->Visible()) {
        FKeyBoard->Hide();
        Disponer();
        return;
    }
    edtUser->setFocus();
    FKeyBoard->Show(kt_AlfaNum, AreaTecladoLogueo(mapToGlobal(QPoint(0, 0)), size(), FContextualFunctionBar->Height()));
    Disponer();
}

void TfrmLogueoDulan::tmrWaitTimer()
{
    static const QStringList ciclo = {QStringLiteral("Inicializando."), QStringLiteral("Inicializando.."),
                                      QStringLiteral("Inicializando...")};
    const int i = ciclo.indexOf(lblInic->text());
    lblInic->setText(ciclo.at((i + 1) % ciclo.size()));
}

void TfrmLogueoDulan::Disponer()
{
    grpContainerCompanies->move(PosicionCajaLogueo(size(), grpContainerCompanies->size()));
    imgProductLogo->move(20, 20);
    imgEnterpriseLogo->move(width() - imgEnterpriseLogo->width() - 20, 20);
    if (FKeyBoard->Visible())
        FKeyBoard->ChangeSize(AreaTecladoLogueo(mapToGlobal(QPoint(0, 0)), size(), FContextualFunctionBar->Height()));
    // The keyboard never covers the user and password fields: the box goes above it while it shows.
    grpContainerUser->move(FKeyBoard->Visible()
                               ? PosicionCajaSobreTeclado(size(), grpContainerUser->size(),
                                                          mapFromGlobal(FKeyBoard->Bounds().topLeft()).y())
                               : PosicionCajaLogueo(size(), grpContainerUser->size()));
}

void TfrmLogueoDulan::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    Disponer();
}

void TfrmLogueoDulan::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    AplicarPagina(FView);
    Disponer();
    if (FMostrarTeclado && FView == tvUser && !FKeyBoard->Visible())
        MostrarTeclado();
}

void TfrmLogueoDulan::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    QPainter p(this);
    const QImage tesela = TexturedBackground->pixmap().toImage();
    TGraphics::PaintTileImage(p, tesela, tesela.width(), tesela.height(), width(), height());
}

void TfrmLogueoDulan::reject()
{
    // Esc, and closing the window: as "Salir".
    actExit->trigger();
}

bool TfrmLogueoDulan::eventFilter(QObject* o, QEvent* e)
{
    if (o == edtPass) {
        // No Enter-as-Tab while the password is typed: Enter logs the user on.
        if (e->type() == QEvent::FocusIn && HayInicializacion() && !FEnterPorTabGuardado) {
            FEnterPorTabAnterior = Inicializacion().EnterPorTab;
            FEnterPorTabGuardado = true;
            Inicializacion().EnterPorTab = false;
        } else if (e->type() == QEvent::FocusOut && FEnterPorTabGuardado) {
            FEnterPorTabGuardado = false;
            if (HayInicializacion())
                Inicializacion().EnterPorTab = FEnterPorTabAnterior;
        } else if (e->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent*>(e)->key();
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                if (FOnLogUser)
                    FOnLogUser();
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}
