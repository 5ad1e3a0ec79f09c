#include "ledger/shell/forms/shellcommands.h"

#include <QStyle>

#include "common/about.h"
#include "common/signon.h"
#include "common/widgets/frmoperatorpwd.h"
#include "common/widgets/messages.h"
#include "ledger/shell/forms/frmhelp.h"

using Commands::Opens;

LedgerCommandTable ReservedCommands()
{
    const char* const wages[] = {"工资项目设置", "职员工资档案", "工资数据录入", "工资计算", "个人所得税计算",
                                 "工资发放表", "工资汇总表", "工资费用分配", "工资转帐凭证", "工资月末处理"};
    LedgerCommandTable t;
    auto reserved = [&t](const char* menu, const char* prefix, int first, const auto& captions) {
        int code = first;
        for (const char* caption : captions) {
            t.append(LedgerCommand{{menu, QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(code), QString::fromUtf8(caption), code}});
            code += 2;
        }
    };
    reserved("m5", "mnuGz", 1901, wages);
    return t;
}

LedgerCommandTable ShellCommands()
{
    return {
        // One guide window for the run, brought forward when asked again.
        // Every operator keeps his own password, whatever his rights.
        {{"m8", "mnuPwd", "修改密码", 0, Opens::Own},
         [](const LedgerContext& ctx, CommandHost& host) {
             TfrmOperatorPwd dlg(ctx.session.OperatorName,
                                 [&ctx](const QString& oldPwd, const QString& newPwd, const QString& confirmation) {
                                     ChangeOperatorPassword(ctx.conSys, ctx.session.OperatorNo, ctx.session.OperatorName,
                                                            oldPwd, newPwd, confirmation);
                                     ctx.Log(QStringLiteral("修改密码"));
                                 },
                                 host.HostWindow());
             dlg.exec();
         }},
        {{"m8", "mnuHelp", "帮助主题", 0, Opens::Own},
         [](const LedgerContext&, CommandHost& host) {
             QWidget* main = host.HostWindow();
             auto* help = main->findChild<TfrmHelp*>(QString(), Qt::FindDirectChildrenOnly);
             if (!help)
                 help = new TfrmHelp(main);
             help->show();
             help->raise();
             help->activateWindow();
         }},
        {{"m8", "mnuAbout", "关于...", 0, Opens::Own},
         [](const LedgerContext&, CommandHost& host) {
             Messages::Info(host.HostWindow(), AboutLines(QStringLiteral("Velmar财务")).join(QLatin1Char('\n')),
                            QStringLiteral("关于"));
         }},

        // On the tool bar only.
        {{{}, "btnLogin", "重新登陆", 0, Opens::Own, "btnLogin", {}, QStyle::SP_BrowserReload},
         [](const LedgerContext&, CommandHost& host) { host.Relogin(); }},
        {{{}, "btnClose", "退出系统", 0, Opens::Own, "btnClose", {}, QStyle::SP_DialogCloseButton},
         [](const LedgerContext&, CommandHost& host) { host.HostWindow()->close(); }},
    };
}
