/*
 * Changes the logged-in operator's password and paces failed logins in the windows. The dialog
 * collects the old password, the new one and its confirmation, and passes them to the change
 * function given at construction; a VelmarError from it is shown and the dialog stays open, while
 * a normal return reports success and accepts. RequireNewPassword puts the same dialog into login
 * mode, where the old password is the one just typed. UseWindowLoginPacing replaces only the
 * shared pacing's sleep with a wait that keeps the event loop turning.
 */
#include "common/widgets/frmoperatorpwd.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>

#include "common/errors.h"
#include "common/signon.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"

namespace {
QLineEdit* passwordEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    e->setMinimumWidth(180);
    return e;
}

// Enter moves to the next field; on a button it presses it.
class EnterMoves : public QObject {
public:
    explicit EnterMoves(QDialog* d) : QObject(d), m_dialog(d) { d->installEventFilter(this); }

protected:
    // Each Return or Enter the dialog receives is consumed: a focused push button is clicked, any
    // other focused widget gets a Tab so focus moves on; all other events pass through.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        if (auto* b = qobject_cast<QPushButton*>(m_dialog->focusWidget()))
            b->click();
        else if (QWidget* w = m_dialog->focusWidget()) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &tab);
        }
        return true;
    }

private:
    QDialog* m_dialog;
};
} // namespace

TfrmOperatorPwd::TfrmOperatorPwd(const QString& operatorName, ChangeFunction change, QWidget* parent)
    : QDialog(parent), m_change(std::move(change))
{
    setObjectName(QStringLiteral("TfrmOperatorPwd"));
    setWindowTitle(QStringLiteral("修改密码"));

    lblReason = new QLabel(this);
    lblReason->setObjectName(QStringLiteral("lblReason"));
    lblReason->setWordWrap(true);
    lblReason->hide();
    edtName = new QLineEdit(operatorName, this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setReadOnly(true);
    // The name is only shown; without focus, Enter and Tab never stop on it.
    edtName->setFocusPolicy(Qt::NoFocus);
    edtOldPwd = passwordEdit(this, "edtOldPwd");
    edtPwd = passwordEdit(this, "edtPwd");
    edtPwd1 = passwordEdit(this, "edtPwd1");
    edtPwd->setPlaceholderText(QStringLiteral("至少%1个字符").arg(MinPasswordLength));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("操作员名称"), edtName);
    form->addRow(QStringLiteral("旧密码"), edtOldPwd);
    form->addRow(QStringLiteral("新密码"), edtPwd);
    form->addRow(QStringLiteral("新密码确认"), edtPwd1);

    QBoxLayout* buttons = OkCancelRow(this, btnYes, btnCancel,
                                      {QStringLiteral("保存"), QStringLiteral("btnYes"), QStringLiteral("退出")});
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lblReason);
    lay->addLayout(form);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // Parented to the dialog, the filter is destroyed with it.
    new EnterMoves(this);
    connect(btnYes, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnYesClick(); }));
    edtOldPwd->setFocus();
}

void TfrmOperatorPwd::RequireNewPassword(const QString& typedPassword, const QString& reason)
{
    // From here btnYesClick takes the stored typed password, not the disabled field's text.
    m_atLogin = true;
    m_typedPassword = typedPassword;
    setWindowTitle(QStringLiteral("设置新密码"));
    lblReason->setText(reason);
    lblReason->show();
    edtOldPwd->setText(typedPassword);
    edtOldPwd->setEnabled(false);
    // Outside login mode this button reads "退出".
    btnCancel->setText(QStringLiteral("取消"));
    edtPwd->setFocus();
}

void TfrmOperatorPwd::btnYesClick()
{
    const QString old = m_atLogin ? m_typedPassword : edtOldPwd->text();
    // The refusals ("两次输入的密码不一致", "输入的旧密码不正确", ...) leave the dialog open.
    try {
        // The change function checks, stores and logs; its throw is the only way a refusal reaches
        // the dialog.
        m_change(old, edtPwd->text(), edtPwd1->text());
    } catch (const VelmarError& e) {
        Messages::Refuse(this, e.message());
        return;
    }
    Messages::Info(this, QStringLiteral("密码修改成功"));
    accept();
}

void UseWindowLoginPacing()
{
    CurrentLoginPacing().sleep = [](int seconds) {
        // A zero or negative wait returns at once.
        if (seconds <= 0)
            return;
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        // Timers and painting go on while clicks and keys are held back, so during, say, a
        // 4-second wait the window repaints but cannot start another login.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    };
}
