#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// A one-line prompt. InputText shows it modally and gives back what was typed
// on "确定", empty text otherwise.
class TfrmInput : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInput(QWidget* parent = nullptr);

    QLabel* lblPrompt;
    QLineEdit* edtValue;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

QString InputText(QWidget* parent, const QString& caption, const QString& prompt);

