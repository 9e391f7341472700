/*
 * Paints the window-wide parts of the flat theme through two channels, style sheets and palettes.
 * The toolbar, the menu bar and the status bar get both; the form gets only the palette, and its
 * descendants then go to the registry, FQxStyler. The two sheet builders read the icon colour at
 * each call, so a sheet already set on a widget keeps the colour it was built with.
 */
#include "forms/URadPureThemeStyler.h"

#include "forms/uQxRepositoryImages.h"

#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {
// Changes Window and Base on a copy of the widget's palette, so the other roles stay as they were.
// Without autoFillBackground a plain child widget would not paint its Window colour.
void Pintar(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}
}  // namespace

QString HojaQxPureFlat()
{
    const QString icono = TQxRepositoryImages::IconColor().name();
    // One arg call fills every %1, so the pane border, the strip and the active tab share one
    // colour.
    return QStringLiteral("QTabWidget::pane { border: 1px solid %1; background: #ffffff; top: -1px; }"
                          "QTabWidget::tab-bar { left: 0px; }"
                          "QTabBar { background: %1; }"
                          "QTabBar::tab { background: #ffffff; color: #000000; border: none;"
                          " border-right: 1px solid #808080; padding: 4px 12px; margin-top: 2px; }"
                          "QTabBar::tab:selected { background: %1; color: #ffffff; }"
                          "QTabBar::tab:disabled { color: #808080; }")
        .arg(icono);
}

QString HojaBarraEstado()
{
    const QString icono = TQxRepositoryImages::IconColor().name();
    return QStringLiteral("QStatusBar { background: %1; color: #ffffff; font-family: \"Segoe UI\"; font-weight: bold; }"
                          "QStatusBar::item { border: none; }"
                          "QStatusBar QLabel { color: #ffffff; font-weight: bold; background: transparent; }")
        .arg(icono);
}

void TRadPureThemeStyler::SetStyleToForm(QWidget* AForm)
{
    Pintar(AForm, tema::Blanco);
    FQxStyler.SetStyleToAllDescendants(AForm);
}

void TRadPureThemeStyler::SetStyleToToolBar(QToolBar* AToolBar)
{
    AToolBar->setMovable(false);
    AToolBar->setStyleSheet(QStringLiteral("QToolBar { border: none; background: #ffffff; }"));
    Pintar(AToolBar, tema::Blanco);
}

void TRadPureThemeStyler::SetStyleToMenuMain(QMenuBar* AMenuBar)
{
    AMenuBar->setStyleSheet(QStringLiteral("QMenuBar { border: none; background: #f7f7f7; }"));
    Pintar(AMenuBar, tema::GrisMenu);
}

void TRadPureThemeStyler::SetStyleToStatusBar(QStatusBar* AStatusBar)
{
    AStatusBar->setSizeGripEnabled(false);
    QFont f = AStatusBar->font();
    f.setFamily(QStringLiteral("Segoe UI"));
    f.setBold(true);
    AStatusBar->setFont(f);
    AStatusBar->setStyleSheet(HojaBarraEstado());
    Pintar(AStatusBar, TQxRepositoryImages::IconColor());
}
