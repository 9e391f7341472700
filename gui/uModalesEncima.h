#pragma once
// A modal window stays above the windows it blocks, and a window stays above the window that owns it. Without a window
// manager nothing keeps a dialog over its owner: when a message box or a child window closes, the owner is activated
// and raised over the still-modal window, and the program looks frozen. The guard answers the activation of a blocked
// window by bringing the modal one back to the front, with the windows between it and the main window in their order;
// when an active window goes, the keyboard goes back to the window under it (its owner, else the main window).
//
// With a window manager the order is the manager's: a window that has an owner is shown as its transient (its
// QWindow's transient parent, WM_TRANSIENT_FOR on X11), so the manager keeps it, and what it owns, above the owner.

class QWidget;

// Installs the guard on the application once (later calls do nothing).
void InstalarModalesEncima();

// Whether Ventana may come to the front while Modal runs: the modal window itself or a window it owns.
bool PerteneceAModal(const QWidget* Ventana, const QWidget* Modal);

// A window not yet shown that has an owner (a parent widget) becomes its owner's transient: a dialog-type window,
// its title-bar buttons kept. Nothing for a window without owner, a shown one or one of another type.
void FijarDueno(QWidget* Ventana);
