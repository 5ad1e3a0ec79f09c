#include "ledger/books/forms/accountfield.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>

#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "ledger/basicdata/accountpicker.h"
#include "ledger/basicdata/forms/frmselkm.h"
#include "ledger/books/books.h"

AccountField::AccountField(QLineEdit* edit, Database zt, const AccountCodeLayout& layout, bool typing)
    : QObject(edit), m_edit(edit), m_zt(std::move(zt)), m_typing(typing)
{
    Pick = [zt = m_zt, layout](QWidget* parent) -> std::optional<QPair<QString, QString>> {
        TfrmSelKm dlg(zt, layout, parent);
        dlg.LeafOnly = false;
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return QPair<QString, QString>(dlg.ChosenCode, dlg.ChosenName);
    };
    PickHelpCode = [zt = m_zt, this](QWidget* parent, const QString& typed) -> std::optional<QPair<QString, QString>> {
        TfrmSelKm2 dlg(parent);
        dlg.LeafOnly = LeafOnly;
        dlg.Open(zt, typed);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return QPair<QString, QString>(dlg.ChosenCode, dlg.ChosenName);
    };
    m_button = m_edit->addAction(m_edit->style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    m_button->setObjectName(m_edit->objectName() + QStringLiteral("Button"));
    m_button->setToolTip(QStringLiteral("请选择会计科目"));
    connect(m_button, &QAction::triggered, m_edit, Guard::Slot(m_edit, [this] { ButtonClick(); }));
    m_edit->setReadOnly(!typing);
    m_edit->installEventFilter(this);
}

QString AccountField::code() const { return m_edit->text().isEmpty() ? QString() : CodeOfListItem(m_edit->text()); }

void AccountField::ButtonClick()
{
    const std::optional<QPair<QString, QString>> chosen = Pick(m_edit->window());
    if (!chosen)
        return;
    m_edit->setText(ListItem(chosen->first, chosen->second));
    if (Picked)
        Picked(chosen->first);
}

void AccountField::take(const QString& code, const QString& name) { m_edit->setText(ListItem(code, name)); }

bool AccountField::Settle(bool asking)
{
    const QString text = m_edit->text();
    if (text.isEmpty() || IsAccountItem(text))
        return true;
    if (!m_typing)
        return false;
    const TypedAccount typed = MatchTypedAccount(m_zt, text);
    const QList<HelpCodeAccount>& found = typed.accounts;
    if (typed.helpCode) {
        // One account is taken as voucher entry takes it; several are a question.
        if (found.size() == 1) {
            // As in voucher entry, a help code of a parent empties a field of leaves.
            if (LeafOnly && HasSubAccounts(m_zt, found[0].kmcode)) {
                if (!asking)
                    return false;
                m_edit->clear();
                return true;
            }
            take(found[0].kmcode, found[0].kmname);
            return true;
        }
        if (found.size() > 1 && asking) {
            const std::optional<QPair<QString, QString>> chosen = PickHelpCode(m_edit->window(), text.trimmed());
            if (chosen) {
                take(chosen->first, chosen->second);
                return true;
            }
        }
        return false;
    }
    if (found.isEmpty()) {
        if (asking && !text.trimmed().isEmpty() && text.trimmed().at(0).isDigit()) {
            Messages::Error(m_edit->window(), QStringLiteral("科目代码不存在"));
            m_edit->clear();
            m_edit->setFocus();
        }
        return false;
    }
    // Leaves only: a start of a code that several accounts share names no line's account.
    if (LeafOnly && (found.size() > 1 || HasSubAccounts(m_zt, found[0].kmcode))) {
        if (asking) {
            Messages::Refuse(m_edit->window(), QStringLiteral("不是末级科目"));
            m_edit->clear();
            m_edit->setFocus();
        }
        return false;
    }
    take(found[0].kmcode, found[0].kmname);
    return true;
}

bool AccountField::enterPressed()
{
    if (m_edit->text().isEmpty()) {
        ButtonClick();
        return true;
    }
    // What cannot be completed stays as typed and the focus moves on: the
    // dialog's check names it, as voucher entry's line check does.
    Settle(true);
    return !m_edit->text().isEmpty() || !m_typing;
}

bool AccountField::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_edit)
        return false;
    // Leaving the field with a code typed is choosing that account.
    if (e->type() == QEvent::FocusOut && !m_edit->isReadOnly()) {
        Guard::Run(m_edit, [this] { Settle(false); });
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        m_edit->clear();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Guard::Value(m_edit, false, [this] { return enterPressed(); })) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(m_edit, &tab);
        }
        return true;
    default:
        return false;
    }
}

bool IsAccountItem(const QString& text)
{
    const qsizetype open = text.indexOf('[');
    const qsizetype close = text.indexOf(']');
    return open >= 0 && close > open + 1;
}
