#include "sysadmin/forms/frmlogin.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/errors.h"
#include "common/signon.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "sysadmin/dmmain.h"

namespace {
// The dialog's emblem: a ledger page in the program's blue.
QPixmap emblem()
{
    QPixmap pm(96, 120);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 120);
    g.setColorAt(0, QColor(0x3a, 0x6e, 0xa5));
    g.setColorAt(1, QColor(0x1c, 0x3d, 0x63));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 4, 88, 112), 10, 10);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    for (int y = 70; y < 108; y += 9)
        p.drawLine(16, y, 80, y);
    QFont f = p.font();
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(4, 8, 88, 60), Qt::AlignCenter, QStringLiteral("账"));
    return pm;
}
} // namespace

TfrmLogin::TfrmLogin(TdmSys& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmLogin"));
    setWindowTitle(QStringLiteral("系统登陆"));
    // No close box: the dialog ends through its two buttons (Esc is the Cancel button).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(emblem());
    Image1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    GroupBox1 = new QGroupBox(QStringLiteral("操作员选择"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    cboName = new QComboBox(GroupBox1);
    cboName->setObjectName(QStringLiteral("cboName"));
    cboName->setEditable(false);
    cboName->setMinimumWidth(180);
    edtPwd = new QLineEdit(GroupBox1);
    edtPwd->setObjectName(QStringLiteral("edtPwd"));
    edtPwd->setEchoMode(QLineEdit::Password);
    edtPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    edtDt = new QDateEdit(GroupBox1);
    edtDt->setObjectName(QStringLiteral("edtDt"));
    edtDt->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtDt->setCalendarPopup(true);

    auto* grid = new QGridLayout(GroupBox1);
    grid->addWidget(new QLabel(QStringLiteral("操作员名称"), GroupBox1), 0, 0);
    grid->addWidget(cboName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密    码"), GroupBox1), 1, 0);
    grid->addWidget(edtPwd, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("业务日期"), GroupBox1), 2, 0);
    grid->addWidget(edtDt, 2, 1);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);

    auto* body = new QHBoxLayout;
    body->addWidget(Image1);
    body->addWidget(GroupBox1, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(body);
    lay->addLayout(OkCancelRow(this, btnYes, btnCancel, {QStringLiteral("登陆"), QStringLiteral("btnYes")}));
    lay->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnYes, &QPushButton::clicked, this, Guard::Slot(this, &TfrmLogin::btnYesClick));
}

void TfrmLogin::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    FormShow();
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TfrmLogin::FormShow()
{
    cboName->clear();
    try {
        cboName->addItems(m_dm.OperatorItems());
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    if (cboName->count() > 0)
        cboName->setCurrentIndex(0);
    edtDt->setDate(QDate::currentDate());
    edtPwd->setFocus();
}

void TfrmLogin::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        if (auto* b = qobject_cast<QPushButton*>(focusWidget())) {
            b->click();
            return;
        }
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmLogin::btnYesClick()
{
    SignOnOutcome outcome;
    try {
        outcome = m_dm.SignOn(cboName->currentText(), edtPwd->text());
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
        return;
    }
    if (!outcome.ok) {
        // Each failure in a row waits longer before the next try.
        setEnabled(false);
        CurrentLoginPacing().sleep(outcome.waitSeconds);
        setEnabled(true);
        Messages::Refuse(this, QStringLiteral("密码不正确"));
        edtPwd->setFocus();
        edtPwd->selectAll();
        return;
    }
    m_typed = edtPwd->text();
    m_mustChange = outcome.mustChangePassword;
    accept();
}
