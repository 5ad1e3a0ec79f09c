#pragma once
// A small chart for the voucher tests: a bank account with settlement, an
// expense account kept by department and employee, a quantity account, a
// foreign-currency account, parents, two voucher types and a few items.
#include "common/database.h"
#include "ledger/vouchers/voucher.h"

namespace VoucherTestData {

inline void seed(Database& db)
{
    struct Km {
        const char* code;
        const char* name;
        const char* hlp;
        int bank, qty, fc;
        const char* unit;
        const char* fcdw;
        const char* hs;
    };
    const Km chart[] = {
        {"1001", "库存现金", "KCXJ", 0, 0, 0, "", "", ""},
        {"1002", "银行存款", "YHCK", 1, 0, 0, "", "", ""},
        {"100201", "工商银行", "GSYH", 1, 0, 0, "", "", ""},
        {"100203", "中国银行美元户", "ZGYH", 1, 0, 1, "", "01", ""},
        {"1405", "库存商品", "KCSP", 0, 0, 0, "", "", ""},
        {"140501", "电热水壶", "DRSH", 0, 1, 0, "件", "", ""},
        {"5602", "管理费用", "GLFY", 0, 0, 0, "", "", ""},
        {"560202", "办公费", "BGF", 0, 0, 0, "", "", "01"},
        {"560203", "差旅费", "CLF", 0, 0, 0, "", "", "01,02"},
        {"6001", "主营业务收入", "ZYYWSR", 0, 0, 0, "", "", ""},
    };
    for (const Km& k : chart)
        db.exec("insert into zz_kmzd(kmcode,kmname,hlpcode,kmtype,fx,isbank,isqty,isfc,qtydw,fcdw,hscode) "
                "values(?,?,?,?,?,?,?,?,?,?,?)",
                {k.code, QString::fromUtf8(k.name), k.hlp, QString(k.code).left(1), QString(k.code).startsWith('6') ? "D" : "J",
                 k.bank, k.qty, k.fc, QString::fromUtf8(k.unit), k.fcdw, k.hs});
    db.exec("insert into zz_hstype(tpcode,tpname) values('01','部门'),('02','职员')");
    db.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('01','001','行政部'),('01','002','财务部'),"
            "('02','001','王明远'),('02','005','孙志强'),('02','051','周婷')");
    db.exec("delete from zz_pztype");
    db.exec("insert into zz_pztype(tpcode,tpname) values('0','记帐'),('1','付款')");
    db.exec("insert into zz_jstype(tpcode,tpname) values('01','现金支票'),('02','转账支票')");
    db.exec("insert into zz_bb(bbcode,bbname,hl,zsfs) values('01','美元',7.1,0),('02','港币',0.91,1)");
    db.exec("insert into zz_brief(xh,brief) values(1,'提取现金备用'),(2,'报销差旅费')");
    db.exec("update params set pvalue='杭州明远商贸有限公司' where pid=18");
}

inline VoucherLine line(int xh, const QString& brief, const QString& code, double jje, double dje,
                        const QString& hscode = QString())
{
    VoucherLine l;
    l.xh = xh;
    l.brief = brief;
    l.kmcode = code;
    l.km = code.isEmpty() ? QString() : "[" + code + "]x";
    l.jje = jje;
    l.dje = dje;
    l.hscode = hscode;
    return l;
}

// A balanced draft of three lines dated in the month given.
inline VoucherDraft draft(int month = 3, const QString& type = "0")
{
    VoucherDraft d;
    d.mode = 1;
    d.date = QDate(2026, month, 10);
    d.pztp = type;
    d.fj = "2";
    d.djpsn = "admin";
    d.lines = {line(1, "出差报销", "560203", 300, 0, "01:001,02:005"), line(2, "出差报销", "100201", 0, 250),
               line(3, "出差报销", "1001", 0, 50), line(4, "", "", 0, 0), line(5, "", "", 0, 0)};
    return d;
}

} // namespace VoucherTestData
