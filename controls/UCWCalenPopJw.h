#pragma once
// TCalendarPopupJw drops a small frameless dialog (TfrmDateTimeDlg) under an edit control to pick a date on the
// month calendar, a month on the month grid (the month picker: StdCalendar false) and a time on an analogue clock
// with a time editor. The value chosen is written back into the control (a TDateJw gets DateTime and the focus,
// a TMaskEditJw the text) and returned; then the component's OnClick runs, which may refuse it by raising. The
// dialog runs through the controls' dialog runner (uControlesEntorno.h); its messages go through the message
// service. The navigation, grid, placing and clock rules are in controls/core/UCWCalenPopJwReglas.h.

#include "controls/UCWCalendarJw.h"
#include "controls/UCWPeriod.h"
#include "controls/core/UCWCalenPopJwReglas.h"
#include "platform/rtl/Variant.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QFrame;
class QPushButton;
class QTableWidget;
class QToolButton;
class TCalendarPopupJw;

// The analogue clock of the dialog.
class TRelojJw : public QWidget {
    Q_OBJECT
public:
    explicit TRelojJw(QWidget* parent = nullptr) : QWidget(parent) {}
    TDateTime ClockTime = 0;

protected:
    void paintEvent(QPaintEvent* e) override;
};

class TfrmDateTimeDlg : public QDialog {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TfrmDateTimeDlg(TCalendarPopupJw* Popup, QWidget* parent = nullptr);

    // Places and sizes the dialog against the control's screen rectangle R with the parts chosen.
    void Initialize(const QRect& R, bool ShowCal, bool ShowClock);
    // The clock's time, with today's date when it has none.
    TDateTime GetClkTime() const;
    void SetClkTime(TDateTime clkTime);
    void SetClkDateTime(TDateTime ClkTime);
    QPoint PosMonthInGrid(int M) const { return ::PosMonthInGrid(M); }
    // Enables the navigation buttons for the calendar's month within FirstYear..LastYear.
    void CheckBtnMonthYear();
    bool DoubleSize() const { return FDoubleSize; }
    void SetDoubleSize(bool v);
    // The month-year caption: the month's long name, " - " and the year; the year alone with the month grid open.
    void ActualizarTitulo();
    // The month-year button, a navigation button, a double click on the month grid, OK and Cancel.
    void BotonMesAnio();
    void Navegar(TNavegacion aMovimiento);
    void DobleClickMeses();
    void Aceptar();
    void Cancelar();
    bool GrillaVisible() const;

    TNotifyEvent OnClick;

    QFrame* gbxCalendar = nullptr;
    QFrame* pnlButtons = nullptr;
    QToolButton* sbtnPriorYear = nullptr;
    QToolButton* sbtnPriorMonth = nullptr;
    QToolButton* sbtnMonthYear = nullptr;
    QToolButton* sbtnNextMonth = nullptr;
    QToolButton* sbtnNextYear = nullptr;
    QTableWidget* sgrdMonths = nullptr;
    TCalendarJw* CalendarCd = nullptr;
    QFrame* gbxClock = nullptr;
    TRelojJw* pbClock = nullptr;
    TDateJw* dtHora = nullptr;
    QFrame* pnlDialog = nullptr;
    QPushButton* bbtnOK = nullptr;
    QPushButton* bbtnCancel = nullptr;
    QFrame* PnlDlgGrande = nullptr;
    QPushButton* BtnAceptarGrande = nullptr;
    QPushButton* BtnCancelarGrande = nullptr;
    // 6 when the calendar part is shown, 7 when only the clock is.
    int Focus = 6;
    TDateTime NewTime = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool Tecla(QKeyEvent* e);
    void AceptarValor();
    void Disponer();
    void RelojDesdeEditor();

    TCalendarPopupJw* FPopup;
    bool FDoubleSize = false;
    bool FCalendario = true;
    bool FReloj = true;
};

class TCalendarPopupJw : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TCalendarPopupJw(QObject* parent = nullptr);
    ~TCalendarPopupJw() override;

    // Shows the parts chosen by Calendar and Clock under the control (a TMaskEditJw or a TDateJw) or at a screen
    // rectangle, and answers the value chosen (DefaultDate when nothing was chosen).
    Variant PopupEx(const Variant& DefaultDate, QWidget* Control);
    Variant PopupEx(const Variant& DefaultDate, const QRect& ARect);
    Variant PopupCustom(const Variant& DefaultDate, QWidget* Control, bool ShowCal, bool ShowClock);
    Variant PopupCustom(const Variant& DefaultDate, const QRect& ARect, bool ShowCal, bool ShowClock);

    int FirstYear() const { return FFirstYear; }
    void SetFirstYear(int v) { FFirstYear = v; }
    int LastYear() const { return FLastYear; }
    void SetLastYear(int v) { FLastYear = v; }
    bool Calendar() const { return FCalendar; }
    void SetCalendar(bool v) { FCalendar = v; }
    bool StdCalendar() const { return FStdCalendar; }
    void SetStdCalendar(bool v) { FStdCalendar = v; }
    bool Clock() const { return FClock; }
    void SetClock(bool v) { FClock = v; }
    bool DoubleSize() const { return FDoubleSize; }
    void SetDoubleSize(bool v) { FDoubleSize = v; }
    // The last result.
    Variant DateTime() const { return FDateTime; }

    // Valid while the dialog exists (during the popup and in OnClick).
    TDateTime SelectedDate() const;
    void SetSelectedDate(TDateTime v);
    TDateTime SelectedTime() const;
    void SetSelectedTime(TDateTime v);
    TDateTime SelectedDateTime() const;
    void SetSelectedDateTime(TDateTime v);

    TfrmDateTimeDlg* CalendarFm() const { return FCalendarFm; }
    bool CallCalendar() const { return FCallCalendar; }
    bool CallClock() const { return FCallClock; }
    QWidget* PopupControl() const { return FPopupControl; }

    TNotifyEvent OnClick;

private:
    friend class TfrmDateTimeDlg;
    void Mostrar(const QRect& R, QWidget* aDueno);
    // The value accepted in the dialog: written to the control and kept as the result.
    void Aceptado(TDateTime aFecha, TDateTime aHora);
    static void ErrorClase(const QWidget* Control);

    int FFirstYear = 1;
    int FLastYear = 9999;
    bool FCalendar = true;
    bool FClock = true;
    bool FCallCalendar = false;
    bool FCallClock = false;
    Variant FDateTime;
    QPointer<QWidget> FPopupControl;
    bool FStdCalendar = true;
    TfrmDateTimeDlg* FCalendarFm = nullptr;
    bool FDoubleSize = false;
};
