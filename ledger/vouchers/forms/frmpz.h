#pragma once
#include <QDate>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

#include "common/database.h"
#include "common/widgets/picklist.h"
#include "common/session.h"
#include "ledger/cashflow/cashflow.h"
#include "ledger/vouchers/voucher.h"
#include "ledger/vouchers/voucherprint.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTableView;
class QToolButton;
class QWidget;
class PzDelegate;
class PzFooter;
class PzGrid;
class PzItemModel;
class PzLineModel;
class TlvxDBCurrencyEdit;

// What the voucher form asks of the rest of the program: the pickers, the line
// dialogs, the chart of accounts and the print preview. The program supplies
// the real windows (DefaultPzServices); tests supply scripted answers.
struct PzServices {
    // The account picker in its leaf-only mode, its search started with typed: the chosen code.
    std::function<bool(QWidget*, const QString& typed, QString& code)> pickAccount;
    // Several accounts whose help code begins with what was typed: the chosen code.
    std::function<bool(QWidget*, const QString& typed, QString& code)> pickHelpCode;
    std::function<bool(QWidget*, const QString& type, QString& code, QString& name)> pickItem;
    // A searchable list (settlement methods, abstracts): the index of the row chosen.
    std::function<bool(QWidget*, const QString& title, const QStringList& headers, const QList<TfrmPickList::Row>& rows,
                       const QString& typed, int& chosen)>
        pickFromList;
    std::function<bool(QWidget*, const QString& unit, double& quantity, double& price, double& amount)> askQuantity;
    std::function<bool(QWidget*, const QString& currency, double& foreign, double& rate, double& amount)> askCurrency;
    std::function<bool(QWidget*, int& period, QString& type, QString& number)> askLocate;
    std::function<void(QWidget*)> showChart;
    // Shows the filled template in a print preview.
    std::function<void(QWidget*, const QString& html)> preview;
    // Opens the template editor, previewing the voucher on screen.
    std::function<void(QWidget*, const VoucherPrintData& voucher)> design;
    std::function<QDate()> today;
};

// Adds the program's own windows: the account pickers, the item picker, the
// print preview and the template editor.
void AddProgramPzServices(PzServices& s, Database zt, const SessionContext& session);

// "填制凭证": entering, viewing, changing, deleting and printing vouchers.
class TfrmPz : public QDialog {
    Q_OBJECT
public:
    TfrmPz(Database zt, Database sys, const SessionContext& session, QWidget* parent = nullptr,
           std::optional<PzServices> services = std::nullopt);
    ~TfrmPz() override;

    // The services the program gives the form unless told otherwise.
    static PzServices DefaultServices(Database zt, const SessionContext& session);

    int EntryMode = 1; // 1 new, 2 modify, 3 view

    // Tool bar
    QToolButton *btnAppend, *btnMdy, *btnSave, *btnCancel, *btnDel, *btnFirst, *btnPrev, *btnNext, *btnLast,
        *btnLocate, *btnPrint, *btnCustom, *btnKm, *btnClose;
    QLabel* pnlTitle;
    // Header
    QLineEdit* edtDw;
    QDateEdit* edtDt;
    QComboBox* cboPztp;
    QLineEdit* edtPzno;
    QLineEdit* edtFj;
    // Lines
    PzGrid* grid;
    PzFooter* footer;
    TlvxDBCurrencyEdit* lvx;
    QWidget* nav;
    QGroupBox* grpJs;
    QComboBox* cboJstp;
    QLineEdit* edtJsno;
    // The current cash or bank line's cash-flow item (F8 goes there, Enter back to the lines).
    QComboBox* cboXjxm;
    QTableView* gridHs;
    QLineEdit *edtMaster, *edtDj, *edtCheck, *edtReg;
    // What became of the last command ("凭证已保存：转-0003").
    QStatusBar* stbStatus;

    PzLineModel* tmp;
    PzItemModel* tmpHs;

    qint64 currentPid() const { return m_loaded ? m_loaded->header.pid : 0; }
    const std::optional<Voucher>& loadedVoucher() const { return m_loaded; }
    // The voucher on screen as the print template sees it, and the filled template.
    VoucherPrintData PrintData() const;
    QString PrintHtml() const;

public slots:
    void btnAppendClick();
    void btnMdyClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDelClick();
    void btnFirstClick();
    void btnPrevClick();
    void btnNextClick();
    void btnLastClick();
    void btnLocateClick();
    void btnPrintClick();
    void btnCustomClick();
    void btnKmClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildUi();
    void FormShow();
    void focusMonth();
    void FillLists();
    void LoadVoucher(qint64 pid);
    void InitNewHeader();
    void ShowHeader(const VoucherHeader& h);
    void UpdateControls();
    void UpdateLineControls();
    void ProposeNumber();
    void NavigateVoucher(VoucherStep step);
    bool SaveVoucherNow();
    bool closeQuestion();

    // Lines
    int currentRow() const;
    QString currentAccount() const;
    bool CommitEditors();
    bool PostLine();
    bool canLeaveRow(int from, int to);
    void lineScrolled(int row);
    void placeAmountEditor();
    void hideAmountEditor();
    bool gridKeyDown(QKeyEvent* e);
    void moveOnFromCell();
    void nextLine();
    // What became of a typed account text: Taken (the line has the account),
    // Emptied (the account cleared, nothing to report), Refused (reported),
    // NotFound (no account answers to it), Kept (nothing to look up).
    enum class AccountOutcome { Taken, Emptied, Refused, NotFound, Kept };
    AccountOutcome AccountEntry(int row, const QString& typed);
    // The account cell's open editor, when there is one.
    QLineEdit* accountEditor() const;
    // Settles the text of an open account cell as the cell is left: looked up,
    // and refused (reported, the editor kept open with the text) when it names
    // no account. always: report again a text reported before.
    AccountOutcome settleAccountCell(bool always);
    // Escape on a line: its edit is dropped, asked first when it holds input.
    void escapeLine(int row);
    void takeAccount(int row, const QString& code);
    void AskQuantityOrCurrency(int row, int column);
    void lvxMoveOut(int key, Qt::KeyboardModifiers mods);
    // "=": the amount cell takes what balances the voucher.
    void balanceHere();
    // Space: the line's amount goes to the other side, the cell with it.
    void otherSide();
    void fitAmountColumns();
    void amountRefused();
    // F7, Alt+Down or a double click: the list the cell is picked from.
    bool pickForCell(const QModelIndex& idx);
    void pickAccountFor(int row);
    void pickAbstractFor(int row);
    void pickSettlement();
    // The voucher holds what the user put in and has not saved.
    bool holdsUnsavedInput() const;
    void lvxKeyDown(int key, Qt::KeyboardModifiers mods);
    // Items
    bool gridHsKeyDown(QKeyEvent* e);
    bool chooseItem(int row);
    bool postItemRow(int row);
    // A typed item row as Enter takes it up: a code prefix becomes its item, any
    // other text is checked; false (message shown, focus on the row) when refused.
    bool settleItemRow(int row);
    // Every typed item row of the line, on whatever way the user leaves it.
    bool settleItemRows();
    void itemRowLeft(const QModelIndex& current, const QModelIndex& previous);
    void itemsChanged();
    void settlementEdited();
    // Shows the current line's cash-flow item, proposing one for a cash line without.
    void showCashFlowItem(int row);
    void cashFlowItemChosen();
    // The proposal for every cash line still without item; none on other lines.
    QList<VoucherLine> linesWithCashFlowItems() const;
    const CashFlow::Proposer& proposer() const;
    QString selectedTypeCode() const;
    QString selectedTypeItem() const;

    Database m_zt;
    Database m_sys;
    SessionContext m_session;
    PzServices m_services;
    std::optional<Voucher> m_loaded;
    mutable std::optional<CashFlow::Proposer> m_proposer;
    bool m_showingCashFlow = false;
    QDate DateOnEnter;
    bool LoadingItems = false;
    bool m_shown = false;
    bool m_itemDirty = false;
    bool m_moving = false;
    bool m_settlingAccount = false;
    // The account text last reported and its editor: not reported twice while it waits there.
    QString m_refusedAccount;
    QPointer<QLineEdit> m_refusedEditor;
};
