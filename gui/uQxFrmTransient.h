#pragma once
// The borderless wait window shown around the logon and the loading step: the edition's picture and, in front of
// it, the application's name.

#include <QString>
#include <QWidget>

class QLabel;

// Which of the twelve pictures shows: edition (by system type) × family (by country customisation); -1 for a
// system type that names no edition. Families: 0 the product family ("AR"), 1 the second product line ("CL"),
// 2 the neutral picture (anything else).
int ImagenTransient(const QString& TipoSistema, const QString& CountryCustomization);
// The system types that name the four editions: general management, restaurant, point of sale, accounting firms.
const QStringList& EdicionesTransient();
// The label's text: "Aguarde un momento..." when the machine started less than 300,000 ms ago and the name is empty.
QString TextoTransient(const QString& ApplicationName, qint64 MsDesdeArranque);
// Milliseconds since the machine started.
qint64 MsDesdeArranque();

class TQxFrmTransient : public QWidget {
    Q_OBJECT
public:
    explicit TQxFrmTransient(QWidget* AOwner = nullptr);

    const QString& ApplicationName() const { return FApplicationName; }
    void SetApplicationName(const QString& v) { FApplicationName = v; }
    const QString& TipoSistema() const { return FTipoSistema; }
    void SetTipoSistema(const QString& v) { FTipoSistema = v.toUpper(); }
    const QString& CountryCustomization() const { return FCountryCustomization; }
    void SetCountryCustomization(const QString& v) { FCountryCustomization = v.toUpper(); }
    const QString& Categoria() const { return FCategoria; }
    void SetCategoria(const QString& v) { FCategoria = v.toUpper(); }

    // Chooses the picture, sets the label, shows the window and paints it at once.
    void Init();

    QLabel* lblNomAplic() const { return FlblNomAplic; }
    // The picture shown (-1: none).
    int ImagenVisible() const { return FImagen; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString FApplicationName;
    QString FTipoSistema;
    QString FCountryCustomization;
    QString FCategoria;
    QLabel* FlblNomAplic = nullptr;
    QLabel* FImagenes[12] = {};
    int FImagen = -1;
};
