#include "ledger/basicdata/accountpicker.h"

#include <QHash>

#include "common/database.h"

QList<PickerNode> ReadPickerTree(Database& db, const AccountCodeLayout& layout)
{
    QList<PickerNode> nodes;
    QHash<QString, int> typeIndex;
    {
        Query q = db.exec(QStringLiteral("select tpcode, tpname from zz_kmtype order by tpcode"));
        while (q.next()) {
            PickerNode n;
            n.key = q.str(0);
            n.name = q.str(1);
            n.isType = true;
            typeIndex.insert(n.key, int(nodes.size()));
            nodes << n;
        }
    }
    // Accounts grouped by type, kept in code order, so every parent is placed
    // before its children.
    QHash<QString, QList<PickerNode>> byType;
    {
        Query q = db.exec(QStringLiteral("select kmcode, kmname, kmtype, hlpcode from zz_kmzd order by kmcode"));
        while (q.next()) {
            const QString type = q.str(2);
            if (!typeIndex.contains(type))
                continue;
            PickerNode n;
            n.key = q.str(0);
            n.name = q.str(1);
            n.help = q.str(3);
            byType[type] << n;
        }
    }
    QList<PickerNode> ordered;
    QList<int> typePos;
    for (const PickerNode& t : std::as_const(nodes)) {
        typePos << int(ordered.size());
        ordered << t;
        QHash<QString, int> accountIndex; // within this type
        for (PickerNode a : byType.value(t.key)) {
            a.parent = typePos.last();
            const QStringList ancestors = layout.AncestorCodes(a.key);
            for (auto it = ancestors.crbegin(); it != ancestors.crend(); ++it) {
                if (accountIndex.contains(*it)) {
                    a.parent = accountIndex.value(*it);
                    break;
                }
            }
            ordered[a.parent].hasChildren = true;
            accountIndex.insert(a.key, int(ordered.size()));
            ordered << a;
        }
    }
    return ordered;
}

QList<HelpCodeAccount> AccountsByHelpCode(Database& db, const QString& typed)
{
    QList<HelpCodeAccount> r;
    // Letter case does not matter in help codes, on either engine.
    Query q = db.exec(QStringLiteral("select hlpcode, kmcode, kmname from zz_kmzd where lower(hlpcode) like ?")
                          + Database::likeEscapeClause() + QStringLiteral(" order by kmcode"),
                      {Database::likePrefix(typed.toLower())});
    while (q.next())
        r.append({q.str(0), q.str(1), q.str(2)});
    return r;
}

TypedAccount MatchTypedAccount(Database& db, const QString& typed)
{
    TypedAccount r;
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return r;
    const QChar first = text[0];
    if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) {
        r.helpCode = true;
        r.accounts = AccountsByHelpCode(db, text);
    } else if (first.isDigit()) {
        Query q = db.exec(QStringLiteral("select hlpcode, kmcode, kmname from zz_kmzd where kmcode like ?")
                              + Database::likeEscapeClause() + QStringLiteral(" order by kmcode limit 2"),
                          {Database::likePrefix(text)});
        while (q.next())
            r.accounts.append({q.str(0), q.str(1), q.str(2)});
    }
    return r;
}
