/*
 * Provides the dialogs and windows of the fixed-asset module: an editable grid for each code list,
 * card entry and asset addition, disposal and change, the month's depreciation run, the module's
 * reports, and the month-end close and reopen commands. Each form reads and writes through the
 * asset functions on the set's database connection. A save that fails with a VelmarError is shown
 * as a refusal and leaves the form open, while a DbError is rethrown. Additions, disposals,
 * changes and depreciation return a ProcedureOutcome, and its done() decides whether the action is
 * logged and a success message shown.
 */
#include "ledger/assets/forms/frmfa.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/procedureboxes.h"
#include "common/widgets/vgrid.h"
#include "ledger/assets/assets.h"

namespace {

// Auto-default is turned off so that pressing Enter in the form's edits does not click whichever
// button last took focus.
QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// Sets the object name and hands back the same widget, so a widget is created and named in one
// expression.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QDateEdit* dateEdit(QWidget* parent, const char* name, const QDate& d)
{
    auto* e = named(new QDateEdit(d, parent), name);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    return e;
}

QDoubleSpinBox* amountEdit(QWidget* parent, const char* name, int decimals = 2)
{
    auto* e = named(new QDoubleSpinBox(parent), name);
    e->setDecimals(decimals);
    // Amounts start at 0, so a negative value cannot be typed; the upper bound allows thirteen
    // digits before the point.
    e->setRange(0, 9999999999999.0);
    e->setGroupSeparatorShown(true);
    return e;
}

void fillVoucherTypes(Database& zt, QComboBox* box)
{
    // Voucher types are listed by code, showing the name and keeping the code as item data, which
    // is what the forms pass on as the voucher type.
    Query q = zt.exec(QStringLiteral("select tpcode,tpname from zz_pztype order by tpcode"));
    while (q.next())
        box->addItem(q.str(1), q.str(0));
    // The module's depreciation voucher type is preselected when it is in the list; otherwise the
    // first type stays current.
    const int at = box->findData(DepreciationVoucherType(zt));
    if (at >= 0)
        box->setCurrentIndex(at);
}

// kind 0 lists every way; 1 lists only additions and 2 only disposals, the 1增加 2减少 values kept on
// each way.
void fillWays(Database& zt, QComboBox* box, int kind)
{
    box->clear();
    for (const AssetWay& w : AssetWays(zt))
        if (kind == 0 || w.kind == kind)
            box->addItem(w.code + ' ' + w.name, w.code);
}

// A date in the module's month: the business date when it falls there, else the month's last day.
QDate moduleDate(const LedgerContext& ctx)
{
    // Capped at 12, so a module month past December gives a December date.
    const int month = std::min(AssetMonth(ctx.conZt, ctx.session), 12);
    const QDate business = ctx.BusinessDate();
    if (business.isValid() && business.year() == ctx.session.AccountYear && business.month() == month)
        return business;
    // Otherwise the month's last day: the first of the month plus its day count less one.
    const QDate first(ctx.session.AccountYear, month, 1);
    return first.addDays(first.daysInMonth() - 1);
}

// Writes shares as code:share pairs joined by ';', the form sharesFrom reads back and the card
// list report writes.
QString shareText(const QList<AssetShare>& shares)
{
    QStringList parts;
    for (const AssetShare& s : shares)
        parts << s.department + ':' + QString::number(s.share, 'g', 12);
    return parts.join(';');
}

// Reads "1:60;3:40" as department 1 at 60 and 3 at 40. A part with no colon is one department at
// 100, so "1" gives department 1 at 100. Empty parts are skipped, and a share that is not a number
// reads as 0.
QList<AssetShare> sharesFrom(const QString& text)
{
    QList<AssetShare> shares;
    for (const QString& part : text.split(';', Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        const int colon = p.indexOf(':');
        shares << AssetShare{colon < 0 ? p : p.left(colon).trimmed(), colon < 0 ? 100.0 : p.mid(colon + 1).toDouble()};
    }
    return shares;
}

} // namespace

// ---- code lists ----------------------------------------------------------------------

TfrmFaCodes::TfrmFaCodes(const LedgerContext& ctx, List list, QWidget* parent) : QDialog(parent), m_dm(ctx), m_list(list)
{
    setObjectName(QStringLiteral("TfrmFaCodes"));
    // Indexed by the List value, so this array has to keep the enumerators' order.
    static const QString titles[] = {QStringLiteral("资产类别"), QStringLiteral("使用部门"), QStringLiteral("增减方式"),
                                     QStringLiteral("使用状况"), QStringLiteral("折旧方法")};
    setWindowTitle(titles[int(list)]);
    grid = named(new QTableWidget(this), "grid");
    btnNew = button(this, "btnNew", QStringLiteral("增加"));
    btnSave = button(this, "btnSave", QStringLiteral("保存"));
    btnDelete = button(this, "btnDelete", QStringLiteral("删除"));
    btnClose = button(this, "btnClose", QStringLiteral("退出"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnNew, btnSave, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(grid, 1);
    lay->addLayout(buttons);
    // The 折旧方法 list comes from DepreciationMethods, not the database, so its editing buttons are
    // disabled and its cells cannot be edited.
    const bool fixed = list == List::Methods;
    for (QPushButton* b : {btnNew, btnSave, btnDelete})
        b->setEnabled(!fixed);
    if (fixed)
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each handler runs inside Guard::Slot, which is where the DbErrors the handlers rethrow end
    // up.
    connect(btnNew, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnNewClick(); }));
    connect(btnSave, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnSaveClick(); }));
    connect(btnDelete, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnDeleteClick(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 420);
    // The first fill also runs under a guard, since it queries the database inside the
    // constructor.
    Guard::Run(this, [this] { Reload(); });
}

// A cell never typed into has no item and reads as empty; text is trimmed, so spaces alone count
// as empty.
QString TfrmFaCodes::cell(int row, int column) const
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// Rebuilds headers and rows from the database; each list's column order here is the order
// btnSaveClick reads back by index, so both must change together.
void TfrmFaCodes::Reload()
{
    QStringList headers;
    QList<QStringList> rows;
    switch (m_list) {
    case List::Categories:
        headers = {"代码", "名称", "使用年限(月)", "净残值率(%)", "折旧方法(1-4)", "固定资产科目", "累计折旧科目"};
        for (const AssetCategory& c : AssetCategories(m_dm.conZt))
            rows << QStringList{c.code, c.name, QString::number(c.life), QString::number(c.rate, 'g', 12),
                                QString::number(c.method), c.kmcode, c.zjkmcode};
        break;
    case List::Departments:
        headers = {"代码", "名称", "部门核算项目(类别:项目)", "折旧费用科目"};
        for (const AssetDepartment& d : AssetDepartments(m_dm.conZt))
            rows << QStringList{d.code, d.name, d.hscode, d.kmcode};
        break;
    case List::Ways:
        headers = {"代码", "名称", "增减(1增加 2减少)", "对方科目"};
        for (const AssetWay& w : AssetWays(m_dm.conZt))
            rows << QStringList{w.code, w.name, QString::number(w.kind), w.kmcode};
        break;
    case List::Statuses:
        headers = {"代码", "名称", "计提折旧(1是 0否)"};
        for (const AssetStatus& s : AssetStatuses(m_dm.conZt))
            rows << QStringList{s.code, s.name, s.depreciates ? "1" : "0"};
        break;
    case List::Methods:
        headers = {"代码", "名称"};
        for (const DepreciationMethodInfo& m : DepreciationMethods())
            rows << QStringList{QString::number(m.code), m.name};
        break;
    }
    // clear drops the old items and header labels before the new shape is set, so a reload also
    // discards unsaved rows.
    grid->clear();
    grid->setColumnCount(int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows.at(r).at(c)));
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void TfrmFaCodes::btnNewClick()
{
    // An empty row at the end; it is only saved once its code or name is typed.
    grid->insertRow(grid->rowCount());
    grid->setCurrentCell(grid->rowCount() - 1, 0);
}

void TfrmFaCodes::btnSaveClick()
{
    // Row by row; the first refusal stops there and names its row, the rows before it are kept.
    for (int r = 0; r < grid->rowCount(); ++r) {
        // A row with neither code nor name is skipped, so a row added and left blank is never sent
        // to a save.
        if (cell(r, 0).isEmpty() && cell(r, 1).isEmpty())
            continue;
        try {
            switch (m_list) {
            case List::Categories:
                SaveAssetCategory(m_dm.conZt, {cell(r, 0), cell(r, 1), cell(r, 2).toInt(), cell(r, 3).toDouble(),
                                               cell(r, 4).toInt(), cell(r, 5), cell(r, 6)});
                break;
            case List::Departments:
                SaveAssetDepartment(m_dm.conZt, {cell(r, 0), cell(r, 1), cell(r, 2), cell(r, 3)});
                break;
            case List::Ways:
                SaveAssetWay(m_dm.conZt, {cell(r, 0), cell(r, 1), cell(r, 2).toInt(), cell(r, 3)});
                break;
            case List::Statuses:
                // Only the text 0 means no depreciation; any other text, an empty cell included,
                // saves the status as depreciating.
                SaveAssetStatus(m_dm.conZt, {cell(r, 0), cell(r, 1), cell(r, 2) != QLatin1String("0")});
                break;
            case List::Methods:
                // The methods list is never saved; its save button is disabled in the constructor.
                return;
            }
        } catch (const DbError&) {
            throw;
        } catch (const VelmarError& e) {
            // Database errors go on unchanged; a refusal selects the row and names it 1-based,
            // e.g. 第3行 for grid row 2.
            grid->setCurrentCell(r, 0);
            Messages::Refuse(this, QStringLiteral("第%1行：%2").arg(r + 1).arg(e.message()));
            return;
        }
    }
    // Reload only after every row has saved, so on a refusal the grid keeps the user's edits.
    Reload();
    Messages::Info(this, QStringLiteral("保存成功"));
}

void TfrmFaCodes::btnDeleteClick()
{
    const int r = grid->currentRow();
    if (r < 0)
        return;
    // A row with no code was never saved, so it is only taken out of the grid, with no question
    // asked.
    const QString code = cell(r, 0);
    if (code.isEmpty()) {
        grid->removeRow(r);
        return;
    }
    if (!Messages::Ask(this, QStringLiteral("确认要删除%1吗？").arg(code)))
        return;
    // The delete reaches the database only after the user confirms; a refusal leaves the grid
    // unchanged.
    try {
        switch (m_list) {
        case List::Categories: DeleteAssetCategory(m_dm.conZt, code); break;
        case List::Departments: DeleteAssetDepartment(m_dm.conZt, code); break;
        case List::Ways: DeleteAssetWay(m_dm.conZt, code); break;
        case List::Statuses: DeleteAssetStatus(m_dm.conZt, code); break;
        case List::Methods: return;
        }
    } catch (const DbError&) {
        throw;
    } catch (const VelmarError& e) {
        Messages::Refuse(this, e.message());
        return;
    }
    Reload();
}

// ---- cards ---------------------------------------------------------------------------

TfrmFaCard::TfrmFaCard(const LedgerContext& ctx, int mode, QWidget* parent) : QDialog(parent), m_dm(ctx), m_mode(mode)
{
    setObjectName(QStringLiteral("TfrmFaCard"));
    // Mode 1 enters the opening cards the module starts with; mode 2 adds an asset during the year
    // and also asks for the way, date and voucher type.
    setWindowTitle(mode == 1 ? QStringLiteral("资产卡片录入") : QStringLiteral("资产增加"));
    lstCards = named(new QListWidget(this), "lstCards");
    edtCode = named(new QLineEdit(this), "edtCode");
    edtName = named(new QLineEdit(this), "edtName");
    cboLb = named(new QComboBox(this), "cboLb");
    cboZk = named(new QComboBox(this), "cboZk");
    edtBm = named(new QLineEdit(this), "edtBm");
    edtBm->setPlaceholderText(QStringLiteral("部门代码:比例;部门代码:比例，如 1:60;3:40"));
    // The default in-use date is 1 December of the year before the account year; in mode 2 the
    // addition date replaces it.
    edtInDate = dateEdit(this, "edtInDate", QDate(ctx.session.AccountYear - 1, 12, 1));
    edtValue = amountEdit(this, "edtValue");
    edtLjzj = amountEdit(this, "edtLjzj");
    edtUsed = named(new QSpinBox(this), "edtUsed");
    // Months used and life both range from 0 to 1200 months.
    edtUsed->setRange(0, 1200);
    edtLife = named(new QSpinBox(this), "edtLife");
    edtLife->setRange(0, 1200);
    edtRate = amountEdit(this, "edtRate");
    // The residual rate stays below 100 percent.
    edtRate->setRange(0, 99.99);
    cboMethod = named(new QComboBox(this), "cboMethod");
    // Each method's item data is its code, which findData uses to select a method and btnSaveClick
    // reads back.
    for (const DepreciationMethodInfo& m : DepreciationMethods())
        cboMethod->addItem(m.name, m.code);
    edtGzl = amountEdit(this, "edtGzl");
    edtGzl0 = amountEdit(this, "edtGzl0");
    for (const AssetCategory& c : AssetCategories(ctx.conZt))
        cboLb->addItem(c.code + ' ' + c.name, c.code);
    for (const AssetStatus& s : AssetStatuses(ctx.conZt))
        cboZk->addItem(s.code + ' ' + s.name, s.code);

    auto* form = new QFormLayout;
    if (mode == 1) {
        // A set already keeping its books starts the module in a later month;
        // once something is booked the start stays where it is.
        edtStart = named(new QSpinBox(this), "edtStart");
        // The start month ranges from the set's start month (at least 1) to 12 and begins at the
        // module month, capped at 12; the spin is enabled only if AssetStartMovable holds when the
        // dialog opens.
        edtStart->setRange(std::max(1, ctx.session.StartMonth), 12);
        edtStart->setValue(std::min(AssetMonth(ctx.conZt, ctx.session), 12));
        edtStart->setPrefix(QStringLiteral("%1年第").arg(ctx.session.AccountYear));
        edtStart->setSuffix(QStringLiteral("期"));
        // Without keyboard tracking, valueChanged fires once the value is committed, not on each
        // digit typed, so startChosen does not try every intermediate month.
        edtStart->setKeyboardTracking(false);
        edtStart->setEnabled(AssetStartMovable(ctx.conZt, ctx.session));
        form->addRow(QStringLiteral("启用期间："), edtStart);
    }
    form->addRow(QStringLiteral("卡片编号："), edtCode);
    form->addRow(QStringLiteral("资产名称："), edtName);
    form->addRow(QStringLiteral("资产类别："), cboLb);
    form->addRow(QStringLiteral("使用状况："), cboZk);
    form->addRow(QStringLiteral("使用部门："), edtBm);
    form->addRow(QStringLiteral("开始使用日期："), edtInDate);
    form->addRow(QStringLiteral("原值："), edtValue);
    form->addRow(QStringLiteral("累计折旧："), edtLjzj);
    form->addRow(QStringLiteral("已计提月份："), edtUsed);
    form->addRow(QStringLiteral("使用年限(月)："), edtLife);
    form->addRow(QStringLiteral("净残值率(%)："), edtRate);
    form->addRow(QStringLiteral("折旧方法："), cboMethod);
    form->addRow(QStringLiteral("工作总量："), edtGzl);
    form->addRow(QStringLiteral("已完成工作量："), edtGzl0);
    if (mode == 2) {
        cboFs = named(new QComboBox(this), "cboFs");
        // Only ways of kind 1, the additions, are offered.
        fillWays(ctx.conZt, cboFs, 1);
        edtDate = dateEdit(this, "edtDate", moduleDate(ctx));
        cboPztp = named(new QComboBox(this), "cboPztp");
        fillVoucherTypes(ctx.conZt, cboPztp);
        form->addRow(QStringLiteral("增加方式："), cboFs);
        form->addRow(QStringLiteral("增加日期："), edtDate);
        form->addRow(QStringLiteral("凭证类型："), cboPztp);
        // A new asset starts in use on its addition date unless the user changes it.
        edtInDate->setDate(edtDate->date());
    }
    btnSave = button(this, "btnSave", mode == 1 ? QStringLiteral("保存") : QStringLiteral("增加"));
    btnDelete = button(this, "btnDelete", QStringLiteral("删除"));
    // Deleting cards is only offered in opening entry.
    btnDelete->setVisible(mode == 1);
    btnClose = button(this, "btnClose", QStringLiteral("退出"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnSave, btnDelete, btnClose})
        buttons->addWidget(b);
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addLayout(buttons);
    auto* lay = new QHBoxLayout(this);
    lay->addWidget(lstCards, 1);
    lay->addLayout(right, 2);

    connect(cboLb, &QComboBox::currentIndexChanged, this, Guard::Slot(this, [this] { categoryChosen(); }));
    if (edtStart)
        connect(edtStart, &QSpinBox::valueChanged, this, Guard::Slot(this, [this] { startChosen(); }));
    // List items read "code name", so the text up to the first space is the card code handed to
    // LoadCard.
    connect(lstCards, &QListWidget::currentTextChanged, this,
            Guard::Slot(this, [this](const QString& text) { LoadCard(text.section(' ', 0, 0)); }));
    connect(btnSave, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnSaveClick(); }));
    connect(btnDelete, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnDeleteClick(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(820, 560);
    // Cards are listed first; categoryChosen then fills the blank card with the first category's
    // life, rate and method.
    Guard::Run(this, [this] {
        reloadCards();
        categoryChosen();
    });
}

void TfrmFaCard::reloadCards()
{
    // Signals are blocked while the list is rebuilt, so clearing and refilling it does not load
    // cards through currentTextChanged.
    lstCards->blockSignals(true);
    lstCards->clear();
    for (const AssetCard& c : AssetCards(m_dm.conZt))
        lstCards->addItem(c.code + ' ' + c.name + (c.disposed.isValid() ? QStringLiteral("（已减少）") : QString()));
    lstCards->blockSignals(false);
}

void TfrmFaCard::categoryChosen()
{
    // A category's defaults go into a card being typed, not into one loaded.
    const QString code = cboLb->currentData().toString();
    // Nothing is filled when no category is chosen or when the code in the form names a card
    // already stored.
    if (code.isEmpty() || LoadAssetCard(m_dm.conZt, edtCode->text().trimmed()))
        return;
    for (const AssetCategory& c : AssetCategories(m_dm.conZt))
        if (c.code == code) {
            edtLife->setValue(c.life);
            edtRate->setValue(c.rate);
            cboMethod->setCurrentIndex(cboMethod->findData(c.method));
        }
}

void TfrmFaCard::startChosen()
{
    try {
        SetAssetStartMonth(m_dm.conZt, m_dm.session, edtStart->value());
    } catch (const DbError&) {
        throw;
    } catch (const VelmarError& e) {
        // The blocker keeps the restoring setValue from firing valueChanged and calling
        // startChosen again.
        const QSignalBlocker quiet(edtStart);
        edtStart->setValue(std::min(AssetMonth(m_dm.conZt, m_dm.session), 12));
        Messages::Refuse(this, e.message());
    }
}

void TfrmFaCard::LoadCard(const QString& code)
{
    // An unknown code leaves the form as it is.
    const std::optional<AssetCard> c = LoadAssetCard(m_dm.conZt, code);
    if (!c)
        return;
    edtCode->setText(c->code);
    edtName->setText(c->name);
    // The category change is silenced so that categoryChosen does not run for a card being loaded.
    cboLb->blockSignals(true);
    cboLb->setCurrentIndex(cboLb->findData(c->category));
    cboLb->blockSignals(false);
    cboZk->setCurrentIndex(cboZk->findData(c->status));
    // Shares go into the edit in the same code:share text that sharesFrom parses on save.
    edtBm->setText(shareText(c->departments));
    edtInDate->setDate(c->inUse);
    edtValue->setValue(c->value);
    edtLjzj->setValue(c->accumulated0);
    edtUsed->setValue(c->used0);
    edtLife->setValue(c->life);
    edtRate->setValue(c->rate);
    cboMethod->setCurrentIndex(cboMethod->findData(c->method));
    edtGzl->setValue(c->totalUnits);
    edtGzl0->setValue(c->units0);
}

void TfrmFaCard::btnSaveClick()
{
    AssetCard c;
    c.code = edtCode->text().trimmed();
    c.name = edtName->text().trimmed();
    c.category = cboLb->currentData().toString();
    c.status = cboZk->currentData().toString();
    // The department text is parsed here, so "1:60;3:40" becomes two shares.
    c.departments = sharesFrom(edtBm->text());
    c.inUse = edtInDate->date();
    c.value = edtValue->value();
    c.accumulated0 = edtLjzj->value();
    c.used0 = edtUsed->value();
    c.life = edtLife->value();
    c.rate = edtRate->value();
    c.method = cboMethod->currentData().toInt();
    c.totalUnits = edtGzl->value();
    c.units0 = edtGzl0->value();
    // In opening entry the card is saved directly; a VelmarError shows as a refusal and keeps the
    // form as typed.
    if (m_mode == 1) {
        try {
            SaveOpeningCard(m_dm.conZt, m_dm.session, c);
        } catch (const DbError&) {
            throw;
        } catch (const VelmarError& e) {
            Messages::Refuse(this, e.message());
            return;
        }
        m_dm.Log(QStringLiteral("资产卡片[%1]").arg(c.code));
        reloadCards();
        // The spin is reset to the module month as it stands after the save.
        edtStart->setValue(std::min(AssetMonth(m_dm.conZt, m_dm.session), 12));
        Messages::Info(this, QStringLiteral("保存成功"));
        return;
    }
    // In addition mode the card goes through AddAsset with its way, addition date, voucher type
    // and today's date; the outcome's reference is shown as the voucher number.
    c.addWay = cboFs->currentData().toString();
    const ProcedureOutcome out = AddAsset(m_dm.conZt, &m_dm.conSys, m_dm.session, c, edtDate->date(),
                                          cboPztp->currentData().toString(), QDate::currentDate());
    if (out.done()) {
        m_dm.Log(out.logText);
        reloadCards();
        Messages::Info(this, out.message + QStringLiteral("，凭证号 ") + out.reference);
        return;
    }
    // An outcome that is not done is shown as it is, and the form stays open for correction.
    Messages::ShowOutcome(this, out);
}

void TfrmFaCard::btnDeleteClick()
{
    const QString code = edtCode->text().trimmed();
    // An empty code or a declined question stops before anything is deleted.
    if (code.isEmpty() || !Messages::Ask(this, QStringLiteral("确认要删除卡片%1吗？").arg(code)))
        return;
    try {
        DeleteAssetCard(m_dm.conZt, code);
    } catch (const DbError&) {
        throw;
    } catch (const VelmarError& e) {
        Messages::Refuse(this, e.message());
        return;
    }
    reloadCards();
}

// ---- disposals and changes -------------------------------------------------------------

TfrmFaChange::TfrmFaChange(const LedgerContext& ctx, int mode, QWidget* parent) : QDialog(parent), m_dm(ctx), m_mode(mode)
{
    setObjectName(QStringLiteral("TfrmFaChange"));
    // Mode 1 disposes of an asset; mode 2 changes one of its terms, using the chosen way when the
    // change is to its value.
    setWindowTitle(mode == 1 ? QStringLiteral("资产减少") : QStringLiteral("资产变动"));
    cboCard = named(new QComboBox(this), "cboCard");
    // Only cards without a disposal date can be chosen.
    for (const AssetCard& c : AssetCards(ctx.conZt))
        if (!c.disposed.isValid())
            cboCard->addItem(c.code + ' ' + c.name, c.code);
    cboFs = named(new QComboBox(this), "cboFs");
    // Disposal offers only ways of kind 2; a change offers every way.
    fillWays(ctx.conZt, cboFs, mode == 1 ? 2 : 0);
    edtDate = dateEdit(this, "edtDate", moduleDate(ctx));
    cboPztp = named(new QComboBox(this), "cboPztp");
    fillVoucherTypes(ctx.conZt, cboPztp);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("资产："), cboCard);
    if (mode == 2) {
        cboKind = named(new QComboBox(this), "cboKind");
        // Each kind's item data is the code ChangeAsset receives; the new value is typed as text
        // in edtValue, e.g. 1:60;3:40 for a department change.
        const QList<QPair<QString, QString>> kinds{{"bm", "使用部门（部门代码:比例;...）"},
                                                   {"yz", "原值"},
                                                   {"life", "使用年限(月)"},
                                                   {"method", "折旧方法(1-4)"},
                                                   {"rate", "净残值率(%)"},
                                                   {"zk", "使用状况"}};
        for (const auto& [code, name] : kinds)
            cboKind->addItem(name, code);
        edtValue = named(new QLineEdit(this), "edtValue");
        form->addRow(QStringLiteral("变动内容："), cboKind);
        form->addRow(QStringLiteral("变动后："), edtValue);
        form->addRow(QStringLiteral("增减方式（原值变动）："), cboFs);
    } else {
        form->addRow(QStringLiteral("减少方式："), cboFs);
    }
    form->addRow(QStringLiteral("日期："), edtDate);
    form->addRow(QStringLiteral("凭证类型："), cboPztp);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel));
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
}

void TfrmFaChange::btnOkClick()
{
    const QString card = cboCard->currentData().toString();
    // With no card chosen, as when every card is disposed, the user is told to choose one.
    if (card.isEmpty()) {
        Messages::Refuse(this, QStringLiteral("请选择资产"));
        return;
    }
    ProcedureOutcome out;
    if (m_mode == 1) {
        // A disposal asks first; a change goes straight to ChangeAsset.
        if (!Messages::Ask(this, QStringLiteral("确认要减少资产%1吗？").arg(cboCard->currentText())))
            return;
        out = DisposeAsset(m_dm.conZt, &m_dm.conSys, m_dm.session, card, cboFs->currentData().toString(), edtDate->date(),
                           cboPztp->currentData().toString(), QDate::currentDate());
    } else {
        out = ChangeAsset(m_dm.conZt, &m_dm.conSys, m_dm.session, card, cboKind->currentData().toString(),
                          edtValue->text(), edtDate->date(), cboFs->currentData().toString(),
                          cboPztp->currentData().toString(), QDate::currentDate());
    }
    // A failed outcome is shown and the dialog stays open.
    if (!out.done()) {
        Messages::ShowOutcome(this, out);
        return;
    }
    m_dm.Log(out.logText);
    // Only an outcome with a reference gets the voucher number appended; then the dialog closes.
    Messages::Info(this, out.reference.isEmpty() ? out.message : out.message + QStringLiteral("，凭证号 ") + out.reference);
    accept();
}

// ---- depreciation ------------------------------------------------------------------------

TfrmFaDepr::TfrmFaDepr(const LedgerContext& ctx, QWidget* parent) : QDialog(parent), m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmFaDepr"));
    setWindowTitle(QStringLiteral("计提折旧"));
    // The period is fixed when the dialog opens; the units are saved and the depreciation is run
    // for that same month.
    m_month = AssetMonth(ctx.conZt, ctx.session);
    lblMonth = named(new QLabel(QStringLiteral("%1年第%2期").arg(ctx.session.AccountYear).arg(m_month), this), "lblMonth");
    cboPztp = named(new QComboBox(this), "cboPztp");
    fillVoucherTypes(ctx.conZt, cboPztp);
    grid = named(new QTableWidget(this), "grid");
    grid->setColumnCount(3);
    grid->setHorizontalHeaderLabels({QStringLiteral("卡片编号"), QStringLiteral("资产名称"), QStringLiteral("本月工作量")});
    // Units already saved for the month are shown again; a card with none shows 0, the default
    // QMap::value returns.
    const QMap<QString, double> units = MonthUnits(ctx.conZt, ctx.session.AccountYear, m_month);
    for (const AssetCard& c : AssetCards(ctx.conZt)) {
        // Only cards on the units method that are not disposed need a month's work, so only they
        // get a row.
        if (c.method != int(DepreciationMethod::Units) || c.disposed.isValid())
            continue;
        const int r = grid->rowCount();
        grid->insertRow(r);
        auto* code = new QTableWidgetItem(c.code);
        // Code and name are read-only; only the units column can be edited.
        code->setFlags(code->flags() & ~Qt::ItemIsEditable);
        auto* name = new QTableWidgetItem(c.name);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        grid->setItem(r, 0, code);
        grid->setItem(r, 1, name);
        grid->setItem(r, 2, new QTableWidgetItem(QString::number(units.value(c.code), 'g', 12)));
    }
    grid->horizontalHeader()->setStretchLastSection(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("计提期间："), lblMonth);
    form->addRow(QStringLiteral("凭证类型："), cboPztp);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(new QLabel(QStringLiteral("工作量法资产的本月工作量："), this));
    lay->addWidget(grid, 1);
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel, {QStringLiteral("计提"), QStringLiteral("btnOk")}));
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
    resize(520, 420);
}

void TfrmFaDepr::btnOkClick()
{
    QMap<QString, double> units;
    for (int r = 0; r < grid->rowCount(); ++r) {
        bool ok = false;
        // A missing cell, text that is not a number or a negative amount stops the run and selects
        // the cell, naming the row 1-based.
        const double u = grid->item(r, 2) ? grid->item(r, 2)->text().trimmed().toDouble(&ok) : 0;
        if (!ok || u < 0) {
            grid->setCurrentCell(r, 2);
            Messages::Refuse(this, QStringLiteral("第%1行的工作量不正确").arg(r + 1));
            return;
        }
        // Keyed by the card code in column 0, which the user cannot edit.
        units.insert(grid->item(r, 0)->text(), u);
    }
    // The units are saved before the run, so they stay saved even when the run then refuses; with
    // no units-method cards nothing is saved.
    if (!units.isEmpty())
        SaveMonthUnits(m_dm.conZt, m_dm.session.AccountYear, m_month, units);
    DepreciationRequest request;
    request.month = m_month;
    request.pztp = cboPztp->currentData().toString();
    const ProcedureOutcome out = RunDepreciation(m_dm.conZt, &m_dm.conSys, m_dm.session, request, QDate::currentDate(),
                                                 Messages::ProcedureQuestions(this));
    // Success is logged and the dialog closes; any other outcome is shown with the dialog left
    // open to correct the units.
    if (out.done()) {
        m_dm.Log(out.logText);
        Messages::Info(this, out.reference.isEmpty() ? out.message : out.message + QStringLiteral("，凭证号 ") + out.reference);
        accept();
        return;
    }
    Messages::ShowOutcome(this, out);
}

// ---- reports -------------------------------------------------------------------------------

TfrmFaReport::TfrmFaReport(const LedgerContext& ctx, Report report, QWidget* parent)
    : BookWindow(ctx, "TfrmFaReport", QString(), parent), m_report(report)
{
    // Indexed by the Report value, so the titles must keep the order of the Report enumerators.
    static const QString titles[] = {QStringLiteral("折旧清单"), QStringLiteral("折旧费用分配表"),
                                     QStringLiteral("固定资产总帐"), QStringLiteral("固定资产明细帐"),
                                     QStringLiteral("固定资产对帐")};
    const QString title = titles[int(report)];
    setWindowTitle(title);
    pnlTitle->setText(title);
    // The general ledger offers the check of the cards against 1601 and 1602 beside it.
    addStandardButtons([this] { btnQueryClick(); },
                       report == Report::General
                           ? std::function<void()>([this] {
                                 // Only the general ledger adds the 对帐 button; every other report
                                 // passes an empty function here.
                                 btnCheck = addButton("btnCheck", QStringLiteral("对帐"), QStyle::SP_DialogApplyButton,
                                                      [this] { btnCheckClick(); });
                             })
                           : std::function<void()>());
    grid->SetupKey = QStringLiteral("FaReport%1").arg(int(report));
    auto* choice = new QHBoxLayout;
    // The detail ledger is chosen by card, every card included; every other report is chosen by
    // month, starting at the module month capped at 12.
    if (report == Report::Ledger) {
        cboCard = named(new QComboBox(this), "cboCard");
        for (const AssetCard& c : AssetCards(ctx.conZt))
            cboCard->addItem(c.code + ' ' + c.name, c.code);
        choice->addWidget(new QLabel(QStringLiteral("资产："), this));
        choice->addWidget(cboCard);
    } else {
        edtMonth = named(new QSpinBox(this), "edtMonth");
        edtMonth->setRange(1, 12);
        edtMonth->setValue(std::min(AssetMonth(ctx.conZt, ctx.session), 12));
        choice->addWidget(new QLabel(QStringLiteral("会计期间："), this));
        choice->addWidget(edtMonth);
    }
    choice->addStretch();
    // The choice row goes just below the first item of the window's layout, and only when that
    // layout is a vertical box.
    if (auto* lay = qobject_cast<QVBoxLayout*>(layout()))
        lay->insertLayout(1, choice);
    Guard::Run(this, [this] { btnQueryClick(); });
}

void TfrmFaReport::btnCheckClick()
{
    // Toggles between the general ledger and the reconciliation in the same window; both use the
    // month spin, so switching keeps the chosen month.
    m_report = m_report == Report::Check ? Report::General : Report::Check;
    const QString title = m_report == Report::Check ? QStringLiteral("固定资产对帐") : QStringLiteral("固定资产总帐");
    setWindowTitle(title);
    pnlTitle->setText(title);
    btnQueryClick();
}

void TfrmFaReport::btnQueryClick()
{
    Database& zt = m_dm.conZt;
    const int year = m_dm.session.AccountYear;
    ReportTable t;
    // edtMonth exists for every report but the detail ledger, and cboCard only for it, so each
    // case reads only the control its report created.
    switch (m_report) {
    case Report::List: t = DepreciationListReport(zt, year, edtMonth->value()); break;
    case Report::Allocation: t = AllocationReport(zt, year, edtMonth->value()); break;
    case Report::General: t = AssetGeneralLedgerReport(zt, year, edtMonth->value()); break;
    case Report::Check: t = ReconciliationReport(zt, year, edtMonth->value()); break;
    case Report::Ledger:
        // With no card in the list, the grid is left as it was.
        if (cboCard->currentIndex() < 0)
            return;
        t = AssetLedgerReport(zt, cboCard->currentData().toString(), year);
        break;
    }
    // Head lines join into one title line; the footer is shown only when the table asks for it,
    // with its texts set per key.
    lblTitle->setText(t.headLines.join(' '));
    grid->setColumns(t.columns);
    grid->rowsModel()->setColumnCount(int(t.columns.size()));
    grid->rowsModel()->setRows(t.rows);
    grid->setFooterVisible(t.footer);
    for (auto it = t.footerTexts.begin(); it != t.footerTexts.end(); ++it)
        grid->setFooterText(it.key(), it.value());
}

void ReopenAssetMonthCommand(const LedgerContext& ctx, QWidget* parent)
{
    // The month to reopen is the one before the module month, the last one closed.
    const int month = AssetMonth(ctx.conZt, ctx.session) - 1;
    // When that month is before the start month, nothing is asked and ReopenAssetMonth's outcome
    // is shown as it comes; e.g. start 3 and module month 3 give month 2, with no question.
    if (month >= AssetStartMonth(ctx.conZt, ctx.session)
        && !Messages::Ask(parent, QStringLiteral("确认要对固定资产第 %1 期进行反结帐吗？").arg(month)))
        return;
    const ProcedureOutcome out = ReopenAssetMonth(ctx.conZt, ctx.session);
    // Only a finished outcome is logged, but every outcome is shown.
    if (out.done())
        ctx.Log(out.logText);
    Messages::ShowOutcome(parent, out);
}

void CloseAssetMonthCommand(const LedgerContext& ctx, QWidget* parent)
{
    const int month = AssetMonth(ctx.conZt, ctx.session);
    // Past December no question is asked, and CloseAssetMonth's outcome is shown directly.
    if (month <= 12 && !Messages::Ask(parent, QStringLiteral("确认要对固定资产第 %1 期进行结帐吗？").arg(month)))
        return;
    const ProcedureOutcome out = CloseAssetMonth(ctx.conZt, ctx.session);
    if (out.done())
        ctx.Log(out.logText);
    Messages::ShowOutcome(parent, out);
}
