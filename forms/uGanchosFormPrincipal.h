// The main window's application hooks: an event filter that stamps the last input (keys, mouse presses and double
// clicks), a pass when the application is about to wait for events (rate-limited) that ends the start-up mode and
// trims the process's memory (`RecortarMemoriaProceso`) by `DebeRecortarMemoria`, and what the on-screen keyboard sends
// (through its driver), handed to `AlAvisoTeclado`. Clock, minimised state and the trim are injectable.
#pragma once

#include "forms/uQxKeyboard.h"

#include <QObject>

#include <cstdint>
#include <functional>

class TGanchosFormPrincipal : public QObject {
    Q_OBJECT
public:
    explicit TGanchosFormPrincipal(QObject* aParent = nullptr);
    ~TGanchosFormPrincipal() override;

    // Installs the input filter on the application, the idle pass on the main thread's event dispatcher and the
    // listener of the keyboard driver.
    void Instalar();

    // One idle pass (the dispatcher calls it at most every `IntervaloOcioMs`).
    void Ocio();

    std::function<std::uint32_t()> Reloj;                      // milliseconds, modulo 2^32
    std::function<bool()> Minimizada;                          // the main window is minimised
    std::function<void()> Recortar;                            // the memory trim
    std::function<void(const TAvisoTeclado&)> AlAvisoTeclado;  // what the keyboard sent
    int IntervaloOcioMs = 250;

    bool ModoInicio() const { return FModoInicio; }
    std::uint32_t UltimaEntrada() const { return FUltimaEntrada; }
    int Recortes() const { return FRecortes; }

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;

private:
    void AlBloquear();
    bool FModoInicio = true;
    std::uint32_t FUltimaEntrada = 0;
    std::uint32_t FUltimoRecorte = 0;
    std::uint32_t FUltimoOcio = 0;
    bool FHuboOcio = false;
    int FRecortes = 0;
    int FOyenteTeclado = 0;
};

// Gives the process's free memory back to the system: the linked allocator's (tcmalloc) when there is one, else
// malloc_trim(0); a failure is logged and goes no further.
void RecortarMemoriaProceso();
