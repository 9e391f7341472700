#pragma once
// The touch login's layout rules: where the user and company boxes stand, the keyboard's area, the card width and
// what each page shows.

#include "gui/uILogueoDulanView.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// A box centred across the form and 60 pixels below its vertical centre.
QPoint PosicionCajaLogueo(QSize aFormulario, QSize aCaja);

// The user box while the keyboard shows (its top at aArribaTeclado): where it stands when it ends 10 pixels or more
// above the keyboard, otherwise centred in the space above the keyboard, so that the field typed in stays in sight.
QPoint PosicionCajaSobreTeclado(QSize aFormulario, QSize aCaja, int aArribaTeclado);

// The keyboard's area: from the form's corner, as wide as the form, as tall as the form less the function bar.
QRect AreaTecladoLogueo(QPoint aEsquina, QSize aFormulario, int aAlturaBarra);

// The company cards are 50 pixels narrower than their box.
int AnchoTarjetaLogueo(int aAnchoGrupo);

// What a page shows.
struct TPaginaLogueo {
    bool Usuario = false;          // grpContainerUser
    bool Empresas = false;         // grpContainerCompanies
    bool AtrasVisible = false;     // "Atrás"
    bool AtrasHabilitado = false;  //
    bool Teclado = false;          // "Teclado"
    bool Desplazamiento = false;   // the scroll actions (false: hidden; true: left to the scroll wrapper)
    bool Error = false;            // the red error text
    bool TecladoVisible = false;   // false: the keyboard is hidden on this page (true: left as it is)
};
TPaginaLogueo PaginaLogueo(TipoDeVista aVista, bool aEnableUserLog);

bool operator==(const TPaginaLogueo& a, const TPaginaLogueo& b);

// The installation's logo shown at the top of the login: "LogoInstalacion.png" in the system folder; empty when
// there is no folder or no such file (the login then shows no logo).
QString LogoInstalacion(const QString& aCarpetaSistema);
