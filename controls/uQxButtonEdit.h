#pragma once
// TQxButtonEdit: an edit with an ellipsis button for a value chosen in a lookup window; KeyValue keeps what the
// caller stores (e.g. the chosen record's key); the arrows do nothing and BeforeExit runs before OnExit.

#include "platform/rtl/Variant.h"

#include <QLineEdit>
#include <functional>

class QAction;

class TQxButtonEdit : public QLineEdit {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TQxButtonEdit(QWidget* parent = nullptr);

    Variant KeyValue;
    TNotifyEvent BeforeExit;
    TNotifyEvent OnExit;
    TNotifyEvent OnButtonClick;

    QAction* Boton() const { return FBoton; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QAction* FBoton = nullptr;
};
