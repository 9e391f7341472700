#pragma once
// The mailbox reader of one customer run: collects one sender filter per customer address (the earliest mailing date
// of each address), downloads once the attachments of the matching messages into a folder of its own, and removes
// that folder when it goes. Each run has its own folder under "RtaCLI", so two runs at the same time (the window and
// the automation) never remove each other's answers.

#include "platform/rtl/DateTime.h"

#include <QString>
#include <QStringList>

#include <memory>

class TMgrPop3;
class TPop3MsgFilterFromAndDate;

class TAdministraLecturaMail {
public:
    // With the company's POP3 settings; the run's folder is created under "RtaCLI".
    TAdministraLecturaMail();
    // With a folder of the caller's (tests); the reader still removes it when it goes.
    explicit TAdministraLecturaMail(const QString& Carpeta);
    virtual ~TAdministraLecturaMail();
    TAdministraLecturaMail(const TAdministraLecturaMail&) = delete;
    TAdministraLecturaMail& operator=(const TAdministraLecturaMail&) = delete;

    TMgrPop3& MgrPop3() { return *FMgrPop3; }
    // The from-and-date filter (nullptr before the first address).
    TPop3MsgFilterFromAndDate* Filtros() const { return FFiltros; }
    // The run's attachment folder (one folder per sender inside).
    QString Carpeta() const { return FCarpeta; }

    // Adds each address of MailFrom with FechaDesde (an address already listed keeps the earlier date) and today as
    // the to-date.
    void AgregarFiltro(const QString& MailFrom, TDateTime FechaDesde);
    // When there is a filter: lists the matching messages and saves their attachments.
    virtual void GrabarAdjuntos();

private:
    void AgregarDireccion(const QString& Direccion, TDateTime FechaDesde);

    std::unique_ptr<TMgrPop3> FMgrPop3;
    TPop3MsgFilterFromAndDate* FFiltros = nullptr;
    QString FCarpeta;
};
