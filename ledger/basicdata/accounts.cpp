#include "ledger/basicdata/accounts.h"

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"
#include "ledger/basicdata/balancerows.h"

QString AccountListRow::field(const QString& name) const
{
    static const QStringList names{"kmcode", "kmname", "hlpcode", "fx", "zbtype", "iscash", "isbank", "isqty",
                                   "isfc", "sfth", "qtydw", "fcdw", "fcdw2", "hscode", "hscode2"};
    const QString* values[] = {&kmcode, &kmname, &hlpcode, &fx, &zbtype, &iscash, &isbank, &isqty,
                               &isfc, &sfth, &qtydw, &fcdw, &fcdw2, &hscode, &hscode2};
    const int i = int(names.indexOf(name));
    return i < 0 ? QString() : *values[i];
}

AccountSelection ListSelectionFor(const AccountCodeLayout& layout, bool typeNode, const QString& key, bool hasChildren)
{
    AccountSelection s;
    s.key = key;
    if (typeNode) {
        s.kind = AccountSelection::TypeLevel1;
        s.length = layout.CumulativeLength[1];
    } else if (hasChildren) {
        const int k = layout.AccountLevel(key);
        s.kind = AccountSelection::Children;
        s.length = k >= 1 && k < layout.LevelCount ? layout.CumulativeLength[k + 1] : 0;
    } else {
        s.kind = AccountSelection::Single;
    }
    return s;
}

AccountSelection PrintSelectionFor(bool typeNode, const QString& key)
{
    AccountSelection s;
    s.key = key;
    s.kind = typeNode ? AccountSelection::WholeType : AccountSelection::Branch;
    s.length = int(key.size());
    return s;
}

static const char* const kAccountListSql =
    "select kmcode,kmname,hlpcode,fx,zbtype,iscash,isbank,isqty,isfc,sfth,"
    "qtydw,fcdw,k.hscode hscode from zz_kmzd k,zz_kmtype t where k.kmtype=t.tpcode";

// The ledger style's name for its code; none for a code outside the five.
static QString bookStyleWord(const QString& zbtype)
{
    static const char* const names[] = {"普通三栏式", "银行三栏式", "数量三栏式", "外币三栏式", "多栏式"};
    bool ok = false;
    const int i = zbtype.toInt(&ok);
    return ok && zbtype.size() == 1 && i >= 0 && i < 5 ? QString::fromUtf8(names[i]) : QString();
}

QList<AccountListRow> AccountListRows(Database& db, const AccountSelection& s)
{
    QString sql = QString::fromUtf8(kAccountListSql);
    QVariantList params;
    switch (s.kind) {
    case AccountSelection::None:
        return {};
    case AccountSelection::TypeLevel1:
        sql += QStringLiteral(" and kmtype=? and length(kmcode)=?");
        params << s.key << s.length;
        break;
    case AccountSelection::Children:
        sql += QStringLiteral(" and kmcode like ?") + Database::likeEscapeClause() + QStringLiteral(" and length(kmcode)=?");
        params << Database::likePrefix(s.key) << s.length;
        break;
    case AccountSelection::Single:
        sql += QStringLiteral(" and kmcode=?");
        params << s.key;
        break;
    case AccountSelection::Branch:
        sql += QStringLiteral(" and kmcode like ?") + Database::likeEscapeClause() + QStringLiteral(" and length(kmcode)>=?");
        params << Database::likePrefix(s.key) << s.length;
        break;
    case AccountSelection::WholeType:
        sql += QStringLiteral(" and kmtype=?");
        params << s.key;
        break;
    }
    sql += QStringLiteral(" order by kmcode");
    Query q = db.exec(sql, params);
    QList<AccountListRow> rows;
    while (q.next()) {
        AccountListRow r;
        r.kmcode = q.str("kmcode");
        r.kmname = q.str("kmname");
        r.hlpcode = q.str("hlpcode");
        r.fx = DirectionWord(q.str("fx"));
        r.zbtype = bookStyleWord(q.str("zbtype"));
        r.iscash = YesNoWord(q.i("iscash") == 1);
        r.isbank = YesNoWord(q.i("isbank") == 1);
        r.isqty = YesNoWord(q.i("isqty") == 1);
        r.isfc = YesNoWord(q.i("isfc") == 1);
        r.sfth = YesNoWord(q.i("sfth") == 1);
        r.qtydw = q.str("qtydw");
        r.fcdw = q.str("fcdw");
        r.hscode = q.str("hscode");
        rows << r;
    }
    return rows;
}

void DecorateAccountRows(QList<AccountListRow>& rows, const CodeNames& hsTypes, const CodeNames& currencies)
{
    for (AccountListRow& r : rows) {
        if (!r.hscode.isEmpty())
            r.hscode2 = HsTypeNames(r.hscode, hsTypes);
        if (!r.fcdw.isEmpty()) {
            for (const auto& c : currencies)
                if (c.first == r.fcdw) {
                    r.fcdw2 = c.second;
                    break;
                }
        }
    }
}

static CodeNames readPairs(Database& db, const QString& sql)
{
    CodeNames r;
    Query q = db.exec(sql);
    while (q.next())
        r << qMakePair(q.str(0), q.str(1));
    return r;
}

CodeNames ReadAccountTypes(Database& db)
{
    return readPairs(db, QStringLiteral("select tpcode,tpname from zz_kmtype order by tpcode"));
}

CodeNames ReadHsTypeNames(Database& db)
{
    return readPairs(db, QStringLiteral("select tpcode,tpname from zz_hstype order by tpcode"));
}

CodeNames ReadCurrencyNames(Database& db)
{
    return readPairs(db, QStringLiteral("select bbcode,bbname from zz_bb order by bbcode"));
}

QList<AccountTreeType> ReadAccountTree(Database& db, const AccountCodeLayout& layout)
{
    QList<AccountTreeType> types;
    for (const auto& t : ReadAccountTypes(db))
        types << AccountTreeType{t.first, t.second, {}};
    // One read for the whole chart; grouped by type below, in code order.
    Query q = db.exec(QStringLiteral("select kmcode,kmname,kmtype from zz_kmzd order by kmcode"));
    while (q.next()) {
        const QString type = q.str("kmtype");
        for (AccountTreeType& t : types) {
            if (t.tpcode != type)
                continue;
            AccountTreeEntry e{q.str("kmcode"), q.str("kmname"), -1, false};
            // The last entry one level up, as long as the code really lies below it;
            // a code without a level or parent hangs under its type instead of
            // under a stranger's branch.
            const int level = layout.AccountLevel(e.code);
            for (int i = int(t.accounts.size()) - 1; level > 1 && i >= 0; --i) {
                const QString& c = t.accounts[i].code;
                if (layout.AccountLevel(c) < level && e.code.startsWith(c)) {
                    e.parent = i;
                    break;
                }
            }
            if (e.parent >= 0)
                t.accounts[e.parent].hasChildren = true;
            t.accounts << e;
            break;
        }
    }
    return types;
}

QString ChildAccountRefusal(Database& db, const AccountCodeLayout& layout, const QString& accountCode)
{
    if (layout.AccountLevel(accountCode) == layout.LevelCount)
        return QStringLiteral("已达最大级数，不能再添加子科目");
    if (AccountInUse(db, accountCode))
        return QStringLiteral("科目已使用，不能再添加子科目");
    return {};
}

QString ProposeAccountCode(Database& db, const AccountCodeLayout& layout, const QString& typeOrAccount)
{
    return NextAccountCode(db, layout, typeOrAccount, true);
}

QList<AccountMessage> CheckAccountSave(Database& db, const AccountCodeLayout& layout, bool adding, const QString& origCode,
                               const AccountRecord& rec, bool hsChecked)
{
    const QString hint = QStringLiteral("提示");
    if (rec.kmcode.isEmpty() || rec.kmname.isEmpty())
        return {{QStringLiteral("请填写科目代码和名称"), hint}};
    const QStringList codeMessages = CheckAccountCode(db, layout, rec.kmcode);
    if (!codeMessages.isEmpty()) {
        QList<AccountMessage> r;
        for (const QString& m : codeMessages)
            r << AccountMessage{m, QStringLiteral("错误")};
        return r;
    }
    if (adding && AccountExists(db, rec.kmcode))
        return {{QStringLiteral("科目代码已存在"), hint}};
    if (!adding && hsChecked && HasSubAccounts(db, origCode))
        return {{QStringLiteral("本科目存在子科目，不能设置核算项目"), hint}};
    if (rec.isfc && rec.fcdw.isEmpty())
        return {{QStringLiteral("外币科目需选择币别"), hint}};
    return {};
}

void SaveAccount(Database& db, const AccountCodeLayout& layout, bool adding, const QString& origCode,
                 const AccountRecord& rec)
{
    const QVariantList values{rec.kmcode,      rec.kmname,      rec.hlpcode,     rec.kmtype,
                              rec.fx,          rec.zbtype,      int(rec.iscash), int(rec.isbank),
                              int(rec.isqty),  int(rec.isfc),   int(rec.sfth),
                              rec.isqty ? rec.qtydw : QString(), rec.isfc ? rec.fcdw : QString(), rec.hscode};
    Transaction t(db);
    // The dialog checks the parent when it opens, but a code typed in it may
    // name another parent, and a voucher may have been saved since. Lines on a
    // parent would leave the books; a parent's own opening balance would be
    // replaced by the sum of its children at the next roll-up.
    const QString parent = layout.ParentCode(rec.kmcode);
    if (!parent.isEmpty() && (adding || parent != layout.ParentCode(origCode))) {
        if (AccountInUse(db, parent))
            throw VelmarError(QStringLiteral("科目已使用，不能再添加子科目"));
        if (!HasSubAccounts(db, parent)
            && (HasBalanceRows(db, BalanceTable::Accounts, parent) || HasBalanceRows(db, BalanceTable::Items, parent)))
            throw VelmarError(QStringLiteral("科目已有余额，不能增加子科目"));
    }
    if (adding) {
        db.exec(QStringLiteral("insert into zz_kmzd(kmcode,kmname,hlpcode,kmtype,fx,zbtype,iscash,isbank,isqty,isfc,sfth,"
                               "qtydw,fcdw,hscode) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                values);
    } else {
        QVariantList p = values;
        p << origCode;
        db.exec(QStringLiteral("update zz_kmzd set kmcode=?,kmname=?,hlpcode=?,kmtype=?,fx=?,zbtype=?,iscash=?,isbank=?,"
                               "isqty=?,isfc=?,sfth=?,qtydw=?,fcdw=?,hscode=? where kmcode=?"),
                p);
    }
    t.commit();
}

AccountRecord ReadAccount(Database& db, const QString& code)
{
    AccountRecord r;
    Query q = db.exec(QStringLiteral("select * from zz_kmzd where kmcode=?"), {code});
    if (!q.next())
        return r;
    r.kmcode = q.str("kmcode");
    r.kmname = q.str("kmname");
    r.hlpcode = q.str("hlpcode");
    r.kmtype = q.str("kmtype");
    r.fx = q.str("fx");
    r.zbtype = q.str("zbtype");
    r.iscash = q.b("iscash");
    r.isbank = q.b("isbank");
    r.isqty = q.b("isqty");
    r.isfc = q.b("isfc");
    r.sfth = q.b("sfth");
    r.qtydw = q.str("qtydw");
    r.fcdw = q.str("fcdw");
    r.hscode = q.str("hscode");
    return r;
}

QString AccountDeleteRefusal(Database& db, const QString& code)
{
    if (AccountInUse(db, code))
        return QStringLiteral("科目已使用，不能删除！");
    if (HasBalanceRows(db, BalanceTable::Accounts, code) || HasBalanceRows(db, BalanceTable::Items, code))
        return QStringLiteral("科目已有余额，不能删除！");
    return {};
}

void DeleteAccount(Database& db, const QString& code)
{
    Transaction t(db);
    // Checked again inside the transaction: a voucher saved between the
    // question and the answer must not lose its account.
    if (HasSubAccounts(db, code))
        throw VelmarError(QStringLiteral("科目删除失败！"));
    const QString refusal = AccountDeleteRefusal(db, code);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    db.exec(QStringLiteral("delete from zz_kmzd where kmcode=?"), {code});
    t.commit();
}

QString IncrementCode(const QString& digits)
{
    QString r = digits;
    int i = int(r.size()) - 1;
    for (; i >= 0; --i) {
        if (r[i] < '0' || r[i] > '9')
            return digits;
        if (r[i] != '9') {
            r[i] = QChar(r[i].unicode() + 1);
            return r;
        }
        r[i] = '0';
    }
    return QStringLiteral("1") + r;
}

QString NextSiblingCode(const AccountCodeLayout& layout, const QString& code)
{
    const QString next = IncrementCode(code);
    const QString parent = layout.ParentCode(code);
    const QString keep = parent.isEmpty() ? code.left(1) : parent;
    if (next.size() == code.size() && next.startsWith(keep))
        return next;
    return parent;
}
