#pragma once
// TCalendarJw: a month calendar painted as a grid of seven columns (the days of the week from StartOfWeek), a
// heading row with the day names and six rows of dates. It keeps one date (CalendarDate), selects its cell, moves
// by day, month and year, paints the dates of the neighbouring months greyed or not at all, and lets the form
// colour, draw or refuse dates through its events. The cell arithmetic is in controls/core/UCWCalendarJwReglas.h.

#include "controls/core/UCWCalendarJwReglas.h"

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QWidget>
#include <functional>

enum TCalendarAlignmentJw { jwaTopLeft, jwaTopCenter, jwaTopRight, jwaCenter };

enum TCalendarOptionJw {
    jwoIntegralSize = 0x1,
    jwoShowHeadings = 0x2,
    jwoUseHeadingFont = 0x4,
    jwoDefaultDrawing = 0x8,
    jwoDrawAllDates = 0x10,
    jwoDrawGridLines = 0x20,
    jwoDrawSelected = 0x40,
    jwoDrawFocused = 0x80,
    jwoSelectAllDates = 0x100,
    jwoReadOnly = 0x200,
};
Q_DECLARE_FLAGS(TCalendarOptionJws, TCalendarOptionJw)
Q_DECLARE_OPERATORS_FOR_FLAGS(TCalendarOptionJws)

// The state of a painted cell.
enum TGridDrawStateJw { gdSelected = 0x1, gdFocused = 0x2, gdFixed = 0x4 };
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateJw)

class QPainter;

class TCalendarJw : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TDrawDateEventJw =
        std::function<void(TCalendarJw* JWCalendar, TGridDrawState AState, const QRect& ARect, TDateTime ADate)>;
    using TDrawHeadingEventJw =
        std::function<void(TCalendarJw* JWCalendar, const QRect& ARect, TDayOfWeekJw ADayOfWeek)>;
    using TSelectColorEventJw = std::function<void(TCalendarJw* JWCalendar, TGridDrawState AState, TDateTime ADate,
                                                   QColor& AColor, QColor& AFontColor)>;
    using TSelectDateEventJw = std::function<void(TCalendarJw* JWCalendar, TDateTime ADate, bool& CanSelect)>;

    explicit TCalendarJw(QWidget* parent = nullptr);

    TDateTime CalendarDate() const { return FCalendarDate; }
    void SetCalendarDate(TDateTime v);
    int Year() const { return YearOf(FCalendarDate); }
    int Month() const { return MonthOf(FCalendarDate); }
    int Day() const { return DayOf(FCalendarDate); }
    void SetYear(int v) { SetDatePart(1, v); }
    void SetMonth(int v) { SetDatePart(2, v); }
    void SetDay(int v) { SetDatePart(3, v); }
    void Tomorrow() { SetCalendarDate(FCalendarDate + 1); }
    void Yesterday() { SetCalendarDate(FCalendarDate - 1); }
    void NextMonth() { SetCalendarDate(IncMonth(FCalendarDate, 1)); }
    void LastMonth() { SetCalendarDate(IncMonth(FCalendarDate, -1)); }
    void NextYear() { SetCalendarDate(IncMonth(FCalendarDate, 12)); }
    void LastYear() { SetCalendarDate(IncMonth(FCalendarDate, -12)); }

    TCalendarAlignmentJw Alignment() const { return FAlignment; }
    void SetAlignment(TCalendarAlignmentJw v);
    QColor GrayTextColor() const { return FGrayTextColor; }
    void SetGrayTextColor(const QColor& v);
    QColor HeadingColor() const { return FHeadingColor; }
    void SetHeadingColor(const QColor& v);
    QColor Color() const { return FColor; }
    void SetColor(const QColor& v);
    // The heading font and its colour (a font of the platform carries its colour).
    QColor HeadingFontColor() const { return FHeadingFontColor; }
    void SetHeadingFontColor(const QColor& v);
    QFont HeadingFont() const { return FHeadingFont; }
    void SetHeadingFont(const QFont& v);
    TDayStyleJw HeadingStyle() const { return FHeadingStyle; }
    void SetHeadingStyle(TDayStyleJw v);
    TCalendarOptionJws Options() const { return FOptions; }
    void SetOptions(TCalendarOptionJws v);
    TDayOfWeekJw StartOfWeek() const { return FStartOfWeek; }
    void SetStartOfWeek(TDayOfWeekJw v);
    bool BorderStyle() const { return FBorde; }
    void SetBorderStyle(bool aSingle);

    int Col() const { return FCol; }
    int Row() const { return FRow; }
    // The date a date cell holds; the cell under a client point (false on no cell).
    TDateTime CellDate(int ACol, int ARow) const { return FechaDeCelda(FCalendarDate, FStartOfWeek, ACol, ARow); }
    bool ClientToCell(const QPoint& Point, int& ACol, int& ARow) const;
    QRect CellRect(int ACol, int ARow) const;
    // Whether the cell may be selected (the options and OnSelectDate).
    virtual bool SelectCell(int ACol, int ARow);

    QSize sizeHint() const override;

    TNotifyEvent OnChange;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TDrawDateEventJw OnDrawDate;
    TDrawHeadingEventJw OnDrawHeading;
    TSelectColorEventJw OnSelectColor;
    TSelectDateEventJw OnSelectDate;

protected:
    virtual void SelectDateCell();
    virtual void Change();
    virtual void DrawCell(QPainter& p, int ACol, int ARow, const QRect& ARect, TGridDrawState AState);
    // The click rule: the current cell's date becomes the calendar's.
    void Click();
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void SetDatePart(int aParte, int aValor);
    void MoverCelda(int aCol, int aRow);
    int Lineas() const;
    int MarcoBorde() const { return FBorde ? 1 : 0; }
    TMedidasCalendario Medidas() const;

    TCalendarAlignmentJw FAlignment = jwaCenter;
    TDateTime FCalendarDate = 0;
    QColor FGrayTextColor;
    QColor FHeadingColor;
    QColor FColor;
    QFont FHeadingFont;
    QColor FHeadingFontColor;
    TDayStyleJw FHeadingStyle = jwShortName;
    TCalendarOptionJws FOptions;
    TDayOfWeekJw FStartOfWeek = jwDomingo;
    bool FBorde = true;
    int FCol = 0;
    int FRow = 1;
    bool FPulsado = false;
};
