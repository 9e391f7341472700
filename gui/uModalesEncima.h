#pragma once
// A modal window stays above the windows it blocks. Without a window manager nothing keeps a dialog over its owner:
// when a message box or a child window closes, the owner is activated and raised over the still-modal window, and
// the program looks frozen. The guard answers the activation of a blocked window by bringing the modal one back to
// the front.

class QWidget;

// Installs the guard on the application once (later calls do nothing).
void InstalarModalesEncima();

// Whether Ventana may come to the front while Modal runs: the modal window itself or a window it owns.
bool PerteneceAModal(const QWidget* Ventana, const QWidget* Modal);
