/*
 * Tests operator management at two layers. First the SysAdmin core functions run on every engine:
 * checking and adding operators, deleting them, saving roles and changing one's own password. Both
 * the refusal text and the rows left in operator, rolelist and xlog are asserted. Then the
 * operator, add, role, password, reset and log windows, plus the main window's menu, are driven on
 * sqlite through Messages::Recorder and ModalDriver. Each core refusal is a VelmarError whose
 * message() equals the text the matching check returns or the window shows. The fixture holds
 * admin and two other operators, numbered 002 and 003.
 */
#include <QtTest>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QDateEdit>
#include <QProcess>

#include "common/passwords.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include <QAction>

#include "common/widgets/gridexport.h"
#include "sysadmin/forms/frmlog.h"
#include "sysadmin/forms/frmmain.h"
#include "sysadmin/forms/frmoperator.h"
#include "sysadmin/forms/frmoperatoradd.h"
#include "common/widgets/frmoperatorpwd.h"
#include "sysadmin/forms/frmoperatorreset.h"
#include "sysadmin/forms/frmoperatorrole.h"
#include "sysadmin/operators.h"
#include "sysadmin/permissions.h"
#include "tests/sysadmin/adminfixture.h"
#include "tests/support/modaldriver.h"

using namespace SysAdmin;

// Operators, their permissions and passwords: the core on every engine, then
// the four windows driven as an administrator would.
class TstOperators : public QObject {
    Q_OBJECT
private slots:
    void newOperatorChecks_data();
    void newOperatorChecks();
    void addStoresHashAndLogs_data() { TestEnv::addEngineRows(); }
    void addStoresHashAndLogs();
    void deleteTakesRightsAlong_data() { TestEnv::addEngineRows(); }
    void deleteTakesRightsAlong();
    void adminIsProtected_data() { TestEnv::addEngineRows(); }
    void adminIsProtected();
    void saveRolesWritesDifferences_data() { TestEnv::addEngineRows(); }
    void saveRolesWritesDifferences();
    void changePassword_data();
    void changePassword();
    void operationsNeedTheirRight_data() { TestEnv::addEngineRows(); }
    void operationsNeedTheirRight();

    void operatorWindows();
    void roleWindowTickUntickAndClear();
    void passwordWindow();
    void resetWindow();
    void menuOpensTheDialogs();
    void logWindowFiltersAndExports();
};

static NewOperator wang(const QString& no = QStringLiteral("010"))
{
    // A NewOperator with the given number and a fixed name, department and matching password pair.
    // The password contains a quote, which later tests search for in the logs and the stored hash.
    return NewOperator{no, QStringLiteral("王出纳"), QStringLiteral("pw'1-ok"), QStringLiteral("pw'1-ok"),
                       QStringLiteral("财务部")};
}

// ---- core ------------------------------------------------------------------------

void TstOperators::newOperatorChecks_data()
{
    // Every row is repeated per engine, and an empty refusal means the input is accepted. The "no
    // name" rows show that the name is checked before the passwords. The comparison is exact, so a
    // trailing blank counts as a difference. The name "ADMIN" collides with admin regardless of
    // letter case.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("fields"); // no, name, password, confirmation
    QTest::addColumn<QString>("refusal");
    for (const QString& e : TestEnv::engines()) {
        // Each row is named "<case> [<engine>]" so the names stay unique across engines. The
        // lambda returns a pointer so that *row(...) << can stream the columns.
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, e))); };
        const QString pw = "abc-123";
        *row("accepted") << e << QStringList{"010", "王出纳", pw, pw} << "";
        *row("empty password refused") << e << QStringList{"010", "王出纳", "", ""} << "密码不能少于6个字符";
        *row("short password refused") << e << QStringList{"010", "王出纳", "abc12", "abc12"} << "密码不能少于6个字符";
        *row("no name") << e << QStringList{"010", "", pw, pw} << "请输入操作员名称";
        *row("name checked before the passwords") << e << QStringList{"010", "", "a", "b"} << "请输入操作员名称";
        *row("passwords differ") << e << QStringList{"010", "王出纳", pw, "ABC-123"} << "两次输入的密码不一致";
        *row("passwords differ by a blank") << e << QStringList{"010", "王出纳", pw, pw + " "} << "两次输入的密码不一致";
        *row("no number") << e << QStringList{"", "王出纳", pw, pw} << "请输入操作员编码";
        *row("number exists") << e << QStringList{"002", "王出纳", pw, pw} << "编码已存在！";
        *row("name exists") << e << QStringList{"010", "张会计", pw, pw} << "操作员名称已存在";
        *row("admin in other letters") << e << QStringList{"010", "ADMIN", pw, pw} << "操作员名称已存在";
        *row("quote in the number") << e << QStringList{"0'1", "o'brien", pw, pw} << "";
    }
}

void TstOperators::newOperatorChecks()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, fields);
    QFETCH(QString, refusal);
    AdminFixture a(engine);
    // The department is left empty here.
    const NewOperator in{fields[0], fields[1], fields[2], fields[3], QString()};
    // CheckNewOperator alone must give the expected refusal. AddOperator must then either store
    // exactly one matching row or throw the same message with the operator count unchanged.
    QCOMPARE(CheckNewOperator(a.sys(), in), refusal);
    const int before = a.count("select count(*) from operator");
    if (refusal.isEmpty()) {
        AddOperator(a.dm, in);
        QCOMPARE(a.count("select count(*) from operator where operno=? and opername=?", {in.no, in.name}), 1);
    } else {
        // The core refuses by itself, whatever the window did.
        try {
            AddOperator(a.dm, in);
            QFAIL("not refused");
        } catch (const VelmarError& e) {
            QCOMPARE(e.message(), refusal);
        }
        QCOMPARE(a.count("select count(*) from operator"), before);
    }
}

void TstOperators::addStoresHashAndLogs()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    // Rows left under the name by an older system database.
    a.sys().exec("insert into rolelist(opername,roleid) values('王出纳',1005)");
    // AddOperator clears the stale rolelist row left under the same name.
    AddOperator(a.dm, wang());
    Query q = a.sys().exec("select pwd,dept from operator where operno='010'");
    QVERIFY(q.next());
    // The stored value is an Argon2 hash that VerifyPassword accepts. PasswordMatches is
    // case-sensitive.
    QVERIFY(q.str(0).startsWith("$argon2"));
    QVERIFY(VerifyPassword("pw'1-ok", q.str(0)));
    QCOMPARE(q.str(1), QStringLiteral("财务部"));
    QVERIFY(a.dm.PasswordMatches("010", "pw'1-ok"));
    QVERIFY(!a.dm.PasswordMatches("010", "PW'1-OK"));
    QCOMPARE(a.count("select count(*) from rolelist where opername='王出纳'"), 0);
    QCOMPARE(a.sys().scalar("select mm from xlog order by xh desc limit 1").toString(), QStringLiteral("添加操作员王出纳"));
    // The plain password is nowhere in the system database.
    QCOMPARE(a.count("select count(*) from xlog where mm like '%pw''1%'"), 0);
    QCOMPARE(a.count("select count(*) from operator where pwd='pw''1-ok'"), 0);
}

void TstOperators::deleteTakesRightsAlong()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    AddOperator(a.dm, wang());
    // The second set passed to SaveRoles lists codes to remove, the first lists codes to add.
    SaveRoles(a.dm, "王出纳", {1001, 1007}, {});
    QCOMPARE(a.count("select count(*) from rolelist where opername='王出纳'"), 2);
    DeleteOperator(a.dm, "010");
    QCOMPARE(a.count("select count(*) from operator where operno='010'"), 0);
    QCOMPARE(a.count("select count(*) from rolelist where opername='王出纳'"), 0);
    QCOMPARE(a.sys().scalar("select mm from xlog order by xh desc limit 1").toString(), QStringLiteral("删除操作员王出纳"));
    // A new 王出纳 starts without rights; the others keep theirs.
    AddOperator(a.dm, wang("011"));
    QVERIFY(GrantedRoles(a.sys(), "王出纳").isEmpty());
    QVERIFY(GrantedRoles(a.sys(), "张会计").contains(1001));
    // An operator who signed vouchers may go: the vouchers keep the name as text.
    Database demo = a.open("000");
    // Takes the signer of the first voucher by pid. That signer must map to an operator number and
    // must not be admin, because admin cannot be deleted.
    const QString signer = demo.scalar("select djpsn from zz_pzmaster order by pid limit 1").toString();
    const QString signerNo = a.sys().scalar("select operno from operator where opername=?", {signer}).toString();
    QVERIFY(!signerNo.isEmpty() && signer != "admin");
    DeleteOperator(a.dm, signerNo);
    QCOMPARE(a.count("select count(*) from operator where opername=?", {signer}), 0);
    QVERIFY(demo.scalar("select count(*) from zz_pzmaster where djpsn=?", {signer}).toInt() > 0);
}

void TstOperators::adminIsProtected()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    // The refusal matches the name exactly: "Admin" gets no refusal. Deleting admin by its number
    // 001 throws.
    QCOMPARE(DeleteOperatorRefusal("admin"), QStringLiteral("此操作员不能被删除！"));
    QCOMPARE(DeleteOperatorRefusal("Admin"), QString());
    QVERIFY_THROWS_EXCEPTION(VelmarError, DeleteOperator(a.dm, "001"));
    QCOMPARE(a.count("select count(*) from operator where opername='admin'"), 1);
    QVERIFY(!RoleOperatorNames(a.sys()).contains("admin"));
    // RoleOperatorNames leaves admin out and lists the other two operators in this order.
    QCOMPARE(RoleOperatorNames(a.sys()), (QStringList{"张会计", "李主管"}));
    QVERIFY_THROWS_EXCEPTION(VelmarError, SaveRoles(a.dm, "admin", {}, {3001}));
    // admin passes MayUse for operator management without any rolelist row.
    QVERIFY(MayUse(a.sys(), "admin", PermissionCode::Operators));
    // An operator that differs from admin only by letter case (made outside the
    // program) is an ordinary operator here.
    a.sys().exec("insert into operator(operno,opername) values('099','Admin')");
    DeleteOperator(a.dm, "099");
    // The count returns to the fixture's three once 099 is removed.
    QCOMPARE(a.count("select count(*) from operator"), 3);
}

void TstOperators::saveRolesWritesDifferences()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    AddOperator(a.dm, wang());
    // A code the dialog never lists (hidden from everybody, or unknown).
    a.sys().exec("insert into rolelist(opername,roleid) values('王出纳',1903),('王出纳',4242)");
    SaveRoles(a.dm, "王出纳", {1001, 1007}, {});
    // The log line names only the added rights.
    QCOMPARE(GrantedRoles(a.sys(), "王出纳"), (QSet<int>{1001, 1007, 1903, 4242}));
    QCOMPARE(a.sys().scalar("select mm from xlog order by xh desc limit 1").toString(),
             QStringLiteral("设定操作员王出纳的权限：增加填制凭证、凭证查询"));

    // Two administrators loaded the same rights; each saves another item.
    SaveRoles(a.dm, "王出纳", {1003}, {});
    // The first save added 1003 and this one adds 1005 while removing 1001. The union of both
    // differences remains, together with 1007 and the two direct codes.
    SaveRoles(a.dm, "王出纳", {1005}, {1001});
    QCOMPARE(GrantedRoles(a.sys(), "王出纳"), (QSet<int>{1003, 1005, 1007, 1903, 4242}));
    // Granting what is already there, or what cannot be granted, adds nothing.
    SaveRoles(a.dm, "王出纳", {1005, 1901, 9999}, {});
    // Five rows: 1003, 1005, 1007, 1903 and 4242. Neither 1901 nor 9999 was added.
    QCOMPARE(a.count("select count(*) from rolelist where opername='王出纳'"), 5);
    // "全清": every listed right goes, the unlisted codes stay.
    SaveRoles(a.dm, "王出纳", {}, {1003, 1005, 1007});
    QCOMPARE(GrantedRoles(a.sys(), "王出纳"), (QSet<int>{1903, 4242}));
    // An operator deleted meanwhile gets no rows.
    DeleteOperator(a.dm, "010");
    try {
        SaveRoles(a.dm, "王出纳", {1001}, {});
        QFAIL("saved for a deleted operator");
    } catch (const VelmarError& e) {
        // The refusal comes before any row is written, so rolelist stays empty for the name.
        QCOMPARE(e.message(), QStringLiteral("操作员不存在"));
    }
    QCOMPARE(a.count("select count(*) from rolelist where opername='王出纳'"), 0);
}

void TstOperators::changePassword_data()
{
    // The old password of each row is checked against the one wang() stores, so both its
    // upper-case form and an empty value are refused as wrong.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("oldPwd");
    QTest::addColumn<QString>("newPwd");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("refusal");
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, e))); };
        *row("changed") << e << "pw'1-ok" << "新密码新密码" << "新密码新密码" << "";
        *row("empty new password refused") << e << "pw'1-ok" << "" << "" << "密码不能少于6个字符";
        *row("confirmation differs") << e << "pw'1-ok" << "abcdef" << "abcdeg" << "两次输入的密码不一致";
        *row("wrong old password") << e << "PW'1-OK" << "abcdef" << "abcdef" << "输入的旧密码不正确";
        *row("empty old password") << e << "" << "abcdef" << "abcdef" << "输入的旧密码不正确";
    }
}

void TstOperators::changePassword()
{
    QFETCH(QString, engine);
    QFETCH(QString, oldPwd);
    QFETCH(QString, newPwd);
    QFETCH(QString, confirmation);
    QFETCH(QString, refusal);
    AdminFixture a(engine);
    AddOperator(a.dm, wang());
    // The operator gets the ChangePassword right, and the session becomes that operator, because
    // ChangeOwnPassword works on the signed-in operator.
    SaveRoles(a.dm, "王出纳", {PermissionCode::ChangePassword}, {});
    a.dm.Session.OperatorNo = "010";
    a.dm.Session.OperatorName = "王出纳";
    const QString before = a.sys().scalar("select pwd from operator where operno='010'").toString();
    try {
        ChangeOwnPassword(a.dm, oldPwd, newPwd, confirmation);
        QVERIFY(refusal.isEmpty());
        QVERIFY(a.dm.PasswordMatches("010", newPwd));
        QVERIFY(!a.dm.PasswordMatches("010", oldPwd));
        QCOMPARE(a.sys().scalar("select mm from xlog order by xh desc limit 1").toString(), QStringLiteral("修改密码"));
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), refusal);
        // On a refusal the stored hash is byte-for-byte the one read before the call.
        QCOMPARE(a.sys().scalar("select pwd from operator where operno='010'").toString(), before);
    }
    // The other operators' passwords are untouched.
    QVERIFY(a.dm.PasswordMatches("002", ""));
}

void TstOperators::operationsNeedTheirRight()
{
    QFETCH(QString, engine);
    // Signed in as operator 002 without operator-management rights. Each call must throw and leave
    // the operator count, that operator's rights and its empty password unchanged.
    AdminFixture a(engine, "张会计");
    a.dm.Session.OperatorNo = "002";
    QVERIFY_THROWS_EXCEPTION(VelmarError, AddOperator(a.dm, wang()));
    QVERIFY_THROWS_EXCEPTION(VelmarError, DeleteOperator(a.dm, "003"));
    QVERIFY_THROWS_EXCEPTION(VelmarError, SaveRoles(a.dm, "张会计", {3301}, {}));
    QCOMPARE(a.count("select count(*) from operator"), 3);
    QVERIFY(!GrantedRoles(a.sys(), "张会计").contains(3301));
    QVERIFY(a.dm.PasswordMatches("002", ""));
}

// ---- windows ---------------------------------------------------------------------

static QStringList gridNames(TfrmOperator& w)
{
    // Column 1 of each grid row is the operator name.
    QStringList names;
    for (int r = 0; r < w.DBGridEh1->rowCount(); ++r)
        names << w.DBGridEh1->value(r, 1).toString();
    return names;
}

void TstOperators::operatorWindows()
{
    AdminFixture a("sqlite");
    Messages::Recorder rec;
    TfrmOperator w(a.dm);
    QCOMPARE(w.windowTitle(), QStringLiteral("操作员管理"));
    QCOMPARE(gridNames(w), (QStringList{"admin", "张会计", "李主管"}));

    // Two operators in one visit of the creation dialog, one refusal between them.
    ModalDriver add([&](QWidget* dw) {
        auto* d = qobject_cast<TfrmOperatorAdd*>(dw);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("创建操作员"));
        QCOMPARE(d->edtPwd->echoMode(), QLineEdit::Password);
        QTest::keyClicks(d->edtNo, "010");
        d->edtName->insert("王出纳");
        QTest::keyClicks(d->edtPwd, "abc-12");
        QTest::keyClicks(d->edtPwd1, "abd-12");
        QTest::mouseClick(d->btnYes, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("两次输入的密码不一致"));
        QCOMPARE(d->edtName->text(), QStringLiteral("王出纳"));
        d->edtPwd1->setText("abc-12");
        QTest::mouseClick(d->btnYes, Qt::LeftButton);
        QVERIFY(d->isVisible());
        QVERIFY(d->edtNo->text().isEmpty() && d->edtName->text().isEmpty() && d->edtPwd->text().isEmpty());
        QTest::keyClicks(d->edtNo, "011");
        d->edtName->insert("赵会计");
        QTest::mouseClick(d->btnYes, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("密码不能少于6个字符"));
        d->edtPwd->setText("zhao-pw");
        d->edtPwd1->setText("zhao-pw");
        QTest::mouseClick(d->btnYes, Qt::LeftButton);
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    QTest::mouseClick(w.btnAppend, Qt::LeftButton);
    QCOMPARE(add.seen(), QStringLiteral("TfrmOperatorAdd"));
    // The grid is refreshed with both new names appended after the fixture's three.
    QCOMPARE(gridNames(w), (QStringList{"admin", "张会计", "李主管", "王出纳", "赵会计"}));
    QVERIFY(a.dm.PasswordMatches("010", "abc-12"));

    // admin: refused without a question.
    w.DBGridEh1->view()->setCurrentIndex(w.DBGridEh1->model()->index(0, 0));
    rec.clear();
    QTest::mouseClick(w.btnDel, Qt::LeftButton);
    QCOMPARE(rec.texts(), QStringList{"此操作员不能被删除！"});
    // No to the question keeps the operator; Yes deletes.
    w.DBGridEh1->view()->setCurrentIndex(w.DBGridEh1->model()->index(3, 0));
    rec.answer(false);
    QTest::mouseClick(w.btnDel, Qt::LeftButton);
    QCOMPARE(rec.last(), QStringLiteral("确认要删除操作员“王出纳”吗？"));
    QCOMPARE(gridNames(w).size(), 5);
    QTest::mouseClick(w.btnDel, Qt::LeftButton);
    QCOMPARE(gridNames(w), (QStringList{"admin", "张会计", "李主管", "赵会计"}));
}

void TstOperators::roleWindowTickUntickAndClear()
{
    AdminFixture a("sqlite");
    AddOperator(a.dm, wang());
    a.sys().exec("insert into rolelist(opername,roleid) values('王出纳',1001),('王出纳',4242)");
    Messages::Recorder rec;
    // Returns the first item whose text matches exactly, or nullptr.
    auto itemOf = [](TfrmOperatorRole& d, const QString& text) {
        const auto found = d.list->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    };
    // A click anywhere on the item, its text included, ticks or unticks it.
    auto click = [](TfrmOperatorRole& d, QListWidgetItem* it) {
        const QRect r = d.list->visualItemRect(it);
        // Clicks 10 pixels left of the item's right edge, well away from its check box.
        QTest::mouseClick(d.list->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 10, r.center().y()));
    };
    {
        TfrmOperatorRole d(a.dm);
        d.show();
        // Waits until the dialog is exposed, so the list is laid out before item rectangles are
        // used for clicks.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.windowTitle(), QStringLiteral("权限设定"));
        QCOMPARE(d.cboName->findText("admin"), -1);
        QVERIFY(itemOf(d, "期末调汇"));
        QVERIFY(itemOf(d, "操作员管理"));
        d.cboName->setCurrentText("王出纳");
        // Rights are loaded when the operator is chosen in cboName, which does not offer admin.
        QCOMPARE(itemOf(d, "填制凭证")->checkState(), Qt::Checked);
        QCOMPARE(itemOf(d, "凭证查询")->checkState(), Qt::Unchecked);
        // Nothing changed yet: saving says so and stays open.
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("权限没有改动"));
        QVERIFY(d.isVisible());
        // Ticked and unticked again, and 凭证查询 ticked: only 凭证查询 is written.
        click(d, itemOf(d, "凭证过账"));
        QCOMPARE(itemOf(d, "凭证过账")->checkState(), Qt::Checked);
        click(d, itemOf(d, "凭证过账"));
        QCOMPARE(itemOf(d, "凭证过账")->checkState(), Qt::Unchecked);
        click(d, itemOf(d, "凭证查询"));
        // Meanwhile another administrator grants 凭证审核.
        a.sys().exec("insert into rolelist(opername,roleid) values('王出纳',1003)");
        // Only differences are written: the net-zero tick and untick is dropped, and the grant
        // made meanwhile survives. The result is the loaded 1001 and 4242, the concurrent 1003,
        // and the newly ticked 1007.
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("权限保存成功"));
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
    QCOMPARE(GrantedRoles(a.sys(), "王出纳"), (QSet<int>{1001, 1003, 1007, 4242}));
    {
        // Nothing ticked: asked first; No keeps every right.
        TfrmOperatorRole d(a.dm);
        d.cboName->setCurrentText("王出纳");
        // btnSelect ticks every item and btnEmpty then unticks every item, leaving nothing ticked.
        QTest::mouseClick(d.btnSelect, Qt::LeftButton);
        QTest::mouseClick(d.btnEmpty, Qt::LeftButton);
        rec.answer(false);
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        QCOMPARE(rec.records.last().kind, Messages::Kind::Question);
        QVERIFY(rec.last().contains("没有勾选任何权限"));
        QCOMPARE(GrantedRoles(a.sys(), "王出纳").size(), 4);
        rec.answer(true);
        // Yes removes every listed right. Only the unlisted 4242 is left, and the other operator's
        // rights are untouched.
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("权限保存成功"));
    }
    QCOMPARE(GrantedRoles(a.sys(), "王出纳"), QSet<int>{4242});
    QVERIFY(GrantedRoles(a.sys(), "张会计").contains(1001));
}

void TstOperators::passwordWindow()
{
    AdminFixture a("sqlite");
    AddOperator(a.dm, wang());
    a.dm.Session.OperatorNo = "010";
    a.dm.Session.OperatorName = "王出纳";
    Messages::Recorder rec;
    // The dialog gets the operator's name and a callback that performs the change, so the core's
    // refusal becomes the dialog's message.
    TfrmOperatorPwd d(a.dm.Session.OperatorName, [&](const QString& o, const QString& n, const QString& c) {
        ChangeOwnPassword(a.dm, o, n, c);
    });
    QCOMPARE(d.edtName->text(), QStringLiteral("王出纳"));
    QVERIFY(d.edtName->isReadOnly());
    QTest::keyClicks(d.edtOldPwd, "wrong");
    QTest::keyClicks(d.edtPwd, "new-pw");
    QTest::keyClicks(d.edtPwd1, "new-pw");
    QTest::mouseClick(d.btnYes, Qt::LeftButton);
    QCOMPARE(rec.last(), QStringLiteral("输入的旧密码不正确"));
    // A refused change leaves the dialog result as Rejected. After a success it becomes Accepted.
    QCOMPARE(d.result(), int(QDialog::Rejected));
    d.edtOldPwd->setText("pw'1-ok");
    QTest::mouseClick(d.btnYes, Qt::LeftButton);
    QCOMPARE(rec.last(), QStringLiteral("密码修改成功"));
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(a.dm.PasswordMatches("010", "new-pw"));
}

void TstOperators::resetWindow()
{
    AdminFixture a("sqlite");
    AddOperator(a.dm, wang());
    Messages::Recorder rec;
    TfrmOperator w(a.dm);
    // admin's password is not reset here.
    w.DBGridEh1->view()->setCurrentIndex(w.DBGridEh1->model()->index(0, 0));
    {
        ModalDriver none([](QWidget*) {});
        QTest::mouseClick(w.btnReset, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("admin的密码只能由本人修改"));
        // No reset dialog is opened for admin.
        QVERIFY(none.seen().isEmpty());
    }

    w.DBGridEh1->view()->setCurrentIndex(w.DBGridEh1->model()->index(3, 0));
    ModalDriver reset([&](QWidget* dw) {
        auto* d = qobject_cast<TfrmOperatorReset*>(dw);
        QVERIFY(d);
        QCOMPARE(d->edtName->text(), QStringLiteral("王出纳"));
        QTest::keyClicks(d->edtPwd, "tmp");
        QTest::keyClicks(d->edtPwd1, "tmp");
        QTest::mouseClick(d->btnYes, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("密码不能少于6个字符"));
        d->edtPwd->setText("tmp-123");
        d->edtPwd1->setText("tmp-123");
        QTest::mouseClick(d->btnYes, Qt::LeftButton);
    });
    QTest::mouseClick(w.btnReset, Qt::LeftButton);
    QCOMPARE(reset.seen(), QStringLiteral("TfrmOperatorReset"));
    QVERIFY(rec.last().startsWith("密码已重置"));
    // The reset password signs on, but the operator is made to change it.
    const SignOnOutcome o = a.dm.SignOn("[010]王出纳", "tmp-123");
    QVERIFY(o.ok && o.mustChangePassword);
}

void TstOperators::menuOpensTheDialogs()
{
    // 修改密码 needs no right.
    AdminFixture a("sqlite", "张会计");
    Messages::Recorder rec;
    TfrmMain w(a.dm);
    w.Timer1->stop();
    QVERIFY(!w.N6->isEnabled() && !w.N7->isEnabled() && w.N8->isEnabled());
    ModalDriver pwd([](QWidget*) {});
    w.N8->trigger();
    QCOMPARE(pwd.seen(), QStringLiteral("TfrmOperatorPwd"));
    // A stale menu lets nobody through: the command checks again.
    {
        ModalDriver none([](QWidget*) {});
        w.N6->setEnabled(true);
        // The action is forced on, yet the command still refuses. The refusal is also written to
        // xlog, tagged with the program.
        w.N6->trigger();
        QCOMPARE(rec.last(), QStringLiteral("您没有“操作员管理”的权限"));
        QVERIFY(none.seen().isEmpty());
        QCOMPARE(a.sys().scalar("select mm from xlog order by xh desc limit 1").toString(),
                 QStringLiteral("拒绝执行(sysadmin)：您没有“操作员管理”的权限"));
    }

    a.dm.Session.OperatorName = "admin";
    // Switching the session to admin and reapplying rights enables both operator commands.
    w.ApplyRights();
    for (QAction* c : {w.N6, w.N7})
        QVERIFY(c->isEnabled());
    ModalDriver role([](QWidget*) {});
    w.N7->trigger();
    QCOMPARE(role.seen(), QStringLiteral("TfrmOperatorRole"));
}

void TstOperators::logWindowFiltersAndExports()
{
    AdminFixture a("sqlite");
    a.sys().exec("delete from xlog");
    // Five entries around a date boundary: the first one is a second before midnight on the day
    // before the range.
    const QList<QVariantList> rows = {
        {1, "2026-02-28 23:59:59", "admin", "系统帐套", "备份帐套：bk1.vqa"},
        {2, "2026-03-01 08:00:00", "张会计", "演示帐套", "登陆失败(ledger)：密码不正确"},
        {3, "2026-03-01 12:00:00", "admin", "系统帐套", "重置操作员张会计的密码"},
        {4, "2026-03-02 08:00:00", "张会计", "演示帐套", "修改密码"},
        {5, "2026-03-03 09:00:00", "李主管", "演示帐套", "修改密码"},
    };
    for (const QVariantList& r : rows)
        a.sys().exec("insert into xlog(xh,dt,opername,ztname,mm) values(?,?,?,?,?)", r);
    Messages::Recorder rec;
    TfrmLog w(a.dm);
    QCOMPARE(w.windowTitle(), QStringLiteral("日志查询"));
    QCOMPARE(w.cboOper->itemText(0), QStringLiteral("全部"));
    auto shown = [&] {
        QStringList texts;
        for (int r = 0; r < w.grid->rowCount(); ++r)
            texts << w.grid->value(r, 1).toString() + ":" + w.grid->value(r, 4).toString();
        return texts;
    };
    w.edtFrom->setDate(QDate(2026, 3, 1));
    w.edtTo->setDate(QDate(2026, 3, 2));
    // The range from 2026-03-01 to 2026-03-02 takes in the whole last day. That gives entries 2, 3
    // and 4, excluding entry 1 from 02-28 and entry 5 from 03-03.
    QTest::mouseClick(w.btnQuery, Qt::LeftButton);
    QCOMPARE(shown(), (QStringList{"张会计:登陆失败(ledger)：密码不正确", "admin:重置操作员张会计的密码", "张会计:修改密码"}));
    w.cboOper->setCurrentText("张会计");
    w.edtText->setText("密码");
    // The operator and text filters combine. Entry 3 also contains the text but belongs to another
    // operator, so only entries 2 and 4 remain.
    QTest::mouseClick(w.btnQuery, Qt::LeftButton);
    QCOMPARE(shown(), (QStringList{"张会计:登陆失败(ledger)：密码不正确", "张会计:修改密码"}));
    // Index 0 is the all-operators item, so only the text filter applies.
    w.cboOper->setCurrentIndex(0);
    w.edtText->setText("重置");
    QTest::mouseClick(w.btnQuery, Qt::LeftButton);
    QCOMPARE(shown(), QStringList{"admin:重置操作员张会计的密码"});
    QVERIFY(rec.records.isEmpty());

    // The export holds what is shown, and nothing that is not.
    const QString file = a.f.home() + "/log.xlsx";
    WriteGridXlsx(w.grid, file, QStringLiteral("操作日志"));
    QProcess unzip;
    // Reads the worksheet XML straight out of the .xlsx archive with the external unzip tool,
    // waiting up to 30 seconds.
    unzip.start("unzip", {"-p", file, "xl/worksheets/sheet1.xml"});
    QVERIFY(unzip.waitForFinished(30000));
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    QVERIFY2(xml.contains(QStringLiteral("重置操作员张会计的密码")), qPrintable(xml.left(500)));
    QVERIFY(xml.contains(QStringLiteral("操作内容")));
    // The entry filtered out of the grid must not appear in the file, while the header and the
    // shown row must.
    QVERIFY(!xml.contains(QStringLiteral("备份帐套")));

    // Every operator finds it in the 维护 menu.
    a.dm.Session.OperatorName = "张会计";
    TfrmMain m(a.dm);
    m.Timer1->stop();
    // The log entry L1 is enabled for an operator without administration rights.
    QVERIFY(m.L1->isEnabled());
    ModalDriver log([](QWidget*) {});
    m.L1->trigger();
    QCOMPARE(log.seen(), QStringLiteral("TfrmLog"));
}

QTEST_MAIN(TstOperators)
#include "tst_sysadmin_operators.moc"
