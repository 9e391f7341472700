#pragma once
// The counters of a batch run (sent, approved, rejected, unchanged, mails sent, printed). One instance belongs to
// the main data module and is handed to every batch manager; the automation pop-up shows its description.

#include <QString>

class TResumenDTE {
public:
    int MailsEnviados() const { return FMailsEnviados; }
    void SetMailsEnviados(int v) { FMailsEnviados = v; }
    int DTEImpresos() const { return FDTEImpresos; }
    void SetDTEImpresos(int v) { FDTEImpresos = v; }
    int AprobadosSII() const { return FAprobadosSII; }
    void SetAprobadosSII(int v) { FAprobadosSII = v; }
    int SinCambiosSII() const { return FSinCambiosSII; }
    void SetSinCambiosSII(int v) { FSinCambiosSII = v; }
    int RechazadosSII() const { return FRechazadosSII; }
    void SetRechazadosSII(int v) { FRechazadosSII = v; }
    int EnviadosSII() const { return FEnviadosSII; }
    void SetEnviadosSII(int v) { FEnviadosSII = v; }

    // All six counters to 0.
    void Clear();
    // "A"/"O": approved; "S": sent; "R": rejected; "G" or empty: unchanged; any other code counts nowhere.
    void AddDTE(const QString& EstadoDE);
    // True when any counter is above 0.
    bool HuboProcesamiento() const;
    // "\r\n", then one "label number\r\n" line per counter above 0.
    QString Descripcion() const;

private:
    int FMailsEnviados = 0;
    int FDTEImpresos = 0;
    int FAprobadosSII = 0;
    int FSinCambiosSII = 0;
    int FRechazadosSII = 0;
    int FEnviadosSII = 0;
};
