#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TdmSys;

// "帐套备份": every database into one archive in a chosen folder.
class TfrmBackup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBackup(TdmSys& dm, QWidget* parent = nullptr);

    QLabel* lblNote;
    QListWidget* lstZt;
    QLineEdit* edtDir;
    QToolButton* btnDir;
    // Empty: the archive is written as it is; else encrypted with this password.
    QLineEdit* edtPassword;
    QLineEdit* edtPassword2;
    QPushButton* btnOk;
    QPushButton* btnCancel;

public slots:
    void FormShow();
    void edtDirButtonClick();
    void btnOkClick();

private:
    TdmSys& m_dm;
};
