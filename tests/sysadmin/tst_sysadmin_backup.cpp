#include <QtTest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QThread>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <zip.h>

#include "common/about.h"
#include "common/config.h"
#include "common/dbswap.h"
#include "common/schemaversion.h"
#include "sysadmin/accountsets.h"
#include "sysadmin/backup.h"
#include "sysadmin/bakfile.h"
#include "sysadmin/maintenance.h"
#include "sysadmin/vqaarchive.h"
#include "tests/sysadmin/adminfixture.h"

using namespace SysAdmin;

// Backup archives and restore: what the archive holds, what a restore accepts
// from it, that a failed restore leaves the old databases alone, and the trip
// from one engine to the other and back with every row intact.
class TstBackup : public QObject {
    Q_OBJECT
private slots:
    void archiveHoldsEveryDatabase_data() { TestEnv::addEngineRows(); }
    void archiveHoldsEveryDatabase();
    void missingFolderIsRefused();
    void hostileEntriesAreIgnored();
    void archiveWithoutBackups();
    void extractionIsBoundedBeforeAByteIsWritten();
    void largeEntriesRoundTrip_data();
    void largeEntriesRoundTrip();
    void damagedCopyIsRefused_data();
    void damagedCopyIsRefused();
    void failureHalfWayKeepsOldDatabase_data() { TestEnv::addEngineRows(); }
    void failureHalfWayKeepsOldDatabase();
    void swapIsAllOrNothing_data();
    void swapIsAllOrNothing();
    void deletedSetComesBackListedOnlyWhenAsked_data() { TestEnv::addEngineRows(); }
    void deletedSetComesBackListedOnlyWhenAsked();
    void roundTripBetweenEngines();
    void copyCarryingMoreIsNotTakenWhole_data();
    void copyCarryingMoreIsNotTakenWhole();
    void copyWithQueriesForTablesIsRefused_data();
    void copyWithQueriesForTablesIsRefused();
    void transferMarksKept_data() { TestEnv::addEngineRows(); }
    void transferMarksKept();
    void twoBackupsAtOnce_data() { TestEnv::addEngineRows(); }
    void twoBackupsAtOnce();
    void keepNewestArchives();
    void verifyNamesTheDamagedCopy_data();
    void verifyNamesTheDamagedCopy();
    void encryptedArchive_data() { TestEnv::addEngineRows(); }
    void encryptedArchive();
    void firstSchemaArchiveRestoresUpgraded_data() { TestEnv::addEngineRows(); }
    void firstSchemaArchiveRestoresUpgraded();
    void newerCopyIsRefused();

private:
    void deletedSetInner();
};

// Every row of every table, as text, sorted: equal dumps mean equal databases.
static QStringList dump(Database db, const QString& kind)
{
    QStringList out;
    for (const QString& table : SchemaTables(kind)) {
        Query q = db.exec("select * from " + table);
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.columnCount(); ++c) {
                const QVariant v = q.value(c);
                cells << q.columnName(c) + '=' + (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            rows << table + ':' + cells.join('|');
        }
        rows.sort();
        out += rows;
    }
    return out;
}

// The tables, indexes, views and triggers of an embedded database, with their definitions.
static QStringList schemaOf(Database db)
{
    QStringList names;
    Query q = db.exec("select type || ' ' || name || ' ' || coalesce(sql,'') from sqlite_master order by 1");
    while (q.next())
        names << q.str(0);
    return names;
}

static AccountSetInput newSet(const QString& code, const QString& name)
{
    AccountSetInput in;
    in.code = code;
    in.name = name;
    in.master = QStringLiteral("李主管");
    in.start = QDate(2026, 1, 1);
    in.levels = 3;
    in.lengths = {4, 2, 2, 0, 0, 0};
    in.clsid = 1;
    return in;
}

static QStringList entriesOf(const QString& archive)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        names << QString::fromUtf8(st.name);
        if (st.comp_method != ZIP_CM_DEFLATE)
            names << "not deflated";
    }
    zip_discard(z);
    names.sort();
    return names;
}

// A hand-made archive: entry name -> content; a name starting with "@" is a symbolic link.
static QString makeArchive(const QString& folder, const QList<QPair<QString, QByteArray>>& entries)
{
    const QString path = folder + "/hand.vqa";
    QFile::remove(path);
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto& e : entries) {
        const bool link = e.first.startsWith('@');
        const QByteArray name = (link ? e.first.mid(1) : e.first).toUtf8();
        auto* copy = new QByteArray(e.second);
        zip_source_t* src = zip_source_buffer(z, copy->constData(), zip_uint64_t(copy->size()), 0);
        const zip_int64_t idx = zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8);
        if (link)
            zip_file_set_external_attributes(z, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    zip_close(z);
    return path;
}

static QByteArray readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Runs statements on a copy file, as a hand editing it would; false when one fails.
static bool editCopy(const QString& bak, const QStringList& statements)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "edit");
        db.setDatabaseName(bak);
        ok = db.open();
        QSqlQuery q(db);
        for (const QString& sql : statements)
            ok = ok && q.exec(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase("edit");
    return ok;
}

// Owner-only: nobody but the owner may read or write.
static bool ownerOnly(const QString& path)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return QFileInfo::exists(path) && !(QFile::permissions(path) & others);
}

// What is left in the working folders: nothing once an operation is over.
static QStringList leftInWorkFolders()
{
    QStringList left;
    for (const QString& dir : {BackupWorkFolder(), RestoreWorkFolder()})
        for (const QString& n : QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            left << dir + '/' + n;
    return left;
}

static RestoreRequest request(const QString& archive, bool system, const QStringList& codes, bool listUnlisted = false)
{
    RestoreRequest r;
    r.archive = archive;
    r.system = system;
    r.codes = codes;
    r.listUnlisted = [listUnlisted](const QStringList&) { return listUnlisted; };
    return r;
}

static QStringList itemTexts(const ArchiveContents& c)
{
    QStringList t;
    for (const ArchiveItem& i : c.items)
        t << i.text();
    return t;
}

// One copy of an archive, extracted and checked as a restore checks it.
static BakInfo copyIn(const QString& archive, const QString& entry, const QString& password = {})
{
    QTemporaryDir out;
    Vqa::ExtractBakEntries(archive, out.path(), {entry}, password);
    return CheckBak(out.filePath(entry), entry == "sys.bak" ? "sys" : "zt");
}

// ---- backup ----------------------------------------------------------------------

void TstBackup::archiveHoldsEveryDatabase()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet("001", "一号"));
    CreateAccountSet(a.dm, newSet("002", "二号"));
    QTemporaryDir target;
    // Something left in the working folder does not go into the archive.
    QFile stray(BackupWorkFolder() + "/zt999.bak");
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();
    QStringList seen;
    const BackupResult r = Backup(a.dm, target.path(), {}, [&](const QString& what, int, int) { seen << what; });
    QVERIFY(QRegularExpression("^bk\\d{8}_\\d{6}\\.vqa$").match(r.archive).hasMatch());
    QCOMPARE(r.entries, 4);
    QCOMPARE(entriesOf(r.path), (QStringList{"contents.json", "sys.bak", "zt000.bak", "zt001.bak", "zt002.bak"}));
    QVERIFY(seen.contains("kvtdemo.zz_pzdetail"));
    QCOMPARE(a.sys().scalar("select mm from xlog order by xh desc limit 1").toString(), "备份帐套：" + r.archive);
    // Written beside the archive in a folder of its own, which is gone again;
    // the working folder keeps nothing, the stray file aside.
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{r.archive});
    QCOMPARE(leftInWorkFolders(), QStringList{BackupWorkFolder() + "/zt999.bak"});
    QVERIFY(ownerOnly(r.path));
    if (engine == "sqlite")
        QVERIFY(ownerOnly(a.f.engine().open("kvt001").handle().databaseName()));
    // The restore list names the sets by the archive's own list.
    a.sys().exec("update ztparam set ztname='改名' where ztcode='001'");
    QCOMPARE(itemTexts(ReadArchive(r.path, {}, &a.sys())),
             (QStringList{SystemRestoreItem(), "[000]明远商贸演示帐套", "[001]一号", "[002]二号"}));
    // Each copy holds its database row for row.
    const BakInfo demo = copyIn(r.path, "zt000.bak");
    QCOMPARE(demo.database, QStringLiteral("kvtdemo"));
    QCOMPARE(demo.engine, a.f.engine().settings().engineName());
    // Which program wrote it, and the schema it holds, in the copy and in the archive's list.
    QCOMPARE(demo.program, ProgramVersion());
    QCOMPARE(demo.schema, SchemaVersion::Current());
    QCOMPARE(QJsonDocument::fromJson(Vqa::ReadEntry(r.path, Vqa::ContentsEntryName(), {}, Vqa::MaxContentsSize))
                 .object()
                 .value("program")
                 .toString(),
             ProgramVersion());
    QCOMPARE(demo.rows.value("zz_pzmaster"), a.open("000").scalar("select count(*) from zz_pzmaster").toLongLong());
    QCOMPARE(demo.listing.value("ztname"), QStringLiteral("明远商贸演示帐套"));
}

void TstBackup::missingFolderIsRefused()
{
    AdminFixture a("sqlite");
    const QString gone = a.f.home() + "/removed";
    QDir().mkpath(gone);
    SetBackupFolderSetting(gone + '/');
    QDir(gone).removeRecursively();
    const int logged = a.count("select count(*) from xlog where mm='备份帐套失败(备份位置不存在)'");
    try {
        Backup(a.dm, BackupFolderSetting());
        QFAIL("backed up into a missing folder");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("备份位置不存在"));
    }
    // Logged as a failure, with its cause.
    QCOMPARE(a.count("select count(*) from xlog where mm='备份帐套失败(备份位置不存在)'"), logged + 1);
    QCOMPARE(a.count("select count(*) from xlog where mm like '备份帐套：%'"), 0);
    QVERIFY(!QFileInfo::exists(gone));
}

// ---- what a restore accepts ------------------------------------------------------

void TstBackup::hostileEntriesAreIgnored()
{
    AdminFixture a("sqlite");
    QTemporaryDir box;
    const QByteArray payload("not a database");
    const QString archive = makeArchive(box.path(), {{"../x.bak", payload},
                                                     {"/etc/x", payload},
                                                     {"zt1/../../x.bak", payload},
                                                     {"sub/zt5.bak", payload},
                                                     {"@zt7.bak", QByteArray("/etc/passwd")},
                                                     {"readme.txt", payload},
                                                     {"ZT8.BAK", payload},
                                                     {"zt001.bak", QByteArray("first")},
                                                     {"zt001.bak", QByteArray("second")},
                                                     {"zt002.bak", QByteArray("other")}});
    // Without a list of names in the archive, the present list names what it can.
    QCOMPARE(itemTexts(ReadArchive(archive, {}, &a.sys())), (QStringList{"[001]", "[002]"}));
    // Only what is asked for is extracted, under its bare name.
    QTemporaryDir out;
    Vqa::ExtractBakEntries(archive, out.path(), {"zt001.bak"});
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"zt001.bak"});
    QCOMPARE(readFile(out.path() + "/zt001.bak"), QByteArray("first"));
    QVERIFY(ownerOnly(out.path() + "/zt001.bak"));
    QVERIFY(!QFileInfo::exists(a.f.home() + "/x.bak"));
    QVERIFY(!QFileInfo::exists(QFileInfo(a.f.home()).path() + "/x.bak"));
    // A link, a path and a name of another case are no entries to ask for.
    for (const QString& name : QStringList{"zt7.bak", "zt5.bak", "ZT8.BAK"}) {
        QTemporaryDir none;
        QVERIFY_THROWS_EXCEPTION(VelmarError, Vqa::ExtractBakEntries(archive, none.path(), {name}));
        QVERIFY(QDir(none.path()).isEmpty());
    }
}

void TstBackup::archiveWithoutBackups()
{
    AdminFixture a("sqlite");
    QTemporaryDir box;
    const QString archive = makeArchive(box.path(), {{"readme.txt", "x"}, {"../sys.bak", "x"}});
    try {
        ReadArchive(archive);
        QFAIL("nothing to restore went unreported");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("备份文件中没有可恢复的帐套"));
    }
    QFile notZip(box.path() + "/plain.vqa");
    QVERIFY(notZip.open(QIODevice::WriteOnly));
    notZip.write("plain text");
    notZip.close();
    QVERIFY_THROWS_EXCEPTION(VelmarError, ReadArchive(notZip.fileName()));
}

// The sizes an archive declares are weighed before anything is written: one
// copy too large, or the chosen ones together, and the folder stays empty.
void TstBackup::extractionIsBoundedBeforeAByteIsWritten()
{
    QTemporaryDir box;
    const QString archive = makeArchive(box.path(), {{"zt001.bak", QByteArray(3000, 'x')},
                                                     {"zt002.bak", QByteArray(3000, 'y')},
                                                     {"zt003.bak", QByteArray(5000, 'z')}});
    const Vqa::Limits limits{4096, 5000};
    const QString out = box.path() + "/out";
    QVERIFY(QDir().mkpath(out));
    auto refused = [&](const QStringList& names, const QString& text) {
        try {
            Vqa::ExtractBakEntries(archive, out, names, {}, limits);
            return QStringLiteral("extracted");
        } catch (const VelmarError& e) {
            if (!QDir(out).isEmpty())
                return QStringLiteral("wrote before refusing");
            return e.message() == text ? QString() : e.message();
        }
    };
    QCOMPARE(refused({"zt003.bak"}, "zt003.bak超过允许的大小"), QString());
    QCOMPARE(refused({"zt001.bak", "zt002.bak"}, "备份文件中所选帐套的总大小超过允许的大小"), QString());
    QCOMPARE(refused({"zt001.bak", "zt009.bak"}, "备份文件中没有：zt009.bak"), QString());
    // Each of them alone is within bounds; the other entries are not looked at.
    Vqa::ExtractBakEntries(archive, out, {"zt002.bak"}, {}, limits);
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"zt002.bak"});
}

void TstBackup::largeEntriesRoundTrip_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<QString>("password");
    const qint64 block = Vqa::DeflateBlock;
    QTest::newRow("empty and one block") << QList<qint64>{0, block} << QString();
    QTest::newRow("a block and a byte") << QList<qint64>{block + 1} << QString();
    QTest::newRow("several blocks, exact and not") << QList<qint64>{4 * block, 5 * block + 12345, 100} << QString();
    QTest::newRow("encrypted, blocks and not") << QList<qint64>{3 * block + 7, 100} << QStringLiteral("密码 pass");
}

// Content that compresses like a database file: runs of repeated rows that
// reach back across block boundaries, with noise in between.
static QByteArray sampleContent(qint64 size, quint32 seed)
{
    QByteArray out;
    out.reserve(size);
    quint32 x = seed;
    while (out.size() < size) {
        x = x * 1664525u + 1013904223u;
        if (x % 3 == 0 && out.size() > 40000)
            out.append(out.mid(out.size() - 40000 + qsizetype(x >> 20) % 30000, 2000 + (x >> 8) % 5000));
        else
            out.append(QStringLiteral("凭证%1|摘要%2|").arg(x % 100000).arg(x >> 16).toUtf8());
    }
    out.truncate(size);
    return out;
}

// Large entries are deflated in blocks on several threads: every entry comes
// back byte for byte, through this program and through other readers.
void TstBackup::largeEntriesRoundTrip()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(QString, password);
    AdminFixture a("sqlite");
    QTemporaryDir box;
    QStringList files;
    QList<QByteArray> contents;
    for (int i = 0; i < sizes.size(); ++i) {
        const QString file = box.path() + QStringLiteral("/zt%1.bak").arg(i + 1);
        contents << sampleContent(sizes[i], quint32(i + 7));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(contents.last()), qint64(contents.last().size()));
        f.close();
        files << file;
    }
    const QString archive = box.path() + "/big.vqa";
    QCOMPARE(Vqa::Write(archive, files, password), int(files.size()));
    QCOMPARE(entriesOf(archive).filter("not deflated"), QStringList());
    QCOMPARE(Vqa::IsEncrypted(archive), !password.isEmpty());

    const QString out = box.path() + "/out";
    QVERIFY(QDir().mkpath(out));
    QStringList names;
    for (const QString& f : files)
        names << QFileInfo(f).fileName();
    try {
        Vqa::ExtractBakEntries(archive, out, names, password);
    } catch (const VelmarError& e) {
        QFAIL(qPrintable(e.message()));
    }
    for (int i = 0; i < files.size(); ++i)
        QVERIFY2(readFile(out + '/' + QFileInfo(files[i]).fileName()) == contents[i], qPrintable(files[i]));

    // Readers of their own check every entry's CRC and sizes (and know no AES).
    if (!password.isEmpty())
        return;
    int readers = 0;
    for (const QStringList& tool : {QStringList{"python3", "-m", "zipfile", "-t", archive},
                                    QStringList{"unzip", "-tqq", archive}}) {
        if (QStandardPaths::findExecutable(tool[0]).isEmpty())
            continue;
        QProcess p;
        p.start(tool[0], tool.mid(1));
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 qPrintable(tool[0] + ": " + p.readAllStandardOutput() + p.readAllStandardError()));
        ++readers;
    }
    if (readers == 0)
        qWarning("neither python3 nor unzip found: the archive was read by this program only");
}

void TstBackup::damagedCopyIsRefused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("truncated") << "truncate";
    QTest::newRow("no manifest") << "manifest";
    QTest::newRow("a table missing") << "table";
    QTest::newRow("rows removed") << "rows";
    QTest::newRow("system copy under an account-set name") << "kind";
}

void TstBackup::damagedCopyIsRefused()
{
    QFETCH(QString, damage);
    AdminFixture a("sqlite");
    const QStringList before = dump(a.open("000"), "zt");
    QTemporaryDir box;
    const QString bak = box.path() + "/zt000.bak";
    WriteBak(a.f.engine(), damage == "kind" ? "kvtsys" : "kvtdemo", bak);
    if (damage == "truncate") {
        QFile f(bak);
        QVERIFY(f.resize(f.size() / 2));
    } else {
        const QMap<QString, QString> edits{{"manifest", "drop table velmar_manifest"},
                                           {"table", "drop table zz_hsye"},
                                           {"rows", "delete from zz_pzdetail where pid=1"}};
        if (edits.contains(damage))
            QVERIFY(editCopy(bak, {edits.value(damage)}));
    }
    const QString archive = box.path() + "/d.vqa";
    QCOMPARE(Vqa::Write(archive, {bak}), 1);
    try {
        Restore(a.dm, request(archive, false, {"000"}));
        QFAIL("a damaged copy was restored");
    } catch (const VelmarError& e) {
        QVERIFY2(e.message().startsWith("zt000.bak不是有效的帐套备份("), qPrintable(e.message()));
    }
    QCOMPARE(dump(a.open("000"), "zt"), before);
    QVERIFY(!a.f.engine().databaseExists("kvtnewdemo"));
    // The failed restore's working folder is gone with what it extracted.
    QCOMPARE(leftInWorkFolders(), QStringList());
}

void TstBackup::failureHalfWayKeepsOldDatabase()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet("001", "一号"));
    a.open("001").exec("insert into zz_brief(xh,brief) values(1,'old')");
    const QStringList before = dump(a.open("001"), "zt");
    QTemporaryDir box;
    const QString bak = box.path() + "/zt001.bak";
    WriteBak(a.f.engine(), "kvt001", bak);
    {
        // Rows the copy's check lets through but the database refuses, late in the load:
        // the last table holds the same key twice.
        QVERIFY(editCopy(
            bak, {"drop table zz_jzdetail",
                  "create table zz_jzdetail (pid integer, xh integer, brief varchar(200), kmcode varchar(40), "
                  "hscode varchar(400), dfx varchar(1), skmcode varchar(40), shscode varchar(400), sfx varchar(1), "
                  "stype varchar(1), svalue double precision)",
                  "insert into zz_jzdetail values(1,1,'','','','J','','','J','0',0),(1,1,'','','','J','','','J','0',0)",
                  "update velmar_manifest set value='2' where item='rows.zz_jzdetail'"}));
    }
    const QString archive = box.path() + "/late.vqa";
    Vqa::Write(archive, {bak});
    QVERIFY_THROWS_EXCEPTION(VelmarError, Restore(a.dm, request(archive, false, {"001"})));
    QCOMPARE(dump(a.open("001"), "zt"), before);
    QVERIFY(!a.f.engine().databaseExists("kvtnew001"));
    QVERIFY(!a.f.engine().databaseExists("kvtold001"));
}

void TstBackup::swapIsAllOrNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("renames"); // the swap ends after this many renames
    QTest::addColumn<bool>("crash");  // ended as a crash would end it, else by a failure
    // kvtsys, kvt001, kvt002 in that order: each steps aside, then its copy takes its place.
    for (const QString& engine : TestEnv::engines()) {
        const QByteArray e = engine.toUtf8();
        QTest::newRow(e + ": a failure at the third item") << engine << 5 << false;
        QTest::newRow(e + ": a failure at the last rename") << engine << 6 << false;
        QTest::newRow(e + ": a crash between the two renames of kvtsys") << engine << 1 << true;
        QTest::newRow(e + ": a crash between two items") << engine << 4 << true;
        QTest::newRow(e + ": a crash after the last rename") << engine << 6 << true;
    }
}

// Three items restored at once: a failure during the swap puts back those
// already swapped, and a swap cut off by a crash is undone at the next start,
// before the start could take a missing kvtsys for a first run.
void TstBackup::swapIsAllOrNothing()
{
    QFETCH(QString, engine);
    QFETCH(int, renames);
    QFETCH(bool, crash);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet("001", "一号"));
    CreateAccountSet(a.dm, newSet("002", "二号"));
    QTemporaryDir box;
    const BackupResult r = Backup(a.dm, box.path());
    a.sys().exec("insert into operator(operno,opername) values('050','后来者')");
    a.open("001").exec("insert into zz_brief(xh,brief) values(1,'after the backup')");
    a.open("002").exec("insert into zz_brief(xh,brief) values(2,'after the backup too')");
    const QStringList sysBefore = dump(a.sys(), "sys");
    const QStringList oneBefore = dump(a.open("001"), "zt");
    const QStringList twoBefore = dump(a.open("002"), "zt");

    DatabaseSwap::AfterRenameForTest = [&](int n) {
        if (n == renames) {
            if (crash)
                throw DatabaseSwap::StopHere{};
            throw VelmarError("the disk went away");
        }
    };
    bool crashed = false;
    try {
        Restore(a.dm, request(r.path, true, {"001", "002"}));
        DatabaseSwap::AfterRenameForTest = nullptr;
        QFAIL("the swap was not stopped");
    } catch (const DatabaseSwap::StopHere&) {
        crashed = true;
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("the disk went away"));
    }
    DatabaseSwap::AfterRenameForTest = nullptr;
    QCOMPARE(crashed, crash);
    QCOMPARE(QFile::exists(DatabaseSwap::RecordPath()), crash);
    if (crash) {
        // The next start of the administration program.
        a.dm.conSys = Database();
        QVERIFY(!a.dm.CreateSystemDatabasesIfMissing());
        QVERIFY(!QFile::exists(DatabaseSwap::RecordPath()));
        a.dm.ConnectSystem();
    } else {
        if (!a.dm.conSys.handle().isOpen())
            a.dm.ConnectSystem();
        // The failure is logged with its cause; apart from that entry nothing changed.
        QCOMPARE(a.sys().scalar("select mm from xlog order by xh desc limit 1").toString(),
                 QStringLiteral("恢复失败(the disk went away)"));
        a.sys().exec("delete from xlog where xh=(select max(xh) from xlog)");
    }
    QStringList sysNow = dump(a.sys(), "sys");
    QCOMPARE(sysNow, sysBefore);
    QCOMPARE(dump(a.open("001"), "zt"), oneBefore);
    QCOMPARE(dump(a.open("002"), "zt"), twoBefore);
    for (const QString& left : QStringList{"kvtnewsys", "kvtoldsys", "kvtnew001", "kvtold001", "kvtnew002", "kvtold002"})
        QVERIFY2(!a.f.engine().databaseExists(left), qPrintable(left));
    QCOMPARE(leftInWorkFolders(), QStringList());

    // And the same restore, let through, replaces all three.
    Restore(a.dm, request(r.path, true, {"001", "002"}));
    QCOMPARE(a.count("select count(*) from operator where opername='后来者'"), 0);
    QCOMPARE(a.open("001").scalar("select count(*) from zz_brief").toInt(), 0);
    QCOMPARE(a.open("002").scalar("select count(*) from zz_brief").toInt(), 0);
    QVERIFY(!QFile::exists(DatabaseSwap::RecordPath()));
}

void TstBackup::deletedSetComesBackListedOnlyWhenAsked()
{
    try { deletedSetInner(); } catch (const VelmarError& e) { QFAIL(qPrintable(e.message())); }
}

void TstBackup::deletedSetInner()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet("001", "一号"));
    Database one = a.open("001");
    one.exec("insert into zz_brief(xh,brief) values(7,'提现')");
    const QStringList before = dump(one, "zt");
    one = Database();
    const QStringList demoBefore = dump(a.open("000"), "zt");
    QTemporaryDir box;
    const BackupResult r = Backup(a.dm, box.path());
    DeleteAccountSet(a.dm, "001");
    a.open("000").exec("delete from zz_pzdetail");

    // Named by the archive though the list no longer holds it.
    QCOMPARE(itemTexts(ReadArchive(r.path, {}, &a.sys())), (QStringList{SystemRestoreItem(), "[000]明远商贸演示帐套", "[001]一号"}));
    QStringList asked;
    RestoreRequest refused = request(r.path, false, {"000", "001"});
    refused.listUnlisted = [&](const QStringList& codes) {
        asked = codes;
        return false;
    };
    try {
        Restore(a.dm, refused);
        QFAIL("an unlisted set was restored without asking");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("帐套[001]不在帐套列表中"));
    }
    QCOMPARE(asked, QStringList{"001"});
    QVERIFY(!a.exists("001"));
    QCOMPARE(a.count("select count(*) from ztparam"), 1);

    QCOMPARE(Restore(a.dm, request(r.path, false, {"000", "001"}, true)),
             (QStringList{"[000]明远商贸演示帐套", "[001]一号"}));
    // The log says what came back from where.
    QCOMPARE(a.sys().scalar("select mm from xlog order by xh desc limit 1").toString(),
             "从" + r.archive + "恢复[000]明远商贸演示帐套、[001]一号");
    QCOMPARE(dump(a.open("001"), "zt"), before);
    QCOMPARE(dump(a.open("000"), "zt"), demoBefore);
    QCOMPARE(a.sys().scalar("select ztname from ztparam where ztcode='001'").toString(), QStringLiteral("一号"));
    QCOMPARE(a.sys().scalar("select kmc1 from ztparam where ztcode='001'").toInt(), 4);
    QVERIFY(a.sys().scalar("select kmc4 from ztparam where ztcode='001'").isNull());

    // The system database with them: the list comes back from the archive.
    a.sys().exec("delete from ztparam where ztcode='001'");
    a.sys().exec("insert into operator(operno,opername) values('050','后来者')");
    // The archive's system database lists the set: nothing to ask.
    RestoreRequest withSystem = request(r.path, true, {"001"});
    withSystem.listUnlisted = nullptr;
    Restore(a.dm, withSystem);
    QCOMPARE(a.count("select count(*) from ztparam"), 2);
    QCOMPARE(a.count("select count(*) from operator where opername='后来者'"), 0);
    QVERIFY(!a.f.engine().databaseExists("kvtoldsys") && !a.f.engine().databaseExists("kvtnewsys"));
}

void TstBackup::roundTripBetweenEngines()
{
    if (!TestEnv::engines().contains("postgres"))
        QSKIP("needs a PostgreSQL server (VELMAR_TEST_PG)");
    QTemporaryDir box;
    QStringList sysRows, demoRows, oneRows;
    QString archive;
    {
        AdminFixture lite("sqlite");
        CreateAccountSet(lite.dm, newSet("001", "一号"));
        Database one = lite.open("001");
        one.exec("insert into zz_bb(bbcode,bbname,hl) values('USD','美元',7.1234567891)");
        // Values a text stream between the engines could bend: separators, escapes,
        // a text that reads like NULL, NULL against empty, doubles at their last
        // bit, integers beyond a double's reach.
        one.exec("insert into zz_hsxm(tpcode,hscode,hsname,f1,f2,f3,f4,mm) values(?,?,?,?,?,?,?,?)",
                 {"01", "tab\there", "line\nbreak\r\nend", QVariant(), "", "\\N", "back\\slash\\t", "全角　空格"});
        // Enough such rows that the server's copy takes them in several at a time, and some left over.
        const QVariantList odd{"a\tb", QVariant(), "", "\\N", "x\\y\n", "全角"};
        for (int i = 0; i < 75; ++i)
            one.exec("insert into zz_hsxm(tpcode,hscode,hsname,f1,f2) values(?,?,?,?,?)",
                     {"02", QString::number(i) + odd[i % 6].toString(), odd[(i + 2) % 6].toString() + "名", odd[i % 6],
                      odd[(i + 1) % 6]});
        one.exec("insert into zz_pzdetail(pid,xh,brief,kmcode,jje,dje,sl,price) values(?,?,?,?,?,?,?,?)",
                 {qint64(9007199254740993LL), 1, "\\", "1001", 0.1 + 0.2, 1e-300, -123456789.125,
                  1.7976931348623157e308});
        one.exec("insert into zz_pzdetail(pid,xh,brief,kmcode,jje,dje) values(?,?,?,?,?,?)",
                 {qint64(-1), 2, "", "1001", -0.0, 5e-324});
        sysRows = dump(lite.sys(), "sys");
        demoRows = dump(lite.open("000"), "zt");
        oneRows = dump(lite.open("001"), "zt");
        archive = Backup(lite.dm, box.path()).path;
    }
    QString back;
    {
        AdminFixture pg("postgres");
        Restore(pg.dm, request(archive, true, {"000", "001"}));
        QCOMPARE(dump(pg.open("000"), "zt"), demoRows);
        QCOMPARE(dump(pg.open("001"), "zt"), oneRows);
        QDir(box.path()).mkdir("pg");
        back = Backup(pg.dm, box.path() + "/pg").path;
        QCOMPARE(copyIn(back, "zt001.bak").engine, QStringLiteral("postgres"));
        pg.dm.conSys = Database();
        pg.f.engine().dropDatabase("kvt001");
    }
    AdminFixture lite("sqlite");
    Restore(lite.dm, request(back, true, {"000", "001"}));
    QCOMPARE(dump(lite.open("000"), "zt"), demoRows);
    QCOMPARE(dump(lite.open("001"), "zt"), oneRows);
    // The system database made the trip too, less the log entries the trip wrote.
    QStringList sysNow = dump(lite.sys(), "sys");
    sysNow.removeIf([](const QString& r) { return r.startsWith("xlog:"); });
    sysRows.removeIf([](const QString& r) { return r.startsWith("xlog:"); });
    QCOMPARE(sysNow, sysRows);
    // The server's copy leaves the secondary indexes out; the restore builds them.
    CreateAccountSet(lite.dm, newSet("002", "二号"));
    QCOMPARE(schemaOf(lite.open("001")), schemaOf(lite.open("002")));
}

void TstBackup::copyCarryingMoreIsNotTakenWhole_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("probe"); // a statement the copy's schema would refuse; empty: none
    QTest::newRow("a trigger, a view, an index of its own")
        << QStringList{"create trigger wipe after insert on zz_pzmaster begin delete from zz_kmye; end",
                       "create view v_brief as select * from zz_brief",
                       "create index zz_brief_extra on zz_brief(brief)"}
        << QString();
    // The same columns, but a table definition that says more.
    const QString brief = "alter table zz_brief rename to zz_brief_was";
    QTest::newRow("an added CHECK")
        << QStringList{brief, "create table zz_brief (xh integer not null primary key, brief varchar(200) not null default '', "
                              "check (length(brief) < 5))",
                       "insert into zz_brief select * from zz_brief_was", "drop table zz_brief_was"}
        << "insert into zz_brief(xh,brief) values(99,'a long abstract')";
    QTest::newRow("a COLLATE")
        << QStringList{brief, "create table zz_brief (xh integer not null primary key, brief varchar(200) not null default '' "
                              "collate nocase)",
                       "insert into zz_brief select * from zz_brief_was", "drop table zz_brief_was"}
        << QString();
    QTest::newRow("a generated column")
        << QStringList{"alter table zz_brief add column shout varchar(200) generated always as (upper(brief)) virtual"}
        << QString();
}

// On the embedded engine a copy is used as the database file itself only when it
// holds exactly this program's schema, whole table definitions compared; one
// carrying anything more is rebuilt row by row into the program's own tables.
void TstBackup::copyCarryingMoreIsNotTakenWhole()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, probe);
    AdminFixture a("sqlite");
    CreateAccountSet(a.dm, newSet("001", "一号"));
    a.open("001").exec("insert into zz_brief(xh,brief) values(1,'old')");
    const QStringList rows = dump(a.open("001"), "zt");
    const QStringList schema = schemaOf(a.open("001"));
    QTemporaryDir box;
    const QString bak = box.path() + "/zt001.bak";
    WriteBak(a.f.engine(), "kvt001", bak);
    QVERIFY(editCopy(bak, edits));
    const QString archive = box.path() + "/more.vqa";
    QCOMPARE(Vqa::Write(archive, {bak}), 1);
    a.open("001").exec("delete from zz_brief");
    Restore(a.dm, request(archive, false, {"001"}));
    QCOMPARE(dump(a.open("001"), "zt"), rows);
    QCOMPARE(schemaOf(a.open("001")), schema);
    if (!probe.isEmpty())
        a.open("001").exec(probe);
}

void TstBackup::copyWithQueriesForTablesIsRefused_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::newRow("a view for a table")
        << QStringList{"drop table zz_brief", "create view zz_brief as select 1 as xh, 'x' as brief"};
    // Read as it stands, it would never end.
    QTest::newRow("the manifest a view over an endless query")
        << QStringList{"alter table velmar_manifest rename to m_was",
                       "create view velmar_manifest as with recursive n(i) as (select 1 union all select i+1 from n) "
                       "select 'x'||i as item, '' as value from n"};
    QTest::newRow("a virtual table for a table")
        << QStringList{"drop table zz_brief", "create virtual table zz_brief using fts5(xh, brief)"};
}

// A copy is read through its tables only: a view or a virtual table where a
// table belongs is refused before any row of it is read.
void TstBackup::copyWithQueriesForTablesIsRefused()
{
    QFETCH(QStringList, edits);
    AdminFixture a("sqlite");
    CreateAccountSet(a.dm, newSet("001", "一号"));
    const QStringList rows = dump(a.open("001"), "zt");
    QTemporaryDir box;
    const QString bak = box.path() + "/zt001.bak";
    WriteBak(a.f.engine(), "kvt001", bak);
    if (!editCopy(bak, edits))
        QSKIP("this SQLite cannot make that object");
    const QString archive = box.path() + "/q.vqa";
    QCOMPARE(Vqa::Write(archive, {bak}), 1);
    try {
        Restore(a.dm, request(archive, false, {"001"}));
        QFAIL("a copy with a query for a table was restored");
    } catch (const VelmarError& e) {
        QVERIFY2(e.message().startsWith("zt001.bak不是有效的帐套备份("), qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(VelmarError, VerifyArchive(archive));
    QCOMPARE(dump(a.open("001"), "zt"), rows);
}

// A definition's profit-and-loss mark and the definition a voucher was made
// by come back with a restored set, and the mark goes on into the next year.
void TstBackup::transferMarksKept()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    a.open("000").exec("update zz_pzmaster set jzpid=1 where pid=3");
    QTemporaryDir box;
    const BackupResult r = Backup(a.dm, box.path());
    a.open("000").exec("update zz_pzmaster set jzpid=0");
    a.open("000").exec("update zz_jzmaster set jzsy=0");
    Restore(a.dm, request(r.path, false, {"000"}));
    Database demo = a.open("000");
    QCOMPARE(demo.scalar("select count(*) from zz_pzmaster where jzpid=1 and pid=3").toInt(), 1);
    QCOMPARE(demo.scalar("select count(*) from zz_pzmaster where jzpid<>0").toInt(), 1);
    QCOMPARE(demo.scalar("select brief from zz_jzmaster where jzsy=1").toString(), QStringLiteral("结转损益"));
    demo = Database();

    CarryInput in;
    in.source = "000";
    in.code = "002";
    in.name = QStringLiteral("下年");
    in.year = QString::number(LoadAccountSet(a.sys(), "000").xyear.toInt() + 1);
    in.unfinishedAccepted = true;
    a.postDemo();
    CarryForward(a.dm, in);
    QCOMPARE(a.open("002").scalar("select brief from zz_jzmaster where jzsy=1").toString(), QStringLiteral("结转损益"));
}

// Two backups in one home at the same moment (a scheduled one beside the
// window's): each works in a folder of its own, and both archives are whole.
void TstBackup::twoBackupsAtOnce()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet("001", "一号"));
    QTemporaryDir box;
    const ConnectionSettings settings = a.f.engine().settings();
    QStringList paths, errors;
    QMutex lock;
    auto one = [&] {
        try {
            std::unique_ptr<Engine> e = Engine::create(settings);
            Database sys = e->open("kvtsys");
            const BackupResult r = BackupAll(*e, sys, box.path());
            QMutexLocker l(&lock);
            paths << r.path;
        } catch (const VelmarError& err) {
            QMutexLocker l(&lock);
            errors << err.message();
        }
    };
    std::unique_ptr<QThread> first(QThread::create(one)), second(QThread::create(one));
    first->start();
    second->start();
    QVERIFY(first->wait(600000) && second->wait(600000));
    QCOMPARE(errors, QStringList());
    QCOMPARE(paths.size(), 2);
    QVERIFY(paths[0] != paths[1]);
    for (const QString& path : paths)
        QCOMPARE(VerifyArchive(path), (QStringList{"sys.bak", "zt000.bak", "zt001.bak"}));
    QCOMPARE(leftInWorkFolders(), QStringList());
}

// After a backup only the newest archives stay; what this program did not
// name as a backup is never touched.
void TstBackup::keepNewestArchives()
{
    AdminFixture a("sqlite");
    QTemporaryDir box;
    QFile other(box.path() + "/bk-notes.vqa");
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    QFile older(box.path() + "/bk20200101_000000.vqa");
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.close();
    // Three in the same second, as a quick script makes them.
    QStringList made;
    for (int i = 0; i < 3; ++i)
        made << BackupAll(a.f.engine(), a.sys(), box.path()).archive;
    QCOMPARE(KeepNewestArchives(box.path(), 2).size(), 2);
    QStringList left = QDir(box.path()).entryList(QDir::Files);
    left.sort();
    QStringList expected{made[1], made[2], "bk-notes.vqa"};
    expected.sort();
    QCOMPARE(left, expected);
}

void TstBackup::verifyNamesTheDamagedCopy_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("named");
    QTest::newRow("a copy whose rows were removed") << "rows" << "zt001.bak不是有效的帐套备份(";
    QTest::newRow("archive bytes changed inside a copy") << "bytes" << "zt001.bak";
    QTest::newRow("a copy cut short") << "truncate" << "zt001.bak不是有效的帐套备份(";
}

// Verifying opens every copy as a restore would and writes nothing; the
// first damaged copy is named.
void TstBackup::verifyNamesTheDamagedCopy()
{
    QFETCH(QString, damage);
    QFETCH(QString, named);
    AdminFixture a("sqlite");
    CreateAccountSet(a.dm, newSet("001", "一号"));
    QTemporaryDir box;
    const QString good = Backup(a.dm, box.path()).path;
    QCOMPARE(VerifyArchive(good), (QStringList{"sys.bak", "zt000.bak", "zt001.bak"}));

    const QString sysBak = box.path() + "/sys.bak", demoBak = box.path() + "/zt000.bak", bak = box.path() + "/zt001.bak";
    WriteBak(a.f.engine(), "kvtsys", sysBak);
    WriteBak(a.f.engine(), "kvtdemo", demoBak);
    WriteBak(a.f.engine(), "kvt001", bak);
    if (damage == "rows")
        QVERIFY(editCopy(bak, {"delete from zz_kmzd where kmcode like '1%'"}));
    if (damage == "truncate") {
        QFile f(bak);
        QVERIFY(f.resize(f.size() / 2));
    }
    const QString archive = box.path() + "/bad.vqa";
    QVERIFY(Vqa::Write(archive, {sysBak, demoBak, bak}) == 3);
    if (damage == "bytes") {
        QFile f(archive);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray all = f.readAll();
        // The last entry's data lie before the central directory; change some in its middle.
        const qint64 at = all.lastIndexOf("zt001.bak", all.indexOf("PK\x01\x02")) + 4096;
        f.seek(at);
        f.write(QByteArray(64, '\xff'));
        f.close();
    }
    const QStringList before = schemaOf(a.open("001"));
    try {
        VerifyArchive(archive);
        QFAIL("a damaged archive passed");
    } catch (const VelmarError& e) {
        QVERIFY2(e.message().startsWith(named), qPrintable(e.message()));
    }
    QCOMPARE(leftInWorkFolders(), QStringList());
    QVERIFY(!a.f.engine().databaseExists("kvtnew001"));
    QCOMPARE(schemaOf(a.open("001")), before);
}

// An encrypted archive: every entry AES-256, the names of its sets too; it
// restores with its password and is refused without it or with another.
void TstBackup::encryptedArchive()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet("001", "秘密公司"));
    a.open("001").exec("insert into zz_brief(xh,brief) values(1,'old')");
    const QStringList rows = dump(a.open("001"), "zt");
    QTemporaryDir box;
    const QString password = QStringLiteral("correct horse 电池");
    const BackupResult r = Backup(a.dm, box.path(), password);
    QVERIFY(Vqa::IsEncrypted(r.path));
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(r.path).constData(), ZIP_RDONLY, &err);
    QVERIFY(z);
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        QVERIFY2(st.encryption_method == ZIP_EM_AES_256, st.name);
    }
    zip_discard(z);
    QFile raw(r.path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains(QStringLiteral("秘密公司").toUtf8()));

    a.open("001").exec("delete from zz_brief");
    const QList<QPair<QString, QString>> refusals{{QString(), "备份文件已加密，请输入密码"},
                                                  {"wrong", "备份文件密码不正确"}};
    for (const auto& [given, text] : refusals) {
        try {
            ReadArchive(r.path, given);
            QFAIL("an encrypted archive opened without its password");
        } catch (const VelmarError& e) {
            QCOMPARE(e.message(), text);
        }
        RestoreRequest req = request(r.path, false, {"001"});
        req.password = given;
        try {
            Restore(a.dm, req);
            QFAIL("an encrypted archive restored without its password");
        } catch (const VelmarError& e) {
            QCOMPARE(e.message(), text);
        }
        QVERIFY_THROWS_EXCEPTION(VelmarError, VerifyArchive(r.path, given));
    }
    QCOMPARE(a.open("001").scalar("select count(*) from zz_brief").toInt(), 0);

    QCOMPARE(itemTexts(ReadArchive(r.path, password)), (QStringList{SystemRestoreItem(), "[000]明远商贸演示帐套", "[001]秘密公司"}));
    QCOMPARE(VerifyArchive(r.path, password).size(), 3);
    RestoreRequest req = request(r.path, false, {"001"});
    req.password = password;
    Restore(a.dm, req);
    QCOMPARE(dump(a.open("001"), "zt"), rows);
}

// An archive as the program of the first schema wrote it: kvt001 of the
// first-schema fixture copied whole, with the manifest of that time (no
// schema or program version, a row count for each of its tables).
static QString firstSchemaArchive(const QString& folder)
{
    TestFixture old(QStringLiteral("sqlite"));
    old.createFirstSchemaHome();
    const QString copy = folder + "/zt001.bak";
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "oldcopy");
        raw.setDatabaseName(old.home() + "/data/kvt001.db");
        if (!raw.open())
            return {};
        QSqlQuery q(raw);
        q.prepare("vacuum into ?");
        q.addBindValue(copy);
        if (!q.exec())
            return {};
        q = QSqlQuery();
        raw.close();
        raw.setDatabaseName(copy);
        if (!raw.open())
            return {};
        QSqlQuery m(raw);
        m.exec("create table velmar_manifest (item varchar(200) not null primary key, value text)");
        QList<QPair<QString, QString>> items{{"format", "1"}, {"kind", "zt"}, {"engine", "embedded"},
                                             {"database", "kvt001"}, {"created", "2026-03-01 09:00:00"},
                                             {"ztparam.ztname", QStringLiteral("旧版测试公司")}, {"ztparam.xyear", "2026"},
                                             {"ztparam.kmjs", "3"}, {"ztparam.kmc1", "4"}, {"ztparam.kmc2", "2"},
                                             {"ztparam.kmc3", "2"}};
        QFile script(TestFixture::firstSchemaDir() + "/zt.sql");
        script.open(QIODevice::ReadOnly);
        static const QRegularExpression table("create table\\s+([a-z_0-9]+)");
        auto it = table.globalMatch(QString::fromUtf8(script.readAll()));
        while (it.hasNext()) {
            const QString t = it.next().captured(1);
            QSqlQuery c("select count(*) from " + t, raw);
            c.next();
            items.append({"rows." + t, c.value(0).toString()});
        }
        for (const auto& [item, value] : items) {
            m.prepare("insert into velmar_manifest(item,value) values(?,?)");
            m.addBindValue(item);
            m.addBindValue(value);
            m.exec();
        }
    }
    QSqlDatabase::removeDatabase("oldcopy");
    const QString archive = folder + "/old.vqa";
    const QByteArray contents = R"({"format":1,"sets":[{"code":"001","name":"旧版测试公司"}]})";
    Vqa::Write(archive, {copy}, {}, {{Vqa::ContentsEntryName(), contents}});
    QFile::remove(copy);
    return archive;
}

void TstBackup::firstSchemaArchiveRestoresUpgraded()
{
    QFETCH(QString, engine);
    QTemporaryDir box;
    const QString archive = firstSchemaArchive(box.path());
    QVERIFY(!archive.isEmpty());
    AdminFixture a(engine);
    QCOMPARE(VerifyArchive(archive, {}), QStringList{"zt001.bak"});
    QCOMPARE(Restore(a.dm, request(archive, false, {"001"}, true)), QStringList{QStringLiteral("[001]旧版测试公司")});
    Database zt = a.open("001");
    QCOMPARE(zt.scalar("select version from velmar_schema").toInt(), SchemaVersion::Current());
    // Every row came along, and what the steps add is there.
    QCOMPARE(zt.scalar("select count(*) from zz_pzdetail").toInt(), 10);
    QCOMPARE(zt.scalar("select sum(jje) from zz_kmye where xmonth=2 and kmcode='1002'").toDouble(), 11300.0);
    QCOMPARE(zt.scalar("select count(*) from zz_kjq where ended=1").toInt(), 2);
    QCOMPARE(zt.scalar("select count(*) from params where pid=25").toInt(), 1);
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster where jzpid=0").toInt(), 5);
    QCOMPARE(zt.scalar("select count(*) from zz_bbhl").toInt(), 0);
    // Restored already current: opening it has nothing to upgrade.
    SchemaVersion::TakeNotes();
    zt = Database();
    a.open("001");
    QVERIFY(SchemaVersion::TakeNotes().isEmpty());
}

// A copy from a newer program is refused before anything is built.
void TstBackup::newerCopyIsRefused()
{
    AdminFixture a("sqlite");
    QTemporaryDir box;
    const BackupResult r = Backup(a.dm, box.path());
    QTemporaryDir work;
    Vqa::ExtractBakEntries(r.path, work.path(), {"zt000.bak"});
    const QString copy = work.filePath("zt000.bak");
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "newer");
        raw.setDatabaseName(copy);
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        q.prepare("update velmar_schema set version=?");
        q.addBindValue(SchemaVersion::Current() + 1);
        QVERIFY(q.exec());
    }
    QSqlDatabase::removeDatabase("newer");
    try {
        CheckBak(copy, "zt");
        QFAIL("a newer copy passed");
    } catch (const VelmarError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("版本为%1").arg(SchemaVersion::Current() + 1)), qPrintable(e.message()));
    }
    try {
        LoadBak(a.f.engine(), copy, "kvtnew005");
        QFAIL("a newer copy was loaded");
    } catch (const VelmarError&) {
    }
    QVERIFY(!a.f.engine().databaseExists("kvtnew005"));
}

QTEST_MAIN(TstBackup)
#include "tst_sysadmin_backup.moc"
