/*
 * Builds and runs a modal dialog that picks a date, a month or a time for an edit control and
 * hands the choice back as a Variant. PopupCustom stores the default in FDateTime and calls
 * Mostrar, which creates the dialog, sizes it, loads the value and runs it. Buttons, keys and
 * double clicks meet in Aceptar and Cancelar; accepting passes date and time to Aceptado, which
 * fills the control and FDateTime. The day lives in CalendarCd and the time in NewTime, which the
 * time editor and the clock face follow. The dialog object exists just for the duration of
 * Mostrar, so the Selected... accessors answer 0 outside it.
 */
#include "controls/UCWCalenPopJw.h"

#include "controls/uControlesEntorno.h"
#include "gui/uAplicacion.h"
#include "gui/uKolvyMessageBox.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QtMath>
#include <memory>

namespace {

constexpr int MB_OK_ERROR = 0x10;

// Measures for one dialog size: pixels, except the two Fuente fields, which are point sizes.
// AltoCalendario is the height of the clock panel as well, so the two panels stay level.
struct TMedidasDialogo {
    int AltoBoton, AnchoBoton, AnchoMesAnio, AltoCalendario, AnchoCalendario, FuenteMesAnio, FuenteHora, AnchoReloj;
    QSize Cara, EditorHora, BotonDialogo;
};

// The initialisers follow the member order of the struct, so a new field needs a value at the same
// position in both tables. The five navigation buttons must fit the calendar width: 4 * 15 + 105 =
// 165 of 170 in the normal size, 4 * 35 + 98 = 238 of 239 in the large one, plus the one-pixel
// left margin.
const TMedidasDialogo& Medidas(bool aGrande)
{
    static const TMedidasDialogo normal{20, 15, 105, 126, 170, 8, 8, 107, {88, 81}, {60, 21}, {39, 24}};
    static const TMedidasDialogo grande{35, 35, 98, 206, 239, 9, 14, 138, {118, 110}, {96, 30}, {35, 35}};
    return aGrande ? grande : normal;
}

// Takes no focus, so a click leaves it on the calendar, the grid or the time editor; Tecla decides
// by which of them holds it.
QToolButton* BotonNavegacion(QWidget* padre, int aTag, const QString& aHint, const QString& aTexto)
{
    auto b = new QToolButton(padre);
    b->setProperty("Tag", aTag);
    b->setAutoRaise(true);
    b->setToolTip(aHint);
    b->setText(aTexto);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Shows the application's own image when ImagenControl has one and the style's standard icon
// otherwise. Like the navigation buttons it never takes the focus by click or Tab.
QPushButton* BotonDialogo(QWidget* padre, int aTag, const QString& aHint, bool aAceptar)
{
    auto b = new QPushButton(padre);
    b->setProperty("Tag", aTag);
    b->setToolTip(aHint);
    b->setFocusPolicy(Qt::NoFocus);
    QPixmap imagen = ImagenControl(aAceptar ? QStringLiteral("ieNavAccept") : QStringLiteral("ieNavCancel"));
    b->setIcon(imagen.isNull() ? padre->style()->standardIcon(aAceptar ? QStyle::SP_DialogApplyButton
                                                                       : QStyle::SP_DialogCancelButton)
                               : QIcon(imagen));
    b->setIconSize(QSize(16, 16));
    return b;
}

QFrame* Panel(QWidget* padre, QFrame::Shadow aSombra = QFrame::Plain, QFrame::Shape aForma = QFrame::NoFrame)
{
    auto p = new QFrame(padre);
    p->setFrameShape(aForma);
    p->setFrameShadow(aSombra);
    p->setAutoFillBackground(true);
    return p;
}

}  // namespace

// ---- the clock ---------------------------------------------------------------------------------------------------

void TRelojJw::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    const TGeometriaReloj g = GeometriaReloj(width(), height());
    // The marks are centred half a mark's width outside the radius, so the hands, at most one
    // radius long, end short of the marks' centres.
    const double marca = g.Radio + g.AnchoMarca / 2.0;
    for (int i = 0; i < 12; ++i) {
        // Angles run clockwise from twelve o'clock, hence sine for x and minus cosine for y, as y
        // grows downwards. For i = 3 the angle is 90 degrees and the mark lies straight to the
        // right of the centre.
        const double a = qDegreesToRadians(i * 30.0);
        const QPointF c(g.Centro.x() + marca * std::sin(a), g.Centro.y() - marca * std::cos(a));
        // Marks 0 and 6 are tall (4 x 10), 3 and 9 are wide (10 x 4), the other eight are small
        // squares. The test for 6 must come first, since 0 and 6 are multiples of 3 too.
        const QSizeF t = i % 6 == 0 ? QSizeF(4, 10) : i % 3 == 0 ? QSizeF(10, 4) : QSizeF(4, 4);
        const QRectF r(c.x() - t.width() / 2, c.y() - t.height() / 2, t.width(), t.height());
        // White top and left edges with dark bottom and right ones make the mark look raised.
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(QPen(palette().color(QPalette::Dark), 1));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.fillRect(r.adjusted(1, 1, -1, -1), palette().color(QPalette::Button));
    }
    const TAngulosReloj a = AngulosReloj(ClockTime);
    // Draws one hand from the centre; largo is a fraction of the radius, so the hands scale with
    // the face.
    auto aguja = [&](double grados, double largo, int ancho) {
        const double r = qDegreesToRadians(grados);
        p.setPen(QPen(Qt::black, ancho, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(g.Centro),
                   QPointF(g.Centro.x() + largo * g.Radio * std::sin(r), g.Centro.y() - largo * g.Radio * std::cos(r)));
    };
    aguja(a.Segundos, 1.0, 1);
    aguja(a.Minutos, 0.95, 2);
    aguja(a.Horas, 0.6, 3);
    aguja(a.Minutos, 0.95, 1);
    aguja(a.Horas, 0.6, 1);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(g.Centro - QPoint(3, 3), QSize(6, 6)));
}

// ---- the dialog --------------------------------------------------------------------------------------------------

TfrmDateTimeDlg::TfrmDateTimeDlg(TCalendarPopupJw* Popup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), FPopup(Popup)
{
    setModal(true);
    QFont fuente = font();
    fuente.setPointSize(8);
    setFont(fuente);
    // The white window colour is set before the children are created and reaches them by palette
    // inheritance; the panels fill their background with it.
    QPalette blanco = palette();
    blanco.setColor(QPalette::Window, Qt::white);
    setPalette(blanco);
    setAutoFillBackground(true);

    gbxCalendar = Panel(this);
    pnlButtons = Panel(gbxCalendar, QFrame::Raised, QFrame::Panel);
    sbtnPriorYear = BotonNavegacion(pnlButtons, 1, QStringLiteral("Año anterior (Ctrl+Re Pág)"), QStringLiteral("«"));
    sbtnPriorMonth = BotonNavegacion(pnlButtons, 2, QStringLiteral("Mes anterior (Re Pág)"), QStringLiteral("‹"));
    sbtnMonthYear = BotonNavegacion(pnlButtons, 3, QStringLiteral("Mes (M)"), QString());
    sbtnNextMonth = BotonNavegacion(pnlButtons, 4, QStringLiteral("Mes siguiente (Av Pág)"), QStringLiteral("›"));
    sbtnNextYear = BotonNavegacion(pnlButtons, 5, QStringLiteral("Año siguiente (Ctrl+Av Pág)"), QStringLiteral("»"));
    connect(sbtnPriorYear, &QToolButton::clicked, this, [this] { Navegar(TNavegacion::AnioAnterior); });
    connect(sbtnPriorMonth, &QToolButton::clicked, this, [this] { Navegar(TNavegacion::MesAnterior); });
    connect(sbtnNextMonth, &QToolButton::clicked, this, [this] { Navegar(TNavegacion::MesSiguiente); });
    connect(sbtnNextYear, &QToolButton::clicked, this, [this] { Navegar(TNavegacion::AnioSiguiente); });
    connect(sbtnMonthYear, &QToolButton::clicked, this, [this] { BotonMesAnio(); });

    // Three rows by four columns hold the twelve months. Tecla relies on this shape, with 2 and 3
    // as the last row and column.
    sgrdMonths = new QTableWidget(3, 4, gbxCalendar);
    sgrdMonths->setProperty("Tag", 6);
    sgrdMonths->horizontalHeader()->hide();
    sgrdMonths->verticalHeader()->hide();
    sgrdMonths->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgrdMonths->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this a double click or a key would open a cell editor instead of choosing the month.
    sgrdMonths->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgrdMonths->setSelectionMode(QAbstractItemView::SingleSelection);
    sgrdMonths->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    sgrdMonths->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int m = 1; m <= 12; ++m) {
        // The point carries the column in x and the row in y, whereas QTableWidget takes the row
        // first.
        const QPoint celda = ::PosMonthInGrid(m);
        auto item = new QTableWidgetItem(NombreMesGrilla(m));
        item->setTextAlignment(Qt::AlignCenter);
        sgrdMonths->setItem(celda.y(), celda.x(), item);
    }
    sgrdMonths->hide();
    connect(sgrdMonths, &QTableWidget::cellDoubleClicked, this, [this] { DobleClickMeses(); });

    CalendarCd = new TCalendarJw(gbxCalendar);
    CalendarCd->setProperty("Tag", 6);
    CalendarCd->SetBorderStyle(false);
    CalendarCd->SetColor(Qt::white);
    CalendarCd->SetHeadingColor(Qt::white);
    CalendarCd->SetHeadingFontColor(QColor(0, 0, 128));
    CalendarCd->SetOptions(jwoShowHeadings | jwoUseHeadingFont | jwoDefaultDrawing | jwoDrawAllDates | jwoDrawSelected |
                           jwoDrawFocused);
    CalendarCd->SetStartOfWeek(jwDomingo);
    // Keeps the arrows and the caption in step when the date changes through the calendar itself
    // rather than through Navegar.
    CalendarCd->OnChange = [this](QObject*) {
        CheckBtnMonthYear();
        ActualizarTitulo();
    };
    CalendarCd->OnDblClick = [this](QObject*) { Aceptar(); };

    gbxClock = Panel(this, QFrame::Sunken, QFrame::Panel);
    pbClock = new TRelojJw(gbxClock);
    dtHora = new TDateJw(gbxClock);
    dtHora->setProperty("Tag", 7);
    dtHora->SetOpsEdition(oeTime);
    dtHora->SetLinkStyle(lsNormal);
    dtHora->SetEditTime(QStringLiteral("hh:mm"));
    dtHora->SetDisplayTime(QStringLiteral("hh:mm"));
    dtHora->SetMaskTime(QStringLiteral("00:00"));
    dtHora->SetMaskDate(QStringLiteral("00/00/0000"));
    dtHora->SetDateSep(u'/');
    dtHora->SetSpinButton(true);
    // The editor drives the clock: a change in it, or leaving it, is copied to NewTime and the
    // face.
    dtHora->OnChange = [this](QObject*) { RelojDesdeEditor(); };
    dtHora->OnExit = [this](QObject*) { RelojDesdeEditor(); };

    pnlDialog = Panel(this);
    bbtnOK = BotonDialogo(pnlDialog, 8, QStringLiteral("Aceptar (Enter)"), true);
    bbtnCancel = BotonDialogo(pnlDialog, 9, QStringLiteral("Cancelar (Esc)"), false);
    // A second OK/Cancel pair for the large size, wired to the same handlers; Disponer shows one
    // of the two panels.
    PnlDlgGrande = Panel(this);
    BtnAceptarGrande = BotonDialogo(PnlDlgGrande, 8, QStringLiteral("Aceptar (Enter)"), true);
    BtnCancelarGrande = BotonDialogo(PnlDlgGrande, 9, QStringLiteral("Cancelar (Esc)"), false);
    for (QPushButton* b : {bbtnOK, BtnAceptarGrande})
        connect(b, &QPushButton::clicked, this, [this] { Aceptar(); });
    for (QPushButton* b : {bbtnCancel, BtnCancelarGrande})
        connect(b, &QPushButton::clicked, this, [this] { Cancelar(); });

    // The dialog sees every key before the focused control.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // Must stay last, because Disponer uses nearly all the widgets made above. The filter loop
    // before it likewise reaches only children that already exist, so a new control has to be
    // created ahead of it.
    SetDoubleSize(false);
}

// Lays out the inside only. The dialog's own size is fixed in Initialize, so the size has to be
// chosen before that call.
void TfrmDateTimeDlg::SetDoubleSize(bool v)
{
    FDoubleSize = v;
    Disponer();
}

// Places the parts at absolute positions computed from the measures, FCalendario and FReloj; it
// has to run again whenever one of these changes.
void TfrmDateTimeDlg::Disponer()
{
    const TMedidasDialogo& m = Medidas(FDoubleSize);
    pnlDialog->setVisible(!FDoubleSize);
    PnlDlgGrande->setVisible(FDoubleSize);

    gbxCalendar->setGeometry(1, 0, m.AnchoCalendario, m.AltoCalendario);
    pnlButtons->setGeometry(0, 0, m.AnchoCalendario, m.AltoBoton + 2);
    // Running left edge of the buttons: 1, 16, 31, 136 and 151 in the normal size.
    int x = 1;
    for (QToolButton* b : {sbtnPriorYear, sbtnPriorMonth, sbtnMonthYear, sbtnNextMonth, sbtnNextYear}) {
        const int ancho = b == sbtnMonthYear ? m.AnchoMesAnio : m.AnchoBoton;
        b->setGeometry(x, 1, ancho, m.AltoBoton);
        x += ancho;
    }
    QFont f = sbtnMonthYear->font();
    f.setPointSize(m.FuenteMesAnio);
    f.setBold(true);
    sbtnMonthYear->setFont(f);
    // The calendar and the month grid share this rectangle, as one replaces the other. In the
    // normal size it starts at y 22 and is 126 - 20 - 2 = 104 high.
    const QRect cuerpo(0, m.AltoBoton + 2, m.AnchoCalendario, m.AltoCalendario - m.AltoBoton - 2);
    CalendarCd->setGeometry(cuerpo);
    sgrdMonths->setGeometry(cuerpo);

    // QRect::right() is the last pixel inside, hence the + 1: a calendar 170 wide at x 1 puts the
    // clock at 171. Without a calendar the clock takes the left edge.
    const int xReloj = FCalendario ? gbxCalendar->geometry().right() + 1 : 1;
    gbxClock->setGeometry(xReloj, 0, m.AnchoReloj, m.AltoCalendario);
    pbClock->setGeometry((m.AnchoReloj - m.Cara.width()) / 2, 10, m.Cara.width(), m.Cara.height());
    f = dtHora->font();
    f.setPointSize(m.FuenteHora);
    dtHora->setFont(f);
    // The editor goes about midway between the face and the panel's lower edge. Normal size: the
    // face ends at 91, the middle is (91 + 126) / 2 = 108 and the editor's top is 98.
    const int bajoCara = pbClock->geometry().bottom() + 1;
    const int medio = (bajoCara + m.AltoCalendario) / 2;
    dtHora->setGeometry((m.AnchoReloj - m.EditorHora.width()) / 2, medio - 10, m.EditorHora.width(),
                        m.EditorHora.height());

    // The OK/Cancel panel: right-aligned under the clock panel when it shows, else under the calendar panel.
    const QRect base = FReloj ? gbxClock->geometry() : gbxCalendar->geometry();
    QFrame* panel = FDoubleSize ? PnlDlgGrande : pnlDialog;
    QPushButton* ok = FDoubleSize ? BtnAceptarGrande : bbtnOK;
    QPushButton* cancelar = FDoubleSize ? BtnCancelarGrande : bbtnCancel;
    // Two buttons and a 4 pixel gap. In the normal size that is 82, so with both parts shown,
    // ending at x 278, the panel starts at 196.
    const int anchoPanel = 2 * m.BotonDialogo.width() + 4;
    panel->setGeometry(base.right() + 1 - anchoPanel, base.bottom() + 1 + 2, anchoPanel, m.BotonDialogo.height());
    ok->setGeometry(0, 0, m.BotonDialogo.width(), m.BotonDialogo.height());
    cancelar->setGeometry(m.BotonDialogo.width() + 4, 0, m.BotonDialogo.width(), m.BotonDialogo.height());
}

// The flags are stored before Disponer, which reads them to place the clock and the OK/Cancel
// panel. The fixed size comes last, once the geometry is known.
void TfrmDateTimeDlg::Initialize(const QRect& R, bool ShowCal, bool ShowClock)
{
    FCalendario = ShowCal;
    FReloj = ShowClock;
    gbxCalendar->setVisible(ShowCal);
    gbxClock->setVisible(ShowClock);
    Disponer();
    setGeometry(UbicacionDialogo(R, ShowCal, ShowClock, FDoubleSize, RectanguloPantalla(parentWidget())));
    setFixedSize(size());
}

TDateTime TfrmDateTimeDlg::GetClkTime() const { return DateOf(NewTime) == 0 ? Date() + NewTime : NewTime; }

// Keeps hours, minutes and seconds only: the date and the milliseconds are dropped, so
// 14:05:09.250 becomes 14:05:09.
void TfrmDateTimeDlg::SetClkTime(TDateTime clkTime)
{
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(clkTime, h, n, s, ms);
    NewTime = EncodeTime(h, n, s, 0);
    pbClock->ClockTime = NewTime;
    pbClock->update();
}

// Unlike SetClkTime it keeps the date part, which GetClkTime then returns unchanged; AceptarValor
// still takes just the time from it.
void TfrmDateTimeDlg::SetClkDateTime(TDateTime ClkTime)
{
    NewTime = ClkTime;
    pbClock->ClockTime = ClkTime;
    pbClock->update();
}

// An empty editor counts as midnight. If reading the editor throws, the exception ends here and
// the clock keeps its last time, so typing is not interrupted.
void TfrmDateTimeDlg::RelojDesdeEditor()
{
    try {
        SetClkTime(dtHora->IsEmpty() ? 0 : dtHora->DateTime().ToDateTime());
    } catch (const std::exception&) {
    }
}

void TfrmDateTimeDlg::CheckBtnMonthYear()
{
    const TBotonesNavegacion b = BotonesNavegacion(CalendarCd->CalendarDate(), FPopup->FirstYear(), FPopup->LastYear());
    sbtnPriorYear->setEnabled(b.AnioAnterior);
    sbtnPriorMonth->setEnabled(b.MesAnterior);
    sbtnNextMonth->setEnabled(b.MesSiguiente);
    sbtnNextYear->setEnabled(b.AnioSiguiente);
}

// Asks whether the grid would show within its panel, not whether it is on screen. Mostrar opens
// the grid before the dialog is shown, when isVisible() would still be false.
bool TfrmDateTimeDlg::GrillaVisible() const { return sgrdMonths->isVisibleTo(gbxCalendar); }

void TfrmDateTimeDlg::ActualizarTitulo()
{
    const TDateTime f = CalendarCd->CalendarDate();
    if (GrillaVisible())
        sbtnMonthYear->setText(QString::number(YearOf(f)));
    else
        sbtnMonthYear->setText(FormatSettings().LongMonthNames.value(MonthOf(f) - 1) + QStringLiteral(" - ") +
                               QString::number(YearOf(f)));
}

void TfrmDateTimeDlg::Navegar(TNavegacion aMovimiento)
{
    // The leading :: picks the free function with the navigation rules; without it the name would
    // resolve to this method.
    CalendarCd->SetCalendarDate(
        ::Navegar(CalendarCd->CalendarDate(), aMovimiento, FPopup->FirstYear(), FPopup->LastYear()));
    CheckBtnMonthYear();
    ActualizarTitulo();
}

// Opens the month grid in place of the calendar. In the standard calendar a second press takes the
// selected month and goes back; in the month picker the grid stays and the calendar's month is
// selected again.
void TfrmDateTimeDlg::BotonMesAnio()
{
    if (FPopup->StdCalendar() && GrillaVisible()) {
        DobleClickMeses();
        return;
    }
    CalendarCd->hide();
    const QPoint celda = ::PosMonthInGrid(CalendarCd->Month());
    sgrdMonths->setCurrentCell(celda.y(), celda.x());
    sgrdMonths->show();
    // In the month picker the grid is opened before the dialog shows, and showEvent gives it the
    // focus.
    if (FPopup->StdCalendar())
        sgrdMonths->setFocus(Qt::OtherFocusReason);
    // With the grid open the month comes from the cell, so only the year arrows remain. Tecla
    // treats Page Up and Page Down the same way.
    sbtnPriorMonth->hide();
    sbtnNextMonth->hide();
    ActualizarTitulo();
}

void TfrmDateTimeDlg::DobleClickMeses()
{
    // Without a current cell the table reports -1 for row and column; qMax turns that into the
    // first cell.
    CalendarCd->SetMonth(MesDeGrilla(qMax(0, sgrdMonths->currentColumn()), qMax(0, sgrdMonths->currentRow())));
    // In the month picker choosing a month is the whole answer, so it accepts at once. The
    // standard calendar goes on to the day instead.
    if (!FPopup->StdCalendar()) {
        Aceptar();
        return;
    }
    sgrdMonths->hide();
    CalendarCd->show();
    sbtnPriorMonth->show();
    sbtnNextMonth->show();
    CalendarCd->setFocus(Qt::OtherFocusReason);
    CheckBtnMonthYear();
    ActualizarTitulo();
}

void TfrmDateTimeDlg::Aceptar()
{
    // Called from buttons, keys and double clicks: a failure (an unreadable time, a refusal by OnClick) goes to
    // the application's handler here rather than unwinding through Qt's event delivery.
    try {
        AceptarValor();
    } catch (const std::exception& error) {
        Aplicacion().HandleException(FPopup, error);
    }
}

// Outside the month picker, OK with the grid open only takes the month and returns to the
// calendar; a second OK closes the dialog. In the month picker the month is read from the current
// cell here, because moving through the grid does not touch the calendar.
void TfrmDateTimeDlg::AceptarValor()
{
    if (FCalendario && !FPopup->StdCalendar())
        CalendarCd->SetMonth(MesDeGrilla(qMax(0, sgrdMonths->currentColumn()), qMax(0, sgrdMonths->currentRow())));
    else if (FCalendario && GrillaVisible()) {
        DobleClickMeses();
        return;
    }
    // ValidateEdit runs outside the try of RelojDesdeEditor, so an exception from it stops the
    // acceptance before anything is written and the dialog stays open.
    if (FReloj) {
        dtHora->ValidateEdit();
        RelojDesdeEditor();
    }
    // The value is stored and the dialog closed before the handlers run, so OnClick can already
    // read the result from the component. An exception from a handler is reported by Aceptar.
    FPopup->Aceptado(DateOf(CalendarCd->CalendarDate()), TimeOf(NewTime));
    done(QDialog::Accepted);
    if (FPopup->OnClick)
        FPopup->OnClick(FPopup);
    if (OnClick)
        OnClick(this);
}

// With the grid open over the standard calendar, the first Cancel closes just the grid and leaves
// the month as it was. Otherwise the dialog is rejected; Aceptado has not run, so the result is
// still the default.
void TfrmDateTimeDlg::Cancelar()
{
    if (FCalendario && FPopup->StdCalendar() && GrillaVisible()) {
        sgrdMonths->hide();
        CalendarCd->show();
        sbtnPriorMonth->show();
        sbtnNextMonth->show();
        CalendarCd->setFocus(Qt::OtherFocusReason);
        CheckBtnMonthYear();
        ActualizarTitulo();
        return;
    }
    done(QDialog::Rejected);
}

void TfrmDateTimeDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (FCalendario)
        (GrillaVisible() ? static_cast<QWidget*>(sgrdMonths) : CalendarCd)->setFocus(Qt::OtherFocusReason);
    else
        dtHora->setFocus(Qt::OtherFocusReason);
}

// Returning true consumes the key; a key that Tecla declines goes on to the focused control.
bool TfrmDateTimeDlg::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && Tecla(static_cast<QKeyEvent*>(e)))
        return true;
    return QDialog::eventFilter(o, e);
}

bool TfrmDateTimeDlg::Tecla(QKeyEvent* e)
{
    const bool ctrl = e->modifiers().testFlag(Qt::ControlModifier);
    const bool grilla = GrillaVisible();
    const bool editorHora = dtHora->hasFocus();
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Aceptar();
        return true;
    case Qt::Key_Escape:
        Cancelar();
        return true;
    // With the grid open the plain key is swallowed without effect, so the table does not scroll
    // or move its cell.
    case Qt::Key_PageUp:
        if (ctrl)
            Navegar(TNavegacion::AnioAnterior);
        else if (!grilla)
            Navegar(TNavegacion::MesAnterior);
        return true;
    case Qt::Key_PageDown:
        if (ctrl)
            Navegar(TNavegacion::AnioSiguiente);
        else if (!grilla)
            Navegar(TNavegacion::MesSiguiente);
        return true;
    case Qt::Key_Home:
        if (grilla)
            sgrdMonths->setCurrentCell(0, 0);
        return grilla;
    case Qt::Key_End:
        if (grilla)
            sgrdMonths->setCurrentCell(2, 3);
        return grilla;
    case Qt::Key_Left:
        if (editorHora)
            return false;
        // Inside a row the table moves by itself. From the first column the selection wraps to the
        // end of the previous row: (1, 0) goes to (0, 3), and (0, 0) to (2, 3).
        if (grilla) {
            if (sgrdMonths->currentColumn() > 0)
                return false;
            const int fila = sgrdMonths->currentRow() > 0 ? sgrdMonths->currentRow() - 1 : 2;
            sgrdMonths->setCurrentCell(fila, 3);
            return true;
        }
        // Only the step across the month's edge is handled here: from 1 March one day back gives
        // the last day of February. Other days are left to the calendar.
        if (CalendarCd->Day() == 1 && CalendarCd->hasFocus()) {
            CalendarCd->SetCalendarDate(CalendarCd->CalendarDate() - 1);
            return true;
        }
        return false;
    case Qt::Key_Right:
        if (editorHora)
            return false;
        // Mirror of the left key: (0, 3) goes to (1, 0), and (2, 3) back to (0, 0).
        if (grilla) {
            if (sgrdMonths->currentColumn() < 3)
                return false;
            const int fila = sgrdMonths->currentRow() < 2 ? sgrdMonths->currentRow() + 1 : 0;
            sgrdMonths->setCurrentCell(fila, 0);
            return true;
        }
        if (CalendarCd->hasFocus() && CalendarCd->Day() == DaysInAMonth(CalendarCd->Year(), CalendarCd->Month())) {
            CalendarCd->SetCalendarDate(CalendarCd->CalendarDate() + 1);
            return true;
        }
        return false;
    // In the time editor the letter is left alone, and without the calendar part there is no grid
    // to open.
    case Qt::Key_M:
        if (editorHora || !FCalendario)
            return false;
        BotonMesAnio();
        return false;
    default:
        return false;
    }
}

// ---- the component -----------------------------------------------------------------------------------------------

TCalendarPopupJw::TCalendarPopupJw(QObject* parent) : QObject(parent) {}

TCalendarPopupJw::~TCalendarPopupJw() { delete FCalendarFm; }

// Uses the parts set in the Calendar and Clock properties; PopupCustom takes them for one call and
// leaves the properties unchanged.
Variant TCalendarPopupJw::PopupEx(const Variant& DefaultDate, QWidget* Control)
{
    return PopupCustom(DefaultDate, Control, FCalendar, FClock);
}

Variant TCalendarPopupJw::PopupEx(const Variant& DefaultDate, const QRect& ARect)
{
    return PopupCustom(DefaultDate, ARect, FCalendar, FClock);
}

void TCalendarPopupJw::ErrorClase(const QWidget* Control)
{
    const QString clase = Control ? QString::fromLatin1(Control->metaObject()->className()) : QString();
    KolvyMessageBox(QStringLiteral("Calendario no puede ser usado para tipo %1.").arg(clase), QStringLiteral("Error"),
                    MB_OK_ERROR);
}

Variant TCalendarPopupJw::PopupCustom(const Variant& DefaultDate, QWidget* Control, bool ShowCal, bool ShowClock)
{
    // Stored first so that each early return, and a cancelled dialog, answers the default.
    FDateTime = DefaultDate;
    if (!ShowCal && !ShowClock)
        return FDateTime;
    // Kept for Aceptado, which shapes the result by the parts shown in this call.
    FCallCalendar = ShowCal;
    FCallClock = ShowClock;
    // A null control fails the cast too and is reported with an empty class name.
    if (!qobject_cast<TCustomMaskEditJw*>(Control)) {
        ErrorClase(Control);
        return FDateTime;
    }
    FPopupControl = Control;
    if (!Control->parentWidget())
        return FDateTime;
    const QRect r(Control->mapToGlobal(QPoint(0, 0)), Control->size());
    Mostrar(r, Control->window());
    return FDateTime;
}

Variant TCalendarPopupJw::PopupCustom(const Variant& DefaultDate, const QRect& ARect, bool ShowCal, bool ShowClock)
{
    FDateTime = DefaultDate;
    if (!ShowCal && !ShowClock)
        return FDateTime;
    FCallCalendar = ShowCal;
    FCallClock = ShowClock;
    // Forgets the control of an earlier popup, which Aceptado would otherwise overwrite.
    FPopupControl = nullptr;
    Mostrar(ARect, QApplication::activeWindow());
    return FDateTime;
}

void TCalendarPopupJw::Mostrar(const QRect& R, QWidget* aDueno)
{
    delete FCalendarFm;
    FCalendarFm = new TfrmDateTimeDlg(this, aDueno);
    // Destroys the dialog on every way out of this method, the early return and exceptions
    // included, and then repaints the control. FPopupControl is a QPointer, so a control deleted
    // meanwhile reads as null.
    struct TLiberar {
        TCalendarPopupJw* p;
        ~TLiberar()
        {
            delete p->FCalendarFm;
            p->FCalendarFm = nullptr;
            if (p->FPopupControl)
                p->FPopupControl->update();
        }
    } liberar{this};
    TfrmDateTimeDlg& dlg = *FCalendarFm;
    dlg.SetDoubleSize(FDoubleSize);
    dlg.Initialize(R, FCallCalendar, FCallClock);

    TDateTime valor = FDateTime.IsClear() ? Now() : FDateTime.ToDateTime();
    // The month picker works from the first day of the month and keeps the time: 17 May 14:30
    // becomes 1 May 14:30.
    if (!FStdCalendar && DayOf(valor) != 1)
        valor = ComposeDateTime(EncodeDate(YearOf(valor), MonthOf(valor), 1), TimeOf(valor));
    dlg.CalendarCd->SetCalendarDate(DateOf(valor));
    SetSelectedDateTime(valor);
    dlg.CheckBtnMonthYear();
    dlg.ActualizarTitulo();
    // A year outside FirstYear..LastYear ends the popup before the dialog is shown, with the
    // default as the result.
    if (YearOf(valor) < FFirstYear || YearOf(valor) > FLastYear) {
        KolvyMessageBox(QStringLiteral("Fecha inválida."), QStringLiteral("Error"), MB_OK_ERROR);
        return;
    }
    // Has to follow the loading of the date, because it selects the cell of the calendar's current
    // month.
    if (FCallCalendar && !FStdCalendar)
        dlg.BotonMesAnio();
    dlg.Focus = FCallCalendar ? 6 : 7;
    // PopupCustom returns FDateTime right after this, so Aceptado must have run by the time the
    // dialog ends.
    EjecutarDialogo(dlg);
}

void TCalendarPopupJw::Aceptado(TDateTime aFecha, TDateTime aHora)
{
    if (QWidget* control = FPopupControl) {
        // Tested before the mask edit: a TDateJw that passed the check in PopupCustom also matches
        // that cast and would get text instead of a value. It receives date and time together
        // whichever parts were shown.
        if (auto fecha = qobject_cast<TDateJw*>(control)) {
            fecha->SetDateTime(Variant::FromDateTime(ComposeDateTime(aFecha, aHora)));
            if (fecha->isVisible())
                fecha->setFocus(Qt::OtherFocusReason);
        } else if (auto mascara = qobject_cast<TCustomMaskEditJw*>(control)) {
            mascara->clear();
            if (FCallCalendar && FCallClock)
                mascara->SetText(DateTimeToStr(ComposeDateTime(aFecha, aHora)));
            else if (FCallCalendar)
                mascara->SetText(DateToStr(aFecha));
            else
                mascara->SetText(TimeToStr(aHora));
        } else {
            ErrorClase(control);
        }
        control->update();
    }
    // The result holds only the parts shown: both combined, the date alone, or the time alone
    // without a day.
    if (FCallCalendar && FCallClock)
        FDateTime = Variant::FromDateTime(ComposeDateTime(aFecha, aHora));
    else if (FCallCalendar)
        FDateTime = Variant::FromDateTime(aFecha);
    else
        FDateTime = Variant::FromDateTime(aHora);
}

TDateTime TCalendarPopupJw::SelectedDate() const
{
    return FCalendarFm ? DateOf(FCalendarFm->CalendarCd->CalendarDate()) : 0;
}

void TCalendarPopupJw::SetSelectedDate(TDateTime v)
{
    if (FCalendarFm)
        FCalendarFm->CalendarCd->SetCalendarDate(DateOf(v));
}

TDateTime TCalendarPopupJw::SelectedTime() const { return FCalendarFm ? TimeOf(FCalendarFm->NewTime) : 0; }

// Sets the editor and the clock together, since AceptarValor reads the time back from the editor
// when the clock part is shown.
void TCalendarPopupJw::SetSelectedTime(TDateTime v)
{
    if (!FCalendarFm)
        return;
    FCalendarFm->dtHora->SetDateTime(Variant::FromDateTime(TimeOf(v)));
    FCalendarFm->SetClkTime(TimeOf(v));
}

TDateTime TCalendarPopupJw::SelectedDateTime() const
{
    return FCalendarFm ? ComposeDateTime(SelectedDate(), SelectedTime()) : 0;
}

// The time is loaded only while the Clock property is on; otherwise NewTime and the editor stay as
// they are.
void TCalendarPopupJw::SetSelectedDateTime(TDateTime v)
{
    if (!FCalendarFm)
        return;
    SetSelectedDate(v);
    if (FClock)
        SetSelectedTime(v);
}
