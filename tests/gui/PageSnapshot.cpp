// A web page as a browser shows it, saved as a PNG file, for the README's screenshot of the report
// that the Windows program opens in the user's browser (Wine has no browser of its own here). The
// page is rendered by Chromium through Qt WebEngine, at the size of a small browser window.
//
//   page_snapshot FILE.html OUT.png
#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: page_snapshot FILE.html OUT.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(720, 560);
    const QString out = QString::fromLocal8Bit(argv[2]);
    int status = 1;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) {
        if (!ok) {
            std::fprintf(stderr, "page_snapshot: the page did not load\n");
            app.exit(1);
            return;
        }
        // Laid out and painted before it is taken.
        QTimer::singleShot(500, [&] {
            status = view.grab().save(out) ? 0 : 1;
            app.exit(status);
        });
    });
    QTimer::singleShot(30000, [&] { app.exit(1); });
    view.show();
    view.load(QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()));
    return app.exec() == 0 ? status : 1;
}
