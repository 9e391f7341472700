#pragma once
// TDBEditJw: the data-aware edit. It shows its field (the display text, or the edit text while it is being edited,
// with the field's edit mask), puts the dataset into edit state when the user types (a field that cannot be
// written refuses the key with a beep), puts the field's text back on Escape, and writes the field when it is left;
// a failure keeps the user in the control with the message. Over a numeric field it filters keys with the
// field's edit format, checks MinValue..MaxValue (EZelvoControl 1479) and steps the number with the spin button or
// OnUpClick/OnDownClick; over a time it steps minutes. A linked period combo (TPeriodJw) switches to "Definido
// por el usuario" when a date is typed. The rules are in controls/core/UCWDbeditReglas.h.
//
// TDBMemoJw: the data-aware memo (the same editing, writing and Escape rules over a multi-line text).

#include "controls/UCWMaskEdit.h"
#include "controls/core/uFieldDataLink.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <functional>

class QToolButton;
class TPeriodJw;

class TDBEditJw : public TCustomMaskEditJw {
    Q_OBJECT
public:
    explicit TDBEditJw(QWidget* parent = nullptr);
    ~TDBEditJw() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* v);
    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString& v);
    TField* Field() const { return FDataLink.Field(); }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool v);

    bool SpinButton() const { return FSpinButton; }
    void SetSpinButton(bool v);
    TPeriodJw* PeriodControl() const;
    void SetPeriodControl(TPeriodJw* v);
    // Both bounds are enforced exactly when they differ.
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int v);
    int MinValue() const { return FMinValue; }
    void SetMinValue(int v);

    // The bounds of a numeric field, and the edit mask of a date field with AllowEmptyDate.
    virtual void ValidateEdit();
    // Re-applies the period link (the control stylers call it).
    void Change();
    virtual void UpClick();
    virtual void DownClick();
    QToolButton* BotonArriba() const { return FArriba; }

    TNotifyEvent OnUpClick;
    TNotifyEvent OnDownClick;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    int MargenDerecho() const override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool event(QEvent* e) override;

private:
    void MostrarCampo();
    void EscribirCampo();
    void AvisarPeriodo();
    bool Numerico() const;
    void Paso(bool Arriba);
    // A drop may change the field: the control and the field are writable and the source edits automatically.
    bool AceptaSoltar() const;

    TFieldDataLink FDataLink;
    bool FSpinButton = false;
    QPointer<QObject> FPeriodControl;
    int FMaxValue = 0;
    int FMinValue = 0;
    bool FMaxValueAssigned = false;
    bool FMinValueAssigned = false;
    bool FMostrando = false;
    QToolButton* FArriba = nullptr;
    QToolButton* FAbajo = nullptr;
};

class TDBMemoJw : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemoJw(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* v) { FDataLink.SetDataSource(v); }
    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString& v) { FDataLink.SetFieldName(v); }
    TField* Field() const { return FDataLink.Field(); }

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TFieldDataLink FDataLink;
    bool FMostrando = false;
};
