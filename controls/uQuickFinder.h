#pragma once
// The quick finder: a search box that hands the typed text to its host after a pause of the typing (Delay, 250 ms)
// or at once on Enter, lists the rows the host answers in a panel over the owner with the matched text highlighted,
// and hands the chosen row back (its key through AfterFind, a one-row copy through AfterFindEx), giving the focus
// back to the control that had it.
//
// The box is a plain QLineEdit inside the finder, so the application's Enter rule sees an edit owned by a
// TQuickFinder. Each finder follows the application's focus on its own (QApplication::focusChanged), so any
// number of finders may live at once.

#include "controls/core/UControlesCliente.h"
#include "controls/core/uQuickFinderReglas.h"
#include "platform/db/Recordset.h"
#include "platform/rtl/Exceptions.h"

#include <QFrame>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <memory>

OVLN_DECLARE_EXCEPTION(ERangeError, Exception)

class DatasetTableModel;
class QLabel;
class QLineEdit;
class QTimer;

struct TQuickFinderFields {
    QString KeyField;
    QStringList SearchFields;
    QStringList DisplayFields;  // "NAME" or "NAME=Label"
};

// The host of a finder: what is searched and how is its own business; the finder needs a recordset back.
class IQuickFinder {
public:
    virtual ~IQuickFinder() = default;
    virtual std::shared_ptr<db::Recordset> Find(const QString& AText) = 0;
    virtual TQuickFinderFields GetFields() = 0;
};

// The results grid: draws every occurrence of SearchText in the host's display fields in the highlight colours.
class TQuickFinderGrid : public QTableView {
    Q_OBJECT
public:
    explicit TQuickFinderGrid(QWidget* AOwner = nullptr);

    const QString& SearchText() const { return FSearchText; }
    void SetSearchText(const QString& v);
    IQuickFinder* Finder() const { return FFinder; }
    void SetFinder(IQuickFinder* v) { FFinder = v; }
    void SetShowColumnTitles(bool v);
    TQuickFinderType QuickFinderType() const { return FQuickFinderType; }
    void SetQuickFinderType(TQuickFinderType v);
    TQuickFinderPosition QuickFinderPosition() const { return FQuickFinderPosition; }
    void SetQuickFinderPosition(TQuickFinderPosition v) { FQuickFinderPosition = v; }
    // The field shown in a column (nullptr without one).
    TField* FieldOfColumn(int aColumna) const;

private:
    QString FSearchText;
    IQuickFinder* FFinder = nullptr;
    bool FShowColumnTitles = true;
    TQuickFinderType FQuickFinderType = qftSecondaryFinder;
    TQuickFinderPosition FQuickFinderPosition = qfpDefault;
};

class TCustomQuickFinder : public QFrame {
    Q_OBJECT
public:
    explicit TCustomQuickFinder(QWidget* AOwner);

    QString Text() const;
    void SetText(const QString& v);
    QColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(const QColor& v) { FBorderColor = v; }
    TQuickFinderState State() const { return FState; }
    int FinderWidth() const { return FFinderWidth; }
    QLineEdit* Editor() const { return FEditor; }
    QLabel* Imagen() const { return FImage; }

    void SetDefaultStyle();
    void SetShowingGridStyle();
    void SetNotFoundStyle();

    std::function<void(QObject*, const QString&)> OnFind;
    std::function<void(QObject*)> OnFinderClick;

    virtual void EjecutarBusqueda() = 0;
    virtual void OcultarResultados() = 0;
    virtual void LimpiarEditor() = 0;

protected:
    void AplicarEstilo(TQuickFinderState aEstado, const QColor& aTexto, const char* aImagen);

    QLineEdit* FEditor;
    QLabel* FImage;
    bool FEnabled = true;
    bool FRegionSet = false;
    int FFinderWidth;
    bool FShowEraser = false;
    bool FShowingPrompt = false;
    bool FShowingResults = false;
    QColor FBorderColor;
    TQuickFinderState FState = qfsNormal;
};

class TQuickFinder : public TCustomQuickFinder {
    Q_OBJECT
public:
    explicit TQuickFinder(QWidget* AOwner);
    ~TQuickFinder() override;

    IQuickFinder* Finder() const { return FMainFinder; }
    void SetFinder(IQuickFinder* v);
    int Delay() const;
    // A negative delay is refused (ERangeError).
    void SetDelay(int v);
    int GridMaxWidth = 0;
    bool ColumnAutoWidth = false;
    const QString& Prompt() const { return FFinderPrompt; }
    void SetPrompt(const QString& v);
    bool ShowColumnTitles() const { return FShowColumnTitles; }
    void SetShowColumnTitles(bool v);
    TQuickFinderType QuickFinderType() const { return FGrid->QuickFinderType(); }
    void SetQuickFinderType(TQuickFinderType v);
    TQuickFinderPosition QuickFinderPosition() const { return FGrid->QuickFinderPosition(); }
    void SetQuickFinderPosition(TQuickFinderPosition v) { FGrid->SetQuickFinderPosition(v); }
    QString ForceSelectFieldName;

    std::function<void(QObject*)> BeforeFind;
    std::function<void(const Variant&)> AfterFind;
    std::function<void(std::shared_ptr<db::Recordset>)> AfterFindEx;
    std::function<void(QObject*)> OnShowGrid;
    std::function<void(QObject*)> OnHideGrid;
    std::function<void(QObject*)> OnExit;

    const Variant& SelectedKey() const { return FSelectedKey; }
    const QString& SearchText() const { return FSearchText; }
    TCustomClientDatasetJW* MainDataSet() const { return FMainDataSet.get(); }
    TQuickFinderGrid* Grid() const { return FGrid; }
    QFrame* Panel() const { return FPanel; }
    QTimer* Timer() const { return FTimer; }
    QWidget* LastActiveControl() const { return FLastActiveControl; }
    bool ShowingResults() const { return FShowingResults; }
    QStringList& NonFocusableClasses() { return FNonFocusableClasses; }

    void Enable();
    void Disable();
    void ShowIndicator();
    void HideIndicator();
    void SetFocus();

    void EjecutarBusqueda() override;
    void OcultarResultados() override;
    void LimpiarEditor() override;
    void ActiveControlChanged(QWidget* aActivo);

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;

private:
    int Buscar(const QString& aTexto);
    void MostrarResultados();
    void UbicarPanel();
    void Elegir();
    void VolverUltimoControl();
    void VolverAlPrompt();
    bool TeclaEditor(QKeyEvent* e);
    bool TeclaGrilla(QKeyEvent* e);
    void CambioTexto(const QString& aTexto);

    QTimer* FTimer;
    QFrame* FPanel;
    TQuickFinderGrid* FGrid;
    std::unique_ptr<TCustomClientDatasetJW> FMainDataSet;
    std::unique_ptr<TDataSource> FMainDataSource;
    DatasetTableModel* FModelo;
    IQuickFinder* FMainFinder = nullptr;
    QString FSearchText;
    Variant FSelectedKey;
    QPointer<QWidget> FLastActiveControl;
    QStringList FNonFocusableClasses;
    QString FFinderPrompt;
    bool FShowColumnTitles = true;
    QMetaObject::Connection FFoco;
};
