/*
 * Asks the CUPS server about its print queues and hands it jobs, holding no list or handle between
 * calls. The listing functions read the whole set of destinations through a DestList, while the
 * questions about one printer look it up with NamedDest and then fetch its details. Small owning
 * types release what libcups allocates on each way out, exceptions included. A query that fails
 * gives an empty or false result; only SubmitJob throws, with the reason that LastError draws from
 * libcups's last status, so that status must be read before another request replaces it.
 */
#include "platform/print/Printers.h"

#include "platform/rtl/MotivosFalla.h"

#include <cups/cups.h>

#include <memory>

namespace print {

namespace {

// cupsGetOption answers NULL for an option the destination lacks, and fromUtf8 turns that into a
// null QString, so a missing make and model reads as empty text.
QString Option(const cups_dest_t& aDest, const char* aName)
{
    return QString::fromUtf8(cupsGetOption(aName, aDest.num_options, aDest.options));
}

// Owns the array that cupsGetDests2 allocates. Copying is deleted because two owners would free
// the same array twice. When the server cannot be reached Count is 0 and a loop over the list does
// nothing.
struct DestList {
    cups_dest_t* Dests = nullptr;
    int Count = 0;
    DestList() { Count = cupsGetDests2(CUPS_HTTP_DEFAULT, &Dests); }
    ~DestList() { cupsFreeDests(Count, Dests); }
    DestList(const DestList&) = delete;
    DestList& operator=(const DestList&) = delete;
};

// A destination from cupsGetNamedDest is freed as an array of one.
struct DestDeleter {
    void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
struct InfoDeleter {
    void operator()(cups_dinfo_t* d) const { cupsFreeDestInfo(d); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;
using InfoPtr = std::unique_ptr<cups_dinfo_t, InfoDeleter>;

DestPtr NamedDest(const QString& aName)
{
    // A blank name gives a null pointer without asking the server. Trimming serves this test only:
    // the name is sent as it was given.
    if (aName.trimmed().isEmpty())
        return DestPtr();
    return DestPtr(cupsGetNamedDest(CUPS_HTTP_DEFAULT, aName.toUtf8().constData(), nullptr));
}

// Why the print server refused, in Spanish; its own words (English) to the log only.
QString LastError()
{
    // The status and its text belong to the latest libcups request, so this must run right after
    // the one that failed.
    const ipp_status_t estado = cupsLastError();
    RegistrarDetalle(QStringLiteral("CUPS: %1 (0x%2)")
                         .arg(QString::fromUtf8(cupsLastErrorString()))
                         .arg(unsigned(estado), 4, 16, QLatin1Char('0')));
    // Several statuses share a message where the user's remedy is the same; the default keeps the
    // code as four hex digits for support, such as 0x0400.
    switch (estado) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return QStringLiteral("la impresora no acepta trabajos: habilítela en el servidor de impresión");
    case IPP_STATUS_ERROR_NOT_FOUND:
        return QStringLiteral("la impresora no existe en el servidor de impresión");
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return QStringLiteral("el usuario no tiene permiso para imprimir en ella");
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_BUSY:
        return QStringLiteral("el servidor de impresión no está disponible por ahora");
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return QStringLiteral("la impresora no admite el formato del documento");
    case IPP_STATUS_ERROR_INTERNAL:
        return QStringLiteral("no se pudo comunicar con el servidor de impresión");
    default:
        return QStringLiteral("el servidor de impresión no aceptó el trabajo (código 0x%1)")
            .arg(unsigned(estado), 4, 16, QLatin1Char('0'));
    }
}

}  // namespace

// An empty name passes NULL, which drops the override. The temporary UTF-8 buffer lives until the
// call has returned.
void SetServer(const QString& aServer) { cupsSetServer(aServer.isEmpty() ? nullptr : aServer.toUtf8().constData()); }

QList<PrinterInfo> Printers()
{
    QList<PrinterInfo> out;
    DestList list;
    for (int i = 0; i < list.Count; ++i) {
        const cups_dest_t& d = list.Dests[i];
        if (d.instance)  // lpoptions instances are settings of a printer, not printers
            continue;
        PrinterInfo p;
        p.Name = QString::fromUtf8(d.name);
        p.DeviceUri = Option(d, "device-uri");
        p.MakeAndModel = Option(d, "printer-make-and-model");
        p.IsDefault = d.is_default != 0;
        out << p;
    }
    return out;
}

QString DefaultPrinter()
{
    const QList<PrinterInfo> list = Printers();
    for (const PrinterInfo& p : list)
        if (p.IsDefault)
            return p.Name;
    // A single printer stands in for a default nobody marked; with two unmarked printers the
    // answer is empty, as choosing one would be a guess.
    return list.size() == 1 ? list.first().Name : QString();
}

// Fetches the list on each call. On a match aInfo carries the server's own spelling of the name;
// without one it is left untouched.
bool FindPrinter(const QString& aName, PrinterInfo& aInfo)
{
    for (const PrinterInfo& p : Printers())
        if (p.Name.compare(aName, Qt::CaseInsensitive) == 0) {
            aInfo = p;
            return true;
        }
    return false;
}

bool DefaultMedia(const QString& aPrinter, MediaInfo& aMedia)
{
    DestPtr dest = NamedDest(aPrinter);
    if (!dest)
        return false;
    InfoPtr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    if (!info)
        return false;
    cups_size_t size{};
    if (!cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), 0, &size))
        return false;
    // libcups gives sizes and margins in hundredths of a millimetre: an A4 width of 21000 becomes
    // 210.0.
    aMedia.Name = QString::fromUtf8(size.media);
    aMedia.WidthMm = size.width / 100.0;
    aMedia.LengthMm = size.length / 100.0;
    aMedia.LeftMm = size.left / 100.0;
    aMedia.RightMm = size.right / 100.0;
    aMedia.TopMm = size.top / 100.0;
    aMedia.BottomMm = size.bottom / 100.0;
    // A size of zero counts as unreadable, but aMedia has been filled in by then, so callers must
    // go by the result.
    return aMedia.WidthMm > 0 && aMedia.LengthMm > 0;
}

int Resolution(const QString& aPrinter)
{
    DestPtr dest = NamedDest(aPrinter);
    if (!dest)
        return 0;
    InfoPtr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    if (!info)
        return 0;
    // The attribute belongs to `info` and is not freed here; it is valid only while `info` lives.
    // Without a default, the first supported resolution is used.
    ipp_attribute_t* attr = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "printer-resolution");
    if (!attr)
        attr = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "printer-resolution");
    if (!attr || ippGetValueTag(attr) != IPP_TAG_RESOLUTION)
        return 0;
    int yres = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    ippGetResolution(attr, 0, &yres, &units);
    // Some printers state dots per centimetre: 118 gives 299.72, rounded to 300 per inch.
    return units == IPP_RES_PER_CM ? qRound(yres * 2.54) : yres;
}

QString TextoSinImpresora()
{
    return QStringLiteral("No hay ninguna impresora disponible: instale una impresora en este equipo (o elija la "
                          "predeterminada) e imprima de nuevo");
}

// Creates the job, opens its one document, writes the data and closes it. Each step needs the one
// before, and the job number is returned only once the server has accepted the finished document.
int SubmitJob(const QString& aPrinter, const QString& aTitle, const QByteArray& aData, JobFormat aFormat)
{
    if (aPrinter.trimmed().isEmpty())
        throw EPrintError(TextoSinImpresora());
    DestPtr dest = NamedDest(aPrinter);
    if (!dest)
        throw EPrintError(QStringLiteral("La impresora %1 no existe").arg(aPrinter));
    const auto refused = [&](const QString& reason) {
        return EPrintError(QStringLiteral("La impresora %1 rechazó el trabajo (%2)").arg(aPrinter, reason));
    };
    // The server's spelling of the queue name is used from here on, not the caller's.
    const QByteArray name = QByteArray(dest->name);
    const QByteArray title = aTitle.toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), 0, nullptr);
    if (job <= 0)
        throw refused(LastError());
    const char* format = aFormat == JobFormat::Pdf ? CUPS_FORMAT_PDF : CUPS_FORMAT_RAW;
    // The final 1 marks this as the job's last document, so the server need not wait for more.
    bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, title.constData(), format, 1) ==
              HTTP_STATUS_CONTINUE;
    if (ok && !aData.isEmpty())
        ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, aData.constData(), size_t(aData.size())) == HTTP_STATUS_CONTINUE;
    // Called even when the start or the write failed, to end the request that was opened. Statuses
    // up to IPP_STATUS_OK_EVENTS_COMPLETE are successes; errors have higher values.
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
    if (!ok || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        // The reason is taken before the cancel, whose own status would overwrite it. Cancelling
        // keeps a half-sent job from staying in the queue.
        const QString reason = LastError();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        throw refused(reason);
    }
    return job;
}

}  // namespace print
