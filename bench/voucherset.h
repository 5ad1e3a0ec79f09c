/*
 * Builds the data the voucher benchmarks share. makeChart writes the code tables and a two-level
 * chart and returns the leaf codes, which makeVouchers needs to spread voucher lines over, so
 * makeChart runs first. Each builder writes inside one Transaction that it commits last. median
 * picks the middle of a set of timings.
 */
#pragma once
// The generated account set the voucher benchmarks share: a chart of 300 leaf
// accounts and 100 000 vouchers of 4 lines over twelve months, unreviewed.
#include <QHash>
#include <QList>
#include <algorithm>
#include <QStringList>

#include "common/database.h"
#include "common/routines.h"

namespace VoucherSet {

const int kVouchers = 100000;
const int kYear = 2026;

// A chart of 300 leaf accounts under 30 parents, a bank and an item-kept expense.
inline QStringList makeChart(Database& db)
{
    QStringList leaves;
    Transaction t(db);
    db.exec("insert into zz_hstype(tpcode,tpname) values('01','部门')");
    for (int i = 1; i <= 20; ++i)
        db.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('01',?,?)", {ZeroPad(i, 3), QString("部门%1").arg(i)});
    for (int p = 0; p < 30; ++p) {
        // The first ten parents run 1001, 1101 … 1901; the other twenty get 3000 more, so p = 10
        // gives 5001 and p = 29 gives 6901. kmtype is the code's first digit.
        const QString parent = QString::number(1001 + p * 100 + (p >= 10 ? 3000 : 0));
        db.exec("insert into zz_kmzd(kmcode,kmname,hlpcode,kmtype,fx) values(?,?,?,?,?)",
                {parent, QString("科目%1").arg(parent), QString("P%1").arg(p), parent.left(1), "J"});
        for (int c = 1; c <= 10; ++c) {
            const QString code = parent + ZeroPad(c, 2);
            // Leaves are the parent plus a two-digit number, e.g. 100101 to 100110. Leaves under
            // 1101 (p = 1) are marked isbank, and those under 1201 (p = 2) carry item type '01'.
            db.exec("insert into zz_kmzd(kmcode,kmname,hlpcode,kmtype,fx,isbank,hscode) values(?,?,?,?,?,?,?)",
                    {code, QString("明细%1").arg(code), QString("L%1").arg(code), code.left(1), "J", p == 1 ? 1 : 0,
                     p == 2 ? "01" : ""});
            leaves << code;
        }
    }
    // Only zz_pztype is emptied first, so exactly these three voucher types exist. The other
    // tables are inserted into without being cleared.
    db.exec("delete from zz_pztype");
    db.exec("insert into zz_pztype(tpcode,tpname) values('0','收款'),('1','付款'),('2','转帐')");
    db.exec("insert into zz_jstype(tpcode,tpname) values('01','现金支票'),('02','转账支票')");
    t.commit();
    return leaves;
}

// 100 000 vouchers of 4 lines over twelve months and three types, numbered
// as entry numbers them, written in multi-row statements.
inline void makeVouchers(Database& db, const QStringList& leaves)
{
    // At 100 vouchers per statement, each master insert binds 1 400 values and each detail insert
    // binds 3 600.
    const int perStatement = 100;
    QHash<QString, int> counters;
    Transaction t(db);
    QString masterSql, detailSql;
    QVariantList masterValues, detailValues;
    auto flush = [&] {
        if (!masterValues.isEmpty()) {
            // Drops the trailing comma that each row group leaves behind.
            masterSql.chop(1);
            db.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,fj,jhjje,dhjje,djpsn,checkpsn,regpsn,"
                    "checkflag,regflag) values " + masterSql, masterValues);
            detailSql.chop(1);
            db.exec("insert into zz_pzdetail(pid,xh,brief,kmcode,hscode,jstp,jsno,jje,dje) values " + detailSql,
                    detailValues);
        }
        masterSql.clear();
        detailSql.clear();
        masterValues.clear();
        detailValues.clear();
    };
    for (int pid = 1; pid <= kVouchers; ++pid) {
        // Integer division spreads the vouchers evenly over twelve months: pid 8 334 gives month
        // 1, pid 8 335 gives month 2, and pid 100 000 gives month 12.
        const int month = 1 + (pid - 1) * 12 / kVouchers;
        const QString type = QString::number(pid % 3);
        // Numbers start at 1 for each type and month. The key "type/month" is split apart again
        // when zz_pzno is written.
        const int no = ++counters[type + '/' + QString::number(month)];
        const double amount = 100 + (pid % 997);
        masterSql += "(?,?,?,?,?,?,?,?,?,?,?,?,?,?),";
        masterValues << pid << kYear << month << type << ZeroPad(no, 4)
                     << QString("%1-%2-%3").arg(kYear).arg(month, 2, 10, QChar('0')).arg(1 + pid % 28, 2, 10, QChar('0'))
                     << "1" << amount * 2 << amount * 2 << "admin" << "" << "" << 0 << 0;
        for (int x = 1; x <= 4; ++x) {
            // For pid 1 this picks leaf index 20, then 33, 46 and 59.
            const QString km = leaves[(pid * 7 + x * 13) % leaves.size()];
            detailSql += "(?,?,?,?,?,?,?,?,?),";
            detailValues << pid << x << QString("业务摘要%1").arg(pid % 50) << km << "" << "" << "" << (x <= 2 ? amount : 0.0)
                         << (x > 2 ? amount : 0.0);
        }
        if (pid % perStatement == 0)
            flush();
    }
    // Writes any rows left when kVouchers is not a multiple of perStatement.
    flush();
    for (auto it = counters.begin(); it != counters.end(); ++it) {
        const QStringList k = it.key().split('/');
        db.exec("insert into zz_pzno(pztp,xmonth,pzno) values(?,?,?)", {k[0], k[1].toInt(), it.value()});
    }
    t.commit();
}


// Sorts a copy. An even count gives the upper middle, so {4,1,3,2} gives 3. An empty list gives 0.
inline double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace VoucherSet
