#pragma once
#include <QString>

class QDialog;
class QHBoxLayout;
class QPushButton;

// The row at the foot of a dialog: the accepting button ("确定", "保存",
// "过账", ...) and "取消", kept to the right. "取消" closes the dialog
// unchanged; the dialog wires the accepting button to its own command.
struct DialogRow {
    QString okCaption = QStringLiteral("确定");
    QString okName = QStringLiteral("btnOk");
    QString cancelCaption = QStringLiteral("取消");
    enum class Enter {
        MovesOn,        // Enter moves between the fields: no button is a default one
        Accepts,        // a small picking dialog: Enter presses the accepting button
        PressesFocused, // the dialog handles Enter in its fields; on a button it presses it
    };
    Enter enter = Enter::MovesOn;
};

QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel, const DialogRow& row = {});

// "保存"/"取消" of the edit dialogs; the accepting button is btnYes.
inline DialogRow SaveRow() { return {QStringLiteral("保存"), QStringLiteral("btnYes")}; }
