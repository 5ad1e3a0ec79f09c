#pragma once
#include <QDate>
#include <QDialog>
#include <functional>

#include "ledger/periodend/transfer.h"
#include "ledger/shell/ledgercontext.h"

class QGroupBox;
class QPushButton;
class VGrid;

// "自动转帐": the transfer definitions. "转帐" runs the selected one into a new
// voucher; "添加" and "修改" open the line editor; Space (or a double click)
// in the type column moves the definition to the next voucher type.
class TfrmZzAuto : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZzAuto(const LedgerContext& ctx, QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    VGrid* grid;
    QPushButton *btnExec, *btnAppend, *btnMdy, *btnDel, *btnClose;

    // The date prompt and the line editor; replaced by tests.
    std::function<bool(QDate& date)> AskDate;
    std::function<void(int pid)> EditLines;

    void FormCreate();
    void OpenList(int pid = 0);
    int CurrentPid() const;
    void gridKeySpace();
    void btnExecClick();
    void btnAppendClick();
    void btnMdyClick();
    void btnDelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    LedgerContext m_dm;
    QList<TransferDefinition> m_defs;
};
