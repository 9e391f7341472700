// The process's screen for the window tests that place or size windows: 1366x768, the smallest the program is used
// on (the offscreen platform's own is 800x600), set before the application starts. Under another platform
// (xvfb-run with QT_QPA_PLATFORM=xcb, for the pictures) the screen is that display's.
#include <cstdlib>
#include <string>

namespace {

struct PantallaPruebas {
    PantallaPruebas()
    {
        const char* plataforma = std::getenv("QT_QPA_PLATFORM");
        if (!plataforma || std::string(plataforma) == "offscreen")
            setenv("QT_QPA_PLATFORM", "offscreen:configfile=" OVLN_FIXTURES_DIR "/pantalla/1366x768.json", 1);
    }
} const pantallaPruebas;

}  // namespace
