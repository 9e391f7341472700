#pragma once
// TRadPureThemeStyler: what the windows use of the flat theme. It owns one registry of stylers (UQxStyler.h) and
// adds the window-wide parts: the form's white background, toolbars, the main menu bar in menu grey and the status
// bar in bold white on the icon colour. The tab strip's look ("QxPureFlat": the strip and the active tab in the
// icon colour with white text, the other tabs white, grey lines between tabs) is a style sheet, HojaQxPureFlat.

#include "forms/UQxStyler.h"

class QMenuBar;
class QStatusBar;
class QToolBar;
class QWidget;

// The style sheet of the tab controls and of the status bar.
QString HojaQxPureFlat();
QString HojaBarraEstado();

class TRadPureThemeStyler {
public:
    TRadPureThemeStyler() = default;

    void SetStyleToControlAndDescendants(QWidget* AControl) { FQxStyler.SetStyleToControlAndItsDescendants(AControl); }
    void SetStyleToAllDescendants(QWidget* AControl) { FQxStyler.SetStyleToAllDescendants(AControl); }
    void ExcludeControl(QWidget* AControl) { FQxStyler.ExcludeControl(AControl); }

    // The form white, then every control in it.
    void SetStyleToForm(QWidget* AForm);
    void SetStyleToToolBar(QToolBar* AToolBar);
    void SetStyleToMenuMain(QMenuBar* AMenuBar);
    void SetStyleToStatusBar(QStatusBar* AStatusBar);

    TQxStyler& Styler() { return FQxStyler; }

private:
    TQxStyler FQxStyler;
};
