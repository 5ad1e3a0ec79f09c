#pragma once
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class ListFinder;

// A short list to pick one row from by typing (settlement methods, abstracts):
// the search field narrows it, Enter takes the highlighted row.
//
//   int row = -1;
//   if (TfrmPickList::Choose(this, "请选择摘要", {"摘要"}, rows, typed, row)) ...
class TfrmPickList : public QDialog {
    Q_OBJECT
public:
    struct Row {
        QStringList cells; // as shown; the first is the code, the second the name
        QString help;      // help code, when the rows have one
    };
    TfrmPickList(const QString& title, const QStringList& headers, const QList<Row>& rows, QWidget* parent = nullptr);

    QLineEdit* edtFind;
    QTreeWidget* tv;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    int Chosen = -1; // index into the rows given

    static bool Choose(QWidget* parent, const QString& title, const QStringList& headers, const QList<Row>& rows,
                       const QString& typed, int& chosen);

public slots:
    void btnOkClick();

private:
    ListFinder* m_finder;
};
