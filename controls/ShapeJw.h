#pragma once
// TShapeJw: the flat key face of the touch keyboards: a rectangle with a centred caption and four colours
// (normal, hot under the mouse, pressed, disabled). A colour left invalid (the default) reads as the palette's
// button colour (normal), dark colour (hot), light colour (pressed), and for the disabled colour the normal one
// lightened by 100 %.

#include <QColor>
#include <QWidget>
#include <functional>

class QPainter;

// A colour lightened by p percent (capped at 100): each channel c becomes c + round((255 - c) * p / 100).
QColor AclararColor(const QColor& aColor, int aPorcentaje);

class TShapeJw : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TShapeJw(QWidget* parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& v);
    QColor ColorNormal() const;
    void SetColorNormal(const QColor& v);
    QColor ColorHot() const;
    void SetColorHot(const QColor& v) { FColorHot = v; }
    QColor ColorPressed() const;
    void SetColorPressed(const QColor& v) { FColorPressed = v; }
    QColor ColorDisable() const;
    void SetColorDisable(const QColor& v) { FColorDisable = v; }
    int Tag() const { return FTag; }
    void SetTag(int v) { FTag = v; }
    // After loading from a form: the pen becomes black.
    void Loaded();

    // The colours in use (at creation the button face and the highlight colour of the palette).
    QColor BrushColor() const { return FBrush.isValid() ? FBrush : palette().color(QPalette::Button); }
    QColor PenColor() const { return FPen.isValid() ? FPen : palette().color(QPalette::Highlight); }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    // Runs after the key has painted itself.
    std::function<void(QObject* aSender, QPainter& aCanvas)> OnPaint;

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    QString FCaption;
    QColor FColorPressed;
    QColor FColorDisable;
    QColor FColorNormal;
    QColor FColorHot;
    bool FIn = false;
    bool FDown = false;
    int FTag = 0;
    QColor FBrush;
    QColor FPen;
};
