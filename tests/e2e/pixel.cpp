// pixel WINDOW          prints the window's width and height: "W H"
// pixel WINDOW X Y      prints the colour drawn at X, Y in the window: "#RRGGBB"
// pixel WINDOW X Y W H  prints a digest of what is drawn in that rectangle,
//                       so that a script can tell whether two moments drew
//                       the same there
// WINDOW is an X window id (decimal or 0x hex), as xdotool prints it. Reads
// the pixels from the X server itself, so the end-to-end scripts need no
// image converter. Exit status 1 when the window cannot be read or the point
// lies outside it.
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: pixel WINDOW [X Y [W H]]\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    char* end = nullptr;
    const unsigned long wid = std::strtoul(argv[1], &end, 0);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!end || *end || wid == 0 || !screen) {
        std::fprintf(stderr, "pixel: no window %s\n", argv[1]);
        return 1;
    }
    const QImage shot = screen->grabWindow(static_cast<WId>(wid)).toImage();
    if (shot.isNull()) {
        std::fprintf(stderr, "pixel: window %s cannot be read\n", argv[1]);
        return 1;
    }
    if (argc == 2) {
        std::printf("%d %d\n", shot.width(), shot.height());
        return 0;
    }
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    if (argc == 6) {
        const QRect rc(x, y, std::atoi(argv[4]), std::atoi(argv[5]));
        if (rc.isEmpty() || !shot.rect().contains(rc)) {
            std::fprintf(stderr, "pixel: the rectangle lies outside the %dx%d window\n",
                         shot.width(), shot.height());
            return 1;
        }
        const QImage area = shot.copy(rc).convertToFormat(QImage::Format_RGB32);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (int row = 0; row < area.height(); ++row)
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(area.constScanLine(row)),
                                        area.width() * 4));
        std::printf("%s\n", hash.result().toHex().constData());
        return 0;
    }
    if (!shot.valid(x, y)) {
        std::fprintf(stderr, "pixel: %d, %d lies outside the %dx%d window\n", x, y, shot.width(),
                     shot.height());
        return 1;
    }
    const QRgb rgb = shot.pixel(x, y);
    std::printf("#%02X%02X%02X\n", qRed(rgb), qGreen(rgb), qBlue(rgb));
    return 0;
}
