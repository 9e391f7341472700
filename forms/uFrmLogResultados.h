#pragma once
// TfrmLog: a small read-only text window (the stored answer of a web service, a book's results): the caller fills
// its lines, sets the caption and shows it modally; "&Aceptar" closes it.

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

class TfrmLog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLog(QWidget* parent = nullptr);

    QPlainTextEdit* cxMAfip() const { return FMemo; }
    QPushButton* cxButton1() const { return FAceptar; }
    void SetLineas(const QStringList& Lineas);
    QStringList Lineas() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QPlainTextEdit* FMemo;
    QPushButton* FAceptar;
};
