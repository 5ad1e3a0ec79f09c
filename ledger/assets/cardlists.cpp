/*
 * Turns the module's asset cards and its five code lists into report tables of columns and rows.
 * Each Columns function fixes the column order, and its matching Report function fills every row
 * in that same order, so adding or moving a column means changing both together.
 * AssetCodeListReport takes its columns from AssetCodeListColumns, then switches on the same list
 * again for the title and rows. In the card list, department shares are written as code:share
 * pairs joined by semicolons.
 */
#include "ledger/assets/cardlists.h"

#include <QStringList>

#include "common/database.h"
#include "ledger/assets/assets.h"

namespace {

// An invalid date gives an empty string, so a card that was never disposed shows a blank 减少日期 cell
// rather than a formatted null date.
QString isoDate(const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(); }

// Nought is a value a script reads back: the card list writes it.
ReportColumn shown(const QString& field, const QString& caption, ColumnKind kind, int width = 90)
{
    return ReportColumn::Number(field, caption, kind, width, false);
}

} // namespace

QList<ReportColumn> AssetCardListColumns()
{
    // Sixteen columns; the row built in AssetCardListReport lists its values in exactly this
    // order, from code through disposed, so the two must be edited together.
    return {ReportColumn::Text("code", "卡片编号", 80),
            ReportColumn::Text("name", "资产名称", 140),
            ReportColumn::Text("category", "资产类别", 70),
            ReportColumn::Text("status", "使用状况", 70),
            ReportColumn::Text("departments", "使用部门", 110),
            ReportColumn::Text("in-use", "开始使用日期", 90),
            ReportColumn::Text("added", "入帐日期", 90),
            shown("value", "原值", ColumnKind::Amount, 100),
            shown("depreciated", "期初累计折旧", ColumnKind::Amount, 100),
            shown("months-used", "已计提月份", ColumnKind::Integer, 70),
            shown("life", "使用年限（月）", ColumnKind::Integer, 70),
            shown("residual-rate", "净残值率%", ColumnKind::Rate, 70),
            shown("method", "折旧方法", ColumnKind::Integer, 60),
            shown("total-units", "工作总量", ColumnKind::Quantity, 80),
            shown("units-done", "已完成工作量", ColumnKind::Quantity, 80),
            ReportColumn::Text("disposed", "减少日期", 90)};
}

ReportTable AssetCardListReport(Database& zt)
{
    ReportTable t;
    t.title = QStringLiteral("资产卡片");
    t.columns = AssetCardListColumns();
    // Every card goes into the list, disposed ones included, since the disposal date is one of the
    // columns.
    for (const AssetCard& c : AssetCards(zt)) {
        // Each share is printed with 'g' and 12 digits, so a whole share has no decimals:
        // departments 1 at 60 and 3 at 40 give "1:60;3:40".
        QStringList shares;
        for (const AssetShare& s : c.departments)
            shares << s.department + ':' + QString::number(s.share, 'g', 12);
        t.rows << QVariantList{c.code,       c.name,         c.category,    c.status,   shares.join(';'),
                               isoDate(c.inUse), isoDate(c.added), c.value, c.accumulated0, c.used0,
                               c.life,       c.rate,         c.method,      c.totalUnits, c.units0,
                               isoDate(c.disposed)};
    }
    return t;
}

// Each list has its own columns; only Categories mixes in number columns, for life, rate and
// method.
QList<ReportColumn> AssetCodeListColumns(AssetCodeList list)
{
    switch (list) {
    case AssetCodeList::Categories:
        return {ReportColumn::Text("code", "类别代码", 70),
                ReportColumn::Text("name", "资产类别", 110),
                shown("life", "使用年限（月）", ColumnKind::Integer, 80),
                shown("residual-rate", "净残值率%", ColumnKind::Rate, 70),
                shown("method", "折旧方法", ColumnKind::Integer, 60),
                ReportColumn::Text("account", "固定资产科目", 90),
                ReportColumn::Text("depreciation-account", "累计折旧科目", 90)};
    case AssetCodeList::Departments:
        return {ReportColumn::Text("code", "部门代码", 70), ReportColumn::Text("name", "使用部门", 110),
                ReportColumn::Text("item", "核算项目", 90), ReportColumn::Text("account", "折旧费用科目", 90)};
    case AssetCodeList::Ways:
        return {ReportColumn::Text("code", "方式代码", 70), ReportColumn::Text("name", "增减方式", 110),
                ReportColumn::Text("kind", "增加/减少", 70), ReportColumn::Text("account", "对方科目", 90)};
    case AssetCodeList::Statuses:
        return {ReportColumn::Text("code", "状况代码", 70), ReportColumn::Text("name", "使用状况", 110),
                ReportColumn::Text("depreciates", "计提折旧", 70)};
    case AssetCodeList::Methods:
        return {ReportColumn::Text("code", "方法代码", 70), ReportColumn::Text("name", "折旧方法", 140)};
    }
    // Reached only when list holds a value outside the five enumerators, giving no columns.
    return {};
}

ReportTable AssetCodeListReport(Database& zt, AssetCodeList list)
{
    ReportTable t;
    // Taking the columns from AssetCodeListColumns keeps each row as wide as the header; every
    // case below must list its values in that function's order.
    t.columns = AssetCodeListColumns(list);
    switch (list) {
    case AssetCodeList::Categories:
        t.title = QStringLiteral("资产类别");
        for (const AssetCategory& c : AssetCategories(zt))
            t.rows << QVariantList{c.code, c.name, c.life, c.rate, c.method, c.kmcode, c.zjkmcode};
        break;
    case AssetCodeList::Departments:
        t.title = QStringLiteral("使用部门");
        for (const AssetDepartment& d : AssetDepartments(zt))
            t.rows << QVariantList{d.code, d.name, d.hscode, d.kmcode};
        break;
    case AssetCodeList::Ways:
        t.title = QStringLiteral("增减方式");
        // A way of kind 1 shows as 增加; every other kind shows as 减少.
        for (const AssetWay& w : AssetWays(zt))
            t.rows << QVariantList{w.code, w.name, w.kind == 1 ? QStringLiteral("增加") : QStringLiteral("减少"),
                                   w.kmcode};
        break;
    case AssetCodeList::Statuses:
        t.title = QStringLiteral("使用状况");
        for (const AssetStatus& s : AssetStatuses(zt))
            t.rows << QVariantList{s.code, s.name, s.depreciates ? QStringLiteral("是") : QStringLiteral("否")};
        break;
    case AssetCodeList::Methods:
        t.title = QStringLiteral("折旧方法");
        // The method code goes in as text because 方法代码 is a text column.
        for (const DepreciationMethodInfo& m : DepreciationMethods())
            t.rows << QVariantList{QString::number(m.code), m.name};
        break;
    }
    return t;
}
