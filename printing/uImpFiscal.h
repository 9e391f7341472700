#pragma once
// Settings of a fiscal controller: serial port number and model, machine settings key
// "SOFTWARE\Zelvo\Kolvy2000\CF" (values "Com" and "Modelo"). Without the key the controller is not available.

#include "platform/rtl/RegistryStore.h"

#include <memory>

class TMngImpFiscal {
public:
    // Reads the two values; any failure reading them raises
    // "Error en la Lectura de la Configuracion del Contolador fiscal".
    TMngImpFiscal();
    ~TMngImpFiscal();

    int COM() const { return FCOM; }
    int MODELO() const { return FMODELO; }
    // Both values set (non-zero).
    bool Available() const { return FCOM != 0 && FMODELO != 0; }

private:
    std::unique_ptr<TRegistry> Rec;
    int FCOM = 0;
    int FMODELO = 0;
};
