#pragma once
// The flat theme's stylers: one object per group of control classes, found by the exact class of a control (see
// UQxStyler.h). TQxComponentStyler is the contract; TQxComponentStylerNull answers the classes nobody styles (it
// writes one log line per control met, unless the class is on its ignore list); TQxControlStyler adds the state
// colour (white, disabled grey 225, read-only grey 236) and TQxWinControlStyler the flat one-pixel grey border.
//
// The platform's bevels and border widths become, on Qt, a small style sheet per widget ("border: 1px solid
// #808080" with the border width as padding) and the colours the palette's Base and Window roles.

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace tema {
inline const QColor Blanco{255, 255, 255};
inline const QColor GrisDeshabilitado{225, 225, 225};
inline const QColor GrisSoloLectura{236, 236, 236};
inline const QColor GrisLinea{128, 128, 128};
inline const QColor GrisMenu{247, 247, 247};
inline const QColor GrisTitulos{0xF7, 0xF7, 0xF7};
}  // namespace tema

enum class TEstadoControl { Normal, Deshabilitado, SoloLectura };
enum class TBisel { Ninguno, Bajo, Alto };

// The state of a control: not enabled is disabled, else read-only when its styler says so, else normal.
TEstadoControl EstadoControl(bool aHabilitado, bool aSoloLectura);
QColor ColorDeEstado(TEstadoControl aEstado);
// The border width of an edit: 2 below 20 pixels of height, 3 from there on.
int AnchoBordeEdicion(int aAlto);
// The style sheet of a flat bordered control: one pixel of line grey, the border width as inner padding.
QString HojaBordePlano(const QString& aSelector, int aAnchoBorde);

// The class the stylers know a control by: the platform's name of the Qt class that stands for it, or the
// control's own class name.
QString ClaseDeEstilo(const QWidget* aControl);

class TQxComponentStyler;
using TAgregarStyler = std::function<void(const QString& aClase, TQxComponentStyler* aStyler)>;

class TQxComponentStyler {
public:
    virtual ~TQxComponentStyler() = default;
    virtual void SetStyle(QWidget* AComponent) = 0;
    virtual void SetControlEnabled(QWidget* AComponent, bool AEnabled, bool AChangeFormat) = 0;
    virtual void SetControlReadOnly(QWidget* AComponent, bool AReadOnly, bool AChangeFormat) = 0;
};

class TQxComponentStylerNull : public TQxComponentStyler {
public:
    TQxComponentStylerNull();
    void SetStyle(QWidget* AComponent) override;
    void SetControlEnabled(QWidget* AComponent, bool AEnabled, bool AChangeFormat) override;
    void SetControlReadOnly(QWidget* AComponent, bool AReadOnly, bool AChangeFormat) override;
    const QStringList& IgnoredControlClassNames() const { return FIgnoredControlClassNames; }

private:
    void LoguearComponentClassNoContemplado(QWidget* AComponent);
    QStringList FIgnoredControlClassNames;
};

class TQxControlStyler : public TQxComponentStyler {
public:
    // Registers the classes of AddControlClasses through the adder; call from the most derived constructor's
    // factory (Registrar), since the class list is virtual.
    void Registrar(const TAgregarStyler& AAddStylerProcedure);
    void SetStyle(QWidget*) override {}
    void SetControlEnabled(QWidget* AComponent, bool AEnabled, bool AChangeFormat) override;
    void SetControlReadOnly(QWidget* AComponent, bool AReadOnly, bool AChangeFormat) override;
    const QStringList& ControlClasses() const { return FControlClasses; }

    virtual QColor ColorSegunEstado(QWidget* Control);
    virtual bool CambiaFormatoAlHabilitar() { return true; }
    virtual void AplicarColor(QWidget* Control, const QColor& Color);
    virtual bool EsSoloLectura(QWidget*) { return false; }
    virtual QStringList AddControlClasses() = 0;
    virtual void SetReadOnlyValueToComponent(QWidget*, bool) {}

private:
    QStringList FControlClasses;
};

class TQxWinControlStyler : public TQxControlStyler {
public:
    // White, flat, one-pixel grey line, the outer bevel and the border width of the styler.
    void SetStyle(QWidget* AComponent) override;
    virtual int AnchoBorde(QWidget*) { return 0; }
    virtual TBisel BiselExterior() = 0;
};

// Reads and writes the read-only switch of the controls that have one (Qt's readOnly property or the controls'
// own ReadOnly); false and nothing for the others.
bool SoloLecturaDe(QWidget* aControl);
void PonerSoloLectura(QWidget* aControl, bool aSoloLectura);
