// The keyboard shortcuts of every window, kept in the shared shortcut table (TRA71: one row per form key and action,
// the current keys and the default keys as shortcut texts). `TConfigureKeys` is the environment's one shortcut
// module: it applies a form's rows to the form's actions and answers the keys of one action; `TdmConfigureKeys`
// writes: one action's keys, the dialog's changes and the defaults put back, each in one transaction on the company
// connection.
#pragma once

#include "environment/uFabricasEntorno.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QObject;
class TCB4DatabaseJW_SQL;

// One row of the shortcut table.
struct TFilaTeclas {
    QString Accion;
    QString Form;
    int Orden = 0;
    QString Teclas;
    QString TeclasDef;
};

// One row of an article page or of its actions: the action (the classification followed by the article's code), its
// keys, and the article's code and description; an article without row has an empty Accion.
struct TFilaAdicional {
    QString Accion;
    QString Form;
    int Orden = 0;
    QString Teclas;
    QString TeclasDef;
    QString Codigo;
    QString Descripcion;
};

// The statements of the article pages, their values as parameters (classification, form key); an action belongs to
// a classification when its name is the classification followed by an article's code. The rows of a page: every
// article of STA11 with its row of the form, when it has one (the form and the classification belong to the join,
// so an article without row is listed too); empty for any other table.
QString SentenciaAdicionalPagina(const QString& aTabla, const QString& aLookup);
// The actions of a page: the rows of the form, of the classification and with keys, joined with their article of
// the lookup table, by its code and description fields. Table and field names must be plain names.
QString SentenciaAdicionalShortCuts(const QString& aTabla, const QString& aLookup, const QString& aCampoCodigo,
                                    const QString& aCampoDescripcion);

class TdmConfigureKeys {
public:
    TdmConfigureKeys(QString aShortcutTableName, QString aIdxAccionForm, QString aIdxFormAccion);

    // The company connection (the environment's, unless replaced).
    std::function<TCB4DatabaseJW_SQL&()> Conexion;
    // Opens the company connection when it is closed.
    void Conectar();

    // The routine that writes the dialog's changes; `Grabar` runs it inside one transaction.
    std::function<void()> OnScrollActions;
    // Runs OnScrollActions (when set) in a transaction: committed when it ends, rolled back when anything fails
    // (the failure goes on to the caller).
    void Grabar();
    // The defaults back (teclas := teclas_def) for every row of the form, or of the whole table when aForm is empty,
    // in one transaction.
    void RestaurarTeclas(const QString& aForm);
    // The row of (action, form) gets the keys; a missing row is added with aTeclasDef as its default.
    void ActualizarAccion(const QString& aAccion, const QString& aForm, const QString& aTeclas,
                          const QString& aTeclasDef = QString());
    // Adds the row only when (action, form) has none.
    void AgregarAccion(const QString& aAccion, const QString& aForm, const QString& aTeclas);

    // The rows of a form that count (teclas or teclas_def not empty); with aTodas, every row of the form.
    QList<TFilaTeclas> FilasDeForm(const QString& aForm, bool aTodas = false);
    // The row of (action, form), if any.
    bool LeerFila(const QString& aAccion, const QString& aForm, TFilaTeclas& aFila);

    const QString& ShortcutTableName() const { return FTabla; }

    // Runs an article page's statement (parameters: classification, form key).
    QList<TFilaAdicional> FilasAdicionales(const QString& aSentencia, const QString& aForm,
                                           const QString& aClasificacion);

private:
    TCB4DatabaseJW_SQL& Db();
    QString FTabla;
    QString FIdxAccionForm;
    QString FIdxFormAccion;
};

// The key the window built an action with (before the table's keys were put on it): the key it answers while the
// table has no row of its own for it, and the default its row is written with.
QKeySequence AtajoPropio(QAction& aAccion);

class TConfigureKeys : public IConfigureKeys {
public:
    TConfigureKeys(const QString& aShortCutTableName, const QString& aIdxAccionForm, const QString& aIdxFormAccion);
    ~TConfigureKeys() override;

    QString ShortCutTableName() const override { return FShortCutTableName; }
    QString IdxAccionForm() const override { return FIdxAccionForm; }
    QString IdxFormAccion() const override { return FIdxFormAccion; }

    // The company connection handed to the data module (the environment's, unless replaced before first use).
    std::function<TCB4DatabaseJW_SQL&()> Conexion;
    // The data module, created on first use (it opens the connection when it first reads or writes).
    TdmConfigureKeys& Datamodule();

    // Applies the form's rows to its actions: every action takes the key it was built with (but those with tag 1,
    // the "Tag" property, and those named "ActCD..." or "ArtSC...", which keep theirs), then each row of the form
    // gives the actions of its exact name (tag not 1) the keys of its teclas: an empty teclas gives none, even with a
    // default or with no texts at all.
    void GetShortCuts(const QList<QList<QAction*>>& aListas, const QString& aIDFormConfigKey);
    // The current keys of one action of one form ("" when the row does not exist); the form's rows are read once
    // and kept until another form is asked for or `InicializarFormTeclas`.
    QString GetTeclas(const QString& aAccion, const QString& aForm);
    // The ORDEN of one action of one form (0 when there is no row), from the same kept rows.
    int GetOrden(const QString& aAccion, const QString& aForm);
    void InicializarFormTeclas() { FFormTeclas.clear(), FFilasTeclas.clear(), FTeclasLeidas = false; }

    // The article pages (for the modules whose windows register them).
    // The rows of a page of the lookup table (only "STA11" has them; none for another table).
    QList<TFilaAdicional> GetAdicionalQuery(const QString& aForm, const QString& aLookup,
                                            const QString& aClasificacion);
    // Rebuilds a page's actions: every action of the list is destroyed, then each row with keys becomes a new
    // action owned by aDueno (`CrearAccion`, hint: the article's description).
    void GetAdicionalShortCuts(QList<QAction*>& aAcciones, QObject* aDueno, const QString& aForm,
                               const QString& aLookup, const QString& aClasificacion, const QString& aCampoCodigo,
                               const QString& aCampoDescripcion, const std::function<void(QAction*)>& aOnExecute,
                               const std::function<void(QAction*)>& aOnUpdate);
    // An action named aAccion with the keys of aTeclas (none when they do not parse) and the hint; its handlers get
    // the action. Nothing is left behind when its creation fails.
    static QAction* CrearAccion(QObject* aDueno, const QString& aAccion, const QString& aTeclas, const QString& aHint,
                                const std::function<void(QAction*)>& aOnExecute,
                                const std::function<void(QAction*)>& aOnUpdate);
    // The keys of the action classification + code of the form ("" without row), from the rows of the form and
    // classification read once while both stay the same.
    QString GetAdicionalShortCut(const QString& aForm, const QString& aClasificacion, const QString& aCodigo);
    void RestaurarTeclas(const QString& aForm);

    // The module the environment holds, when it is this class (nullptr otherwise or without an environment).
    static TConfigureKeys* DelEntorno();

private:
    const TFilaTeclas* FilaTeclas(const QString& aAccion, const QString& aForm);
    QString FShortCutTableName;
    QString FIdxAccionForm;
    QString FIdxFormAccion;
    std::unique_ptr<TdmConfigureKeys> FDatamodule;
    QString FFormTeclas;
    bool FTeclasLeidas = false;
    QList<TFilaTeclas> FFilasTeclas;
    QString FFormAdicional;
    QString FClasifAdicional;
    bool FAdicionalLeido = false;
    QHash<QString, QString> FTeclasAdicionales;
};

// Installs the factory through which the environment object creates its shortcut module.
void InstalarFabricaConfigureKeys();
