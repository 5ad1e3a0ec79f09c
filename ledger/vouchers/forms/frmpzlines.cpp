#include "ledger/vouchers/forms/frmpz.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTableView>
#include <cmath>
#include <QToolButton>

#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/messages.h"
#include "ledger/basicdata/accountpicker.h"
#include "ledger/vouchers/voucherlists.h"
#include "ledger/vouchers/forms/currencyedit.h"
#include "ledger/vouchers/forms/pzlines.h"
#include "ledger/vouchers/forms/voucherpage.h"

// The voucher window's lines: moving between them, their check, the account
// typed or picked, the amounts' dialogs, the auxiliary items and the settlement.

namespace {
bool isEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }
// F7, and Alt+Down as the window's hint promises: the list a cell is picked from.
bool isPickKey(const QKeyEvent* k)
{
    return (k->key() == Qt::Key_F7 && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
           || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier));
}
} // namespace

// ---- lines ----------------------------------------------------------------------------------------

int TfrmPz::currentRow() const { return grid->currentIndex().isValid() ? grid->currentIndex().row() : -1; }

QString TfrmPz::currentAccount() const
{
    const int r = currentRow();
    return r >= 0 && r < tmp->rowCount() ? tmp->line(r).kmcode : QString();
}

bool TfrmPz::CommitEditors()
{
    if (settleAccountCell(true) == AccountOutcome::Refused)
        return false;
    grid->commitEditor();
    if (lvx->isVisible() && !lvx->updateRecord())
        return false;
    return true;
}

bool TfrmPz::PostLine()
{
    // Items typed on a line not otherwise edited still make it a line to check.
    if (tmp->editingRow() < 0 && m_itemDirty && currentRow() >= 0 && currentRow() < tmp->rowCount())
        tmp->editRecord(currentRow());
    const int row = tmp->editingRow();
    if (row < 0)
        return true;
    static_cast<PzGrid*>(gridHs)->commitEditor();
    // Not only the row last edited: text typed into a row that was left by
    // Down or a click has to become its item too, or be refused.
    LineCheck check;
    try {
        if (!settleItemRows())
            return false;
        check = CheckVoucherLine(m_zt, tmp->line(row), tmpHs->rows());
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
        return false;
    }
    if (!check.message.isEmpty()) {
        if (check.clearAccount)
            tmp->updateLine(row, [](VoucherLine& l) {
                l.kmcode.clear();
                l.km.clear();
            });
        Messages::Error(this, check.message);
        return false;
    }
    if (check.focusItems) {
        int missing = 0;
        for (int i = 0; i < tmpHs->rows().size(); ++i)
            if (!tmpHs->rows()[i].hstype.isEmpty() && tmpHs->rows()[i].hsname.isEmpty()) {
                missing = i;
                break;
            }
        gridHs->setFocus();
        gridHs->setCurrentIndex(tmpHs->index(missing, 1));
        return false;
    }
    const bool setJstp = cboJstp->isEnabled() && cboJstp->currentIndex() > 0;
    const bool setJsno = !edtJsno->isReadOnly();
    tmp->commitEdit(CodeOfListItem(cboJstp->currentText()), setJstp, edtJsno->text(), setJsno, ItemsText(tmpHs->rows()));
    return true;
}

bool TfrmPz::canLeaveRow(int, int)
{
    if (m_moving)
        return true;
    hideAmountEditor();
    if (!CommitEditors())
        return false;
    return PostLine();
}

void TfrmPz::lineScrolled(int row)
{
    if (row < 0 || row >= tmp->rowCount())
        return;
    tmp->proposeBrief(row);
    const VoucherLine& l = tmp->line(row);
    LoadingItems = true;
    try {
        if (l.hasAccount()) {
            QStringList items;
            for (int i = 0; i < cboJstp->count(); ++i)
                items << cboJstp->itemText(i);
            cboJstp->setCurrentIndex(l.jstp.isEmpty() ? 0 : qMax(0, IndexOfContaining(items, '[' + l.jstp + ']')));
            edtJsno->setText(l.jsno);
            if (!l.hscode.isEmpty())
                tmpHs->setRows(LineItemRows(m_zt, l.hscode));
            else
                tmpHs->setRows(AccountItemTypeRows(m_zt, AccountHsTypes(m_zt, l.kmcode)));
        } else {
            tmpHs->setRows({});
            cboJstp->setCurrentIndex(0);
            edtJsno->clear();
        }
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    LoadingItems = false;
    m_itemDirty = false;
    UpdateLineControls();
    showCashFlowItem(row);
}

void TfrmPz::placeAmountEditor()
{
    const QModelIndex idx = grid->currentIndex();
    const bool amount = idx.isValid() && (idx.column() == PzLineModel::ColJje || idx.column() == PzLineModel::ColDje);
    if (EntryMode == 3 || !amount) {
        hideAmountEditor();
        return;
    }
    if (lvx->dataField() != idx)
        lvx->setDataLink(tmp, idx);
    lvx->setGeometry(grid->visualRect(idx).adjusted(1, 1, -1, -1));
    // The window's focus child counts too: it is what has the keys once the window is active again.
    const QWidget* owner = focusWidget();
    const bool focusHere = grid->hasFocus() || lvx->hasFocus() || owner == grid || owner == lvx;
    lvx->show();
    lvx->raise();
    if (focusHere)
        lvx->setFocus();
}

void TfrmPz::hideAmountEditor()
{
    if (!lvx->isVisible() && !lvx->dataField().isValid())
        return;
    const bool hadFocus = lvx->hasFocus();
    lvx->updateRecord();
    if (hadFocus)
        grid->setFocus();
    lvx->hide();
    lvx->setDataLink(nullptr, QModelIndex());
}

void TfrmPz::lvxMoveOut(int key, Qt::KeyboardModifiers mods)
{
    lvx->updateRecord();
    grid->setFocus();
    QKeyEvent ev(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(grid, &ev);
    placeAmountEditor();
}

void TfrmPz::lvxKeyDown(int key, Qt::KeyboardModifiers mods)
{
    if (key == Qt::Key_Equal && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        balanceHere();
        return;
    }
    if (key == Qt::Key_Space && mods == Qt::NoModifier) {
        otherSide();
        return;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
        return;
    lvxMoveOut(key, mods);
}

void TfrmPz::balanceHere()
{
    const QModelIndex idx = lvx->dataField();
    if (EntryMode == 3 || !idx.isValid() || !tmp->recordEditable(idx.row())) {
        amountRefused();
        return;
    }
    const int row = idx.row();
    // What the other lines leave unbalanced, on this cell's side (negative when it falls on the other).
    double debit = 0, credit = 0;
    for (int i = 0; i < tmp->rowCount(); ++i)
        if (i != row) {
            debit += tmp->line(i).jje;
            credit += tmp->line(i).dje;
        }
    const bool debitCell = idx.column() == PzLineModel::ColJje;
    const double amount = RoundDecimals(debitCell ? credit - debit : debit - credit, 2);
    lvx->resetFromField(); // what was typed gives way to the balance
    if (!tmp->editRecord(row))
        return;
    // The other side goes, so that the line holds the balance alone.
    tmp->updateLine(row, [&](VoucherLine& l) { (debitCell ? l.dje : l.jje) = 0; });
    tmp->setData(idx, amount);
    lvx->resetFromField();
    lvx->selectAll();
}

void TfrmPz::otherSide()
{
    const QModelIndex idx = lvx->dataField();
    if (EntryMode == 3 || !idx.isValid())
        return;
    if (!lvx->updateRecord())
        return;
    const int row = idx.row();
    const VoucherLine& l = tmp->line(row);
    if (IsZeroAmount(l.jje) && IsZeroAmount(l.dje))
        return;
    if (!tmp->recordEditable(row)) {
        amountRefused();
        return;
    }
    const bool debitCell = idx.column() == PzLineModel::ColJje;
    const bool amountHere = !IsZeroAmount(debitCell ? l.jje : l.dje);
    tmp->updateLine(row, [](VoucherLine& x) { std::swap(x.jje, x.dje); });
    if (amountHere) {
        // The cell goes with the amount.
        grid->setCurrentIndex(tmp->index(row, debitCell ? PzLineModel::ColDje : PzLineModel::ColJje));
    } else {
        lvx->resetFromField();
        lvx->selectAll();
    }
}

void TfrmPz::fitAmountColumns()
{
    double largest = qMax(std::fabs(tmp->debitTotal()), std::fabs(tmp->creditTotal()));
    for (const VoucherLine& l : tmp->lines())
        largest = qMax(largest, qMax(std::fabs(l.jje), std::fabs(l.dje)));
    if (lvx->isVisible())
        largest = qMax(largest, std::fabs(lvx->value()));
    if (VoucherPage::FitAmountColumns(grid, footer, lvx, largest) && lvx->isVisible() && lvx->dataField().isValid())
        lvx->setGeometry(grid->visualRect(lvx->dataField()).adjusted(1, 1, -1, -1));
}

void TfrmPz::amountRefused()
{
    const int row = lvx->dataField().isValid() ? lvx->dataField().row() : currentRow();
    if (EntryMode == 3 || row <= 0 || tmp->recordEditable(row))
        return;
    // Lines are filled from the top: say so rather than swallow the digits.
    Messages::Refuse(this, QStringLiteral("请先完成上一行分录"));
    grid->setFocus();
}

bool TfrmPz::pickForCell(const QModelIndex& idx)
{
    if (EntryMode == 3 || !idx.isValid())
        return false;
    if (idx.column() == PzLineModel::ColKm) {
        pickAccountFor(idx.row());
        return true;
    }
    if (idx.column() == PzLineModel::ColBrief) {
        pickAbstractFor(idx.row());
        return true;
    }
    return false;
}

void TfrmPz::pickAccountFor(int row)
{
    if (!tmp->recordEditable(row)) {
        Messages::Refuse(this, QStringLiteral("请先完成上一行分录"));
        return;
    }
    QString typed;
    if (QLineEdit* ed = accountEditor())
        typed = ed->text();
    else if (!tmp->line(row).hasAccount())
        typed = tmp->line(row).km;
    grid->discardEditor();
    QString code;
    const bool taken = m_services.pickAccount && m_services.pickAccount(this, typed.trimmed(), code) && !code.isEmpty();
    if (taken)
        takeAccount(row, code);
    // Back to the cell that asked.
    grid->setFocus();
    grid->setCurrentIndex(tmp->index(row, PzLineModel::ColKm));
}

void TfrmPz::pickAbstractFor(int row)
{
    if (!tmp->recordEditable(row)) {
        Messages::Refuse(this, QStringLiteral("请先完成上一行分录"));
        return;
    }
    QString typed;
    if (auto* combo = qobject_cast<QComboBox*>(grid->openEditor()))
        typed = combo->currentText();
    grid->discardEditor();
    QList<TfrmPickList::Row> rows;
    for (const QString& b : std::as_const(grid->briefs))
        rows.append({{b}, {}});
    // An abstract typed in full is searched for only when the list holds it.
    bool listed = false;
    for (const QString& b : std::as_const(grid->briefs))
        listed = listed || b.contains(typed.trimmed());
    int chosen = -1;
    if (m_services.pickFromList
        && m_services.pickFromList(this, QStringLiteral("请选择摘要"), {QStringLiteral("摘要")}, rows,
                                   listed ? typed.trimmed() : QString(), chosen)
        && chosen >= 0 && chosen < grid->briefs.size())
        tmp->setData(tmp->index(row, PzLineModel::ColBrief), grid->briefs[chosen]);
    grid->setFocus();
    grid->setCurrentIndex(tmp->index(row, PzLineModel::ColBrief));
}

void TfrmPz::pickSettlement()
{
    if (!cboJstp->isEnabled() || !m_services.pickFromList)
        return;
    QList<TfrmPickList::Row> rows;
    for (int i = 1; i < cboJstp->count(); ++i)
        rows.append({{CodeOfListItem(cboJstp->itemText(i)), NameOfListItem(cboJstp->itemText(i))}, {}});
    int chosen = -1;
    if (m_services.pickFromList(this, QStringLiteral("请选择结算方式"), {QStringLiteral("代码"), QStringLiteral("结算方式")},
                                rows, QString(), chosen)
        && chosen >= 0 && chosen + 1 < cboJstp->count())
        cboJstp->setCurrentIndex(chosen + 1);
    cboJstp->setFocus();
}

void TfrmPz::moveOnFromCell()
{
    const QModelIndex idx = grid->currentIndex();
    grid->setCurrentIndex(tmp->index(idx.row(), idx.column() + 1));
}

void TfrmPz::nextLine()
{
    const int row = currentRow();
    if (row + 1 < tmp->rowCount()) {
        grid->setCurrentIndex(tmp->index(row + 1, PzLineModel::ColBrief));
        return;
    }
    if (!CommitEditors() || !PostLine())
        return;
    const int r = tmp->appendLine();
    if (r >= 0)
        grid->setCurrentIndex(tmp->index(r, PzLineModel::ColBrief));
}

bool TfrmPz::gridKeyDown(QKeyEvent* e)
{
    const QModelIndex idx = grid->currentIndex();
    if (!idx.isValid())
        return false;
    const int row = idx.row();
    if (isPickKey(e) && EntryMode != 3 && pickForCell(idx))
        return true;
    if (isEnter(e)) {
        if (EntryMode == 3) {
            if (idx.column() < PzLineModel::ColDje)
                moveOnFromCell();
            else if (row + 1 < tmp->rowCount())
                grid->setCurrentIndex(tmp->index(row + 1, PzLineModel::ColBrief));
            return true;
        }
        switch (idx.column()) {
        case PzLineModel::ColBrief:
            grid->commitEditor();
            moveOnFromCell();
            break;
        case PzLineModel::ColKm: {
            const AccountOutcome settled = settleAccountCell(true);
            // The cell's editor is gone: the keys stay with the lines, not the next field of the window.
            if (settled != AccountOutcome::Refused)
                grid->setFocus();
            if (settled == AccountOutcome::Taken)
                moveOnFromCell();
            if (settled != AccountOutcome::Kept)
                break;
            grid->commitEditor();
            const VoucherLine& l = tmp->line(row);
            if (!l.km.isEmpty() && l.hasAccount()) {
                moveOnFromCell(); // the account stands; move on
                break;
            }
            const AccountOutcome entered = AccountEntry(row, l.km);
            if (entered != AccountOutcome::Refused)
                grid->setFocus();
            if (entered == AccountOutcome::Taken)
                moveOnFromCell();
            break;
        }
        case PzLineModel::ColJje:
            moveOnFromCell();
            break;
        case PzLineModel::ColDje:
            if (cboJstp->isEnabled())
                cboJstp->setFocus();
            else
                nextLine();
            break;
        }
        return true;
    }
    if (e->key() == Qt::Key_Escape) {
        // An open cell drops its own edit (its editor answers the key); the line stays.
        if (grid->openEditor())
            return false;
        escapeLine(row);
        return true;
    }
    if (EntryMode == 3)
        return false;
    if (e->key() == Qt::Key_Down && e->modifiers() == Qt::NoModifier && row == tmp->rowCount() - 1) {
        nextLine();
        return true;
    }
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
        for (QToolButton* b : nav->findChildren<QToolButton*>())
            if (b->toolTip() == QStringLiteral("删除"))
                b->click();
        return true;
    }
    if (e->key() == Qt::Key_Insert) {
        for (QToolButton* b : nav->findChildren<QToolButton*>())
            if (b->toolTip() == QStringLiteral("插入"))
                b->click();
        return true;
    }
    return false;
}

TfrmPz::AccountOutcome TfrmPz::AccountEntry(int row, const QString& typed)
{
    try {
        const QString text = typed.trimmed();
        QString code;
        if (text.isEmpty()) {
            const bool picked = m_services.pickAccount && m_services.pickAccount(this, QString(), code) && !code.isEmpty();
            grid->setFocus(); // back from the picker to the cell that asked
            if (!picked)
                return AccountOutcome::Emptied;
            takeAccount(row, code);
            return AccountOutcome::Taken;
        }
        // Help code or code, as every account field of the ledger reads them.
        const TypedAccount typedAccount = MatchTypedAccount(m_zt, text);
        if (typedAccount.helpCode) {
            QStringList codes;
            for (const HelpCodeAccount& a : typedAccount.accounts)
                codes << a.kmcode;
            bool take = false;
            if (codes.size() == 1 && !HasSubAccounts(m_zt, codes[0])) {
                code = codes[0];
                take = true;
            } else if (codes.size() > 1 && m_services.pickHelpCode) {
                take = m_services.pickHelpCode(this, text, code);
                grid->setFocus(); // back from the chooser to the cell that asked
            }
            if (take && !code.isEmpty()) {
                takeAccount(row, code);
                return AccountOutcome::Taken;
            }
            if (codes.isEmpty())
                return AccountOutcome::NotFound;
            tmp->updateLine(row, [](VoucherLine& l) {
                l.km.clear();
                l.kmcode.clear();
            });
            return AccountOutcome::Emptied;
        }
        if (!typedAccount.accounts.isEmpty()) {
            QStringList codes;
            for (const HelpCodeAccount& a : typedAccount.accounts)
                codes << a.kmcode;
            if (codes.size() == 1) {
                takeAccount(row, codes[0]);
                return AccountOutcome::Taken;
            }
            if (codes.size() > 1) {
                tmp->updateLine(row, [](VoucherLine& l) {
                    l.km.clear();
                    l.kmcode.clear();
                });
                LoadingItems = true;
                tmpHs->setRows({});
                cboJstp->setCurrentIndex(0);
                edtJsno->clear();
                LoadingItems = false;
                UpdateLineControls();
                Messages::Refuse(this, QStringLiteral("不是末级科目"));
                return AccountOutcome::Refused;
            }
        }
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
        return AccountOutcome::Refused;
    }
    return AccountOutcome::NotFound;
}

QLineEdit* TfrmPz::accountEditor() const
{
    auto* ed = qobject_cast<QLineEdit*>(grid->openEditor());
    return ed && ed->objectName() == QLatin1String("edtKm") ? ed : nullptr;
}

TfrmPz::AccountOutcome TfrmPz::settleAccountCell(bool always)
{
    QLineEdit* ed = accountEditor();
    if (!ed)
        return AccountOutcome::Kept;
    // A message or picker shown on the way takes the focus; the cell waits for it.
    if (m_settlingAccount)
        return AccountOutcome::Refused;
    const int row = grid->indexAt(ed->geometry().center()).row();
    const QString text = ed->text();
    if (row < 0 || row >= tmp->rowCount() || text == tmp->line(row).km || text.trimmed().isEmpty()) {
        m_refusedAccount.clear();
        return AccountOutcome::Kept;
    }
    // Told once is enough while the same text waits in the cell.
    if (!always && ed == m_refusedEditor && text == m_refusedAccount)
        return AccountOutcome::Refused;
    AccountOutcome out;
    {
        const QScopedValueRollback<bool> guard(m_settlingAccount, true);
        out = AccountEntry(row, text);
        if (out == AccountOutcome::NotFound) {
            // The line's own check says what is wrong with the text.
            VoucherLine probe = tmp->line(row);
            probe.km = text;
            LineCheck check;
            try {
                check = CheckLineAccount(m_zt, probe);
            } catch (const VelmarError& e) {
                check.message = e.message();
            }
            if (check.message.isEmpty()) {
                out = AccountOutcome::Kept;
            } else {
                Messages::Error(this, check.message);
                out = AccountOutcome::Refused;
            }
        }
    }
    if (out == AccountOutcome::Refused) {
        m_refusedAccount = text;
        m_refusedEditor = ed;
        if (ed == grid->openEditor()) {
            // Clearing the line's account refreshed the editor too: the typed text comes back.
            if (ed->text() != text)
                ed->setText(text);
            ed->setFocus();
        }
        return out;
    }
    m_refusedAccount.clear();
    if (out == AccountOutcome::Kept)
        grid->commitEditor();
    else
        grid->discardEditor(); // the line already holds the account, or nothing
    return out;
}

void TfrmPz::escapeLine(int row)
{
    if (tmp->editingRow() < 0 || EntryMode == 3)
        return;
    if (tmp->editHoldsInput()) {
        const QString question = tmp->editingAcceptedLine() ? QStringLiteral("放弃本行的修改吗？")
                                                            : QStringLiteral("放弃本行分录吗？");
        // What was typed cannot be had back: a hurried Enter keeps the line.
        if (!Messages::AskBeforeLoss(this, question))
            return;
    }
    tmp->cancelEdit();
    lineScrolled(row);
}

void TfrmPz::takeAccount(int row, const QString& code)
{
    const QString km = ListItem(code, AccountFullName(m_zt, code));
    tmp->updateLine(row, [&](VoucherLine& l) {
        l.kmcode = code;
        l.km = km;
        l.hscode.clear();
    });
    LoadingItems = true;
    tmpHs->setRows(AccountItemTypeRows(m_zt, AccountHsTypes(m_zt, code)));
    LoadingItems = false;
    m_itemDirty = false;
    UpdateLineControls();
    showCashFlowItem(row);
}

void TfrmPz::AskQuantityOrCurrency(int row, int column)
{
    if (EntryMode == 3 || row < 0 || row >= tmp->rowCount())
        return;
    const VoucherLine l = tmp->line(row);
    if (!l.hasAccount())
        return;
    bool asked = false;
    try {
        const std::optional<AccountEntryKind> kind = ReadAccountEntryKind(m_zt, l.kmcode);
        if (!kind)
            return;
        const bool debit = column == PzLineModel::ColJje;
        asked = (kind->isqty && m_services.askQuantity) || (kind->isfc && m_services.askCurrency);
        double amount = debit ? l.jje : l.dje;
        if (kind->isqty && m_services.askQuantity) {
            double sl = l.sl, price = l.price;
            if (m_services.askQuantity(this, kind->qtydw, sl, price, amount))
                tmp->updateLine(row, [&](VoucherLine& x) {
                    x.sl = sl;
                    x.price = price;
                    (debit ? x.jje : x.dje) = amount;
                });
        }
        if (kind->isfc && m_services.askCurrency) {
            double wje = l.wje, hl = l.hl;
            if (m_services.askCurrency(this, kind->fcdw, wje, hl, amount))
                tmp->updateLine(row, [&](VoucherLine& x) {
                    x.wje = wje;
                    x.hl = hl;
                    (debit ? x.jje : x.dje) = amount;
                });
        }
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    // Back from a dialog to the amount that asked; with none shown the focus never left.
    if (asked) {
        if (lvx->isVisible())
            lvx->setFocus();
        else
            grid->setFocus();
    }
}

// ---- items and settlement ------------------------------------------------------------------------

bool TfrmPz::chooseItem(int row)
{
    const QString type = CodeOfListItem(tmpHs->rows()[row].hstype);
    if (type.isEmpty() || !m_services.pickItem)
        return false;
    QString code = tmpHs->rows()[row].hscode, name;
    const bool picked = m_services.pickItem(this, type, code, name);
    gridHs->setFocus(); // back from the picker to the item that asked
    if (!picked)
        return false;
    tmpHs->setItem(row, code, name);
    m_itemDirty = true;
    return true;
}

bool TfrmPz::postItemRow(int row)
{
    if (LoadingItems || row < 0 || row >= tmpHs->rowCount())
        return true;
    const QString refusal = CheckItemRow(tmpHs->rows()[row]);
    if (!refusal.isEmpty()) {
        Messages::Error(this, refusal);
        gridHs->setFocus();
        gridHs->setCurrentIndex(tmpHs->index(row, 1));
        return false;
    }
    m_itemDirty = false;
    // The line takes the items up when it is next checked.
    const int line = currentRow();
    if (tmp->editingRow() != line)
        tmp->editRecord(line);
    return true;
}

bool TfrmPz::settleItemRow(int row)
{
    if (LoadingItems || !tmpHs->Editable || row < 0 || row >= tmpHs->rowCount())
        return true;
    const VoucherItemRow& r = tmpHs->rows()[row];
    // Empty rows are the line check's business; a row that shows its chosen item is settled.
    if (r.hstype.isEmpty() || r.hsname.isEmpty() || CheckItemRow(r).isEmpty())
        return true;
    const QString text = r.hsname;
    if (text[0].isDigit()) {
        const auto item = FirstItemByCodePrefix(m_zt, CodeOfListItem(r.hstype), text);
        if (!item) {
            tmpHs->clearItem(row);
            m_itemDirty = false;
            Messages::Error(this, QStringLiteral("项目代码错误"));
            gridHs->setFocus();
            gridHs->setCurrentIndex(tmpHs->index(row, 1));
            return false;
        }
        tmpHs->setItem(row, item->first, item->second);
        m_itemDirty = true;
    }
    const QString refusal = CheckItemRow(tmpHs->rows()[row]);
    if (!refusal.isEmpty()) {
        Messages::Error(this, refusal);
        gridHs->setFocus();
        gridHs->setCurrentIndex(tmpHs->index(row, 1));
        return false;
    }
    return true;
}

bool TfrmPz::settleItemRows()
{
    for (int i = 0; i < tmpHs->rowCount(); ++i)
        if (!settleItemRow(i))
            return false;
    return true;
}

void TfrmPz::itemRowLeft(const QModelIndex& current, const QModelIndex& previous)
{
    if (m_moving || !previous.isValid() || current.row() == previous.row())
        return;
    const QScopedValueRollback<bool> guard(m_moving, true);
    static_cast<PzGrid*>(gridHs)->commitEditor();
    bool settled = true;
    try {
        settled = settleItemRow(previous.row()) && (!m_itemDirty || postItemRow(previous.row()));
    } catch (const VelmarError& err) {
        Messages::Error(this, err.message());
        settled = false;
    }
    if (!settled)
        gridHs->setCurrentIndex(tmpHs->index(previous.row(), 1));
}

bool TfrmPz::gridHsKeyDown(QKeyEvent* e)
{
    auto* hs = static_cast<PzGrid*>(gridHs);
    const QModelIndex idx = gridHs->currentIndex();
    if (idx.isValid() && isPickKey(e)) {
        const int row = idx.row();
        if (idx.column() == 1 && tmpHs->Editable && !tmpHs->rows()[row].hstype.isEmpty()) {
            hs->discardEditor();
            try {
                if (chooseItem(row))
                    postItemRow(row);
            } catch (const VelmarError& err) {
                Messages::Error(this, err.message());
            }
            gridHs->setFocus();
            gridHs->setCurrentIndex(tmpHs->index(row, 1));
        }
        return true;
    }
    if (!isEnter(e) || !idx.isValid())
        return false;
    const int row = idx.row();
    const bool typedRow = !tmpHs->rows()[row].hstype.isEmpty();
    if (idx.column() == 1 && typedRow && tmpHs->Editable) {
        hs->commitEditor();
        try {
            if (tmpHs->rows()[row].hsname.isEmpty()) {
                if (!chooseItem(row) || !postItemRow(row))
                    return true;
            } else if (!settleItemRow(row) || (m_itemDirty && !postItemRow(row))) {
                return true;
            }
        } catch (const VelmarError& err) {
            Messages::Error(this, err.message());
            return true;
        }
    }
    const bool lastTyped = row + 1 >= tmpHs->rowCount() || tmpHs->rows()[row + 1].hstype.isEmpty();
    if (!lastTyped) {
        gridHs->setCurrentIndex(tmpHs->index(row + 1, 1));
    } else if (!tmpHs->rows()[row].hsname.isEmpty() || !typedRow) {
        grid->setFocus();
        placeAmountEditor();
    }
    return true;
}

void TfrmPz::settlementEdited()
{
    if (LoadingItems || EntryMode == 3)
        return;
    const int row = currentRow();
    if (row >= 0)
        tmp->editRecord(row);
}

