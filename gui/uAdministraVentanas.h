#pragma once
// How a form opens: where it was left (TMgrFormPosition) or, the first time, maximised for the forms of the
// maximise list and centred otherwise.

#include "gui/uMgrFormPosition.h"

#include <QRect>
#include <QStringList>

class TAdministraVentanas {
public:
    TAdministraVentanas();

    QWidget* Sender() const { return FPosicion.Sender; }
    void SetSender(QWidget* v) { FPosicion.Sender = v; }
    const QString& InitialID() const { return FPosicion.InitialID; }
    void SetInitialID(const QString& v) { FPosicion.InitialID = v; }
    const QString& SectionId() const { return FPosicion.SectionId; }
    void SetSectionId(const QString& v) { FPosicion.SectionId = v; }

    void SetWindowState();
    void SavePosition() { FPosicion.SavePosition(); }
    // Whether the last `SetWindowState` found the form's stored place and applied it.
    bool PosicionCargada() const { return FCargada; }

    // The upper-cased, sorted class names of the forms that open maximised.
    QStringList ListaMaximizar;
    // A semicolon-separated list made into such names (blanks around the names dropped).
    static QStringList ListaDesdeTexto(const QString& aTexto);
    // The forms that open maximised belong to the suite's point-of-sale and restaurant modules; none is a form of
    // this program, so the list is empty here.
    static const QString& TextoMaximizados();

private:
    TMgrFormPosition FPosicion;
    bool FCargada = false;
};

// Where a window opens, so that the whole of it can be seen and reached: a frame larger than the available area
// is cut to it, and a frame partly or wholly outside is moved in until no edge lies outside.
QRect DentroDelArea(const QRect& aMarco, const QRect& aArea);
// A frame of the given size centred on its owner's frame (on the area when there is no owner), kept on the area.
QRect CentradoEnDueno(const QSize& aMarco, const QRect& aDueno, const QRect& aArea);
// The available area of the screen a window opens on: its owner's screen, else its own, else the primary one.
QRect AreaDisponible(const QWidget* aVentana);
// Places a top-level window on its screen before and after it shows: its size settled first (a window nobody sized
// takes its layout's size), centred on its owner when asked, and then kept inside the available area with its frame
// (a frame the platform has not given yet counts as none). A maximised or full-screen window is left alone.
void ColocarVentana(QWidget* aVentana, bool aCentrar);
