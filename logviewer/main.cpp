#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("Tavix IM Log Viewer"));
    w.resize(400, 300);
    w.show();
    return app.exec();
}
