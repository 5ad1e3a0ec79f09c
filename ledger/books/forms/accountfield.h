#pragma once
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

#include "common/database.h"
#include "common/session.h"

class QAction;
class QLineEdit;
class QWidget;

// The "会计科目" field of the book and report filters: "[code]name" chosen
// with the account picker (parents allowed unless LeafOnly), or typed as
// voucher entry takes it: a code, the start of one (the first account in code
// order) or a help code. Enter completes what was typed, with the help-code
// picker when several accounts share it; leaving the field completes it when
// that needs no question. Backspace and Delete empty the whole field; Enter on
// an empty field opens the picker. A field that takes no typing gets its value
// from the picker alone.
class AccountField : public QObject {
    Q_OBJECT
public:
    AccountField(QLineEdit* edit, Database zt, const AccountCodeLayout& layout, bool typing = true);

    // The picker; (code, name) or nothing when cancelled. Replaced by tests.
    std::function<std::optional<QPair<QString, QString>>(QWidget* parent)> Pick;
    // Among the accounts sharing a typed help code; (code, name) or nothing. Replaced by tests.
    std::function<std::optional<QPair<QString, QString>>(QWidget* parent, const QString& typed)> PickHelpCode;
    // Called after the picker put an account into the field (a typed one leaves the rest of the dialog alone).
    std::function<void(const QString& code)> Picked;
    // Only an account without sub-accounts may be taken.
    bool LeafOnly = false;

    QLineEdit* edit() const { return m_edit; }
    QAction* button() const { return m_button; }
    // The code between the brackets; empty for an empty field.
    QString code() const;

    // The field's button: the picker.
    void ButtonClick();
    // Turns typed text into "[code]name". Asking (Enter) may open the help-code
    // picker and names a code that matches nothing; otherwise what cannot be
    // completed without a question stays as typed. True when the field is
    // empty or holds an account afterwards.
    bool Settle(bool asking);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Enter: true when the focus may move on.
    bool enterPressed();
    void take(const QString& code, const QString& name);

    QLineEdit* m_edit;
    QAction* m_button;
    Database m_zt;
    bool m_typing;
};

// True when the text holds "[", "]" and at least one character between them.
bool IsAccountItem(const QString& text);
