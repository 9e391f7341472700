#pragma once
// Adapts the forms' and messages' Argentine terms to the installation's legislation.
//
// For Chile every caption, hint, page title, menu item, list item and label goes through an ordered table of
// Argentine-to-Chilean term pairs: the first pair whose Argentine term occurs in the text (exact case) wins, and
// only its first occurrence is replaced. For Argentina the client forms hide their business-activity fields.
//
// Widgets are matched by their class name (metaObject()->className()): the Qt classes stand for the platform
// classes they replace (QLabel for TLabel, QTabWidget for TPageControl, ...) and our own widgets carry the names
// of the controls they are; a subclass with a class name of its own is not matched. Each text of a form is
// relabelled exactly once per call. Main thread only.
//
// The data grids of the control library ("TDBGridJw", "TDxDbgridJW", standing for the pack's "TdxDBGrid") get
// every column caption relabelled through their model's header (set only when it changed); over a dataset that
// relabels the field's display label, which is the caption. A form's datasets are relabelled by CambiarCampos.

#include "foundation/UTiposGenerales.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class QObject;
class TDataSet;

// The pairs in the order they are tried.
const std::vector<std::pair<QString, QString>>& ParesLocalizacionChile();

// The platform class a Qt class stands for ("QLabel" → "TLabel"); other names are returned as they are.
QString ClaseDePlataforma(const QString& aClaseQt);

class TLocalizacion {
public:
    virtual ~TLocalizacion() = default;
    virtual QString CambiarEtiqueta(const QString& etiqueta) = 0;
    virtual void CambiarTextos(QObject* component);
    virtual void Localizar();
    // The display label of every field of a dataset (the forms' datasets are not among their children).
    void CambiarCampos(TDataSet& aDataSet);

    QObject* Frm = nullptr;

private:
    void CambiarComponente(QObject* component, std::vector<const QObject*>& hechos);
};

class TLocalizaChile : public TLocalizacion {
public:
    QString CambiarEtiqueta(const QString& etiqueta) override;
    void Localizar() override { TLocalizacion::Localizar(); }
};

class TLocalizaArg : public TLocalizacion {
public:
    QString CambiarEtiqueta(const QString& etiqueta) override { return etiqueta; }
    void Localizar() override;
};

class TInternacionalizacion {
public:
    // Localises a form (the first call's legislation chooses the localiser for the life of the object).
    void Internacionalizar(QObject* afrm, TLegislacion aLegislacion);
    // Localises one text; only Chile changes anything.
    void Internacionalizar(QString& str, TLegislacion aLegislacion);
    // Localises the display labels of a dataset's fields; only Chile changes anything.
    void Internacionalizar(TDataSet& aDataSet, TLegislacion aLegislacion);

    TLocalizacion* Localizacion() const { return FLocalizacion.get(); }
    TLegislacion Legislacion() const { return FLegislacion; }

    // The upper-cased file names of the restaurant programs whose forms are not localised. None of them is part of
    // this program, so the list is empty here.
    static const QStringList& EjecutablesSinLocalizar();

private:
    std::unique_ptr<TLocalizacion> FLocalizacion;
    TLegislacion FLegislacion = LChile;
};

// The process's instance, created on first use; LiberarInternacionalizacion frees it (writing its log lines).
TInternacionalizacion& Internacionalizacion();
void LiberarInternacionalizacion();

inline void Internacionalizar(QObject* afrm, TLegislacion aLegislacion)
{
    Internacionalizacion().Internacionalizar(afrm, aLegislacion);
}
inline void Internacionalizar(QString& str, TLegislacion aLegislacion)
{
    Internacionalizacion().Internacionalizar(str, aLegislacion);
}
inline void Internacionalizar(TDataSet& aDataSet, TLegislacion aLegislacion)
{
    Internacionalizacion().Internacionalizar(aDataSet, aLegislacion);
}
