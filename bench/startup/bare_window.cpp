// The baseline of the start-up benchmark: the least a Qt Widgets program does
// to show a window of the same size and title as Quorvel's. Ends with 0 when
// the window is closed.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quorvel"));
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    return app.exec();
}
