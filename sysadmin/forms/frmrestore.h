#pragma once
#include <QDialog>
#include <functional>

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
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // Asks for the archive; tests answer instead of the file dialog.
    std::function<QString(const QString& folder)> ChooseArchive;
    // True once a restore succeeded: the program must end.
    bool Restored() const { return m_restored; }

public slots:
    void edtDirButtonClick();
    // Unpacks the archive and lists what it holds.
    void OpenArchive(const QString& path);
    void btnOkClick();

private:
    TdmSys& m_dm;
    bool m_restored = false;
};
