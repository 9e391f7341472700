// The environment every test process runs in, set before any test starts: the offscreen platform, the whole
// folder tree of settings and logs under the build folder (never the real home or system folders), the
// authority's schemas of the repository and the installation's CAF keys: the simulated authority's (IDK 100), with
// which the fixtures' CAFs are signed. The compiled-in paths are relative to the test's working folder (its
// build folder, where CTest runs it); they are made absolute here, so that child processes inherit usable paths.
#include <cstdlib>
#include <filesystem>

namespace {

void Fijar(const char* nombre, const char* relativo)
{
    if (std::getenv(nombre))
        return;
    std::error_code e;
    const std::filesystem::path p = std::filesystem::absolute(relativo, e).lexically_normal();
    setenv(nombre, e ? relativo : p.c_str(), 1);
}

struct EntornoPruebas {
    EntornoPruebas()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        Fijar("OVLN_ROOT", OVLN_PRUEBAS_RAIZ);
        Fijar("OVLN_ESQUEMAS", OVLN_PRUEBAS_ESQUEMAS);
        Fijar("OVLN_LLAVES_CAF", OVLN_PRUEBAS_LLAVES_CAF);
    }
};

const EntornoPruebas entorno;

}  // namespace
