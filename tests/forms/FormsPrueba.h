#pragma once
// The form framework tests' world: the window layer's test world (offscreen application, own folder tree and log),
// the lines the log received, and a fresh image repository for the image tests.

#include "GuiPrueba.h"

#include "forms/uQxRepositoryImages.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>

// Every line of the log files under the test's folder tree.
inline QStringList LineasDelLog()
{
    QStringList lines;
    QDirIterator it(qEnvironmentVariable("OVLN_ROOT"), {QStringLiteral("*.log")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            lines += QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    return lines;
}

class ImagenesTest : public guiprueba::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ResetQxRepositoryImages();
    }
    void TearDown() override
    {
        ResetQxRepositoryImages();
        SetScreenColorDepth({});
        GuiTest::TearDown();
    }

    static QImage Imagen(const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_ARGB32); }
    static QImage Imagen(const QIcon& i)
    {
        const QList<QSize> sizes = i.availableSizes();
        return sizes.isEmpty() ? QImage() : Imagen(i.pixmap(sizes.first()));
    }
};
