// Program entry. The document pipeline is not wired in yet: the program reports its version and the
// process-wide formats it runs with, and ends.
#include "platform/rtl/FormatSettings.h"

#include <cstdio>

int main(int, char**)
{
    const TFormatSettings& fs = FormatSettings();
    std::printf("ovalin %s\n", OVLN_VERSION);
    std::printf("decimal '%s' miles '%s' fecha '%s' hora '%s'\n", QString(fs.DecimalSeparator).toUtf8().constData(),
                QString(fs.ThousandSeparator).toUtf8().constData(), fs.ShortDateFormat.toUtf8().constData(),
                fs.ShortTimeFormat.toUtf8().constData());
    return 0;
}
