#pragma once
// A form's size, position and window state, kept in "Form.ini" below the per-machine settings root: folder
// InitialID/<form class>/, section SectionId, keys Top, Left, Width, Height, WindowState (0 normal, 1 minimised,
// 2 maximised) and Exists.

#include <QString>

class QWidget;

// How a form places itself when it opens (kept in the form's "Position" property; poDesigned when not set).
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
TPosition PosicionDeForm(const QWidget* aForm);
void SetPosicionDeForm(QWidget* aForm, TPosition aPosition);

class TMgrFormPosition {
public:
    QWidget* Sender = nullptr;
    QString InitialID;
    QString SectionId;

    // Only for a designed or default position and a stored entry: applies Top, Left, Width, Height and
    // WindowState. Answers whether it did.
    bool LoadPosition();
    // Writes WindowState and Exists; in the normal state also the bounds (a maximised form keeps its last normal
    // bounds).
    void SavePosition();
    void CenterForm();
    bool Exists();

    // The folder below the per-machine root ("InitialID/<class>/").
    QString Carpeta() const;
};
