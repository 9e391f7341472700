// Received envelopes are text from anyone: whatever the bytes, the reader answers a kind or raises one of our
// exceptions with a message; it never crashes, hangs or leaks.

#include "dte/reception/UDTEDocumentosAdapter.h"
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
    return 0;
}
