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
// with the account picker (parents allowed), or typed as the start of a code
// and completed by Enter. Backspace and Delete empty the whole field; Enter
// on an empty field opens the picker. A field that takes no typing gets its
// value from the picker alone.
class AccountField : public QObject {
    Q_OBJECT
public:
    AccountField(QLineEdit* edit, Database zt, const AccountCodeLayout& layout, bool typing = true);

    // The picker; (code, name) or nothing when cancelled. Replaced by tests.
    std::function<std::optional<QPair<QString, QString>>(QWidget* parent)> Pick;
    // Called after the picker put an account into the field.
    std::function<void(const QString& code)> Picked;

    QLineEdit* edit() const { return m_edit; }
    QAction* button() const { return m_button; }
    // The code between the brackets; empty for an empty field.
    QString code() const;

    // The field's button: the picker.
    void ButtonClick();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Enter: true when the focus may move on.
    bool enterPressed();

    QLineEdit* m_edit;
    QAction* m_button;
    Database m_zt;
    bool m_typing;
};

// True when the text holds "[", "]" and at least one character between them.
bool IsAccountItem(const QString& text);
