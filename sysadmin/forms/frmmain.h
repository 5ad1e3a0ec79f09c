#pragma once
#include <QHash>
#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTimer;
class QTreeWidget;
class TdmSys;

// "系统管理": the account sets, the live activity log and the administration menus.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(TdmSys& dm, QWidget* parent = nullptr);
    ~TfrmMain() override;

    QLabel* StatusPanel[2];
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QTreeWidget* ListView1;
    QTableView* DBGridEh1;
    QStandardItemModel* ADOQuery1;
    QTimer* Timer1;

    QAction* N2;
    QAction* N11;
    QAction* N3;
    QAction* N12;
    QAction* N4;
    QAction* N5;
    QAction* N6;
    QAction* N7;
    QAction* N8;
    QAction* N9;
    QAction* J1;
    QAction* L1;
    QAction* N10;
    QAction* C1;

    // The xh of the newest log entry on show.
    qint64 lastLogNo = 0;

    // The ztcode of the account-set list's current row; empty when the list is empty.
    QString SelectedCode() const;
    // Reads ztparam again and makes the row of `code` current (the first row when absent).
    void ReloadAccountSets(const QString& code = QString());
    // Enables each command the operator may use and that has a window to open.
    void ApplyRights();
    // Gives a command its action; the commands of dialogs not yet offered stay disabled.
    void SetCommandHandler(QAction* command, std::function<void()> handler);

public slots:
    void ResetLogView();
    void Timer1Timer();
    void N2Click();
    void N11Click();
    void N3Click();
    void N5Click();
    void N9Click();
    void J1Click();
    void N8Click();
    void L1Click();
    void C1Click();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // Opens a dialog that needs nothing from the main window but the right.
    template <class Dialog>
    void ShowDialog(int permissionCode)
    {
        if (!allowed(permissionCode))
            return;
        Dialog dlg(m_dm, this);
        dlg.exec();
    }
    void runCommand(const QString& name);
    bool allowed(int permissionCode);
    void FormCreate();
    void FormClose();

    TdmSys& m_dm;
    QHash<QAction*, std::function<void()>> m_handlers;
    bool m_polling = false;
    bool m_closed = false;
};
