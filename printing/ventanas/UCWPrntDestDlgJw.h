#pragma once
// The destination chooser: offers the destinations a caller allows (Destinations) that this machine can serve,
// shows them in the window "Enviar a" and answers the chosen printing mode.
//
// What this machine can serve is read once, when the chooser is created: the printer (at least one printer on the
// print server), Excel (always: the workbook is written by the program itself), mail (the desktop's mail composer
// "xdg-email" is on the PATH) and the fiscal controller (always); Word and Access never. The screen preview, the
// printer and "&Seleccionar impresora" are offered only when a printer exists.

#include "printing/ventanas/UDestinoExportacion.h"
#include "printing/ventanas/uPrntDestDlg.h"

#include <QList>
#include <functional>

class TFrmDestinosExportacion;

// The modes this machine can serve, besides the ones every machine serves (screen, text file, PDF, ...).
TSetPrntMode DestinosDisponibles(bool aHayImpresora, bool aHayCorreo);
// The entries of the chooser, in their order, for the modes a caller allows and the modes the machine serves.
QList<TDestinoExportacion> EntradasDestino(TSetPrntMode aDestinations, TSetPrntMode aDisponibles);
// Whether the desktop's mail composer is on the PATH.
bool HayCompositorCorreo();

class TPrntDestDlgJw : public TPrntDestDlg {
    Q_OBJECT
public:
    using TSelecEvent = std::function<bool(QObject* Sender)>;

    explicit TPrntDestDlgJw(QObject* aOwner = nullptr);
    ~TPrntDestDlgJw() override;

    bool Execute() override;

    TDestinoExportacion Destino() const { return FDestino; }
    const QString& ImageSource() const { return FImageSource; }
    // Kept only when the file exists.
    void SetImageSource(const QString& aValue);
    const QString& Titulo() const { return FTitulo; }
    void SetTitulo(const QString& aValue) { FTitulo = aValue; }
    // The window's icon from a resource: Instance not 0 and ResName the resource (":/..." or a file); otherwise the
    // file ImageSource; an icon that cannot be read leaves the default one.
    quint32 Instance() const { return FInstance; }
    void SetInstance(quint32 aValue) { FInstance = aValue; }
    const QString& ResName() const { return FResName; }
    void SetResName(const QString& aValue) { FResName = aValue; }
    TSelecEvent OnSeleccionar;
    // Kept for the callers that set it; never raised.
    TSelecEvent OnImpresora;
    TSetPrntMode AvailableDestinations() const { return FAvailableDestinations; }

    // The window while it is shown (nullptr otherwise).
    TFrmDestinosExportacion* Ventana() const { return Ffrm; }
    // The entries Execute offers.
    QList<TDestinoExportacion> Entradas() const;

    // Point at the inherited dialogs once Execute has run.
    TSaveDialogJw* SaveDialog1 = nullptr;
    TPrintDialogJw* PrintDialog1 = nullptr;

private:
    void Seleccionar(TDestinoExportacion aDestino);

    TFrmDestinosExportacion* Ffrm = nullptr;
    TDestinoExportacion FDestino = deNone;
    bool FResult = false;
    QString FImageSource;
    QString FTitulo;
    quint32 FInstance = 0;
    QString FResName;
    TSetPrntMode FAvailableDestinations;
};
