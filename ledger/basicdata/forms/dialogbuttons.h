#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

// The "保存" and "取消" row at the foot of the basic-data dialogs, kept to the
// right. Neither button is a default one, so that Enter moves between the
// fields instead of saving; "取消" closes the dialog unsaved. The dialog wires
// "保存" to its own save.
QHBoxLayout* SaveCancelRow(QDialog* dialog, QPushButton*& yes, QPushButton*& cancel);
