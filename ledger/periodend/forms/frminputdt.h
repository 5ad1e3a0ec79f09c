#pragma once
#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

// "输入": asks for one date. The caller sets the caption and the prompt.
class TfrmInputDt : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInputDt(QWidget* parent = nullptr);

    QLabel* lblPrompt;
    QDateEdit* edtDt;
    QPushButton* btnOk;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// Shows TfrmInputDt with the caption, the prompt and the date preset; true and
// the chosen date on "确定".
bool InputDate(QWidget* parent, const QString& caption, const QString& prompt, QDate& date);
