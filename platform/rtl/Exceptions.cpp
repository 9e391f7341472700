/*
 * Keeps each message twice, as a QString and as UTF-8 bytes, so that what() can hand out a pointer
 * without converting; that pointer lasts until SetMessage or destruction.
 */
#include "platform/rtl/Exceptions.h"

Exception::Exception(const QString& message) : FMessage(message), FUtf8(message.toUtf8()) {}

Exception::~Exception() = default;

void Exception::SetMessage(const QString& message)
{
    FMessage = message;
    FUtf8 = message.toUtf8();
}

const char* Exception::what() const noexcept { return FUtf8.constData(); }

EOleException::EOleException(const QString& message, qint32 errorCode, const QString& source, const QString& helpFile,
                             int helpContext)
    : EOleSysError(message), FErrorCode(errorCode), FSource(source), FHelpFile(helpFile), FHelpContext(helpContext)
{}
