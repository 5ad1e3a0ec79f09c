#pragma once
#include <QObject>

class QWidget;

// In the administration dialogs Enter moves on to the next field, as in the login;
// on a button it presses the button. Installed on the dialog, it watches its children.
class EnterMovesOn : public QObject {
public:
    explicit EnterMovesOn(QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_dialog;
};
