// Another program at work: opens one database the way the programs do and
// keeps it open until its standard input closes. Prints "open" once it holds
// the database, or "refused " and the reason.
#include <QCoreApplication>
#include <cstdio>

#include "common/engine.h"
#include "common/errors.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    std::unique_ptr<Engine> engine;
    Database db;
    try {
        engine = Engine::fromString(args[1]);
        db = engine->open(args[2]);
        db.scalar(QStringLiteral("select 1"));
    } catch (const VelmarError& e) {
        std::printf("refused %s\n", e.message().toUtf8().constData());
        std::fflush(stdout);
        return 1;
    }
    std::printf("open\n");
    std::fflush(stdout);
    char buf[256];
    while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
    }
    return 0;
}
