// clip primary|clipboard   prints the text another X client offers there
// clip paste               shows a window titled "kv-paste" with a text
//                          field; prints what is pasted into it (a middle
//                          click pastes the primary selection) and ends
// clip shot WINDOW         prints a checksum of what the window shows
// A test-only X client for the end-to-end scripts: it reads the clipboard
// and the primary selection as any other program does.
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: clip primary|clipboard|paste|shot WINDOW\n");
        return 2;
    }
    QApplication app(argc, argv);
    const char* mode = argv[1];
    if (!std::strcmp(mode, "primary") || !std::strcmp(mode, "clipboard")) {
        const QString str = QGuiApplication::clipboard()->text(
            !std::strcmp(mode, "primary") ? QClipboard::Selection : QClipboard::Clipboard);
        std::fputs(str.toUtf8().constData(), stdout);
        return 0;
    }
    if (!std::strcmp(mode, "shot") && argc == 3) {
        const unsigned long wid = std::strtoul(argv[2], nullptr, 0);
        const QImage img =
            QGuiApplication::primaryScreen()->grabWindow(static_cast<WId>(wid)).toImage();
        if (img.isNull())
            return 1;
        QByteArray ab(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
        std::puts(QCryptographicHash::hash(ab, QCryptographicHash::Md5).toHex().constData());
        return 0;
    }
    if (!std::strcmp(mode, "paste")) {
        QPlainTextEdit edit;
        edit.setWindowTitle("kv-paste");
        edit.resize(400, 200);
        QObject::connect(&edit, &QPlainTextEdit::textChanged, [&] {
            // Let the paste finish before the text is read.
            QTimer::singleShot(200, [&] {
                std::fputs(edit.toPlainText().toUtf8().constData(), stdout);
                std::fflush(stdout);
                app.quit();
            });
        });
        edit.show();
        return app.exec();
    }
    return 2;
}
