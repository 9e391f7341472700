#pragma once
// Filters of the POP3 mailbox reader: which messages are read. A message passes the reader when every filter of its
// list passes it, tested in list order and stopping at the first refusal; with no filter every message passes.
//
//   TPop3MsgFilterFrom         the sender address (trimmed) equals one entry of FromList (trimmed), exactly when
//                              CaseSensitive is set, otherwise after upper-casing both.
//   TPop3MsgFilterFromAndDate  the sender test, and the message's date, taken in the installation's local time and
//                              cut to the day, on or after at least one FromDate entry and on or before at least one
//                              ToDate entry. The lists are not paired; empty lists refuse every message; a message
//                              without a date is refused; an entry that is not a date raises EConvertError.
// Dates are texts in the process's short date format.

#include "platform/net/MailMessage.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class TPop3MsgFilter {
public:
    virtual ~TPop3MsgFilter() = default;
    virtual QString ClassName() const = 0;
    // No message: no pass.
    virtual bool PasaFiltro(const net::ReceivedMail* Mensaje) const = 0;
};

class TPop3MsgFilterFrom : public TPop3MsgFilter {
public:
    QString ClassName() const override { return QStringLiteral("TPop3MsgFilterFrom"); }
    bool PasaFiltro(const net::ReceivedMail* Mensaje) const override;

    QStringList& FromList() { return FFromList; }
    const QStringList& FromList() const { return FFromList; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool v) { FCaseSensitive = v; }

private:
    QStringList FFromList;
    bool FCaseSensitive = false;
};

class TPop3MsgFilterFromAndDate : public TPop3MsgFilterFrom {
public:
    QString ClassName() const override { return QStringLiteral("TPop3MsgFilterFromAndDate"); }
    bool PasaFiltro(const net::ReceivedMail* Mensaje) const override;

    QStringList& FromDate() { return FFromDate; }
    QStringList& ToDate() { return FToDate; }

private:
    QStringList FFromDate;
    QStringList FToDate;
};

// The filters of one reader, each under its class name; the list owns them.
class TPop3MsgFilters {
public:
    // Takes the filter; returns its index.
    int AddFilter(std::unique_ptr<TPop3MsgFilter> aFilter);
    TPop3MsgFilter* GetFilter(int Index) const;
    QString Name(int Index) const;
    int Count() const { return static_cast<int>(FFiltros.size()); }
    void DestroyFilters() { FFiltros.clear(); }
    // Every filter passes the message (in order, stopping at the first refusal); true with no filter.
    bool PasaFiltros(const net::ReceivedMail* Mensaje) const;

private:
    std::vector<std::pair<QString, std::unique_ptr<TPop3MsgFilter>>> FFiltros;
};
