// ovln-muestrario-imagenes: looks at the program's pictures and its busy window (run it under xvfb-run).
//
//   ovln-muestrario-imagenes --lista
//       prints one line per picture the image repository expects: "<folder> <name> <width> <height>"
//       (forms/imagenes/generar-imagenes reads it)
//   ovln-muestrario-imagenes [--png|--bmp] PREFIJO
//       writes PREFIJO-1.png, PREFIJO-2.png, ...: every image of every group at each of its sizes, by group
//   ovln-muestrario-imagenes --espera SALIDA.png [--ayudante PROGRAMA] [--mensaje2 TEXTO] [--cancelar]
//       shows a window with the busy window over it and writes a picture of the screen

#include "forms/ImageList.h"
#include "forms/Qx.Share.ThreadedSplash.h"
#include "forms/uQxRepositoryImages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

// Under the sanitizers: the window system's libraries keep their caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\nleak:libdbus-1\n"; }

namespace {

int Lista()
{
    QTextStream out(stdout);
    for (const TImageGroup& g : ImageGroups())
        for (TImageSize size : g.Sizes)
            for (std::size_t i = 0; i < g.Values.size(); ++i) {
                const QSize px = ImagePictureSize(g, int(i), size);
                out << ImageSizeFolder(size) << ' ' << ImageEnumName(g.Values[i]) << ' ' << px.width() << ' '
                    << px.height() << '\n';
            }
    return 0;
}

constexpr int NameWidth = 210;
constexpr int SizeColumns[] = {22, 26, 42, 58, 140};  // 11, 16, 32, 48, big
constexpr int ColumnWidth = NameWidth + 22 + 26 + 42 + 58 + 140 + 20;
constexpr int Columns = 4;
constexpr int PageHeight = 1400;

struct Row {
    QString Title;  // a group's header when not empty
    const TImageGroup* Group = nullptr;
    int Index = 0;
    int Height = 0;
};

QPixmap Picture(const TImageGroup& AGroup, int AIndex, TImageSize ASize, bool ABitmaps)
{
    TDmImages& dm = QxRepositoryImages().DataModule(AGroup.Values[std::size_t(AIndex)]);
    QPixmap p;
    if (AGroup.OneListPerImage) {
        dm.GetBitmap(AGroup.Values[std::size_t(AIndex)], p, ASize);
        return p;
    }
    const bool bitmaps = ABitmaps || AGroup.BitmapsOnly;
    return dm.List(!bitmaps, ASize).Pixmap(AIndex);
}

int Muestrario(const QString& APrefix, bool ABitmaps)
{
    std::vector<Row> rows;
    for (const TImageGroup& g : ImageGroups()) {
        QStringList sizes;
        for (TImageSize s : g.Sizes)
            sizes << ImageSizeFolder(s);
        rows.push_back({QStringLiteral("%1  (%2)").arg(g.ClassName, sizes.join(QStringLiteral(", "))), &g, 0, 22});
        for (std::size_t i = 0; i < g.Values.size(); ++i) {
            int h = 20;
            for (TImageSize s : g.Sizes)
                h = std::max(h, std::min(ImagePictureSize(g, int(i), s).height(), 130) + 6);
            rows.push_back({QString(), &g, int(i), h});
        }
    }

    QFont nameFont(QStringLiteral("DejaVu Sans"));
    nameFont.setPixelSize(11);
    QFont titleFont = nameFont;
    titleFont.setBold(true);
    titleFont.setPixelSize(12);

    int page = 0;
    std::size_t next = 0;
    while (next < rows.size()) {
        QImage sheet(ColumnWidth * Columns, PageHeight, QImage::Format_ARGB32);
        sheet.fill(QColor(236, 239, 243));
        QPainter p(&sheet);
        for (int col = 0; col < Columns && next < rows.size(); ++col) {
            int y = 6;
            const int x0 = col * ColumnWidth + 8;
            while (next < rows.size() && y + rows[next].Height <= PageHeight - 6) {
                const Row& r = rows[next++];
                if (!r.Title.isEmpty()) {
                    p.setFont(titleFont);
                    p.setPen(TQxRepositoryImages::IconColor());
                    p.drawText(QRect(x0, y, ColumnWidth - 16, r.Height), Qt::AlignLeft | Qt::AlignVCenter, r.Title);
                    y += r.Height;
                    continue;
                }
                p.setFont(nameFont);
                p.setPen(Qt::black);
                const TImageEnum v = r.Group->Values[std::size_t(r.Index)];
                p.drawText(QRect(x0, y, NameWidth, r.Height), Qt::AlignLeft | Qt::AlignVCenter,
                           QStringLiteral("%1 %2").arg(int(v)).arg(ImageEnumName(v)));
                int x = x0 + NameWidth;
                for (int s = 0; s < 5; ++s) {
                    const auto size = TImageSize(s);
                    if (std::find(r.Group->Sizes.begin(), r.Group->Sizes.end(), size) != r.Group->Sizes.end()) {
                        QPixmap pic = Picture(*r.Group, r.Index, size, ABitmaps);
                        if (pic.width() > SizeColumns[s] - 4 || pic.height() > 130)
                            pic = pic.scaled(SizeColumns[s] - 4, 130, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                        p.fillRect(QRect(x, y + 2, pic.width(), pic.height()), Qt::white);
                        p.drawPixmap(x, y + 2, pic);
                    }
                    x += SizeColumns[s];
                }
                y += r.Height;
            }
        }
        p.end();
        const QString file = QStringLiteral("%1-%2.png").arg(APrefix).arg(++page);
        if (!sheet.save(file)) {
            std::fprintf(stderr, "No se pudo escribir %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}

void Esperar(int AMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < AMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

int Espera(const QStringList& AArgs)
{
    QString salida, mensaje2;
    bool cancelar = false;
    for (qsizetype i = 0; i < AArgs.size(); ++i) {
        if (AArgs[i] == QStringLiteral("--espera") && i + 1 < AArgs.size())
            salida = AArgs[++i];
        else if (AArgs[i] == QStringLiteral("--ayudante") && i + 1 < AArgs.size())
            SetSplashHelperProgram(AArgs[++i]);
        else if (AArgs[i] == QStringLiteral("--mensaje2") && i + 1 < AArgs.size())
            mensaje2 = AArgs[++i];
        else if (AArgs[i] == QStringLiteral("--cancelar"))
            cancelar = true;
    }
    QTemporaryDir folder;
    QFile avi(folder.filePath(QStringLiteral("QxProgress.avi")));
    if (!folder.isValid() || !avi.open(QIODevice::WriteOnly))
        return 1;
    avi.close();

    QMainWindow owner;
    owner.setWindowTitle(QStringLiteral("Administración de documentos electrónicos de ventas"));
    auto* central = new QLabel(QStringLiteral("Ventana de prueba"));
    central->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    central->setMargin(12);
    owner.setCentralWidget(central);
    owner.setGeometry(120, 90, 700, 420);
    owner.show();
    Esperar(400);

    TThreadedSplash splash(folder.path());
    splash.SetOwner(&owner);
    splash.SetVisibleCancelButton(cancelar);
    if (!mensaje2.isEmpty())
        splash.SetMensaje2(mensaje2);
    splash.SetText(QStringLiteral("Generando libro de ventas..."));
    splash.Show();
    Esperar(1500);
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    return screen.save(salida) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--lista")))
        return Lista();
    if (args.contains(QStringLiteral("--espera")))
        return Espera(args);
    const bool bitmaps = args.contains(QStringLiteral("--bmp"));
    QString prefix = QStringLiteral("muestrario");
    for (const QString& a : args)
        if (!a.startsWith(QStringLiteral("--")))
            prefix = a;
    const int rc = Muestrario(prefix, bitmaps);
    ResetQxRepositoryImages();
    return rc;
}
