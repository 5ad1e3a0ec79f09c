#pragma once
// A small posted account set whose book figures are worked out by hand in
// tst_books.cpp. Layout 4-2, year 2026.
//
//   month 0   1002 1000 (100201 1000), 1405 200 qty 10 (140501), 2202 500 cr, 4001 700 cr
//   month 1   记-1  d05  1122 dr 300 [03:001] / 6001 cr 300
//             记-2  d05  100201 dr 100 / 1122 cr 100 [03:001]
//   month 2   记-1  d10  100202 dr 650 (USD 100 @ 6.5) / 6001 cr 650
//             记-2  d12  2202 dr 600 / 100201 cr 600
//   month 3   转-1  d01  1122 dr 20 [03:002] / 6001 cr 20
//             记-10 d03  140501 dr 100 (5 @ 20) / 2202 cr 100 / 2202 0 and 0
//             记-2  d03  1122 dr 60 [03:002] / 140501 cr 60 (3 @ 20)
//             记-3  d20  100201 dr 5 / 6001 cr 5                 not reviewed, not posted
//   month 4   记-1  d02  10021 dr 7 / 100201 dr 8 / 6001 cr 15   not reviewed, not posted
// Months 1 to 3 are posted. 10021 is in the chart but fits no level of
// the layout: it rolls into its level cut 1002, as a sub-account would.
#include "common/database.h"
#include "common/posting.h"
#include "common/routines.h"
#include "tests/support/testsupport.h"

namespace BooksFixture {

struct L {
    QString kmcode;
    double jje = 0, dje = 0, sl = 0, price = 0, wje = 0, hl = 0;
    QString hscode;
    QString jstp;
};

inline qint64 voucher(Database& db, int month, int day, const QString& type, const QString& number, const QList<L>& lines,
                      bool reviewed = true)
{
    const qint64 pid = NextVoucherId(db);
    db.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,checkflag,regflag) values(?,2026,?,?,?,?,?,0)",
            {pid, month, type, number, QString("2026-%1-%2").arg(month, 2, 10, QChar('0')).arg(day, 2, 10, QChar('0')),
             reviewed ? 1 : 0});
    int xh = 1;
    for (const L& l : lines)
        db.exec("insert into zz_pzdetail(pid,xh,brief,kmcode,hscode,jstp,jje,dje,sl,price,wje,hl) values(?,?,?,?,?,?,?,?,?,?,?,?)",
                {pid, xh, QString("摘要%1-%2").arg(pid).arg(xh++), l.kmcode, l.hscode, l.jstp, l.jje, l.dje, l.sl, l.price, l.wje,
                 l.hl});
    return pid;
}

inline void build(Database& db)
{
    db.exec("insert into zz_kmtype(tpcode,tpname) values('1','资产'),('2','负债'),('4','权益'),('6','损益')");
    const QList<QStringList> accounts{
        {"1002", "银行存款", "J", "4", "0", "0", ""}, {"100201", "工行", "J", "1", "0", "0", ""},
        {"100202", "美元户", "J", "3", "0", "1", ""},   {"10021", "杂项", "J", "0", "0", "0", ""},
        {"1122", "应收账款", "J", "0", "0", "0", "03"}, {"1405", "库存商品", "J", "0", "0", "0", ""},
        {"140501", "水壶", "J", "2", "1", "0", ""},     {"2202", "应付账款", "D", "0", "0", "0", ""},
        {"4001", "实收资本", "D", "0", "0", "0", ""},   {"6001", "主营业务收入", "D", "0", "0", "0", ""}};
    for (const QStringList& a : accounts)
        db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx,zbtype,isqty,isfc,hscode) values(?,?,?,?,?,?,?,?)",
                {a[0], a[1], a[0].left(1), a[2], a[3], a[4].toInt(), a[5].toInt(), a[6]});
    db.exec("insert into zz_hstype(tpcode,tpname) values('03','客户')");
    db.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('03','001','甲公司'),('03','002','乙公司')");
    db.exec("delete from zz_pztype");
    db.exec("insert into zz_pztype(tpcode,tpname) values('0','记'),('1','转')");
    db.exec("update params set pvalue='明远商贸' where pid=18");

    const QList<QVariantList> opening{{"1002", 1000, 0, 0}, {"100201", 1000, 0, 0}, {"1405", 200, 0, 10},
                                      {"140501", 200, 0, 10}, {"2202", 0, 500, 0},  {"4001", 0, 700, 0}};
    for (const QVariantList& o : opening)
        db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje,jsl,dsl,jwje,dwje) values(2026,0,?,?,?,?,0,0,0)", o);

    voucher(db, 1, 5, "0", "1", {{"1122", 300, 0, 0, 0, 0, 0, "03:001"}, {"6001", 0, 300}});
    voucher(db, 1, 5, "0", "2", {{"100201", 100}, {"1122", 0, 100, 0, 0, 0, 0, "03:001"}});
    voucher(db, 2, 10, "0", "1", {{"100202", 650, 0, 0, 0, 100, 6.5}, {"6001", 0, 650}});
    voucher(db, 2, 12, "0", "2", {{"2202", 600}, {"100201", 0, 600}});
    voucher(db, 3, 1, "1", "1", {{"1122", 20, 0, 0, 0, 0, 0, "03:002"}, {"6001", 0, 20}});
    voucher(db, 3, 3, "0", "10", {{"140501", 100, 0, 5, 20}, {"2202", 0, 100}, {"2202", 0, 0}});
    voucher(db, 3, 3, "0", "2", {{"1122", 60, 0, 0, 0, 0, 0, "03:002"}, {"140501", 0, 60, 3, 20}});
    voucher(db, 3, 20, "0", "3", {{"100201", 5}, {"6001", 0, 5}}, false);
    voucher(db, 4, 2, "0", "1", {{"10021", 7}, {"100201", 8}, {"6001", 0, 15}}, false);
    for (int m = 1; m <= 3; ++m)
        Posting::PostPeriod(db, TestLayout(), 2026, m, "李主管");
}

} // namespace BooksFixture
