// The start-up peer: the least a Qt 6 program does to put a window on the
// screen (a QApplication and one QLabel), built only for the benchmark.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("bare"));
    label.resize(640, 480);
    label.show();
    return app.exec();
}
