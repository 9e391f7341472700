#pragma once
// Editors for fields whose value is chosen in a separate lookup window rather than from a drop-down list: the
// combos' list never shows (asking for it, by the button, F4 or Alt+Down... only raises OnPopup, Alt+Down and the
// arrows do nothing), typing never searches, and BeforeExit runs before OnExit when the editor is left.

#include <QComboBox>
#include <QStringList>
#include <functional>

class TQxLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TQxLookupComboBox(QWidget* parent = nullptr);

    // Opening the list only raises OnPopup.
    void showPopup() override;

    TNotifyEvent BeforeExit;
    TNotifyEvent OnExit;
    TNotifyEvent OnPopup;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

class TQxDBLookupComboBox : public TQxLookupComboBox {
    Q_OBJECT
public:
    using TQxLookupComboBox::TQxLookupComboBox;
};

// The editors' descriptions as the control styler lists them.
QStringList EditoresRegistradosQx();
