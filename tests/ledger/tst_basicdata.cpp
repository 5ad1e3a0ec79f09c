/*
 * Runs the ledger basic-data routines for accounts, hs types and items, currencies, settlement
 * methods and abstracts through Qt Test data-driven slots, all but three of them once per database
 * engine that TestEnv supplies. Each test builds an account set through TestFixture, seeds rows
 * with plain SQL through the helpers below, then calls one routine and compares the codes,
 * messages or re-read records. Check and refusal functions return message text, and the paired
 * Save or Delete call is expected to throw VelmarError with that same text and leave the tables as
 * they were.
 */
#include <QtTest>

#include "common/errors.h"
#include "common/routines.h"
#include "ledger/basicdata/accounts.h"
#include "ledger/basicdata/codelists.h"
#include "ledger/basicdata/hsitems.h"
#include "tests/support/testsupport.h"

// The basic-data core on every engine: code proposals, the checks in their
// order, saves, and the usage checks that decide what may be deleted.
class TstBasicData : public QObject {
    Q_OBJECT
private slots:
    // Pure string arithmetic with no database, so its data rows carry no engine column.
    void incrementCode_data();
    void incrementCode();

    void proposals_data();
    void proposals();
    void accountChecks_data();
    void accountChecks();
    // These _data slots only call TestEnv::addEngineRows, which gives the test one row per engine
    // whose only column is the engine string that QFETCH reads.
    void childRefusals_data() { TestEnv::addEngineRows(); }
    void childRefusals();
    void saveAndReadAccount_data() { TestEnv::addEngineRows(); }
    void saveAndReadAccount();
    void parentRecheckedOnSave_data();
    void parentRecheckedOnSave();
    void nextSiblingCode_data();
    void nextSiblingCode();
    void listSelections_data() { TestEnv::addEngineRows(); }
    void listSelections();
    void decorate_data();
    void decorate();
    void tree_data() { TestEnv::addEngineRows(); }
    void tree();
    void deleteAccount_data();
    void deleteAccount();

    void hsTypes_data() { TestEnv::addEngineRows(); }
    void hsTypes();
    void hsTypeDelete_data() { TestEnv::addEngineRows(); }
    void hsTypeDelete();
    void hsItemChecks_data();
    void hsItemChecks();
    void hsItemSave_data() { TestEnv::addEngineRows(); }
    void hsItemSave();
    void hsItemUsage_data();
    void hsItemUsage();

    void currencies_data() { TestEnv::addEngineRows(); }
    void currencies();
    void settlementMethods_data() { TestEnv::addEngineRows(); }
    void settlementMethods();
    void briefs_data() { TestEnv::addEngineRows(); }
    void briefs();
};

// Writes a zz_kmtype row directly, so tree and list tests have named type nodes.
static void addType(Database& db, const QString& code, const QString& name)
{
    db.exec("insert into zz_kmtype(tpcode,tpname) values(?,?)", {code, name});
}

// The name is the code with a fixed prefix. An empty type falls back to the first character of the
// code, so "1002" lands under type "1". Passing a type explicitly, as with "9001" and "7", lets a
// test place an account under a type that has no zz_kmtype row.
static void addAccount(Database& db, const QString& code, const QString& type = QString())
{
    db.exec("insert into zz_kmzd(kmcode,kmname,kmtype) values(?,?,?)",
            {code, "科目" + code, type.isEmpty() ? code.left(1) : type});
}

// Each call makes a separate one-line voucher. The pid is one past the current maximum, and
// coalesce makes it 1 on an empty table. Empty hscode and jstp are stored as empty strings, so a
// line is only tied to items or settlement methods when the caller passes them.
static void addLine(Database& db, const QString& kmcode, const QString& hscode = "", const QString& jstp = "")
{
    const qint64 pid = db.scalar("select coalesce(max(pid),0)+1 from zz_pzdetail").toLongLong();
    db.exec("insert into zz_pzdetail(pid,xh,kmcode,hscode,jstp,jje) values(?,1,?,?,?,10)", {pid, kmcode, hscode, jstp});
}

// Levels of 4, 2 and 2 digits give full codes of 4, 6 and 8 digits, for example "1002", "100201"
// and "10020101". An 8-digit code is at the deepest level.
static const AccountCodeLayout L422 = AccountCodeLayout::fromLevels({4, 2, 2});

// The rows show that IncrementCode treats the code as a decimal digit string of any length. It
// keeps the width and leading zeros ("009" becomes "010"), adds a digit only on a carry out of the
// top ("99" becomes "100"), and keeps working past the 64-bit integer range.
void TstBasicData::incrementCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("next");
    QTest::newRow("plain") << "100109" << "100110";
    QTest::newRow("keeps leading zeros") << "009" << "010";
    QTest::newRow("carry grows") << "99" << "100";
    QTest::newRow("12 digits") << "999999999999" << "1000000000000";
    QTest::newRow("past 64 bits") << "99999999999999999999" << "100000000000000000000";
}
void TstBasicData::incrementCode()
{
    QFETCH(QString, code);
    QFETCH(QString, next);
    QCOMPARE(IncrementCode(code), next);
}

// Proposals as the window asks for them: under a type node or an account node.
void TstBasicData::proposals_data()
{
    // The "under" value is either a type digit or an account code. Under a type, the proposal is
    // the first level-1 code of that type: type "1" with only "2001" present gives "1001", and in
    // 3-3-3 type "5" gives "501". Under an account, the proposal is one past its highest existing
    // direct child, so "100101" and "100103" lead to "100104". With no children it is the parent
    // plus 1, zero-padded to the next level's width, as in "501" giving "501001".
    TestEnv::addEngineColumn();
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("under");
    QTest::addColumn<QString>("proposal");
    for (const QString& e : TestEnv::engines()) {
        // Returns a pointer to the QTestData so each row can be filled with *row(...) << ..., and
        // the engine is prefixed so row names stay unique across engines.
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(e + ": " + name)); };
        *row("4-2-2 first of type") << e << QList<int>{4, 2, 2} << QStringList{"2001"} << "1" << "1001";
        *row("4-2-2 first child") << e << QList<int>{4, 2, 2} << QStringList{"1001"} << "1001" << "100101";
        *row("4-2-2 gaps not filled") << e << QList<int>{4, 2, 2} << QStringList{"1001", "100101", "100103"} << "1001" << "100104";
        *row("4-2-2 other branch ignored") << e << QList<int>{4, 2, 2} << QStringList{"1001", "1002", "100299"} << "1001" << "100101";
        *row("3-3-3 first of type") << e << QList<int>{3, 3, 3} << QStringList{} << "5" << "501";
        *row("3-3-3 first child") << e << QList<int>{3, 3, 3} << QStringList{"501"} << "501" << "501001";
        *row("3-3-3 next grandchild") << e << QList<int>{3, 3, 3} << QStringList{"501", "501001", "501001009"} << "501001" << "501001010";
        *row("4-4-4 12 digits") << e << QList<int>{4, 4, 4} << QStringList{"6001", "60019999", "600199994999"} << "60019999" << "600199995000";
        *row("4-4-4 first 12-digit child") << e << QList<int>{4, 4, 4} << QStringList{"6001", "60019999"} << "60019999" << "600199990001";
    }
}
void TstBasicData::proposals()
{
    QFETCH(QString, engine);
    QFETCH(QList<int>, levels);
    QFETCH(QStringList, existing);
    QFETCH(QString, under);
    QFETCH(QString, proposal);
    // Each data row gets its own fixture and account set, so rows never see each other's accounts.
    TestFixture f(engine);
    Database db = f.createAccountSet();
    for (const QString& c : existing)
        addAccount(db, c);
    // The layout comes from the row, because the 3-3-3 and 4-4-4 rows need level widths that
    // differ from L422.
    QCOMPARE(ProposeAccountCode(db, AccountCodeLayout::fromLevels(levels), under), proposal);
}

void TstBasicData::accountChecks_data()
{
    // All messages are collected in one list, in a fixed order and under a single caption. A
    // 5-digit code fits no level of 4-2-2 and has no parent. A 10-digit code also exceeds the
    // 8-digit maximum, so it yields three messages. Messages about missing or duplicate input and
    // about items or currency use one caption, while the structural code messages use another.
    TestEnv::addEngineColumn();
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hsChecked");
    QTest::addColumn<bool>("isfc");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("caption");
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(e + ": " + name)); };
        *row("accepted") << e << true << "100202" << "建设银行" << false << false << QStringList{} << "";
        *row("code empty") << e << true << "" << "x" << false << false << QStringList{"请填写科目代码和名称"} << "提示";
        *row("name empty") << e << true << "100202" << "" << false << false << QStringList{"请填写科目代码和名称"} << "提示";
        *row("5 digits: length and parent") << e << true << "10020" << "x" << false << false
                                             << QStringList{"科目代码长度非法", "未找到父级科目"} << "错误";
        *row("10 digits: all three") << e << true << "1002010101" << "x" << false << false
                                      << QStringList{"科目代码超过最大长度", "科目代码长度非法", "未找到父级科目"} << "错误";
        *row("parent missing") << e << true << "100301" << "x" << false << false << QStringList{"未找到父级科目"} << "错误";
        *row("level 1 needs no parent") << e << true << "1003" << "x" << false << false << QStringList{} << "";
        *row("code exists") << e << true << "100201" << "x" << false << false << QStringList{"科目代码已存在"} << "提示";
        *row("modify keeps its code") << e << false << "100201" << "x" << true << false << QStringList{} << "";
        *row("items on a parent") << e << false << "1002" << "x" << true << false
                                   << QStringList{"本科目存在子科目，不能设置核算项目"} << "提示";
        *row("items on a parent when adding") << e << true << "1004" << "x" << true << false << QStringList{} << "";
        *row("foreign without currency") << e << true << "1004" << "x" << false << true
                                          << QStringList{"外币科目需选择币别"} << "提示";
    }
}
void TstBasicData::accountChecks()
{
    QFETCH(QString, engine);
    QFETCH(bool, adding);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, hsChecked);
    QFETCH(bool, isfc);
    QFETCH(QStringList, messages);
    QFETCH(QString, caption);
    // Seeds 1002 and its child 100201, which gives the parent for 100202 and the duplicate for
    // 100201.
    TestFixture f(engine);
    Database db = f.createAccountSet();
    addAccount(db, "1002");
    addAccount(db, "100201");
    AccountRecord rec;
    rec.kmcode = code;
    rec.kmname = name;
    rec.kmtype = "1";
    rec.isfc = isfc;
    // The code is passed both as the code being saved and as the prior code, so modify rows behave
    // as an unchanged code.
    const QList<AccountMessage> got = CheckAccountSave(db, L422, adding, code, rec, hsChecked);
    QStringList texts;
    // Every returned message must carry the row's caption. A row that expects no messages checks
    // no caption.
    for (const AccountMessage& n : got) {
        texts << n.text;
        QCOMPARE(n.caption, caption);
    }
    QCOMPARE(texts, messages);
}

void TstBasicData::childRefusals()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    // Under L422, 10020101 is at the last level, 1001 gets a voucher line below, and 100201 only
    // gets a zz_kmye row.
    for (const char* c : {"1001", "1002", "100201", "10020101"})
        addAccount(db, c);
    addLine(db, "1001");
    db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje) values(2026,0,'100201',50)");
    QCOMPARE(ChildAccountRefusal(db, L422, "10020101"), QStringLiteral("已达最大级数，不能再添加子科目"));
    QCOMPARE(ChildAccountRefusal(db, L422, "1001"), QStringLiteral("科目已使用，不能再添加子科目"));
    QCOMPARE(ChildAccountRefusal(db, L422, "100201"), QString()); // balances alone do not stop children
}

void TstBasicData::saveAndReadAccount()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    addType(db, "1", "资产");
    addAccount(db, "1002");
    AccountRecord rec;
    rec.kmcode = "100203";
    // The single quote in the name shows that the text survives the save and read round trip
    // unchanged.
    rec.kmname = "中国银行'美元户";
    rec.hlpcode = "ZGYH";
    rec.kmtype = "1";
    rec.zbtype = "3";
    rec.isbank = true;
    rec.isqty = false;
    rec.qtydw = "台"; // dropped: quantity accounting is off
    rec.isfc = true;
    rec.fcdw = "01";
    rec.sfth = true;
    rec.hscode = "01,03";
    // An add passes an empty prior code, and the parent 1002 exists and is unused, so the save
    // goes through.
    SaveAccount(db, L422, true, QString(), rec);
    AccountRecord back = ReadAccount(db, "100203");
    QCOMPARE(back.kmname, rec.kmname);
    // qtydw comes back empty because isqty is false.
    QCOMPARE(back.qtydw, QString());
    QCOMPARE(back.fcdw, QStringLiteral("01"));
    QVERIFY(back.isbank && back.isfc && back.sfth && !back.iscash && !back.isqty);
    QCOMPARE(back.zbtype, QStringLiteral("3"));
    QCOMPARE(back.hscode, QStringLiteral("01,03"));

    rec.fx = "D";
    // Both the currency unit and the item list are dropped on this save, and the re-read record
    // shows both empty.
    rec.isfc = false; // the currency goes with the flag
    rec.hscode.clear();
    SaveAccount(db, L422, false, "100203", rec);
    back = ReadAccount(db, "100203");
    QCOMPARE(back.fx, QStringLiteral("D"));
    QCOMPARE(back.fcdw, QString());
    QCOMPARE(back.hscode, QString());
    // Two rows, 1002 and 100203, show that the modify updated the row in place instead of
    // inserting a second one.
    QCOMPARE(db.scalar("select count(*) from zz_kmzd").toInt(), 2);

    // A second insert of the same code fails and leaves the first row alone.
    QVERIFY_THROWS_EXCEPTION(DbError, SaveAccount(db, L422, true, QString(), rec));
    QCOMPARE(ReadAccount(db, "100203").fx, QStringLiteral("D"));
}

// The add dialog checks the parent when it opens; a code typed in it, or the
// step to the next code after a save, may name another parent. The save itself
// checks the parent it lands under.
void TstBasicData::parentRecheckedOnSave_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("parentState");
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("message");
    for (const QString& e : TestEnv::engines()) {
        // The add dialog's own check is skipped here, so SaveAccount alone must refuse. A voucher
        // line on 1002 gives the in-use message, and a nonzero zz_kmye jje or zz_hsye dsl on 1002
        // gives the balance message.
        QTest::newRow(qPrintable(e + ": parent has voucher lines")) << e << "line" << true << "科目已使用，不能再添加子科目";
        QTest::newRow(qPrintable(e + ": parent has an opening balance")) << e << "balance" << true << "科目已有余额，不能增加子科目";
        QTest::newRow(qPrintable(e + ": parent has item balances")) << e << "items" << true << "科目已有余额，不能增加子科目";
        QTest::newRow(qPrintable(e + ": moved under a parent in use")) << e << "line" << false << "科目已使用，不能再添加子科目";
        // 1002's balance is matched by its existing child 100201, so a new sibling under 1002 is
        // allowed.
        QTest::newRow(qPrintable(e + ": parent's balance is its children's")) << e << "child" << true << "";
        // A zz_kmye row with jje 0 counts as no balance.
        QTest::newRow(qPrintable(e + ": zero balance row")) << e << "zero" << true << "";
    }
}

void TstBasicData::parentRecheckedOnSave()
{
    QFETCH(QString, engine);
    QFETCH(QString, parentState);
    QFETCH(bool, adding);
    QFETCH(QString, message);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    addType(db, "1", "资产");
    addAccount(db, "1001");
    addAccount(db, "1002");
    addAccount(db, "100101"); // moved under 1002 when not adding
    if (parentState == "line")
        addLine(db, "1002");
    else if (parentState == "balance")
        db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje) values(2026,0,'1002',500)");
    else if (parentState == "items")
        db.exec("insert into zz_hsye(xyear,xmonth,kmcode,hscode,dsl) values(2026,0,'1002','01:001',2)");
    else if (parentState == "child") {
        addAccount(db, "100201");
        db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje) values(2026,0,'1002',500),(2026,0,'100201',500)");
    } else if (parentState == "zero")
        db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje) values(2026,0,'1002',0)");
    AccountRecord rec;
    rec.kmcode = "100202";
    rec.kmname = "建行";
    rec.kmtype = "1";
    const int before = db.scalar("select count(*) from zz_kmzd").toInt();
    // A refused save must throw before writing anything, so the row count stays as before and
    // 100202 is not created.
    try {
        // When modifying, 100101 is recoded to 100202, which moves it from under 1001 to under the
        // used 1002.
        SaveAccount(db, L422, adding, adding ? QString() : "100101", rec);
        QVERIFY2(message.isEmpty(), "saved under the parent");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(db.scalar("select count(*) from zz_kmzd").toInt(), before);
        QVERIFY(!AccountExists(db, "100202"));
        return;
    }
    QVERIFY(AccountExists(db, "100202"));
}

void TstBasicData::nextSiblingCode_data()
{
    // NextSiblingCode adds one to the last level. When that segment would overflow its width, it
    // returns the parent instead: "100199" gives "1001" and "10010199" gives "100101". At level 1
    // a result that changes the type digit ("1999") or grows to five digits ("9999") returns an
    // empty string.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("next");
    QTest::newRow("under the same parent") << "100108" << "100109";
    QTest::newRow("would leave its parent") << "100199" << "1001";
    QTest::newRow("third level") << "10010199" << "100101";
    QTest::newRow("level 1 keeps its type") << "1008" << "1009";
    QTest::newRow("level 1 would change type") << "1999" << "";
    QTest::newRow("level 1 would grow") << "9999" << "";
}
void TstBasicData::nextSiblingCode()
{
    QFETCH(QString, code);
    QFETCH(QString, next);
    QCOMPARE(NextSiblingCode(L422, code), next);
}

void TstBasicData::listSelections()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    addType(db, "1", "资产");
    addType(db, "2", "负债");
    // Type 1 holds 1001 and 1002, with 1002 having children 100201 and 100202 and grandchild
    // 10020101. Type 2 holds 2001.
    for (const char* c : {"1001", "1002", "100201", "10020101", "100202", "2001"})
        addAccount(db, c);
    addAccount(db, "9001", "7"); // a type that does not exist is never listed
    auto codes = [&](const AccountSelection& s) {
        QStringList r;
        for (const AccountListRow& row : AccountListRows(db, s))
            r << row.kmcode;
        return r;
    };
    // A type node with the flag set lists only the level-1 accounts of that type. The 9001 row
    // under type 7 and the 2001 row under type 2 are excluded.
    QCOMPARE(codes(ListSelectionFor(L422, true, "1", true)), (QStringList{"1001", "1002"}));
    // An account with the flag set lists only its direct children, so 10020101 is left out. With
    // the flag cleared, only the account itself is listed.
    QCOMPARE(codes(ListSelectionFor(L422, false, "1002", true)), (QStringList{"100201", "100202"}));
    QCOMPARE(codes(ListSelectionFor(L422, false, "1001", false)), QStringList{"1001"});
    // Print selections take a whole subtree, or every account of the type at every level, in code
    // order.
    QCOMPARE(codes(PrintSelectionFor(false, "1002")), (QStringList{"1002", "100201", "10020101", "100202"}));
    QCOMPARE(codes(PrintSelectionFor(true, "1")), (QStringList{"1001", "1002", "100201", "10020101", "100202"}));
    QCOMPARE(codes(ListSelectionFor(L422, false, "10%", true)), QStringList{}); // a pattern character is only text

    // Sets stored codes and flags on 1001 to check how a list row turns them into display text.
    db.exec("update zz_kmzd set fx='D',zbtype='4',iscash=1,isqty=1,qtydw='台' where kmcode='1001'");
    const AccountListRow r = AccountListRows(db, ListSelectionFor(L422, false, "1001", false)).first();
    // fx "D", zbtype "4" and the flags come back as display labels rather than stored codes, while
    // qtydw is read through field() unchanged.
    QCOMPARE(r.fx, QStringLiteral("贷"));
    QCOMPARE(r.zbtype, QStringLiteral("多栏式"));
    QCOMPARE(r.iscash, QStringLiteral("是"));
    QCOMPARE(r.isbank, QStringLiteral("否"));
    QCOMPARE(r.field("qtydw"), QStringLiteral("台"));
}

void TstBasicData::decorate_data()
{
    // Comma-separated hscode entries are looked up in the type map and their names joined with
    // commas. Unknown entries are dropped from the list, but if none are known the raw codes are
    // shown. An unknown currency code gives an empty fcdw2, not the code.
    QTest::addColumn<QString>("hscode");
    QTest::addColumn<QString>("fcdw");
    QTest::addColumn<QString>("hscode2");
    QTest::addColumn<QString>("fcdw2");
    QTest::newRow("all names joined") << "01,02" << "01" << "部门,职员" << "美元";
    QTest::newRow("unknown left out of a list") << "01,09" << "" << "部门" << "";
    QTest::newRow("single unknown shown as code") << "09" << "" << "09" << "";
    QTest::newRow("none known shown as codes") << "08,09" << "" << "08,09" << "";
    QTest::newRow("unknown currency stays empty") << "" << "07" << "" << "";
}
void TstBasicData::decorate()
{
    QFETCH(QString, hscode);
    QFETCH(QString, fcdw);
    QFETCH(QString, hscode2);
    QFETCH(QString, fcdw2);
    QList<AccountListRow> rows(1);
    rows[0].hscode = hscode;
    rows[0].fcdw = fcdw;
    // The first map supplies names for hs types and the second for currencies. No database is
    // involved.
    DecorateAccountRows(rows, {{"01", "部门"}, {"02", "职员"}}, {{"01", "美元"}});
    QCOMPARE(rows[0].hscode2, hscode2);
    QCOMPARE(rows[0].fcdw2, fcdw2);
}

void TstBasicData::tree()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    addType(db, "1", "资产");
    addType(db, "2", "负债");
    for (const char* c : {"1001", "1002", "100201", "10020101", "100202", "2001", "200101"})
        addAccount(db, c);
    // 10030101 has no 1003 or 100301 above it.
    addAccount(db, "10030101"); // its parents are missing: it hangs under its type
    // ReadAccountTree returns one entry per type, here two, each with a flat account list in code
    // order. An account's parent is an index into that same list, or -1 when it hangs directly
    // under the type.
    const QList<AccountTreeType> t = ReadAccountTree(db, L422);
    QCOMPARE(t.size(), 2);
    QCOMPARE(t[0].tpname, QStringLiteral("资产"));
    QStringList shape;
    for (const AccountTreeEntry& e : t[0].accounts)
        shape << e.code + '<' + (e.parent < 0 ? QStringLiteral("type") : t[0].accounts[e.parent].code)
                + (e.hasChildren ? "+" : "");
    QCOMPARE(shape, (QStringList{"1001<type", "1002<type+", "100201<1002+", "10020101<100201", "100202<1002",
                                 "10030101<type"}));
    QCOMPARE(t[1].accounts.size(), 2);
    // In type 2, 200101 points at index 0, which is 2001.
    QCOMPARE(t[1].accounts[1].parent, 0);
}

void TstBasicData::deleteAccount_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("refusal");
    for (const QString& e : TestEnv::engines()) {
        // The "quantity" row has jje and dje at 0 but dsl 2, and is still refused. The "zero" row
        // has jje 0 and dje null, and counts as no balance.
        QTest::newRow(qPrintable(e + ": unused")) << e << "" << "";
        QTest::newRow(qPrintable(e + ": voucher line")) << e << "line" << "科目已使用，不能删除！";
        QTest::newRow(qPrintable(e + ": opening balance")) << e << "opening" << "科目已有余额，不能删除！";
        QTest::newRow(qPrintable(e + ": posted quantity only")) << e << "quantity" << "科目已有余额，不能删除！";
        QTest::newRow(qPrintable(e + ": item balance")) << e << "item" << "科目已有余额，不能删除！";
        QTest::newRow(qPrintable(e + ": balance rows at zero")) << e << "zero" << "";
    }
}
void TstBasicData::deleteAccount()
{
    QFETCH(QString, engine);
    QFETCH(QString, setup);
    QFETCH(QString, refusal);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    addAccount(db, "1002");
    addAccount(db, "100201");
    addAccount(db, "100202");
    if (setup == "line")
        addLine(db, "100201");
    else if (setup == "opening")
        db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje) values(2026,0,'100201',100)");
    else if (setup == "quantity")
        db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dsl,dje) values(2026,3,'100201',0,2,0)");
    else if (setup == "item")
        db.exec("insert into zz_hsye(xyear,xmonth,kmcode,hscode,dje) values(2026,0,'100201','01:001',5)");
    else if (setup == "zero")
        db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje) values(2026,0,'100201',0,null)");
    // The refusal text and DeleteAccount must agree. On refusal the delete throws that same
    // message and the account stays.
    QCOMPARE(AccountDeleteRefusal(db, "100201"), refusal);
    if (refusal.isEmpty()) {
        DeleteAccount(db, "100201");
        QVERIFY(!AccountExists(db, "100201"));
    } else {
        try {
            DeleteAccount(db, "100201");
            QFAIL("deleted an account in use");
        } catch (const VelmarError& e) {
            QCOMPARE(e.message(), refusal);
        }
        QVERIFY(AccountExists(db, "100201"));
    }
    // Deleting 100201 must not touch its sibling.
    QVERIFY(AccountExists(db, "100202"));
    // 1002 is refused because child 100202 remains, whatever happened to 100201.
    QVERIFY_THROWS_EXCEPTION(VelmarError, DeleteAccount(db, "1002")); // it still has a sub-account
    QVERIFY(AccountExists(db, "1002"));
}

void TstBasicData::hsTypes()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    // Field lines are trimmed, blank lines are dropped, and the rest are numbered from 1 without
    // gaps, so four lines store as fields 1 and 2. The mm text contains a quote to check that it
    // is stored intact.
    HsTypeRecord t{"01", "客户", "往来'单位", {" 联系人 ", "   ", "电话", ""}};
    QCOMPARE(CheckHsTypeSave(db, true, t), QString());
    SaveHsType(db, true, QString(), t);
    QCOMPARE(ReadHsFields(db, "01"), (QList<QPair<int, QString>>{{1, "联系人"}, {2, "电话"}}));
    // The next hs type code is one past "01", keeping the two-digit width.
    QCOMPARE(NextHsTypeCode(db), QStringLiteral("02"));
    QCOMPARE(CheckHsTypeSave(db, true, t), QStringLiteral("类别代码已存在"));
    // An empty name or an empty code gives the same message.
    QCOMPARE(CheckHsTypeSave(db, true, HsTypeRecord{"02", "", "", {}}), QStringLiteral("请填写类别代码和名称"));
    QCOMPARE(CheckHsTypeSave(db, true, HsTypeRecord{"", "x", "", {}}), QStringLiteral("请填写类别代码和名称"));

    // Modify: the fields are written again, numbered densely.
    t.tpname = "客户单位";
    // A modify rewrites the field list, so the re-read lines follow the new order.
    t.fieldLines = QStringList{"地址", "联系人", "电话"};
    QCOMPARE(CheckHsTypeSave(db, false, t), QString());
    SaveHsType(db, false, "01", t);
    const HsTypeRecord back = ReadHsType(db, "01");
    QCOMPARE(back.tpname, QStringLiteral("客户单位"));
    QCOMPARE(back.mm, QStringLiteral("往来'单位"));
    QCOMPARE(back.fieldLines, (QStringList{"地址", "联系人", "电话"}));

    // Twenty fields fit the item table; a twenty-first is refused and nothing changes.
    QStringList lines;
    for (int i = 1; i <= 20; ++i)
        lines << QStringLiteral("字段%1").arg(i);
    // The two trailing blank lines are dropped before counting, so twenty real lines are accepted.
    t.fieldLines = lines + QStringList{"", "  "};
    QCOMPARE(CheckHsTypeSave(db, false, t), QString());
    SaveHsType(db, false, "01", t);
    QCOMPARE(ReadHsFields(db, "01").size(), 20);
    t.fieldLines = lines + QStringList{"字段21"};
    QCOMPARE(CheckHsTypeSave(db, false, t), QStringLiteral("自定义数据项最多20个，请删除多余的行"));
    // The save repeats the 20-field limit and throws, so the stored fields stay at 20.
    QVERIFY_THROWS_EXCEPTION(VelmarError, SaveHsType(db, false, "01", t));
    QCOMPARE(ReadHsFields(db, "01").size(), 20);
}

void TstBasicData::hsTypeDelete()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    // Each type gets one field line, which gives four zz_hszd rows.
    for (const char* c : {"01", "02", "011", "03"})
        SaveHsType(db, true, QString(), HsTypeRecord{c, QStringLiteral("类") + c, "", {"甲"}});
    addAccount(db, "1122");
    // The account's hscode list names types 011 and 03. These are matched as whole entries, so 01
    // is not found inside 011.
    db.exec("update zz_kmzd set hscode='011,03' where kmcode='1122'");
    // An item row under 02 blocks deleting that type even though no account names it.
    db.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('02','001','a')");

    QCOMPARE(HsTypeDeleteRefusal(db, "01"), QString()); // 011 on the account is another type
    QCOMPARE(HsTypeDeleteRefusal(db, "03"), QStringLiteral("删除失败，正在使用！"));
    QCOMPARE(HsTypeDeleteRefusal(db, "011"), QStringLiteral("删除失败，正在使用！"));
    QVERIFY(HsTypeHasItems(db, "02"));
    QCOMPARE(HsTypeDeleteRefusal(db, "02"), QStringLiteral("删除失败，正在使用！"));
    QVERIFY_THROWS_EXCEPTION(VelmarError, DeleteHsType(db, "02"));
    QVERIFY(HsTypeExists(db, "02"));

    // Deleting a type also removes its zz_hszd field rows, which leaves one row for each of the
    // other three types.
    DeleteHsType(db, "01");
    QVERIFY(!HsTypeExists(db, "01"));
    QCOMPARE(db.scalar("select count(*) from zz_hszd where tpcode='01'").toInt(), 0);
    QCOMPARE(db.scalar("select count(*) from zz_hszd").toInt(), 3);
}

void TstBasicData::hsItemChecks_data()
{
    // Checks stop at the first failure in this order: empty code, non-digit code, empty name,
    // duplicate within the type, then use. "009" exists only under type 02, so it is free in type
    // 01. Recoding is refused for 001, which a voucher line names as "01:001", and for 003, which
    // has a zz_hsye row "01:003". Recoding 002, which nothing uses, is allowed.
    TestEnv::addEngineColumn();
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("orig");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(e + ": " + name)); };
        *row("accepted") << e << true << "" << "004" << "d" << "";
        *row("code empty") << e << true << "" << "" << "d" << "请填写项目代码";
        *row("code not digits") << e << true << "" << "00a" << "d" << "项目代码应为数字";
        *row("name empty") << e << true << "" << "004" << "" << "请填写项目名称";
        *row("code exists") << e << true << "" << "001" << "d" << "项目代码已存在";
        *row("same code in another type") << e << true << "" << "009" << "d" << "";
        *row("modify unchanged") << e << false << "001" << "001" << "d" << "";
        *row("modify onto another item") << e << false << "002" << "001" << "d" << "项目代码已存在";
        *row("recode unused item") << e << false << "002" << "005" << "d" << "";
        *row("recode item on vouchers") << e << false << "001" << "005" << "d" << "项目已使用，不能修改项目代码！";
        *row("recode item with balances") << e << false << "003" << "005" << "d" << "项目已使用，不能修改项目代码！";
    }
}
void TstBasicData::hsItemChecks()
{
    QFETCH(QString, engine);
    QFETCH(bool, adding);
    QFETCH(QString, orig);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    for (const char* c : {"001", "002", "003"})
        db.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('01',?,'x')", {c});
    db.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('02','009','x')");
    // The line also names "02:003", which belongs to another type and does not make item 003 of
    // type 01 used.
    addLine(db, "1122", "02:003,01:001");
    db.exec("insert into zz_hsye(xyear,xmonth,kmcode,hscode,jje) values(2026,0,'1122','01:003',1)");
    // The type is always 01. orig is the prior code and is empty when adding.
    QCOMPARE(CheckHsItemSave(db, adding, "01", orig, code, name), refusal);
}

void TstBasicData::hsItemSave()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    SaveHsType(db, true, QString(), HsTypeRecord{"02", "职员", "", {"性别", "职务"}});
    // With no items the next code is "001". After 001 it is "002", and after the item is recoded
    // to 010 it is "011": one past the highest code, padded to three digits.
    QCOMPARE(NextHsItemCode(db, "02"), QStringLiteral("001"));
    HsItemRecord it{"02", "001", "王明远", {"男", "总经理"}, "备'注"};
    SaveHsItem(db, true, QString(), it);
    QCOMPARE(NextHsItemCode(db, "02"), QStringLiteral("002"));
    HsItemRecord back = ReadHsItem(db, "02", "001");
    QCOMPARE(back.hsname, QStringLiteral("王明远"));
    // fields holds more slots than the type defines, and the ones not written read back empty.
    QCOMPARE(back.fields.mid(0, 3), (QStringList{"男", "总经理", ""}));
    QCOMPARE(back.mm, QStringLiteral("备'注"));

    // A type without fields writes no f column; f values already stored stay.
    db.exec("update zz_hsxm set f3='留' where hscode='001'");
    it.hsname = "王总";
    it.fields = {};
    // The item list is emptied for this save, and the re-read fields keep both the old values and
    // the value put in f3 by hand.
    SaveHsItem(db, false, "001", it);
    back = ReadHsItem(db, "02", "001");
    QCOMPARE(back.hsname, QStringLiteral("王总"));
    QCOMPARE(back.fields.mid(0, 3), (QStringList{"男", "总经理", "留"}));

    it.hscode = "010";
    // A modify whose prior code is "001" and new code is "010" recodes the row, leaving a single
    // item.
    SaveHsItem(db, false, "001", it);
    QCOMPARE(ReadHsItems(db, "02").size(), 1);
    QCOMPARE(ReadHsItems(db, "02").first().hscode, QStringLiteral("010"));
    QCOMPARE(NextHsItemCode(db, "02"), QStringLiteral("011"));
}

// An item is in use only where its whole "<type>:<code>" pair appears.
void TstBasicData::hsItemUsage_data()
{
    // Voucher lines hold comma lists of "type:code" pairs. A match is found in any position, but
    // "01:0011", "011:001" and "001:01" are different pairs. A zz_hsye row counts only when its
    // amount is nonzero.
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("lineHscode");
    QTest::addColumn<QString>("balanceHscode");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("refusal");
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(e + ": " + name)); };
        *row("alone on a line") << e << "01:001" << "" << 0.0 << "项目已在凭证中使用，不能删除！";
        *row("second pair of a line") << e << "02:005,01:001" << "" << 0.0 << "项目已在凭证中使用，不能删除！";
        *row("longer code is another item") << e << "01:0011" << "" << 0.0 << "";
        *row("other type same code") << e << "011:001,02:001" << "" << 0.0 << "";
        *row("code as a type") << e << "001:01" << "" << 0.0 << "";
        *row("auxiliary balance") << e << "" << "02:007,01:001" << 12.5 << "删除失败，正在使用！";
        *row("balance of a longer code") << e << "" << "01:0011" << 12.5 << "";
        *row("balance row at zero") << e << "" << "01:001" << 0.0 << "";
    }
}
void TstBasicData::hsItemUsage()
{
    QFETCH(QString, engine);
    QFETCH(QString, lineHscode);
    QFETCH(QString, balanceHscode);
    QFETCH(double, balance);
    QFETCH(QString, refusal);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    db.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('01','001','行政部')");
    if (!lineHscode.isEmpty())
        addLine(db, "560202", lineHscode);
    if (!balanceHscode.isEmpty())
        db.exec("insert into zz_hsye(xyear,xmonth,kmcode,hscode,jje) values(2026,0,'1122',?,?)", {balanceHscode, balance});
    // The voucher-line message and the balance message differ, and DeleteHsItem must refuse
    // exactly when a message is returned.
    QCOMPARE(HsItemDeleteRefusal(db, "01", "001"), refusal);
    if (refusal.isEmpty()) {
        DeleteHsItem(db, "01", "001");
        QVERIFY(!HsItemExists(db, "01", "001"));
    } else {
        QVERIFY_THROWS_EXCEPTION(VelmarError, DeleteHsItem(db, "01", "001"));
        QVERIFY(HsItemExists(db, "01", "001"));
    }
}

void TstBasicData::currencies()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    // On an empty table the next currency code is "01", and after "01" it is "02".
    QCOMPARE(NextCurrencyCode(db), QStringLiteral("01"));
    // The rate text has surrounding spaces and is read back as 7.1.
    CurrencyRecord c{"01", "美元", " 7.1 ", 1, 1};
    QCOMPARE(CheckCurrencySave(db, true, c), QString());
    SaveCurrency(db, true, QString(), c);
    QCOMPARE(NextCurrencyCode(db), QStringLiteral("02"));
    QCOMPARE(CheckCurrencySave(db, true, c), QStringLiteral("币别代码已存在"));
    QCOMPARE(CheckCurrencySave(db, true, CurrencyRecord{"02", "", "", 0, 0}), QStringLiteral("请填写币别代码和名称"));
    // Modifying a currency under its own code is not a duplicate.
    QCOMPARE(CheckCurrencySave(db, false, c), QString());
    QList<CurrencyRow> rows = ReadCurrencies(db);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].hl, 7.1);
    // The fourth and fifth values set to 1 come back as display labels. With both at 0 the rate
    // method reads as fixed, and setting only the fifth to 1 later shows zsfs 1.
    QCOMPARE(rows[0].hlfs2, QStringLiteral("浮动汇率"));
    QCOMPARE(rows[0].zsfs2, QStringLiteral("原币/汇率=本位币"));

    // A rate that is not a number stores nothing.
    QVERIFY_THROWS_EXCEPTION(VelmarError, SaveCurrency(db, true, QString(), CurrencyRecord{"02", "港币", "0.9x", 0, 0}));
    QVERIFY(!CurrencyExists(db, "02"));
    // An empty rate text is stored as 0.
    SaveCurrency(db, true, QString(), CurrencyRecord{"02", "港币", "", 0, 0});
    QCOMPARE(ReadCurrencies(db)[1].hl, 0.0);
    QCOMPARE(ReadCurrencies(db)[1].hlfs2, QStringLiteral("固定汇率"));
    SaveCurrency(db, false, "02", CurrencyRecord{"02", "港元", "0.91", 0, 1});
    QCOMPARE(ReadCurrencies(db)[1].bbname, QStringLiteral("港元"));
    QCOMPARE(ReadCurrencies(db)[1].zsfs, 1);

    addAccount(db, "100203");
    // An account flagged isfc with fcdw "01" makes currency 01 in use, while 02 stays unused and
    // can be deleted.
    db.exec("update zz_kmzd set isfc=1,fcdw='01' where kmcode='100203'");
    QCOMPARE(CurrencyDeleteRefusal(db, "01"), QStringLiteral("删除失败，正在使用！"));
    QVERIFY_THROWS_EXCEPTION(VelmarError, DeleteCurrency(db, "01"));
    QVERIFY(CurrencyExists(db, "01"));
    DeleteCurrency(db, "02");
    QVERIFY(!CurrencyExists(db, "02"));
}

void TstBasicData::settlementMethods()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    const JsTypeRow cheque{"01", "现金支票"}, transfer{"02", "转账支票"};
    SaveJsType(db, true, QString(), cheque);
    SaveJsType(db, true, QString(), transfer);
    // The checks run in order: empty code, empty name, then a duplicate code. For a modify, the
    // prior code is excluded from the duplicate test, so "02" kept as "02" passes, while "02"
    // renamed to "01" collides.
    QCOMPARE(CheckJsTypeSave(db, true, QString(), JsTypeRow{"", "x"}), QStringLiteral("编码不能为空"));
    QCOMPARE(CheckJsTypeSave(db, true, QString(), JsTypeRow{"03", ""}), QStringLiteral("名称不能为空"));
    QCOMPARE(CheckJsTypeSave(db, true, QString(), JsTypeRow{"01", "x"}), QStringLiteral("编码已存在"));
    QCOMPARE(CheckJsTypeSave(db, false, "02", JsTypeRow{"01", "转账支票"}), QStringLiteral("编码已存在"));
    QCOMPARE(CheckJsTypeSave(db, false, "02", JsTypeRow{"02", "转账支票"}), QString()); // unchanged
    // A modify changes the code from 02 to 03 in place, so the count stays at 2 and the renamed
    // row sorts last.
    SaveJsType(db, false, "02", JsTypeRow{"03", "电汇"});
    QCOMPARE(ReadJsTypes(db).last().tpname, QStringLiteral("电汇"));
    QCOMPARE(ReadJsTypes(db).size(), 2);

    // A voucher line with jstp "01" puts method 01 in use.
    addLine(db, "100201", "", "01");
    QCOMPARE(JsTypeDeleteRefusal(db, "01"), QStringLiteral("删除失败，正在使用！"));
    QVERIFY_THROWS_EXCEPTION(VelmarError, DeleteJsType(db, "01"));
    QCOMPARE(JsTypeDeleteRefusal(db, "03"), QString());
    DeleteJsType(db, "03");
    QCOMPARE(ReadJsTypes(db).size(), 1);
}

void TstBasicData::briefs()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    // Abstract numbers start at 1 and each save returns the number it stored under.
    QCOMPARE(NextBriefNo(db), 1);
    QCOMPARE(CheckBriefSave(""), QStringLiteral("名称不能为空"));
    QCOMPARE(SaveBrief(db, true, 0, "提取现金"), 1);
    QCOMPARE(SaveBrief(db, true, 0, "收到货款"), 2);
    QCOMPARE(SaveBrief(db, true, 0, "支付货款"), 3);
    // Editing an abstract moves it to the end.
    QCOMPARE(SaveBrief(db, false, 1, "提取现金备用"), 4);
    QStringList order;
    for (const BriefRow& b : ReadBriefs(db))
        order << b.brief;
    QCOMPARE(order, (QStringList{"收到货款", "支付货款", "提取现金备用"}));
    // Deleting 2 leaves numbers 3 and 4, and the next number is 5, so the freed number is not
    // reused.
    DeleteBrief(db, 2);
    QCOMPARE(ReadBriefs(db).size(), 2);
    QCOMPARE(NextBriefNo(db), 5);

    // Another copy deleted the abstract (2), or edited it and so moved it (1 is now 4):
    // the edit is refused, not reported as saved.
    for (int gone : {2, 1}) {
        try {
            SaveBrief(db, false, gone, "改过的");
            QFAIL("an abstract no longer there was reported as saved");
        } catch (const VelmarError& e) {
            QCOMPARE(e.message(), QStringLiteral("该摘要已被删除或修改，请刷新后重试"));
        }
    }
    // After both refusals the two remaining abstracts are unchanged and still in number order.
    order.clear();
    for (const BriefRow& b : ReadBriefs(db))
        order << b.brief;
    QCOMPARE(order, (QStringList{"支付货款", "提取现金备用"}));
}

// Runs the slots under a QCoreApplication, so no GUI session is needed.
QTEST_GUILESS_MAIN(TstBasicData)
#include "tst_basicdata.moc"
