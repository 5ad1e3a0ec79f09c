#include "ledger/shell/forms/frmlogin.h"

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
#include <QVBoxLayout>

#include "common/activitylog.h"
#include "common/errors.h"
#include "common/signon.h"
#include "common/widgets/frmoperatorpwd.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"

namespace {

QPixmap loginPicture()
{
    QPixmap pm(120, 150);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 150);
    g.setColorAt(0, QColor(0x2f, 0x6f, 0xb5));
    g.setColorAt(1, QColor(0x17, 0x3f, 0x6e));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 4, 112, 142), 10, 10);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(46);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(4, 18, 112, 60), Qt::AlignCenter, QStringLiteral("V"));
    f.setPixelSize(20);
    p.setFont(f);
    p.drawText(QRectF(4, 82, 112, 30), Qt::AlignCenter, QStringLiteral("Velmar"));
    f.setPixelSize(16);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRectF(4, 110, 112, 26), Qt::AlignCenter, QStringLiteral("财务"));
    return pm;
}

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

TfrmLogin::TfrmLogin(TdmMain& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_dm(dm), m_model(*dm.engine, dm.conSys)
{
    setObjectName(QStringLiteral("TfrmLogin"));
    setWindowTitle(QStringLiteral("系统登陆"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(loginPicture());
    Image1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    GroupBox1 = new QGroupBox(QStringLiteral("操作员选择"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    cboZt = new QComboBox(GroupBox1);
    cboZt->setObjectName(QStringLiteral("cboZt"));
    cboName = new QComboBox(GroupBox1);
    cboName->setObjectName(QStringLiteral("cboName"));
    edtPwd = new QLineEdit(GroupBox1);
    edtPwd->setObjectName(QStringLiteral("edtPwd"));
    edtPwd->setEchoMode(QLineEdit::Password);
    edtDt = new QDateEdit(GroupBox1);
    edtDt->setObjectName(QStringLiteral("edtDt"));
    edtDt->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtDt->setCalendarPopup(true);
    for (QWidget* w : {static_cast<QWidget*>(cboZt), static_cast<QWidget*>(cboName),
                       static_cast<QWidget*>(edtPwd), static_cast<QWidget*>(edtDt)})
        w->setMinimumWidth(220);

    auto* grid = new QGridLayout(GroupBox1);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);
    grid->addWidget(fieldLabel(QStringLiteral("请选择帐套"), GroupBox1), 0, 0);
    grid->addWidget(cboZt, 0, 1);
    grid->addWidget(fieldLabel(QStringLiteral("操作员名称"), GroupBox1), 1, 0);
    grid->addWidget(cboName, 1, 1);
    grid->addWidget(fieldLabel(QStringLiteral("密    码"), GroupBox1), 2, 0);
    grid->addWidget(edtPwd, 2, 1);
    grid->addWidget(fieldLabel(QStringLiteral("业务日期"), GroupBox1), 3, 0);
    grid->addWidget(edtDt, 3, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addWidget(GroupBox1, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(OkCancelRow(this, btnYes, btnCancel,
                               {.okCaption = QStringLiteral("登陆"), .okName = QStringLiteral("btnYes"), .enter = DialogRow::Enter::PressesFocused}));
    lay->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(cboZt, cboName);
    setTabOrder(cboName, edtPwd);
    setTabOrder(edtPwd, edtDt);
    setTabOrder(edtDt, btnYes);
    setTabOrder(btnYes, btnCancel);

    // Enter moves to the next field; on a button it presses that button.
    for (QWidget* w : {static_cast<QWidget*>(cboZt), static_cast<QWidget*>(cboName),
                       static_cast<QWidget*>(edtPwd), static_cast<QWidget*>(edtDt)})
        w->installEventFilter(this);

    connect(btnYes, &QPushButton::clicked, this, Guard::Slot(this, &TfrmLogin::btnYesClick));
    connect(cboZt, &QComboBox::currentIndexChanged, this, Guard::Slot(this, &TfrmLogin::cboZtChange));

    // FormCreate
    edtDt->setDate(QDate::currentDate());
}

void TfrmLogin::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        Guard::Run(this, [this] { FormShow(); });
        edtPwd->setFocus();
    }
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmLogin::FormShow()
{
    m_shown = true;
    try {
        FillAccountSets();
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    cboZtChange();
}

void TfrmLogin::FillAccountSets()
{
    const QSignalBlocker block(cboZt);
    cboZt->clear();
    for (const LoginListEntry& e : m_model.FillAccountSets())
        cboZt->addItem(e.text(), e.code);
    cboZt->setCurrentIndex(cboZt->count() > 0 ? 0 : -1);
}

void TfrmLogin::FillOperators()
{
    cboName->clear();
    for (const LoginListEntry& e : m_model.FillOperators())
        cboName->addItem(e.text(), e.code);
    cboName->setCurrentIndex(cboName->count() > 0 ? 0 : -1);
}

void TfrmLogin::cboZtChange()
{
    try {
        if (cboZt->currentIndex() >= 0) {
            const QString err = m_model.OpenAccountSet(cboZt->currentData().toString());
            if (!err.isEmpty()) {
                // The user may choose another account set; the running program is not touched.
                cboName->clear();
                Messages::Refuse(this, err);
                return;
            }
        }
        FillOperators();
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
}

void TfrmLogin::btnYesClick()
{
    try {
        LoginResult r;
        const QString err = m_model.Check(cboName->currentData().toString(), edtPwd->text(),
                                          cboZt->currentData().toString(), edtDt->date(), r);
        if (!err.isEmpty()) {
            // Each failure in a row waits longer before the next try.
            setEnabled(false);
            CurrentLoginPacing().sleep(m_model.WaitSeconds());
            setEnabled(true);
            Messages::Refuse(this, err);
            return;
        }
        m_result = r;
        m_typed = edtPwd->text();
        accept();
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
}

bool SetNewPasswordAtLogin(TdmMain& dm, const LoginResult& r, const QString& typedPassword, QWidget* parent)
{
    const SessionContext& s = r.session;
    TfrmOperatorPwd pwd(s.OperatorName,
                        [&](const QString& oldPwd, const QString& newPwd, const QString& confirmation) {
                            ChangeOperatorPassword(dm.conSys, s.OperatorNo, s.OperatorName, oldPwd, newPwd, confirmation);
                            WriteActivityLog(dm.conSys, s.OperatorName, s.AccountSetName, QStringLiteral("修改密码"));
                        },
                        parent);
    pwd.RequireNewPassword(typedPassword, typedPassword.isEmpty()
                                              ? QStringLiteral("您还没有设置密码，请设置新密码后进入系统。")
                                              : QStringLiteral("您的密码已由管理员重置，请设置新密码后进入系统。"));
    return pwd.exec() == QDialog::Accepted;
}

std::optional<LoginResult> RunLoginDialog(TdmMain& dm, QWidget* parent)
{
    TfrmLogin dlg(dm, parent);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    LoginResult r = dlg.loginResult();
    if (r.mustChangePassword && !SetNewPasswordAtLogin(dm, r, dlg.TypedPassword(), parent))
        return std::nullopt;
    r.mustChangePassword = false;
    return r;
}
