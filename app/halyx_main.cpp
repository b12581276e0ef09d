#include "halyx_main.h"

#include <QApplication>
#include <QMainWindow>

int halyxMain(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halyx"));
    QApplication::setOrganizationName(QStringLiteral("Halyx"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Halyx"));
    window.setGeometry(10, 10, 1280, 720);
    window.setStyleSheet(QStringLiteral("QMainWindow { background: black; }"));
    window.show();
    return QApplication::exec();
}
