#pragma once
// The splash the base form shows while it works: borderless, centred, "Iniciando proceso...".

#include <QWidget>

class QLabel;

class TfrmKolvySplash : public QWidget {
    Q_OBJECT
public:
    // Loads the session's splash picture from the suite's resources; any failure leaves the form without picture.
    explicit TfrmKolvySplash(QWidget* AOwner = nullptr);
    // The caption: "Iniciando... " + the value.
    void SetAppTitle(const QString& aValue);

    QLabel* ImgSplash() const { return FImgSplash; }
    QLabel* lblIniciando() const { return FlblIniciando; }

private:
    QLabel* FImgSplash = nullptr;
    QLabel* FlblIniciando = nullptr;
};
