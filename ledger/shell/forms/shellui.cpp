#include "ledger/shell/forms/shellui.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPainter>

#include "common/widgets/frmconn.h"
#include "common/widgets/messages.h"
#include "ledger/shell/forms/frmlogin.h"

void ShowNotice(QWidget* parent, const Notice& n)
{
    switch (n.kind) {
    case Notice::Kind::Info:
        Messages::Info(parent, n.text);
        break;
    case Notice::Kind::Refuse:
        Messages::Refuse(parent, n.text);
        break;
    case Notice::Kind::Error:
        Messages::Error(parent, n.text);
        break;
    }
}

ShellUi LedgerShellUi()
{
    ShellUi ui;
    ui.askConnectionString = [] { return AskConnectionString(nullptr); };
    ui.report = [](const Notice& n) { ShowNotice(nullptr, n); };
    ui.login = [](TdmMain& dm) { return RunLoginDialog(dm, nullptr); };
    return ui;
}

QIcon LedgerIcon()
{
    QIcon icon;
    for (int size : {16, 32, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, size);
        g.setColorAt(0, QColor(0x2f, 0x6f, 0xb5));
        g.setColorAt(1, QColor(0x17, 0x3f, 0x6e));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        QFont f = p.font();
        f.setPixelSize(size * 3 / 4);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("V"));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
