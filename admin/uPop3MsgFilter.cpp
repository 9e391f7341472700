/*
 * Decides which mailbox messages the reader takes. The list asks its filters in turn, and each
 * filter judges the message by sender, or by sender plus calendar day. The dated filter reuses the
 * sender test of its base class and parses its date texts anew for each message, so a change to
 * the lists counts from the next test. Nothing here alters a message.
 */
#include "admin/uPop3MsgFilter.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

// The list entries are trimmed at comparison, not when stored, so blanks around an address do no
// harm. An empty FromList refuses every message.
bool TPop3MsgFilterFrom::PasaFiltro(const net::ReceivedMail* Mensaje) const
{
    if (!Mensaje)
        return false;
    const QString remitente = Mensaje->FromAddress.trimmed();
    for (const QString& e : FFromList) {
        const QString entrada = e.trimmed();
        if (FCaseSensitive ? remitente == entrada : remitente.toUpper() == entrada.toUpper())
            return true;
    }
    return false;
}

bool TPop3MsgFilterFromAndDate::PasaFiltro(const net::ReceivedMail* Mensaje) const
{
    if (!TPop3MsgFilterFrom::PasaFiltro(Mensaje))
        return false;
    if (!Mensaje->Date.isValid())
        return false;
    // Local time comes first because the day can change with the zone: 02:00 UTC on the 5th is
    // still the 4th at UTC-4.
    const TDateTime dia = FromQDate(Mensaje->Date.toLocalTime().date());
    bool desde = false;
    // StrToDate stands left of the || so that every entry is converted even after a match;
    // swapped, a bad entry behind a good one would go unnoticed. From 1 and 10 with to 5 and 12
    // accept day 7, through 1 and 12.
    for (const QString& f : FFromDate)
        desde = StrToDate(f) <= dia || desde;
    bool hasta = false;
    for (const QString& t : FToDate)
        hasta = dia <= StrToDate(t) || hasta;
    return desde && hasta;
}

// The name is read before the move, which empties aFilter. A null filter still takes an index,
// under an empty name, and PasaFiltros skips it.
int TPop3MsgFilters::AddFilter(std::unique_ptr<TPop3MsgFilter> aFilter)
{
    const QString nombre = aFilter ? aFilter->ClassName() : QString();
    FFiltros.emplace_back(nombre, std::move(aFilter));
    return Count() - 1;
}

// The list keeps ownership: the pointer dies with DestroyFilters, and it is null where a null
// filter was added.
TPop3MsgFilter* TPop3MsgFilters::GetFilter(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EStringListError(QStringLiteral("Índice de lista fuera de los límites (%1)").arg(Index));
    return FFiltros[static_cast<size_t>(Index)].second.get();
}

QString TPop3MsgFilters::Name(int Index) const
{
    // Called only for its range check, which raises before the vector is indexed.
    GetFilter(Index);
    return FFiltros[static_cast<size_t>(Index)].first;
}

bool TPop3MsgFilters::PasaFiltros(const net::ReceivedMail* Mensaje) const
{
    for (const auto& f : FFiltros)
        if (f.second && !f.second->PasaFiltro(Mensaje))
            return false;
    return true;
}
