#include <QTextStream>

#include "common/about.h"
#include "common/config.h"
#include "common/errors.h"
#include "common/widgets/frmoperatorpwd.h"
#include "common/widgets/guarded.h"
#include "common/widgets/upgradenotes.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/forms/frmmain.h"
#include "sysadmin/forms/startup.h"
#include "sysadmin/sysadmincore.h"

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.contains(QStringLiteral("--version"))) {
        QTextStream(stdout) << QStringLiteral("sysadmin (Velmar) ") << ProgramVersion() << Qt::endl;
        return 0;
    }
    VelmarHome::initFromArguments(args);
    SysAdmin::TakePasswordArgument(args);

    if (args.contains(QStringLiteral("--init"))) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout), err(stderr);
        try {
            out << SysAdmin::InitWithoutWindow() << Qt::endl;
            return 0;
        } catch (const VelmarError& e) {
            err << QStringLiteral("系统库创建失败(") << e.message() << ')' << Qt::endl;
            return 1;
        }
    }

    GuardedApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("系统管理"));
    UseWindowLoginPacing();
    TdmSys dm;
    if (!DataModuleCreate(dm))
        return 0;
    TfrmMain w(dm);
    w.show();
    Messages::TellSchemaUpgrades(&w);
    return app.exec();
}
