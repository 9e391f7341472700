#pragma once
// Mail through the desktop's mail program: TQxMailsMAPI opens a new message with its recipients (all main, "To"),
// subject, body and attachments in the user's composer, which sends it. The composer is reached through
// IComposerCorreo; the default one runs "xdg-email" (xdg-utils), and tests install their own.

#include <QString>
#include <QStringList>
#include <memory>

class IComposerCorreo {
public:
    virtual ~IComposerCorreo() = default;
    // Opens the message; false with the reason in Error when the composer could not be started or refused it.
    virtual bool Componer(const QStringList& Para, const QString& Asunto, const QString& Cuerpo,
                          const QStringList& Adjuntos, QString& Error) = 0;
};

// The composer of the desktop through "xdg-email" (searched on PATH at every message).
class TComposerXdgEmail : public IComposerCorreo {
public:
    bool Componer(const QStringList& Para, const QString& Asunto, const QString& Cuerpo, const QStringList& Adjuntos,
                  QString& Error) override;
    // The arguments of "xdg-email" for a message (the pure part, for tests).
    static QStringList Argumentos(const QStringList& Para, const QString& Asunto, const QString& Cuerpo,
                                  const QStringList& Adjuntos);
};

// The process's composer (xdg-email unless another was installed; nullptr goes back to it).
IComposerCorreo& ComposerCorreo();
void SetComposerCorreo(std::shared_ptr<IComposerCorreo> aComposer);

// The addresses of a recipient text: trimmed; split at every ";" (each address trimmed, empty ones dropped); an
// empty text gives none.
QStringList DireccionesCorreo(const QString& E_Mail);

class TQxMailsMAPI {
public:
    static bool SendMail(const QStringList& ListaMails, QString& Error, const QStringList& Attachs,
                         const QString& Subject, const QString& Body);
    static bool SendMail(const QString& E_Mail, QString& Error, const QStringList& Attachs, const QString& Subject,
                         const QString& Body);
    // One attachment path (none when empty).
    static bool SendMail(const QString& E_Mail, QString& Error, const QString& Attachs, const QString& Subject,
                         const QString& Body);
};
