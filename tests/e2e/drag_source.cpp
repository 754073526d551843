// drag_source PATH-OR-URI...: a window that starts a drag of the given URLs when
// the mouse is pressed in it, as a file manager does. For the drop test.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstring>

namespace {

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : m_urls(std::move(urls)) {
        setWindowTitle("kv-drag-source");
        resize(200, 200);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls(m_urls);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    }

private:
    QList<QUrl> m_urls;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QList<QUrl> urls;
    // A "file:" argument is a URI as a file manager sends it (percent-encoded
    // bytes); any other is a path.
    for (int i = 1; i < argc; ++i)
        urls << (std::strncmp(argv[i], "file:", 5) == 0
                     ? QUrl::fromEncoded(argv[i])
                     : QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    Source w(urls);
    w.move(0, 0);
    w.show();
    return app.exec();
}
