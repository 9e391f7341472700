// Received envelopes are text from anyone: whatever the bytes, the reader answers a kind or raises one of our
// exceptions with a message, and the verifying reader (schema, signatures, stamps) answers a reception state; none
// of them crashes, hangs or leaks.
//
// The schema folder is OVLN_ESQUEMAS when set, else sii/schemas below the folder the fuzzer runs in (the clone's
// root in fuzz/CMakeLists.txt's example).

#include "dte/reception/UDTEDocumentosAdapter.h"
#include "dte/reception/uDTEVerificacionRecepcion.h"
#include "dte/xml/uDTESIIDocXMLUtils.h"

#include "platform/rtl/Codecs.h"
#include "platform/rtl/Exceptions.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)TDTESIIDocXMLUtils::GetSIIDocTypeBytes(bytes);
    try {
        TDocumentos docs;
        TDTEDocumentosAdapter adapter;
        adapter.FillBytes(docs, bytes);
        // The text path too, as a caller that read the file in the ANSI code page would use it.
        adapter.Fill(docs, DecodeCp1252(bytes));
    } catch (const Exception&) {
        // A clear refusal is the expected answer to bad input.
    }

    static const TConfigRecepcion config = [] {
        TConfigRecepcion c;
        c.CarpetaEsquemas = qEnvironmentVariable("OVLN_ESQUEMAS", QStringLiteral("sii/schemas"));
        c.RutEmpresa = QStringLiteral("77777777-7");
        return c;
    }();
    TDocumentos docs;
    const TResultadoRecepcion r = RecibirEnvioProveedor(bytes, docs, config);
    // Whatever was refused, no document is left marked received under a refused envelope.
    if (r.EstadoEnvio != ereRecibidoConforme && r.NoRecibidos != r.Documentos)
        __builtin_trap();
    return 0;
}
