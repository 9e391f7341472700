#include "forms/uCommercialName.h"

#include "forms/uQxVersionMatch.h"
#include "foundation/uVerInfo.h"

#include <QFileInfo>

QString CommercialReleaseLabel() { return QStringLiteral("Versión comercial"); }

QString TCommercialName::GetFileVersion(const QString& FileName)
{
    if (!QFileInfo::exists(FileName))
        return QStringLiteral("File not found");
    const TVersionInfo info(FileName);
    const auto fixed = info.FixedFileInfo();
    if (!fixed)
        return QString();
    const TLongVersion& v = fixed->FileVersion;
    return QStringLiteral("%1.%2.%3.%4").arg(v.Word(0)).arg(v.Word(1)).arg(v.Word(2)).arg(v.Word(3));
}

QString TCommercialName::GetFromFileVersion(const QString& AFileVersion)
{
    if (TQxVersionUtils::Equal(AFileVersion, QStringLiteral("14.11"), 2))
        return QStringLiteral("%1 (%2)").arg(CommercialReleaseLabel(), AFileVersion);
    return AFileVersion;
}
