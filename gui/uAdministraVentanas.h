#pragma once
// How a form opens: where it was left (TMgrFormPosition) or, the first time, maximised for the forms of the
// maximise list and centred otherwise.

#include "gui/uMgrFormPosition.h"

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

    // The upper-cased, sorted class names of the forms that open maximised.
    QStringList ListaMaximizar;
    // A semicolon-separated list made into such names (blanks around the names dropped).
    static QStringList ListaDesdeTexto(const QString& aTexto);
    // The forms that open maximised belong to the suite's point-of-sale and restaurant modules; none is a form of
    // this program, so the list is empty here.
    static const QString& TextoMaximizados();

private:
    TMgrFormPosition FPosicion;
};
