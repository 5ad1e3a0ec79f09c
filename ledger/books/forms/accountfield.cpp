#include "ledger/books/forms/accountfield.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>

#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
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

bool AccountField::enterPressed()
{
    const QString text = m_edit->text();
    if (text.isEmpty()) {
        ButtonClick();
        return true;
    }
    if (!m_typing || !text.at(0).isDigit())
        return true;
    const auto found = Books::FirstAccountByCodePrefix(m_zt, text);
    if (!found) {
        Messages::Error(m_edit->window(), QStringLiteral("科目代码不存在"));
        m_edit->clear();
        m_edit->setFocus();
        return false;
    }
    m_edit->setText(ListItem(found->first, found->second));
    return true;
}

bool AccountField::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_edit || e->type() != QEvent::KeyPress)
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
