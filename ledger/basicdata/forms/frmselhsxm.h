#pragma once
#include <QDialog>

#include "common/database.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class ListFinder;
class QTreeWidget;
class QTreeWidgetItem;

// The auxiliary item picker ("请选择核算项目"): the items of one type, one of
// which the caller takes. Set TypeCode (and ItemCode to preselect an item),
// exec(); on Accepted read ItemCode and ItemName and show "[ItemCode]ItemName".
//
//   QString code, name;
//   if (TfrmSelHsxm::Choose(ctx.conZt, "02", this, code, name)) cell = ListItem(code, name);
class TfrmSelHsxm : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelHsxm(Database zt, QWidget* parent = nullptr);

    // In: the item type. In (optional): the item selected when the list opens.
    QString TypeCode;
    // Out, when the dialog was accepted.
    QString ItemCode;
    QString ItemName;

    // Shows the picker modally; true with code and name filled when an item was chosen.
    // code also preselects the item the field holds now.
    static bool Choose(Database zt, const QString& typeCode, QWidget* parent, QString& code, QString& name);

    QGroupBox* GroupBox1;
    // Typed code or name narrows the list; Enter takes the highlighted item.
    QLineEdit* edtFind;
    QTreeWidget* tv;
    QPushButton* btnOk;
    QPushButton* btnCancel;

public slots:
    void btnOkClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    Database m_zt;
    bool m_filled = false;
    ListFinder* m_finder = nullptr;
};
