#pragma once
// The cashier's hand-worked January 2026 (layout 4-2): 工商银行 100201 with
// twelve voucher lines and ten statement lines.
//
//   opening   1001 2,000.00; 100201 50,000.00; statement balance 50,000.00
//   voucher lines of 100201 (V)                       statement lines (S, the bank's sides)
//   V1  01-03 记-1  cr  5,000.00 现金支票 1001         S1  01-03 debit  5,000.00 1001
//   V2  01-05 记-2  dr 30,000.00 电汇                  S2  01-06 credit 30,000.00
//   V3  01-05 记-3  cr  8,000.00 转账支票 2201         S3  01-09 debit  8,000.00 2201
//   V4  01-10 记-4  cr  6,000.00 转账支票 2202         S4  01-11 debit  6,000.00 2202
//   V6  01-12 记-6  cr  3,000.00 转账支票 2204         S5  01-17 debit  3,000.00 2204 (V5 is a day nearer)
//   V7  01-15 记-7  cr 20,000.00 网上银行              S6  01-15 debit 20,000.00
//   V8  01-20 记-8  dr  4,500.00 电汇                  S7  01-21 credit 4,550.00      differs in amount
//   V9-11 01-22 记-9 dr 1,000 + 2,500 + 800            S8  01-23 credit 4,300.00      one deposit slip
//   V5  01-18 记-5  cr  3,000.00 转账支票 2203         (not yet at the bank)
//   V12 01-28 记-10 dr  9,000.00 转账支票              (not yet at the bank)
//                                                      S9  01-31 debit    150.00      bank charge
//                                                      S10 01-31 credit    85.30      interest
//   cash 1001: V1's other side dr 5,000.00; 01-03 记-11 cr 300.00; 02-02 记-1 cr 200.00
//
// Book balance at 01-31 52,800.00; statement balance 46,785.30.
#include "common/database.h"
#include "common/routines.h"
#include "tests/support/testsupport.h"

namespace CashierFixture {

struct L {
    QString kmcode;
    double jje = 0, dje = 0;
    QString jstp, jsno;
};

inline qint64 voucher(Database& db, const QString& date, const QString& number, const QString& brief, const QList<L>& lines)
{
    const qint64 pid = NextVoucherId(db);
    db.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,checkflag,regflag) values(?,2026,?,'0',?,?,0,0)",
            {pid, QDate::fromString(date, Qt::ISODate).month(), number, date});
    int xh = 1;
    for (const L& l : lines)
        db.exec("insert into zz_pzdetail(pid,xh,brief,kmcode,jstp,jsno,jje,dje) values(?,?,?,?,?,?,?,?)",
                {pid, xh++, brief, l.kmcode, l.jstp, l.jsno, l.jje, l.dje});
    return pid;
}

struct S {
    QString date;
    double debit = 0, credit = 0;
    QString jsno, brief;
};

inline QList<S> statement()
{
    return {{"2026-01-03", 5000, 0, "1001", "现金支票"}, {"2026-01-06", 0, 30000, "", "汇入 甲公司"},
            {"2026-01-09", 8000, 0, "2201", "转账支票"}, {"2026-01-11", 6000, 0, "2202", "转账支票"},
            {"2026-01-17", 3000, 0, "2204", "转账支票"}, {"2026-01-15", 20000, 0, "", "代发工资"},
            {"2026-01-21", 0, 4550, "", "汇入 丁公司"},  {"2026-01-23", 0, 4300, "", "进账单"},
            {"2026-01-31", 150, 0, "", "手续费"},        {"2026-01-31", 0, 85.30, "", "利息"}};
}

inline void build(Database& db)
{
    db.exec("insert into zz_kmtype(tpcode,tpname) values('1','资产'),('2','负债'),('6','损益')");
    const QList<QStringList> accounts{{"1001", "库存现金", "J", "1", "0"}, {"1002", "银行存款", "J", "0", "1"},
                                      {"100201", "工商银行", "J", "0", "1"}, {"1122", "应收账款", "J", "0", "0"},
                                      {"2202", "应付账款", "D", "0", "0"},   {"2211", "应付职工薪酬", "D", "0", "0"},
                                      {"6001", "主营业务收入", "D", "0", "0"}, {"6602", "管理费用", "J", "0", "0"}};
    for (const QStringList& a : accounts)
        db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx,iscash,isbank) values(?,?,?,?,?,?)",
                {a[0], a[1], a[0].left(1), a[2], a[3].toInt(), a[4].toInt()});
    db.exec("delete from zz_pztype");
    db.exec("insert into zz_pztype(tpcode,tpname) values('0','记')");
    db.exec("delete from zz_jstype");
    db.exec("insert into zz_jstype(tpcode,tpname) values('01','现金支票'),('02','转账支票'),('03','电汇'),('06','网上银行')");
    for (const QVariantList& o : QList<QVariantList>{{"1001", 2000}, {"1002", 50000}, {"100201", 50000}})
        db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje,jsl,dsl,jwje,dwje) values(2026,0,?,?,0,0,0,0,0)", o);

    const QString bank = "100201";
    voucher(db, "2026-01-03", "1", "提取现金", {{"1001", 5000}, {bank, 0, 5000, "01", "1001"}});
    voucher(db, "2026-01-05", "2", "收甲公司货款", {{bank, 30000, 0, "03"}, {"1122", 0, 30000}});
    voucher(db, "2026-01-05", "3", "付乙公司货款", {{"2202", 8000}, {bank, 0, 8000, "02", "2201"}});
    voucher(db, "2026-01-10", "4", "付一月房租", {{"6602", 6000}, {bank, 0, 6000, "02", "2202"}});
    voucher(db, "2026-01-18", "5", "付材料款", {{"2202", 3000}, {bank, 0, 3000, "02", "2203"}});
    voucher(db, "2026-01-12", "6", "付材料款", {{"2202", 3000}, {bank, 0, 3000, "02", "2204"}});
    voucher(db, "2026-01-15", "7", "发放工资", {{"2211", 20000}, {bank, 0, 20000, "06"}});
    voucher(db, "2026-01-20", "8", "收丁公司货款", {{bank, 4500, 0, "03"}, {"1122", 0, 4500}});
    voucher(db, "2026-01-22", "9", "收货款",
            {{bank, 1000, 0, "02"}, {bank, 2500, 0, "02"}, {bank, 800, 0, "02"}, {"1122", 0, 4300}});
    voucher(db, "2026-01-28", "10", "收戊公司货款", {{bank, 9000, 0, "02"}, {"1122", 0, 9000}});
    voucher(db, "2026-01-03", "11", "购办公用品", {{"6602", 300}, {"1001", 0, 300}});
    voucher(db, "2026-02-02", "1", "付快递费", {{"6602", 200}, {"1001", 0, 200}});
}

} // namespace CashierFixture
