#pragma once
#include <QStyle>

class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

// The page the backup and the restore dialog share: the note under "操作提示",
// the list of databases, the read-only path field with its chooser button, and
// the buttons btnOk and btnCancel ("取消").
struct ArchivePage {
    QLabel* lblNote;
    QListWidget* lstZt;
    QLineEdit* edtDir;
    QToolButton* btnDir;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
ArchivePage BuildArchivePage(QDialog* dialog, QStyle::StandardPixmap icon, const QString& note, const QString& listTitle,
                             const QString& pathTitle, const QString& okText);
