#pragma once
#include <QDialog>
#include <functional>

#include "sysadmin/backup.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TdmSys;

// "帐套恢复": chosen databases of an archive, in place of the present ones.
class TfrmRestore : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRestore(TdmSys& dm, QWidget* parent = nullptr);

    QLabel* lblNote;
    QListWidget* lstZt;
    QLineEdit* edtDir;
    QToolButton* btnDir;
    QPushButton* btnVerify;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // Asks for the archive; tests answer instead of the file dialog.
    std::function<QString(const QString& folder)> ChooseArchive;
    // Asks for the password of an encrypted archive; false when the user gave none.
    std::function<bool(QString& password)> AskPassword;
    // True once a restore succeeded: the program must end.
    bool Restored() const { return m_restored; }

public slots:
    void edtDirButtonClick();
    // Lists what the archive holds; nothing is extracted yet.
    void OpenArchive(const QString& path);
    void btnVerifyClick();
    void btnOkClick();

private:
    TdmSys& m_dm;
    QString m_archive;
    QString m_password;
    QList<SysAdmin::ArchiveItem> m_items;
    bool m_restored = false;
};
