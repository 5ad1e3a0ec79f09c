#include <QApplication>

#include "common/config.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Velmar财务"));
    QStringList args = app.arguments();
    VelmarHome::initFromArguments(args);
    return 0;
}
