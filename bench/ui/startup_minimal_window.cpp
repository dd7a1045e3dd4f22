// The yardstick for bench_startup: the least a Qt Widgets program does to show a window.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Startup minimal window"));
    window.setCentralWidget(new QLabel(QStringLiteral("Hello"), &window));
    window.show();
    return app.exec();
}
